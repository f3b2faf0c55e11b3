// The recorder channels page: the grid built from the channel table and the camera records,
// the assignment through the camera picker (a camera moves off its former channel), the
// unassignment and its two questions, the active flags, and the store into the recorder and
// camera records with the removal of the cameras left without a channel.
#include "settings/pages/recorder_channels_page.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QTableWidget>
#include <QTest>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/dialogs/messagebox.h"
#include "suite/controls/panel.h"
#include "suite/controls/qs_bouton.h"
#include "settings/pages/page_texts.h"
#include "settings/window/language.h"
#include "settings/window/pickers.h"
#include "tests/settings/pages/recorder_pages_test_support.h"
#include "tests/settings/window/window_test_support.h"

using plat::dialogs::IDNO;
using plat::dialogs::IDYES;
using plat::text::FromQString;
using recorder_pages_tests::Libere;
using recorder_pages_tests::Octets;
using testing_support::GetI32;
using testing_support::GetU8;

namespace {

// Exercises the recorder channels page on one recorder with eight channels, on top of the shared
// recorder page fixture. A test puts cameras and channels in the global tables, opens the page
// with Ouvre, acts on the grid through keys, clicks or the camera picker, then reads the cells and
// the page's own TableVoies. Changes stay in the page until it is validated, so the recorder and
// camera records are checked after the Ok. Rows count from 0 and channels from 1: row 2 is channel
// 3, stored in Voies[2].
class PageVoies : public recorder_pages_tests::PagesEnregistreur {
 protected:
  // This override replaces the base one, so it has to call it. The channel count is set
  // afterwards, on the recorder the base has prepared.
  void SetUp() override {
    PagesEnregistreur::SetUp();
    TableEnregistreurs.ParamEnregistreurs[0].NbVoies = 8;
  }
  void TearDown() override {
    // The page is destroyed before the base fixture takes down what it was opened on.
    if (page != nullptr) plat::DestroyForm(page);
    PagesEnregistreur::TearDown();
  }

  // Fill the tables before calling this, because the page reads them in ChargeSaisie. A page
  // opened earlier is destroyed and its pending deletes carried out first, so two never exist
  // together.
  TFormRecordVoies* Ouvre() {
    if (page != nullptr) plat::DestroyForm(page);
    Libere();
    page = plat::NewForm<TFormRecordVoies>(nullptr);
    // The load finds its recorder by this id, so it has to be set first.
    page->IdEnregistreur = 1;
    EXPECT_TRUE(page->ChargeSaisie());
    return page;
  }

  std::string Cellule(int ligne, int colonne) const {
    const QTableWidgetItem* item = page->GridVoies->item(ligne, colonne);
    // "(none)" tells a cell that was never created from one whose text is empty.
    return item != nullptr ? FromQString(item->text()) : "(none)";
  }

  // Chooses the camera with that id in the picker the next modal call shows.
  void ChoisitDansLePicker(std::uint32_t id, std::vector<std::string>* lignes = nullptr) {
    // The picker is modal and holds the test inside Affectation, so the function that drives it
    // must be in place before that call. It is kept in a member to outlive this method, and Fait()
    // tells the test afterwards whether it ran.
    pilote =
        std::make_unique<window_tests::Pilote<TFormListeCams>>([id, lignes](TFormListeCams* f) {
          // The dialog also has a channel panel; for an assignment only the camera list may show.
          EXPECT_TRUE(f->PanelVoies->isHidden());
          EXPECT_FALSE(f->PanelCameras->isHidden());
          QListWidget* liste = f->ListeCameras;
          for (int i = 0; i < liste->count(); ++i) {
            const std::string ligne = FromQString(liste->item(i)->text());
            if (lignes != nullptr) lignes->push_back(ligne);
            // The id follows the last tab, so a row ending in "\t7" gives 7. Rows of one or two
            // characters are skipped, because stoul throws on text that does not start with a
            // number.
            if (ligne.size() > 2 && std::stoul(ligne.substr(ligne.rfind('\t') + 1)) == id) {
              // The current row and the selection are separate things in Qt; both are set, so
              // either one leads to this camera.
              liste->setCurrentRow(i);
              liste->item(i)->setSelected(true);
            }
          }
          // Pressed even when no row matched, because the modal call would otherwise keep the test
          // waiting.
          f->ButtonOkClick();
        });
  }

  QPointer<TFormRecordVoies> page;
  std::unique_ptr<window_tests::Pilote<TFormListeCams>> pilote;
};

TEST_F(PageVoies, GridShowsTheChannelsOfTheCount) {
  // The arguments are the id, the label, the channel counted from 1 and the active flag. Camera 7
  // goes to channel 3, row 2, and is active because no flag is given.
  TParamCamera& c = Camera(7, "Porte", 3);
  plat::text::CopyField(c.RepStockage, "c:\\stockage\\porte");
  Camera(9, "Quai", 5, 0);
  TableEnregistreurs.ParamEnregistreurs[0].Voies[1] = 44;  // a camera that is gone
  TableEnregistreurs.ParamEnregistreurs[0].Voies[20] = 9;  // beyond the count: not shown
  Ouvre();

  ASSERT_EQ(page->GridVoies->rowCount(), 8);  // with the header: 9 rows
  EXPECT_FALSE(page->GridVoies->horizontalHeader()->isHidden());
  EXPECT_EQ(page->GridVoies->columnCount(), 6);
  // The id column is hidden from the user but still filled, which lets the tests read a row's
  // camera from it.
  EXPECT_TRUE(page->GridVoies->isColumnHidden(kColVoieIdCamera));
  // The first width is only a floor, since the number column must be wider than 20. The four
  // others must match exactly, which is why the loop starts at 1.
  const int largeurs[] = {20, 200, 40, 100, 300};
  EXPECT_GT(page->GridVoies->columnWidth(kColVoieNumero), largeurs[0]);  // three digits
  for (int col = 1; col < 5; ++col) EXPECT_EQ(page->GridVoies->columnWidth(col), largeurs[col]);
  EXPECT_EQ(Cellule(2, kColVoieNumero), "3");
  EXPECT_EQ(Cellule(2, kColVoieLibelle), "Porte");
  EXPECT_EQ(Cellule(2, kColVoieActive), "1");
  EXPECT_EQ(Cellule(2, kColVoieAdresse), "10.0.0.7");
  EXPECT_EQ(Cellule(2, kColVoieStockage), "c:\\stockage\\porte");
  EXPECT_EQ(Cellule(2, kColVoieIdCamera), "7");
  EXPECT_EQ(Cellule(4, kColVoieActive), "0");
  // Row 0 never had a camera and row 1 names one that no longer exists; both must look like a free
  // channel, with id 0.
  for (int ligne : {0, 1}) {
    EXPECT_EQ(Cellule(ligne, kColVoieNumero), std::to_string(ligne + 1));
    EXPECT_EQ(Cellule(ligne, kColVoieLibelle), "");
    EXPECT_EQ(Cellule(ligne, kColVoieActive), "");
    EXPECT_EQ(Cellule(ligne, kColVoieIdCamera), "0");
  }
  // TableVoies is the page's working copy and must agree with the cells.
  EXPECT_EQ(page->TableVoies[2].IdCamera, 7u);
  EXPECT_EQ(page->TableVoies[2].Active, 1);
  EXPECT_EQ(page->TableVoies[4].Active, 0);
  EXPECT_EQ(page->Modifie, 0);
  EXPECT_TRUE(page->ButtonOk->isHidden());
}

// With the largest count every channel's number shows whole on the screen, 10 to 100
// included (the cell would show "..." where its text is wider than it).
TEST_F(PageVoies, EveryChannelNumberShowsWhole) {
  TableEnregistreurs.ParamEnregistreurs[0].NbVoies = 100;
  window_tests::PanneauPage panneau(770, 520);
  Ouvre();
  // Qt::Widget makes the page a child of the panel instead of a window of its own. setParent hides
  // a widget, so it has to be shown again below.
  page->setParent(&panneau, Qt::Widget);
  panneau.show();
  page->show();
  QApplication::processEvents();
  QTableWidget* grille = page->GridVoies;
  ASSERT_EQ(grille->rowCount(), 100);
  // The grid's own delegate is asked for the width it needs, with the grid's font and style.
  // Measuring the text alone would leave out the margins around it.
  QStyleOptionViewItem option;
  option.initFrom(grille);
  option.font = grille->font();  // what the view gives its delegate
  option.widget = grille;
  for (int ligne = 0; ligne < 100; ++ligne) {
    const QModelIndex index = grille->model()->index(ligne, kColVoieNumero);
    ASSERT_EQ(index.data().toString(), QString::number(ligne + 1));
    grille->scrollTo(index);
    const QRect cellule = grille->visualRect(index);
    EXPECT_LE(grille->itemDelegateForIndex(index)->sizeHint(option, index).width(), cellule.width())
        << "channel " << ligne + 1 << " is cut";
  }
  // The narrowest width that shows them: no wider than three digits need.
  EXPECT_LE(grille->columnWidth(kColVoieNumero),
            grille->fontMetrics().horizontalAdvance(QStringLiteral("100")) + 16);
}

TEST_F(PageVoies, AssignedCameraLeavesItsFormerChannel) {
  Camera(7, "Porte", 3, 0);
  Camera(9, "Quai");
  Ouvre();
  // Row 6 is channel 7, the one that receives the camera. Affectation works on the current cell,
  // so it is chosen first.
  page->GridVoies->setCurrentCell(6, kColVoieLibelle);
  std::vector<std::string> lignes;
  ChoisitDansLePicker(7, &lignes);
  page->Affectation();
  // If the picker never appeared, the checks below would say nothing about the assignment, so the
  // test ends here.
  ASSERT_TRUE(pilote->Fait());
  EXPECT_EQ(lignes.size(), 2u);  // every camera
  EXPECT_EQ(Cellule(6, kColVoieLibelle), "Porte");
  EXPECT_EQ(Cellule(6, kColVoieActive), "1");  // given a channel: active
  EXPECT_EQ(Cellule(2, kColVoieLibelle), "");
  EXPECT_EQ(Cellule(2, kColVoieIdCamera), "0");
  EXPECT_EQ(page->Modifie, 1);
  EXPECT_FALSE(page->ButtonOk->isHidden());

  page->ButtonOkClick();
  const std::string r = Octets(TableEnregistreurs.ParamEnregistreurs[0]);
  // Channel ids start at offset 83 of the recorder record, four bytes each: row 6 is at 83 + 24 =
  // 107 and row 2 at 83 + 8 = 91.
  EXPECT_EQ(GetI32(r, 83 + 4 * 6), 7);
  EXPECT_EQ(GetI32(r, 83 + 4 * 2), 0);
  // Byte 39 of the camera record is its active flag. It was 0 before, so the assignment set it and
  // the Ok stored it.
  EXPECT_EQ(GetU8(Octets(TableCameras.ParamCameras[0]), 39), 1);
  EXPECT_TRUE(ConfigModifiee);
  EXPECT_EQ(page->Modifie, 0);
}

// The camera on channel 3 is offered, but the picker is closed with Cancel. The empty channel
// stays empty and the page does not count as modified.
TEST_F(PageVoies, CancelledPickerChangesNothing) {
  Camera(7, "Porte", 3);
  Ouvre();
  page->GridVoies->setCurrentCell(0, kColVoieLibelle);
  pilote = std::make_unique<window_tests::Pilote<TFormListeCams>>(
      [](TFormListeCams* f) { f->ButtonCancelClick(); });
  page->Affectation();
  ASSERT_TRUE(pilote->Fait());
  EXPECT_EQ(Cellule(0, kColVoieIdCamera), "0");
  EXPECT_EQ(page->Modifie, 0);
}

TEST_F(PageVoies, UnassigningAskTwiceWhenTheCameraIsUsed) {
  Camera(7, "Porte", 3);
  Camera(9, "Quai", 5);
  // Makes camera 9 a used one: the expected question counts one screen and one map for it. Camera
  // 7 has no such use.
  Reference(9);
  Ouvre();

  // Unused camera: no question.
  page->GridVoies->setCurrentCell(2, kColVoieLibelle);
  QTest::keyClick(page->GridVoies, Qt::Key_Delete);
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_EQ(Cellule(2, kColVoieIdCamera), "0");
  EXPECT_EQ(page->Modifie, 1);

  // Used camera: No at the first or the second question keeps it.
  page->GridVoies->setCurrentCell(4, kColVoieLibelle);
  const std::string question =
      "Cette voie est utilis\xE9"
      "e par\r\n\r\n1 ecran(s)\r\n1 plan(s)\r\n"
      "\r\n\r\nCette op\xE9ration est irr\xE9versible. Confirmez-vous ?";
  const std::string rappel = "RAPPEL: Cette op\xE9ration est irr\xE9versible. Confirmez-vous ?";
  // A No to the first question ends the matter, so only one box is shown for this key press.
  boxes.Answer(IDNO);
  QTest::keyClick(page->GridVoies, Qt::Key_Delete);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(Boite(0), question);
  EXPECT_EQ(Titre(0), "D\xE9saffectation");
  EXPECT_EQ(Cellule(4, kColVoieIdCamera), "9");
  // Answers are given in the order of the boxes: Yes to the question, No to the reminder. Two
  // boxes join the first, so the reminder is number 2 of three.
  boxes.Answer(IDYES);
  boxes.Answer(IDNO);
  QTest::keyClick(page->GridVoies, Qt::Key_Delete);
  ASSERT_EQ(boxes.Shown().size(), 3u);
  EXPECT_EQ(Boite(2), rappel);
  EXPECT_EQ(Titre(2), "D\xE9saffectation");
  EXPECT_EQ(Cellule(4, kColVoieIdCamera), "9");
  // Only two Yes answers in a row free the channel, and they bring the total to five boxes.
  boxes.Answer(IDYES);
  boxes.Answer(IDYES);
  QTest::keyClick(page->GridVoies, Qt::Key_Delete);
  EXPECT_EQ(boxes.Shown().size(), 5u);
  EXPECT_EQ(Cellule(4, kColVoieIdCamera), "0");

  // Validation: the camera without a channel leaves the other tables; its record stays.
  page->ButtonOkClick();
  // The unary plus turns the field into a plain value. EXPECT_EQ takes references, and these
  // fields sit unaligned in their records: Voies starts at the odd offset 83.
  EXPECT_EQ(+TableEnregistreurs.ParamEnregistreurs[0].Voies[4], 0u);
  EXPECT_EQ(+TableEnregistreurs.ParamEnregistreurs[0].Voies[2], 0u);
  // The monitoring cell must lose both its ids, the camera's and the recorder's.
  EXPECT_EQ(+TableMonitorings.ParamMonitorings[0].Ecrans[0].Cellules[0].IdCamera, 0u);
  EXPECT_EQ(+TableMonitorings.ParamMonitorings[0].Ecrans[0].Cellules[0].IdEnregistreur, 0u);
  EXPECT_EQ(+TablePlans.ParamPlans[0].NbCameras, 0);
  EXPECT_EQ(+TableCaisses.ParamCaisses[0].NbCameras, 0);
  EXPECT_EQ(TableCameras.NbCameras, 2);
  EXPECT_EQ(IndexCamera(9), 1);
}

TEST_F(PageVoies, ActiveFlagFollowsSpaceAndClicks) {
  Camera(7, "Porte", 3, 1);
  Camera(9, "Quai", 5, 0);
  Ouvre();
  QTableWidget* g = page->GridVoies;
  // The clicks below aim at pixel positions, so the grid's pending events are handled first to lay
  // out its cells.
  g->show();
  QApplication::processEvents();

  // A click on the "Active" cell of an empty channel changes nothing.
  QTest::mouseClick(g->viewport(), Qt::LeftButton, {},
                    g->visualRect(g->model()->index(0, kColVoieActive)).center());
  EXPECT_EQ(Cellule(0, kColVoieActive), "");
  EXPECT_EQ(page->Modifie, 0);

  // Mouse events of an item view arrive at its viewport, and visualRect gives positions in the
  // viewport's coordinates, so the two go together.
  QTest::mouseClick(g->viewport(), Qt::LeftButton, {},
                    g->visualRect(g->model()->index(2, kColVoieActive)).center());
  EXPECT_EQ(Cellule(2, kColVoieActive), "0");
  EXPECT_EQ(page->TableVoies[2].Active, 0);
  EXPECT_EQ(page->Modifie, 1);
  // A click in another column does not switch it.
  QTest::mouseClick(g->viewport(), Qt::LeftButton, {},
                    g->visualRect(g->model()->index(4, kColVoieLibelle)).center());
  EXPECT_EQ(Cellule(4, kColVoieActive), "0");

  g->setCurrentCell(4, kColVoieActive);
  QTest::keyClick(g, Qt::Key_Space);
  EXPECT_EQ(Cellule(4, kColVoieActive), "1");
  EXPECT_EQ(page->TableVoies[4].Active, 1);
  // The click took this row from 1 to 0, so the first Space gives 1 and the second 0, the value
  // expected in the record after the Ok.
  g->setCurrentCell(2, kColVoieActive);
  QTest::keyClick(g, Qt::Key_Space);
  EXPECT_EQ(Cellule(2, kColVoieActive), "1");
  g->setCurrentCell(2, kColVoieActive);
  QTest::keyClick(g, Qt::Key_Space);
  EXPECT_EQ(Cellule(2, kColVoieActive), "0");

  page->ButtonOkClick();
  // The flags go to the camera records, where camera 7 is entry 0 and camera 9 entry 1. The
  // recorder keeps the same ids in its channels, since switching a camera off does not unassign
  // it.
  EXPECT_EQ(GetU8(Octets(TableCameras.ParamCameras[0]), 39), 0);
  EXPECT_EQ(GetU8(Octets(TableCameras.ParamCameras[1]), 39), 1);
  EXPECT_EQ(+TableEnregistreurs.ParamEnregistreurs[0].Voies[2], 7u);
  EXPECT_EQ(+TableEnregistreurs.ParamEnregistreurs[0].Voies[4], 9u);
}

TEST_F(PageVoies, ValidationAnsweredNoStoresNothing) {
  Camera(7, "Porte", 3);
  Ouvre();
  EXPECT_TRUE(page->ValideSaisie(true));  // not modified: no question
  page->GridVoies->setCurrentCell(2, kColVoieLibelle);
  // The camera is not used anywhere, so the key asks nothing and the validation question is the
  // first box.
  QTest::keyClick(page->GridVoies, Qt::Key_Delete);
  boxes.Answer(IDNO);
  // A No also returns true, so the result does not tell whether anything was stored.
  EXPECT_TRUE(page->ValideSaisie(true));
  EXPECT_EQ(Boite(0), MessagePage(33));
  EXPECT_EQ(Titre(0), MessagePage(32));
  EXPECT_EQ(page->Modifie, 0);
  // The emptied channel existed only in the page; the recorder still holds camera 7.
  EXPECT_EQ(+TableEnregistreurs.ParamEnregistreurs[0].Voies[2], 7u);
  EXPECT_FALSE(ConfigModifiee);

  // Annuler asks and reloads.
  page->MajEtatSaisie();
  // The No left Modifie at 0, so the page was marked as modified again to make Cancel ask. The Yes
  // reloads the channels from the recorder, which still has camera 7 on channel 3.
  boxes.Answer(IDYES);
  page->ButtonCancelClick();
  EXPECT_EQ(Boite(1), MessagePage(29));
  EXPECT_EQ(Titre(1), MessagePage(7));
  EXPECT_EQ(Cellule(2, kColVoieIdCamera), "7");
  EXPECT_EQ(page->Modifie, 0);
}

TEST_F(PageVoies, LanguageTextsAndLook) {
  Camera(7,
         "Entr\xE9"
         "e",
         1);
  Camera(9, "Quai", 2, 0);
  window_tests::PanneauPage panneau(770, 520);
  Ouvre();
  page->setParent(&panneau, Qt::Widget);
  page->AppliqueLangue();
  EXPECT_EQ(FromQString(page->LabelForm->text()), "Voies");
  EXPECT_EQ(FromQString(page->LabelListe->text()),
            "Liste des Cam\xE9ras affect\xE9"
            "es");
  EXPECT_EQ(FromQString(page->LabelAide->text()),
            "Double-clic sur une ligne pour modifier l'affectation, touche <Suppr> pour la "
            "supprimer.");
  // Each entry gets a text made from its own number, so a control that takes the wrong entry shows
  // it. Numbers start at 1 and the array at 0: text 24 is "L24" in entry 23.
  for (int n = 1; n <= kNbLibelles; ++n) Libelles[n - 1] = plat::text::Format("L%d", n);
  for (int n = 1; n <= kNbMessages; ++n) Messages[n - 1] = plat::text::Format("M%d", n);
  page->AppliqueLangue();
  EXPECT_EQ(page->Caption(), LibellePage(24));
  EXPECT_EQ(FromQString(page->LabelListe->text()), LibellePage(64));
  EXPECT_EQ(FromQString(page->LabelAide->text()), MessagePage(107));
  auto entete = [this](int c) {
    return FromQString(page->GridVoies->horizontalHeaderItem(c)->text());
  };
  EXPECT_EQ(entete(kColVoieLibelle), LibellePage(88));
  EXPECT_EQ(entete(kColVoieActive), LibellePage(12));  // the language's "Active"
  EXPECT_EQ(entete(kColVoieAdresse), LibellePage(87));
  EXPECT_EQ(entete(kColVoieStockage), LibellePage(138));
  // This heading is fixed, and stays "ID" whatever the language tables hold.
  EXPECT_EQ(entete(kColVoieIdCamera), "ID");
  EXPECT_EQ(page->ButtonOk->Caption(), LibellePage(98));
  EXPECT_EQ(page->ButtonCancel->Caption(), LibellePage(238));

  // Emptied again so that the numbered texts neither appear in the picture nor stay in the global
  // tables for later tests.
  for (int n = 1; n <= kNbLibelles; ++n) Libelles[n - 1].clear();
  for (int n = 1; n <= kNbMessages; ++n) Messages[n - 1].clear();
  page->AppliqueLangue();
  panneau.show();
  page->show();
  QApplication::processEvents();
  // Once shown, the page must cover its whole panel.
  EXPECT_EQ(page->geometry(), panneau.rect());
  // The variable is the beginning of a path, not a folder: "out/p" gives "out/p_voies.png".
  // Without it no picture is written.
  if (const char* cible = std::getenv("KP_CAPTURE_PAGE")) {
    EXPECT_TRUE(page->grab().save(QString::fromLocal8Bit(cible) + "_voies.png"));
  }
}

}  // namespace
