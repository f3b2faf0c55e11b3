#include "platform/forms/form.h"

#include <QCloseEvent>
#include <QPointer>
#include <QShowEvent>

#include "platform/text/cp1252.h"

namespace plat {

// Every form is its own top-level window, owned by (and kept above) its owner when it has
// one: a QDialog child with the Window type rather than an embedded widget.
Form::Form(QWidget* owner) : QDialog(owner, Qt::Window), owner_(owner) {}

// FormDestroy cannot run here: the derived parts are already gone. It runs in DestroyForm
// and in a close that frees the form.
Form::~Form() = default;

void Form::AfterConstruction() {
  FormCreate();
}

void Form::SetCaption(const std::string& cp1252) {
  setWindowTitle(text::ToQString(cp1252));
}

std::string Form::Caption() const {
  return text::FromQString(windowTitle());
}

void Form::Show() {
  show();
  raise();
  activateWindow();
}

int Form::ShowModal() {
  modalResult_ = mrNone;
  inModal_ = true;
  QPointer<Form> guard(this);
  const int result = exec();  // ended by done(modalResult_) in the close protocol
  if (!guard) return result;  // destroyed while modal
  inModal_ = false;
  return modalResult_;
}

void Form::Close() {
  if (inModal_) {
    // A modal form closes through its modal result; the loop runs the close protocol.
    SetModalResult(mrCancel);
    return;
  }
  RunCloseProtocol();
}

void Form::SetModalResult(int result) {
  modalResult_ = result;
  if (inModal_ && result != mrNone) RunCloseProtocol();
}

bool Form::RunCloseProtocol() {
  if (closing_) return false;
  // Held until the form is hidden, so that a close event raised by the hiding itself is
  // not taken for a second close.
  struct Guard {
    bool& flag;
    ~Guard() { flag = false; }
  };
  closing_ = true;
  Guard guard{closing_};

  bool canClose = true;
  FormCloseQuery(canClose);
  CloseAction action = canClose ? CloseAction::Hide : CloseAction::None;
  if (canClose) FormClose(action);

  if (action == CloseAction::None) {
    if (inModal_) modalResult_ = mrNone;
    return false;
  }
  if (inModal_) {
    // Minimize has no meaning for a modal form: like Hide, the modal loop ends. Free also
    // ends it, and the form goes once control is back in an outer event loop.
    if (action == CloseAction::Free) {
      RunDestroy();
      deleteLater();
    }
    done(modalResult_);
    return true;
  }
  switch (action) {
    case CloseAction::Minimize:
      showMinimized();
      return false;
    case CloseAction::Free:
      RunDestroy();
      hide();
      deleteLater();
      return true;
    default:
      hide();
      return true;
  }
}

void Form::RunDestroy() {
  if (destroyRun_) return;
  destroyRun_ = true;
  FormDestroy();
  emit FormDestroyed();
}

void Form::closeEvent(QCloseEvent* event) {
  if (closing_) {  // the close protocol is hiding the form
    event->accept();
    return;
  }
  // The window's close button (or QWidget::close): a modal form answers mrCancel.
  if (inModal_) modalResult_ = mrCancel;
  if (RunCloseProtocol()) {
    event->accept();
  } else {
    event->ignore();
  }
}

void Form::setVisible(bool visible) {
  if (visible && inModal_ && isWindow() && !isVisible()) {
    // A modal form places itself in FormShow. Its place must reach the window system before
    // the window is mapped: moved from its show event, the window lands where it was asked
    // while Qt, under some window managers, goes on believing it stands at the screen's
    // corner, and opens its drop-down lists there.
    ensurePolished();
    formShowRun_ = true;
    FormShow();
  }
  QDialog::setVisible(visible);
}

void Form::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The window system's own show events (a restore) are no new show of the form.
  if (event->spontaneous()) return;
  if (formShowRun_) {
    formShowRun_ = false;
    return;
  }
  FormShow();
}

// Escape closes a modal form with mrCancel; a form shown without a modal loop ignores it,
// as the platform's forms do unless they carry a cancel button of their own.
void Form::reject() {
  if (inModal_) SetModalResult(mrCancel);
}

void DestroyForm(Form* form) {
  if (form == nullptr) return;
  form->RunDestroy();
  delete form;
}

}  // namespace plat
