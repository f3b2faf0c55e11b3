// The main window's session routines: the logon routine shared by the start-up and the logon
// button, the logon button itself, the stop question and the start of the settings program.
#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <cstring>

#include "platform/dialogs/messagebox.h"
#include "platform/forms/sequence.h"
#include "platform/process/launcher.h"
#include "platform/process/started.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/controls/qs_bouton.h"
#include "suite/history.h"
#include "viewer/app/fenetre/display_settings.h"
#include "viewer/app/fenetre/lecteur_principale.h"
#include "viewer/app/session/session.h"
#include "viewer/app/tuiles/tile_states.h"
#include "viewer/app/session/viewer_modes.h"
#include "viewer/core/site_construction.h"
#include "viewer/core/site_model.h"
#include "viewer/live/mosaic.h"
#include "viewer/playback/query_client.h"

namespace dlg = plat::dialogs;
using plat::text::ToQString;

namespace {

constexpr const char* kCaption = "Enregistreur Vid\xE9o";

}  // namespace

bool LanceReglages(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {CheminProgramme("Zorovidi")};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return plat::process::StartReported(argv, kCaption);
}

void TLecteurPrincipale::RefuseConnexionAnonyme() {
  Session.ConnexionAnonymeRefusee = 1;
  dlg::ShowMessage(
      "La connexion anonyme n'est pas autoris\xE9"
      "e.\r\n"
      "Veuillez d\xE9"
      "finir au moins un utilisateur\r\n"
      "ou bien accepter les connexions anonymes\r\n"
      "en mode r\xE9glages (cocher la case correspondante\r\n"
      "dans la rubrique Enregistreur \\ Enregistreur).",
      kCaption, dlg::MB_OK);
}

std::int32_t TLecteurPrincipale::OuvreSession() {
  TModeleSites& sites = proprietaires_.Sites;
  auto identification = [this] {
    Session.IdentificationReussie = 0;
    // The login waits for the operator: a reload or an alarm meanwhile is not held back.
    const plat::TSequences::Accueil accueil;
    if (modules_.Identification) modules_.Identification(this);
  };
  if (sites.ModeZones != 0) {
    if (Modes.ClientZone == 0) {
      identification();
    } else {
      Session.IdentificationReussie = 1;
      LitDroitsZoneClient(proprietaires_.Sites, Modes.MasqueDroitsZoneClient,
                          Modes.DroitsZoneClient);
    }
    if (Session.IdentificationReussie == 0) {
      Termine(0);
      return -1;
    }
    const std::string utilisateur = NomUtilisateurCourant(proprietaires_.Sites);
    LabelUser->setText(ToQString(utilisateur));
    LabelUser->show();
    ChargeParametresAffichage(*this, utilisateur, true);
    if (Modes.ClientZone != 0) {
      Etat.CodeMosaiqueDemande = 5;
      for (int z = 0; sites.Zones != nullptr && z < sites.NbZones; ++z) {
        if (std::strncmp(sites.Zones[z].NomZone, Modes.NomZoneClient, 20) == 0 &&
            sites.Zones[z].ValeurZone == Modes.NumeroZoneClient) {
          // The tile is bound by camera id and recorder host (several recorders of the
          // list may have a camera of that id): the zone entry's recorder.
          CopieTexte(ReglagesAffichage.SitesTuilesSauves[0],
                     std::string_view(sites.Zones[z].Adresse, strnlen(sites.Zones[z].Adresse, 20)));
          ReglagesAffichage.CamerasTuilesSauvees[0] = sites.Zones[z].IdCamera;
          break;
        }
      }
    }
    sites.ConnexionAnonyme = 1;
    return 0;
  }

  // A multi-site client never consults the users file.
  const std::string chemin = CheminFichierUtilisateurs();
  int erreur = 0;
  const TEtatFichierUtilisateurs etat = sites.ModeMulti != 0
                                            ? TEtatFichierUtilisateurs::Absent
                                            : EtatFichierUtilisateurs(chemin, &erreur);
  if (etat == TEtatFichierUtilisateurs::Illisible) {
    // Not an empty table: an anonymous session would give every right.
    dlg::ShowMessage(MessageFichierUtilisateursIllisible(chemin), kCaption,
                     dlg::MB_OK | dlg::MB_ICONERROR);
    std::memset(&sites.UtilisateurCourant, 0, sizeof sites.UtilisateurCourant);
    return kSessionFichierIllisible;
  }
  if (etat != TEtatFichierUtilisateurs::Present) {
    if (sites.ModeMulti == 0 && Etat.EnregistreurViewer.AccesAnonyme == 0) {
      RefuseConnexionAnonyme();
      LanceReglages();
      return -1;
    }
    sites.ConnexionAnonyme = 1;
    BoutonLogon->hide();
    LabelUser->clear();
    ChargeParametresAffichage(*this, "", true);
    return 0;
  }
  // The dialog checks the local file even in hosted mode.
  const std::uint8_t heberge = Modes.ModeHeberge;
  Modes.ModeHeberge = 0;
  identification();
  Modes.ModeHeberge = heberge;
  if (Session.IdentificationReussie == 0) {
    // A refused try leaves the last record read (its password in the clear) in the current
    // user: it is nobody's session, and nobody's display settings are to be saved under it.
    std::memset(&sites.UtilisateurCourant, 0, sizeof sites.UtilisateurCourant);
    return -1;
  }
  sites.ConnexionAnonyme = 0;
  const std::string utilisateur = NomUtilisateurCourant(sites);
  LabelUser->setText(ToQString(utilisateur));
  ChargeParametresAffichage(*this, utilisateur, true);
  return 0;
}

void TLecteurPrincipale::BoutonLogonClick(QWidget*) {
  // A session change is made whole, after a sequence in progress and before any other.
  plat::TSequences::Fenetre().Lance(ChangeSession());
}

plat::TSequence TLecteurPrincipale::ChangeSession() {
  TModeleSites& sites = proprietaires_.Sites;
  if (Etat.UtilisateurConnecte != 0) {
    const std::string utilisateur = NomUtilisateurCourant(proprietaires_.Sites);
    SauveParametresAffichage(*this, utilisateur, true);
    DesactiveToutesVoies(proprietaires_.Voies);
    if (Modes.LectureLocale != 0) {
      EcritHistorique("Identification", 'V', utilisateur.c_str(), 0, "", "Fin");
    } else {
      EnvoieInfo(proprietaires_.Delais, sites.AdresseEnregistreur, Modes.PortVideo, utilisateur,
                 "DCNX");
    }
    std::memset(&sites.UtilisateurCourant, 0, sizeof sites.UtilisateurCourant);
    LabelUser->clear();
    FlagAutoRemplissage->setChecked(false);
    co_await AppliqueMosaique(2, false);
    BoutonLogon->SetCaption("Logon");
    Etat.UtilisateurConnecte = 0;
    co_return;
  }
  TParamUtilisateur sauvegarde;
  std::memcpy(&sauvegarde, &sites.UtilisateurCourant, sizeof sauvegarde);
  DesactiveToutesVoies(proprietaires_.Voies);
  if (OuvreSession() != 0) {
    std::memcpy(&sites.UtilisateurCourant, &sauvegarde, sizeof sauvegarde);
    co_return;
  }
  if (sites.ConnexionAnonyme == 0) co_await modules_.PasseEnMonitoring(*this);
  BoutonLogon->SetCaption("Logoff");
  Etat.UtilisateurConnecte = 1;
}

void TLecteurPrincipale::FormCloseQuery(bool& canClose) {
  TModeleSites& sites = proprietaires_.Sites;
  // Asked while a sequence of the window's runs (a layout change, a drop): the window closes
  // once it has ended, never under it.
  if (!plat::TSequences::Fenetre().PeutAgir()) {
    plat::TSequences::Fenetre().Lance([moi = QPointer<TLecteurPrincipale>(this)] {
      if (moi) moi->Close();
    });
    canClose = false;
    return;
  }
  if (Etat.FermetureEnCours != 0) return;
  const bool peutArreter = Etat.UtilisateurConnecte != 0 && sites.UtilisateurCourant.Quitter != 0;
  if (sites.ConnexionAnonyme == 0 && !peutArreter) {
    dlg::ShowMessage(Etat.UtilisateurConnecte != 0
                         ? "Op\xE9ration non autoris\xE9 pour cet utilisateur"
                         : "Op\xE9ration non autoris\xE9 : identifiez-vous.",
                     kCaption, dlg::MB_OK);
    canClose = false;
    return;
  }
  if (dlg::ShowMessage("Voulez-vous arr\xEAter l'application ?", kCaption,
                       dlg::MB_YESNO | dlg::MB_ICONQUESTION) != dlg::IDYES) {
    canClose = false;
    return;
  }
  EcritHistorique("Demande d'arr\xEAt d'application", 'V',
                  NomUtilisateurCourant(proprietaires_.Sites).c_str(), 0, "", "");
}
