#include "platform/dialogs/messagebox.h"

#include <fcntl.h>
#include <unistd.h>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/paths/fileio.h"
#include "platform/paths/paths.h"
#include "platform/text/cp1252.h"

namespace plat::dialogs {

namespace {

// The application's widget object, or nullptr when the process has none (no application,
// or only a QGuiApplication / QCoreApplication, which cannot show a widget).
QApplication* WidgetApplication() {
  return qobject_cast<QApplication*>(QCoreApplication::instance());
}

struct ButtonSet {
  std::vector<QMessageBox::StandardButton> buttons;  // in the box's left-to-right order
  QMessageBox::StandardButton escape;                // the button a close without choice gives
};

ButtonSet ButtonsOf(unsigned flags) {
  switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL:
      return {{QMessageBox::Ok, QMessageBox::Cancel}, QMessageBox::Cancel};
    case MB_ABORTRETRYIGNORE:
      return {{QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore}, QMessageBox::Abort};
    case MB_YESNOCANCEL:
      return {{QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}, QMessageBox::Cancel};
    case MB_YESNO:
      return {{QMessageBox::Yes, QMessageBox::No}, QMessageBox::No};
    case MB_RETRYCANCEL:
      return {{QMessageBox::Retry, QMessageBox::Cancel}, QMessageBox::Cancel};
    default:  // MB_OK and the types this layer does not know: a single OK button
      return {{QMessageBox::Ok}, QMessageBox::Ok};
  }
}

int CodeOf(QMessageBox::StandardButton button) {
  switch (button) {
    case QMessageBox::Ok:
      return IDOK;
    case QMessageBox::Cancel:
      return IDCANCEL;
    case QMessageBox::Abort:
      return IDABORT;
    case QMessageBox::Retry:
      return IDRETRY;
    case QMessageBox::Ignore:
      return IDIGNORE;
    case QMessageBox::Yes:
      return IDYES;
    case QMessageBox::No:
      return IDNO;
    default:
      return 0;
  }
}

QMessageBox::Icon IconOf(unsigned flags) {
  switch (flags & MB_ICONMASK) {
    case MB_ICONSTOP:
      return QMessageBox::Critical;
    case MB_ICONQUESTION:
      return QMessageBox::Question;
    case MB_ICONWARNING:
      return QMessageBox::Warning;
    case MB_ICONINFORMATION:
      return QMessageBox::Information;
    default:
      return QMessageBox::NoIcon;
  }
}

std::string& CaptionSlot(int code) {
  static std::string captions[IDNO + 1];
  static std::string none;
  return code >= 1 && code <= IDNO ? captions[code] : none;
}

// A window that a box may open on: shown, not minimised, and a window of the program's own
// (not a menu, a list, a tip or another box).
bool WindowForBoxes(const QWidget* w) {
  if (w == nullptr || !w->isWindow() || !w->isVisible() || w->isMinimized()) return false;
  if (qobject_cast<const QMessageBox*>(w) != nullptr) return false;
  const Qt::WindowType type = w->windowType();
  return type == Qt::Window || type == Qt::Dialog;
}

// The window the program's boxes open on: the active window; when the program has none (no
// window manager gave one the keyboard, or the box comes before its window was activated),
// its modal window on top, else the first window it showed that is still on the screen (its
// main window).
QWidget* WindowOfTheProgram() {
  if (QWidget* active = QApplication::activeWindow(); WindowForBoxes(active)) return active;
  if (QWidget* modal = QApplication::activeModalWidget(); WindowForBoxes(modal)) return modal;
  QWidget* first = nullptr;
  qsizetype firstIndex = 0;
  const QWindowList order = QGuiApplication::topLevelWindows();  // in the order they were made
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!WindowForBoxes(w)) continue;
    const qsizetype index = order.indexOf(w->windowHandle());
    if (index < 0) continue;
    if (first == nullptr || index < firstIndex) {
      first = w;
      firstIndex = index;
    }
  }
  return first;
}

// A box centred on a window, owned by it or not (the platform's plain box has no owner).
// QDialog centres an owned box itself, but shifted by the frame it guesses when it sees none
// (no window manager): the box places itself instead, once it has its size. While it is open
// it stays centred on the window when the window changes its place or size: a window manager
// maximises a window that has just opened after the program's first box may have shown.
class CentredBox : public QMessageBox {
 public:
  CentredBox(QMessageBox::Icon icon, const QString& caption, const QString& text, QWidget* owner,
             QWidget* centreOn)
      : QMessageBox(icon, caption, text, QMessageBox::NoButton, owner), centreOn_(centreOn) {}

 protected:
  void showEvent(QShowEvent* event) override {
    QMessageBox::showEvent(event);  // sizes the box and places it
    if (event->spontaneous() || centreOn_ == nullptr) return;
    Centre();
    centreOn_->installEventFilter(this);
  }
  void hideEvent(QHideEvent* event) override {
    if (centreOn_ != nullptr) centreOn_->removeEventFilter(this);
    QMessageBox::hideEvent(event);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == centreOn_ && isVisible() &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
      Centre();
    }
    return QMessageBox::eventFilter(watched, event);
  }

 private:
  void Centre() {
    const QRect on = centreOn_->frameGeometry();
    QRect box = frameGeometry();
    box.moveCenter(on.center());
    if (const QScreen* screen = centreOn_->screen()) {
      const QRect room = screen->availableGeometry();
      box.moveLeft(std::max(room.left(), std::min(box.left(), room.right() - box.width() + 1)));
      box.moveTop(std::max(room.top(), std::min(box.top(), room.bottom() - box.height() + 1)));
    }
    move(box.topLeft());
  }

  QPointer<QWidget> centreOn_;
};

int RunBox(QWidget* owner, const BoxRequest& request) {
  CentredBox box(IconOf(request.flags), text::ToQString(request.caption),
                 text::ToQString(request.text), owner,
                 owner != nullptr ? owner->window() : WindowOfTheProgram());
  const ButtonSet set = ButtonsOf(request.flags);
  std::vector<QPushButton*> pushButtons;
  for (QMessageBox::StandardButton b : set.buttons) {
    QPushButton* button = box.addButton(b);
    const std::string caption = ButtonCaption(CodeOf(b));
    if (!caption.empty()) button->setText(text::ToQString(caption));
    pushButtons.push_back(button);
  }
  box.setEscapeButton(box.button(set.escape));
  // MB_DEFBUTTONn names the n-th button; a number past the last button keeps the first.
  size_t defaultIndex = (request.flags & MB_DEFMASK) >> 8;
  if (defaultIndex >= pushButtons.size()) defaultIndex = 0;
  box.setDefaultButton(pushButtons[defaultIndex]);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
  const int code = CodeOf(box.standardButton(box.clickedButton()));
  return code != 0 ? code : DefaultCloseResult(request.flags);
}

class QtMessageBoxService : public MessageBoxService {
 public:
  int Show(const BoxRequest& request) override {
    if (request.kind == BoxKind::Application) {
      if (WidgetApplication() == nullptr) {
        throw BoxUnavailable("no widget application to show the application's box");
      }
      return RunBox(WindowOfTheProgram(), request);
    }
    if (WidgetApplication() == nullptr) {
      // No way to show a window: the box goes where a console program's output goes and
      // is answered as if it had been closed.
      std::cerr << text::Cp1252ToUtf8(request.caption) << ": " << text::Cp1252ToUtf8(request.text)
                << std::endl;
      return DefaultCloseResult(request.flags);
    }
    return RunBox(nullptr, request);
  }

  void Beep() override {
    if (WidgetApplication() != nullptr) QApplication::beep();
  }
};

QtMessageBoxService& QtService() {
  static QtMessageBoxService service;
  return service;
}

class BoxLogService : public MessageBoxService {
 public:
  explicit BoxLogService(std::string path) : path_(std::move(path)) {}
  int Show(const BoxRequest& request) override {
    const std::string line =
        text::Cp1252ToUtf8(request.caption) + ": " + text::Cp1252ToUtf8(request.text) + "\n";
    std::lock_guard<std::mutex> guard(mutex_);
    const int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
      io::WriteAll(fd, line.data(), line.size());
      ::close(fd);
    }
    return DefaultCloseResult(request.flags);
  }

 private:
  std::string path_;
  std::mutex mutex_;
};

MessageBoxService* BoxLogFromEnvironment() {
  static BoxLogService* service = []() -> BoxLogService* {
    const char* path = std::getenv(kBoxLogEnv);
    if (path == nullptr || *path == '\0') return nullptr;
    return new BoxLogService(path);  // lives as long as the process
  }();
  return service;
}

std::atomic<MessageBoxService*> installed{nullptr};

std::mutex titleMutex;
bool titleSet = false;
std::string title;

// The program file's name without folder and extension, as the platform titles a program.
std::string ProgramTitle() {
  std::string name = paths::ProgramFile();
  const size_t slash = name.find_last_of('/');
  if (slash != std::string::npos) name.erase(0, slash + 1);
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot != 0) name.erase(dot);
  return name;
}

}  // namespace

MessageBoxService& Service() {
  MessageBoxService* service = installed.load();
  if (service != nullptr) return *service;
  if (MessageBoxService* log = BoxLogFromEnvironment()) return *log;
  return QtService();
}

MessageBoxService* InstallService(MessageBoxService* service) {
  MessageBoxService* previous = installed.exchange(service);
  return previous != nullptr ? previous : &QtService();
}

int ApplicationMessageBox(const std::string& text, const std::string& caption, unsigned flags) {
  return Service().Show(BoxRequest{BoxKind::Application, text, caption, flags});
}

int PlainMessageBox(const std::string& text, const std::string& caption, unsigned flags) {
  try {
    return Service().Show(BoxRequest{BoxKind::Plain, text, caption, flags});
  } catch (const BoxUnavailable&) {
    return DefaultCloseResult(flags);
  }
}

int ShowMessage(const std::string& text, const std::string& caption, unsigned flags) {
  try {
    return ApplicationMessageBox(text, caption, flags);
  } catch (const BoxUnavailable&) {
    return PlainMessageBox(text, caption, flags);
  }
}

void ShowErrorBox(const std::string& text) {
  ShowMessage(text, ApplicationTitle(), MB_ICONSTOP | MB_OK);
}

void Beep() {
  Service().Beep();
}

void SetApplicationTitle(const std::string& newTitle) {
  std::lock_guard lock(titleMutex);
  title = newTitle;
  titleSet = true;
}

std::string ApplicationTitle() {
  {
    std::lock_guard lock(titleMutex);
    if (titleSet) return title;
  }
  return ProgramTitle();
}

// A box closed with its close button (or Escape) answers with its cancelling button: IDOK
// for the single-button box, IDCANCEL when there is a Cancel button, IDNO for Yes/No and
// IDABORT for Abort/Retry/Ignore (the platform offers no close on those two; a close forced
// on them gives the refusing button).
int DefaultCloseResult(unsigned flags) {
  switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
    case MB_RETRYCANCEL:
      return IDCANCEL;
    case MB_ABORTRETRYIGNORE:
      return IDABORT;
    case MB_YESNO:
      return IDNO;
    default:
      return IDOK;
  }
}

void SetButtonCaption(int code, const std::string& caption) {
  if (code >= 1 && code <= IDNO) CaptionSlot(code) = caption;
}

std::string ButtonCaption(int code) {
  return code >= 1 && code <= IDNO ? CaptionSlot(code) : std::string();
}

}  // namespace plat::dialogs
