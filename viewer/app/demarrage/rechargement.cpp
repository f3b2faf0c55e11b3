/*
 * Turns an accepted RELOAD datagram into an upload of the configuration files, then closes the
 * viewer. UDPConfigDataAvailable filters on size, mode, text and sender and starts TimerReload,
 * whose tick launches EnvoieConfiguration on the window's sequences. That coroutine sends the
 * files one by one, then the end marker, each block through EnvoieBloc; a nonzero result stops it.
 * The flag curseur_ tells whether the wait cursor is on, so that the error paths and the normal
 * end take it off once.
 */
#include "viewer/app/demarrage/rechargement.h"

#include <QApplication>
#include <chrono>
#include <cstring>
#include <fstream>
#include <new>
#include <thread>

#include "platform/dialogs/messagebox.h"
#include "platform/forms/sequence.h"
#include "platform/net/tcp_client.h"
#include "platform/paths/paths.h"
#include "platform/text/format.h"
#include "suite/folders.h"
#include "suite/rotating_log.h"
#include "viewer/app/fenetre/lecteur_principale.h"
#include "viewer/app/session/viewer_modes.h"
#include "viewer/core/site_construction.h"
#include "viewer/live/recorder_protocol.h"

using plat::text::Format;
namespace dlg = plat::dialogs;

// The table's order is the sending order. Removing a name without lowering kNbFichiersEnvoyes
// would leave a null pointer at the end, which the upload loop would turn into a std::string.
const char* const FichiersConfigurationEnvoyes[kNbFichiersEnvoyes] = {
    "enregistreurs_v1.dat", "cameras_v1.dat",      "feries_v1.dat",        "monitorings_v1.dat",
    "peripheriques_v2.dat", "utilisateurs_v1.dat", "caisses_v1.dat",       "acces_v1.dat",
    "mesures_v1.dat",       "alarmes_v1.dat",      "transmetteurs_v1.dat", "destinataires_v1.dat",
    "plans_v1.dat",
};

namespace {

constexpr const char* kCaption = "Enregistreur Vid\xE9o";
constexpr std::size_t kTailleMaxDatagramme = 300;

// The sender as the IPv4 text, also when the socket reports it as an IPv4-mapped address.
std::string AdresseIPv4(const std::string& expediteur) {
  constexpr std::string_view kPrefixe = "::ffff:";
  // Searching backwards from position 0 can match only at the very start, so the prefix is not cut
  // from the middle of a text.
  if (expediteur.rfind(kPrefixe, 0) == 0) return expediteur.substr(kPrefixe.size());
  return expediteur;
}

// Writes one block on a fresh connection to the recorder; nothing is read.
bool EnvoieBloc(const TModeleSites& sites, const TDelaisViewer& delais, const std::string& bloc) {
  plat::net::TcpClient c;
  if (!c.Connect(sites.AdresseEnregistreur, Modes.PortVideo, delais.DelaisRechargement.Flux))
    return false;
  // The result is kept so that the connection is closed after a failed send too.
  const bool ok = c.SendAll(bloc, delais.DelaisRechargement.Flux);
  c.Close();
  return ok;
}

}  // namespace

bool EstDatagrammeReload(const std::string& datagramme) {
  // Every byte read counts: "RELOAD" followed by a zero and anything is another datagram.
  return datagramme.size() == 6 && strncasecmp(datagramme.data(), "RELOAD", 6) == 0;
}

bool ExpediteurReloadAccepte(const TModeleSites& sites, const std::string& expediteur) {
  const std::string adresse = AdresseIPv4(expediteur);
  if (adresse == "127.0.0.1") return true;
  // An empty configured address is ruled out first, or an empty sender would equal it. The
  // comparison is on text, so both must be written the same way.
  return sites.AdresseEnregistreur[0] != '\0' && adresse == sites.AdresseEnregistreur;
}

// The site model and the waits are kept as references: later changes to them are seen by the
// upload, and both must outlive this object.
TRechargementConfiguration::TRechargementConfiguration(TLecteurPrincipale* fenetre,
                                                       const TModeleSites& sites,
                                                       const TDelaisViewer& delais)
    : QObject(fenetre), fenetre_(fenetre), sites_(sites), delais_(delais) {
  // RechargementDe finds the module by this name; the two strings must change together, or each
  // call would make another module.
  setObjectName("RechargementConfiguration");
  TimerReload.setObjectName("TimerReload");
  TimerReload.setSingleShot(true);
  TimerReload.setInterval(10);
  connect(&TimerReload, &QTimer::timeout, this, [this] { TimerReloadTimer(); });
}

void TRechargementConfiguration::UDPConfigDataAvailable(const std::string& datagramme,
                                                        const std::string& expediteur) {
  if (datagramme.empty() || datagramme.size() > kTailleMaxDatagramme) return;
  if (sites_.ModeZones != 0 || sites_.ModeMulti != 0) return;
  if (!EstDatagrammeReload(datagramme)) {
    EcritLogRedirorurazur(Format("Datagramme de configuration ignore (%d octets) de %.60s",
                                 static_cast<int>(datagramme.size()),
                                 AdresseIPv4(expediteur).c_str()),
                          0);
    return;
  }
  if (!ExpediteurReloadAccepte(sites_, expediteur)) {
    EcritLogRedirorurazur("RELOAD refuse de " + AdresseIPv4(expediteur).substr(0, 60), 0);
    return;
  }
  // The viewer closes after the upload: its log says why.
  EcritLogRedirorurazur("RELOAD de " + AdresseIPv4(expediteur).substr(0, 60), 0);
  // Starting a running timer restarts it, so several requests within its 10 ms lead to a single
  // upload.
  TimerReload.start();
}

void TRechargementConfiguration::RestaureCurseur() {
  // Qt stacks override cursors: a restore without its own set would remove one put there by other
  // code.
  if (curseur_) QApplication::restoreOverrideCursor();
  curseur_ = false;
}

int TRechargementConfiguration::EnvoieFichierConfiguration(const std::string& nom) {
  if (sites_.ModeZones != 0) return 0;
  std::string contenu;
  std::ifstream f(
      plat::paths::Local(Format("%.200s\\%.50s", Dossiers.RepDonnees.c_str(), nom.c_str())),
      std::ios::binary);
  std::string bloc;
  try {
    // A file that cannot be opened is not an error here: its header goes out with no bytes after
    // it.
    if (f) {
      contenu.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    bloc.reserve(contenu.size() + 201);
    bloc = protocole::EnteteTrfBdd(nom) + contenu;
  } catch (const std::bad_alloc&) {
    return 0;  // no memory for this file: it is skipped, the others still go
  }
  if (!EnvoieBloc(sites_, delais_, bloc)) {
    // The wait cursor comes off before the message, which waits for the operator.
    RestaureCurseur();
    dlg::ShowMessage("Erreur de communication", kCaption, dlg::MB_OK);
    return -1;
  }
  return 0;
}

int TRechargementConfiguration::EnvoieFinTransfert() {
  if (sites_.ModeZones != 0) return 0;
  if (!EnvoieBloc(sites_, delais_, std::string(protocole::kFinTrfReload))) {
    RestaureCurseur();
    dlg::ShowMessage("Erreur de communication", kCaption, dlg::MB_OK);
    return -1;
  }
  return 0;
}

void TRechargementConfiguration::TimerReloadTimer() {
  TimerReload.stop();
  plat::TSequences::Fenetre().Lance(EnvoieConfiguration());
}

plat::TSequence TRechargementConfiguration::EnvoieConfiguration() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  curseur_ = true;
  for (const char* nom : FichiersConfigurationEnvoyes) {
    // The operator has already been told of the failure. No end marker is sent, and the viewer
    // stays open.
    if (EnvoieFichierConfiguration(nom) != 0) co_return;
    co_await plat::PauseSequence(delais_.DelaisRechargement.PauseFichier);
  }
  co_await plat::PauseSequence(delais_.DelaisRechargement.PauseFin);
  // The marker goes out only once the loop has gone through the whole table, so an upload cut
  // short does not ask for the restart.
  if (EnvoieFinTransfert() != 0) co_return;
  RestaureCurseur();
  co_await plat::PauseSequence(delais_.DelaisRechargement.PauseRedemarrage);
  dlg::ShowMessage("L'enregistreur red\xE9marre, vous devez relancer l'application", kCaption,
                   dlg::MB_OK);
  Etat.FermetureEnCours = 1;
  if (fenetre_ != nullptr) fenetre_->Close();
}

TRechargementConfiguration& RechargementDe(TLecteurPrincipale& fenetre) {
  // Only direct children are searched, which matches the parent given below; that parent also
  // deletes the module, so callers must not.
  auto* module = fenetre.findChild<TRechargementConfiguration*>(
      QStringLiteral("RechargementConfiguration"), Qt::FindDirectChildrenOnly);
  if (module == nullptr) {
    module = new TRechargementConfiguration(&fenetre, fenetre.Proprietaires().Sites,
                                            fenetre.Proprietaires().Delais);
  }
  return *module;
}
