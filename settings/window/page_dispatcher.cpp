#include "settings/window/page_dispatcher.h"

#include <QApplication>
#include <QListWidget>
#include <QTreeWidget>
#include <exception>
#include <optional>
#include <utility>

#include "platform/dialogs/messagebox.h"
#include "suite/controls/panel.h"
#include "suite/text_helpers.h"
#include "settings/window/language.h"
#include "settings/window/main_window.h"
#include "settings/window/program_state.h"
#include "settings/window/tree.h"

namespace {

std::array<std::optional<TProtocolePage>, kNbTypesPage>& Registre() {
  static std::array<std::optional<TProtocolePage>, kNbTypesPage> registre;
  return registre;
}

const TProtocolePage* Protocole(TTypePage type) {
  const auto& p = Registre()[static_cast<std::size_t>(type)];
  return p.has_value() ? &*p : nullptr;
}

// Field n (from 1) of a tab-separated id as an integer; 0 when it is not a number.
std::int32_t Champ(const std::string& id, int n) {
  return TexteVersEntierDef(ExtraitChamp(id, "\t", n), 0);
}

}  // namespace

void EnregistrePage(TTypePage type, TProtocolePage protocole) {
  Registre()[static_cast<std::size_t>(type)] = std::move(protocole);
}

void RetirePage(TTypePage type) {
  Registre()[static_cast<std::size_t>(type)].reset();
}

void AppliqueLanguePagesOuvertes() {
  for (const std::optional<TProtocolePage>& p : Registre()) {
    if (!p.has_value() || !p->AppliqueLangue) continue;
    if (plat::Form* page = PagesOuvertes.Page(p->Cle)) p->AppliqueLangue(page);
  }
}

TDispatcherPages::TDispatcherPages(TFormReglage* fenetre) : QObject(fenetre), Fenetre(fenetre) {
  setObjectName("DispatcherPages");
  connect(fenetre->TreeViewRec, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* courant, QTreeWidgetItem* precedent) {
            SelectionChangee(courant, precedent);
          });
}

plat::Form* TDispatcherPages::PageOuverte(TTypePage type) const {
  const TProtocolePage* p = Protocole(type);
  if (p == nullptr) return nullptr;
  // The flag first: a page being destroyed (its flag already down) may still be in its
  // base class's destructor, which can move the focus to the tree and dispatch again.
  if (!PagesOuvertes.Ouverte(p->Cle)) return nullptr;
  return pages_[static_cast<std::size_t>(type)].data();
}

bool TDispatcherPages::Refuse() {
  plat::dialogs::ShowMessage(MessageOuFrancais(118, "Op\xE9ration interdite"),
                             MessageOuFrancais(119, "Administration \xE0 distance"),
                             plat::dialogs::MB_OK);
  return false;
}

void TDispatcherPages::MontreFormulaire(QWidget* page) {
  if (page == nullptr) return;
  // Closes every other page still shown; its own close handler frees it (its open flag
  // drops at once). A page that a close only hid stays open but must not keep the shown
  // page from being closed. Errors while closing one page are ignored.
  for (int t = 0; t < kNbTypesPage; ++t) {
    plat::Form* autre = PageOuverte(static_cast<TTypePage>(t));
    if (autre == nullptr || autre == page || !autre->isVisible()) continue;
    try {
      autre->Close();
    } catch (const std::exception&) {
    }
  }
  if (page != Fenetre) {
    page->setVisible(true);
    page->raise();
  }
}

bool TDispatcherPages::Ouvre(TTypePage type, std::int32_t id, std::int32_t id2, bool montreAvant) {
  const TProtocolePage* p = Protocole(type);
  if (p == nullptr || !p->Cree) return false;  // kind not built: opens nothing
  plat::Form* page = PageOuverte(type);
  if (page == nullptr) {
    page = p->Cree(Fenetre->PanelForm);
    if (page == nullptr) return false;
    if (page->objectName().isEmpty()) page->setObjectName(page->metaObject()->className());
    pages_[static_cast<std::size_t>(type)] = page;
    // Open from now to its FormDestroy, so the language pass of its embedding reaches it.
    PagesOuvertes.Ouvre(p->Cle, page);
    Fenetre->InsereFormulaire(page);
  }
  if (montreAvant) MontreFormulaire(page);
  if (p->FixeIds) p->FixeIds(page, id, id2);
  if (p->ChargeSaisie) p->ChargeSaisie(page);
  if (!montreAvant) MontreFormulaire(page);
  return true;
}

bool TDispatcherPages::OuvreFormulaire(QTreeWidgetItem* noeud) {
  if (premierAppel_) {
    premierAppel_ = false;
    IdCameraConnectee = Fenetre->IdCameraCourante;
  }
  if (noeud == nullptr) return false;
  TArbreReglage* arbre = ArbreReglage(Fenetre);
  const int index = arbre->IndexAbsolu(noeud);
  QListWidget* lignes = Fenetre->ListBoxTreeData;
  lignes->setCurrentRow(index);
  if (index < 0 || lignes->currentRow() < 0) return false;
  const TNoeudArbre n = arbre->Noeud(index);
  const std::string& prop = n.Propriete;
  const std::string& objet = n.Objet;
  const std::int32_t premier = Champ(n.Id, 1);
  const std::int32_t second = Champ(n.Id, 2);

  if (prop == "SAUVEGARDE") {
    // Backup (mode 1) and restore (mode 2) of the configuration.
    if (EtatProgramme.ModeLimitee) return Refuse();
    const std::int32_t mode = objet == "BACKUP" ? 1 : objet == "RESTORE" ? 2 : 0;
    if (Ouvre(TTypePage::Backup, mode, 0, true)) return true;
  } else if (prop == "UTILISATEUR") {
    if (EtatProgramme.ModeLimitee) return Refuse();
    if (objet == "SETUP") {
      IdUtilisateurCourant = premier;
      if (Ouvre(TTypePage::Utilisateur, IdUtilisateurCourant, 0, true)) return true;
    }
  } else if (prop == "FERIE") {
    if (EtatProgramme.ModeLimitee) return Refuse();
    if (objet == "SETUP" && Ouvre(TTypePage::Ferie, 0, 0, true)) return true;
  } else if (prop == "RECORDER") {
    IdEnregistreurCourant = premier;
    if (objet == "SETUP" || objet == "VOIES" || objet == "STOCKAGE") {
      if (EtatProgramme.ModeLimitee) return Refuse();
      const TTypePage t = objet == "SETUP"   ? TTypePage::Record
                          : objet == "VOIES" ? TTypePage::RecordVoies
                                             : TTypePage::Stockage;
      if (Ouvre(t, IdEnregistreurCourant, 0, t == TTypePage::Stockage)) return true;
    }
  } else if (prop == "CAMERA") {
    const std::int32_t id = premier;
    if (IdCameraConnectee > 0 && IdCameraConnectee != id) {
      Fenetre->Modules().DeconnecteCamera(Fenetre, IdCameraConnectee);
    }
    Fenetre->IdCameraCourante = id;
    struct {
      const char* objet;
      TTypePage type;
      bool apercu;
    } const pagesCamera[] = {
        {"SETUP", TTypePage::Camera, true},
        {"SENSOR", TTypePage::Sensor, true},
        {"CIRCULATION", TTypePage::Circulation, true},
        {"OBJET", TTypePage::Objet, true},
        {"TRACKING", TTypePage::Tracking, true},
        {"PLANNING", TTypePage::Planning, false},
        {"PLANNING_PTZ", TTypePage::PlanningPtz, false},
        {"RONDE", TTypePage::Ronde, false},
        {"PRESET", TTypePage::Ronde, false},
    };
    for (const auto& c : pagesCamera) {
      if (objet != c.objet) continue;
      const std::int32_t ronde = objet == "PRESET" ? second : 0;
      if (!Ouvre(c.type, id, ronde, false)) break;
      if (c.apercu) {
        Fenetre->update();
        Fenetre->Modules().ChangeCamera(Fenetre, IdCameraConnectee, id, Fenetre->IdCameraCourante);
        const TProtocolePage* p = Protocole(c.type);
        plat::Form* page = PageOuverte(c.type);
        if (c.type != TTypePage::Camera && p != nullptr && page != nullptr &&
            p->AppliqueParametresAnalyse) {
          p->AppliqueParametresAnalyse(page);
        }
      }
      return true;
    }
  } else {
    // Every other family releases the preview first.
    Fenetre->Modules().DeconnecteCamera(Fenetre, IdCameraConnectee);
    Fenetre->IdCameraCourante = 0;
    if (prop == "PERIPHERIQUE") {
      if (EtatProgramme.ModeLimitee) return Refuse();
      if (objet == "SETUP") {
        IdPeripheriqueCourant = premier;
        if (Ouvre(TTypePage::PeriphIO, IdPeripheriqueCourant, 0, true)) return true;
      }
    } else if (prop == "TELECOMMANDE") {
      if (EtatProgramme.ModeLimitee) return Refuse();
      if (objet == "SETUP") {
        IdTelecommandeCourante = premier;
        if (Ouvre(TTypePage::Telecommande, IdTelecommandeCourante, 0, true)) return true;
      }
    } else if (prop == "MONITORING") {
      IdMonitoringCourant = premier;
      if (objet == "ECRAN") {
        IdEcranCourant = second;
        if (Ouvre(TTypePage::Monitoring, IdMonitoringCourant, IdEcranCourant, false)) return true;
      }
    } else if (prop == "PLAN") {
      if (objet == "SETUP") {
        IdPlanCourant = premier;
        if (Ouvre(TTypePage::Plan, IdPlanCourant, 0, false)) return true;
      }
    } else if (prop == "ENVOIALARME") {
      if (EtatProgramme.ModeLimitee) return Refuse();
      if (objet == "DESTINATAIRE") {
        IdDestinataireCourant = premier;
        if (Ouvre(TTypePage::Destinataire, IdDestinataireCourant, 0, false)) return true;
      } else if (objet == "TRANSMETTEUR") {
        IdTransmetteurCourant = premier;
        if (Ouvre(TTypePage::EnvoiAlarmeGene, IdTransmetteurCourant, 0, false)) return true;
      } else if (objet == "ACTION") {
        IdAlarmeCourante = premier;
        if (Ouvre(TTypePage::EnvoiAlarme, IdAlarmeCourante, 0, false)) return true;
      }
    } else if (prop == "CAISSE" || prop == "ACCES" || prop == "MESURES") {
      if (EtatProgramme.ModeLimitee) return Refuse();
      if (objet == "SETUP") {
        std::int32_t& courant = prop == "CAISSE"  ? IdCaisseCourante
                                : prop == "ACCES" ? IdAccesCourant
                                                  : IdMesuresCourant;
        courant = premier;
        const TTypePage t = prop == "CAISSE"  ? TTypePage::Caisse
                            : prop == "ACCES" ? TTypePage::Acces
                                              : TTypePage::Mesures;
        if (Ouvre(t, courant, 0, true)) return true;
      }
    }
  }
  // Nothing opened: the open page closes and the panel stays empty.
  MontreFormulaire(Fenetre);
  return true;
}

bool TDispatcherPages::ValideFormulaires() {
  if (!ArbreReglage(Fenetre)->ArbreConstruit) return true;
  bool ok = true;
  for (int t = 0; t < kNbTypesPage; ++t) {
    const auto type = static_cast<TTypePage>(t);
    plat::Form* page = PageOuverte(type);
    if (page == nullptr) continue;
    const TProtocolePage* p = Protocole(type);
    const bool r = p->ValideSaisie ? p->ValideSaisie(page, true) : true;
    // Every open page must accept: a page freed but not yet gone must not hide the refusal
    // of the page that is really shown.
    ok = ok && r;
    // The camera and user pages read their record again once it is stored (or the change
    // dropped); after a failed check the installer's edits stay on screen to be corrected.
    if (r && (type == TTypePage::Camera || type == TTypePage::Utilisateur) && p->ChargeSaisie) {
      p->ChargeSaisie(page);
    }
  }
  if (ok) {
    Fenetre->SauveTempo();
  } else {
    plat::dialogs::Service().Beep();
  }
  return ok;
}

bool TDispatcherPages::FormulaireModifie() {
  bool modifie = false;
  for (int t = 0; t < kNbTypesPage; ++t) {
    const auto type = static_cast<TTypePage>(t);
    plat::Form* page = PageOuverte(type);
    const TProtocolePage* p = Protocole(type);
    if (page != nullptr && p->Modifie) modifie = modifie || p->Modifie(page);
  }
  return modifie;
}

void TDispatcherPages::FermeFormulaires() {
  for (int t = 0; t < kNbTypesPage; ++t) {
    const auto type = static_cast<TTypePage>(t);
    QPointer<plat::Form>& page = pages_[static_cast<std::size_t>(type)];
    if (page != nullptr) plat::DestroyForm(page.data());
    page = nullptr;
    if (const TProtocolePage* p = Protocole(type)) PagesOuvertes.Entree(p->Cle) = TPageOuverte{};
  }
}

void TDispatcherPages::TreeViewRecChanging(QTreeWidgetItem* noeud, bool& autorise) {
  (void)noeud;
  if (FormulaireModifie() && !ValideFormulaires()) autorise = false;
}

void TDispatcherPages::TreeViewRecChange(QTreeWidgetItem* noeud) {
  OuvreFormulaire(noeud);
}

void TDispatcherPages::SelectionChangee(QTreeWidgetItem* courant, QTreeWidgetItem* precedent) {
  if (retour_) return;
  TArbreReglage* arbre = ArbreReglage(Fenetre);
  // The view moves its selection before telling; a refused move puts it back.
  const bool precedentPresent = arbre->IndexAbsolu(precedent) >= 0;
  auto remetPrecedent = [&] {
    if (!precedentPresent) return;
    retour_ = true;
    Fenetre->TreeViewRec->setCurrentItem(precedent);
    Fenetre->ListBoxTreeData->setCurrentRow(arbre->IndexAbsolu(precedent));
    retour_ = false;
  };
  if (precedentPresent) {
    bool autorise = true;
    TreeViewRecChanging(courant, autorise);
    if (!autorise) {
      remetPrecedent();
      return;
    }
  }
  if (courant == nullptr) return;
  // A refusal keeps the page shown before: the tree shows its node again.
  if (!OuvreFormulaire(courant)) remetPrecedent();
}

TDispatcherPages* DispatcherPages(TFormReglage* fenetre) {
  auto* d = fenetre->findChild<TDispatcherPages*>("DispatcherPages", Qt::FindDirectChildrenOnly);
  return d != nullptr ? d : new TDispatcherPages(fenetre);
}
