/*
 * Receives a camera's stream through the TovAxis library with two threads. SessionAxis copies the
 * connection fields, starts a Th_Recup_Axis reader and then stays in the library's connection
 * call, while the reader polls the library's buffer, feeds the acquisition object and decides when
 * to disconnect. ModeAxis tells the reader that the session is on, so it must be set before the
 * reader starts. The shared end flag tells the session that the reader is finished, and a session
 * that started one does not return before that.
 */
#include "settings/engine/acquisition_axis.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <new>
#include <random>
#include <thread>

#include "camlib/tovaxis.h"
#include "suite/rotating_log.h"
#include "settings/engine/engine_globals.h"
#include "settings/engine/th_recup_video.h"

TFonctionsTovAxis FonctionsTovAxisBibliotheque() {
  return TFonctionsTovAxis{&TOVAXIS_ConnectionCamera, &TOVAXIS_LectureBuffer,
                           &TOVAXIS_DeconnectionCamera};
}

// Session and reader go through this variable at each call, so a replacement takes effect from the
// next call on.
TFonctionsTovAxis FonctionsTovAxis = FonctionsTovAxisBibliotheque();

namespace {

using Horloge = std::chrono::steady_clock;

long long MsDepuis(Horloge::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Horloge::now() - t).count();
}

// Waits ms milliseconds in short steps, ending early when the thread is told to terminate.
void Attente(const plat::Thread& fil, int ms) {
  const auto fin = Horloge::now() + std::chrono::milliseconds(ms < 0 ? 0 : ms);
  while (!fil.Terminated()) {
    const long long reste =
        std::chrono::duration_cast<std::chrono::milliseconds>(fin - Horloge::now()).count();
    if (reste <= 0) return;
    // Slices of at most 10 ms bound the delay with which a termination is noticed.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min<long long>(reste, 10)));
  }
}

// Null for a number outside the table as well as for an empty entry; the reader treats both as a
// request to end.
TH_RecupVideo* ObjetDuSlot(std::int32_t slot) {
  if (slot < 0 || slot >= kNbMaxRecupVideo) return nullptr;
  return ThreadsMoteur.TabRecupVideo[slot];
}

std::string Texte(const char* motif, int a) {
  char t[128];
  std::snprintf(t, sizeof t, motif, a);
  return t;
}

std::string Texte(const char* motif, int a, int b) {
  char t[128];
  std::snprintf(t, sizeof t, motif, a, b);
  return t;
}

}  // namespace

Th_Recup_Axis::Th_Recup_Axis(bool createSuspended, std::int32_t noCamera,
                             std::shared_ptr<std::atomic<bool>> fin)
    : plat::Thread(createSuspended), NoCamera(noCamera), fin_(std::move(fin)) {
  // A failed allocation leaves the pointer null instead of throwing; Execute tests it before the
  // first read.
  BufferAxis.reset(new (std::nothrow) std::uint8_t[kTailleBufferAxis]);
  EcritLog(
      "D\xE9"
      "but Thread");
}

Th_Recup_Axis::~Th_Recup_Axis() {
  // Execute uses the buffer: it must have ended before the buffer goes (nothing to wait for
  // when the thread deletes itself at its end).
  Terminate();
  WaitFor();
  EcritLog("Fin Thread");
  BufferAxis.reset();
  // A reader that never ran still lets its session go on.
  if (fin_) fin_->store(true);
}

void Th_Recup_Axis::EcritLog(const std::string& texte) const {
  EcritLogTournant(kLogRecupAxis, LogActifZorovidi.load(), NoCamera, texte);
}

void Th_Recup_Axis::Execute() {
  // Raises the end flag on every way out of Execute, early returns included; without it
  // SessionAxis would wait for ever.
  struct Signal {
    std::shared_ptr<std::atomic<bool>> fin;
    ~Signal() {
      if (fin) fin->store(true);
    }
  } signal{fin_};

  Attente(*this, DelaisMoteur.DelaisAxis.DemarrageLecteur);
  if (!BufferAxis) return;
  // The silence is counted from the end of the start delay, not from the creation of the thread.
  auto derniere = Horloge::now();
  const auto deconnecte = [this](const char* raison) {
    EcritLog(raison);
    FonctionsTovAxis.DeconnectionCamera(NoCamera);
    EcritLog(
        "D\xE9"
        "connect\xE9");
  };

  for (;;) {
    if (Terminated()) return;
    TH_RecupVideo* objet = ObjetDuSlot(NoCamera);
    if (objet == nullptr) {
      deconnecte(
          "Fin demand\xE9"
          "e");
      return;
    }
    // Already cleared here means that the connection call has returned by itself, so there is
    // nothing to disconnect.
    if (!objet->ModeAxis) return;
    std::this_thread::sleep_for(
        std::chrono::milliseconds(std::max(0, DelaisMoteur.DelaisAxis.Pas.load())));

    const std::int32_t n =
        FonctionsTovAxis.LectureBuffer(NoCamera, BufferAxis.get(), kTailleBufferAxis);
    // Zero and negative results both count as silence; a fault is declared only once no data has
    // come for longer than Silence.
    if (n <= 0) {
      if (MsDepuis(derniere) > DelaisMoteur.DelaisAxis.Silence) {
        objet->Defaut = 1;
        deconnecte("TimeOut");
        return;
      }
    } else {
      derniere = Horloge::now();
      objet->AjouteDonnees(BufferAxis.get(), std::min(n, kTailleBufferAxis));
      objet->Defaut = 0;
    }
    if (FinApplication || objet->CameraInutile()) {
      deconnecte("Termin\xE9");
      return;
    }
    if (!objet->ModeAxis) {
      deconnecte(
          "Fin demand\xE9"
          "e");
      return;
    }
    // The acquisition thread is held in the connection call, so camera movement commands are sent
    // from here.
    objet->EnvoieCommandePtz();
  }
}

void SessionAxis(TH_RecupVideo& objet) {
  // The connection fields are rewritten by the preview link under the data lock.
  char adresse[sizeof objet.AdresseIp] = {};
  char login[sizeof objet.Login] = {};
  char motDePasse[sizeof objet.MotDePasse] = {};
  std::int32_t voie = 0;
  // Without the lock the session ends before ModeAxis is set or a reader exists, so nothing has to
  // be undone.
  if (VerrouCamera(objet.NoCamera) != 0) return;
  std::snprintf(adresse, sizeof adresse, "%s", objet.AdresseIp);
  std::snprintf(login, sizeof login, "%s", objet.Login);
  std::snprintf(motDePasse, sizeof motDePasse, "%s", objet.MotDePasse);
  voie = objet.Voie;
  LibereCamera(objet.NoCamera);

  objet.ModeAxis = 1;
  objet.EcritLog(Texte("DEBUT Recup H264 cam\xE9ra %d", objet.NoCamera));
  const int aleatoire = DelaisMoteur.DelaisAxis.Aleatoire;
  if (aleatoire > 0) {
    std::mt19937 tirage(
        static_cast<std::uint32_t>(Horloge::now().time_since_epoch().count() & 0xFFFFFFFFu));
    // The remainder gives 0 to aleatoire - 1: with 500, a wait of 0 to 499 ms.
    Attente(objet, static_cast<int>(tirage() % static_cast<std::uint32_t>(aleatoire)));
  }

  auto fin = std::make_shared<std::atomic<bool>>(false);
  auto* lecteur = plat::NewThread<Th_Recup_Axis>(true, objet.NoCamera, fin);
  // The reader deletes itself at its end, so lecteur must not be used after Resume; the shared
  // flag outlives it and is what the session watches.
  lecteur->SetFreeOnTerminate(true);
  lecteur->Resume();

  std::int32_t resultat = -1;
  try {
    resultat = FonctionsTovAxis.ConnectionCamera(objet.NoCamera, adresse, login, motDePasse, voie);
  } catch (...) {
    // An exception becomes a plain failure, so that the steps below still clear ModeAxis and wait
    // for the reader.
    resultat = -1;
  }
  objet.EcritLog(Texte("FIN Recup H264 cam\xE9ra %d = %d", objet.NoCamera, resultat));
  if (resultat != 0) {
    objet.Defaut = 1;
    objet.VideImageFraiche();
    Attente(objet, DelaisMoteur.DelaisAxis.ApresEchec);
  }
  objet.ModeAxis = 0;
  // The reader sees ModeAxis cleared within one poll period and ends; it must be gone before
  // the loop can end and the object be deleted.
  while (!fin->load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  Attente(objet, DelaisMoteur.DelaisAxis.FinSession);
}

void InstalleAcquisitionAxis() {
  ProtocolesAcquisition.SessionAxis = &SessionAxis;
}
