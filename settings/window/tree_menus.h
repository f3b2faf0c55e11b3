// The object menus of the settings main window and the context menus of its settings tree.
//
// The add, delete and duplicate commands of the object commands are offered twice: in the
// object sub-menus of the "Fichier" menu and in one context menu per family of tree rows.
// Every item starts enabled; only the choice of the context menu (at each mouse press on a
// tree item) changes the state of the delete and duplicate items, from the row's Objet: a
// family folder cannot be deleted. Each item runs its command and nothing else.
//
// The context menu shown on a right click is the one chosen by the last press on an item
// (none for rows of other families); a press on the empty part of the tree keeps it.
#pragma once

#include <QObject>
#include <QPoint>

class QMenu;
class QTreeWidgetItem;
class TFormReglage;

// Builds the object sub-menus at the top of MenuFichier and the tree's context menus, with
// their design captions (the language replaces most of them). Called while the window builds
// its menus.
void CreeMenusObjets(TFormReglage* fenetre);

// The menu behaviour of one main window (a child of it), attached to its tree.
class TMenusArbre : public QObject {
  Q_OBJECT

 public:
  explicit TMenusArbre(TFormReglage* fenetre);

  TFormReglage* Fenetre;
  // The tree's context menu: shown by a right click; null for none.
  QMenu* MenuContextuel = nullptr;

  // Chooses the context menu for a tree item and enables its delete (and duplicate) items.
  void ChoisitMenuContextuel(QTreeWidgetItem* noeud);
  // A mouse press at a point of the tree's viewport (any button).
  void TreeViewRecMouseDown(Qt::MouseButton bouton, const QPoint& point);
  // Shows the context menu (when there is one) at a point of the tree's viewport, without
  // waiting for the choice.
  void MontreMenuContextuel(const QPoint& point);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QObject* vue_ = nullptr;  // the tree's viewport
  bool dansClic_ = false;   // a selection made by the press keeps the menu just chosen
};

// The menus of the window (created on first use).
TMenusArbre* MenusArbre(TFormReglage* fenetre);
