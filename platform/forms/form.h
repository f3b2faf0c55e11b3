// Base of every window: the form protocol of the platform on a QDialog.
//  - FormCreate() runs once the whole object is built (construct forms with
//    plat::NewForm<T>(owner, ...)); FormDestroy() runs before the form is deleted through
//    DestroyForm() or a close with CloseAction::Free.
//  - Close() asks FormCloseQuery(canClose), then FormClose(action); the action decides:
//    Hide (default), Free (deleted), Minimize, None (stays open).
//  - FormShow() runs as the form is shown: for a modal form just before its window appears
//    (where it places itself is where the window opens), else from its show event.
//  - ShowModal() runs a modal loop and returns the modal result; setting a non-zero modal
//    result while modal closes the form (through FormCloseQuery). Closing a modal form with
//    its close button gives mrCancel.
//  - FormDestroyed() is emitted once, right after FormDestroy: whoever keeps note of the form
//    learns that it goes, before it is deleted.
//  - The caption is code page 1252 text.
#pragma once

#include <QDialog>
#include <string>
#include <utility>

class QCloseEvent;
class QShowEvent;

namespace plat {

inline constexpr int mrNone = 0;
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;
inline constexpr int mrAbort = 3;
inline constexpr int mrRetry = 4;
inline constexpr int mrIgnore = 5;
inline constexpr int mrYes = 6;
inline constexpr int mrNo = 7;

enum class CloseAction { None, Hide, Free, Minimize };

class Form : public QDialog {
  Q_OBJECT

 public:
  explicit Form(QWidget* owner = nullptr);
  ~Form() override;

  QWidget* Owner() const { return owner_; }

  void SetCaption(const std::string& cp1252);
  std::string Caption() const;

  int ShowModal();
  void Show();
  void Close();
  int ModalResult() const { return modalResult_; }
  void SetModalResult(int result);
  bool Modal() const { return inModal_; }

  // Called by NewForm.
  void AfterConstruction();

  // A modal form's FormShow runs just before its window is shown, so that where it places
  // itself is where the window appears (other forms run it from their show event).
  void setVisible(bool visible) override;

 signals:
  void FormDestroyed();

 protected:
  virtual void FormCreate() {}
  virtual void FormShow() {}
  virtual void FormCloseQuery(bool& canClose) { (void)canClose; }
  virtual void FormClose(CloseAction& action) { (void)action; }
  virtual void FormDestroy() {}

  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void reject() override;  // Escape: treated as a close with mrCancel

  friend void DestroyForm(Form* form);

 private:
  bool RunCloseProtocol();  // true when the form really closed
  void RunDestroy();

  QWidget* owner_;
  int modalResult_ = mrNone;
  bool inModal_ = false;
  bool destroyRun_ = false;
  bool closing_ = false;
  bool formShowRun_ = false;  // FormShow ran before this show's show event
};

template <class T, class... Args>
T* NewForm(QWidget* owner, Args&&... args) {
  T* form = new T(owner, std::forward<Args>(args)...);
  form->AfterConstruction();
  return form;
}

// Runs FormDestroy and deletes the form.
void DestroyForm(Form* form);

}  // namespace plat
