// Message boxes: the routing between the application's box and the plain box, the scripted
// responder's contract, and the Qt service itself, driven offscreen.
#include "platform/dialogs/messagebox.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <set>

#include "platform/paths/paths.h"
#include "tests/support/scripted_boxes.h"

namespace {

using namespace plat::dialogs;
using testing_support::ScriptedBoxes;

// The expected answer is Cancel where the set has it, otherwise No, Abort or, for a lone button,
// OK.
TEST(MessageBoxCloseResult, FollowsTheButtonSet) {
  struct Case {
    unsigned flags;
    int expected;
  };
  const Case cases[] = {
      {MB_OK, IDOK},
      {MB_OKCANCEL, IDCANCEL},
      {MB_ABORTRETRYIGNORE, IDABORT},
      {MB_YESNOCANCEL, IDCANCEL},
      {MB_YESNO, IDNO},
      {MB_RETRYCANCEL, IDCANCEL},
      // Icon and default-button bits do not change the answer.
      {MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, IDNO},
      {MB_OK | MB_ICONSTOP, IDOK},
  };
  for (const Case& c : cases) EXPECT_EQ(DefaultCloseResult(c.flags), c.expected) << c.flags;
}

TEST(MessageBoxRouting, ApplicationBoxWhenItCanBeShown) {
  ScriptedBoxes boxes;
  // Answers are queued before the call, because the scripted service replies at once without
  // opening a box.
  boxes.Answer(IDYES);
  EXPECT_EQ(ShowMessage("Supprimer ?", "Acc\xE8s", MB_YESNO | MB_ICONQUESTION), IDYES);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].kind, BoxKind::Application);
  EXPECT_EQ(boxes.Shown()[0].text, "Supprimer ?");
  EXPECT_EQ(boxes.Shown()[0].caption, "Acc\xE8s");
  EXPECT_EQ(boxes.Shown()[0].flags, MB_YESNO | MB_ICONQUESTION);
}

TEST(MessageBoxRouting, FallsBackToThePlainBoxWhenTheApplicationBoxRaises) {
  ScriptedBoxes boxes;
  // From here the application box raises BoxUnavailable. A direct call lets it through, while
  // ShowMessage catches it and passes the same text, caption and flags to the plain box.
  boxes.FailApplicationBox(true);
  EXPECT_THROW(ApplicationMessageBox("t", "c", MB_OK), BoxUnavailable);
  boxes.Answer(IDRETRY);
  EXPECT_EQ(ShowMessage("Disque plein", "Enregistrement", MB_RETRYCANCEL), IDRETRY);
  ASSERT_EQ(boxes.Shown().size(), 1u);  // the refused application box is not recorded
  EXPECT_EQ(boxes.Shown()[0].kind, BoxKind::Plain);
  EXPECT_EQ(boxes.Shown()[0].text, "Disque plein");
  EXPECT_EQ(boxes.Shown()[0].caption, "Enregistrement");
  EXPECT_EQ(boxes.Shown()[0].flags, MB_RETRYCANCEL);
}

TEST(MessageBoxRouting, ErrorBoxUsesTheApplicationTitleStopIconAndOk) {
  // By default the title is the program file's name without folder and extension.
  plat::paths::SetProgramFile("/opt/kp/Zorovidi.exe");
  // Must come before SetApplicationTitle below, which replaces the title taken from the program
  // file.
  EXPECT_EQ(ApplicationTitle(), "Zorovidi");
  ScriptedBoxes boxes;
  boxes.Answer(IDOK);
  ShowErrorBox("Cam\xE9ra introuvable");
  // Changes the title between the two boxes, which shows that it is looked up for each box and not
  // kept from the first.
  SetApplicationTitle("R\xE9glages");
  boxes.FailApplicationBox(true);
  boxes.Answer(IDOK);
  ShowErrorBox("Base absente");
  ASSERT_EQ(boxes.Shown().size(), 2u);
  EXPECT_EQ(boxes.Shown()[0].kind, BoxKind::Application);
  EXPECT_EQ(boxes.Shown()[0].caption, "Zorovidi");
  EXPECT_EQ(boxes.Shown()[0].text, "Cam\xE9ra introuvable");
  EXPECT_EQ(boxes.Shown()[0].flags, MB_ICONSTOP | MB_OK);
  EXPECT_EQ(boxes.Shown()[1].kind, BoxKind::Plain);
  EXPECT_EQ(boxes.Shown()[1].caption, "R\xE9glages");
  EXPECT_EQ(boxes.Shown()[1].flags, MB_ICONSTOP | MB_OK);
}

TEST(MessageBoxRouting, BeepGoesThroughTheService) {
  ScriptedBoxes boxes;
  Beep();
  Beep();
  EXPECT_EQ(boxes.Beeps(), 2);
}

TEST(MessageBoxRouting, InstallServiceReturnsThePreviousOne) {
  // Remembered so that the end of the test can prove that the nested scopes put it back.
  MessageBoxService* qt = &Service();
  {
    // Each ScriptedBoxes installs itself when constructed and restores its predecessor when
    // destroyed, so instances must be nested like scopes.
    ScriptedBoxes outer;
    EXPECT_EQ(&Service(), &outer);
    {
      ScriptedBoxes inner;
      EXPECT_EQ(&Service(), &inner);
    }
    EXPECT_EQ(&Service(), &outer);
  }
  EXPECT_EQ(&Service(), qt);
  EXPECT_EQ(InstallService(nullptr), qt);  // nullptr is the Qt service again
}

TEST(ScriptedBoxesContract, UnexpectedBoxFailsTheTestAndGetsItsCloseResult) {
  // The macro wants exactly one failure containing this text. The two inner expectations must
  // therefore pass: the unexpected box still returns IDNO and is still recorded.
  EXPECT_NONFATAL_FAILURE(
      {
        ScriptedBoxes boxes;
        EXPECT_EQ(ShowMessage("Quitter ?", "Fin", MB_YESNO), IDNO);
        EXPECT_EQ(boxes.Shown().size(), 1u);
      },
      "unexpected message box: caption \"Fin\", text \"Quitter ?\"");
}

TEST(ScriptedBoxesContract, UnusedAnswerFailsTheTest) {
  // The inner scope matters: the unused answer is reported when ScriptedBoxes is destroyed, and
  // that has to happen while the macro is collecting failures.
  EXPECT_NONFATAL_FAILURE(
      {
        ScriptedBoxes boxes;
        boxes.Answer(IDOK);
      },
      "scripted answer(s) never used");
}

// --- The Qt service, on the offscreen platform -------------------------------------------

// Runs `act` on the modal box once it is up. A box that never comes is a failure, and every
// visible box is then closed so that the test cannot block.
void OnModalBox(std::function<void(QMessageBox*)> act, int triesLeft = 200) {
  // Must be called before the box is opened, since opening it blocks: the timer then fires inside
  // the box's own event loop. The first try comes at once, the up to 200 later ones 5 ms apart, so
  // the wait is about a second.
  QTimer::singleShot(triesLeft == 200 ? 0 : 5, [act, triesLeft] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      // The action has to close the box, by a click or close(), or the call that opened it never
      // returns.
      act(box);
      return;
    }
    if (triesLeft > 0) return OnModalBox(act, triesLeft - 1);
    ADD_FAILURE() << "no modal box came up";
    // Searches all top-level windows, because a box may be visible without being the active modal
    // widget.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(w)) box->done(0);
  });
}

std::set<QMessageBox::StandardButton> ButtonsOf(QMessageBox* box) {
  // A set makes comparisons independent of the button order, which Qt varies with the platform
  // style.
  std::set<QMessageBox::StandardButton> result;
  for (QAbstractButton* b : box->buttons()) result.insert(box->standardButton(b));
  return result;
}

class QtBox : public ::testing::Test {
 protected:
  // Installing nullptr selects the Qt service, so the tests of this fixture drive real QMessageBox
  // objects.
  void SetUp() override { ASSERT_EQ(InstallService(nullptr), &Service()); }
};

TEST_F(QtBox, ShowsConvertedTextsIconAndDefaultButtonAndReturnsTheClickedButton) {
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
  std::set<QMessageBox::StandardButton> buttons;
  // The lambda may capture locals by reference, as the call below returns only after the click.
  // Everything is read while the box is still up.
  OnModalBox([&](QMessageBox* box) {
    title = box->windowTitle();
    text = box->text();
    icon = box->icon();
    buttons = ButtonsOf(box);
    defaultButton = box->standardButton(box->defaultButton());
    box->button(QMessageBox::Yes)->click();
  });
  // The texts are Windows-1252 bytes. Byte 0x80 tells it apart from Latin-1: it must arrive as the
  // euro sign, not as a control character.
  EXPECT_EQ(ApplicationMessageBox("Effacer l'\xE9v\xE9nement \x80 ?", "Acc\xE8s",
                                  MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2),
            IDYES);
  EXPECT_EQ(title, QString::fromUtf8("Acc\u00E8s"));
  EXPECT_EQ(text, QString::fromUtf8("Effacer l'\u00E9v\u00E9nement \u20AC ?"));
  EXPECT_EQ(icon, QMessageBox::Question);
  EXPECT_EQ(buttons, (std::set{QMessageBox::Yes, QMessageBox::No}));
  // MB_DEFBUTTON2 picks the second button of the Yes, No set.
  EXPECT_EQ(defaultButton, QMessageBox::No);
}

TEST_F(QtBox, ButtonSetsIconsAndCodes) {
  using SB = QMessageBox::StandardButton;
  // In each row, flags is the input, click the button to press and code the expected return value.
  // The other fields describe how the box must look.
  struct Case {
    unsigned flags;
    std::set<SB> buttons;
    SB click;
    int code;
    QMessageBox::Icon icon;
    SB defaultButton;
  };
  const Case cases[] = {
      {MB_OK, {SB::Ok}, SB::Ok, IDOK, QMessageBox::NoIcon, SB::Ok},
      {MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2,
       {SB::Ok, SB::Cancel},
       SB::Ok,
       IDOK,
       QMessageBox::Warning,
       SB::Cancel},
      {MB_ABORTRETRYIGNORE | MB_ICONSTOP | MB_DEFBUTTON3,
       {SB::Abort, SB::Retry, SB::Ignore},
       SB::Ignore,
       IDIGNORE,
       QMessageBox::Critical,
       SB::Ignore},
      {MB_ABORTRETRYIGNORE,
       {SB::Abort, SB::Retry, SB::Ignore},
       SB::Retry,
       IDRETRY,
       QMessageBox::NoIcon,
       SB::Abort},
      {MB_YESNOCANCEL | MB_ICONINFORMATION | MB_DEFBUTTON3,
       {SB::Yes, SB::No, SB::Cancel},
       SB::Cancel,
       IDCANCEL,
       QMessageBox::Information,
       SB::Cancel},
      {MB_YESNO, {SB::Yes, SB::No}, SB::No, IDNO, QMessageBox::NoIcon, SB::Yes},
      {MB_RETRYCANCEL, {SB::Retry, SB::Cancel}, SB::Retry, IDRETRY, QMessageBox::NoIcon, SB::Retry},
      // A default button past the last one keeps the first.
      {MB_YESNO | MB_DEFBUTTON3, {SB::Yes, SB::No}, SB::Yes, IDYES, QMessageBox::NoIcon, SB::Yes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    // Fresh variables for each row, so that no result of an earlier box can satisfy the checks.
    std::set<SB> buttons;
    QMessageBox::Icon icon{};
    SB defaultButton{};
    OnModalBox([&](QMessageBox* box) {
      buttons = ButtonsOf(box);
      icon = box->icon();
      defaultButton = box->standardButton(box->defaultButton());
      // Several rows click a button other than the default one, so returning the default's code
      // would be noticed.
      box->button(c.click)->click();
    });
    EXPECT_EQ(PlainMessageBox("texte", "titre", c.flags), c.code);
    EXPECT_EQ(buttons, c.buttons);
    EXPECT_EQ(icon, c.icon);
    EXPECT_EQ(defaultButton, c.defaultButton);
  }
}

TEST_F(QtBox, ClosingWithoutAChoiceGivesTheCloseResult) {
  for (unsigned flags :
       {MB_OK, MB_OKCANCEL, MB_ABORTRETRYIGNORE, MB_YESNOCANCEL, MB_YESNO, MB_RETRYCANCEL}) {
    SCOPED_TRACE(flags);
    bool closed = false;
    // QMessageBox refuses to close when it finds no button to stand for Escape. The result of
    // close() is kept to show that each button set allows it.
    OnModalBox([&](QMessageBox* box) { closed = box->close(); });
    EXPECT_EQ(ApplicationMessageBox("Fermer ?", "Fin", flags), DefaultCloseResult(flags));
    EXPECT_TRUE(closed);
  }
  // The same through ShowMessage, whose routing must hand the close result on unchanged.
  OnModalBox([](QMessageBox* box) { box->close(); });
  EXPECT_EQ(ShowMessage("Continuer ?", "Suite", MB_YESNO | MB_ICONQUESTION), IDNO);
}

TEST_F(QtBox, ApplicationBoxIsOwnedByTheActiveWindowAndThePlainBoxByNone) {
  QWidget window;
  window.show();
  QApplication::setActiveWindow(&window);
  // Without this precondition the box would have no active window to belong to, and the owner
  // check would fail for the wrong reason.
  ASSERT_EQ(QApplication::activeWindow(), &window);
  QWidget* owner = &window;  // anything but nullptr, so that a missing call is seen
  OnModalBox([&](QMessageBox* box) {
    owner = box->parentWidget();
    box->button(QMessageBox::Ok)->click();
  });
  EXPECT_EQ(ApplicationMessageBox("a", "b", MB_OK), IDOK);
  EXPECT_EQ(owner, &window);
  // Set to non-null again, so that the nullptr expected below can only come from the callback.
  owner = &window;
  OnModalBox([&](QMessageBox* box) {
    owner = box->parentWidget();
    box->button(QMessageBox::Ok)->click();
  });
  EXPECT_EQ(PlainMessageBox("a", "b", MB_OK), IDOK);
  EXPECT_EQ(owner, nullptr);
}

// Both kinds of box open centred on the program's active window; with none active (no window
// manager gave one the keyboard yet), on the first of its windows still shown, not on the
// screen's centre.
TEST_F(QtBox, BoxesOpenCentredOnTheProgramsWindow) {
  QWidget principale;
  // The two windows have centres near (250, 180) and (480, 380), far enough apart for a box on the
  // wrong one to exceed the tolerance.
  principale.setGeometry(40, 30, 420, 300);
  principale.show();
  QWidget seconde;
  seconde.setGeometry(300, 260, 360, 240);
  seconde.show();
  QWidget outil(nullptr, Qt::Tool);  // a tool window is no window boxes open on
  outil.setGeometry(0, 0, 100, 100);
  outil.show();
  // Geometry is dependable only once the windows are really on screen.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&seconde));
  struct Cas {
    const char* nom;
    QWidget* active;
    QWidget* attendue;
  };
  for (const Cas& c :
       {Cas{"none active", nullptr, &principale}, Cas{"the second active", &seconde, &seconde}}) {
    // Each kind of box is tried in each situation, which makes four boxes in all.
    for (BoxKind kind : {BoxKind::Application, BoxKind::Plain}) {
      SCOPED_TRACE(std::string(c.nom) + (kind == BoxKind::Plain ? ", plain box" : ""));
      // Set again for every box, since showing and closing the previous one can move the
      // activation. Passing nullptr gives the case without an active window.
      QApplication::setActiveWindow(c.active);
      ASSERT_EQ(QApplication::activeWindow(), c.active);
      QRect place;
      OnModalBox([&](QMessageBox* box) {
        // Read while the box is shown, and with its frame, to match the frame rectangle of the
        // window it is compared with.
        place = box->frameGeometry();
        box->button(QMessageBox::Ok)->click();
      });
      const int code = kind == BoxKind::Plain ? PlainMessageBox("Texte", "Titre", MB_OK)
                                              : ApplicationMessageBox("Texte", "Titre", MB_OK);
      EXPECT_EQ(code, IDOK);
      // An empty rectangle means that no position was captured, and the distance below would say
      // nothing.
      ASSERT_FALSE(place.isEmpty());
      const QPoint ecart = place.center() - c.attendue->frameGeometry().center();
      // manhattanLength adds the horizontal and vertical offsets. Two pixels allow for integer
      // rounding of centres, one in each direction.
      EXPECT_LE(ecart.manhattanLength(), 2) << "box at " << place.x() << "," << place.y() << " "
                                            << place.width() << "x" << place.height();
    }
  }
  // The active window is application-wide state, and the windows here are locals about to be
  // destroyed.
  QApplication::setActiveWindow(nullptr);
}

}  // namespace

namespace {

// A program in French labels its boxes' buttons in French; the codes stay the platform's.
TEST_F(QtBox, ButtonsTakeTheProgramsCaptions) {
  // Captions are set by result code, not by Qt button, and stay in force for later boxes of the
  // process.
  SetButtonCaption(IDYES, "Oui");
  SetButtonCaption(IDNO, "Non");
  SetButtonCaption(IDCANCEL, "Annuler");
  QStringList captions;
  OnModalBox([&](QMessageBox* box) {
    // Qt marks keyboard shortcuts with & in button texts, and a style may add them, so they are
    // removed before comparing.
    for (QAbstractButton* b : box->buttons()) captions << b->text().remove('&');
    // The button is still found by its standard role, which shows that the new caption did not
    // change its identity or its code.
    box->button(QMessageBox::No)->click();
  });
  EXPECT_EQ(ApplicationMessageBox("Supprimer ?", "Cam\xE9ra", MB_YESNOCANCEL), IDNO);
  // The order of the buttons depends on the platform style, so both lists are compared in
  // alphabetical order.
  captions.sort();
  EXPECT_EQ(captions, (QStringList{"Annuler", "Non", "Oui"}));
  // Clears each caption set above, so that tests running later in this process do not inherit the
  // French ones.
  for (int code : {IDYES, IDNO, IDCANCEL}) SetButtonCaption(code, "");
}

}  // namespace
