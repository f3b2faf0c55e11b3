/*
 * Takes the main window from start-up to its working mode in one coroutine, Connexion, launched on
 * the window's sequences so that each awaited mode or layout change ends before the next step. The
 * steps share the site model's current user record: it is cleared, filled by the automatic logon
 * or the logon routine, and its login then picks the display settings and the label. A refusal or
 * a closing request ends the coroutine early. When no session opens, PersonneConnecte resets the
 * window and the remaining steps still run.
 */
#include "viewer/app/demarrage/premiere_connexion.h"

#include <cstring>

#include "platform/dialogs/messagebox.h"
#include "platform/forms/sequence.h"
#include "suite/history.h"
#include "suite/rotating_log.h"
#include "viewer/app/fenetre/display_settings.h"
#include "viewer/app/demarrage/identification.h"
#include "viewer/app/fenetre/lecteur_principale.h"
#include "viewer/app/alarmes/mode_monitoring.h"
#include "viewer/app/magneto_fenetre/panneau_magneto.h"
#include "viewer/app/session/session.h"
#include "viewer/app/commandes/th_joystick.h"
#include "viewer/app/tuiles/tile_states.h"
#include "viewer/app/session/viewer_modes.h"
#include "viewer/core/overlay_data.h"
#include "viewer/core/site_construction.h"
#include "viewer/core/site_model.h"
#include "viewer/core/window_messages.h"
#include "viewer/live/mosaic.h"
#include "viewer/playback/query_client.h"

namespace dlg = plat::dialogs;

namespace {

constexpr const char* kCaption = "Enregistreur Vid\xE9o";

std::string Login(const TModeleSites& sites) {
  // strnlen stops at the field's size, so a login that fills the field without a final zero is
  // still read within bounds. The result is then cut to 20 characters.
  return std::string(sites.UtilisateurCourant.Login,
                     strnlen(sites.UtilisateurCourant.Login, sizeof sites.UtilisateurCourant.Login))
      .substr(0, 20);
}

void Ferme(TLecteurPrincipale& f) {
  // The flag is raised before Close so that whatever Close runs already sees it. Ferme does not
  // stop the sequence: Connexion must co_return right after it.
  Etat.FermetureEnCours = 1;
  f.Close();
}

// The question of a configured address that does not look like this machine's; Yes starts the
// settings program. The viewer goes on either way.
void QuestionAdresse(const char* texte) {
  if (dlg::ShowMessage(texte, kCaption, dlg::MB_YESNO | dlg::MB_ICONQUESTION) == dlg::IDYES) {
    LanceReglages();
  }
}

// The "nobody" path: no session could be opened.
plat::TSequence PersonneConnecte(TLecteurPrincipale& f) {
  TModeleSites& sites = f.Proprietaires().Sites;
  // The settings are saved under the login still in the record, so this has to come before the
  // memset that wipes it.
  SauveParametresAffichage(f, Login(sites), true);
  DesactiveToutesVoies(f.Proprietaires().Voies);
  std::memset(&sites.UtilisateurCourant, 0, sizeof sites.UtilisateurCourant);
  f.LibelleUtilisateur("");
  f.CocheOption(TOptionVue::AutoRemplissage, false);
  co_await AppliqueMosaique(2, false);
  f.LibelleBouton(TBoutonVue::Logon, "Logon");
  Etat.UtilisateurConnecte = 0;
}

}  // namespace

namespace {

plat::TSequence Connexion(TLecteurPrincipale& f) {
  TModeleSites& sites = f.Proprietaires().Sites;
  // 2. The settings program was started for missing data: nothing to show.
  if (Etat.LogicielDemarre != 0) {
    Ferme(f);
    co_return;
  }
  // 3. The tiles' DirectX graphs.
  if (EtatIncrustations.ModeDirectX != 0 && f.Modules().ConstruitGraphesDirectX) {
    f.Modules().ConstruitGraphesDirectX();
  }
  // 4. The joystick is offered only when some camera can move.
  OffreJoystick(f.Proprietaires().Sites, f);
  // 6. Logon.
  bool personne = false;
  // Both flags are needed: a hosted session without a downloaded configuration takes the ordinary
  // logon below, which starts by clearing the user record.
  if (Modes.ModeHeberge != 0 && Etat.ConfigurationTelechargee != 0) {
    // The hosted login happened before the download.
    ChargeParametresAffichage(f, Login(sites), true);
  } else {
    std::memset(&sites.UtilisateurCourant, 0, sizeof sites.UtilisateurCourant);
    f.LibelleUtilisateur("");
    co_await PasseEnMonitoring(f, true, true);
    const std::string chemin = CheminFichierUtilisateurs();
    bool automatique = false;
    if (sites.ModeMulti == 0 &&
        EtatFichierUtilisateurs(chemin) == TEtatFichierUtilisateurs::Present) {
      // The search is handed the current user record itself, so after a failed search the record
      // is zeroed again and nothing left in it can pass for a user.
      automatique = ChercheLoginAutomatique(chemin, sites.UtilisateurCourant);
      if (!automatique) std::memset(&sites.UtilisateurCourant, 0, sizeof sites.UtilisateurCourant);
    }
    if (automatique) {
      Etat.UtilisateurConnecte = 1;
      sites.ConnexionAnonyme = 0;
      const std::string login = Login(sites);
      if (Modes.LectureLocale != 0) {
        // The last word is split in two literals because b is a hexadecimal digit: written in one
        // piece, the escape would read as \xE9b, too large for a char.
        EcritHistorique("Logon Automatique", 'V', login.c_str(), 0, "",
                        "D\xE9"
                        "but");
      } else {
        EnvoieInfo(f.Proprietaires().Delais, sites.AdresseEnregistreur, Modes.PortVideo, login,
                   "CNX");
      }
      f.LibelleUtilisateur(login);
      ChargeParametresAffichage(f, login, true);
    } else {
      const std::int32_t r = f.OuvreSession();
      // A closing request made during the logon comes first: the result is not even looked at.
      // Otherwise 0 means a session, an unreadable file closes the viewer, and another value leads
      // to PersonneConnecte.
      if (f.FinDemandee()) co_return;
      if (r == TLecteurPrincipale::kSessionFichierIllisible) {
        Ferme(f);
        co_return;
      }
      if (r != 0) {
        co_await PersonneConnecte(f);
        personne = true;
      }
    }
    // 7. A recorder that serves hosted clients only.
    if (Modes.MonitoringLocal == 0 && Modes.ModeHeberge == 0 &&
        Etat.EnregistreurViewer.InterdireNonHeberges != 0) {
      // The refusal comes after the logon, so an automatic logon does not get round it.
      dlg::ShowMessage("Ce type de connexion est interdit", kCaption, dlg::MB_OK);
      Ferme(f);
      co_return;
    }
  }
  // 8.
  if (!personne) {
    // Zone mode wins over an anonymous connection, which wins over a named user. The anonymous
    // case leaves UtilisateurConnecte and the button's text as they were.
    if (sites.ModeZones != 0) {
      Etat.UtilisateurConnecte = 1;
    } else if (sites.ConnexionAnonyme != 0) {
      f.LibelleUtilisateur("");
    } else {
      f.LibelleUtilisateur(Login(sites));
      f.LibelleBouton(TBoutonVue::Logon, "Logoff");
      Etat.UtilisateurConnecte = 1;
    }
  }
  // 9. Live mode with the user's rights and saved screen.
  f.MontreOption(TOptionVue::TailleReelle, true);
  f.MontrePartie(TPartieVue::Mosaique, true);
  if (Modes.ClientZone == 0) co_await PasseEnMonitoring(f, true, true);
  // 10.
  if (EtatIncrustations.IncrustLEO == 0 && EtatIncrustations.IncrustOMC == 0 &&
      EtatIncrustations.IncrustAXC == 0 && EtatIncrustations.IncrustMES == 0) {
    // One nonzero flag among the four is enough to keep the slider.
    f.MontreCurseur(TCurseurVue::Opacite, false);
  }
  // 11.
  AnnonceFenetrePrincipale(f.MessagesPrincipale != nullptr ? f.MessagesPrincipale->Handle() : 0);
  // 12.
  DemarreInitTailleTuiles(f.Proprietaires().Delais.DelaisTuiles.InitTailleDemarrage);
  // 13. A zone client plays back only; it switches once its session is open, since the
  // playback model holds the cameras its command-line rights allow.
  if (sites.ModeZones != 0 && Modes.ClientZone != 0) co_await PasseEnMagneto(f);
  // 14. On the recorder's own machine, the configured addresses are checked.
  if (Session.ConnexionAnonymeRefusee == 0 && Modes.MonitoringLocal != 0) {
    // At most one question is asked: the alarm server's address is looked at only when the
    // recorder's passes.
    if (!EstAdresseEnregistreurLocale(f.Proprietaires().Sites)) {
      QuestionAdresse(
          "L'adresse ip de l'enregistreur semble incorrecte.\n"
          "Voulez-vous lancer le module de r\xE9glage ?");
    } else if (!EstAdresseServeurAlarmesLocale(Etat.AdresseServeurAlarmesLongue)) {
      QuestionAdresse(
          "L'adresse ip du serveur d'alarmes semble incorrecte.\n"
          "Voulez-vous lancer le module de r\xE9glage ?");
    }
  }
}

}  // namespace

void PremiereConnexion(TLecteurPrincipale& f) {
  // The sequence may still be waiting when this returns, so the caller cannot count on an open
  // session. It holds the window by reference, and the window must outlive it.
  plat::TSequences::Fenetre().Lance(Connexion(f));
}

void PremiereConnexionMosaique() {
  // Without a mosaic window, or with one of another class, the cast gives null and nothing is
  // started.
  if (auto* f = dynamic_cast<TLecteurPrincipale*>(FenetreMosaique())) PremiereConnexion(*f);
}
