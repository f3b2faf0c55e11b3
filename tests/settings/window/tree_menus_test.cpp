// The object menus and the tree's context menus, driven with mouse presses on the tree.
#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QTreeWidget>
#include <string>
#include <vector>

#include "tests/settings/window/objects_fixture.h"

using namespace objets_tests;
using plat::dialogs::IDYES;
using plat::text::FromQString;

namespace {

// Fixture for the menu tests: a case fills the tables, rebuilds the tree, turns a node number into
// a point of the viewport, presses there and reads back the popup that the press left in
// MenuContextuel.
class MenusArbreTest : public FenetreObjets {
 protected:
  // Gives the families used by the menu cases one record each, under ids that differ from family
  // to family, so a lookup that mixed up two families could not land on the right row by luck. The
  // screen is written into monitoring slot 0 instead of being appended: the "1\t12" row expected
  // by the cases needs that slot to be counted already.
  void Configuration() {
    Utilisateur(3, "anne", true);
    Camera(7, "Porte");
    TParamPeripherique& p =
        Nouveau(TablePeripheriques.ParamPeripheriques, TablePeripheriques.NbPeripheriques);
    p.IdPeripherique = 2;
    CopyField(p.Libelle, "IO");
    Nouveau(TableTelecommandes.ParamTelecommandes, TableTelecommandes.NbTelecommandes)
        .IdTelecommande = 5;
    Nouveau(TableDestinataires.ParamDestinataires, TableDestinataires.NbDestinataires)
        .IdDestinataire = 6;
    Nouveau(TableAlarmes.ParamAlarmes, TableAlarmes.NbAlarmes).IdAlarme = 8;
    Nouveau(TablePlans.ParamPlans, TablePlans.NbPlans).IdPlan = 4;
    TableMonitorings.ParamMonitorings[0].NbEcrans = 1;
    TableMonitorings.ParamMonitorings[0].Ecrans[0].IdEcran = 12;
    Nouveau(TableCaisses.ParamCaisses, TableCaisses.NbCaisses).IdCaisse = 9;
    Nouveau(TableAcces.ParamAcces, TableAcces.NbAcces).IdAcces = 10;
    Nouveau(TableMesures.ParamMesures, TableMesures.NbMesures).IdMesures = 11;
    // Has to come last: the tree shows the tables as they were at its latest build.
    Reconstruit();
  }
  // Returns the centre of node n in viewport coordinates. The rectangle is read after the
  // expanding and scrolling, since both move rows; the point is stale once the tree is rebuilt,
  // scrolled or opened further.
  QPoint Point(int n) {
    QTreeWidgetItem* item = Arbre()->Element(n);
    // ASSERT_ macros need a void function, so a missing node records a failure here and the null
    // check below returns the point (0, 0).
    EXPECT_NE(item, nullptr) << n;
    if (item == nullptr) return {};
    // Qt gives an empty rectangle for an item under a collapsed ancestor, so the whole chain of
    // parents is opened, not just the nearest one.
    for (QTreeWidgetItem* p = item->parent(); p != nullptr; p = p->parent()) p->setExpanded(true);
    f->TreeViewRec->scrollToItem(item);
    return f->TreeViewRec->visualItemRect(item).center();
  }
  // The events go to the viewport because that is the widget in which an item view receives its
  // mouse input. The release completes the click, so the next press does not start with a button
  // still held.
  void Presse(const QPoint& point, Qt::MouseButton bouton = Qt::LeftButton) {
    QTest::mousePress(f->TreeViewRec->viewport(), bouton, {}, point);
    QTest::mouseRelease(f->TreeViewRec->viewport(), bouton, {}, point);
  }
  void Presse(int n, Qt::MouseButton bouton = Qt::LeftButton) { Presse(Point(n), bouton); }
  // Gives the absence of a menu a name of its own, "aucun", so the case table can expect it like
  // any other menu.
  std::string Menu() const {
    QMenu* m = MenusArbre(f)->MenuContextuel;
    return m != nullptr ? m->objectName().toStdString() : std::string("aucun");
  }
  // Returns a node number, unlike Arbre()->Ligne, which returns the row's text. The id is passed
  // as text because a screen's id holds two numbers, as in "1\t12".
  int Ligne(const char* propriete, const std::string& id, const char* objet) const {
    return Arbre()->ChercheNoeudPropriete(propriete, id, objet);
  }
};

// The cases run one after the other on the same window, so each press has to overwrite the enabled
// state left by the one before: the users folder disables the delete items, then user 3 enables
// the same two again.
TEST_F(MenusArbreTest, ThePressedItemChoosesTheContextMenuAndItsDeleteItems) {
  Configuration();
  f->resize(1024, 1400);  // every item on screen
  struct Cas {
    const char* Propriete;
    const char* Id;
    const char* Objet;
    const char* Menu;
    bool Actif;  // the delete (and duplicate) items
    // Pointers to members, so the table can name the actions without a window; the loop resolves
    // them with f->*item.
    std::vector<QAction * TFormReglage::*> Items;
  };
  // The ids are spelled as the tree writes them: the users and cameras folders carry "0", the
  // device and access folders an empty text. The CIRCULATION case shows that a child row of a
  // camera counts as the camera itself. The last two cases have no menu, hence no items to look
  // at.
  const std::vector<Cas> cas = {
      {"UTILISATEUR",
       "0",
       "ROOT",
       "PopupMenuUtilisateurs",
       false,
       {&TFormReglage::MenuUtilisateursSupprimer, &TFormReglage::MenuUtilSuppr}},
      {"UTILISATEUR",
       "3",
       "SETUP",
       "PopupMenuUtilisateurs",
       true,
       {&TFormReglage::MenuUtilisateursSupprimer, &TFormReglage::MenuUtilSuppr}},
      {"CAMERA",
       "0",
       "ROOT",
       "PopupMenuCam",
       false,
       {&TFormReglage::MenuCamDupliquer, &TFormReglage::MenuCamSupprimer,
        &TFormReglage::MenuCameraSuppr, &TFormReglage::MenuCameraDupliq}},
      {"CAMERA",
       "7",
       "CAMERA",
       "PopupMenuCam",
       true,
       {&TFormReglage::MenuCamDupliquer, &TFormReglage::MenuCamSupprimer,
        &TFormReglage::MenuCameraSuppr, &TFormReglage::MenuCameraDupliq}},
      {"CAMERA",
       "7",
       "CIRCULATION",
       "PopupMenuCam",
       true,
       {&TFormReglage::MenuCamDupliquer, &TFormReglage::MenuCameraSuppr}},
      {"PERIPHERIQUE",
       "",
       "ROOT",
       "PopupMenuPeriph",
       false,
       {&TFormReglage::MenuPeriphSupprimer, &TFormReglage::MenuPeriphSuppr}},
      {"PERIPHERIQUE",
       "2",
       "SETUP",
       "PopupMenuPeriph",
       true,
       {&TFormReglage::MenuPeriphSupprimer, &TFormReglage::MenuPeriphSuppr}},
      {"TELECOMMANDE",
       "5",
       "SETUP",
       "PopupMenuTCde",
       true,
       {&TFormReglage::PopMenuTCdeSupprimer, &TFormReglage::MenuTCdeSupprimer}},
      {"TELECOMMANDE",
       "",
       "ROOT",
       "PopupMenuTCde",
       false,
       {&TFormReglage::PopMenuTCdeSupprimer, &TFormReglage::MenuTCdeSupprimer}},
      {"MONITORING",
       "1",
       "ROOT",
       "PopupMenuMonitoring",
       false,
       {&TFormReglage::MenuSupprimerEcran}},
      {"MONITORING",
       "1\t12",
       "ECRAN",
       "PopupMenuMonitoring",
       true,
       {&TFormReglage::MenuSupprimerEcran}},
      {"PLAN",
       "0",
       "ROOT",
       "PopupMenuPlan",
       false,
       {&TFormReglage::MenuPlanSupprimer, &TFormReglage::MenuPlanSuppr}},
      {"ENVOIALARME", "0", "DESTINATAIRES", "PopupMenuDest", false, {&TFormReglage::MenuDestSuppr}},
      {"ENVOIALARME", "6", "DESTINATAIRE", "PopupMenuDest", true, {&TFormReglage::MenuDestSuppr}},
      {"ENVOIALARME", "0", "ACTIONS", "PopupMenuAlarmes", false, {&TFormReglage::MenuAlarmeSuppr}},
      {"ENVOIALARME", "8", "ACTION", "PopupMenuAlarmes", true, {&TFormReglage::MenuAlarmeSuppr}},
      {"CAISSE",
       "9",
       "SETUP",
       "PopupMenuCaisse",
       true,
       {&TFormReglage::MenuCaisseSupprimer, &TFormReglage::MenuCaisseSuppr}},
      {"ACCES",
       "",
       "ROOT",
       "PopupMenuAcces",
       false,
       {&TFormReglage::PopupMenuAccesSupprimer, &TFormReglage::MenuAccesSuppr}},
      {"MESURES",
       "11",
       "SETUP",
       "PopupMenuMesures",
       true,
       {&TFormReglage::PopupMenuMesuresSupprimer, &TFormReglage::MenuMesuresSupprimer}},
      {"ENVOIALARME", "1", "TRANSMETTEUR", "aucun", false, {}},
      {"RECORDER", "0", "ROOT", "aucun", false, {}},
  };
  // The main-menu screen item is never touched by the choice.
  f->MenuMonitorSuppr->setEnabled(false);
  for (const Cas& c : cas) {
    const int n = Ligne(c.Propriete, c.Id, c.Objet);
    // Stops the test on a missing row, since -1 would otherwise go on to Point as a node number.
    ASSERT_GE(n, 0) << c.Propriete << "/" << c.Objet;
    Presse(n, Qt::RightButton);
    EXPECT_EQ(Menu(), c.Menu) << c.Propriete << "/" << c.Id << "/" << c.Objet;
    for (auto item : c.Items) {
      EXPECT_EQ((f->*item)->isEnabled(), c.Actif)
          << c.Propriete << "/" << c.Objet << " " << (f->*item)->objectName().toStdString();
    }
    // The press selected the item and recorded its row.
    EXPECT_EQ(Arbre()->IndexSelection(), n);
    // What is recorded is the text of the row and not its number, because numbers shift when a
    // rebuild adds or removes nodes before it.
    EXPECT_EQ(Arbre()->LigneNoeudClique, Arbre()->Ligne(n));
  }
  // The action was disabled before the loop, and the "1\t12" screen case enables its context-menu
  // counterpart. Had the press handled both, this one would now be enabled.
  EXPECT_FALSE(f->MenuMonitorSuppr->isEnabled());
  // Nothing disables an add item.
  for (QAction* a : {f->MenuCamAjouter, f->MenuCameraAjout, f->MenuUtilAjout, f->MenuDestAjt}) {
    EXPECT_TRUE(a->isEnabled());
  }
}

TEST_F(MenusArbreTest, APressOutsideTheItemsKeepsTheMenuAndTheSelection) {
  Camera(7, "Porte");
  Reconstruit();
  const int camera = Noeud("CAMERA", 7, "SETUP");
  Presse(camera);
  ASSERT_EQ(Menu(), "PopupMenuCam");
  // Three pixels above the bottom edge, below the last row as long as the tree does not fill the
  // viewport; the assertion that follows checks this before the press relies on it.
  const QPoint vide(20, f->TreeViewRec->viewport()->height() - 3);
  ASSERT_EQ(f->TreeViewRec->itemAt(vide), nullptr);
  Presse(vide);
  EXPECT_EQ(Menu(), "PopupMenuCam");
  EXPECT_EQ(Arbre()->IndexSelection(), camera);
  // The press is not ignored altogether: it drops the row recorded by the press on the camera, so
  // a later build has no clicked row to return to.
  EXPECT_TRUE(Arbre()->LigneNoeudClique.empty());
}

TEST_F(MenusArbreTest, TheClickedRowIsReselectedByTheNextBuild) {
  Configuration();
  const int plan = Noeud("PLAN", 4, "SETUP");
  Presse(plan);
  const std::string ligne = Arbre()->LigneNoeudClique;
  ASSERT_FALSE(ligne.empty());
  // Selecting from code leaves the recorded click alone. The selected folder and the clicked plan
  // now disagree, which forces the build to choose between them.
  Selectionne(Noeud("CAMERA", 0, "ROOT"));
  Reconstruit();  // no item asked: the clicked row wins
  EXPECT_EQ(Selection(), "PLAN/4/SETUP");
  EXPECT_TRUE(Arbre()->LigneNoeudClique.empty());
}

// A map page whose changes its validation refuses.
class PagePlanModifiee : public plat::Form {
 public:
  explicit PagePlanModifiee(QWidget* owner) : plat::Form(owner) {}
  // Nonzero stands for unsaved changes. The test sets it once the page is open, so that opening
  // the page is not itself refused.
  std::uint8_t Modifie = 0;
  void ChargeSaisie() {}
  // The argument plays no part: as long as Modifie is set, every request to validate is refused.
  bool ValideSaisie(bool) { return Modifie == 0; }
  void MajEtatSaisie() {}

 protected:
  void FormClose(plat::CloseAction& action) override { action = plat::CloseAction::Free; }
};

TEST_F(MenusArbreTest, WithUnsavedChangesTheMenuFollowsButTheSelectionStays) {
  Configuration();
  // Registered before the press, because it is the press on the plan that opens the page.
  EnregistrePage(
      ProtocolePage<PagePlanModifiee>({.Propriete = "PLAN", .Objets = {"SETUP"}}, nullptr));
  const int plan = Noeud("PLAN", 4, "SETUP");
  Presse(plan);
  ASSERT_TRUE(PagesOuvertes.Ouverte<PagePlanModifiee>());
  PagesOuvertes.Page<PagePlanModifiee>()->Modifie = 1;
  const int utilisateur = Noeud("UTILISATEUR", 3, "SETUP");
  Presse(utilisateur);
  // The menu is chosen from the pressed item, so it changes even though the selection could not.
  EXPECT_EQ(Menu(), "PopupMenuUtilisateurs");
  EXPECT_EQ(Arbre()->IndexSelection(), plan);  // the page refused to be left
  // The refused press leaves no recorded row, so the next build does not jump to a node the page
  // would not let the user reach.
  EXPECT_TRUE(Arbre()->LigneNoeudClique.empty());
  // Undoes the registration made above, so this refusing page does not stay attached to the plan
  // rows.
  RetirePage<PagePlanModifiee>();
}

TEST_F(MenusArbreTest, ARightClickShowsTheMenuWhoseItemsRunTheirCommands) {
  Configuration();
  const int camera = Noeud("CAMERA", 7, "CAMERA");
  const QPoint point = Point(camera);
  Presse(point, Qt::RightButton);
  // The press helper sends mouse events only, so the menu request is sent separately, at the same
  // point and with its position on the screen.
  QContextMenuEvent demande(QContextMenuEvent::Mouse, point,
                            f->TreeViewRec->viewport()->mapToGlobal(point));
  QApplication::sendEvent(f->TreeViewRec->viewport(), &demande);
  // Reached while the popup is still open, so showing it does not block until a choice is made.
  ASSERT_TRUE(f->PopupMenuCam->isVisible());
  EXPECT_EQ(FromQString(f->PopupMenuCam->actions()[0]->text()), "L19");
  EXPECT_EQ(FromQString(f->PopupMenuCam->actions()[1]->text()), "L16");
  EXPECT_EQ(FromQString(f->PopupMenuCam->actions()[2]->text()), "L20");
  // Both answers are queued before the trigger, because the two questions are asked while the
  // command runs. Their texts are checked below, in the order they were asked.
  boxes.Answer(IDYES);
  boxes.Answer(IDYES);
  f->PopupMenuCam->actions()[2]->trigger();
  f->PopupMenuCam->hide();
  EXPECT_EQ(TableCameras.NbCameras, 0);
  EXPECT_EQ(Textes(), (std::vector<std::string>{"M7|M8", "M74|M8"}));

  // A selection that no press made leaves the tree without context menu.
  Presse(Noeud("PLAN", 4, "SETUP"), Qt::RightButton);
  ASSERT_EQ(Menu(), "PopupMenuPlan");
  Selectionne(Noeud("UTILISATEUR", 3, "SETUP"));
  EXPECT_EQ(Menu(), "aucun");
}

TEST_F(MenusArbreTest, ObjectMenusLeadTheFileMenuAndSomeCaptionsStayFrench) {
  f->AppliqueLangue();
  std::vector<std::string> noms;
  for (QAction* a : f->MenuFichier->actions()) {
    if (a->menu() != nullptr) noms.push_back(a->menu()->objectName().toStdString());
  }
  EXPECT_EQ(noms,
            (std::vector<std::string>{"MenuUtilisateurs", "MenuCamera", "MenuMonitor", "MenuPlan",
                                      "MenuPeriph", "MenuTCdes", "MenuAlarmes", "MenuDestinataires",
                                      "MenuCaisses", "MenuAcces", "MenuMesures"}));
  // The eleven object menus occupy positions 0 to 10, so the separator follows the last of them
  // directly.
  EXPECT_EQ(f->MenuFichier->actions()[11]->isSeparator(), true);
  EXPECT_EQ(FromQString(f->MenuUtilisateurs->title()), "L93");
  EXPECT_EQ(FromQString(f->MenuUtilAjout->text()), "L19");
  EXPECT_EQ(FromQString(f->MenuUtilisateursSupprimer->text()), "L20");
  EXPECT_EQ(FromQString(f->MenuMonitorAjout->text()), "L22");
  EXPECT_EQ(FromQString(f->MenuCameraDupliq->text()), "L16");
  EXPECT_EQ(FromQString(f->PopMenuTCdeAjouter->text()), "Ajouter sorties prog");
  // The literal is split after \xE9 because a hexadecimal escape takes in every hex digit that
  // follows, and the "c" of "cran" is one. The "l" and "s" after the escapes of the next caption
  // are not, so that one stays whole.
  EXPECT_EQ(FromQString(f->MenuSupprimerEcran->text()),
            "Supprimer \xE9"
            "cran");
  EXPECT_EQ(FromQString(f->PopupMenuAccesSupprimer->text()), "Supprimer Contr\xF4le acc\xE8s");
  EXPECT_EQ(FromQString(f->PopupMenuMesuresAjouter->text()), "Ajouter Point de Mesures");
  EXPECT_EQ(FromQString(f->MenuCaisseSupprimer->text()), "Supprimer caisse");
}

}  // namespace
