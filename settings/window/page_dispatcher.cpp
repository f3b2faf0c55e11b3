#include "settings/window/page_dispatcher.h"

#include <QApplication>
#include <QListWidget>
#include <QTreeWidget>
#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

#include "platform/dialogs/messagebox.h"
#include "suite/controls/panel.h"
#include "suite/text_helpers.h"
#include "settings/window/language.h"
#include "settings/window/main_window.h"
#include "settings/window/program_state.h"
#include "settings/window/tree.h"

namespace {

std::vector<TProtocolePage>& Registre() {
  static std::vector<TProtocolePage> registre;
  return registre;
}

// The registration that opens nodes of that family and Objet (the first one), else null.
const TProtocolePage* ProtocoleDuNoeud(const std::string& propriete, const std::string& objet) {
  for (const TProtocolePage& p : Registre()) {
    const TNoeudsPage& n = p.Noeuds;
    if (n.Propriete != propriete) continue;
    if (n.Objets.empty() || std::find(n.Objets.begin(), n.Objets.end(), objet) != n.Objets.end())
      return &p;
  }
  return nullptr;
}

// What the dispatcher does for a family before it looks for the node's page: the families it
// examines before the cameras leave the preview as it is, every other one (an unknown one too)
// releases it; in restricted mode some families are refused whatever their node.
struct TFamille {
  const char* Propriete;
  bool AvantCameras;
  bool RefuseeLimitee;
};
constexpr TFamille kFamilles[] = {
    {"SAUVEGARDE", true, true},   {"UTILISATEUR", true, true},   {"FERIE", true, true},
    {"RECORDER", true, false},    {"PERIPHERIQUE", false, true}, {"TELECOMMANDE", false, true},
    {"ENVOIALARME", false, true}, {"CAISSE", false, true},       {"ACCES", false, true},
    {"MESURES", false, true},
};

// The window's fields of the node opened last: a node of the family whose Objet is the one
// named (null: any node of the family) sets the field from its Id's first or second field.
struct TIdCourant {
  const char* Propriete;
  const char* Objet;
  std::int32_t TDispatcherPages::*Champ;
  bool Second;
};
constexpr TIdCourant kIdsCourants[] = {
    {"UTILISATEUR", "SETUP", &TDispatcherPages::IdUtilisateurCourant, false},
    {"RECORDER", nullptr, &TDispatcherPages::IdEnregistreurCourant, false},
    {"PERIPHERIQUE", "SETUP", &TDispatcherPages::IdPeripheriqueCourant, false},
    {"TELECOMMANDE", "SETUP", &TDispatcherPages::IdTelecommandeCourante, false},
    {"MONITORING", nullptr, &TDispatcherPages::IdMonitoringCourant, false},
    {"MONITORING", "ECRAN", &TDispatcherPages::IdEcranCourant, true},
    {"PLAN", "SETUP", &TDispatcherPages::IdPlanCourant, false},
    {"ENVOIALARME", "DESTINATAIRE", &TDispatcherPages::IdDestinataireCourant, false},
    {"ENVOIALARME", "TRANSMETTEUR", &TDispatcherPages::IdTransmetteurCourant, false},
    {"ENVOIALARME", "ACTION", &TDispatcherPages::IdAlarmeCourante, false},
    {"CAISSE", "SETUP", &TDispatcherPages::IdCaisseCourante, false},
    {"ACCES", "SETUP", &TDispatcherPages::IdAccesCourant, false},
    {"MESURES", "SETUP", &TDispatcherPages::IdMesuresCourant, false},
};

// Field n (from 1) of a tab-separated id as an integer; 0 when it is not a number.
std::int32_t Champ(const std::string& id, int n) {
  return TexteVersEntierDef(ExtraitChamp(id, "\t", n), 0);
}

}  // namespace

void EnregistrePage(TProtocolePage protocole) {
  for (TProtocolePage& p : Registre()) {
    if (p.Cle == protocole.Cle) {
      p = std::move(protocole);
      return;
    }
  }
  Registre().push_back(std::move(protocole));
}

void RetirePage(TClePage cle) {
  std::erase_if(Registre(), [cle](const TProtocolePage& p) { return p.Cle == cle; });
}

void RetirePages() {
  Registre().clear();
}

const std::vector<TProtocolePage>& PagesEnregistrees() {
  return Registre();
}

void AppliqueLanguePagesOuvertes() {
  for (const TProtocolePage& p : Registre()) {
    if (!p.AppliqueLangue) continue;
    if (plat::Form* page = PagesOuvertes.Page(p.Cle)) p.AppliqueLangue(page);
  }
}

TDispatcherPages::TDispatcherPages(TFormReglage* fenetre) : QObject(fenetre), Fenetre(fenetre) {
  setObjectName("DispatcherPages");
  connect(fenetre->TreeViewRec, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* courant, QTreeWidgetItem* precedent) {
            SelectionChangee(courant, precedent);
          });
}

plat::Form* TDispatcherPages::PageOuverte(TClePage cle) const {
  // The flag first: a page being destroyed (its flag already down) may still be in its
  // base class's destructor, which can move the focus to the tree and dispatch again.
  if (!PagesOuvertes.Ouverte(cle)) return nullptr;
  const auto page = pages_.find(cle);
  return page != pages_.end() ? page->second.data() : nullptr;
}

plat::Form* TDispatcherPages::PageOuverteDuNoeud(const std::string& propriete,
                                                 const std::string& objet) const {
  const TProtocolePage* p = ProtocoleDuNoeud(propriete, objet);
  return p != nullptr ? PageOuverte(p->Cle) : nullptr;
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
  for (std::size_t i = 0; i < Registre().size(); ++i) {
    plat::Form* autre = PageOuverte(Registre()[i].Cle);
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

bool TDispatcherPages::Ouvre(const TProtocolePage& p, const TNoeudOuvert& noeud) {
  if (!p.Cree) return false;  // kind not built: opens nothing
  plat::Form* page = PageOuverte(p.Cle);
  if (page == nullptr) {
    page = p.Cree(Fenetre->PanelForm);
    if (page == nullptr) return false;
    if (page->objectName().isEmpty()) page->setObjectName(page->metaObject()->className());
    pages_[p.Cle] = page;
    // Open from now to its FormDestroy, so the language pass of its embedding reaches it.
    PagesOuvertes.Ouvre(p.Cle, page);
    Fenetre->InsereFormulaire(page);
  }
  const bool montreAvant = p.Noeuds.MontreeAvantChargement;
  if (montreAvant) MontreFormulaire(page);
  if (p.FixeIds) p.FixeIds(page, noeud);
  if (p.ChargeSaisie) p.ChargeSaisie(page);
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
  const TNoeudOuvert ouvert{n.Objet, Champ(n.Id, 1), Champ(n.Id, 2)};

  TFamille famille{prop.c_str(), false, false};
  for (const TFamille& f : kFamilles) {
    if (prop == f.Propriete) famille = f;
  }
  if (prop == "CAMERA") {
    // Another camera's node releases the camera shown first.
    if (IdCameraConnectee > 0 && IdCameraConnectee != ouvert.Premier) {
      Fenetre->Modules().DeconnecteCamera(Fenetre, IdCameraConnectee);
    }
    Fenetre->IdCameraCourante = ouvert.Premier;
  } else if (!famille.AvantCameras) {
    Fenetre->Modules().DeconnecteCamera(Fenetre, IdCameraConnectee);
    Fenetre->IdCameraCourante = 0;
  }
  if (famille.RefuseeLimitee && EtatProgramme.ModeLimitee) return Refuse();
  for (const TIdCourant& c : kIdsCourants) {
    if (prop == c.Propriete && (c.Objet == nullptr || ouvert.Objet == c.Objet)) {
      this->*c.Champ = c.Second ? ouvert.Second : ouvert.Premier;
    }
  }

  if (const TProtocolePage* trouve = ProtocoleDuNoeud(prop, ouvert.Objet)) {
    // The registration is called into: a copy stays valid whatever the page does.
    const TProtocolePage p = *trouve;
    if (p.Noeuds.Restreinte && EtatProgramme.ModeLimitee) return Refuse();
    if (Ouvre(p, ouvert)) {
      if (p.Noeuds.Apercu) {
        Fenetre->update();
        Fenetre->Modules().ChangeCamera(Fenetre, IdCameraConnectee, ouvert.Premier,
                                        Fenetre->IdCameraCourante);
        plat::Form* page = PageOuverte(p.Cle);
        if (page != nullptr && p.AppliqueParametresAnalyse) p.AppliqueParametresAnalyse(page);
      }
      return true;
    }
  }
  // Nothing opened: the open page closes and the panel stays empty.
  MontreFormulaire(Fenetre);
  return true;
}

bool TDispatcherPages::ValideFormulaires() {
  if (!ArbreReglage(Fenetre)->ArbreConstruit) return true;
  bool ok = true;
  for (std::size_t i = 0; i < Registre().size(); ++i) {
    const TProtocolePage p = Registre()[i];
    plat::Form* page = PageOuverte(p.Cle);
    if (page == nullptr) continue;
    const bool r = p.ValideSaisie ? p.ValideSaisie(page, true) : true;
    // Every open page must accept: a page freed but not yet gone must not hide the refusal
    // of the page that is really shown.
    ok = ok && r;
    // A page registered so (the camera and user pages) reads its record again once it is
    // stored (or the change dropped); after a failed check the installer's edits stay on
    // screen to be corrected.
    if (r && p.Noeuds.RechargeApresValidation && p.ChargeSaisie) p.ChargeSaisie(page);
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
  for (const TProtocolePage& p : Registre()) {
    plat::Form* page = PageOuverte(p.Cle);
    if (page != nullptr && p.Modifie) modifie = modifie || p.Modifie(page);
  }
  return modifie;
}

void TDispatcherPages::FermeFormulaires() {
  // The pages this window made, those a close freed but not yet deleted included.
  std::vector<TClePage> cles;
  for (const auto& [cle, page] : pages_) cles.push_back(cle);
  for (const TClePage cle : cles) {
    if (plat::Form* page = pages_[cle].data()) plat::DestroyForm(page);
    pages_[cle] = nullptr;
  }
  for (const TProtocolePage& p : Registre()) PagesOuvertes.Entree(p.Cle) = TPageOuverte{};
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
