// The page dispatcher of the settings main window: when a node of the settings tree becomes
// selected it reads the node's hidden row, decides which settings page to show, creates the
// page the first time it is needed (owner PanelForm), hands it the id of the record to edit,
// loads it and shows it, closing the page shown before. Camera nodes also point the preview
// at the node's camera. In restricted mode the pages that change users, holidays, the
// recorder, devices, scheduled outputs, alarms, cash registers, access controls and
// measuring points are refused.
//
// Every page kind registers a factory and its protocol (load, check-and-store, modified
// state, its page class's key); the dispatcher keeps the page's open-page entry
// (settings/engine/open_pages.h) from the moment it makes the page to its FormDestroy. A kind
// nobody registered opens nothing, like a folder. Everything runs in the main thread.
#pragma once

#include <QObject>
#include <QPointer>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>

#include "platform/forms/form.h"
#include "settings/engine/open_pages.h"

class QTreeWidgetItem;
class QWidget;
class TFormReglage;

// Page kinds, in the order of the validate-all pass and of the modified-state check.
enum class TTypePage : int {
  Camera,
  Ferie,
  Planning,
  PlanningPtz,
  Ronde,
  Sensor,
  Circulation,
  Objet,
  Tracking,
  Stockage,
  Utilisateur,
  Monitoring,
  RecordVoies,
  Record,
  Plan,
  PeriphIO,
  Destinataire,
  EnvoiAlarme,
  EnvoiAlarmeGene,
  Caisse,
  Acces,
  Mesures,
  Telecommande,
  Backup,
};
inline constexpr int kNbTypesPage = 24;

// What the dispatcher knows of one page kind. Every member may stay empty except Cle and
// Cree.
struct TProtocolePage {
  // The page class's entry among the open pages (ClePage<T>()).
  TClePage Cle = nullptr;
  // Creates the page with its owner (the window's page panel).
  std::function<plat::Form*(QWidget* owner)> Cree;
  // Record ids handed over before loading: the record id (the camera id for the camera
  // family, the monitoring record id for screens) and the second one (tour number, screen id).
  std::function<void(plat::Form*, std::int32_t id, std::int32_t id2)> FixeIds;
  std::function<void(plat::Form*)> ChargeSaisie;
  std::function<bool(plat::Form*, bool bDemande)> ValideSaisie;
  std::function<void(plat::Form*)> MajEtatSaisie;
  std::function<bool(plat::Form*)> Modifie;
  // Detection pages: pushes the page's settings into the preview analysis.
  std::function<void(plat::Form*)> AppliqueParametresAnalyse;
  // Writes the current language's texts into the page.
  std::function<void(plat::Form*)> AppliqueLangue;
};

// The protocol of a page class T from the members it has of ChargeSaisie(),
// ValideSaisie(bool), MajEtatSaisie(), Modifie, AppliqueLangue() and, for the detection pages,
// AppliqueParametresAnalyse().
template <class T>
TProtocolePage ProtocolePage(
    std::type_identity_t<std::function<void(T*, std::int32_t, std::int32_t)>> fixeIds) {
  TProtocolePage p;
  p.Cle = ClePage<T>();
  // A page made with more than its owner (its services) is given its Cree by its installer.
  if constexpr (std::is_constructible_v<T, QWidget*>) {
    p.Cree = [](QWidget* owner) -> plat::Form* { return plat::NewForm<T>(owner); };
  }
  if (fixeIds) {
    p.FixeIds = [fixeIds](plat::Form* f, std::int32_t id, std::int32_t id2) {
      fixeIds(static_cast<T*>(f), id, id2);
    };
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

// Registers (or replaces) the protocol of a page kind; RetirePage forgets it.
void EnregistrePage(TTypePage type, TProtocolePage protocole);
void RetirePage(TTypePage type);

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

  // The open page of a kind (its flag set and the page alive), else null.
  plat::Form* PageOuverte(TTypePage type) const;

  // Selection events of the tree: the move may be refused while the open page holds changes
  // its validation refuses; a refused node gives the selection back to the node before.
  void TreeViewRecChanging(QTreeWidgetItem* noeud, bool& autorise);
  void TreeViewRecChange(QTreeWidgetItem* noeud);

 private:
  bool Ouvre(TTypePage type, std::int32_t id, std::int32_t id2, bool montreAvant);
  bool Refuse();
  void SelectionChangee(QTreeWidgetItem* courant, QTreeWidgetItem* precedent);

  bool premierAppel_ = true;
  bool retour_ = false;  // the selection is being given back: no dispatch
  std::array<QPointer<plat::Form>, kNbTypesPage> pages_;
};

// The dispatcher of the window (created on first use).
TDispatcherPages* DispatcherPages(TFormReglage* fenetre);
