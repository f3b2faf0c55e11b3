// The users page, opened from the tree of a logged-in main window.
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <cstdlib>
#include <string>
#include <vector>

#include "suite/passwords.h"
#include "settings/engine/open_pages.h"
#include "settings/window/pickers.h"
#include "settings/window/users_page.h"
#include "tests/settings/window/objects_fixture.h"

using namespace objets_tests;
using plat::dialogs::IDNO;
using plat::dialogs::IDOK;
using plat::dialogs::IDYES;
using plat::text::FromQString;

namespace {

// Returns the scrambled bytes as a string built with an explicit length, because the scrambled
// field may hold zero bytes and a plain C string would stop at the first. The tests compare it
// with the 21 bytes stored at offset 39 of a user record.
std::string Scramble(const char* clair) {
  // The field is zeroed first so that the bytes after the text are known. Without that, two calls
  // with the same password could scramble different padding and the comparisons would fail.
  char source[kTailleChampMotDePasse] = {};
  CopyField(source, clair);
  char brouille[kTailleChampMotDePasse];
  ChiffreMotDePasse(source, brouille);
  return std::string(brouille, sizeof brouille);
}

// Works on raw offsets of the user record as well as through the page. The rights entries start at
// 73, 28 bytes each: a 4-byte camera id, six one-byte rights, then 18 other bytes. Entry k is
// therefore at 73 + 28 * k, and the flags from 2873 on leave room for 100 entries.
class PageUtilisateur : public FenetreObjets {
 protected:
  // The order counts: the base fixture comes first, then the page is installed, then cameras and
  // users are filled in. Reconstruit comes last so that what it builds reflects those records,
  // since Ouvre reaches a user through its tree node.
  void SetUp() override {
    FenetreObjets::SetUp();
    InstallePageUtilisateur();
    Camera(7, "Porte");
    Camera(8, "Quai");
    Camera(9, "Parking");
    Utilisateur(3, "anne", true);
    TParamUtilisateur& u = Utilisateur(4, "marie", false);
    const std::string mdp = Scramble("secret");
    std::memcpy(reinterpret_cast<char*>(&u) + 39, mdp.data(), mdp.size());
    auto* octets = reinterpret_cast<unsigned char*>(&u);
    // Seven flags are set, and bytes 71 and 2874 are not. The loading test expects the same
    // pattern: seven boxes checked, cbAdministrer and cbMasquerCommandes unchecked.
    for (std::size_t o : {70u, 72u, 2873u, 2875u, 2876u, 2882u, 2883u}) octets[o] = 1;
    // Entries: camera 7, a deleted camera, camera 8 (after a free entry).
    PoseU32(&u, 73, 7);
    // Alternating rights 1, 0, 1, 0, 1, 0 make a shifted or swapped column visible, which
    // identical values would hide.
    for (int k = 0; k < 6; ++k) octets[73 + 4 + k] = k % 2 == 0 ? 1 : 0;
    PoseU32(&u, 73 + 28, 99);
    // Offset 73 + 84 is entry 3, so entry 2 stays free. Loading must skip both the unknown camera
    // 99 in entry 1 and this gap to reach camera 8.
    PoseU32(&u, 73 + 84, 8);
    for (int k = 0; k < 6; ++k) octets[73 + 84 + 4 + k] = 1;
    Reconstruit();
  }

  // Opens the page the way a user does, by selecting the SETUP node, then checks that it shows the
  // requested id. The checks are EXPECT because ASSERT needs a function returning void. The result
  // can thus be null, and callers must test it before use.
  TFormUtilisateur* Ouvre(std::uint32_t id) {
    Selectionne(Noeud("UTILISATEUR", static_cast<std::int32_t>(id), "SETUP"));
    EXPECT_TRUE(PagesOuvertes.Ouverte<TFormUtilisateur>());
    EXPECT_NE(PagesOuvertes.Page<TFormUtilisateur>(), nullptr);
    if (PagesOuvertes.Page<TFormUtilisateur>() != nullptr) {
      EXPECT_EQ(PagesOuvertes.Page<TFormUtilisateur>()->IdUtilisateur,
                static_cast<std::int32_t>(id));
    }
    return PagesOuvertes.Page<TFormUtilisateur>();
  }
  // A missing item gives an empty string, so a wrong row count shows up as a failed comparison and
  // not as a null dereference.
  static std::string Cellule(TFormUtilisateur* p, int l, int c) {
    QTableWidgetItem* i = p->GridDroits->item(l, c);
    return i != nullptr ? FromQString(i->text()) : std::string();
  }
  static std::vector<std::string> Ligne(TFormUtilisateur* p, int l) {
    std::vector<std::string> r;
    for (int c = 0; c < kColonnesDroits; ++c) r.push_back(Cellule(p, l, c));
    return r;
  }
  // Scrolls before asking for the cell's rectangle, since a cell out of view has its centre
  // outside the viewport and the click would miss. The click goes to the viewport, which is the
  // widget that receives an item view's mouse events. A failed ASSERT leaves only this helper, not
  // the calling test.
  static void CliqueCellule(TFormUtilisateur* p, int l, int c) {
    QTableWidgetItem* i = p->GridDroits->item(l, c);
    ASSERT_NE(i, nullptr);
    p->GridDroits->scrollToItem(i);
    const QPoint point = p->GridDroits->visualItemRect(i).center();
    QTest::mouseClick(p->GridDroits->viewport(), Qt::LeftButton, {}, point);
  }
  // Looks the index up by id at each call, because storing a renamed user sorts the table again. A
  // reference kept across a save names a slot, which may by then hold another user.
  TParamUtilisateur& Marie() { return TableUtilisateurs.ParamUtilisateurs[IndexUtilisateur(4)]; }
};

TEST_F(PageUtilisateur, LoadingShowsTheRecordAndOnlyTheCamerasThatExist) {
  TFormUtilisateur* p = Ouvre(4);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(FromQString(p->EditLogin->text()), "marie");
  EXPECT_EQ(FromQString(p->EditMdp->text()), "secret");
  EXPECT_TRUE(p->cbQuit->isChecked());
  EXPECT_FALSE(p->cbAdministrer->isChecked());
  EXPECT_TRUE(p->cbAccesDistant->isChecked());
  EXPECT_TRUE(p->cbMontrerAlarmes->isChecked());
  EXPECT_FALSE(p->cbMasquerCommandes->isChecked());
  EXPECT_TRUE(p->cbVerrouillerMosaiques->isChecked());
  EXPECT_TRUE(p->cbHistorique->isChecked());
  EXPECT_TRUE(p->cbLoginAutomatique->isChecked());
  EXPECT_TRUE(p->cbMultiSites->isChecked());
  // Row 0 holds the column titles as ordinary items, so two listed cameras make three rows. Camera
  // rows start at 1, while the entries of DroitsPage start at 0.
  ASSERT_EQ(p->GridDroits->rowCount(), 3);
  EXPECT_EQ(Ligne(p, 0), (std::vector<std::string>{"L89", "L88", "L129", "L130", "L104", "L12",
                                                   "L271", "L241", "ID"}));
  EXPECT_EQ(Ligne(p, 1),
            (std::vector<std::string>{"Porte", "10.0.0.7", "1", "0", "1", "0", "1", "0", "7"}));
  EXPECT_EQ(Ligne(p, 2),
            (std::vector<std::string>{"Quai", "10.0.0.8", "1", "1", "1", "1", "1", "1", "8"}));
  EXPECT_TRUE(p->GridDroits->isColumnHidden(kColonneIdDroits));
  // A grid narrower than the design's columns: the label and the address give up what it
  // lacks first, then the rights, so that the six rights stay in view.
  EXPECT_LE(p->GridDroits->columnWidth(0), 200);
  // Sums the visible columns only: the loop stops before the id column, which is hidden and takes
  // no room.
  int largeur = 0;
  for (int c = 0; c < kColonneIdDroits; ++c) {
    if (c >= 2) {
      EXPECT_GE(p->GridDroits->columnWidth(c), 40) << c;
      EXPECT_LE(p->GridDroits->columnWidth(c), 60) << c;
    }
    largeur += p->GridDroits->columnWidth(c);
  }
  // Below 350 pixels (six rights of 40, plus 90 and 20) the columns are not required to fit, so
  // the total is checked only from that width on.
  if (p->GridDroits->width() >= 40 * 6 + 90 + 20) {
    EXPECT_LE(largeur, p->GridDroits->width() - 2 * p->GridDroits->frameWidth());
  }
  EXPECT_EQ(p->GridDroits->rowHeight(1), kHauteurLigneDroits);
  // The entry of the deleted camera is gone from the working copy: the page differs.
  EXPECT_EQ(p->Modifie, 1);
  EXPECT_TRUE(p->ButtonOk->isVisibleTo(p));
  EXPECT_EQ(FromQString(p->LabelForm->text()), "L85");
  EXPECT_EQ(p->parentWidget(), static_cast<QWidget*>(f->PanelForm));
  f->resize(1300, 900);  // the page follows the page panel
  // Lets the pending resize and layout events run. Read before that, the page could still have its
  // old size.
  QCoreApplication::processEvents();
  EXPECT_EQ(p->size(), f->PanelForm->size());
  EXPECT_GT(p->GridDroits->width(), 600);
  EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(PageUtilisateur, OkStoresTheRecordAndFollowsTheRenamedLogin) {
  TFormUtilisateur* p = Ouvre(4);
  ASSERT_NE(p, nullptr);
  // The login is longer than its field on purpose. Of "A" plus the letters a to y, the stored text
  // keeps "A" plus a to t, 21 characters, and the byte at 8 + 21 must be the terminating zero.
  p->EditLogin->setText("Aabcdefghijklmnopqrstuvwxy");  // 26 characters
  p->EditMdp->setText("neuf");
  p->cbQuit->setChecked(false);
  p->cbMasquerCommandes->setChecked(true);
  CliqueCellule(p, 1, 3);  // second right of camera 7: 0 -> 1
  EXPECT_EQ(Cellule(p, 1, 3), "1");
  window_tests::Clique(p->ButtonOk);
  EXPECT_EQ(p->Modifie, 0);
  EXPECT_TRUE(ConfigModifiee);
  EXPECT_TRUE(boxes.Shown().empty());

  // Taken only after the save, when the record has its new place. The new login sorts before
  // "anne", so user 4 has moved from index 1 to index 0.
  const TParamUtilisateur& u = Marie();
  EXPECT_EQ(IndexUtilisateur(4), 0);  // sorted by login
  EXPECT_EQ(Texte(&u, 8), "Aabcdefghijklmnopqrst");
  EXPECT_EQ(U8(&u, 8 + 21), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&u) + 39, 21), Scramble("neuf"));
  EXPECT_EQ(U8(&u, 70), 0);
  EXPECT_EQ(U8(&u, 71), 0);
  EXPECT_EQ(U8(&u, 72), 1);
  EXPECT_EQ(U8(&u, 2874), 1);
  EXPECT_EQ(U8(&u, 2877), 1);
  EXPECT_EQ(U32(&u, 73), 7u);
  // The fixture's 1, 0, 1, 0, 1, 0 with the second right flipped by the click on column 3, as the
  // rights begin at column 2.
  const std::vector<int> droits7 = {1, 1, 1, 0, 1, 0};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(U8(&u, 77 + k), droits7[k]) << k;
  // The 18 bytes left in the entry after its id and six rights (28 - 4 - 6) must stay zero.
  for (int k = 0; k < 18; ++k) EXPECT_EQ(U8(&u, 83 + k), 0);
  EXPECT_EQ(U32(&u, 101), 8u);  // the deleted camera's entry went, camera 8 moved up
  for (int k = 0; k < 6; ++k) EXPECT_EQ(U8(&u, 105 + k), 1);
  // Offset 129 is 73 + 56, the third entry. It has to be free, because packing the list left only
  // cameras 7 and 8.
  EXPECT_EQ(U32(&u, 129), 0u);

  // The tree is rebuilt by its timer and the page stays on the same user.
  TArbreReglage* arbre = Arbre();
  EXPECT_TRUE(arbre->TimerArbre->isActive());
  // Calls the timer's handler directly, so the test does not depend on the delay before the
  // rebuild.
  arbre->TimerArbreTimer();
  EXPECT_EQ(Selection(), "UTILISATEUR/4/SETUP");
  EXPECT_EQ(FromQString(f->TreeViewRec->currentItem()->text(0)), "Aabcdefghijklmnopqrst");
  // The page's index must follow the sort. If it stayed at 1, it would point at the record of
  // "anne", and a later save could overwrite the wrong user.
  EXPECT_EQ(PagesOuvertes.Page<TFormUtilisateur>()->IndexUtilisateurPage, 0);
  EXPECT_EQ(FromQString(PagesOuvertes.Page<TFormUtilisateur>()->EditLogin->text()),
            "Aabcdefghijklmnopqrst");
}

// User 3 is the only administrator of the fixture and "marie" is the login of user 4, so one entry
// breaks both rules at once.
TEST_F(PageUtilisateur, ChecksRefuseTheLastAdministratorAndATakenLogin) {
  TFormUtilisateur* p = Ouvre(3);
  ASSERT_NE(p, nullptr);
  p->cbAdministrer->setChecked(false);
  p->EditLogin->setText("marie");
  // A copy by value, not a reference, so that the comparison after the refused save can show that
  // no byte of the record changed.
  const TParamUtilisateur avant = TableUtilisateurs.ParamUtilisateurs[0];
  // Two answers are prepared because the checks do not stop at the first error: both messages
  // appear within one call.
  Ok(2);
  EXPECT_FALSE(p->ValideSaisie(false));
  EXPECT_EQ(Textes(), (std::vector<std::string>{"M37|M18", "M38|M18"}));
  EXPECT_EQ(std::memcmp(&avant, &TableUtilisateurs.ParamUtilisateurs[0], sizeof avant), 0);
  EXPECT_FALSE(ConfigModifiee);

  p->EditLogin->setText("Marie");  // the comparison keeps the case
  p->cbAdministrer->setChecked(true);
  boxes.Answer(IDYES);  // every camera for an administrator? yes
  // Unchecks and checks again to get a real change of state, since setChecked with the current
  // state emits no signal.
  p->cbAdministrer->setChecked(false);
  p->cbAdministrer->setChecked(true);
  EXPECT_TRUE(p->ValideSaisie(false));
  EXPECT_EQ(Texte(&TableUtilisateurs.ParamUtilisateurs[IndexUtilisateur(3)], 8), "Marie");
}

TEST_F(PageUtilisateur, TypingDropsUnderscoresAndRefusesDoubleQuotes) {
  TFormUtilisateur* p = Ouvre(4);
  ASSERT_NE(p, nullptr);
  p->EditLogin->clear();
  p->EditLogin->setFocus();
  QTest::keyClicks(p->EditLogin, "ab_c\"d");
  EXPECT_EQ(FromQString(p->EditLogin->text()), "abcd");
  // One beep for each refused character, here the underscore and the double quote. The count runs
  // through the whole test, so the two refused in the password bring it to 4.
  EXPECT_EQ(boxes.Beeps(), 2);
  QTest::keyClicks(p->EditMdp, "x\"_");
  EXPECT_EQ(FromQString(p->EditMdp->text()), "secretx");
  EXPECT_EQ(boxes.Beeps(), 4);
}

TEST_F(PageUtilisateur, AdministratorRightAsksThenGivesEveryCamera) {
  TFormUtilisateur* p = Ouvre(4);
  ASSERT_NE(p, nullptr);
  // Answering No leaves the rights list as it was, still three rows. The box is then unchecked so
  // that checking it again is a new change and asks again.
  boxes.Answer(IDNO);
  p->cbAdministrer->setChecked(true);
  EXPECT_EQ(Textes(), (std::vector<std::string>{"M65|M8"}));
  EXPECT_EQ(p->GridDroits->rowCount(), 3);
  p->cbAdministrer->setChecked(false);
  boxes.Answer(IDYES);
  p->cbAdministrer->setChecked(true);
  ASSERT_EQ(p->GridDroits->rowCount(), 4);
  // The rows must follow the order of the camera table: row l shows the camera at index l - 1,
  // with its six rights in columns 2 to 7 set.
  for (int l = 1; l <= 3; ++l) {
    EXPECT_EQ(Cellule(p, l, kColonneIdDroits),
              std::to_string(TableCameras.ParamCameras[l - 1].IdCamera));
    for (int c = 2; c <= 7; ++c) EXPECT_EQ(Cellule(p, l, c), "1");
  }
  // Grid row 3 matches entry 2, as the entries have no title row. The unary plus turns the field
  // into a plain value: EXPECT_EQ binds its arguments by reference, which a field of a packed
  // structure may not allow.
  EXPECT_EQ(+p->DroitsPage[2].IdCamera, 9u);
}

TEST_F(PageUtilisateur, RightCellsToggleAndRowsGo) {
  TFormUtilisateur* p = Ouvre(4);
  ASSERT_NE(p, nullptr);
  // Row 2, column 4 is the third right of camera 8, kept in entry 1 as Ptz. The grid and the
  // working copy must change together.
  CliqueCellule(p, 2, 4);
  EXPECT_EQ(Cellule(p, 2, 4), "0");
  EXPECT_EQ(+p->DroitsPage[1].Ptz, 0);
  CliqueCellule(p, 2, 4);
  EXPECT_EQ(Cellule(p, 2, 4), "1");
  CliqueCellule(p, 2, 0);  // a label cell does not toggle
  EXPECT_EQ(Cellule(p, 2, 0), "Quai");

  p->GridDroits->setCurrentCell(1, 3);
  Ok();
  window_tests::Clique(p->ButtonSuppr);  // a right cell: not a row choice
  EXPECT_EQ(Textes(), (std::vector<std::string>{"M9|L20"}));
  EXPECT_EQ(p->GridDroits->rowCount(), 3);
  // With the current cell in the address column, the row counts as chosen and the Delete key
  // removes camera 7. The entry of camera 8 then moves down to index 0 and leaves a zero id behind
  // it.
  p->GridDroits->setCurrentCell(1, 1);
  QTest::keyClick(p->GridDroits, Qt::Key_Delete);
  ASSERT_EQ(p->GridDroits->rowCount(), 2);
  EXPECT_EQ(Cellule(p, 1, kColonneIdDroits), "8");
  EXPECT_EQ(+p->DroitsPage[0].IdCamera, 8u);
  EXPECT_EQ(+p->DroitsPage[1].IdCamera, 0u);
  p->GridDroits->setCurrentCell(1, 6);
  QTest::keyClick(p->GridDroits, Qt::Key_Space);
  EXPECT_EQ(Cellule(p, 1, 6), "0");

  // Yes to the question drops the working copy and reads the stored record again. The removed
  // camera row comes back because nothing was saved.
  boxes.Answer(IDYES);
  window_tests::Clique(p->ButtonCancel);
  EXPECT_EQ(Textes().back(), "M30|M8");
  EXPECT_EQ(p->GridDroits->rowCount(), 3);  // loaded again

  boxes.Answer(IDYES);
  window_tests::Clique(p->ButtonSupprAll);
  EXPECT_EQ(Textes().back(), "M64|M8");
  // Only the title row is left.
  EXPECT_EQ(p->GridDroits->rowCount(), 1);
}

TEST_F(PageUtilisateur, PickerAddsNewCamerasUpToNinetyNineRows) {
  for (int i = 0; i < 97; ++i) Camera(100 + i, plat::text::Format("Cam %03d", i).c_str());
  TParamUtilisateur& u = Marie();
  std::memset(u.DroitsCameras, 0, sizeof u.DroitsCameras);
  // Fills entries 0 to 96 with cameras 100 to 196. At k = 97 the modulo gives 100 a second time,
  // but the next statement replaces that entry with camera 7, so the 98 entries are all different.
  for (int k = 0; k < 98; ++k) PoseU32(&u, 73 + 28 * k, static_cast<std::uint32_t>(100 + k % 97));
  PoseU32(&u, 73 + 28 * 97, 7);
  TFormUtilisateur* p = Ouvre(4);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->GridDroits->rowCount(), 99);  // 98 camera rows

  // Porte is listed already; Quai and Parking are new: the 99th row takes Quai.
  window_tests::Pilote<TFormListeCams> pilote([](TFormListeCams* picker) {
    EXPECT_FALSE(picker->AfficheVoies);
    for (int l = 0; l < 3; ++l) {
      picker->ListeCameras->item(l)->setSelected(true);
    }
    picker->ButtonOkClick();
  });
  Ok();
  window_tests::Clique(p->ButtonSelect);
  EXPECT_TRUE(pilote.Fait());
  // One title row plus 99 cameras. Quai takes the last free row, Parking no longer fits, and a
  // single message reports it.
  EXPECT_EQ(p->GridDroits->rowCount(), 100);
  EXPECT_EQ(Cellule(p, 99, 0), "Quai");
  EXPECT_EQ(Textes(), (std::vector<std::string>{"M13|L17"}));
}

TEST_F(PageUtilisateur, TheValidateAllPassAsksAndNoDropsTheChanges) {
  TFormUtilisateur* p = Ouvre(4);
  ASSERT_NE(p, nullptr);
  p->EditMdp->setText("autre");
  boxes.Answer(IDNO);
  // The pass returns true although the changes were refused: No drops them and lets the caller go
  // on, with the stored password untouched.
  EXPECT_TRUE(f->ValideFormulaires());
  EXPECT_EQ(Textes(), (std::vector<std::string>{"M34|M33"}));
  EXPECT_EQ(FromQString(p->EditMdp->text()), "secret");  // loaded again
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&Marie()) + 39, 21), Scramble("secret"));
}

// The page and a context menu as the installer sees them (KP_USERS_PNG and KP_MENU_PNG name
// the pictures to write).
// The rights grid at the window's design size, in German with a long address: every title and
// every cell shows whole (a cell wider than its text's need would show "..."), the grid
// scrolls across to the last right, and each right's check box stands inside its cell.
// The tree shows the long German node whole, scrolling across when it is wider than itself.
TEST_F(PageUtilisateur, GridAndTreeShowTheirTextsWholeInGerman) {
  // The literal is cut after \xE4 because a hex escape takes in every hex digit that follows: the
  // "c" of "chtiger" would otherwise become part of the number.
  const std::pair<int, const char*> libelles[] = {{89, "Bezeichnung"},
                                                  {88, "IP-Adresse"},
                                                  {129, "Live"},
                                                  {130, "Wiedergabe"},
                                                  {104, "PTZ"},
                                                  {12, "Ton"},
                                                  {271, "Aufn."},
                                                  {241, "Preset"},
                                                  {279,
                                                   "Erkennung verd\xE4"
                                                   "chtiger Objekte"}};
  // Label numbers start at 1 and the array at 0, hence n - 1.
  for (const auto& [n, t] : libelles) Libelles[n - 1] = t;
  CopyField(TableCameras.ParamCameras[IndexCamera(8)].AdresseIp, "192.168.100.200");
  TableCameras.ParamCameras[IndexCamera(8)].Ptz = 0;
  f->AppliqueLangue();
  Reconstruit();
  TFormUtilisateur* p = Ouvre(4);
  ASSERT_NE(p, nullptr);
  QApplication::processEvents();
  QTableWidget* g = p->GridDroits;
  ASSERT_EQ(g->rowCount(), 3);
  // Titles are measured in bold, which is wider than the grid's own font; the plain font would let
  // a cut title pass.
  QFont gras = g->font();
  gras.setBold(true);
  QStyleOptionViewItem option;
  option.initFrom(g);
  option.font = g->font();  // what the view gives its delegate
  option.widget = g;
  int total = 0;
  for (int c = 0; c < kColonneIdDroits; ++c) {
    const QString titre = g->item(0, c)->text();
    // The title is drawn 3 pixels in and keeps 2 pixels before the cell's right line.
    EXPECT_LE(QFontMetrics(gras).horizontalAdvance(titre) + 5, g->columnWidth(c) - 1)
        << FromQString(titre) << " is cut";
    // Only the label and address columns are measured as text. Row 0 is left out because the
    // titles have just been checked in their own font.
    for (int r = 1; r < g->rowCount() && c < 2; ++r) {
      const QModelIndex index = g->model()->index(r, c);
      EXPECT_LE(g->itemDelegateForIndex(index)->sizeHint(option, index).width(), g->columnWidth(c))
          << FromQString(index.data().toString()) << " is cut";
    }
    if (c >= 2) {
      EXPECT_GE(g->columnWidth(c), kLargeurCaseDroit);
    }
    total += g->columnWidth(c);
  }
  EXPECT_EQ(Cellule(p, 2, 1), "192.168.100.200");
  // The scroll range must cover what the viewport cannot show. For example, columns totalling 700
  // pixels in a viewport of 500 need a maximum of at least 200.
  EXPECT_GE(g->horizontalScrollBar()->maximum(), total - g->viewport()->width())
      << "the last rights are out of reach";

  TArbreReglage* arbre = Arbre();
  QTreeWidgetItem* objet = arbre->Element(Noeud("CAMERA", 8, "OBJET"));
  ASSERT_NE(objet, nullptr);
  EXPECT_EQ(FromQString(objet->text(0)),
            "Erkennung verd\xE4"
            "chtiger Objekte");
  // Each ancestor must be expanded, since an item under a collapsed parent has no visible
  // rectangle to measure.
  for (QTreeWidgetItem* i = objet->parent(); i != nullptr; i = i->parent()) i->setExpanded(true);
  f->TreeViewRec->scrollToItem(objet);
  QApplication::processEvents();
  const QModelIndex index = f->TreeViewRec->indexFromItem(objet);
  QStyleOptionViewItem optionArbre;
  optionArbre.initFrom(f->TreeViewRec);
  optionArbre.font = f->TreeViewRec->font();
  optionArbre.widget = f->TreeViewRec;
  // initFrom copies the widget's state but not its icon size, which is set here so that the size
  // hint counts the room the icon takes.
  optionArbre.decorationSize = f->TreeViewRec->iconSize();
  const QRect place = f->TreeViewRec->visualRect(index);
  EXPECT_LE(f->TreeViewRec->itemDelegateForIndex(index)->sizeHint(optionArbre, index).width(),
            place.width())
      << "the node is cut";
  // The right edge is relative to the viewport, so adding the scroll position gives its place in
  // the whole content. The maximum plus the viewport width is the farthest point that scrolling
  // can show.
  EXPECT_GE(f->TreeViewRec->horizontalScrollBar()->maximum() + f->TreeViewRec->viewport()->width(),
            place.right() + f->TreeViewRec->horizontalScrollBar()->value())
      << "the node's end is out of reach";
}

TEST_F(PageUtilisateur, Pictures) {
  const char* pngPage = std::getenv("KP_USERS_PNG");
  const char* pngMenu = std::getenv("KP_MENU_PNG");
  // Without either variable there is nothing to write, so the test is skipped, not passed. One of
  // them is enough to run it, and each picture is then written on its own.
  if (pngPage == nullptr && pngMenu == nullptr) GTEST_SKIP() << "KP_USERS_PNG, KP_MENU_PNG not set";
  const std::pair<int, const char*> libelles[] = {{85, "Utilisateurs"},
                                                  {90, "Login"},
                                                  {91, "Mot de passe"},
                                                  {99, "Valider"},
                                                  {239, "Annuler"},
                                                  {229, "Ajout Cam"},
                                                  {233, "Suppr. Cam"},
                                                  {89, "Cam\xE9ra"},
                                                  {88, "Adresse"},
                                                  {129, "Live"},
                                                  {130, "Lecture"},
                                                  {104, "PTZ"},
                                                  {12, "Son"},
                                                  {271, "Enreg."},
                                                  {241, "Presets"},
                                                  {17, "Cam\xE9ras"},
                                                  {36, "Configuration"},
                                                  {3, "Enregistreur"},
                                                  {5, "Outils"},
                                                  {14, "Fichier"},
                                                  {274, "Langue"},
                                                  {105, "KP9"},
                                                  {19, "Ajouter"},
                                                  {20, "Supprimer"},
                                                  {16, "Dupliquer"},
                                                  {93, "Utilisateurs"},
                                                  {21, "Monitoring"},
                                                  {22,
                                                   "Cr\xE9"
                                                   "er \xE9"
                                                   "cran"},
                                                  {23,
                                                   "Supprimer \xE9"
                                                   "cran"},
                                                  {283, "Plans"},
                                                  {284, "P\xE9riph\xE9riques"},
                                                  {285, "Destinataires"},
                                                  {56, "Alarmes"},
                                                  {351, "Caisses"},
                                                  {156, "Contr\xF4les d'acc\xE8s"},
                                                  {213,
                                                   "Sorties programm\xE9"
                                                   "es"},
                                                  {61, "Monitoring"},
                                                  {28, "Messages"},
                                                  {278, "Historique"},
                                                  {2, "R\xE9glages"},
                                                  {4, "D\xE9tection"},
                                                  {281, "Sens interdit"},
                                                  {279, "Objets suspects"},
                                                  {200, "Planning"},
                                                  {131, "Page web"},
                                                  {276, "Envoyer"},
                                                  {15, "Quitter"}};
  for (const auto& [n, t] : libelles) Libelles[n - 1] = t;
  f->AppliqueLangue();
  Reconstruit();
  TFormUtilisateur* p = Ouvre(4);
  ASSERT_NE(p, nullptr);
  // Gives the event loop time to lay out and paint the page before it is captured.
  QTest::qWait(20);
  if (pngPage != nullptr) f->grab().save(QString::fromLocal8Bit(pngPage));
  if (pngMenu != nullptr) {
    TArbreReglage* arbre = Arbre();
    QTreeWidgetItem* camera = arbre->Element(Noeud("CAMERA", 8, "CAMERA"));
    f->TreeViewRec->scrollToItem(camera);
    const QPoint point = f->TreeViewRec->visualItemRect(camera).center();
    // The menu of the camera item, the users page staying open behind it.
    MenusArbre(f)->ChoisitMenuContextuel(camera);
    MenusArbre(f)->MontreMenuContextuel(point);
    ASSERT_TRUE(f->PopupMenuCam->isVisible());
    // Grabbing the window leaves out its popup menus, which are separate top-level windows. Each
    // menu is therefore grabbed by itself and painted onto this image.
    QPixmap image = f->grab();
    QPainter peintre(&image);
    // A popup's position is in screen coordinates and has to be mapped back to the window before
    // it can serve as a place in the picture.
    peintre.drawPixmap(f->mapFromGlobal(f->PopupMenuCam->pos()), f->PopupMenuCam->grab());
    // The object sub-menus of "Fichier", beside it.
    f->MenuFichier->popup(f->mapToGlobal(QPoint(330, 20)));
    peintre.drawPixmap(QPoint(330, 20), f->MenuFichier->grab());
    f->MenuCamera->popup(f->mapToGlobal(QPoint(330 + f->MenuFichier->width(), 40)));
    peintre.drawPixmap(QPoint(330 + f->MenuFichier->width(), 40), f->MenuCamera->grab());
    // The painter must let go of the pixmap before it is saved.
    peintre.end();
    image.save(QString::fromLocal8Bit(pngMenu));
    // The menus are closed here so that no popup stays open once the test ends.
    f->PopupMenuCam->hide();
    f->MenuCamera->hide();
    f->MenuFichier->hide();
  }
}

}  // namespace
