// The form protocol on the offscreen platform: handler order, close actions, refused
// closes, modal results, owner and caption.
#include "platform/forms/form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using plat::CloseAction;
using Log = std::vector<std::string>;

// Gives the word written to the log; a value outside the enumeration falls through to the question
// mark.
const char* Name(CloseAction action) {
  switch (action) {
    case CloseAction::None:
      return "none";
    case CloseAction::Hide:
      return "hide";
    case CloseAction::Free:
      return "free";
    case CloseAction::Minimize:
      return "minimize";
  }
  return "?";
}

// Records every handler with what it was given; the test decides the answers.
class ProbeForm : public plat::Form {
 public:
  // The log belongs to the test and must outlive the form, because the destroy handler still
  // writes to it. The entry made here separates construction from the create handler, which
  // NewForm has run by the time it returns.
  ProbeForm(QWidget* owner, Log* log) : Form(owner), log_(log) { log_->push_back("constructed"); }

  // The answer given to each close query until the test changes it.
  bool allowClose = true;
  std::optional<CloseAction> action;  // unset: keep the default
  std::function<void()> onShow;

 protected:
  void FormCreate() override { log_->push_back("create"); }
  void FormShow() override {
    log_->push_back(Modal() ? "show modal" : "show");
    if (onShow) onShow();
  }
  // Logs the value passed in before replacing it, so the log shows the default offered (true) even
  // when the form then refuses.
  void FormCloseQuery(bool& canClose) override {
    log_->push_back(std::string("closequery ") + (canClose ? "true" : "false"));
    canClose = allowClose;
  }
  // Logs the action offered, not the one chosen: a form that answers Free still leaves "close
  // hide" in the log.
  void FormClose(CloseAction& given) override {
    log_->push_back(std::string("close ") + Name(given));
    if (action) given = *action;
  }
  void FormDestroy() override { log_->push_back("destroy"); }

 private:
  Log* log_;
};

// A deferred delete waits for an event loop, and outside ShowModal these tests run none. Sending
// the posted events by hand, for all receivers, carries it out now.
void RunDeferredDeletes() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Runs `act` once the form's modal loop is running; a loop that never starts, or that `act`
// does not end, is ended after a bound so that no test blocks.
void WhenModal(ProbeForm* form, std::function<void()> act) {
  // ShowModal blocks, so this has to be called before it; the zero timer then fires inside its
  // loop. The form is the timer's context, which drops the call if the form is destroyed first.
  // Anything `act` captures by reference must live until ShowModal returns.
  QTimer::singleShot(0, form, [form, act] {
    EXPECT_TRUE(form->Modal());
    EXPECT_EQ(QApplication::activeModalWidget(), form);
    act();
  });
  // Tests that finish normally destroy the form long before this fires, which cancels it. A form
  // that is already hidden needs no help.
  QTimer::singleShot(5000, form, [form] {
    if (!form->isVisible()) return;
    ADD_FAILURE() << "modal form still open";
    form->done(-1);
  });
}

// The guarded pointer turns null when the form is deleted, which lets the test tell a hidden form
// from a destroyed one.
TEST(Form, HandlersRunInThePlatformOrder) {
  Log log;
  QPointer<ProbeForm> form = plat::NewForm<ProbeForm>(nullptr, &log);
  EXPECT_EQ(log, (Log{"constructed", "create"}));
  form->Show();
  EXPECT_TRUE(form->isVisible());
  // Hiding the widget directly is not a close: neither close handler is logged for it.
  form->hide();
  form->Show();  // every show runs the show handler
  form->Close();
  EXPECT_FALSE(form->isVisible());
  ASSERT_FALSE(form.isNull());  // Hide keeps the form
  // Deletes at once, with no pending events to run, unlike the Free action.
  plat::DestroyForm(form);
  EXPECT_TRUE(form.isNull());
  EXPECT_EQ(log, (Log{"constructed", "create", "show", "show", "closequery true", "close hide",
                      "destroy"}));
}

// Takes each answer a close handler can give other than the default Hide, which the test above
// covers.
TEST(Form, CloseActions) {
  {
    Log log;
    QPointer<ProbeForm> form = plat::NewForm<ProbeForm>(nullptr, &log);
    form->action = CloseAction::Free;
    form->Show();
    form->Close();
    // Free hides the form immediately and leaves the deletion for later, so code still running in
    // the form does not lose its object.
    EXPECT_FALSE(form->isVisible());
    RunDeferredDeletes();
    EXPECT_TRUE(form.isNull());
    EXPECT_EQ(log,
              (Log{"constructed", "create", "show", "closequery true", "close hide", "destroy"}));
  }
  {
    Log log;
    // A plain pointer will do here, as neither None nor Minimize deletes the form.
    auto* form = plat::NewForm<ProbeForm>(nullptr, &log);
    form->action = CloseAction::None;
    form->Show();
    form->Close();
    EXPECT_TRUE(form->isVisible());
    form->action = CloseAction::Minimize;
    form->Close();
    EXPECT_TRUE(form->isMinimized());
    plat::DestroyForm(form);
    EXPECT_EQ(log.back(), "destroy");
  }
}

// Close() and the widget's own close() go through the same handlers. Three attempts give three
// queries but a single close entry, since a refused query ends the attempt.
TEST(Form, RefusedCloseKeepsTheFormOpenAndSkipsTheCloseHandler) {
  Log log;
  auto* form = plat::NewForm<ProbeForm>(nullptr, &log);
  form->Show();
  form->allowClose = false;
  form->Close();
  EXPECT_TRUE(form->isVisible());
  EXPECT_FALSE(form->close());  // the window's close button asks the same question
  EXPECT_TRUE(form->isVisible());
  form->allowClose = true;
  EXPECT_TRUE(form->close());
  EXPECT_FALSE(form->isVisible());
  plat::DestroyForm(form);
  EXPECT_EQ(log, (Log{"constructed", "create", "show", "closequery true", "closequery true",
                      "closequery true", "close hide", "destroy"}));
}

// Two ways to the end meet here: a Free close and an explicit destroy. The handler and the signal
// must run once in total.
TEST(Form, DestroyRunsTheDestroyHandlerOnce) {
  Log log;
  auto* form = plat::NewForm<ProbeForm>(nullptr, &log);
  QObject::connect(form, &plat::Form::FormDestroyed, [&log] { log.push_back("destroyed"); });
  form->action = CloseAction::Free;
  form->Close();            // destroy handler, then a deferred delete...
  plat::DestroyForm(form);  // ...that an explicit destroy overtakes
  // Qt discards the events still posted to a deleted object, so nothing must happen here; a second
  // run of the handler would show in the counts.
  RunDeferredDeletes();
  EXPECT_EQ(std::count(log.begin(), log.end(), "destroy"), 1);
  // Told once, right after the handler.
  EXPECT_EQ(std::count(log.begin(), log.end(), "destroyed"), 1);
  // The entry after the first "destroy" is the signal's, so listeners hear of it once the form's
  // own handler is done.
  EXPECT_EQ(*(std::find(log.begin(), log.end(), "destroy") + 1), "destroyed");
  // A null form is accepted and ignored.
  plat::DestroyForm(nullptr);

  // A form destroyed without a close is told too; one that a close only hid is not.
  log.clear();
  form = plat::NewForm<ProbeForm>(nullptr, &log);
  QObject::connect(form, &plat::Form::FormDestroyed, [&log] { log.push_back("destroyed"); });
  form->Close();
  EXPECT_EQ(std::count(log.begin(), log.end(), "destroyed"), 0);
  plat::DestroyForm(form);
  EXPECT_EQ(log.back(), "destroyed");
}

// Setting a result inside the loop starts an ordinary close, with the query and the close handler,
// and the result becomes ShowModal's return value. It can still be read from the hidden form
// afterwards.
TEST(Form, SettingAModalResultClosesTheModalForm) {
  Log log;
  auto* form = plat::NewForm<ProbeForm>(nullptr, &log);
  WhenModal(form, [form] { form->SetModalResult(plat::mrOk); });
  EXPECT_EQ(form->ShowModal(), plat::mrOk);
  EXPECT_FALSE(form->isVisible());
  EXPECT_FALSE(form->Modal());
  EXPECT_EQ(form->ModalResult(), plat::mrOk);
  // A modal result set outside the modal loop only records it.
  form->SetModalResult(plat::mrYes);
  EXPECT_EQ(form->ModalResult(), plat::mrYes);
  plat::DestroyForm(form);
  EXPECT_EQ(log, (Log{"constructed", "create", "show modal", "closequery true", "close hide",
                      "destroy"}));
}

// Makes three attempts in one modal loop. The query refuses the first, the close handler refuses
// the second with None, and the third goes through. After a refusal the result must return to
// mrNone, or the form would stay open with an answer already set.
TEST(Form, RefusedModalCloseResetsTheModalResult) {
  Log log;
  auto* form = plat::NewForm<ProbeForm>(nullptr, &log);
  form->allowClose = false;
  WhenModal(form, [form] {
    form->SetModalResult(plat::mrOk);
    // Checked directly after the call: the close is tried, and its refusal handled, before
    // SetModalResult returns.
    EXPECT_EQ(form->ModalResult(), plat::mrNone);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->Modal());
    form->action = CloseAction::None;  // a close handler may refuse too
    form->allowClose = true;
    form->SetModalResult(plat::mrNo);
    EXPECT_EQ(form->ModalResult(), plat::mrNone);
    EXPECT_TRUE(form->isVisible());
    // With no action set, the default Hide stands and the next attempt succeeds.
    form->action.reset();
    form->SetModalResult(plat::mrYes);
  });
  EXPECT_EQ(form->ShowModal(), plat::mrYes);
  plat::DestroyForm(form);
  // The first attempt leaves a query alone; the other two leave a query and a close each.
  EXPECT_EQ(log, (Log{"constructed", "create", "show modal", "closequery true", "closequery true",
                      "close hide", "closequery true", "close hide", "destroy"}));
}

// Closing without choosing a result counts as cancelling, whichever way the user does it, and runs
// the same handlers as any other close.
TEST(Form, ClosingAModalFormGivesCancel) {
  struct Case {
    const char* how;
    std::function<void(ProbeForm*)> close;
  };
  const Case cases[] = {
      {"close button", [](ProbeForm* f) { f->close(); }},
      {"Escape", [](ProbeForm* f) { QTest::keyClick(f, Qt::Key_Escape); }},
      {"Close()", [](ProbeForm* f) { f->Close(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    Log log;
    auto* form = plat::NewForm<ProbeForm>(nullptr, &log);
    // Capturing by reference works because the call runs inside ShowModal, while `c` and `form`
    // are still in scope.
    WhenModal(form, [&] { c.close(form); });
    EXPECT_EQ(form->ShowModal(), plat::mrCancel);
    EXPECT_FALSE(form->isVisible());
    plat::DestroyForm(form);
    EXPECT_EQ(log, (Log{"constructed", "create", "show modal", "closequery true", "close hide",
                        "destroy"}));
  }
}

// Escape cancels a modal form; without a modal loop there is nothing to cancel, so the key must
// not close the form.
TEST(Form, EscapeLeavesAFormShownWithoutModalLoopOpen) {
  Log log;
  auto* form = plat::NewForm<ProbeForm>(nullptr, &log);
  form->Show();
  QTest::keyClick(form, Qt::Key_Escape);
  EXPECT_TRUE(form->isVisible());
  plat::DestroyForm(form);
}

// ShowModal is still running on the form when the handler asks for Free, so the deletion has to
// wait until it has returned its result.
TEST(Form, ModalFormFreedOnCloseGoesAfterTheLoop) {
  Log log;
  QPointer<ProbeForm> form = plat::NewForm<ProbeForm>(nullptr, &log);
  form->action = CloseAction::Free;
  WhenModal(form, [&] { form->SetModalResult(plat::mrAbort); });
  EXPECT_EQ(form->ShowModal(), plat::mrAbort);
  RunDeferredDeletes();
  EXPECT_TRUE(form.isNull());
  EXPECT_EQ(log.back(), "destroy");
}

TEST(Form, ModalFormOverAnOwnedForm) {
  Log log;
  auto* owner = plat::NewForm<ProbeForm>(nullptr, &log);
  auto* child = plat::NewForm<ProbeForm>(owner, &log);
  EXPECT_EQ(child->Owner(), owner);
  EXPECT_EQ(child->parentWidget(), owner);
  // Qt draws a child widget inside its parent unless it is flagged as a window.
  EXPECT_TRUE(child->isWindow());  // its own window, not embedded in the owner
  EXPECT_EQ(owner->Owner(), nullptr);
  owner->Show();
  WhenModal(child, [child] { child->SetModalResult(plat::mrRetry); });
  EXPECT_EQ(child->ShowModal(), plat::mrRetry);
  EXPECT_TRUE(owner->isVisible());
  // The child goes first: a Qt parent deletes its children, so destroying the owner first would
  // leave `child` dangling.
  plat::DestroyForm(child);
  plat::DestroyForm(owner);
}

// The caption is held as code page 1252 bytes and converted for the window title. Byte 0x80 is the
// telling one: it is the euro sign U+20AC in this code page but a control character in Latin-1.
// Reading the caption back gives the original bytes.
TEST(Form, CaptionIsCodePage1252) {
  Log log;
  auto* form = plat::NewForm<ProbeForm>(nullptr, &log);
  form->SetCaption("Acc\xE8s \x80 cam\xE9ras");
  EXPECT_EQ(form->windowTitle(), QString::fromUtf8("Acc\u00E8s \u20AC cam\u00E9ras"));
  EXPECT_EQ(form->Caption(), "Acc\xE8s \x80 cam\xE9ras");
  plat::DestroyForm(form);
}

}  // namespace
