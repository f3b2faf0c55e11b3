// The object commands: additions, deletions with their references, screens and the camera
// duplication, driven through the window's menu items.
#include <QRegularExpression>
#include <QTreeWidget>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/dialogs/messagebox.h"
#include "suite/deferred_actions.h"
#include "settings/engine/engine_globals.h"
#include "settings/engine/preview_link.h"
#include "settings/window/small_dialogs.h"
#include "tests/settings/window/objects_fixture.h"

using namespace objets_tests;
using plat::dialogs::IDNO;
using plat::dialogs::IDOK;
using plat::dialogs::IDYES;
using plat::dialogs::MB_ICONEXCLAMATION;
using plat::dialogs::MB_ICONQUESTION;
using plat::dialogs::MB_OK;
using plat::dialogs::MB_YESNO;

namespace {

// Text and caption of the refusal in restricted mode, joined as Textes() joins them. The fixture
// names each message after its number, so these are messages 118 and 119.
constexpr const char* kInterdite = "M118|M119";

class Objets : public FenetreObjets {
 protected:
  // One record of every kind but screens.
  void UnDeChaque() {
    // The ten records have ten different ids, so a command that looked up the id of one kind in
    // the table of another would find nothing instead of passing by luck.
    Utilisateur(3, "anne", true);
    Camera(7, "Porte");
    Nouveau(TablePlans.ParamPlans, TablePlans.NbPlans).IdPlan = 4;
    CopyField(TablePlans.ParamPlans[0].Libelle, "Plan");
    TParamPeripherique& p =
        Nouveau(TablePeripheriques.ParamPeripheriques, TablePeripheriques.NbPeripheriques);
    p.IdPeripherique = 2;
    CopyField(p.Libelle, "IO");
    Nouveau(TableTelecommandes.ParamTelecommandes, TableTelecommandes.NbTelecommandes)
        .IdTelecommande = 5;
    Nouveau(TableDestinataires.ParamDestinataires, TableDestinataires.NbDestinataires)
        .IdDestinataire = 6;
    Nouveau(TableAlarmes.ParamAlarmes, TableAlarmes.NbAlarmes).IdAlarme = 8;
    Nouveau(TableCaisses.ParamCaisses, TableCaisses.NbCaisses).IdCaisse = 9;
    Nouveau(TableAcces.ParamAcces, TableAcces.NbAcces).IdAcces = 10;
    Nouveau(TableMesures.ParamMesures, TableMesures.NbMesures).IdMesures = 11;
    // The records were put straight into the tables, so the tree has no items for them until it is
    // rebuilt.
    Reconstruit();
  }
};

TEST_F(Objets, AddingGivesEveryKindANewRecordAndSelectsIt) {
  struct Cas {
    // Pointers to members let one table describe the items without a window at hand; they are
    // applied to f inside the loop.
    QAction* TFormReglage::*Menu;
    QAction* TFormReglage::*Contexte;
    std::int32_t* Nombre;
    // The tables start empty, so the two additions get the ids 1 and 2 and the second is the one
    // selected. Recipients and alarms share the property ENVOIALARME and differ only by their
    // object.
    const char* Selection;  // of the second addition
  };
  const Cas cas[] = {
      {&TFormReglage::MenuUtilAjout, &TFormReglage::MenuUtilisateursAjouter,
       &TableUtilisateurs.NbUtilisateurs, "UTILISATEUR/2/SETUP"},
      {&TFormReglage::MenuCameraAjout, &TFormReglage::MenuCamAjouter, &TableCameras.NbCameras,
       "CAMERA/2/SETUP"},
      {&TFormReglage::MenuPlanAjout, &TFormReglage::MenuPlanAjouter, &TablePlans.NbPlans,
       "PLAN/2/SETUP"},
      {&TFormReglage::MenuPeriphAjout, &TFormReglage::MenuPeriphAjouter,
       &TablePeripheriques.NbPeripheriques, "PERIPHERIQUE/2/SETUP"},
      {&TFormReglage::MenuTCdeAjout, &TFormReglage::PopMenuTCdeAjouter,
       &TableTelecommandes.NbTelecommandes, "TELECOMMANDE/2/SETUP"},
      {&TFormReglage::MenuDestinatairesAjout, &TFormReglage::MenuDestAjt,
       &TableDestinataires.NbDestinataires, "ENVOIALARME/2/DESTINATAIRE"},
      {&TFormReglage::MenuAlarmesAjout, &TFormReglage::MenuAlarmeAjt, &TableAlarmes.NbAlarmes,
       "ENVOIALARME/2/ACTION"},
      {&TFormReglage::MenuCaisseAjout, &TFormReglage::MenuCaisseAjouter, &TableCaisses.NbCaisses,
       "CAISSE/2/SETUP"},
      {&TFormReglage::MenuAccesAjout, &TFormReglage::PopupMenuAccesAjouter, &TableAcces.NbAcces,
       "ACCES/2/SETUP"},
      {&TFormReglage::MenuMesuresAjouter, &TFormReglage::PopupMenuMesuresAjouter,
       &TableMesures.NbMesures, "MESURES/2/SETUP"},
  };
  for (const Cas& c : cas) {
    // Cleared for each kind, otherwise the flag set by the first kind would hide a later command
    // that forgets it.
    ConfigModifiee = false;
    (f->*c.Menu)->trigger();
    (f->*c.Contexte)->trigger();  // the context menu's twin runs the same command
    EXPECT_EQ(*c.Nombre, 2) << c.Selection;
    EXPECT_EQ(Selection(), c.Selection);
    EXPECT_TRUE(ConfigModifiee) << c.Selection;
  }
  EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(Objets, ANewCameraGoesToEveryAdministrator) {
  Utilisateur(3, "anne", true);
  Utilisateur(4, "paul", false);
  f->MenuCameraAjout->trigger();
  ASSERT_EQ(TableCameras.NbCameras, 1);
  // The id of a camera is at offset 4 of its record. The camera entries of a user start at offset
  // 73, with the id first and the rights after it, so 77 is the first right of the first entry.
  // The user without administration rights must keep an empty entry.
  const std::uint32_t id = U32(&TableCameras.ParamCameras[0], 4);
  EXPECT_EQ(U32(&TableUtilisateurs.ParamUtilisateurs[0], 73), id);
  EXPECT_EQ(U8(&TableUtilisateurs.ParamUtilisateurs[0], 77), 1);  // first right of the entry
  EXPECT_EQ(U32(&TableUtilisateurs.ParamUtilisateurs[1], 73), 0u);
}

TEST_F(Objets, FullTablesAndRestrictedModeRefuseTheCommands) {
  // Fills both tables to their limit of 100 records, so the next addition of either kind has no
  // place left.
  for (int i = 0; i < 100; ++i) {
    Nouveau(TableTelecommandes.ParamTelecommandes, TableTelecommandes.NbTelecommandes)
        .IdTelecommande = static_cast<std::uint32_t>(i + 1);
    Nouveau(TablePlans.ParamPlans, TablePlans.NbPlans).IdPlan = static_cast<std::uint32_t>(i + 1);
  }
  Ok(3);
  f->MenuPlanAjout->trigger();
  EtatProgramme.ModeLimitee = true;
  // The map table is still full, yet the answer is now the restriction: for maps the mode is
  // tested before the room. The scheduled outputs take the opposite order, so their full table is
  // what gets reported.
  f->MenuPlanAjout->trigger();
  f->MenuTCdeAjout->trigger();  // a full table of scheduled outputs is told even so
  EXPECT_EQ(Textes(), (std::vector<std::string>{"M13|M18", kInterdite, "M13|M18"}));
  EXPECT_EQ(TablePlans.NbPlans, 100);
  EXPECT_FALSE(ConfigModifiee);
}

TEST_F(Objets, RestrictedModeRefusesEveryMenuItem) {
  UnDeChaque();
  EtatProgramme.ModeLimitee = true;
  std::vector<QAction*> items;
  // Gathers the entries of each submenu of the main menu, then those of the popup menus found by
  // object name. Direct entries of the main menu, which have no submenu, are left out.
  for (QAction* a : f->MenuFichier->actions()) {
    if (a->menu() != nullptr) {
      for (QAction* i : a->menu()->actions()) items.push_back(i);
    }
  }
  for (QMenu* m : f->findChildren<QMenu*>(QRegularExpression("^Popup"))) {
    for (QAction* i : m->actions()) items.push_back(i);
  }
  // Pins the number of entries. A new menu entry changes it, and the number of queued answers and
  // the number of expected boxes below must change with it.
  ASSERT_EQ(items.size(), 46u);
  Selectionne(Noeud("CAMERA", 7, "SETUP"));
  Ok(46);
  for (QAction* a : items) a->trigger();
  ASSERT_EQ(boxes.Shown().size(), 46u);
  for (const auto& b : boxes.Shown()) EXPECT_EQ(b.text + "|" + b.caption, kInterdite);
  // One record of each of the ten kinds was there at the start, so any addition or deletion that
  // got through alone would move the sum away from 10.
  EXPECT_EQ(TableUtilisateurs.NbUtilisateurs + TableCameras.NbCameras + TablePlans.NbPlans +
                TablePeripheriques.NbPeripheriques + TableTelecommandes.NbTelecommandes +
                TableDestinataires.NbDestinataires + TableAlarmes.NbAlarmes +
                TableCaisses.NbCaisses + TableAcces.NbAcces + TableMesures.NbMesures,
            10);
  EXPECT_FALSE(ConfigModifiee);
}

TEST_F(Objets, DeletingRefusesFoldersOtherKindsAndNoSelection) {
  UnDeChaque();
  struct Cas {
    QAction* TFormReglage::*Menu;
    int Noeud;  // -1: nothing selected
    const char* Texte;
  };
  // Each row selects a folder, an item of another kind or nothing. The alarm row selects a
  // recipient, which has the same property ENVOIALARME, so the object must be tested too. The
  // indexes are taken before the loop and stay usable because refused commands leave the records
  // as they are.
  const Cas cas[] = {
      {&TFormReglage::MenuUtilSuppr, Noeud("UTILISATEUR", 0, "ROOT"), "M75"},
      {&TFormReglage::MenuCameraSuppr, Noeud("CAMERA", 0, "ROOT"), "M73"},
      {&TFormReglage::MenuCameraDupliq, Noeud("PLAN", 4, "SETUP"), "M73"},
      {&TFormReglage::MenuPlanSuppr, Noeud("UTILISATEUR", 3, "SETUP"), "M76"},
      {&TFormReglage::MenuPeriphSuppr, -1, "M77"},
      {&TFormReglage::MenuTCdeSupprimer, Noeud("TELECOMMANDE", 0, "ROOT"), "M109"},
      {&TFormReglage::MenuDestinataireSuppr, Noeud("ENVOIALARME", 0, "DESTINATAIRES"), "M78"},
      {&TFormReglage::MenuAlarmesSuppr, Noeud("ENVOIALARME", 6, "DESTINATAIRE"), "M79"},
      {&TFormReglage::MenuCaisseSuppr, Noeud("ACCES", 10, "SETUP"), "M110"},
      {&TFormReglage::MenuAccesSuppr, Noeud("ACCES", 0, "ROOT"), "M111"},
      {&TFormReglage::MenuMesuresSupprimer, Noeud("CAISSE", 9, "SETUP"), "M112"},
  };
  std::vector<std::string> attendus;
  for (const Cas& c : cas) {
    if (c.Noeud < 0) {
      f->TreeViewRec->setCurrentItem(nullptr);
    } else {
      Selectionne(c.Noeud);
    }
    Ok();
    (f->*c.Menu)->trigger();
    attendus.push_back(std::string(c.Texte) + "|M12");
  }
  EXPECT_EQ(Textes(), attendus);
  // The flags are compared whole: these refusals carry no icon, unlike the confirmation of a
  // deletion.
  for (const auto& b : boxes.Shown()) EXPECT_EQ(b.flags, MB_OK);
  EXPECT_FALSE(ConfigModifiee);
}

TEST_F(Objets, UserDeletionAsksThenReselectsByPosition) {
  Utilisateur(3, "anne", true);
  Utilisateur(4, "bob", true);
  Reconstruit();
  Selectionne(Noeud("UTILISATEUR", 3, "SETUP"));
  // Answering No still rebuilds the tree, and the selection is then found again by its position.
  // With no record removed, that position gives the same user.
  boxes.Answer(IDNO);
  f->MenuUtilSuppr->trigger();
  EXPECT_EQ(TableUtilisateurs.NbUtilisateurs, 2);
  EXPECT_FALSE(ConfigModifiee);
  EXPECT_EQ(Selection(), "UTILISATEUR/3/SETUP");  // rebuilt, same place
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text + "|" + boxes.Shown()[0].caption, "M7|M8");
  EXPECT_EQ(boxes.Shown()[0].flags, MB_YESNO | MB_ICONQUESTION);

  Selectionne(Noeud("UTILISATEUR", 4, "SETUP"));
  boxes.Answer(IDYES);
  f->MenuUtilisateursSupprimer->trigger();
  EXPECT_EQ(TableUtilisateurs.NbUtilisateurs, 1);
  EXPECT_TRUE(ConfigModifiee);
  EXPECT_EQ(Selection(), "UTILISATEUR/3/SETUP");  // the last user went: the one before it
  // The freed place must be zero over its whole length, because places beyond the count are kept
  // zeroed and an addition may rely on it.
  const TParamUtilisateur vide{};
  EXPECT_EQ(std::memcmp(&TableUtilisateurs.ParamUtilisateurs[1], &vide, sizeof vide), 0);

  // The rule on the last administrator does not apply when no other user would remain. The table
  // becomes empty and the selection falls back on the folder.
  boxes.Answer(IDYES);  // the only user may go
  f->MenuUtilSuppr->trigger();
  EXPECT_EQ(TableUtilisateurs.NbUtilisateurs, 0);
  EXPECT_EQ(Selection(), "UTILISATEUR/0/ROOT");
}

TEST_F(Objets, TheLastAdministratorCannotBeDeleted) {
  Utilisateur(3, "anne", true);
  Utilisateur(4, "paul", false);
  Reconstruit();
  Selectionne(Noeud("UTILISATEUR", 3, "SETUP"));
  // The single OK is for the refusal, which comes without any confirmation. Deleting anne would
  // leave paul, who has no administration right, as the only user.
  Ok();
  f->MenuUtilSuppr->trigger();
  EXPECT_EQ(Textes(), (std::vector<std::string>{"M37|M18"}));
  EXPECT_EQ(TableUtilisateurs.NbUtilisateurs, 2);
}

TEST_F(Objets, ACameraNamedByDevicesStays) {
  Camera(7, "Porte");
  for (const char* libelle : {"IO 1", "Autre", "IO 2"}) {
    TParamPeripherique& p =
        Nouveau(TablePeripheriques.ParamPeripheriques, TablePeripheriques.NbPeripheriques);
    p.IdPeripherique = static_cast<std::uint32_t>(TablePeripheriques.NbPeripheriques);
    CopyField(p.Libelle, libelle);
    // Two devices name camera 7 and the middle one names camera 8, so the message must skip it and
    // list IO 1 and IO 2 in table order.
    p.IdCamera = std::string(libelle) == "Autre" ? 8 : 7;
  }
  Reconstruit();
  Selectionne(Noeud("CAMERA", 7, "SENSOR"));  // a page item of the camera
  Ok();
  f->MenuCamSupprimer->trigger();
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "M115\r\nM116\r\nIO 1\r\nIO 2\r\n");
  EXPECT_EQ(boxes.Shown()[0].caption, "M117");
  EXPECT_EQ(boxes.Shown()[0].flags, MB_OK | MB_ICONEXCLAMATION);
  EXPECT_EQ(TableCameras.NbCameras, 1);
  // The refusal comes before the preview is stopped, so a camera that stays is not disconnected.
  EXPECT_TRUE(Deconnexions().empty());
}

TEST_F(Objets, CameraDeletionClearsEveryReference) {
  TParamEnregistreur& e = TableEnregistreurs.ParamEnregistreurs[0];
  // Three channels for four cameras: 11, 12 and 5 take them all and camera 9 gets none. This is
  // what later shows a freed channel being given out again.
  e.NbVoies = 3;
  Camera(11, "Parking");
  Camera(12, "Quai");
  TParamCamera& entree = Camera(5, "Entree");
  CopyField(entree.RepStockage, "c:\\stock\\entree");
  Camera(9, "Sans voie");
  // The channel list starts at offset 83 of the recorder with four bytes per channel, so channel 3
  // is at 83 + 8 = 91.
  PoseU32(&e, 83 + 0, 11);
  PoseU32(&e, 83 + 4, 12);
  PoseU32(&e, 83 + 8, 5);  // channel 3
  // Screens: used screen 0 and place 50 beyond the count.
  TParamMonitoring& m = TableMonitorings.ParamMonitorings[0];
  m.NbEcrans = 1;
  m.Ecrans[0].IdEcran = 1;
  // Address of a cell in a screen: cells are 32 bytes long and start at offset 35, so cell 2
  // starts at 35 + 64 = 99. The camera id is at offset 4 of the cell.
  auto cellule = [&m](int ecran, int c) {
    return reinterpret_cast<unsigned char*>(&m.Ecrans[ecran]) + 35 + 32 * c;
  };
  // Cell 2 shows the camera to be deleted and must lose both values; cell 3 shows camera 11 and
  // must keep it.
  PoseU32(cellule(0, 2), 0, 1);
  PoseU32(cellule(0, 2), 4, 5);
  PoseU32(cellule(0, 3), 0, 1);
  PoseU32(cellule(0, 3), 4, 11);
  // Screen 50 lies beyond the count of one screen. The cleaning must reach it too, otherwise an
  // old reference could come back when the place is used again.
  PoseU32(cellule(50, 0), 4, 5);
  // A map: the camera at the 16th camera icon and the 50th button; a map button with the
  // same id stays.
  TParamPlan& p = Nouveau(TablePlans.ParamPlans, TablePlans.NbPlans);
  p.IdPlan = 1;
  // The camera icons are counted at offset 291 and follow from 295, 36 bytes each, with the camera
  // id at +8. Only the last of the 16 names camera 5, so the search must go through to the end;
  // the count then falls to 15.
  PoseU32(&p, 291, 16);
  for (int k = 0; k < 16; ++k) PoseU32(&p, 295 + 36 * k + 8, k == 15 ? 5 : 11);
  // The buttons are counted at offset 2111 and follow from 2115, 53 bytes each, with an id at +8
  // and its kind at +12.
  PoseU32(&p, 2111, 50);
  for (int k = 0; k < 50; ++k) {
    PoseU32(&p, 2115 + 53 * k + 8, 5);
    // Buttons 10 and 49 both hold the id 5, but 10 is of kind 1, a map, and 49 of kind 2, a
    // camera. Only button 49 may go, bringing the count to 49. The others get the id 30, which
    // matches nothing deleted here.
    p.Boutons[k].TypeAction = k == 10 ? 1 : (k == 49 ? 2 : 1);
    if (k != 10 && k != 49) PoseU32(&p, 2115 + 53 * k + 8, 30);
  }
  TParamUtilisateur& u = Utilisateur(3, "anne", true);
  // The entries are 28 bytes apart and hold 5, 11, 5. Both entries of camera 5 must go and the one
  // between them move to the front, leaving 11, 0, 0.
  PoseU32(&u, 73, 5);
  PoseU32(&u, 73 + 28, 11);
  PoseU32(&u, 73 + 56, 5);
  TParamAlarme& a = Nouveau(TableAlarmes.ParamAlarmes, TableAlarmes.NbAlarmes);
  a.IdAlarme = 1;
  // The list 5, 9, 5, 11 with a count of 4 must become 9, 11 with a count of 2. The deleted camera
  // is there twice, so stopping at the first match would leave one reference behind.
  for (int k = 0; k < 4; ++k) PoseU32(&a, 719 + 4 * k, std::vector<std::uint32_t>{5, 9, 5, 11}[k]);
  PoseU32(&a, 2011, 4);
  TParamDestinataire& d =
      Nouveau(TableDestinataires.ParamDestinataires, TableDestinataires.NbDestinataires);
  d.IdDestinataire = 1;
  // These three values belong to one camera reference of the recipient. After the deletion the
  // first two are zero, while the third goes from 60 to 5 and not to zero.
  PoseU32(&d, 356, 5);
  PoseU32(&d, 360, 3);
  PoseU32(&d, 364, 60);
  TParamCaisse& c = Nouveau(TableCaisses.ParamCaisses, TableCaisses.NbCaisses);
  c.IdCaisse = 1;
  // The till puts the deleted camera first and the measures record below puts it last, so closing
  // the gap is tested at both ends of a list of two. The access record holds it alone and must end
  // with a count of zero.
  PoseU32(&c, 73, 2);
  PoseU32(&c, 77, 5);
  PoseU32(&c, 81, 11);
  TParamAcces& ac = Nouveau(TableAcces.ParamAcces, TableAcces.NbAcces);
  ac.IdAcces = 1;
  PoseU32(&ac, 29, 1);
  PoseU32(&ac, 33, 5);
  TParamMesures& me = Nouveau(TableMesures.ParamMesures, TableMesures.NbMesures);
  me.IdMesures = 1;
  PoseU32(&me, 29, 2);
  PoseU32(&me, 33, 11);
  PoseU32(&me, 37, 5);
  // The reference image and the bitmap are named after the label of the camera. Quai.bmp belongs
  // to another camera and shows that only the files of the deleted one are removed.
  inst.WriteFile("DONNEES/Entree.ref", "r");
  inst.WriteFile("DONNEES/Entree.bmp", "b");
  inst.WriteFile("DONNEES/Quai.bmp", "q");
  Reconstruit();

  // No at the second question: nothing changes and the tree is left as it is.
  Selectionne(Noeud("CAMERA", 5, "CAMERA"));
  // A rebuilt tree would hold new items, so finding the same pointer after the second No shows
  // that the tree was not rebuilt. The user deletion behaves differently and rebuilds after a No.
  QTreeWidgetItem* avant = f->TreeViewRec->currentItem();
  boxes.Answer(IDYES);
  boxes.Answer(IDNO);
  f->MenuCameraSuppr->trigger();
  EXPECT_EQ(TableCameras.NbCameras, 4);
  EXPECT_EQ(f->TreeViewRec->currentItem(), avant);
  EXPECT_EQ(Textes(), (std::vector<std::string>{"M7|M8", "M74|M8"}));

  // Taken before the deletion: camera 9 follows camera 5 in the table, so its item should move
  // into this very place.
  const int position = Arbre()->IndexSelection();
  boxes.Answer(IDYES);
  boxes.Answer(IDYES);
  f->MenuCameraSuppr->trigger();
  ASSERT_EQ(TableCameras.NbCameras, 3);
  // The list was empty before this test and holds 5 once, so the attempt given up at the second
  // question did not stop the preview.
  EXPECT_EQ(Deconnexions(), (std::vector<std::int32_t>{5}));
  EXPECT_EQ(U32(&TableCameras.ParamCameras[2], 4), 9u);  // the later records moved up
  EXPECT_EQ(U32(&TableCameras.ParamCameras[3], 4), 0u);
  // Channel 3 was freed, then given to the camera that had none.
  EXPECT_EQ(U32(&e, 83 + 8), 9u);
  EXPECT_EQ(U32(cellule(0, 2), 0), 0u);
  EXPECT_EQ(U32(cellule(0, 2), 4), 0u);
  EXPECT_EQ(U32(cellule(0, 3), 4), 11u);
  EXPECT_EQ(U32(cellule(50, 0), 4), 0u);
  // From here each list is checked in the same way: the count goes down, the remaining entries
  // close the gap and the freed places are zero.
  EXPECT_EQ(U32(&p, 291), 15u);
  EXPECT_EQ(U32(&p, 295 + 36 * 15 + 8), 0u);
  EXPECT_EQ(U32(&p, 295 + 36 * 14 + 8), 11u);
  EXPECT_EQ(U32(&p, 2111), 49u);
  EXPECT_EQ(U32(&p, 2115 + 53 * 10 + 8), 5u);  // a map button of the same id
  EXPECT_EQ(U8(&p, 2115 + 53 * 10 + 12), 1);
  EXPECT_EQ(U32(&p, 2115 + 53 * 49 + 8), 0u);
  EXPECT_EQ(U32(&u, 73), 11u);
  EXPECT_EQ(U32(&u, 73 + 28), 0u);
  EXPECT_EQ(U32(&u, 73 + 56), 0u);
  EXPECT_EQ(U32(&a, 2011), 2u);
  EXPECT_EQ(U32(&a, 719), 9u);
  EXPECT_EQ(U32(&a, 723), 11u);
  EXPECT_EQ(U32(&a, 727), 0u);
  EXPECT_EQ(U32(&d, 356), 0u);
  EXPECT_EQ(U32(&d, 360), 0u);
  EXPECT_EQ(U32(&d, 364), 5u);
  EXPECT_EQ(U32(&c, 73), 1u);
  EXPECT_EQ(U32(&c, 77), 11u);
  EXPECT_EQ(U32(&ac, 29), 0u);
  EXPECT_EQ(U32(&ac, 33), 0u);
  EXPECT_EQ(U32(&me, 29), 1u);
  EXPECT_EQ(U32(&me, 33), 11u);
  EXPECT_FALSE(inst.Exists("DONNEES/Entree.ref"));
  EXPECT_FALSE(inst.Exists("DONNEES/Entree.bmp"));
  EXPECT_TRUE(inst.Exists("DONNEES/Quai.bmp"));
  // The storage folder is not deleted at once. It is queued in the pending list as an action to be
  // carried out later.
  EXPECT_EQ(testing_support::ReadAll(CheminActionsDiffereesTemp()),
            "RemoveDir\tc:\\stock\\entree\n");
  EXPECT_TRUE(ConfigModifiee);
  EXPECT_EQ(Arbre()->IndexSelection(), position);  // the next camera's item
  EXPECT_EQ(Selection(), "CAMERA/9/CAMERA");
}

TEST_F(Objets, DeviceDeletionClearsItsReferences) {
  TParamCamera& c = Camera(7, "Porte");
  // The camera holds the id of its device at 10525 and an address from 10529; the nine bytes
  // copied include the terminator. The deletion must empty both and bring the two bytes at 10570
  // and 10571 to 1, from 3 and from 0.
  PoseU32(&c, 10525, 2);
  std::memcpy(reinterpret_cast<char*>(&c) + 10529, "10.1.1.1", 9);
  reinterpret_cast<unsigned char*>(&c)[10570] = 3;
  reinterpret_cast<unsigned char*>(&c)[10571] = 0;
  TParamPeripherique& io =
      Nouveau(TablePeripheriques.ParamPeripheriques, TablePeripheriques.NbPeripheriques);
  io.IdPeripherique = 2;
  TParamPlan& p = Nouveau(TablePlans.ParamPlans, TablePlans.NbPlans);
  p.IdPlan = 1;
  // The map has two device lists: one counted at 871 with entries of 41 bytes from 875, the other
  // counted at 1531 with entries from 1535. The first holds devices 2 and 3 and must keep 3 in
  // front; the second holds only 2 and must end empty.
  PoseU32(&p, 871, 2);
  PoseU32(&p, 875 + 8, 2);
  PoseU32(&p, 875 + 41 + 8, 3);
  PoseU32(&p, 1531, 1);
  PoseU32(&p, 1535 + 8, 2);
  TParamAlarme& a = Nouveau(TableAlarmes.ParamAlarmes, TableAlarmes.NbAlarmes);
  a.IdAlarme = 1;
  // The alarm entries are pairs of eight bytes, (2, 4) and (3, 1), with their count at 2015.
  // Removing device 2 moves the second pair to the front, so 1120 reads 3 and 1128 reads 0.
  PoseU32(&a, 1120, 2);
  PoseU32(&a, 1124, 4);
  PoseU32(&a, 1128, 3);
  PoseU32(&a, 1132, 1);
  PoseU32(&a, 2015, 2);
  TParamDestinataire& d =
      Nouveau(TableDestinataires.ParamDestinataires, TableDestinataires.NbDestinataires);
  d.IdDestinataire = 1;
  // The last of these four values is not cleared with the others: it goes from 30 to 2 when the
  // device is deleted.
  PoseU32(&d, 340, 2);
  PoseU32(&d, 344, 3);
  PoseU32(&d, 348, 1);
  PoseU32(&d, 352, 30);
  Reconstruit();
  Selectionne(Noeud("PERIPHERIQUE", 2, "SETUP"));
  boxes.Answer(IDYES);
  f->MenuPeriphSupprimer->trigger();
  EXPECT_EQ(TablePeripheriques.NbPeripheriques, 0);
  EXPECT_EQ(U32(&c, 10525), 0u);
  EXPECT_EQ(Texte(&c, 10529), "");
  EXPECT_EQ(U8(&c, 10570), 1);
  EXPECT_EQ(U8(&c, 10571), 1);
  EXPECT_EQ(U32(&p, 871), 1u);
  EXPECT_EQ(U32(&p, 875 + 8), 3u);
  EXPECT_EQ(U32(&p, 1531), 0u);
  EXPECT_EQ(U32(&p, 1535 + 8), 0u);
  EXPECT_EQ(U32(&a, 2015), 1u);
  EXPECT_EQ(U32(&a, 1120), 3u);
  EXPECT_EQ(U32(&a, 1128), 0u);
  EXPECT_EQ(U32(&d, 340), 0u);
  EXPECT_EQ(U32(&d, 344), 0u);
  EXPECT_EQ(U32(&d, 348), 0u);
  EXPECT_EQ(U32(&d, 352), 2u);
  // The Id part is empty because the folder of the devices carries no number, unlike those of the
  // users and the maps, which carry 0.
  EXPECT_EQ(Selection(), "PERIPHERIQUE//ROOT");  // no device left: the folder
}

TEST_F(Objets, MapAndRecipientDeletionsClearTheirReferences) {
  for (std::uint32_t id : {4u, 5u}) {
    TParamPlan& p = Nouveau(TablePlans.ParamPlans, TablePlans.NbPlans);
    p.IdPlan = id;
  }
  // The second map names both a camera 4 and a map 4. The number is the same, so only the kind of
  // the button can decide which reference goes.
  TParamPlan& autre = TablePlans.ParamPlans[1];
  PoseU32(&autre, 2111, 2);
  PoseU32(&autre, 2115 + 8, 4);  // camera 4 (kind 2) stays
  autre.Boutons[0].TypeAction = 2;
  PoseU32(&autre, 2115 + 53 + 8, 4);  // map 4 goes
  autre.Boutons[1].TypeAction = 1;
  TParamMonitoring& m = TableMonitorings.ParamMonitorings[0];
  m.NbEcrans = 1;
  // Cell 5 of the first screen, with the map id at offset 8 of the cell, next to the camera id at
  // offset 4.
  PoseU32(reinterpret_cast<unsigned char*>(&m.Ecrans[0]) + 35 + 32 * 5, 8, 4);
  for (std::uint32_t id : {6u, 8u})
    Nouveau(TableDestinataires.ParamDestinataires, TableDestinataires.NbDestinataires)
        .IdDestinataire = id;
  TParamAlarme& a = Nouveau(TableAlarmes.ParamAlarmes, TableAlarmes.NbAlarmes);
  a.IdAlarme = 1;
  // The recipients of the alarm start at offset 1931 with four bytes each, and their count is at
  // 2019. Deleting recipient 6 must leave 8 in front and a count of 1.
  PoseU32(&a, 1931, 6);
  PoseU32(&a, 1935, 8);
  PoseU32(&a, 2019, 2);
  Reconstruit();

  Selectionne(Noeud("PLAN", 4, "SETUP"));
  boxes.Answer(IDYES);
  f->MenuPlanSuppr->trigger();
  ASSERT_EQ(TablePlans.NbPlans, 1);
  // Map 5 was at place 1 and has moved to place 0, so it is read from there and no longer through
  // the reference autre.
  const TParamPlan& reste = TablePlans.ParamPlans[0];
  EXPECT_EQ(U32(&reste, 0), 5u);
  EXPECT_EQ(U32(&reste, 2111), 1u);
  EXPECT_EQ(U32(&reste, 2115 + 8), 4u);
  EXPECT_EQ(U32(&reste, 2115 + 53 + 8), 0u);
  EXPECT_EQ(U32(reinterpret_cast<unsigned char*>(&m.Ecrans[0]) + 35 + 32 * 5, 8), 0u);

  Selectionne(Noeud("ENVOIALARME", 6, "DESTINATAIRE"));
  boxes.Answer(IDYES);
  f->MenuDestSuppr->trigger();
  EXPECT_EQ(TableDestinataires.NbDestinataires, 1);
  EXPECT_EQ(U32(&a, 2019), 1u);
  EXPECT_EQ(U32(&a, 1931), 8u);
  EXPECT_EQ(U32(&a, 1935), 0u);
}

// A monitoring page that only keeps its ids.
class PageMonitoring : public plat::Form {
 public:
  explicit PageMonitoring(QWidget* owner) : plat::Form(owner) {}
  std::int32_t IdMonitoring = 0;
  std::int32_t IdEcran = 0;
  std::uint8_t Modifie = 0;
  void ChargeSaisie() {}
  // Accepts every input, so the page cannot hold back a change of selection or the deletion of its
  // screen.
  bool ValideSaisie(bool) { return true; }
  void MajEtatSaisie() {}

 protected:
  void FormClose(plat::CloseAction& action) override { action = plat::CloseAction::Free; }
};

TEST_F(Objets, ScreensNeedASiteAndTheirOpenPage) {
  // One answer for each of the two refusals of this test: no site chosen, then the page of the
  // screen not open.
  Ok(2);
  f->MenuMonitorAjout->trigger();  // no monitoring item opened yet
  EXPECT_EQ(Textes(), (std::vector<std::string>{"M82|M18"}));
  EXPECT_EQ(TableMonitorings.ParamMonitorings[0].NbEcrans, 0);

  Selectionne(Noeud("MONITORING", 1, "ROOT"));  // the folder's Id names the site
  f->MenuAjouterEcran->trigger();
  ASSERT_EQ(TableMonitorings.ParamMonitorings[0].NbEcrans, 1);
  const std::uint32_t id = TableMonitorings.ParamMonitorings[0].Ecrans[0].IdEcran;
  EXPECT_GT(id, 0u);
  // The Id of a screen item joins the site and the screen with a tab, so the first screen of site
  // 1 is looked up by a text and not by a single number.
  EXPECT_EQ(Selection(), "MONITORING/1\t" + std::to_string(id) + "/ECRAN");
  EXPECT_TRUE(ConfigModifiee);

  // The new screen is selected, but no page kind is registered yet, so there is no open page to
  // take the screen from and the command refuses.
  f->MenuMonitorSuppr->trigger();  // its page is not open
  EXPECT_EQ(Textes().back(), "M11|M12");
  EXPECT_EQ(TableMonitorings.ParamMonitorings[0].NbEcrans, 1);

  // Registered only now, after the refusal above. The function copies the two parts of the opened
  // item, site first and screen second, into the page.
  EnregistrePage(ProtocolePage<PageMonitoring>({.Propriete = "MONITORING", .Objets = {"ECRAN"}},
                                               [](PageMonitoring* p, const TNoeudOuvert& n) {
                                                 p->IdMonitoring = n.Premier;
                                                 p->IdEcran = n.Second;
                                               }));
  Nouveau(TableDestinataires.ParamDestinataires, TableDestinataires.NbDestinataires)
      .IdDestinataire = 1;
  // The recipient names the screen at offset 369. The deletion must set this back to zero.
  PoseU32(&TableDestinataires.ParamDestinataires[0], 369, id);
  Reconstruit();
  // Selecting another item first makes the next selection a real change. Qt signals no change when
  // the current item is set again, and the page would then not open.
  Selectionne(Noeud("UTILISATEUR", 0, "ROOT"));
  Selectionne(Arbre()->ChercheNoeudPropriete("MONITORING", "1\t" + std::to_string(id), "ECRAN"));
  ASSERT_TRUE(PagesOuvertes.Ouverte<PageMonitoring>());
  EXPECT_EQ(PagesOuvertes.Page<PageMonitoring>()->IdEcran, static_cast<std::int32_t>(id));
  boxes.Answer(IDYES);
  f->MenuSupprimerEcran->trigger();
  EXPECT_EQ(TableMonitorings.ParamMonitorings[0].NbEcrans, 0);
  // The plus makes a plain copy of the value: EXPECT_EQ takes its arguments by reference, which a
  // field inside a packed record may not allow.
  EXPECT_EQ(+TableMonitorings.ParamMonitorings[0].Ecrans[0].IdEcran, 0u);
  EXPECT_EQ(U32(&TableDestinataires.ParamDestinataires[0], 369), 0u);
  EXPECT_EQ(Selection(), "MONITORING/1/ROOT");
  RetirePage<PageMonitoring>();
}

class Duplication : public Objets {
 protected:
  // Stands in for the dialog that asks for the number of copies. It leaves the number in
  // NbDuplications, where the command picks it up, and counts its calls so that a test can tell
  // whether the dialog was reached.
  void Demande(int copies) {
    f->Modules().DemandeNbDuplications = [this, copies](TFormReglage*) {
      ++demandes;
      NbDuplications = copies;
    };
  }
  void OuvreCamera(std::int32_t id) {
    Reconstruit();
    Selectionne(Noeud("CAMERA", id, "SETUP"));
    // The duplication works on the current camera, so the selection must really have made it
    // current. A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_EQ(f->IdCameraCourante, id);
  }
  int demandes = 0;
};

TEST_F(Duplication, CopiesTakeFreeNamesChannelsAndStorage) {
  Utilisateur(3, "anne", true);
  TParamCamera& source = Camera(7, "CAM 1");
  CopyField(source.Login, "root");
  source.Ptz = 1;
  // Holds the first candidate name in lower case. The copies must start at (002), which shows that
  // names are compared without regard to case.
  Camera(8, "cam 1(001)");
  // Channels 2 and 3 belong to cameras 7 and 8, so the first copy, camera 9, takes channel 1 and
  // the second, camera 10, stays without one. The storage paths checked below are therefore built
  // with channel 1 and then with 0.
  TableEnregistreurs.ParamEnregistreurs[0].NbVoies = 3;  // channel 1 free for the first copy only
  PoseU32(&TableEnregistreurs.ParamEnregistreurs[0], 83 + 4, 7);
  PoseU32(&TableEnregistreurs.ParamEnregistreurs[0], 83 + 8, 8);
  OuvreCamera(7);
  Demande(2);
  Ok();
  f->MenuCamDupliquer->trigger();
  ASSERT_EQ(TableCameras.NbCameras, 4);
  EXPECT_EQ(Texte(&TableCameras.ParamCameras[2], 8), "CAM 1(002)");
  EXPECT_EQ(Texte(&TableCameras.ParamCameras[3], 8), "CAM 1(003)");
  EXPECT_EQ(U32(&TableCameras.ParamCameras[2], 4), 9u);
  EXPECT_EQ(U32(&TableCameras.ParamCameras[3], 4), 10u);
  EXPECT_EQ(Texte(&TableCameras.ParamCameras[3], 92), "root");  // the rest is the source's
  EXPECT_EQ(U8(&TableCameras.ParamCameras[3], 412), 1);
  EXPECT_EQ(U32(&TableEnregistreurs.ParamEnregistreurs[0], 83), 9u);
  EXPECT_EQ(Texte(&TableCameras.ParamCameras[2], 156),
            CheminStockageCamera(2, 0, 1, "", "CAM 1(002)", "CAM 1(002)"));
  EXPECT_EQ(Texte(&TableCameras.ParamCameras[3], 156),
            CheminStockageCamera(3, 0, 0, "", "CAM 1(003)", "CAM 1(003)"));
  // Administrators get the copies.
  EXPECT_EQ(U32(&TableUtilisateurs.ParamUtilisateurs[0], 73), 9u);
  EXPECT_EQ(U32(&TableUtilisateurs.ParamUtilisateurs[0], 73 + 28), 10u);
  EXPECT_EQ(Textes(), (std::vector<std::string>{"M16|L282"}));
  EXPECT_TRUE(ConfigModifiee);
}

TEST_F(Duplication, ALongLabelKeepsItsFirstFifteenCharacters) {
  // The label is split after the escape because the next letter, e, is also a hexadecimal digit
  // and would be read as part of it. It has 17 characters; the first 15 end at "principa", and the
  // suffix (001) brings the copy to 20.
  Camera(7,
         "Entr\xE9"
         "e principale");
  OuvreCamera(7);
  Demande(1);
  Ok();
  f->MenuCameraDupliq->trigger();
  ASSERT_EQ(TableCameras.NbCameras, 2);
  EXPECT_EQ(Texte(&TableCameras.ParamCameras[1], 8),
            "Entr\xE9"
            "e principa(001)");
}

TEST_F(Duplication, TheHundredCameraLimitCutsTheCopies) {
  // With 98 cameras in place, only 2 of the 5 copies asked for fit under the limit of 100, which
  // is the number the question must announce.
  for (int i = 0; i < 98; ++i) Camera(i + 1, plat::text::Format("C%02d", i).c_str());
  OuvreCamera(1);
  Demande(5);
  boxes.Answer(IDYES);
  // The language file's texts hold the places of the counts.
  Messages[113 - 1] = "%d camera(s) maximum";
  Messages[114 - 1] =
      "%d camera(s) maximum atteint, %d duplication(s) possible(s) seulement. Voulez-vous "
      "poursuivre ?";
  // One answer for the end of the duplication and one for the refusal of the second command.
  Ok(2);
  f->MenuCamDupliquer->trigger();
  EXPECT_EQ(TableCameras.NbCameras, 100);
  ASSERT_GE(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text,
            "100 camera(s) maximum atteint, 2 duplication(s) possible(s) seulement. Voulez-vous "
            "poursuivre ?");
  EXPECT_EQ(boxes.Shown()[0].caption, "M13");
  EXPECT_EQ(boxes.Shown()[0].flags, MB_YESNO);

  // The limit is tested before the number of copies is asked for, so the counter of dialogs stays
  // at 1.
  f->MenuCamDupliquer->trigger();  // full now: no dialog
  EXPECT_EQ(Textes().back(), "100 camera(s) maximum|M13");
  EXPECT_EQ(demandes, 1);
}

TEST_F(Duplication, NoAtTheLimitQuestionChangesNothing) {
  // One place is left for three copies, so the question is asked. No must give up the whole
  // command rather than make the single copy that fits.
  for (int i = 0; i < 99; ++i) Camera(i + 1, plat::text::Format("C%02d", i).c_str());
  OuvreCamera(1);
  Demande(3);
  boxes.Answer(IDNO);
  ConfigModifiee = false;
  f->MenuCamDupliquer->trigger();
  EXPECT_EQ(TableCameras.NbCameras, 99);
  EXPECT_FALSE(ConfigModifiee);
}

TEST_F(Duplication, AFailingCopyKeepsTheCopiesMade) {
  Camera(7, "Porte");
  OuvreCamera(7);
  Demande(3);
  int n = 0;
  // The hook runs before each copy is added, and its second call throws. One copy has been made by
  // then, so the table holds the source and that copy, and the third is not tried.
  f->Modules().AvantModification = [&n](const char*) {
    if (++n == 2) throw std::runtime_error("disque");
  };
  QTreeWidgetItem* avant = f->TreeViewRec->currentItem();
  Ok();
  f->MenuCameraDupliq->trigger();
  EXPECT_EQ(TableCameras.NbCameras, 2);
  // The failure has its own message, M17 in place of M16, while the flag stays set because the
  // first copy remains to be saved.
  EXPECT_EQ(Textes(), (std::vector<std::string>{"M17|L282"}));
  EXPECT_EQ(f->TreeViewRec->currentItem(), avant);  // not rebuilt
  EXPECT_TRUE(ConfigModifiee);
}

TEST_F(Objets, AnExceptionInADeletionIsReportedAndTheTreeRebuilt) {
  UnDeChaque();
  Selectionne(Noeud("PLAN", 4, "SETUP"));
  // Throws after the confirmation but before the record is removed. The map therefore stays in its
  // table, while the flag is set all the same.
  f->Modules().AvantModification = [](const char*) { throw std::runtime_error("panne"); };
  boxes.Answer(IDYES);
  f->MenuPlanSuppr->trigger();
  EXPECT_EQ(TablePlans.NbPlans, 1);
  EXPECT_TRUE(ConfigModifiee);
  bool trouve = false;
  for (const std::string& l : f->MemoMessages->Lines())
    trouve |= l.find("panne") != std::string::npos;
  EXPECT_TRUE(trouve);
  // The text of the exception must reach the journal as well as the message pane checked above.
  EXPECT_TRUE(window_tests::JournalDansLOrdre({"panne"}));
  // The reselection runs as after a deletion: the record stayed, the folder is selected.
  EXPECT_EQ(Selection(), "PLAN/0/ROOT");
}

}  // namespace

namespace {

// The window's own stop of the preview is the preview link's: a camera the table does not
// hold is reported and refused, a camera it holds stops the preview slot and asks the next
// selection to connect again.
TEST_F(Objets, TheWindowsPreviewStopIsThePreviewLinks) {
  Camera(5, "Entree");
  Reconstruit();
  const TModulesReglage programme = ModulesReglageProgramme();
  // The fixture's hooks only note the camera ids, so the program's own functions replace them here
  // to test the real link between window and preview.
  f->Modules().DeconnecteCamera = programme.DeconnecteCamera;
  f->Modules().ChangeCamera = programme.ChangeCamera;
  // Both values are global and may have been changed by an earlier test, so they are set before
  // anything is stopped.
  IndiceApercu = 0;
  ReconnexionDemandee = false;
  // Id 0 is accepted and returns true without asking for a new connection, as the flag checked
  // after these two calls is still false.
  EXPECT_TRUE(f->DeconnecteCamera(0));
  EXPECT_FALSE(f->DeconnecteCamera(9));
  bool trouve = false;
  for (const std::string& l : f->MemoMessages->Lines())
    trouve = trouve || l.find("DeconnecteCamera: camera id_cam 9 introuvable") != std::string::npos;
  EXPECT_TRUE(trouve);
  EXPECT_FALSE(ReconnexionDemandee);
  EXPECT_TRUE(f->DeconnecteCamera(5));
  EXPECT_TRUE(ReconnexionDemandee);
}

}  // namespace
