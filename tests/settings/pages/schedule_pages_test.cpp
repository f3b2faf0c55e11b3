// The weekly quarter-hour editor (selection by drag, fill and erase on one day or all seven,
// the selection buttons, the bubbles' times, the cell width that follows the page width, run
// texts) and the two camera schedule pages built on it: the recording and detection page
// (its rows and the camera fields they come from and go to, the device input list, the
// checks, applying to every camera) and the pan-tilt-zoom page (presets and tours).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/dialogs/messagebox.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/controls/panel.h"
#include "suite/controls/qs_bouton.h"
#include "suite/folders.h"
#include "suite/records/camera.h"
#include "suite/records/device.h"
#include "suite/records/record_file.h"
#include "suite/startup_load.h"
#include "settings/pages/page_texts.h"
#include "settings/pages/planning_page.h"
#include "settings/pages/planning_ptz_page.h"
#include "settings/pages/schedule_grid.h"
#include "tests/settings/window/window_test_support.h"
#include "tests/support/bytes.h"
#include "tests/support/installation.h"
#include "tests/support/scripted_boxes.h"

using plat::dialogs::IDNO;
using plat::dialogs::IDYES;
using plat::text::CopyField;
using plat::text::FromQString;
using testing_support::GetI32;
using testing_support::GetText;
using testing_support::GetU8;
using testing_support::ScriptedBoxes;
using testing_support::TempInstallation;

namespace {

// Drives the weekly editor and its two host pages as a user would, then checks both the page state
// and the bytes stored in the camera record. A case fills the global tables, opens a page on a
// camera id, selects quarter-hours by mouse or by direct call, and adds or erases. Those edits
// stay in the page's PlanningEdite until ButtonOkClick passes its checks and writes them to the
// table. Message boxes are answered from a script, so an answer has to be queued before the call
// that shows the box.
void Libere() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The raw image lets the cases check fields by their byte offset, independently of the member
// names.
std::string Octets(const TParamCamera& c) {
  return std::string(reinterpret_cast<const char*>(&c), sizeof c);
}

// Offsets of the week fields in the camera record.
constexpr int kPtz = 801, kPermanent = 1473, kAlarme = 2145, kAlarme2 = 2817, kMouvement = 3489,
              kObjet = 4161, kSens = 4833;
// A week is 7 x 96 = 672 bytes, one per quarter-hour, day after day from Monday. Quart(4, 20) is
// 404, Friday 05:00, and Quart(6, 95) is 671, the last byte. The offsets above are 672 apart for
// the same reason.
int Quart(int jour, int q) {
  return jour * 96 + q;
}

// Drags on a day grid from one cell to another with the left button, as the installer does.
void Glisse(TGrilleJour* g, int c1, int l1, int c2, int l2) {
  // Leaves the button down, so the case can look at the state during the drag; Lache has to follow
  // to end it. RectCellule takes the column first, then the row.
  const QPoint a = g->RectCellule(c1, l1).center();
  const QPoint b = g->RectCellule(c2, l2).center();
  QTest::mousePress(g, Qt::LeftButton, Qt::NoModifier, a);
  QTest::mouseMove(g, b);
  // QTest::mouseMove has no argument for a held button, so this second move states that the left
  // one is down.
  QMouseEvent move(QEvent::MouseMove, QPointF(b), g->mapToGlobal(QPointF(b)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(g, &move);
}

void Lache(TGrilleJour* g, int c, int l) {
  QTest::mouseRelease(g, Qt::LeftButton, Qt::NoModifier, g->RectCellule(c, l).center());
}

// Each page is created on first use and then kept for the whole case. The QPointers turn null if a
// page is deleted elsewhere, which keeps TearDown from destroying it twice.
class Planning : public ::testing::Test {
 protected:
  void SetUp() override {
    window_tests::TablesLangueVides();
    EnregistreTextesPage(TextesPagePlanning());
    EnregistreTextesPage(TextesPagePlanningPtz());
    EnregistreTextesPage(TextesEditeurPlanning());
    ASSERT_TRUE(InitialiseRepertoires());
    // The rows must be zeroed here because Camera and Peripherique set only some fields and do not
    // clear the row they take.
    std::memset(TableCameras.ParamCameras, 0, sizeof TableCameras.ParamCameras);
    std::memset(TablePeripheriques.ParamPeripheriques, 0,
                sizeof TablePeripheriques.ParamPeripheriques);
    TableCameras.NbCameras = TablePeripheriques.NbPeripheriques = 0;
    ConfigModifiee = false;
  }
  void TearDown() override {
    for (QPointer<plat::Form>* p : {&planning_, &ptz_}) {
      if (*p != nullptr) plat::DestroyForm(p->data());
    }
    // The pages' pending deletions are delivered before the counts drop to zero, so no page
    // outlives the records it was opened on.
    Libere();
    TableCameras.NbCameras = TablePeripheriques.NbPeripheriques = 0;
  }

  // Appends a camera to the table. In these cases codec 1 is motion JPEG, which shows the rate
  // controls, and 2 is H.264, which hides them.
  TParamCamera& Camera(std::int32_t id, const char* libelle, std::int32_t codec) {
    TParamCamera& c = TableCameras.ParamCameras[TableCameras.NbCameras++];
    c.IdCamera = id;
    CopyField(c.Libelle, libelle);
    c.Active = 1;
    c.Compression = codec;
    c.DureePostAlarme = 2;
    c.VitesseAlarme = 5;
    // Input 1 and sense 1 are also the values the recording page returns to when no device is
    // chosen.
    c.EntreeAlarme = 1;
    c.AlarmeSiFermee = 1;
    return c;
  }

  TParamPeripherique& Peripherique(std::uint32_t id, const char* libelle, int entrees) {
    TParamPeripherique& d =
        TablePeripheriques.ParamPeripheriques[TablePeripheriques.NbPeripheriques++];
    d.IdPeripherique = id;
    CopyField(d.Libelle, libelle);
    CopyField(d.AdresseIp, "10.0.0.9");
    d.NbEntrees = entrees;
    // Every input slot gets the same normal state, not just the first entrees ones. Slots count
    // from 0 and input numbers from 1, so Entrees[1] is input 2.
    for (auto& e : d.Entrees) e.EtatNormal = 1;
    return d;
  }

  TFormPlanning* OuvrePlanning(std::int32_t id) {
    if (planning_ == nullptr) planning_ = plat::NewForm<TFormPlanning>(nullptr);
    auto* page = static_cast<TFormPlanning*>(planning_.data());
    // The id has to be set before ChargeSaisie, which loads that camera. Calling again with
    // another id reloads the same page object, so earlier page pointers stay valid.
    page->IdCamera = id;
    EXPECT_TRUE(page->ChargeSaisie());
    return page;
  }

  TFormPlanningPtz* OuvrePtz(std::int32_t id) {
    if (ptz_ == nullptr) ptz_ = plat::NewForm<TFormPlanningPtz>(nullptr);
    auto* page = static_cast<TFormPlanningPtz*>(ptz_.data());
    page->IdCamera = id;
    // EXPECT is used because the ASSERT macros cannot appear in a function that returns a value.
    EXPECT_TRUE(page->ChargeSaisie());
    return page;
  }

  TempInstallation inst;
  ScriptedBoxes boxes;
  QPointer<plat::Form> planning_;
  QPointer<plat::Form> ptz_;
};

// --- The editor ------------------------------------------------------------------------

TEST_F(Planning, DragSelectsOneDayAndAddFillsItOrAllSevenDays) {
  Camera(4, "Quai", 2);
  TFormPlanningPtz* page = OuvrePtz(4);
  TEditeurPlanning* e = page->Editeur;
  EXPECT_EQ(e->Grille[0]->Tag, 0);
  EXPECT_EQ(e->Grille[6]->Tag, 6);
  EXPECT_EQ(FromQString(e->LabelJour[0]->text()), "Lun");
  // Sunday also stands for the holidays: the last word of "Jours fériés".
  EXPECT_EQ(FromQString(e->LabelJour[6]->text()), "Dim\nF\xE9ri\xE9");
  EXPECT_EQ(e->BtnCheck->Hint(), "Non surveill\xE9");
  EXPECT_FALSE(e->BoutonsSelectionActifs());

  // Add without a selection changes nothing and leaves the page unmodified.
  e->ButtonAjouterClick();
  EXPECT_EQ(page->Modifie, 0);

  // A selection on Monday, then a press on Tuesday: Monday's selection is gone.
  Glisse(e->Grille[0], 10, 0, 12, 0);
  Lache(e->Grille[0], 12, 0);
  EXPECT_EQ(e->Grille[0]->Selection.Left, 10);
  EXPECT_EQ(e->Grille[0]->Selection.Right, 12);
  Glisse(e->Grille[2], 35, 0, 32, 0);  // Wednesday, dragged leftwards
  EXPECT_EQ(e->SelectionEnCours, 1);
  Lache(e->Grille[2], 32, 0);
  EXPECT_EQ(e->SelectionEnCours, 0);
  EXPECT_TRUE(e->Grille[0]->Selection.Vide());
  // Grid names count from 1 while the array counts from 0: Grille[2], Wednesday, is "Grille3".
  EXPECT_EQ(e->GrilleActive, "Grille3");
  // The drag ran from 35 back to 32, yet the bounds come out ordered. Both ends belong to the
  // selection, so 32 to 35 is four quarter-hours, 08:00 to 09:00.
  EXPECT_EQ(e->Grille[2]->Selection.Left, 32);
  EXPECT_EQ(e->Grille[2]->Selection.Right, 35);

  // The selection buttons come on once a selected cell is painted.
  e->Grille[2]->grab();
  // grab() paints the grid at once, without a window on screen, and it is this painting that
  // switches the buttons on.
  EXPECT_TRUE(e->BoutonsSelectionActifs());
  EXPECT_TRUE(e->BtnPaint->Enabled());

  // 08:00-09:00 on all seven days with the first preset.
  e->cbTousJours->setChecked(true);
  e->BtnPaint->OnClick(e->BtnPaint);
  // Quarter 32 is 8 x 4, so 08:00. The loop starts one cell before the range and ends one after
  // it, to catch a fill that spills over.
  for (int j = 0; j < 7; ++j) {
    for (int q = 31; q <= 36; ++q) {
      EXPECT_EQ(page->PlanningEdite[0].Quarts[j][q], q >= 32 && q <= 35 ? 1 : 0) << j << " " << q;
    }
  }
  EXPECT_FALSE(e->BoutonsSelectionActifs());
  EXPECT_TRUE(e->Grille[2]->Selection.Vide());
  EXPECT_EQ(page->Modifie, 1);
  // isHidden tells whether the button itself was hidden, so it works although the page is not on
  // screen; isVisible would also depend on the parents.
  EXPECT_FALSE(page->ButtonOk->isHidden());

  // Erase on Friday alone, from the grid's pop-up menu.
  e->cbTousJours->setChecked(false);
  Glisse(e->Grille[4], 33, 0, 34, 0);
  Lache(e->Grille[4], 34, 0);
  e->MenuGridSupprimer->trigger();
  // Only 33 and 34 were selected, so Friday keeps 32. Thursday keeps 33 because the seven-day box
  // is now off.
  EXPECT_EQ(page->PlanningEdite[0].Quarts[4][32], 1);
  EXPECT_EQ(page->PlanningEdite[0].Quarts[4][33], 0);
  EXPECT_EQ(page->PlanningEdite[0].Quarts[4][34], 0);
  EXPECT_EQ(page->PlanningEdite[0].Quarts[3][33], 1);
}

TEST_F(Planning, BubbleTimesAndTheCellWidthThatFollowsThePage) {
  Camera(4, "Quai", 2);
  TFormPlanningPtz* page = OuvrePtz(4);
  TEditeurPlanning* e = page->Editeur;
  e->AjusteLargeur(2000);
  // A page this wide gives cells of 10 pixels plus 1 for the grid line, so a column takes 11
  // pixels in the times below.
  ASSERT_EQ(e->LargeurCellule, 10);
  const struct {
    int x;
    const char* texte;
  } temps[] = {{0, "00H00"},       {10, "00H00"},          {11, "00H15"},
               {33 * 11, "08H15"}, {95 * 11 + 5, "23H45"}, {96 * 11, "00H00"}};
  // The argument is a pixel position: x = 10 is still column 0, 11 starts column 1, and 33 x 11 =
  // 363 is column 33, 08H15. Column 96 lies past the day's end and wraps to 00H00.
  for (const auto& t : temps) EXPECT_EQ(e->TexteQuartHeure(t.x), t.texte) << t.x;

  // While dragging the bubble gives the start of the first and the end of the last quarter.
  Glisse(e->Grille[1], 0, 0, 95, 0);
  // Checked before the release, while the drag is still on. Quarter 95 ends at midnight, which is
  // written 00H00 like the start.
  EXPECT_EQ(FromQString(e->Status->text()), "00H00 00H00");
  EXPECT_FALSE(e->Status->isHidden());
  Lache(e->Grille[1], 95, 0);

  // Widest width that fits: Grille1's left + (w + 1) x 96 + 6 within the page.
  const int gauche = e->Grille[0]->x();
  // Width 10 needs 11 x 96 + 6 = 1062 pixels beyond the left edge, and one pixel less gives 9. The
  // last entry follows the narrowest one, so it also checks that the cells grow again.
  const struct {
    int largeur;
    bool tient;
    int w;
  } cas[] = {{gauche + 11 * 96 + 6, true, 10},
             {gauche + 11 * 96 + 5, true, 9},
             {gauche + 8 * 96 + 6, true, 7},
             {gauche + 8 * 96 + 5, true, 6},  // narrower only when 7 cannot fit
             {gauche + 5 * 96 + 6, true, 4},
             {gauche + 10 * 96 + 6, true, 9}};
  for (const auto& c : cas) {
    EXPECT_EQ(e->AjusteLargeur(c.largeur), c.tient) << c.largeur;
    EXPECT_EQ(e->LargeurCellule, c.w) << c.largeur;
    EXPECT_EQ(e->Grille[6]->width(), 96 * (c.w + 1) + 3);
    EXPECT_EQ(e->Entete->width(), 96 * (c.w + 1) + 3);
    // A header column spans one hour, four quarters: 44 pixels at width 10. The header and the day
    // grids must share the same total width or the hours would not line up with the cells.
    EXPECT_EQ(e->Entete->LargeurColonne, 4 * (c.w + 1));
    EXPECT_EQ(e->PanelSelection->geometry().right(), e->Grille[0]->geometry().right());
  }
  // Shrinking below what 4 needs keeps the last width.
  e->AjusteLargeur(gauche + 11 * 96 + 6);
  // Width 4 needs at least 5 x 96 + 6 = 486 pixels, so 300 is refused whatever the left edge is.
  EXPECT_FALSE(e->AjusteLargeur(300));
  EXPECT_EQ(e->LargeurCellule, 10);
}

// --- Pan-tilt-zoom page ----------------------------------------------------------------

TEST_F(Planning, PtzStoresPresetsAndToursInItsWeekOnly) {
  TParamCamera& c = Camera(4, "Quai", 2);
  c.PlanningPtz.Quarts[6][95] = 3;  // Sunday 23:45, preset 3
  const std::string avant = Octets(c);
  TFormPlanningPtz* page = OuvrePtz(4);
  ASSERT_EQ(page->NbImage->count(), 20);
  // The list holds 16 presets and then 4 tours. The stored value is the index plus one: index 4 is
  // stored as 5, and index 17, the second tour, as 18.
  EXPECT_EQ(FromQString(page->NbImage->itemText(0)), "Preset  1");
  EXPECT_EQ(FromQString(page->NbImage->itemText(15)), "Preset 16");
  EXPECT_EQ(FromQString(page->NbImage->itemText(17)), "Ronde  2");
  EXPECT_EQ(page->Modifie, 0);
  EXPECT_EQ(FromQString(page->LabelVoieNom->text()), "Quai");
  TEditeurPlanning* e = page->Editeur;

  // The second tour on Monday 08:00-09:00.
  page->NbImage->setCurrentIndex(17);
  Glisse(e->Grille[0], 32, 0, 35, 0);
  Lache(e->Grille[0], 35, 0);
  e->ButtonAjouterClick();
  // CouleurCellule and TexteCellule take the row first, then the column, the reverse of
  // RectCellule.
  EXPECT_EQ(e->CouleurCellule(e->Grille[0], 0, 32), ColorToQColor(0x0080FFFF));
  // Only the first cell of a run carries text. A tour shows its own number, 18 - 16 = 2, not the
  // stored value.
  EXPECT_EQ(e->TexteCellule(e->Grille[0], 0, 32), "2");
  EXPECT_EQ(e->TexteCellule(e->Grille[0], 0, 33), "");
  EXPECT_EQ(e->CouleurCellule(e->Grille[0], 0, 31), ColorToQColor(16771304));
  // Preset 5 right after: a run of its own, with its number.
  page->NbImage->setCurrentIndex(4);
  Glisse(e->Grille[0], 36, 0, 37, 0);
  Lache(e->Grille[0], 37, 0);
  e->ButtonAjouterClick();
  // Cell 35 still holds the tour, so it is the change of value, not a gap, that starts the new
  // run.
  EXPECT_EQ(e->TexteCellule(e->Grille[0], 0, 36), "5");
  EXPECT_EQ(e->CouleurCellule(e->Grille[0], 0, 36), ColorToQColor(0x00FFFF80));
  // Erasing the middle of the tour splits it: the rest shows its number again.
  Glisse(e->Grille[0], 33, 0, 33, 0);
  Lache(e->Grille[0], 33, 0);
  e->ButtonSupprClick();
  // With 33 empty, 34 has no equal neighbour on its left and becomes the start of the run 34 to
  // 35.
  EXPECT_EQ(e->TexteCellule(e->Grille[0], 0, 34), "2");

  // The value bubble over a set cell names the preset or tour.
  e->SuiviSouris(e->Grille[0], Qt::NoModifier, 5, e->Grille[0]->RectCellule(36, 0).center().x());
  // SuiviSouris takes y before x; 5 is a height inside the single row. Cell 36 holds preset 5,
  // while cell 20, tried next, is empty and hides the bubble.
  EXPECT_FALSE(page->Preset->isHidden());
  EXPECT_EQ(FromQString(page->Preset->text()), "Preset  5");
  e->SuiviSouris(e->Grille[0], Qt::NoModifier, 5, e->Grille[0]->RectCellule(20, 0).center().x());
  EXPECT_TRUE(page->Preset->isHidden());

  page->ButtonOkClick();
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_TRUE(ConfigModifiee);
  EXPECT_EQ(page->Modifie, 0);
  const std::string apres = Octets(TableCameras.ParamCameras[0]);
  // The erased quarter 33 is stored as 0 between the two parts of the tour, and the Sunday preset
  // that was there at loading comes through the save.
  EXPECT_EQ(GetU8(apres, kPtz + Quart(0, 32)), 18);
  EXPECT_EQ(GetU8(apres, kPtz + Quart(0, 33)), 0);
  EXPECT_EQ(GetU8(apres, kPtz + Quart(0, 35)), 18);
  EXPECT_EQ(GetU8(apres, kPtz + Quart(0, 36)), 5);
  EXPECT_EQ(GetU8(apres, kPtz + Quart(0, 37)), 5);
  EXPECT_EQ(GetU8(apres, kPtz + Quart(6, 95)), 3);
  // Nothing but the week changed.
  EXPECT_EQ(apres.substr(0, kPtz), avant.substr(0, kPtz));
  // The bytes before the week and those from kPtz + 672 onwards are compared with the copy taken
  // before the page opened.
  EXPECT_EQ(apres.substr(kPtz + 672), avant.substr(kPtz + 672));

  // Validation with the question answered No forgets the edits.
  page->NbImage->setCurrentIndex(0);
  Glisse(e->Grille[3], 0, 0, 1, 0);
  Lache(e->Grille[3], 1, 0);
  e->ButtonAjouterClick();
  boxes.Answer(IDNO);
  // Answering No still returns true: the caller may leave the page, and the record keeps the 0 it
  // had on Thursday.
  EXPECT_TRUE(page->ValideSaisie(true));
  EXPECT_EQ(page->Modifie, 0);
  EXPECT_EQ(TableCameras.ParamCameras[0].PlanningPtz.Quarts[3][0], 0);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "Enregistrer les modifications ?");
}

// --- Recording and detection page ------------------------------------------------------

TEST_F(Planning, LoadsTheThreeRowsFromTheSevenWeeksAndStoresThemBack) {
  Peripherique(12, "Boitier", 3).Entrees[1].EtatNormal = 0;  // input 2 normally closed
  TParamCamera& c = Camera(4, "Quai", 1);
  // Row 0 of the page is the permanent recording rate, row 1 the alarm periods and row 2 the
  // detection kind: 1 motion, 2 object, 3 wrong way.
  c.PlanningPermanent.Quarts[1][0] = 12;
  c.PlanningPermanent.Quarts[1][1] = 12;
  c.PlanningPermanent.Quarts[1][2] = 6;
  c.PlanningAlarme.Quarts[2][5] = 1;   // one copy only
  c.PlanningAlarme2.Quarts[2][6] = 1;  // the other copy only
  c.PlanningMouvement.Quarts[3][10] = 1;
  c.PlanningObjet.Quarts[3][10] = 2;  // motion and object: object wins
  c.PlanningSens.Quarts[3][11] = 3;
  c.AlarmeExterne = 1;
  c.PeriphAlarme = 12;
  c.EntreeAlarme = 2;
  c.AlarmeSiFermee = 0;
  CopyField(c.AdresseAlarme, "10.0.0.9");
  CopyField(c.PrefixeFtp, "quai");
  TFormPlanning* page = OuvrePlanning(4);

  TPlanningSemaine* p = page->PlanningEdite;
  EXPECT_EQ(p[0].Quarts[1][0], 12);
  // A quarter set in either alarm copy counts as set, so the row shows both 5 and 6.
  EXPECT_EQ(p[1].Quarts[2][5], 1);
  EXPECT_EQ(p[1].Quarts[2][6], 1);
  EXPECT_EQ(p[2].Quarts[3][10], 2);
  EXPECT_EQ(p[2].Quarts[3][11], 3);
  EXPECT_EQ(page->Modifie, 0);  // compared with the rows as loaded
  EXPECT_TRUE(page->cbExterne->isChecked());
  // "Aucun" comes first, then one line for each of the device's three inputs, which puts input 2
  // at index 2.
  EXPECT_EQ(page->LstPeriphs->count(), 4);
  EXPECT_EQ(FromQString(page->LstPeriphs->itemText(0)), "Aucun");
  EXPECT_EQ(page->LstPeriphs->currentIndex(), 2);
  // The visible text is padded to 100 columns and followed by the device id and the input number
  // between tabs. The literal is split after \xE9 because the next letter, e, is a hex digit and
  // would be read as part of the escape.
  EXPECT_EQ(page_ui::LigneEntree(page->LstPeriphs, 2),
            plat::text::Format("%-*s \t12\t2", 100,
                               "Boitier             , Entr\xE9"
                               "e   2"));
  EXPECT_EQ(page->SensPeriph, 0);
  EXPECT_EQ(FromQString(page->EditSensIo->text()), "Alarme si Ouvert");
  EXPECT_EQ(FromQString(page->EditAlExtIp->text()), "10.0.0.9");
  EXPECT_EQ(page->SpinVitesseAlarme->value(), 5);
  EXPECT_FALSE(page->SpinNbImages->isHidden());  // motion JPEG shows its rates
  EXPECT_TRUE(page->PanelTimeLapse->isHidden());
  EXPECT_TRUE(page->cbToutesCams->isHidden());

  // Painting: rate runs of a motion-JPEG camera start light cyan with their number.
  TEditeurPlanning* e = page->Editeur;
  // Cells 0 and 1 share rate 12, so the second takes the continuation colour; cell 2 has rate 6
  // and starts a new run.
  EXPECT_EQ(e->CouleurCellule(e->Grille[1], 0, 0), ColorToQColor(0x00FFFF80));
  EXPECT_EQ(e->CouleurCellule(e->Grille[1], 0, 1), ColorToQColor(0x00FF8080));
  EXPECT_EQ(e->CouleurCellule(e->Grille[1], 0, 2), ColorToQColor(0x00FFFF80));
  EXPECT_EQ(e->TexteCellule(e->Grille[1], 0, 0), "12");
  EXPECT_EQ(e->TexteCellule(e->Grille[1], 0, 1), "");
  EXPECT_EQ(e->TexteCellule(e->Grille[1], 0, 2), "6");
  EXPECT_EQ(e->CouleurCellule(e->Grille[2], 1, 5), ColorToQColor(0x000000FF));
  EXPECT_EQ(e->CouleurCellule(e->Grille[3], 2, 10), ColorToQColor(0x0000FF00));
  EXPECT_EQ(e->CouleurCellule(e->Grille[3], 2, 11), ColorToQColor(0x00FF00FF));
  // The rate bubble over row 0.
  e->SuiviSouris(e->Grille[1], Qt::NoModifier, e->Grille[1]->RectCellule(0, 0).center().y(),
                 e->Grille[1]->RectCellule(0, 0).center().x());
  EXPECT_EQ(FromQString(page->BulleInfoVitesse->text()), "Enr. permanent 12 im./sec");
  e->SuiviSouris(e->Grille[1], Qt::NoModifier, e->Grille[1]->RectCellule(0, 2).center().y(), 3);
  // Column 0 of this row is empty, yet the bubble still names the row.
  EXPECT_EQ(FromQString(page->BulleInfoVitesse->text()), "D\xE9tection logicielle");

  // Add: row 0 takes the rate, row 2 the detection kind (wrong way here).
  page->SpinNbImages->setValue(7);
  page->LstTraitement->setCurrentIndex(2);
  // The bounds are left, top, right, bottom: quarters 20 and 21 over all three rows. No mouse is
  // involved, so the active grid is named by hand on the next line.
  e->Selectionne(e->Grille[4], {20, 0, 21, 2});
  e->GrilleActive = "Grille5";
  e->ButtonAjouterClick();
  EXPECT_EQ(page->Modifie, 1);
  EXPECT_FALSE(page->cbToutesCams->isHidden());
  page->ButtonOkClick();
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_EQ(page->Modifie, 0);

  const std::string b = Octets(TableCameras.ParamCameras[0]);
  // One Add filled the three rows together: the rate, both alarm copies, and kind 3 from list
  // index 2. Kind 3 goes to the wrong-way week and leaves the motion week at 0.
  EXPECT_EQ(GetU8(b, kPermanent + Quart(4, 20)), 7);
  EXPECT_EQ(GetU8(b, kAlarme + Quart(4, 21)), 1);
  EXPECT_EQ(GetU8(b, kAlarme2 + Quart(4, 21)), 1);
  EXPECT_EQ(GetU8(b, kSens + Quart(4, 20)), 3);
  EXPECT_EQ(GetU8(b, kMouvement + Quart(4, 20)), 0);
  // Both alarm copies are written equal; one detection kind per quarter-hour.
  EXPECT_EQ(GetU8(b, kAlarme + Quart(2, 6)), 1);
  EXPECT_EQ(GetU8(b, kAlarme2 + Quart(2, 5)), 1);
  EXPECT_EQ(GetU8(b, kObjet + Quart(3, 10)), 2);
  EXPECT_EQ(GetU8(b, kMouvement + Quart(3, 10)), 0);
  // These fixed offsets pin the record layout: a field that moved would fail here even if the page
  // read back its own value correctly.
  EXPECT_EQ(GetU8(b, 142), 1);
  EXPECT_EQ(GetI32(b, 10525), 12);
  EXPECT_EQ(GetText(b, 10529), "10.0.0.9");
  EXPECT_EQ(GetU8(b, 10570), 2);
  EXPECT_EQ(GetU8(b, 10571), 0);
  EXPECT_EQ(GetText(b, 11283), "quai");
}

TEST_F(Planning, DeviceChoiceAndAStaleInputNumber) {
  Peripherique(12, "Boitier", 3);
  TParamCamera& c = Camera(4, "Quai", 2);
  c.PeriphAlarme = 12;
  c.EntreeAlarme = 9;  // out of 1..8: taken as input 1
  TParamCamera& d = Camera(5, "Parc", 2);
  d.PeriphAlarme = 40;  // no longer in the table
  d.EntreeAlarme = 1;
  TFormPlanning* page = OuvrePlanning(4);
  // Index 1 is the first input of device 12, since index 0 is "Aucun".
  EXPECT_EQ(page->LstPeriphs->currentIndex(), 1);
  EXPECT_EQ(page->EntreePeriph, 1);
  EXPECT_EQ(page->Modifie, 1);                  // the chosen input differs from the record at once
  EXPECT_TRUE(page->SpinNbImages->isHidden());  // H.264: no rates shown

  page = OuvrePlanning(5);
  // Device 40 is not found, so the page falls back to "Aucun" and id 0. That differs from the 40
  // in the record, hence the modified flag.
  EXPECT_EQ(page->LstPeriphs->currentIndex(), 0);
  EXPECT_EQ(page->IdPeriph, 0u);
  EXPECT_EQ(page->Modifie, 1);

  // Choosing the first item resets input 1 and sense 1 and empties the address.
  page->LstPeriphs->setCurrentIndex(2);
  page->LstPeriphsChange();
  EXPECT_EQ(page->IdPeriph, 12u);
  EXPECT_EQ(page->EntreePeriph, 2);
  // The address comes from the device's own record, where Peripherique put 10.0.0.9.
  EXPECT_EQ(FromQString(page->EditAlExtIp->text()), "10.0.0.9");
  page->LstPeriphs->setCurrentIndex(0);
  page->LstPeriphsChange();
  EXPECT_EQ(page->IdPeriph, 0u);
  EXPECT_EQ(page->EntreePeriph, 1);
  EXPECT_EQ(page->SensPeriph, 1);
  EXPECT_TRUE(page->EditAlExtIp->text().isEmpty());
}

TEST_F(Planning, ChecksRefuseAlarmPeriodsWithoutDeviceAndASharedFtpPrefix) {
  Camera(4, "Quai", 1);
  TParamCamera& autre = Camera(5, "Parc", 1);
  CopyField(autre.PrefixeFtp, "QUAI");
  autre.AlarmeFtp = 1;
  TParamCamera& eteinte = Camera(6, "Rue", 1);
  CopyField(eteinte.PrefixeFtp, "rue");  // its FTP alarm is off: no clash
  TFormPlanning* page = OuvrePlanning(4);
  TEditeurPlanning* e = page->Editeur;
  // Row 1 alone, quarters 0 to 3: an alarm period from 00:00 to 01:00, with no device chosen to
  // raise it.
  e->Selectionne(e->Grille[0], {0, 1, 3, 1});
  e->GrilleActive = "Grille1";
  e->ButtonAjouterClick();
  page->cbExterne->setChecked(true);

  boxes.Answer(plat::dialogs::IDOK);
  page->ButtonOkClick();
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].caption, "Erreur");
  EXPECT_EQ(boxes.Shown()[0].text,
            "Veuillez renseigner les champs suivants :\r\n\r\n" + MessagePage(56) + "\r\n");
  // A refused save leaves the record untouched.
  EXPECT_EQ(TableCameras.ParamCameras[0].PlanningAlarme.Quarts[0][0], 0);

  page->cbFtp->setChecked(true);
  page->EditPrefixeFtp->setText("  quai ");
  boxes.Answer(plat::dialogs::IDOK);
  page->ButtonOkClick();
  ASSERT_EQ(boxes.Shown().size(), 2u);
  // Both complaints share one box, and its heading changes once a duplicate is among them. The
  // prefixes match although one is "  quai " and the other "QUAI", so outer spaces and letter case
  // do not count. \xE9 is split from the f of "fixe" because f is a hex digit too.
  EXPECT_EQ(boxes.Shown()[1].text, "Doublon :\r\n\r\n" + MessagePage(56) + "\r\n" +
                                       "Pr\xE9"
                                       "fixe FTP d\xE9j\xE0 utilis\xE9 par la cam\xE9ra: Parc\r\n");
  // The trimmed prefix is put back in the field even though the save was refused.
  EXPECT_EQ(FromQString(page->EditPrefixeFtp->text()), "quai");

  page->cbExterne->setChecked(false);
  page->EditPrefixeFtp->setText("rue");
  page->ButtonOkClick();
  // The count stays at 2, so no box was shown. Without the external alarm the periods need no
  // device, and quarter 3, the last one selected, is stored.
  EXPECT_EQ(boxes.Shown().size(), 2u);
  EXPECT_EQ(TableCameras.ParamCameras[0].PlanningAlarme.Quarts[0][3], 1);
}

TEST_F(Planning, ApplyingToEveryCameraKeepsTheirFtpPrefixes) {
  Camera(4, "Quai", 1);
  CopyField(Camera(5, "Parc", 2).PrefixeFtp, "parc");
  TFormPlanning* page = OuvrePlanning(4);
  TEditeurPlanning* e = page->Editeur;
  // Sunday from quarter 90, 22:30, to midnight on all three rows.
  e->Selectionne(e->Grille[6], {90, 0, 95, 2});
  e->GrilleActive = "Grille7";
  e->ButtonAjouterClick();
  page->SpinDureeAlarme->setValue(30);
  page->cbFtp->setChecked(true);
  page->EditPrefixeFtp->setText("quai");
  page->cbToutesCams->setChecked(true);
  page->ButtonOkClick();
  EXPECT_TRUE(boxes.Shown().empty());
  // The edited camera and the other one must both carry the new weeks and the 30 typed as
  // duration, although their codecs differ.
  for (int i = 0; i < 2; ++i) {
    const std::string b = Octets(TableCameras.ParamCameras[i]);
    EXPECT_EQ(GetU8(b, kPermanent + Quart(6, 95)), 10) << i;  // the rate set at creation
    EXPECT_EQ(GetU8(b, kAlarme2 + Quart(6, 90)), 1) << i;
    EXPECT_EQ(GetU8(b, kMouvement + Quart(6, 92)), 1) << i;
    EXPECT_EQ(GetI32(b, 144), 30) << i;
    EXPECT_EQ(GetU8(b, 143), 1) << i;
  }
  // The prefix is the exception: copying it would give two cameras the same one, which the page's
  // own check refuses.
  EXPECT_EQ(GetText(Octets(TableCameras.ParamCameras[0]), 11283), "quai");
  EXPECT_EQ(GetText(Octets(TableCameras.ParamCameras[1]), 11283), "parc");
}

TEST_F(Planning, PagesLookSaneInThePagePanel) {
  TParamCamera& c = Camera(4, "Quai", 1);
  for (int j = 0; j < 5; ++j) {
    // Monday to Friday, rate 12 from 07:00 to 12:00 and 6 until 19:00, with alarms from 08:00 to
    // 18:00 and motion detection from midnight to 07:00.
    for (int q = 28; q < 76; ++q) c.PlanningPermanent.Quarts[j][q] = q < 48 ? 12 : 6;
    for (int q = 32; q < 72; ++q) c.PlanningAlarme.Quarts[j][q] = 1;
    for (int q = 0; q < 28; ++q) c.PlanningMouvement.Quarts[j][q] = 1;
  }
  // 17 is the first tour, and 4 is preset 4, here on Wednesday from 10:00 to 15:00.
  c.PlanningPtz.Quarts[0][32] = 17;
  for (int q = 40; q < 60; ++q) c.PlanningPtz.Quarts[2][q] = 4;
  for (QPointer<plat::Form>* p : {&planning_, &ptz_}) {
    window_tests::PanneauPage panneau(770, 520);
    plat::Form* page = p == &planning_ ? static_cast<plat::Form*>(OuvrePlanning(4))
                                       : static_cast<plat::Form*>(OuvrePtz(4));
    page->setParent(&panneau, Qt::Widget);
    panneau.show();
    // setParent hides a widget, so the page needs its own show() even though the panel is already
    // shown.
    page->show();
    // Lets pending resize and layout events run before the sizes are read.
    QApplication::processEvents();
    EXPECT_EQ(page->geometry(), panneau.rect());
    auto* zone = page->findChild<QScrollArea*>("ZoneSaisie");
    ASSERT_NE(zone, nullptr);
    EXPECT_GT(zone->viewport()->height(), 380);
    // With KP_CAPTURE_PAGE set, its value is the path prefix of two images; otherwise nothing is
    // written.
    if (const char* capture = std::getenv("KP_CAPTURE_PAGE")) {
      panneau.grab().save(QString::fromLocal8Bit(capture) +
                          (p == &planning_ ? "_planning.png" : "_ptz.png"));
    }
    // The panel is local to the loop and a Qt parent deletes its children, so the page has to be
    // detached before the panel goes out of scope.
    page->setParent(nullptr);
    page->hide();
  }
}

}  // namespace
