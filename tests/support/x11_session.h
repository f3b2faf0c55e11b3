// A virtual X screen of the test's own, for tests that start a built program and use it as
// its user would: an Xvfb server on a free display and a client connection to it that finds
// the program's windows, clicks, types, closes a window by its close box (the
// WM_DELETE_WINDOW message a window manager sends) and grabs the screen. There is no window
// manager unless StartWindowManager() starts one: top-level windows are then the root's
// children and stack in the order the programs show and raise them. Under a window manager a
// program's window is reported in place of the frame that holds it, with its place on the
// screen.
//
// Events are sent to the window (SendEvent), in window coordinates; the program receives
// them as its own input. Programs are started on the screen with ProgramEnvironment().
#pragma once

#include <QDir>
#include <QImage>
#include <QProcessEnvironment>
#include <QRect>
#include <QTemporaryDir>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QProcess;
struct xcb_connection_t;

namespace testing_support {

class XSession {
 public:
  // Starts the server; Ok() is false (Why() tells why) when Xvfb or the X client library is
  // missing or the server does not start within the time-out.
  explicit XSession(int width = 1280, int height = 1024, int startTimeoutMs = 30000);
  ~XSession();
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  bool Ok() const { return conn_ != nullptr; }
  // Starts a reparenting window manager (openbox) on the screen and waits until it manages
  // it; false when none is installed or it did not start.
  bool StartWindowManager(int timeoutMs = 30000);
  const std::string& Why() const { return why_; }
  const std::string& Display() const { return display_; }
  // The environment of a program on this screen: this process's, with DISPLAY, the xcb
  // platform, and the leak checker told to ignore what the system's D-Bus library keeps
  // until the process ends (the program's own leaks are still reported).
  QProcessEnvironment ProgramEnvironment() const;

  struct Window {
    std::uint32_t id = 0;
    std::string title;  // UTF-8 (_NET_WM_NAME, else WM_NAME)
    QRect geometry;     // on the screen
    QRect frame;        // the window manager's frame around it on the screen (its title bar and
                        // borders), or the window itself without a window manager
    int depth = 0;      // 32 for a window with an alpha channel
    bool viewable = false;
    bool popup = false;  // override-redirect: a menu, a list or a tip, on top of the rest
  };
  // The top-level windows, bottom to top.
  std::vector<Window> TopLevels();
  // Polls the top-level windows until one that is viewable satisfies pred.
  std::optional<Window> WaitFor(const std::function<bool(const Window&)>& pred,
                                int timeoutMs = 30000);
  std::optional<Window> WaitForTitle(const std::string& titleUtf8, int timeoutMs = 30000);
  // The window again (its geometry and state now); nullopt once it is gone.
  std::optional<Window> Refresh(std::uint32_t id);

  // Waits until the program has given the window the keyboard focus (it does once the window
  // is ready for input); false after the time-out.
  bool WaitForFocus(const Window& w, int timeoutMs = 30000);

  // A left click at p (window coordinates): pointer motion, press, release.
  void Click(const Window& w, QPoint p);
  // The same with another button (1 left, 2 middle, 3 right).
  void Click(const Window& w, QPoint p, int button);
  // Two left clicks at p close enough in time to be one double-click. Clicks made apart are
  // never taken for one: each carries a time stamp a second after the one before.
  void DoubleClick(const Window& w, QPoint p);
  // The pointer moved to p, no button held.
  void Move(const Window& w, QPoint p);
  // The left button pressed at `from`, the pointer moved in steps to `to`, released there.
  void Drag(const Window& w, QPoint from, QPoint to, int steps = 8);
  // One notch of the mouse wheel at p (X buttons 4 and 5), up or down.
  void Wheel(const Window& w, QPoint p, bool up);
  // Gives the window the keyboard focus, then types printable ASCII text.
  void Type(const Window& w, const std::string& ascii);
  // One key by its keysym (0xff0d Return, 0xff1b Escape), with the focus given first.
  void Key(const Window& w, std::uint32_t keysym);
  static constexpr std::uint32_t kReturn = 0xff0d;
  // The close box.
  void CloseBox(const Window& w);
  // The window moved and sized to r (screen coordinates), as a window manager does when the
  // user drags its frame or maximises it.
  void Configure(const Window& w, QRect r);
  // The screen as the user sees it.
  QImage Grab();
  // A part of it (cut to the screen): a fraction of the whole grab's time, for tests that
  // look at a few places many times a second.
  QImage Grab(const QRect& zone);

 private:
  void Focus(const Window& w);
  // The titled window inside a window manager's frame whose top-left is at origin.
  std::optional<Window> FramedClient(std::uint32_t frame, QPoint origin);
  void Motion(const Window& w, QPoint p, std::uint16_t state, std::uint32_t time);
  void Button(const Window& w, QPoint p, int button, bool press, std::uint32_t time);
  std::uint32_t time_ = 1000;
  void SendKey(const Window& w, std::uint32_t keysym);
  void Sync();

  std::unique_ptr<QProcess> server_;
  std::unique_ptr<QProcess> manager_;
  // Its name leaves the application's out: a program under test may have set one with blanks,
  // and the suppressions file's path goes into LSAN_OPTIONS, which blanks cut.
  QTemporaryDir dir_{QDir::tempPath() + "/kp9-x11-XXXXXX"};
  xcb_connection_t* conn_ = nullptr;
  std::uint32_t root_ = 0;
  int width_ = 0, height_ = 0;
  std::string display_;
  std::string why_;
  std::uint32_t atomProtocols_ = 0, atomDelete_ = 0, atomNetName_ = 0, atomUtf8_ = 0;
};

}  // namespace testing_support
