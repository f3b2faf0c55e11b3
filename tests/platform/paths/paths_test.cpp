/*
 * Checks the path text functions, the file helpers and the choice of the program file and runtime
 * folder. The text functions need no file on disk, while the helpers work inside a
 * TempInstallation. The program file comes from the override, then the environment folder, then
 * the running executable; the runtime folder comes from its own variable, then XDG_RUNTIME_DIR,
 * then /tmp. Those sources are shared by the whole process, so each test must set or clear what it
 * depends on.
 */
#include "platform/paths/paths.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/paths/fileio.h"
#include "tests/support/installation.h"

namespace {

using namespace plat::paths;
using testing_support::TempInstallation;

// readlink writes no terminator, so the string is built from the returned length; a failure gives
// an empty string.
std::string SelfExe() {
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

// The tests share one process: each starts, and leaves the next one, without an override
// or an installation folder in the environment, as a program starts.
class ProgramFileTest : public ::testing::Test {
 protected:
  // Resetting beforehand matters too: the shell that started the tests may have exported the
  // variable.
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    SetProgramFile("");
    unsetenv(kInstallDirEnv);
  }
};

TEST_F(ProgramFileTest, ExecutableFolderByDefault) {
  const std::string exe = SelfExe();
  EXPECT_EQ(ProgramFile(), exe);
  // The + 1 keeps the slash, as ProgramDir ends with one: "/x/bin/prog" gives "/x/bin/".
  EXPECT_EQ(ProgramDir(), exe.substr(0, exe.rfind('/') + 1));
}

TEST_F(ProgramFileTest, InstallFolderFromEnvironment) {
  setenv(kInstallDirEnv, "/opt/kp9/site", 1);
  // Only the folder is replaced; the file name stays that of the running executable. Renaming the
  // test program therefore breaks these expectations.
  EXPECT_EQ(ProgramFile(), "/opt/kp9/site/test_platform_paths");
  EXPECT_EQ(ProgramDir(), "/opt/kp9/site/");
  setenv(kInstallDirEnv, "/opt/kp9/other/", 1);  // a trailing '/' is not doubled
  EXPECT_EQ(ProgramFile(), "/opt/kp9/other/test_platform_paths");
}

TEST_F(ProgramFileTest, OverrideWins) {
  setenv(kInstallDirEnv, "/opt/kp9/site", 1);
  SetProgramFile("/srv/x/Zorovidi");
  EXPECT_EQ(ProgramFile(), "/srv/x/Zorovidi");
  EXPECT_EQ(ProgramDir(), "/srv/x/");
  EXPECT_EQ(ChangeFileExt(ProgramFile(), ".ini"), "/srv/x/Zorovidi.ini");
}

TEST(Paths, Local) {
  EXPECT_EQ(Local("C:\\KP\\DONNEES\\cameras_v1.dat"), "C:/KP/DONNEES/cameras_v1.dat");
  EXPECT_EQ(Local("/tmp/x/DONNEES\\MESSAGES\\"), "/tmp/x/DONNEES/MESSAGES/");
  EXPECT_EQ(Local("plain"), "plain");
}

TEST(Paths, ChangeFileExt) {
  struct Case {
    const char* path;
    const char* ext;
    const char* expected;
  };
  // The extension starts at the last dot after the last separator, and both slash kinds count as
  // separators. So "x.tar.gz" loses only ".gz", and the dot in "v1.2" is left alone.
  const Case cases[] = {
      {"/a/b/Zorovidi", ".ini", "/a/b/Zorovidi.ini"},
      {"/a/b/prog.exe", ".ini", "/a/b/prog.ini"},
      {"/a/b.d/prog", ".log", "/a/b.d/prog.log"},  // a dot of a folder is no extension
      {"C:\\v1.2\\prog", ".trc", "C:\\v1.2\\prog.trc"},
      {"x.tar.gz", ".zip", "x.tar.zip"},
      {"file.", ".txt", "file.txt"},
      {"file.txt", "", "file"},
      {"", ".ini", ".ini"},
  };
  for (const Case& c : cases) EXPECT_EQ(ChangeFileExt(c.path, c.ext), c.expected) << c.path;
}

TEST(Paths, ExtractParts) {
  struct Case {
    const char* path;
    const char* dir;
    const char* filePath;
    const char* name;
  };
  // ExtractFileDir drops the final separator and ExtractFilePath keeps it. They agree where
  // dropping it would change the meaning: "/" and "C:\" stay whole, and "C:" has none to drop.
  const Case cases[] = {
      {"/a/b/c.dat", "/a/b", "/a/b/", "c.dat"},
      {"C:\\KP\\DONNEES\\x.dat", "C:\\KP\\DONNEES", "C:\\KP\\DONNEES\\", "x.dat"},
      {"/c.dat", "/", "/", "c.dat"},
      {"C:\\c.dat", "C:\\", "C:\\", "c.dat"},
      {"C:c.dat", "C:", "C:", "c.dat"},
      {"c.dat", "", "", "c.dat"},
      {"/a/b/", "/a/b", "/a/b/", ""},
      {"/a/10:20/x", "/a/10:20", "/a/10:20/", "x"},  // ':' is a separator only in "X:"
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExtractFileDir(c.path), c.dir) << c.path;
    EXPECT_EQ(ExtractFilePath(c.path), c.filePath) << c.path;
    EXPECT_EQ(ExtractFileName(c.path), c.name) << c.path;
  }
}

TEST(Paths, HasDrive) {
  for (const char* yes : {"/", "/tmp/x", "C:\\x", "c:x", "\\\\server\\share"}) {
    EXPECT_TRUE(HasDrive(yes)) << yes;
  }
  // A single leading backslash names no drive or share, and a digit is not a drive letter.
  for (const char* no : {"", "x", "DONNEES\\a", "\\x", "1:\\x", "..\\x"}) {
    EXPECT_FALSE(HasDrive(no)) << no;
  }
}

TEST(Paths, FileHelpers) {
  TempInstallation inst;
  const std::string dir = inst.Dir();
  inst.WriteFile("DONNEES/a.dat", "12345");
  // System form with backslashes reaches the same file.
  const std::string sys = dir + "DONNEES\\a.dat";
  EXPECT_TRUE(FileExists(sys));
  EXPECT_FALSE(FileExists(dir + "DONNEES"));  // a folder is not a file
  EXPECT_TRUE(DirectoryExists(dir + "DONNEES\\"));
  EXPECT_FALSE(DirectoryExists(sys));
  EXPECT_EQ(FileSize(sys), 5);
  // -1 keeps a missing file distinct from an empty one, whose size is 0.
  EXPECT_EQ(FileSize(dir + "missing"), -1);
  EXPECT_FALSE(FileExists(dir + "donnees/a.dat"));  // names keep their case

  EXPECT_TRUE(CreateDir(dir + "NEW"));
  EXPECT_TRUE(DirectoryExists(dir + "NEW"));
  EXPECT_FALSE(CreateDir(dir + "NEW"));    // already there
  EXPECT_FALSE(CreateDir(dir + "X/Y/Z"));  // one level only

  inst.WriteFile("b.dat", "b");
  EXPECT_TRUE(RenameFile(sys, dir + "b.dat"));  // replaces the target
  EXPECT_FALSE(FileExists(sys));
  // The old content was "b", so "12345" shows that the moved file took its place.
  EXPECT_EQ(inst.ReadFile("b.dat"), "12345");
  EXPECT_FALSE(RenameFile(sys, dir + "c.dat"));

  EXPECT_TRUE(DeleteFile(dir + "b.dat"));
  EXPECT_FALSE(DeleteFile(dir + "b.dat"));
  EXPECT_FALSE(FileExists(dir + "b.dat"));
}

mode_t ModeOf(const std::string& path) {
  // Zeroed first, so a failed stat yields mode 0 besides the recorded failure.
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  // Drops the file type bits, leaving permissions that compare directly with an octal mode.
  return st.st_mode & 0777;
}

// Only a missing file is "no file": anything else that keeps it from opening is an error the
// caller must not take for an empty file.
TEST(Paths, OpenExistingTellsMissingFromUnopenable) {
  TempInstallation inst;
  inst.WriteFile("a.dat", "x");
  ASSERT_TRUE(CreateDir(inst.Path("dossier")));
  // The link points to its own name, so following it never ends and open reports ELOOP.
  ASSERT_EQ(symlink("boucle", inst.Path("boucle").c_str()), 0);
  // The folder is opened with O_RDWR on purpose: the system refuses a folder with EISDIR only when
  // write access is asked for. "a.dat/x" uses a plain file as a folder, hence ENOTDIR.
  const struct {
    const char* nom;
    int flags;
    bool ouvert;
    int erreur;
  } cas[] = {
      {"a.dat", O_RDWR, true, 0},           {"absent", O_RDONLY, false, 0},
      {"dossier", O_RDWR, false, EISDIR},  {"boucle", O_RDONLY, false, ELOOP},
      {"a.dat/x", O_RDONLY, false, ENOTDIR},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    // Starts at a value no case expects, so the 0 for "a.dat" proves that success writes the error
    // too.
    int erreur = -1;
    const int fd = plat::io::OpenExisting(inst.Path(c.nom).c_str(), c.flags, &erreur);
    EXPECT_EQ(fd >= 0, c.ouvert);
    EXPECT_EQ(erreur, c.erreur);
    if (fd >= 0) {
      // Without close-on-exec, a program started later would inherit the open file.
      EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
      close(fd);
    }
  }
  EXPECT_TRUE(plat::io::IsMissing(ENOENT));
  EXPECT_FALSE(plat::io::IsMissing(EACCES));
}

TEST(Paths, CreateDirWithAMode) {
  TempInstallation inst;
  // umask can be read only by setting it, so the old value is put back at once, before anything is
  // created.
  const mode_t masque = umask(0);
  umask(masque);
  ASSERT_TRUE(CreateDir(inst.Path("prive"), 0750));
  // The system removes the umask bits from the requested mode: with a mask of 077, 0750 becomes
  // 0700.
  EXPECT_EQ(ModeOf(inst.Path("prive")), 0750 & ~masque);
}

TEST(RuntimeDir, FromEnvironmentCreated) {
  TempInstallation inst;
  // Neither "run" nor "deep" exists yet, so RuntimeDir has to create both levels, which CreateDir
  // refuses to do.
  const std::string wanted = inst.Dir() + "run/deep";
  setenv(kRuntimeDirEnv, wanted.c_str(), 1);
  EXPECT_EQ(RuntimeDir(), wanted);
  EXPECT_TRUE(DirectoryExists(wanted));
  EXPECT_EQ(ModeOf(wanted), 0700u);
  EXPECT_EQ(RuntimeDir(), wanted);  // second call finds it
}

TEST(RuntimeDir, XdgThenTmp) {
  TempInstallation inst;
  // This variable has priority and outlives the test that set it, so it must be cleared before the
  // fallbacks can be seen.
  unsetenv(kRuntimeDirEnv);
  setenv("XDG_RUNTIME_DIR", inst.Dir().c_str(), 1);
  const std::string xdg = inst.Dir() + "kp9";
  EXPECT_EQ(RuntimeDir(), xdg);
  EXPECT_EQ(ModeOf(xdg), 0700u);

  unsetenv("XDG_RUNTIME_DIR");
  // The user id in the name keeps users of the shared /tmp apart: user 1000 gets "/tmp/kp9-1000".
  const std::string tmp = "/tmp/kp9-" + std::to_string(getuid());
  EXPECT_EQ(RuntimeDir(), tmp);
  EXPECT_TRUE(DirectoryExists(tmp));
}

}  // namespace
