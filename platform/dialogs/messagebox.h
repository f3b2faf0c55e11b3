// Message boxes: one service shows a modal box with a text, a caption and the platform's
// style flags and returns the platform's button code. Tests install a scripted service
// (tests/support) so that no test ever blocks on a box.
#pragma once

#include <stdexcept>
#include <string>

namespace plat::dialogs {

// Style flags (button set | icon | default button).
inline constexpr unsigned MB_OK = 0x0;
inline constexpr unsigned MB_OKCANCEL = 0x1;
inline constexpr unsigned MB_ABORTRETRYIGNORE = 0x2;
inline constexpr unsigned MB_YESNOCANCEL = 0x3;
inline constexpr unsigned MB_YESNO = 0x4;
inline constexpr unsigned MB_RETRYCANCEL = 0x5;
inline constexpr unsigned MB_ICONHAND = 0x10;  // also MB_ICONSTOP, MB_ICONERROR
inline constexpr unsigned MB_ICONSTOP = 0x10;
inline constexpr unsigned MB_ICONERROR = 0x10;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONEXCLAMATION = 0x30;  // also MB_ICONWARNING
inline constexpr unsigned MB_ICONWARNING = 0x30;
inline constexpr unsigned MB_ICONASTERISK = 0x40;  // also MB_ICONINFORMATION
inline constexpr unsigned MB_ICONINFORMATION = 0x40;
inline constexpr unsigned MB_DEFBUTTON1 = 0x000;
inline constexpr unsigned MB_DEFBUTTON2 = 0x100;
inline constexpr unsigned MB_DEFBUTTON3 = 0x200;
inline constexpr unsigned MB_TYPEMASK = 0xF;
inline constexpr unsigned MB_ICONMASK = 0xF0;
inline constexpr unsigned MB_DEFMASK = 0xF00;

// Button codes.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Which box the caller asked for: the application's box (owned by the active window) or
// the platform's plain box without owner, the fallback when the application's box fails.
// Both open centred on the program's active window: when no window is active (none was given
// the keyboard yet), on its modal window, else on the first of its windows still shown (its
// main window); on the screen only when it shows no window.
enum class BoxKind { Application, Plain };

struct BoxRequest {
  BoxKind kind = BoxKind::Application;
  std::string text;     // code page 1252
  std::string caption;  // code page 1252
  unsigned flags = MB_OK;
};

// Raised by the service when the application's box cannot be shown (no GUI application).
struct BoxUnavailable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class MessageBoxService {
 public:
  virtual ~MessageBoxService() = default;
  // Shows the box modally and returns the pressed button's code; closing the box with the
  // window's close button gives IDCANCEL (IDNO for a Yes/No box, IDOK for an OK box).
  virtual int Show(const BoxRequest& request) = 0;
  virtual void Beep() {}
};

// Environment variable for unattended runs of a program (tests of the built programs): when
// it names a file and no other service was installed, no box is shown; each is appended to
// that file as "caption: text" in UTF-8 followed by a line feed, and answered as a box closed
// without a choice.
inline constexpr const char* kBoxLogEnv = "KP9_BOX_LOG";

// The service in use: the one installed, else the box log of kBoxLogEnv, else the Qt one.
MessageBoxService& Service();
// Installs a service (nullptr goes back to the Qt one); returns the previous one.
MessageBoxService* InstallService(MessageBoxService* service);

// Application->MessageBox: may raise BoxUnavailable.
int ApplicationMessageBox(const std::string& text, const std::string& caption, unsigned flags);
// MessageBox(NULL, ...): never raises; without a GUI application it writes the box to the
// standard error stream and returns the default button.
int PlainMessageBox(const std::string& text, const std::string& caption, unsigned flags);
// The application's box, falling back to the plain box when it cannot be shown.
int ShowMessage(const std::string& text, const std::string& caption, unsigned flags);
// The application's standard error box (caption: the application's title, stop icon, OK).
void ShowErrorBox(const std::string& text);
// The system beep.
void Beep();

// The application's title used by ShowErrorBox (the program file's name by default).
void SetApplicationTitle(const std::string& title);
std::string ApplicationTitle();

// Captions of the boxes' buttons in the program's language (code page 1252), by button code
// (IDOK..IDNO); an empty caption keeps the toolkit's own.
void SetButtonCaption(int code, const std::string& caption);
std::string ButtonCaption(int code);

// The button the box of these flags gives when closed without a choice.
int DefaultCloseResult(unsigned flags);

}  // namespace plat::dialogs
