/*
 * Builds two sets of menus from constant tables and keeps the context menu of the settings tree in
 * step with the row pressed. CreeMenusObjets creates every QMenu and QAction and stores them in
 * the window's members, where ChoisitMenuContextuel later finds them to enable or disable; it must
 * therefore run before the first press. TMenusArbre filters the events of the tree's viewport: a
 * press first goes through TreeViewRecMouseDown, which chooses the menu and may select the node,
 * and then on to the view itself. The flag dansClic_ tells a selection made by the press from one
 * made otherwise, which drops the menu.
 */
#include "settings/window/tree_menus.h"

#include <QAction>
#include <QEvent>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QTreeWidget>
#include <exception>
#include <initializer_list>
#include <string>

#include "platform/text/cp1252.h"
#include "settings/window/main_window.h"
#include "settings/window/objects.h"
#include "settings/window/page_dispatcher.h"
#include "settings/window/tree.h"

using plat::text::ToQString;

namespace {

using TOperation = void (*)(TFormReglage*);

// Item of a menu, with its design caption and its command.
struct TItem {
  // A pointer to a data member, not to an action: the same constant table serves any window, and
  // RemplitGroupe applies it with f->*item.Membre. A null value marks the end of a group.
  QAction* TFormReglage::*Membre;
  // Becomes the Qt object name of the action.
  const char* Nom;
  // Windows-1252 bytes, converted by ToQString. In the tables a literal is split after \xE9 when
  // the next letter is also a hexadecimal digit: "\xE9cran" in one piece would be read as the
  // escape \xE9c followed by "ran".
  const char* Texte;
  // A plain function taking the window, so the tables need no captured state.
  TOperation Operation;
};

// One menu and its commands. A group with two commands leaves the third TItem to aggregate
// initialisation, which makes its Membre null and stops the filling loop; a group with three ends
// with the array.
struct TGroupe {
  QMenu* TFormReglage::*Membre;
  const char* Nom;
  const char* Texte;  // sub-menu title; unused for a context menu
  TItem Items[3];     // an item without member ends the list
};

// The object sub-menus of "Fichier", in their order.
const TGroupe kSousMenus[] = {
    {&TFormReglage::MenuUtilisateurs,
     "MenuUtilisateurs",
     "Utilisateurs",
     {{&TFormReglage::MenuUtilAjout, "MenuUtilAjout", "Ajouter utilisateur", AjouteUtilisateur},
      {&TFormReglage::MenuUtilSuppr, "MenuUtilSuppr", "Supprimer utilisateur",
       SupprimeUtilisateur}}},
    {&TFormReglage::MenuCamera,
     "MenuCamera",
     "Cam\xE9ras",
     {{&TFormReglage::MenuCameraAjout, "MenuCameraAjout", "Ajouter cam\xE9ra", AjouteCamera},
      {&TFormReglage::MenuCameraSuppr, "MenuCameraSuppr", "Supprimer cam\xE9ra", SupprimeCamera},
      {&TFormReglage::MenuCameraDupliq, "MenuCameraDupliq", "Dupliquer cam\xE9ra",
       DupliqueCamera}}},
    {&TFormReglage::MenuMonitor,
     "MenuMonitor",
     "Monitoring",
     {{&TFormReglage::MenuMonitorAjout, "MenuMonitorAjout",
       "Cr\xE9"
       "er \xE9"
       "cran",
       AjouteEcran},
      {&TFormReglage::MenuMonitorSuppr, "MenuMonitorSuppr",
       "Supprimer \xE9"
       "cran",
       SupprimeEcran}}},
    {&TFormReglage::MenuPlan,
     "MenuPlan",
     "Plans",
     {{&TFormReglage::MenuPlanAjout, "MenuPlanAjout", "Ajouter plan", AjoutePlan},
      {&TFormReglage::MenuPlanSuppr, "MenuPlanSuppr", "Supprimer plan", SupprimePlan}}},
    {&TFormReglage::MenuPeriph,
     "MenuPeriph",
     "P\xE9riph\xE9riques",
     {{&TFormReglage::MenuPeriphAjout, "MenuPeriphAjout", "Ajouter p\xE9riph\xE9rique",
       AjoutePeripherique},
      {&TFormReglage::MenuPeriphSuppr, "MenuPeriphSuppr", "Supprimer p\xE9riph\xE9rique",
       SupprimePeripherique}}},
    {&TFormReglage::MenuTCdes,
     "MenuTCdes",
     "Sorties programm\xE9"
     "es",
     {{&TFormReglage::MenuTCdeAjout, "MenuTCdeAjout", "Ajouter", AjouteTelecommande},
      {&TFormReglage::MenuTCdeSupprimer, "MenuTCdeSupprimer", "Supprimer", SupprimeTelecommande}}},
    {&TFormReglage::MenuAlarmes,
     "MenuAlarmes",
     "Alarmes",
     {{&TFormReglage::MenuAlarmesAjout, "MenuAlarmesAjout", "Ajouter", AjouteAlarme},
      {&TFormReglage::MenuAlarmesSuppr, "MenuAlarmesSuppr", "Supprimer", SupprimeAlarme}}},
    {&TFormReglage::MenuDestinataires,
     "MenuDestinataires",
     "Destinataires",
     {{&TFormReglage::MenuDestinatairesAjout, "MenuDestinatairesAjout", "Ajouter destinataire",
       AjouteDestinataire},
      {&TFormReglage::MenuDestinataireSuppr, "MenuDestinataireSuppr", "Supprimer destinataire",
       SupprimeDestinataire}}},
    {&TFormReglage::MenuCaisses,
     "MenuCaisses",
     "Caisses",
     {{&TFormReglage::MenuCaisseAjout, "MenuCaisseAjout", "Ajouter caisse", AjouteCaisse},
      {&TFormReglage::MenuCaisseSuppr, "MenuCaisseSuppr", "Supprimer caisse", SupprimeCaisses}}},
    {&TFormReglage::MenuAcces,
     "MenuAcces",
     "Contr\xF4les d'acc\xE8s",
     {{&TFormReglage::MenuAccesAjout, "MenuAccesAjout", "Ajouter contr\xF4le acc\xE8s",
       AjouteAcces},
      {&TFormReglage::MenuAccesSuppr, "MenuAccesSuppr", "Supprimer contr\xF4le d'acc\xE8s",
       SupprimeAcces}}},
    {&TFormReglage::MenuMesures,
     "MenuMesures",
     "Points de mesures",
     {{&TFormReglage::MenuMesuresAjouter, "MenuMesuresAjouter", "Ajouter", AjouteMesures},
      {&TFormReglage::MenuMesuresSupprimer, "MenuMesuresSupprimer", "Supprimer", SupprimeMesures}}},
};

// The context menus of the tree.
const TGroupe kMenusContextuels[] = {
    {&TFormReglage::PopupMenuUtilisateurs,
     "PopupMenuUtilisateurs",
     "",
     {{&TFormReglage::MenuUtilisateursAjouter, "MenuUtilisateursAjouter", "Ajouter utilisateur",
       AjouteUtilisateur},
      {&TFormReglage::MenuUtilisateursSupprimer, "MenuUtilisateursSupprimer",
       "Supprime utilisateur", SupprimeUtilisateur}}},
    {&TFormReglage::PopupMenuCam,
     "PopupMenuCam",
     "",
     {{&TFormReglage::MenuCamAjouter, "MenuCamAjouter", "Ajouter cam\xE9ra", AjouteCamera},
      {&TFormReglage::MenuCamDupliquer, "MenuCamDupliquer", "Dupliquer cam\xE9ra", DupliqueCamera},
      {&TFormReglage::MenuCamSupprimer, "MenuCamSupprimer", "Supprimer cam\xE9ra",
       SupprimeCamera}}},
    {&TFormReglage::PopupMenuMonitoring,
     "PopupMenuMonitoring",
     "",
     {{&TFormReglage::MenuAjouterEcran, "MenuAjouterEcran",
       "Ajouter \xE9"
       "cran",
       AjouteEcran},
      {&TFormReglage::MenuSupprimerEcran, "MenuSupprimerEcran",
       "Supprimer \xE9"
       "cran",
       SupprimeEcran}}},
    {&TFormReglage::PopupMenuPlan,
     "PopupMenuPlan",
     "",
     {{&TFormReglage::MenuPlanAjouter, "MenuPlanAjouter", "Ajouter plan", AjoutePlan},
      {&TFormReglage::MenuPlanSupprimer, "MenuPlanSupprimer", "Supprimer plan", SupprimePlan}}},
    {&TFormReglage::PopupMenuPeriph,
     "PopupMenuPeriph",
     "",
     {{&TFormReglage::MenuPeriphAjouter, "MenuPeriphAjouter", "Ajouter p\xE9riph\xE9rique",
       AjoutePeripherique},
      {&TFormReglage::MenuPeriphSupprimer, "MenuPeriphSupprimer", "Supprimer p\xE9riph\xE9rique",
       SupprimePeripherique}}},
    {&TFormReglage::PopupMenuTCde,
     "PopupMenuTCde",
     "",
     {{&TFormReglage::PopMenuTCdeAjouter, "PopMenuTCdeAjouter", "Ajouter sorties prog",
       AjouteTelecommande},
      {&TFormReglage::PopMenuTCdeSupprimer, "PopMenuTCdeSupprimer", "Supprimer sorties prog",
       SupprimeTelecommande}}},
    {&TFormReglage::PopupMenuDest,
     "PopupMenuDest",
     "",
     {{&TFormReglage::MenuDestAjt, "MenuDestAjt", "Ajouter destinataire", AjouteDestinataire},
      {&TFormReglage::MenuDestSuppr, "MenuDestSuppr", "Supprimer destinataire",
       SupprimeDestinataire}}},
    {&TFormReglage::PopupMenuAlarmes,
     "PopupMenuAlarmes",
     "",
     {{&TFormReglage::MenuAlarmeAjt, "MenuAlarmeAjt", "Ajouter alarme", AjouteAlarme},
      {&TFormReglage::MenuAlarmeSuppr, "MenuAlarmeSuppr", "Supprimer alarme", SupprimeAlarme}}},
    {&TFormReglage::PopupMenuCaisse,
     "PopupMenuCaisse",
     "",
     {{&TFormReglage::MenuCaisseAjouter, "MenuCaisseAjouter", "Ajouter caisse", AjouteCaisse},
      {&TFormReglage::MenuCaisseSupprimer, "MenuCaisseSupprimer", "Supprimer caisse",
       SupprimeCaisses}}},
    {&TFormReglage::PopupMenuAcces,
     "PopupMenuAcces",
     "",
     {{&TFormReglage::PopupMenuAccesAjouter, "PopupMenuAccesAjouter",
       "Ajouter Contr\xF4le acc\xE8s", AjouteAcces},
      {&TFormReglage::PopupMenuAccesSupprimer, "PopupMenuAccesSupprimer",
       "Supprimer Contr\xF4le acc\xE8s", SupprimeAcces}}},
    {&TFormReglage::PopupMenuMesures,
     "PopupMenuMesures",
     "",
     {{&TFormReglage::PopupMenuMesuresAjouter, "PopupMenuMesuresAjouter",
       "Ajouter Point de Mesures", AjouteMesures},
      {&TFormReglage::PopupMenuMesuresSupprimer, "PopupMenuMesuresSupprimer",
       "Supprimer Point de Mesures", SupprimeMesures}}},
};

// Adds the group's commands to the menu in table order and records each action in the window.
void RemplitGroupe(TFormReglage* f, QMenu* menu, const TGroupe& g) {
  for (const TItem& item : g.Items) {
    if (item.Membre == nullptr) break;
    QAction* a = menu->addAction(ToQString(item.Texte));
    a->setObjectName(item.Nom);
    // ChoisitMenuContextuel reaches the action only through this member.
    f->*item.Membre = a;
    // Each item runs its command and nothing else.
    const TOperation operation = item.Operation;
    // The function pointer is captured by value, so the connection does not depend on the loop's
    // item. With f as context object, Qt drops the connection when the window is destroyed.
    QObject::connect(a, &QAction::triggered, f, [f, operation] { operation(f); });
  }
}

// The pointers are dereferenced without a test, so every action passed here must already have been
// created by CreeMenusObjets.
void Active(bool actif, std::initializer_list<QAction*> items) {
  for (QAction* a : items) a->setEnabled(actif);
}

}  // namespace

// Puts the sub-menus ahead of whatever MenuFichier already holds, then creates the context menus,
// which hang on no menu bar.
void CreeMenusObjets(TFormReglage* f) {
  const QList<QAction*> existants = f->MenuFichier->actions();
  // The anchor is taken once, before the loop. Inserting each sub-menu before this same action
  // keeps the table's order; looking up the first action again each time would reverse it. With an
  // empty menu the anchor is null and insertMenu appends.
  QAction* avant = existants.isEmpty() ? nullptr : existants.first();
  for (const TGroupe& g : kSousMenus) {
    auto* menu = new QMenu(ToQString(g.Texte), f->MenuFichier);
    menu->setObjectName(g.Nom);
    f->*g.Membre = menu;
    f->MenuFichier->insertMenu(avant, menu);
    RemplitGroupe(f, menu, g);
  }
  // Separates the object sub-menus from the items that were there before; an empty menu had none,
  // so it gets no separator.
  if (avant != nullptr) f->MenuFichier->insertSeparator(avant);
  for (const TGroupe& g : kMenusContextuels) {
    // The window is the parent, so Qt deletes these menus with it.
    auto* menu = new QMenu(f);
    menu->setObjectName(g.Nom);
    f->*g.Membre = menu;
    RemplitGroupe(f, menu, g);
  }
}

TMenusArbre::TMenusArbre(TFormReglage* fenetre) : QObject(fenetre), Fenetre(fenetre) {
  // MenusArbre looks the object up by this name; another name here would make it create a second
  // instance, with a second event filter, at the next call.
  setObjectName("MenusArbre");
  QTreeWidget* tree = fenetre->TreeViewRec;
  // Makes the tree emit customContextMenuRequested instead of handling the request itself.
  tree->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(tree, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& point) { MontreMenuContextuel(point); });
  // A node opened otherwise than by a press (keyboard, rebuild) leaves the tree without
  // context menu until the next press chooses one.
  connect(tree, &QTreeWidget::currentItemChanged, this, [this] {
    if (!dansClic_) MenuContextuel = nullptr;
  });
  // Mouse events of a scroll area are delivered to its viewport, not to the tree widget, so the
  // filter goes there. The pointer is also kept for eventFilter, which can then recognise the view
  // without going through the window.
  vue_ = tree->viewport();
  vue_->installEventFilter(this);
}

// Starts from no menu and sets one only when a branch below recognises the row's Propriete, so a
// row of another family ends without a menu. Most branches also update the matching delete item of
// the "Fichier" menu, which keeps both places in agreement.
void TMenusArbre::ChoisitMenuContextuel(QTreeWidgetItem* noeud) {
  TFormReglage* f = Fenetre;
  MenuContextuel = nullptr;
  TArbreReglage* arbre = ArbreReglage(f);
  const int index = arbre->IndexAbsolu(noeud);
  // Keeps the hidden list on the row of the same item. For a null item the index is -1, which
  // clears the current row.
  f->ListBoxTreeData->setCurrentRow(index);
  // The second test catches an item without a hidden row: the list then has no current row,
  // although the index itself is valid.
  if (index < 0 || f->ListBoxTreeData->currentRow() < 0) return;
  const TNoeudArbre n = arbre->Noeud(index);
  const std::string& p = n.Propriete;
  const std::string& o = n.Objet;
  // False for a family folder, whose Objet is ROOT: adding stays possible there, deleting does
  // not.
  const bool objet = o != "ROOT";
  if (p == "UTILISATEUR") {
    MenuContextuel = f->PopupMenuUtilisateurs;
    Active(objet, {f->MenuUtilisateursSupprimer, f->MenuUtilSuppr});
  } else if (p == "CAMERA") {
    MenuContextuel = f->PopupMenuCam;
    Active(objet,
           {f->MenuCamDupliquer, f->MenuCamSupprimer, f->MenuCameraSuppr, f->MenuCameraDupliq});
  } else if (p == "PERIPHERIQUE") {
    MenuContextuel = f->PopupMenuPeriph;
    Active(objet, {f->MenuPeriphSupprimer, f->MenuPeriphSuppr});
  } else if (p == "TELECOMMANDE") {
    MenuContextuel = f->PopupMenuTCde;
    Active(objet, {f->PopMenuTCdeSupprimer, f->MenuTCdeSupprimer});
  } else if (p == "MONITORING") {
    MenuContextuel = f->PopupMenuMonitoring;
    // Requires exactly ECRAN, so any other Objet of this family, not just ROOT, disables the item.
    Active(o == "ECRAN", {f->MenuSupprimerEcran});
  } else if (p == "PLAN") {
    MenuContextuel = f->PopupMenuPlan;
    Active(objet, {f->MenuPlanSupprimer, f->MenuPlanSuppr});
  } else if (p == "ENVOIALARME" && (o == "DESTINATAIRES" || o == "DESTINATAIRE")) {
    // ENVOIALARME covers two families, told apart by Objet: DESTINATAIRES or DESTINATAIRE opens
    // this menu, ACTIONS or ACTION the alarm one, and another Objet gets none. In both pairs the
    // singular is the row that can be deleted.
    MenuContextuel = f->PopupMenuDest;
    Active(o == "DESTINATAIRE", {f->MenuDestSuppr});
  } else if (p == "ENVOIALARME" && (o == "ACTIONS" || o == "ACTION")) {
    MenuContextuel = f->PopupMenuAlarmes;
    Active(o == "ACTION", {f->MenuAlarmeSuppr});
  } else if (p == "CAISSE") {
    MenuContextuel = f->PopupMenuCaisse;
    Active(objet, {f->MenuCaisseSupprimer, f->MenuCaisseSuppr});
  } else if (p == "ACCES") {
    MenuContextuel = f->PopupMenuAcces;
    Active(objet, {f->PopupMenuAccesSupprimer, f->MenuAccesSuppr});
  } else if (p == "MESURES") {
    MenuContextuel = f->PopupMenuMesures;
    Active(objet, {f->PopupMenuMesuresSupprimer, f->MenuMesuresSupprimer});
  }
}

// Runs before the view's own handling of the press, for any button.
void TMenusArbre::TreeViewRecMouseDown(Qt::MouseButton /*bouton*/, const QPoint& point) {
  TFormReglage* f = Fenetre;
  TArbreReglage* arbre = ArbreReglage(f);
  try {
    QTreeWidgetItem* noeud = f->TreeViewRec->itemAt(point);
    // Cleared before the null test, so a press on the empty part also forgets the node that the
    // next rebuild would have selected.
    arbre->LigneNoeudClique.clear();
    if (noeud == nullptr) return;
    ChoisitMenuContextuel(noeud);  // a right click that follows opens this item's menu
    // An action node has done its work once started: it is neither selected here nor remembered
    // for a rebuild.
    if (arbre->OuvreLien(noeud) || arbre->OuvrePageCamera(noeud)) return;
    // With unsaved changes, the tree's own selection decides (validate-all pass).
    if (DispatcherPages(f)->FormulaireModifie()) return;
    ChoisitMenuContextuel(noeud);
    const bool avant = dansClic_;
    // setCurrentItem emits currentItemChanged before it returns; without the flag that handler
    // would drop the menu chosen just above.
    dansClic_ = true;
    f->TreeViewRec->setCurrentItem(noeud);
    // Restores the earlier value rather than false, so a flag already set by the filter is not
    // lost.
    dansClic_ = avant;
    arbre->LigneNoeudClique.clear();
    // The index is read only now, after the handlers of the selection change have run; the bounds
    // are tested before the row is remembered.
    const int index = arbre->IndexAbsolu(noeud);
    if (index >= 0 && index < arbre->NbElements()) arbre->LigneNoeudClique = arbre->Ligne(index);
  } catch (const std::exception&) {
    // Dropped without a message: what was chosen and selected so far stays.
  }
}

// The point is in viewport coordinates, as the scroll area reports it, hence the mapping through
// the viewport and not through the tree.
void TMenusArbre::MontreMenuContextuel(const QPoint& point) {
  if (MenuContextuel == nullptr) return;
  MenuContextuel->popup(Fenetre->TreeViewRec->viewport()->mapToGlobal(point));
}

bool TMenusArbre::eventFilter(QObject* watched, QEvent* event) {
  // The window may be half destroyed when its last events arrive: only the view is compared.
  if (watched == vue_) {
    // The second press of a double click arrives as MouseButtonDblClick, so it starts no second
    // choice and no second action.
    if (event->type() == QEvent::MouseButtonPress) {
      auto* souris = static_cast<QMouseEvent*>(event);
      TreeViewRecMouseDown(souris->button(), souris->position().toPoint());
      // The view's own handling of the press (its selection) follows: the menu just chosen
      // stays until the button is released.
      dansClic_ = true;
    } else if (event->type() == QEvent::MouseButtonRelease) {
      // From here on a selection by keyboard or by a rebuild drops the menu again.
      dansClic_ = false;
    }
  }
  // The events handled above are not consumed, so the view still selects and expands as usual.
  return QObject::eventFilter(watched, event);
}

// Creating the object is what attaches the behaviour, so one call per window is needed before the
// menus react. The window owns the result.
TMenusArbre* MenusArbre(TFormReglage* fenetre) {
  auto* m = fenetre->findChild<TMenusArbre*>("MenusArbre", Qt::FindDirectChildrenOnly);
  return m != nullptr ? m : new TMenusArbre(fenetre);
}
