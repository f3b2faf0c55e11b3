// What the features need of the main window's camera tree (the sites, their cameras and
// maps), as the window gives it (TLecteurPrincipale implements it; a test gives a fake one).
// Its nodes are the tree's items, which the site model builds (viewer/core/site_construction.h).
// Main thread only. This header knows no feature.
#pragma once

#include <functional>

class QObject;
class QPoint;
class QTreeWidgetItem;
struct TVueModeleSites;

class TVueArbre {
 public:
  // The node chosen in the tree (null: none), and the node made the chosen one (null changes
  // nothing).
  virtual QTreeWidgetItem* NoeudChoisi() const = 0;
  virtual void ChoisitNoeud(QTreeWidgetItem* noeud) = 0;
  // Every node of the tree, from the top, depth first.
  virtual void ParcourtNoeuds(const std::function<void(QTreeWidgetItem* noeud)>& visite) const = 0;
  // A point of the tree's surface in the window's coordinates.
  virtual QPoint PointDeLArbreDansLaFenetre(const QPoint& point) const = 0;
  // The site model is built into the tree and the multi-zone client's label: they are written
  // into vue (viewer/core/site_construction.h), its other fields left alone.
  virtual void LieModeleSites(TVueModeleSites& vue) const = 0;
  // What a change of the chosen node and a click on a node do, for as long as contexte lives.
  virtual void QuandNoeudChange(QObject* contexte,
                                std::function<void(QTreeWidgetItem* noeud)> changement) = 0;
  virtual void QuandNoeudClique(QObject* contexte, std::function<void()> clic) = 0;
  // What a line pressed, dragged out and released does, with the release's point on the
  // screen, for as long as contexte lives.
  virtual void QuandLigneLachee(QObject* contexte,
                                std::function<void(const QPoint& ecran)> lachee) = 0;
  // The pointer's moves over the tree's surface go to filtre (even without a button down);
  // EstSurfaceArbre tells the surface's events apart.
  virtual void SuitSourisArbre(QObject* filtre) = 0;
  virtual bool EstSurfaceArbre(const QObject* objet) const = 0;

 protected:
  ~TVueArbre() = default;
};
