// The page dispatcher of the settings main window: when a node of the settings tree becomes
// selected it reads the node's hidden row, finds the page kind registered for the node,
// creates the page the first time it is needed (owner PanelForm), hands it the node's ids,
// loads it and shows it, closing the page shown before. Camera nodes also point the preview
// at the node's camera. In restricted mode the families that change users, holidays, devices,
// scheduled outputs, alarms, cash registers, access controls and measuring points are refused
// whole, and so is every page registered as restricted (the recorder's own three).
//
// A settings page is one registration (EnregistrePage): its class's key, the tree nodes that
// open it and how, its factory and its protocol (load, check-and-store, modified state,
// language). The dispatcher, the validate-all pass, the modified-state check and the language
// pass go through the registrations in the order they were made, and the dispatcher keeps each
// page's open-page entry (settings/engine/open_pages.h) from the moment it makes the page to
// its FormDestroy. A node no registration names opens nothing, like a folder. Everything runs
// in the main thread.
#pragma once

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/forms/form.h"
#include "settings/engine/open_pages.h"

class QTreeWidgetItem;
class QWidget;
class TFormReglage;

// The tree node a page is opened for: its Objet, and the integer values of the first two
// tab-separated fields of its Id (0 where there is none).
struct TNoeudOuvert {
  std::string Objet;
  std::int32_t Premier = 0;
  std::int32_t Second = 0;
};

// Where the tree opens a page kind, and how the dispatcher opens it.
struct TNoeudsPage {
  // The nodes' family ("CAMERA", "RECORDER"...) and the Objet values of the nodes that open
  // the page (empty: every node of the family).
  std::string Propriete;
  std::vector<std::string> Objets;
  // Refused in restricted mode.
  bool Restreinte = false;
  // Shown, then handed the node's ids and loaded; else handed them, loaded, then shown.
  bool MontreeAvantChargement = false;
  // A camera page the preview shows: once the page is open the preview is pointed at the
  // node's camera (Premier), and a detection page's settings applied to it.
  bool Apercu = false;
  // Read again once the validate-all pass accepted it (stored or dropped its changes).
  bool RechargeApresValidation = false;
};

// One page kind. Every member may stay empty except Cle, Noeuds and Cree.
struct TProtocolePage {
  // The page class's entry among the open pages (ClePage<T>()).
  TClePage Cle = nullptr;
  TNoeudsPage Noeuds;
  // Creates the page with its owner (the window's page panel).
  std::function<plat::Form*(QWidget* owner)> Cree;
  // Hands the page what it edits, from the node: the record id (the camera id for the camera
  // family, the monitoring record id for screens) and the second one (tour, screen).
  std::function<void(plat::Form*, const TNoeudOuvert& noeud)> FixeIds;
  std::function<void(plat::Form*)> ChargeSaisie;
  std::function<bool(plat::Form*, bool bDemande)> ValideSaisie;
  std::function<void(plat::Form*)> MajEtatSaisie;
  std::function<bool(plat::Form*)> Modifie;
  // Detection pages: pushes the page's settings into the preview analysis.
  std::function<void(plat::Form*)> AppliqueParametresAnalyse;
  // Writes the current language's texts into the page.
  std::function<void(plat::Form*)> AppliqueLangue;
};

// The registration of a page class T, opened at those nodes, from the members it has of
// ChargeSaisie(), ValideSaisie(bool), MajEtatSaisie(), Modifie, AppliqueLangue() and, for the
// detection pages, AppliqueParametresAnalyse().
template <class T>
TProtocolePage ProtocolePage(
    TNoeudsPage noeuds,
    std::type_identity_t<std::function<void(T*, const TNoeudOuvert&)>> fixeIds) {
  TProtocolePage p;
  p.Cle = ClePage<T>();
  p.Noeuds = std::move(noeuds);
  // A page made with more than its owner (its services) is given its Cree by its installer.
  if constexpr (std::is_constructible_v<T, QWidget*>) {
    p.Cree = [](QWidget* owner) -> plat::Form* { return plat::NewForm<T>(owner); };
  }
  if (fixeIds) {
    p.FixeIds = [fixeIds](plat::Form* f, const TNoeudOuvert& n) { fixeIds(static_cast<T*>(f), n); };
  }
  if constexpr (requires(T * t) { t->ChargeSaisie(); }) {
    p.ChargeSaisie = [](plat::Form* f) { static_cast<T*>(f)->ChargeSaisie(); };
  }
  if constexpr (requires(T * t) { t->ValideSaisie(true); }) {
    p.ValideSaisie = [](plat::Form* f, bool d) { return static_cast<T*>(f)->ValideSaisie(d); };
  }
  if constexpr (requires(T * t) { t->MajEtatSaisie(); }) {
    p.MajEtatSaisie = [](plat::Form* f) { static_cast<T*>(f)->MajEtatSaisie(); };
  }
  if constexpr (requires(T * t) { t->Modifie != 0; }) {
    p.Modifie = [](plat::Form* f) { return static_cast<T*>(f)->Modifie != 0; };
  }
  if constexpr (requires(T * t) { t->AppliqueParametresAnalyse(); }) {
    p.AppliqueParametresAnalyse = [](plat::Form* f) {
      static_cast<T*>(f)->AppliqueParametresAnalyse();
    };
  }
  if constexpr (requires(T * t) { t->AppliqueLangue(); }) {
    p.AppliqueLangue = [](plat::Form* f) { static_cast<T*>(f)->AppliqueLangue(); };
  }
  return p;
}

// The FixeIds of a page that edits one record: the node's first id into that field of the
// page (IdDuNoeud<&TFormCamera::IdCamera>()).
template <auto Champ>
auto IdDuNoeud() {
  return [](auto* page, const TNoeudOuvert& noeud) { page->*Champ = noeud.Premier; };
}

// Registers a page kind, appended to the order, or in place of the registration of the same
// class (which keeps its place). RetirePage forgets a class's, RetirePages every one.
void EnregistrePage(TProtocolePage protocole);
void RetirePage(TClePage cle);
template <class T>
void RetirePage() {
  RetirePage(ClePage<T>());
}
void RetirePages();
// The registrations, in their order.
const std::vector<TProtocolePage>& PagesEnregistrees();

// Writes the current language's texts into every open page of a registered kind (the
// program's AppliqueLanguePages module, winmain.h); closed pages get theirs when they are
// embedded.
void AppliqueLanguePagesOuvertes();

// The dispatcher of one main window (created with the window, a child of it).
class TDispatcherPages : public QObject {
  Q_OBJECT

 public:
  explicit TDispatcherPages(TFormReglage* fenetre);

  TFormReglage* Fenetre;

  // Ids of the record of the node opened last, one per kind (IdCameraCourante is the
  // window's own field).
  std::int32_t IdMonitoringCourant = 0;
  std::int32_t IdEcranCourant = 0;
  std::int32_t IdEnregistreurCourant = 0;
  std::int32_t IdPlanCourant = 0;
  std::int32_t IdPeripheriqueCourant = 0;
  std::int32_t IdUtilisateurCourant = 0;
  std::int32_t IdDestinataireCourant = 0;
  std::int32_t IdAlarmeCourante = 0;
  std::int32_t IdTransmetteurCourant = 0;
  std::int32_t IdCaisseCourante = 0;
  std::int32_t IdTelecommandeCourante = 0;
  std::int32_t IdAccesCourant = 0;
  std::int32_t IdMesuresCourant = 0;
  // Camera the preview was last connected to (taken from IdCameraCourante at the first
  // dispatch, then changed only by ChangeCamera).
  std::int32_t IdCameraConnectee = 0;

  // The dispatcher: false when nothing was done (no node, no row, refusal).
  bool OuvreFormulaire(QTreeWidgetItem* noeud);
  // Closes the page shown before and shows this one (the window itself: only closes).
  void MontreFormulaire(QWidget* page);
  // Validates every open page with confirmation; true when all accepted.
  bool ValideFormulaires();
  // Whether an open page has unsaved changes.
  bool FormulaireModifie();
  // Deletes the open pages (the window is being destroyed).
  void FermeFormulaires();

  // The open page of a registered class (its flag set and the page alive), else null.
  plat::Form* PageOuverte(TClePage cle) const;
  template <class T>
  T* PageOuverte() const {
    return static_cast<T*>(PageOuverte(ClePage<T>()));
  }
  // The open page of the kind that nodes of that family and Objet open, else null.
  plat::Form* PageOuverteDuNoeud(const std::string& propriete, const std::string& objet) const;

  // Selection events of the tree: the move may be refused while the open page holds changes
  // its validation refuses; a refused node gives the selection back to the node before.
  void TreeViewRecChanging(QTreeWidgetItem* noeud, bool& autorise);
  void TreeViewRecChange(QTreeWidgetItem* noeud);

 private:
  bool Ouvre(const TProtocolePage& p, const TNoeudOuvert& noeud);
  bool Refuse();
  void SelectionChangee(QTreeWidgetItem* courant, QTreeWidgetItem* precedent);

  bool premierAppel_ = true;
  bool retour_ = false;  // the selection is being given back: no dispatch
  std::map<TClePage, QPointer<plat::Form>> pages_;
};

// The dispatcher of the window (created on first use).
TDispatcherPages* DispatcherPages(TFormReglage* fenetre);
