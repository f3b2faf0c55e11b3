/*
 * Drives the modal picker forms, the duplicate-count dialog and the audio-message dialog through
 * real widgets, and checks what they leave behind. A test fills the shared camera, recorder or map
 * tables or a temporary folder, creates a form, sets its public options, then shows it modally
 * while a scripted action clicks and types. Results come back through the form's own fields or
 * through global selection tables, so the fixture resets those globals before each test. A closed
 * form can still be read until the deferred deletions are run, which is why results are checked
 * before Libere is called. Message boxes get answers queued beforehand, and openings of the sound
 * recorder are noted instead of performed.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QScreen>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/dialogs/messagebox.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/controls/qs_bouton.h"
#include "suite/folders.h"
#include "suite/records/camera.h"
#include "suite/records/map.h"
#include "suite/records/recorder.h"
#include "settings/window/language.h"
#include "settings/window/pickers.h"
#include "settings/window/small_dialogs.h"
#include "tests/settings/window/window_test_support.h"
#include "tests/support/installation.h"
#include "tests/support/scripted_boxes.h"

using plat::dialogs::IDNO;
using plat::dialogs::IDOK;
using plat::dialogs::IDYES;
using plat::text::FromQString;
using testing_support::ReadAll;
using testing_support::ScriptedBoxes;
using testing_support::TempInstallation;
using testing_support::WriteAll;

namespace {

using window_tests::Enfant;
using window_tests::Pilote;
using window_tests::Visible;

// The click is delivered synchronously, so the button's handler has finished when this returns.
// For a button that opens another modal form, that means after the inner form has closed.
void Clique(QWidget* f, const char* nom) {
  QTest::mouseClick(Enfant<TQSBouton>(f, nom), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
}

// Shows the form modally with the action run on it; returns the modal result. The form is
// gone once the deferred deletions ran.
template <class T>
int Montre(T* f, std::function<void(T*)> action) {
  // Must exist before ShowModal, which blocks until the form closes: the action can only run from
  // inside that call. Fait() then catches the case where the form closed without the action having
  // run.
  Pilote<T> pilote(std::move(action));
  const int resultat = f->ShowModal();
  EXPECT_TRUE(pilote.Fait());
  return resultat;
}

// Deferred deletions wait in the event queue and would otherwise stay there, since no event loop
// runs between modal calls. The null receiver means the pending deletions of every object are
// handled.
void Libere() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void Selectionne(QListWidget* liste, std::initializer_list<int> lignes) {
  for (int l : lignes) {
    liste->item(l)->setSelected(true);
    // The explicit Select flag adds the row to the selection. Without it, the list's selection
    // mode decides, and moving the current row could drop the rows chosen earlier.
    liste->setCurrentRow(l, QItemSelectionModel::Select);
  }
}

// Returns the whole text of each row, padding and tabbed numbers included, so it can be compared
// directly with LigneListe output.
std::vector<std::string> Lignes(const QListWidget* liste) {
  std::vector<std::string> r;
  for (int i = 0; i < liste->count(); ++i) r.push_back(FromQString(liste->item(i)->text()));
  return r;
}

// Base fixture. The captions, record tables, selection tables and folders are globals that outlive
// a test, so SetUp puts each of them in a known state.
class Pickers : public ::testing::Test {
 protected:
  void SetUp() override {
    for (auto& t : Libelles) t.clear();
    for (auto& t : Messages) t.clear();
    // Captions and messages are numbered from 1 while the arrays start at 0, hence the "- 1":
    // caption 14 sits at index 13. Entries not set here stay empty.
    Libelles[14 - 1] = "Nom du fichier";
    Libelles[17 - 1] = "Cam\xE9ras";
    Libelles[19 - 1] = "Ajouter";
    Libelles[25 - 1] = "Voies";
    Libelles[45 - 1] = "Nouveau message";
    Libelles[238 - 1] = "Valider";
    Libelles[239 - 1] = "Annuler";
    Libelles[283 - 1] = "Plans";
    Messages[6 - 1] = "S\xE9lection";
    Messages[8 - 1] = "Confirmation";
    Messages[12 - 1] = "Liste";
    Messages[62 - 1] = "Aide";
    Messages[63 - 1] = "Tapez le nom";
    RemetANeuf(TableCameras);
    RemetANeuf(TableEnregistreurs);
    RemetANeuf(TablePlans);
    VideElementsSelectionnes();
    VideObjetsSelectionnes();
    Dossiers.RepExe = inst_.Dir();
    // Dir() is joined without a separator, so it has to end with one. The folder is created just
    // below because tests write message files straight into it.
    Dossiers.RepMessages = inst_.Dir() + "DONNEES/MESSAGES";
    QDir().mkpath(QString::fromStdString(Dossiers.RepMessages));
    ouvertures_.clear();
  }
  // Frees the closed forms while the fixture still exists; the recorder callback given to some of
  // them points back to it.
  void TearDown() override { Libere(); }

  // The sound recorder the pickers are made with: notes each opening in ouvertures_.
  TOuvreEnregistreurSon Enregistreur() {
    // Captures the fixture by pointer, so a form holding this callback must not be used after the
    // test ends. The first string is the sound, the second its folder.
    return [this](const std::string& p, const std::string& r) { ouvertures_.push_back({p, r}); };
  }

  // Fills slot i and raises the count to cover it, without touching the slots before. Camera(0,
  // ...) then Camera(2, ...) gives a count of 3 with slot 1 left unused.
  void Camera(int i, int id, const char* libelle) {
    TableCameras.ParamCameras[i].IdCamera = id;
    std::strcpy(TableCameras.ParamCameras[i].Libelle, libelle);
    TableCameras.NbCameras = std::max(TableCameras.NbCameras, i + 1);
  }

  TempInstallation inst_;
  std::vector<std::pair<std::string, std::string>> ouvertures_;
};

TEST_F(Pickers, LineLayoutIsLabelPaddedTo100ThenTabbedNumbers) {
  // "Cam" has 3 characters, so 97 spaces bring it to 100. A label already longer, 104 characters
  // below, is neither cut nor padded and the numbers follow it directly.
  EXPECT_EQ(LigneListe("Cam", 3, -7), "Cam" + std::string(97, ' ') + " \t3 \t-7");
  EXPECT_EQ(LigneListe(std::string(104, 'x'), 0, 5), std::string(104, 'x').append(" \t0 \t5"));
}

TEST_F(Pickers, ListReturnsSelectedLinesWithACodeInListOrder) {
  // Puts something in the table so that the check after the creation shows the form itself emptied
  // it.
  ObjetsSelectionnes[0] = {1, 2, 3};
  // QPointer turns null when the form is destroyed, which lets the end of the test tell "closed"
  // from "deleted".
  QPointer<TFormListe> f = plat::NewForm<TFormListe>(nullptr);
  EXPECT_EQ(ObjetsSelectionnes[0].IdCamera, 0);  // emptied at creation
  f->MultiSelection = true;
  f->AjouteElement(LigneListe("Delta", 0, 0));  // never returned
  f->AjouteElement(LigneListe("Alpha", 4, 9));
  f->AjouteElement(LigneListe("Charlie", 0, 5));  // second number alone
  f->AjouteElement("Bravo\tabc\t");               // bad numbers read as 0: not returned
  f->AjouteElement(LigneListe("Echo", 7, 0));
  f->AjouteElement(LigneListe("Foxtrot", 8, 8));  // not selected
  const int r = Montre<TFormListe>(f, [](TFormListe* p) {
    EXPECT_EQ(p->width(), 235);
    EXPECT_EQ(FromQString(Enfant<QLabel>(p, "LabelForm")->text()), "S\xE9lection");
    EXPECT_EQ(FromQString(Enfant<QLabel>(p, "LabelListe")->text()), "Liste");
    EXPECT_EQ(Enfant<TQSBouton>(p, "ButtonOk")->Caption(), "Valider");
    EXPECT_EQ(Enfant<TQSBouton>(p, "ButtonCancel")->Caption(), "Annuler");
    EXPECT_FALSE(Enfant<QLabel>(p, "LabelAide")->isVisible());
    auto* liste = Enfant<QListWidget>(p, "ListeElements");
    ASSERT_EQ(liste->count(), 6);
    EXPECT_EQ(FromQString(liste->item(0)->text()).substr(0, 5), "Alpha");  // sorted
    // Foxtrot, at row 5, is left out. Of the five selected rows, Bravo and Delta have both numbers
    // at 0 and are dropped, leaving Alpha (4, 9), Charlie (0, 5) and Echo (7, 0).
    Selectionne(liste, {0, 1, 2, 3, 4});  // Alpha Bravo Charlie Delta Echo
    auto* ok = Enfant<TQSBouton>(p, "ButtonOk");
    auto* annuler = Enfant<TQSBouton>(p, "ButtonCancel");
    const int milieu = ok->parentWidget()->width() / 2;
    // Qt's right() is x + width - 1, so adding 1 gives the true edge. The two buttons thus stand
    // 20 pixels on each side of the middle.
    EXPECT_EQ(ok->geometry().right() + 1, milieu - 20);
    EXPECT_EQ(annuler->x(), milieu + 20);
    Clique(p, "ButtonOk");
  });
  EXPECT_EQ(r, plat::mrOk);
  ASSERT_FALSE(f.isNull());  // still readable right after the modal call
  ASSERT_EQ(f->NbElementsChoisis, 3);
  EXPECT_EQ(ElementsSelectionnes[0].Code1, 4);
  EXPECT_EQ(ElementsSelectionnes[0].Code2, 9);
  EXPECT_EQ(ElementsSelectionnes[1].Code1, 0);
  EXPECT_EQ(ElementsSelectionnes[1].Code2, 5);
  EXPECT_EQ(ElementsSelectionnes[2].Code1, 7);
  EXPECT_EQ(ElementsSelectionnes[2].Code2, 0);
  // The entry after the last choice stays at 0, so the table holds nothing beyond the three
  // counted.
  EXPECT_EQ(ElementsSelectionnes[3].Code1, 0);
  Libere();
  EXPECT_TRUE(f.isNull());  // freed itself
}

// Ok and Enter close the active picker: the focus it loses by closing keeps the choice.
TEST_F(Pickers, ListChoiceSurvivesTheFocusItsClosingLoses) {
  for (bool entree : {false, true}) {
    SCOPED_TRACE(entree);
    // The table is global: without this, the choice made in the first pass could satisfy the
    // checks of the second.
    VideElementsSelectionnes();
    auto* f = plat::NewForm<TFormListe>(nullptr);
    f->AjouteElement(LigneListe("Alpha", 4, 9));
    const int r = Montre<TFormListe>(f, [entree](TFormListe* p) {
      QApplication::setActiveWindow(p);
      // The picker must really be the active window before it closes; otherwise closing it would
      // cause no loss of activation and the case under test would not arise.
      ASSERT_TRUE(QTest::qWaitForWindowActive(p));
      auto* liste = Enfant<QListWidget>(p, "ListeElements");
      Selectionne(liste, {0});
      if (entree) {
        QTest::keyClick(liste, Qt::Key_Return);
      } else {
        Clique(p, "ButtonOk");
      }
    });
    EXPECT_EQ(r, plat::mrOk);
    // The form deletes itself later, not on closing, so this plain pointer stays valid until
    // Libere below.
    EXPECT_EQ(f->NbElementsChoisis, 1);
    EXPECT_EQ(ElementsSelectionnes[0].Code1, 4);
    Libere();
  }
}

TEST_F(Pickers, ListCancelEscapeAndFocusLossReturnNothing) {
  enum Fin { Annuler, Echap, PerteFocus };
  for (Fin fin : {Annuler, Echap, PerteFocus}) {
    SCOPED_TRACE(fin);
    VideElementsSelectionnes();
    auto* f = plat::NewForm<TFormListe>(nullptr);
    f->AjouteElement(LigneListe("Alpha", 4, 9));
    const int r = Montre<TFormListe>(f, [fin](TFormListe* p) {
      // A row is selected in all three cases, so an empty result comes from the way the form was
      // closed and not from a missing choice.
      Selectionne(Enfant<QListWidget>(p, "ListeElements"), {0});
      if (fin == Annuler) Clique(p, "ButtonCancel");
      if (fin == Echap) QTest::keyClick(p, Qt::Key_Escape);
      if (fin == PerteFocus) {
        // Sent by hand so that the case does not depend on the window system moving the focus.
        // sendEvent is synchronous and does not take ownership, so an event on the stack is fine.
        QEvent perte(QEvent::WindowDeactivate);
        QApplication::sendEvent(p, &perte);
      }
    });
    EXPECT_EQ(r, plat::mrCancel);
    EXPECT_EQ(f->NbElementsChoisis, 0);
    EXPECT_EQ(ElementsSelectionnes[0].Code1, 0);
    Libere();
  }
}

TEST_F(Pickers, ListEnterInTheListChoosesTheSingleLine) {
  auto* f = plat::NewForm<TFormListe>(nullptr);
  f->AjouteElement(LigneListe("Alpha", 4, 9));
  f->AjouteElement(LigneListe("Bravo", 2, 3));
  Montre<TFormListe>(f, [](TFormListe* p) {
    auto* liste = Enfant<QListWidget>(p, "ListeElements");
    // MultiSelection is left unset here. Row 1 is Bravo, whose numbers 2 and 3 must come back as
    // Code1 and Code2.
    Selectionne(liste, {1});
    QTest::keyClick(liste, Qt::Key_Return);
  });
  ASSERT_EQ(f->NbElementsChoisis, 1);
  EXPECT_EQ(ElementsSelectionnes[0].Code1, 2);
  EXPECT_EQ(ElementsSelectionnes[0].Code2, 3);
}

TEST_F(Pickers, PlacementKeepsThePickerOnTheScreen) {
  const int ecran = QGuiApplication::primaryScreen()->geometry().width();
  // Requested left edge and expected one, for a picker 240 pixels wide. On a 1920-pixel screen,
  // 1820 would overflow by 140, so the picker moves back to 1680; -30 is brought to 0; 100 already
  // fits and is kept.
  struct Cas {
    int posX;
    int gauche;
  } cas[] = {{100, 100}, {ecran - 100, ecran - 240}, {-30, 0}};
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.posX);
    auto* f = plat::NewForm<TFormListePlans>(nullptr);
    f->PosX = c.posX;
    f->PosY = 77;
    Montre<TFormListePlans>(f, [c](TFormListePlans* p) {
      EXPECT_EQ(p->x(), c.gauche);
      EXPECT_EQ(p->y(), 77);
      Clique(p, "ButtonCancel");
    });
    Libere();
  }
}

TEST_F(Pickers, CamerasListsCamerasInTableOrderAndEveryChannelSorted) {
  Camera(0, 12, "Zebre");
  Camera(2, 5, "Alpha");  // a hole in the table is skipped
  // Recorder 3 has four channels, but camera 99 is not in the camera table, so three channel lines
  // are expected.
  TableEnregistreurs.ParamEnregistreurs[0].IdEnregistreur = 3;
  TableEnregistreurs.ParamEnregistreurs[0].NbVoies = 4;
  TableEnregistreurs.ParamEnregistreurs[0].Voies[0] = 12;
  TableEnregistreurs.ParamEnregistreurs[0].Voies[1] = 99;  // unknown camera
  TableEnregistreurs.ParamEnregistreurs[0].Voies[2] = 12;  // same camera on two channels
  TableEnregistreurs.ParamEnregistreurs[0].Voies[3] = 5;
  TableEnregistreurs.NbEnregistreurs = 1;
  auto* f = plat::NewForm<TFormListeCams>(nullptr);
  // Camera lines carry 0 and the camera number; channel lines carry the recorder number and the
  // camera number. That first number is what later tells a channel choice from a plain camera
  // choice.
  EXPECT_EQ(Lignes(f->ListeCameras),
            (std::vector<std::string>{LigneListe("Zebre", 0, 12), LigneListe("Alpha", 0, 5)}));
  EXPECT_EQ(Lignes(f->ListeVoies),
            (std::vector<std::string>{LigneListe("Alpha", 3, 5), LigneListe("Zebre", 3, 12),
                                      LigneListe("Zebre", 3, 12)}));
  f->AfficheVoies = true;
  Montre<TFormListeCams>(f, [](TFormListeCams* p) {
    EXPECT_EQ(p->width(), TFormListeCams::kLargeurPanelVoies);
    EXPECT_TRUE(Enfant<QWidget>(p, "PanelVoies")->isVisible());
    EXPECT_FALSE(Enfant<QWidget>(p, "PanelCameras")->isVisible());
    EXPECT_EQ(FromQString(Enfant<QLabel>(p, "LabelVoies")->text()), "Voies");
    // Row 1 is the first of the two Zebre lines, hence recorder 3 and camera 12 in the selection
    // table.
    Selectionne(Enfant<QListWidget>(p, "ListeVoies"), {1});
    Clique(p, "ButtonOk");
  });
  EXPECT_EQ(ObjetsSelectionnes[0].IdEnregistreur, 3);
  EXPECT_EQ(ObjetsSelectionnes[0].IdCamera, 12);
  EXPECT_EQ(ObjetsSelectionnes[0].IdPlan, 0);
  EXPECT_EQ(ObjetsSelectionnes[1].IdCamera, 0);
}

TEST_F(Pickers, CamerasWidthFollowsTheVisiblePanels) {
  // With the channel panel shown, the width is the sum of the visible panels' constants; with it
  // hidden, 240 is expected whether or not the camera panel is there.
  struct Cas {
    bool voies, cameras;
    int largeur;
  } cas[] = {
      {true, false, TFormListeCams::kLargeurPanelVoies},
      {false, true, 240},  // the camera panel alone is narrower than 200
      {true, true, TFormListeCams::kLargeurPanelVoies + TFormListeCams::kLargeurPanelCameras},
      {false, false, 240}};
  for (const Cas& c : cas) {
    auto* f = plat::NewForm<TFormListeCams>(nullptr);
    f->AfficheVoies = c.voies;
    f->AfficheCameras = c.cameras;
    Montre<TFormListeCams>(f, [c](TFormListeCams* p) {
      // The two flags are streamed into the failure message, as this loop sets no trace to tell
      // which case failed.
      EXPECT_EQ(p->width(), c.largeur) << c.voies << c.cameras;
      Clique(p, "ButtonCancel");
    });
    Libere();
  }
}

TEST_F(Pickers, CamerasMultipleChoiceStopsAtSixteenAndEmptyOkKeepsThePickerOpen) {
  // Twenty cameras numbered 100 to 119, more than the selection table is expected to hold.
  for (int i = 0; i < 20; ++i) Camera(i, 100 + i, "Cam");
  ScriptedBoxes boxes;
  // Queued before the form is shown, since the box opens in the middle of the first click on OK
  // and needs its answer there.
  boxes.Answer(IDOK);
  auto* f = plat::NewForm<TFormListeCams>(nullptr);
  f->AfficheCameras = true;
  f->MultiSelection = true;
  const int r = Montre<TFormListeCams>(f, [&boxes](TFormListeCams* p) {
    Clique(p, "ButtonOk");  // nothing selected
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "Aucun \xE9l\xE9ment s\xE9lectionn\xE9");
    EXPECT_EQ(boxes.Shown()[0].caption, "Erreur");
    EXPECT_EQ(boxes.Shown()[0].flags, plat::dialogs::MB_OK);
    EXPECT_TRUE(p->isVisible());
    auto* liste = Enfant<QListWidget>(p, "ListeCameras");
    // Selected from the bottom up, so camera 119 is chosen first. Slot 0 must still receive 100,
    // which proves that the result follows the rows and that the cut falls on the last ones.
    for (int i = 19; i >= 0; --i) Selectionne(liste, {i});
    Clique(p, "ButtonOk");
  });
  EXPECT_EQ(r, plat::mrOk);
  for (int i = 0; i < kNbMaxObjetsSelectionnes; ++i) {
    EXPECT_EQ(ObjetsSelectionnes[i].IdEnregistreur, 0);
    EXPECT_EQ(ObjetsSelectionnes[i].IdCamera, 100 + i);  // list order, not click order
  }
}

TEST_F(Pickers, CamerasClickInOneListClearsTheOther) {
  Camera(0, 7, "Alpha");
  TableEnregistreurs.ParamEnregistreurs[0].IdEnregistreur = 1;
  TableEnregistreurs.ParamEnregistreurs[0].NbVoies = 1;
  TableEnregistreurs.ParamEnregistreurs[0].Voies[0] = 7;
  TableEnregistreurs.NbEnregistreurs = 1;
  auto* f = plat::NewForm<TFormListeCams>(nullptr);
  f->AfficheVoies = f->AfficheCameras = true;
  Montre<TFormListeCams>(f, [](TFormListeCams* p) {
    Selectionne(p->ListeCameras, {0});
    // A real mouse click is needed, as the selection helper sends no mouse event. Item views
    // receive clicks on their viewport, and visualItemRect gives coordinates in that same
    // viewport.
    QTest::mouseClick(p->ListeVoies->viewport(), Qt::LeftButton, Qt::NoModifier,
                      p->ListeVoies->visualItemRect(p->ListeVoies->item(0)).center());
    EXPECT_TRUE(p->ListeCameras->selectedItems().isEmpty());
    Clique(p, "ButtonOk");
  });
  // A line from the camera list would have given recorder 0, so the 1 shows that the choice came
  // from the channel list.
  EXPECT_EQ(ObjetsSelectionnes[0].IdEnregistreur, 1);
  EXPECT_EQ(ObjetsSelectionnes[0].IdCamera, 7);
}

TEST_F(Pickers, DraggingStaysWithinTheCallingPage) {
  QWidget page;
  // The page is 600 by 500 and the picker starts near its corner. A move by (20, 30) fits and is
  // applied; one by 1000 to the right is refused outright and leaves the position as it was,
  // rather than stopping at the edge.
  page.setGeometry(0, 0, 600, 500);
  page.show();
  auto* f = plat::NewForm<TFormListePlans>(&page);
  f->FormAppelant = &page;
  f->PosX = 10;
  f->PosY = 10;
  Montre<TFormListePlans>(f, [&page](TFormListePlans* p) {
    const QPoint depart = p->pos();
    EXPECT_TRUE(p->Glisse(20, 30));
    EXPECT_EQ(p->pos(), depart + QPoint(20, 30));
    EXPECT_FALSE(p->Glisse(1000, 0));  // would leave the page
    EXPECT_EQ(p->pos(), depart + QPoint(20, 30));
    p->FormAppelant = nullptr;
    // With no calling page there are no limits to check against, and even a one-pixel move is
    // refused.
    EXPECT_FALSE(p->Glisse(1, 1));
    (void)page;
    Clique(p, "ButtonCancel");
  });
}

TEST_F(Pickers, MapsReturnTheChosenMapOrNothing) {
  TablePlans.ParamPlans[0].IdPlan = 4;
  std::strcpy(TablePlans.ParamPlans[0].Libelle, "Parking");
  TablePlans.ParamPlans[2].IdPlan = 9;
  std::strcpy(TablePlans.ParamPlans[2].Libelle, "Hall");
  // The count covers slot 1, which was not filled: the list must skip it and show two maps. The
  // map number travels as the first number of the line, with 0 as the second.
  TablePlans.NbPlans = 3;
  auto* f = plat::NewForm<TFormListePlans>(nullptr);
  EXPECT_EQ(Lignes(f->ListePlans),
            (std::vector<std::string>{LigneListe("Parking", 4, 0), LigneListe("Hall", 9, 0)}));
  Montre<TFormListePlans>(f, [](TFormListePlans* p) {
    EXPECT_EQ(p->width(), 240);
    EXPECT_EQ(FromQString(Enfant<QLabel>(p, "LabelListe")->text()), "Plans");
    Selectionne(p->ListePlans, {1});
    Clique(p, "ButtonOk");
  });
  EXPECT_EQ(ObjetsSelectionnes[0].IdPlan, 9);
  EXPECT_EQ(ObjetsSelectionnes[0].IdCamera, 0);
  EXPECT_EQ(ObjetsSelectionnes[1].IdPlan, 0);

  // The first picker has closed and awaits its own deletion, so the variable can be reused. The 9
  // it left in the table must be gone as soon as the new one is created.
  f = plat::NewForm<TFormListePlans>(nullptr);  // a new picker empties the table
  EXPECT_EQ(ObjetsSelectionnes[0].IdPlan, 0);
  Montre<TFormListePlans>(f, [](TFormListePlans* p) {
    Selectionne(p->ListePlans, {0});
    Clique(p, "ButtonCancel");
  });
  EXPECT_EQ(ObjetsSelectionnes[0].IdPlan, 0);
}

// Adds a folder of sample files. Lists are built from file names and masks, so the one-letter
// content does not matter.
class Fichiers : public Pickers {
 protected:
  void SetUp() override {
    // Called by hand because an override replaces the base version; without it the captions and
    // tables would keep the values of the preceding test.
    Pickers::SetUp();
    dossier_ = inst_.Dir() + "sons";
    QDir().mkpath(QString::fromStdString(dossier_));
    // "system.wav" and "System.wav" differ by case alone. The tests expect the first to be hidden
    // and the second listed, which takes a file system that tells them apart.
    for (const char* nom : {"b.wav", "a.wav", "system.wav", "System.wav", "note.txt", "x.doc"}) {
      WriteAll(dossier_ + "/" + nom, "x");
    }
  }
  TFormListeFic* Nouveau(const std::string& masques) {
    auto* f = plat::NewForm<TFormListeFic>(nullptr, Enregistreur());
    f->Repertoire = dossier_;
    f->Masques = masques;
    // Comes last because the list is filled from the folder and the masks as they stand at that
    // moment; changing either later requires another call.
    f->RemplitListe();
    return f;
  }
  std::string dossier_;
};

TEST_F(Fichiers, MasksAreListedOneAfterTheOtherWithoutTheReferenceSound) {
  // Each set holds the files of one mask. The order between masks is checked, the order within a
  // mask is not. An empty string gives the same files as "*.wav", and blanks around a mask are
  // ignored.
  struct Cas {
    const char* masques;
    std::vector<std::set<std::string>> groupes;  // mask by mask, file system order inside
  } cas[] = {
      {"", {{"a.wav", "b.wav", "System.wav"}}},
      {" *.txt ; *.wav", {{"note.txt"}, {"a.wav", "b.wav", "System.wav"}}},
      {"*.doc;;*.txt", {{"x.doc"}}},  // an empty mask ends the list
      {"*.mp3", {}},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.masques);
    auto* f = Nouveau(c.masques);
    const std::vector<std::string> lignes = Lignes(f->ListeFichiers);
    // Start of the current group in the listed rows. For " *.txt ; *.wav" it goes 0, 1, 4: one
    // text file, then three sounds.
    std::size_t debut = 0;
    for (const auto& groupe : c.groupes) {
      // Must be an ASSERT: with too few rows, the iterators below would run past the end of the
      // vector.
      ASSERT_LE(debut + groupe.size(), lignes.size());
      EXPECT_EQ(
          std::set<std::string>(lignes.begin() + debut, lignes.begin() + debut + groupe.size()),
          groupe);
      debut += groupe.size();
    }
    // Catches surplus rows. For "*.mp3" no group moves the offset, so the list has to be empty.
    EXPECT_EQ(debut, lignes.size());
    // These forms are not shown modally, so the deletion that follows a modal closing does not
    // happen and the test destroys them.
    plat::DestroyForm(f);
  }
  auto* f = Nouveau("");
  f->Repertoire = dossier_ + "/absent";
  // The form already lists three sounds; filling it again from a folder that does not exist must
  // clear them.
  f->RemplitListe();
  EXPECT_EQ(f->ListeFichiers->count(), 0);
  plat::DestroyForm(f);
}

TEST_F(Fichiers, OkGivesTheNameCancelGivesNothingAndHearingDoesNotChoose) {
  auto* f = Nouveau("*.txt");
  Montre<TFormListeFic>(f, [](TFormListeFic* p) {
    EXPECT_EQ(p->width(), 240);
    // The add button stays hidden because AutoriseAjout(true) was not called on this form.
    EXPECT_FALSE(Enfant<TQSBouton>(p, "BtnAjout")->isVisible());
    Selectionne(p->ListeFichiers, {0});
    Clique(p, "ButtonOk");
  });
  EXPECT_EQ(f->FichierChoisi, "note.txt");
  Libere();

  f = Nouveau("*.txt");
  Montre<TFormListeFic>(f, [](TFormListeFic* p) {
    auto* liste = p->ListeFichiers;
    // A right click plays the file: it sets FichierEcoute and calls the recorder with the bare
    // name and the folder, while FichierChoisi stays empty.
    QTest::mouseClick(liste->viewport(), Qt::RightButton, Qt::NoModifier,
                      liste->visualItemRect(liste->item(0)).center());
    Clique(p, "ButtonCancel");
  });
  EXPECT_EQ(f->FichierChoisi, "");
  EXPECT_EQ(f->FichierEcoute, "note.txt");
  ASSERT_EQ(ouvertures_.size(), 1u);
  EXPECT_EQ(ouvertures_[0].first, "note.txt");
  EXPECT_EQ(ouvertures_[0].second, dossier_);
}

TEST_F(Fichiers, RefreshListsANewFile) {
  auto* f = Nouveau("*.txt");
  Montre<TFormListeFic>(f, [this](TFormListeFic* p) {
    WriteAll(dossier_ + "/deux.txt", "x");
    // Still 1 although the folder now holds two text files: the list is reread on F5 or the
    // refresh button, not when a file appears.
    EXPECT_EQ(p->ListeFichiers->count(), 1);
    QTest::keyClick(p->ListeFichiers, Qt::Key_F5);
    EXPECT_EQ(p->ListeFichiers->count(), 2);
    WriteAll(dossier_ + "/trois.txt", "x");
    Clique(p, "BtnRefresh");
    EXPECT_EQ(p->ListeFichiers->count(), 3);
    QTest::keyClick(p, Qt::Key_Escape);
  });
  EXPECT_EQ(f->FichierChoisi, "");
}

TEST_F(Fichiers, AddRecordsANewMessageAndListsIt) {
  // The reference sound lies beside the program, not in the message folder. The new message is
  // expected to be a copy of it, as the last check shows.
  WriteAll(Dossiers.RepExe + "system.wav", "RIFF-reference");
  auto* f = plat::NewForm<TFormListeFic>(nullptr, Enregistreur());
  f->PosX = 300;
  f->PosY = 100;
  f->AutoriseAjout(true);
  f->Repertoire = Dossiers.RepMessages;
  f->Masques = "*.wav";
  f->RemplitListe();
  Montre<TFormListeFic>(f, [](TFormListeFic* p) {
    EXPECT_EQ(Enfant<TQSBouton>(p, "BtnAjout")->Caption(), "Ajouter");
    EXPECT_EQ(p->ListeFichiers->count(), 0);
    const QPoint coin = p->pos();
    // Prepared before the click on BtnAjout, since that click does not return until the inner
    // dialog has closed. The dialog opens 50 pixels below the picker's top and a quarter of its
    // own width to the left: at x = 300, a 200-pixel dialog would start at 250.
    Pilote<TFormMsgAudio> dialogue([coin](TFormMsgAudio* d) {
      EXPECT_EQ(d->y(), coin.y() + 50);
      EXPECT_EQ(d->x(), coin.x() - d->width() / 4);
      QTest::keyClicks(d->EditNomFichier, "Accueil");
      Clique(d, "ButtonOk");
    });
    Clique(p, "BtnAjout");
    EXPECT_TRUE(dialogue.Fait());
    EXPECT_TRUE(p->isVisible());  // the dialog taking the focus did not close the picker
    EXPECT_EQ(Lignes(p->ListeFichiers), std::vector<std::string>{"accueil.wav"});
    Clique(p, "ButtonCancel");
  });
  EXPECT_EQ(ReadAll(Dossiers.RepMessages + "/accueil.wav"), "RIFF-reference");
}

// --- Duplicate count ---------------------------------------------------------------------

TEST_F(Pickers, DuplicateCount) {
  // What the user does, and the count expected in NbDuplications. Cancel and Escape give 0, while
  // OK without editing gives the initial 1.
  struct Cas {
    std::function<void(TFormDupliquer*)> action;
    int attendu;
  } cas[] = {
      {[](TFormDupliquer* d) { Clique(d, "ButtonCancel"); }, 0},
      {[](TFormDupliquer* d) { QTest::keyClick(d, Qt::Key_Escape); }, 0},
      {[](TFormDupliquer* d) { Clique(d, "ButtonOk"); }, 1},
      {[](TFormDupliquer* d) {
         auto* e = Enfant<QLineEdit>(d, "EditDuplicata");
         // Without selecting the initial "1" first, the typed 7 would be added to it instead of
         // replacing it.
         e->selectAll();
         QTest::keyClicks(e, "7");
         QTest::keyClick(e, Qt::Key_Return);
       },
       7},
      {[](TFormDupliquer* d) {
         Enfant<QSpinBox>(d, "UpDownDuplicata")->setValue(250);  // held to 100
         Clique(d, "ButtonOk");
       },
       100},
  };
  for (const Cas& c : cas) {
    // Reset before each case so that a count left by the preceding one cannot pass for a result.
    NbDuplications = 0;
    auto* d = plat::NewForm<TFormDupliquer>(nullptr);
    d->PosX = 40;
    d->PosY = 60;
    Montre<TFormDupliquer>(d, [&c](TFormDupliquer* f) {
      EXPECT_EQ(f->pos(), QPoint(40, 60));
      EXPECT_EQ(FromQString(Enfant<QLineEdit>(f, "EditDuplicata")->text()), "1");
      EXPECT_EQ(FromQString(Enfant<QLabel>(f, "LabelForm")->text()), "Duplication");
      EXPECT_EQ(FromQString(Enfant<QLabel>(f, "LabelNote")->text()),
                "Indiquez le nombre de copies souhait\xE9"
                "es.");
      c.action(f);
    });
    EXPECT_EQ(NbDuplications, c.attendu);
    Libere();
  }
}

// --- Audio message -----------------------------------------------------------------------

struct CasAudio {
  const char* nom;
  bool reference = true;
  bool colle = false;                    // set as pasted text, not typed
  const char* existant = nullptr;        // message file already there
  std::vector<int> reponses = {};        // answers to the boxes
  std::vector<std::string> boites = {};  // captions of the boxes shown
  const char* fichier = nullptr;         // message file created (nullptr: the dialog stays open)
  // Left at nullptr, the edit's text is not checked.
  const char* affiche = nullptr;         // text of the edit after OK
};

// GoogleTest finds this by argument lookup, so it must stay in the same namespace as CasAudio. It
// gives a failing case a readable name instead of a dump of bytes.
void PrintTo(const CasAudio& c, std::ostream* os) {
  *os << '"' << c.nom << '"' << (c.existant != nullptr ? " existing" : "")
      << (c.reference ? "" : " without reference");
}

class MessageAudio : public Pickers, public ::testing::WithParamInterface<CasAudio> {};

TEST_P(MessageAudio, Ok) {
  const CasAudio& c = GetParam();
  if (c.reference) WriteAll(Dossiers.RepExe + "system.wav", "RIFF-reference");
  // The old content differs from the reference sound, so reading the file afterwards tells whether
  // it was replaced or left alone.
  if (c.existant != nullptr) WriteAll(Dossiers.RepMessages + "/" + c.existant, "ancien");
  ScriptedBoxes boxes;
  for (int r : c.reponses) boxes.Answer(r);
  auto* d = plat::NewForm<TFormMsgAudio>(nullptr, Enregistreur());
  bool resteOuvert = false;
  std::string affiche;
  const int r = Montre<TFormMsgAudio>(d, [&](TFormMsgAudio* f) {
    EXPECT_EQ(FromQString(Enfant<QLabel>(f, "LabelForm")->text()), "Nouveau message");
    EXPECT_EQ(FromQString(Enfant<QLabel>(f, "LabelFichier")->text()), "Nom du fichier");
    EXPECT_EQ(FromQString(Enfant<QLabel>(f, "LabelAide")->text()), "Tapez le nom");
    EXPECT_EQ(Enfant<TQSBouton>(f, "ButtonAnnuler")->Caption(), "Annuler");
    auto* edit = Enfant<QLineEdit>(f, "EditNomFichier");
    if (c.colle) {
      edit->setText(plat::text::ToQString(c.nom));
    } else {
      QTest::keyClicks(edit, QString::fromLatin1(c.nom));
    }
    Clique(f, "ButtonOk");
    // Read before the cancel below, which would hide the form in any case. A refused name leaves
    // the dialog open, and without that cancel the modal call would not return.
    resteOuvert = f->isVisible();
    affiche = FromQString(edit->text());
    if (resteOuvert) Clique(f, "ButtonAnnuler");
  });
  std::vector<std::string> boites;
  for (const auto& b : boxes.Shown()) boites.push_back(b.caption);
  EXPECT_EQ(boites, c.boites);
  // An answer left over would mean that an expected box did not open.
  EXPECT_EQ(boxes.PendingAnswers(), 0u);
  if (c.affiche != nullptr) {
    EXPECT_EQ(affiche, c.affiche);
  }
  if (c.fichier != nullptr) {
    EXPECT_EQ(r, plat::mrOk);
    EXPECT_FALSE(resteOuvert);
    const std::string chemin = Dossiers.RepMessages + "/" + c.fichier;
    EXPECT_EQ(ReadAll(chemin), "RIFF-reference");
    ASSERT_EQ(ouvertures_.size(), 1u);
    // Unlike the file picker, which passes a bare name, this dialog gives the recorder the full
    // path, and the folder as well.
    EXPECT_EQ(ouvertures_[0].first, chemin);
    EXPECT_EQ(ouvertures_[0].second, Dossiers.RepMessages);
  } else {
    EXPECT_EQ(r, plat::mrCancel);
    EXPECT_TRUE(resteOuvert);
    EXPECT_TRUE(ouvertures_.empty());
    if (c.existant != nullptr) {
      EXPECT_EQ(ReadAll(Dossiers.RepMessages + "/" + c.existant), "ancien");
    }
    // Counts the files to prove that a refusal created none: one if a message was there before,
    // otherwise zero.
    EXPECT_EQ(QDir(QString::fromStdString(Dossiers.RepMessages)).entryList(QDir::Files).size(),
              c.existant != nullptr ? 1 : 0);
  }
}

// The literal is split because a hex escape takes in every hex digit after it: written together,
// the final "e" would become part of the character code.
const char* const kLongueur =
    "Saisie erronn\xE9"
    "e";
// Split for the same reason, as "f" is a hex digit too.
const char* const kReference =
    "Fichier r\xE9"
    "f\xE9rence absent";

// Names are lowercased, accents included, blanks at both ends are dropped, ":", "*", "?" and "|"
// become spaces, and a pasted path keeps its last part. An empty or one-character name is refused.
// The "x" case without the reference sound expects just the missing-reference box, so that check
// comes before the length check. For an existing message, Yes replaces it and No leaves the dialog
// open.
INSTANTIATE_TEST_SUITE_P(
    Cas, MessageAudio,
    ::testing::Values(
        CasAudio{.nom = "Accueil", .fichier = "accueil.wav", .affiche = "accueil"},
        CasAudio{.nom = "a:b", .fichier = "a b.wav", .affiche = "a b"},
        CasAudio{.nom = "x*y?z|w", .fichier = "x y z w.wav"},
        CasAudio{.nom = "C:\\Sons\\Accueil", .colle = true, .fichier = "accueil.wav"},
        CasAudio{.nom = "  \xC9t\xE9  ", .colle = true, .fichier = "\xE9t\xE9.wav"},
        CasAudio{.nom = "x", .reponses = {IDOK}, .boites = {kLongueur}},
        CasAudio{.nom = "", .reponses = {IDOK}, .boites = {kLongueur}},
        CasAudio{.nom = "x", .reference = false, .reponses = {IDOK}, .boites = {kReference}},
        CasAudio{.nom = "Porte",
                 .existant = "porte.wav",
                 .reponses = {IDYES},
                 .boites = {"Confirmation"},
                 .fichier = "porte.wav"},
        CasAudio{.nom = "Porte",
                 .existant = "porte.wav",
                 .reponses = {IDNO},
                 .boites = {"Confirmation"}}));

TEST_F(Pickers, AudioMessageQuestionNamesTheDestinationAndCancelCreatesNothing) {
  WriteAll(Dossiers.RepExe + "system.wav", "RIFF-reference");
  WriteAll(Dossiers.RepMessages + "/porte.wav", "ancien");
  ScriptedBoxes boxes;
  boxes.Answer(IDNO);
  auto* d = plat::NewForm<TFormMsgAudio>(nullptr, Enregistreur());
  Montre<TFormMsgAudio>(d, [](TFormMsgAudio* f) {
    // Enter on "porte" raises the question, and the queued No returns to the dialog. The edit then
    // takes one more letter, making "portex", before Escape; the last check makes sure that name
    // was not created either.
    QTest::keyClicks(f->EditNomFichier, "porte");
    QTest::keyClick(f->EditNomFichier, Qt::Key_Return);
    QTest::keyClicks(f->EditNomFichier, "x");
    QTest::keyClick(f->EditNomFichier, Qt::Key_Escape);
  });
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "Le fichier " + Dossiers.RepMessages +
                                       "/porte.wav existe d\xE9j\xE0. Voulez-vous le remplacer ?");
  // Masked because the flags can also carry other bits, such as an icon; just the set of buttons
  // matters here.
  EXPECT_EQ(boxes.Shown()[0].flags & plat::dialogs::MB_TYPEMASK, plat::dialogs::MB_YESNO);
  EXPECT_EQ(ReadAll(Dossiers.RepMessages + "/porte.wav"), "ancien");
  EXPECT_FALSE(QFile::exists(QString::fromStdString(Dossiers.RepMessages + "/portex.wav")));
}

}  // namespace
