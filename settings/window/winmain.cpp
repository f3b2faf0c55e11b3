#include "settings/window/winmain.h"

#include "settings/engine/preview_link.h"
#include "settings/window/language.h"

#include <QApplication>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <utility>

#include "platform/dialogs/messagebox.h"
#include "platform/forms/form.h"
#include "platform/locks/named_mutex.h"
#include "platform/paths/paths.h"
#include "platform/text/format.h"
#include "suite/deferred_actions.h"
#include "suite/folders.h"
#include "suite/skins.h"
#include "suite/startup_load.h"
#include "suite/store.h"
#include "suite/traces.h"
#include "settings/engine/acquisition_axis.h"
#include "settings/engine/acquisition_http.h"
#include "settings/engine/acquisition_rtsp.h"
#include "settings/engine/doors.h"
#include "settings/engine/engine_globals.h"
#include "settings/engine/preview_link.h"
#include "settings/engine/ptz_commands.h"
#include "settings/engine/suspicious_objects.h"
#include "settings/engine/th_affichage_reglage.h"
#include "settings/engine/th_ana_simplifiee.h"
#include "settings/engine/th_analyse.h"
#include "settings/engine/th_distrib.h"
#include "settings/engine/th_recup_audio.h"
#include "settings/engine/th_recup_video.h"
#include "settings/engine/tracking.h"
#include "settings/window/language.h"
#include "settings/window/login.h"
#include "settings/window/objects.h"
#include "settings/window/page_dispatcher.h"
#include "settings/window/reglage.h"
#include "settings/window/skin_editor.h"
#include "settings/window/tree.h"
#include "settings/window/users_page.h"

namespace {

TFabriqueThreadApercu Fabriques[kNbTypesThreadApercu];

// Held from the single-instance test to the end of the message loop.
std::unique_ptr<plat::NamedMutex> MutexInstance;

// The main window's message loop runs.
bool BoucleMessages = false;

void CreeRecupVideo(const TParamCamera& camera, std::int32_t) {
  TParamRecupVideo param;
  RemplitParamRecupVideo(camera, ThreadsMoteur.NbRecupVideo, param);
  auto* th = plat::NewThread<TH_RecupVideo>(true, camera.IdCamera, param);
  ThreadsMoteur.TabRecupVideo[ThreadsMoteur.NbRecupVideo] = th;
  th->SetPriority(plat::ThreadPriority::TimeCritical);
  th->Resume();
  ++ThreadsMoteur.NbRecupVideo;
}

void DetruitRecupVideo(std::int32_t slot) {
  delete ThreadsMoteur.TabRecupVideo[slot];
  ThreadsMoteur.TabRecupVideo[slot] = nullptr;
}

void CreeDistrib(const TParamCamera&, std::int32_t slot) {
  ThreadsMoteur.ThDistrib = plat::NewThread<TH_Distrib>(false, true, slot);
}

void DetruitDistrib(std::int32_t) {
  delete ThreadsMoteur.ThDistrib;
  ThreadsMoteur.ThDistrib = nullptr;
}

// Start-up creates the analysis object of slot 0 with camera record 0's id (settings mode).
void CreeAnalyse(const TParamCamera& camera, std::int32_t slot) {
  ThreadsMoteur.TabAnalyse[slot] = plat::NewThread<TH_analyse>(false, true, camera.IdCamera, 0, 0);
  ++ThreadsMoteur.NbAnalyse;
}

void DetruitAnalyse(std::int32_t slot) {
  delete ThreadsMoteur.TabAnalyse[slot];
  ThreadsMoteur.TabAnalyse[slot] = nullptr;
}

int Fin() {
  EcritJournal("Fin application");
  return 0;
}

[[noreturn]] void FinImmediate(int code) {
  std::_Exit(code);
}

}  // namespace

TModulesReglage ModulesReglageProgramme() {
  TLanceursArbre lanceurs = LanceursArbreProgramme();
  return {
      .TermineProcessus = FinImmediate,
      .DeconnecteCamera = [](QWidget* f, std::int32_t id) { return ::DeconnecteCamera(f, id); },
      .ChangeCamera =
          [](QWidget* f, std::int32_t& courante, const std::int32_t& voulue,
             std::int32_t& affichee) { return ::ChangeCamera(f, courante, voulue, affichee); },
      .DemandeNbDuplications = DemandeNbDuplicationsDialogue,
      .OuvreAdresse = lanceurs.OuvreAdresse,
      .LanceProgramme = lanceurs.LanceProgramme,
      .ChoisitCouleurSkin = ChoisitCouleurSkinDialogue,
      .ChoisitFichierSkin = ChoisitFichierSkinDialogue,
      .AppliqueLanguePages = [](TFormReglage*) { AppliqueLanguePagesOuvertes(); },
      .DialogueLogin = DialogueLogin,
      .RechercheCamerasDemarrage = {},
      .AvantModification = {},
  };
}

void EnregistreFabriqueApercu(TThreadApercu type, const TFabriqueThreadApercu& fabrique) {
  Fabriques[static_cast<int>(type)] = fabrique;
}

const TFabriqueThreadApercu& FabriqueApercu(TThreadApercu type) {
  return Fabriques[static_cast<int>(type)];
}

void InstalleFabriquesApercu() {
  EnregistreFabriqueApercu(TThreadApercu::RecupVideo, {CreeRecupVideo, DetruitRecupVideo});
  EnregistreFabriqueApercu(TThreadApercu::Analyse, {CreeAnalyse, DetruitAnalyse});
  EnregistreFabriqueApercu(TThreadApercu::AnaSimplifiee, {CreeAnaSimplifiee, DetruitAnaSimplifiee});
  EnregistreFabriqueApercu(TThreadApercu::Distrib, {CreeDistrib, DetruitDistrib});
  EnregistreFabriqueApercu(TThreadApercu::Affichage,
                           {CreeAffichageReglage, DetruitAffichageReglage});
  // The camera transports the acquisition thread dispatches to.
  InstalleAcquisitionHttp();
  InstalleAcquisitionAxis();
  InstalleAcquisitionRtsp();
  InstallePtz();
  InstalleRecupAudio();
  InstalleObjetsSuspects();
  InstallePortes();
  InstalleTracking();
  // The preview's messages (no picture, no answer...) in the program's language.
  MessageLangueApercu = [](int n) {
    return n >= 1 && n <= kNbMessages ? Messages[n - 1] : std::string();
  };
  LibelleLangueApercu = [](int n) {
    return n >= 1 && n <= kNbLibelles ? Libelles[n - 1] : std::string();
  };
}

void CreeThreadsApercu() {
  ThreadsMoteur.NbRecupVideo = 0;
  // Whatever the number of cameras: the places beyond the count hold zeros.
  const TParamCamera& camera = TableCameras.ParamCameras[0];
  for (TThreadApercu type :
       {TThreadApercu::RecupVideo, TThreadApercu::Analyse, TThreadApercu::AnaSimplifiee,
        TThreadApercu::Distrib, TThreadApercu::Affichage}) {
    const TFabriqueThreadApercu& f = FabriqueApercu(type);
    if (f.Cree != nullptr) f.Cree(camera, 0);
  }
}

void DetruitThreadsApercu() {
  for (TThreadApercu type :
       {TThreadApercu::Distrib, TThreadApercu::Affichage, TThreadApercu::Analyse,
        TThreadApercu::AnaSimplifiee, TThreadApercu::RecupVideo}) {
    const TFabriqueThreadApercu& f = FabriqueApercu(type);
    if (f.Detruit != nullptr) f.Detruit(0);
  }
}

void LibereInstanceUnique() {
  MutexInstance.reset();
  LibereInstallation();
}

void FinWinMain() {
  const bool verrou = VerrouDonnees() == 0;
  FinApplication = 1;  // a single byte, set even without the lock
  Attente(EtatProgramme.DelaisZorovidi.AttenteFin);
  if (verrou) LibereDonnees();
  DetruitThreadsApercu();
  // The two unnamed locks belong to the engine and live as long as the process.
  EcritJournal("Fin application");
}

int WinMain(const std::string& ligneCommande, const std::vector<std::string>& arguments,
            TModulesReglage modules) {
  EtatProgramme.ArgumentsLigneCommande = arguments;
  EtatProgramme.ModeLimitee = ligneCommande.find("LIMITEE") != std::string::npos;
  EnregistreMessageFocus();
  PtrMemoMessages = nullptr;
  ModeDebugZorovidi = false;
  if (plat::paths::FileExists("modedebug.txt")) {
    ModeDebugZorovidi = true;
    EcritTrace("mode debug activ\xE9");
  }
  TailleMaxJournal = 1000;
  // The data lock and the thread lock are the engine's; they exist from the program's start.
  IndiceApercu = -1;
  EcritJournal(
      "D\xE9"
      "but application");

  MutexInstance = std::make_unique<plat::NamedMutex>("OrvaSetUp");
  if (MutexInstance->TryWait() == plat::WAIT_TIMEOUT) {
    // Another instance holds it: it brings itself to the front on the broadcast.
    MutexInstance.reset();
    DiffuseMessageFocus();
    return Fin();
  }
  // The mutex holds among the programs of one runtime folder; the installation's own lock
  // holds among every program opened on this data folder, whoever the user: a second program
  // would delete the first's pending folder actions now and save over its records later.
  TTenantInstallation tenant;
  int erreurVerrou = 0;
  switch (PrendInstallation(tenant, erreurVerrou)) {
    case TPriseInstallation::Prise:
      break;
    case TPriseInstallation::AutreAppele:
      MutexInstance.reset();
      return Fin();
    case TPriseInstallation::AutreUtilisateur:
      MutexInstance.reset();
      plat::dialogs::ShowMessage(TexteInstallationOccupee(tenant), "Zorovidi",
                                 plat::dialogs::MB_OK | plat::dialogs::MB_ICONWARNING);
      return Fin();
    case TPriseInstallation::Impossible:
      EcritJournalAnsi(plat::text::Format("Verrou d'installation impossible (%s): %s",
                                          CheminVerrouInstallation().c_str(),
                                          std::strerror(erreurVerrou)));
      break;
  }
  if (!InitialiseRepertoires()) return Fin();
  SupprimeActionsDiffereesTemp();
  if (!InitialiseParametres()) return Fin();
  ChargeSkin();
  CreeThreadsApercu();

  Dossiers.AdministrateurConnecte = false;
  plat::dialogs::SetApplicationTitle("Zorovidi");
  QApplication::setApplicationName("Zorovidi");
  try {
    FormReglage = plat::NewForm<TFenetreReglage>(nullptr, std::move(modules));
    QObject::connect(FormReglage, &QObject::destroyed, qApp, [] {
      FormReglage = nullptr;
      // Only the message loop that is running ends: an exit asked outside it would end the
      // next modal loop at once, and a quit would stay posted for it.
      if (BoucleMessages) QCoreApplication::exit(0);
    });
    FormReglage->Show();
    BoucleMessages = true;
    QApplication::exec();
    BoucleMessages = false;
    LibereInstanceUnique();
  } catch (...) {
    // An exception that escapes the message loop ends it without a message.
    BoucleMessages = false;
  }
  FinWinMain();
  return 0;
}
