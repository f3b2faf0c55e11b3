/*
 * Drives the question window of QuestionOuiNon and QuestionOuiNonAnnuler while the call that
 * opened it is still waiting. Those calls return once the window is closed, so a test first queues
 * an action with QuandVisible and then makes the call. The action finds the visible form, reads
 * its texts into the test's locals and clicks a button; the answer is checked after the call
 * returns. Other tests create the form directly with plat::NewForm and must release it with
 * plat::DestroyForm. The skin and look are globals, set again before each test.
 */
#include "suite/message_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <functional>
#include <string>

#include "platform/text/cp1252.h"
#include "suite/controls/qs_bouton.h"
#include "suite/look.h"
#include "suite/skins.h"
#include "tests/support/scripted_boxes.h"

namespace {

// Searches the top-level windows because the modal calls hand out no pointer to their form. A
// hidden form does not count, so nullptr also tells that the question is closed.
TFormMessage* FormeVisible() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* f = dynamic_cast<TFormMessage*>(w); f != nullptr && f->isVisible()) return f;
  }
  return nullptr;
}

// Runs the action on the question window once it is shown by the modal call that follows;
// a window that never shows, or stays open, fails the test instead of blocking it.
void QuandVisible(std::function<void(TFormMessage*)> action, int essais = 200) {
  // QuandVisible returns at once and the timer fires later, in the event loop that the modal call
  // runs; action and essais are therefore copied into the lambda. While no form is visible it
  // queues itself again: 200 retries of 5 ms make about a second.
  QTimer::singleShot(5, [action, essais]() {
    TFormMessage* f = FormeVisible();
    if (f == nullptr) {
      if (essais > 0) {
        QuandVisible(action, essais - 1);
      } else {
        ADD_FAILURE() << "the question window was not shown";
      }
      return;
    }
    action(f);
    // The window acted on, not whichever shows later (a later question, or a later test's).
    QTimer::singleShot(1000, [cible = QPointer<TFormMessage>(f)]() {
      // QPointer becomes null when the form is destroyed, so a window that closed normally is not
      // touched here.
      if (cible != nullptr && cible->isVisible()) {
        ADD_FAILURE() << "the question window stayed open";
        // Ends the modal loop so that the waiting call can return; the failure is already
        // recorded.
        cible->done(0);
      }
    });
  });
}

// Sends a press and a release straight to the named button. A failed ASSERT leaves only this
// helper: no click is sent, and the one-second guard in QuandVisible then closes the window.
void Clique(TFormMessage* f, const char* nom) {
  auto* b = f->findChild<TQSBouton*>(nom);
  ASSERT_NE(b, nullptr) << nom;
  ASSERT_TRUE(b->isVisible()) << nom;
  // A point inside the 130 by 25 button, in the button's own coordinates.
  const QPointF p(10, 10);
  QMouseEvent press(QEvent::MouseButtonPress, p, b->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(b, &press);
  // A release event lists the buttons still held down, hence NoButton, while LeftButton remains
  // the one that caused it.
  QMouseEvent release(QEvent::MouseButtonRelease, p, b->mapToGlobal(p), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(b, &release);
}

std::string Libelle(TFormMessage* f, const char* nom) {
  return f->findChild<TQSBouton*>(nom)->Caption();
}

// Converts the label back from Qt's Unicode to the program's byte strings, so that it can be
// compared with literals holding bytes such as \xE0.
std::string Texte(TFormMessage* f, const char* nom) {
  return plat::text::FromQString(f->findChild<QLabel*>(nom)->text());
}

class MessageFormTest : public ::testing::Test {
 protected:
  // The look is loaded first because two skin colours are copied from it. The rest of the skin is
  // reset so that a colour set by one test, such as ButtonColorFrom, does not reach the next.
  void SetUp() override {
    ChargeLookRedirorurazur();
    SkinCouleurs = TSkinCouleurs{};
    SkinCouleurs.FormBackgroundColor = LookCommun.LookCouleurZorovidi;
    SkinCouleurs.PanelBackgroundColor = LookCommun.LookCouleurZorovidiGroupes;
  }
  testing_support::ScriptedBoxes boxes;  // no box may block; counts the question sound
};

TEST_F(MessageFormTest, YesNoWithEmptyCaptionsShowsOuiNonAndAnswersTwoForTheSecond) {
  std::string oui, non, titre, message;
  // Starts as true so that the EXPECT_FALSE below passes only if the action ran and read the
  // button.
  bool abortVisible = true;
  QuandVisible([&](TFormMessage* f) {
    oui = Libelle(f, "ButtonOk");
    non = Libelle(f, "ButtonCancel");
    abortVisible = f->findChild<TQSBouton*>("ButtonAbort")->isVisible();
    titre = Texte(f, "LabelForm");
    message = Texte(f, "LabelMsg");
    Clique(f, "ButtonCancel");
  });
  EXPECT_EQ(QuestionOuiNon(nullptr, "Quitter", "Voulez-vous quitter \xE0 pr\xE9sent ?"), 2);
  EXPECT_EQ(oui, "Oui");
  EXPECT_EQ(non, "Non");
  EXPECT_FALSE(abortVisible);
  EXPECT_EQ(titre, "Quitter");
  EXPECT_EQ(message, "Voulez-vous quitter \xE0 pr\xE9sent ?");
  EXPECT_EQ(FormeVisible(), nullptr);
}

TEST_F(MessageFormTest, YesNoFirstAnswerAndOwnCaptions) {
  std::string oui, non;
  QuandVisible([&](TFormMessage* f) {
    oui = Libelle(f, "ButtonOk");
    non = Libelle(f, "ButtonCancel");
    Clique(f, "ButtonOk");
  });
  EXPECT_EQ(QuestionOuiNon(nullptr, "T", "M", "Enregistrer", "Abandonner"), 1);
  EXPECT_EQ(oui, "Enregistrer");
  EXPECT_EQ(non, "Abandonner");
}

TEST_F(MessageFormTest, YesNoCancelAnswersOneTwoOrThree) {
  const struct {
    const char* bouton;
    int attendu;
  } cases[] = {{"ButtonOk", 1}, {"ButtonCancel", 2}, {"ButtonAbort", 3}};
  for (const auto& c : cases) {
    std::string annuler;
    int gaucheAbort = -1;
    QuandVisible([&](TFormMessage* f) {
      annuler = Libelle(f, "ButtonAbort");
      gaucheAbort = f->findChild<TQSBouton*>("ButtonAbort")->x();
      Clique(f, c.bouton);
    });
    EXPECT_EQ(QuestionOuiNonAnnuler(nullptr, "Sauvegarde", "Enregistrer les modifications ?"),
              c.attendu)
        << c.bouton;
    EXPECT_EQ(annuler, "Annuler");
    EXPECT_EQ(gaucheAbort, 4);
  }
  // The caption has no effect on the answer: the third button gives 3 under another label too.
  QuandVisible([](TFormMessage* f) { Clique(f, "ButtonAbort"); });
  EXPECT_EQ(QuestionOuiNonAnnuler(nullptr, "T", "M", "", "", "Plus tard"), 3);
}

TEST_F(MessageFormTest, ClosingWithoutAChoice) {
  // Yes/No: the second answer. Yes/No/Cancel: the cancelling third answer.
  auto ferme = [](TFormMessage* f) { f->close(); };
  // Goes through the form's key handling, whereas ferme asks the window to close; both ways must
  // end in the same answer.
  auto echap = [](TFormMessage* f) {
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(f, &key);
  };
  QuandVisible(ferme);
  EXPECT_EQ(QuestionOuiNon(nullptr, "T", "M"), 2);
  QuandVisible(echap);
  EXPECT_EQ(QuestionOuiNon(nullptr, "T", "M"), 2);
  QuandVisible(ferme);
  EXPECT_EQ(QuestionOuiNonAnnuler(nullptr, "T", "M"), 3);
  QuandVisible(echap);
  EXPECT_EQ(QuestionOuiNonAnnuler(nullptr, "T", "M"), 3);
}

TEST_F(MessageFormTest, PlacedAgainstTheActiveWindow) {
  QWidget owner;
  owner.setGeometry(60, 40, 300, 200);
  owner.show();
  // The form's place is worked out from the active window, so the owner must be active before the
  // question opens.
  QApplication::setActiveWindow(&owner);
  int haut = 0, gauche = 0;
  QPoint position;
  QuandVisible([&](TFormMessage* f) {
    haut = f->HautDemande;
    gauche = f->GaucheDemandee;
    position = f->pos();
    Clique(f, "ButtonOk");
  });
  EXPECT_EQ(QuestionOuiNon(&owner, "T", "M"), 1);
  const QRect cadre = owner.frameGeometry();
  // With no window border around the owner, its corner at 60, 40 gives a top of 40 + 140 = 180 and
  // a left of 60 + 300 = 360.
  EXPECT_EQ(haut, cadre.top() + 140);
  EXPECT_EQ(gauche, cadre.left() + 300);
  // Only the top is compared with the real position, since Show may shift the left to keep the
  // window on the screen.
  EXPECT_EQ(position.y(), haut);
}

TEST_F(MessageFormTest, DesignAndSkinAtCreation) {
  // Set before the form exists: the skin is applied during creation, and the checks below read it
  // without a call to Show.
  SkinCouleurs.ButtonColorFrom = 0x123456;
  SkinCouleurs.FormCaptionColor = 0x654321;
  TFormMessage* f = plat::NewForm<TFormMessage>(nullptr);
  // The answer is 2 from the start, the same value that QuestionOuiNon gives when its window is
  // closed without a choice.
  EXPECT_EQ(f->ResultatMessage, 2);
  EXPECT_EQ(f->size(), QSize(429, 292));
  EXPECT_TRUE(f->windowFlags() & Qt::FramelessWindowHint);
  for (const char* nom : {"ButtonAbort", "ButtonOk", "ButtonCancel"}) {
    auto* b = f->findChild<TQSBouton*>(nom);
    ASSERT_NE(b, nullptr) << nom;
    EXPECT_EQ(b->size(), QSize(130, 25));
    EXPECT_EQ(b->y(), 0);
    EXPECT_EQ(b->ColorFrom(), 0x123456) << nom;  // skinned with the buttons panel
  }
  EXPECT_EQ(f->ButtonOk->x(), 144);
  EXPECT_EQ(f->ButtonCancel->x(), 280);
  auto* saisie = f->findChild<TPanel*>("PanelFenetreSaisie");
  ASSERT_NE(saisie, nullptr);
  EXPECT_EQ(saisie->Color(), 12632256);
  EXPECT_EQ(saisie->BorderStyle(), TPanel::bsNone);
  auto* titre = f->findChild<TPanel*>("PanelTitre");
  ASSERT_NE(titre, nullptr);
  EXPECT_EQ(titre->Color(), 0x654321);
  EXPECT_EQ(titre->Align(), TPanel::alTop);
  auto* boutons = f->findChild<TPanel*>("PanelButtons");
  ASSERT_NE(boutons, nullptr);
  // The panel fills the bottom strip of the form: 262 + 30 = 292, the form's height.
  EXPECT_EQ(boutons->geometry(), QRect(0, 262, 429, 30));
  EXPECT_EQ(f->LabelMsg->textFormat(), Qt::PlainText);
  EXPECT_EQ(f->LabelForm->textFormat(), Qt::PlainText);
  plat::DestroyForm(f);
}

TEST_F(MessageFormTest, ShowKeepsTheWindowOnTheScreen) {
  const QRect ecran = QGuiApplication::primaryScreen()->geometry();
  // Show corrects the left and keeps the top. On a screen 1024 pixels wide starting at 0, the
  // second case asks for 1023 - 100 = 923 and gets 1024 - 429 = 595, the last place where the
  // whole form fits; -50 becomes 0.
  const struct {
    int gauche, haut, attenduGauche;
  } cases[] = {
      {100, 50, 100},
      {ecran.right() - 100, 70, ecran.x() + ecran.width() - 429},
      {-50, 30, 0},
  };
  for (const auto& c : cases) {
    TFormMessage* f = plat::NewForm<TFormMessage>(nullptr);
    f->GaucheDemandee = c.gauche;
    f->HautDemande = c.haut;
    f->Show();
    EXPECT_EQ(f->pos(), QPoint(c.attenduGauche, c.haut)) << c.gauche;
    f->hide();
    plat::DestroyForm(f);
  }
}

TEST_F(MessageFormTest, MessageTextIsShownAsPlainLines) {
  std::string message;
  QuandVisible([&](TFormMessage* f) {
    message = plat::text::FromQString(f->LabelMsg->text());
    Clique(f, "ButtonOk");
  });
  QuestionOuiNon(nullptr, "T", "<b>ligne 1</b>\r\nligne 2");
  // The tags must reach the label as typed, not as bold text, and the CR LF pair arrives as a
  // single LF.
  EXPECT_EQ(message, "<b>ligne 1</b>\nligne 2");
}

TEST_F(MessageFormTest, GrabForALook) {
  TFormMessage* f = plat::NewForm<TFormMessage>(nullptr);
  f->LabelForm->setText("Enregistrement");
  f->LabelMsg->setText(
      plat::text::ToQString("La configuration a \xE9t\xE9 modifi\xE9"
                            "e.\nVoulez-vous l'enregistrer avant de quitter ?"));
  f->ButtonOk->SetCaption("Oui");
  f->ButtonCancel->SetCaption("Non");
  f->ButtonAbort->SetCaption("Annuler");
  f->Show();
  const QImage image = f->grab().toImage();
  EXPECT_EQ(image.size(), QSize(429, 292));
  // The picture stays on disk to be looked at by eye; the test itself checks only its size and
  // that it could be written.
  EXPECT_TRUE(image.save("/tmp/tformmessage.png"));
  f->hide();
  plat::DestroyForm(f);
}

}  // namespace
