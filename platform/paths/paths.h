// Installation folder and local paths.
//
// The system names its files in the platform's form ("%.200s\DONNEES\cameras_v1.dat"); a
// path that goes into a record, a protocol message or a file read by an outside program
// keeps that exact text. Paths opened on the local file system go through Local(), which
// turns the backslashes into '/'. Names keep their exact spelling and case.
#pragma once

#include <string>
#include <string_view>

namespace plat::paths {

// Environment variable naming the installation folder (the folder that holds DONNEES,
// DEVICES, langue...). Unset: the folder of the executable.
inline constexpr const char* kInstallDirEnv = "KP9_INSTALL_DIR";
// Environment variable naming the runtime folder of the named locks and the message bus.
inline constexpr const char* kRuntimeDirEnv = "KP9_RUNTIME_DIR";

// Full path of the program file: the installation folder, '/', and the executable's name.
// The journal, trace and INI names are built from it.
std::string ProgramFile();
// Installation folder with a trailing '/'.
std::string ProgramDir();
// Replaces the program file path for this process (tests, and programs that know better).
void SetProgramFile(const std::string& path);

// Backslashes of a path in the system's form become '/'.
std::string Local(std::string_view systemForm);

// The platform's file-name helpers, on '/' or '\' separators.
std::string ChangeFileExt(const std::string& path, const std::string& ext);  // ext with its dot
std::string ExtractFileDir(const std::string& path);   // without the trailing separator
std::string ExtractFilePath(const std::string& path);  // with the trailing separator
std::string ExtractFileName(const std::string& path);
// True when the path names its root: "/...", "X:..." or "\\server...".
bool HasDrive(const std::string& path);

bool FileExists(const std::string& path);       // a regular file (Local() applied)
bool DirectoryExists(const std::string& path);  // a folder (Local() applied)
// One level; false when it fails. mode is narrowed by the umask as mkdir(2) does.
bool CreateDir(const std::string& path, unsigned mode = 0777);
bool DeleteFile(const std::string& path);
bool RenameFile(const std::string& from, const std::string& to);  // replaces 'to'
long long FileSize(const std::string& path);                      // -1 when missing

// Folder of the named locks and the message bus (created on first use, mode 0700, without a
// trailing '/'): $KP9_RUNTIME_DIR, else $XDG_RUNTIME_DIR/kp9, else /tmp/kp9-<uid>.
std::string RuntimeDir();

}  // namespace plat::paths
