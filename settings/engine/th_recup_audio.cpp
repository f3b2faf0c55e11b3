/*
 * Fetches a camera's sound over HTTP and leaves it in a buffer shared with the acquisition object.
 * Execute allocates that buffer, publishes it under the slot lock, then calls PasseCamera again
 * and again while the acquisition is not stopped. PasseCamera copies the settings, connects, sends
 * the request and passes each received block to AjouteSon, which appends it through CopieBlocSon.
 * TailleSon is the hand-off: the thread receives again only once it has seen it back at 0. The
 * destructor joins the thread before it withdraws and frees the buffer.
 */
#include "settings/engine/th_recup_audio.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "suite/rotating_log.h"
#include "settings/engine/engine_globals.h"
#include "settings/engine/th_recup_video.h"

TEntreeSonLocale EntreeSonLocale;

namespace {

// Argument of the local sound input's opening.
constexpr std::int32_t kTailleSonIn = 2000;

// The thread starts at once, not suspended. The acquisition object asks for it as the last step of
// its constructor, so the fields the thread reads are already filled.
plat::Thread* CreeThreadAudio(TH_RecupVideo& objet) {
  return plat::NewThread<TH_RecupAudio>(false, objet.NoCamera, objet);
}

}  // namespace

std::string RequeteAudio(const char* cgiAudio, const char* adresseIp, const char* encodes) {
  char requete[400];
  // The precisions bound the text: at most 220 variable characters plus 48 fixed ones, so the
  // closing blank line always fits in the 400 bytes.
  std::snprintf(requete, sizeof requete,
                "GET %.100s HTTP/1.1\r\nHost: %.20s\r\nAuthorization: Basic %.100s\r\n\r\n",
                cgiAudio, adresseIp, encodes);
  return requete;
}

std::int32_t CopieBlocSon(std::uint8_t* destination, std::int32_t place, const std::uint8_t* bloc,
                          std::int32_t n, std::int32_t tailleEntete) {
  if (n <= 0 || place <= 0) return 0;
  if (tailleEntete <= 0) {
    const std::int32_t copie = std::min(n, place);
    std::memcpy(destination, bloc, static_cast<std::size_t>(copie));
    return copie;
  }
  std::int32_t copie = 0;
  // A header near the end may push j past n, which simply ends the loop. With a marker at byte 0
  // of a 30-byte block, j jumps to 20 and the 10 bytes 20 to 29 are copied.
  for (std::int32_t j = 0; j < n && copie < place;) {
    if (j + 4 <= n && bloc[j] == '3' && bloc[j + 1] == '2' && bloc[j + 2] == '9' &&
        bloc[j + 3] == '7') {
      j += 20;  // the block header: its marker and the 16 bytes after it
      continue;
    }
    destination[copie++] = bloc[j++];
  }
  return copie;
}

TH_RecupAudio::TH_RecupAudio(bool createSuspended, std::int32_t slot, TH_RecupVideo& objet)
    : plat::Thread(createSuspended),
      NoCameraAudio(slot),
      ParamAudio(objet),
      BufferReception(new std::uint8_t[kTailleBufferSon]) {}

TH_RecupAudio::~TH_RecupAudio() {
  Terminate();
  WaitFor();
  SocketAudio.Close();
  // The pointer is null when Execute ended before it published a buffer; the acquisition object
  // then holds nothing to withdraw.
  if (bufferSon_ != nullptr) {
    const bool verrou = VerrouCamera(NoCameraAudio) == 0;
    // Cleared before the memory is freed, so that a later reader of BufferSon finds null and not a
    // freed block.
    ParamAudio.BufferSon = nullptr;
    ParamAudio.TailleSon = 0;
    if (verrou) LibereCamera(NoCameraAudio);
    bufferSon_.reset();
  }
}

bool TH_RecupAudio::DoitArreter() {
  return Terminated() || LitFinApplication();
}

bool TH_RecupAudio::ArreteAcquisition() {
  // When the lock cannot be had the acquisition counts as running; the callers ask again on their
  // next turn.
  if (VerrouThreads() != 0) return false;
  const bool arrete = ParamAudio.Arrete != 0;
  LibereThreads();
  return arrete;
}

void TH_RecupAudio::AjouteSon(const std::uint8_t* bloc, std::int32_t n, std::int32_t tailleEntete) {
  if (VerrouCamera(NoCameraAudio) != 0) return;
  std::uint8_t* son = ParamAudio.BufferSon;
  if (son != nullptr) {
    if (ParamAudio.TailleSon < 0) ParamAudio.TailleSon = 0;  // never write before the buffer
    // The test uses the raw length, before headers are removed, so a block is taken whole or
    // dropped: behind 10000 waiting bytes, 5999 more are accepted and 6000 are not.
    if (ParamAudio.TailleSon + n < kTailleBufferSon) {
      ParamAudio.TailleSon +=
          CopieBlocSon(son + ParamAudio.TailleSon, kTailleBufferSon - ParamAudio.TailleSon, bloc, n,
                       tailleEntete);
      // The counter runs from 0 to 1000 and then restarts at 0, so a reader can look for a changed
      // value but not for a larger one.
      ParamAudio.CompteurSon = ParamAudio.CompteurSon >= 1000 ? 0 : ParamAudio.CompteurSon + 1;
      TailleReception = 0;
    }
  }
  LibereCamera(NoCameraAudio);
}

void TH_RecupAudio::CopieSonLocal() {
  // The local sound input of this program never opens: there is no block to take. The block
  // is still handed back, as the input expects.
  if (EntreeSonLocale.RendBuffer != nullptr) EntreeSonLocale.RendBuffer();
}

void TH_RecupAudio::PasseCamera() {
  // The preview link changes the connection and the model under the slot lock.
  char adresse[sizeof ParamAudio.AdresseIp] = {};
  char login[sizeof ParamAudio.Login] = {};
  char motDePasse[sizeof ParamAudio.MotDePasse] = {};
  char cgi[sizeof ParamAudio.CgiAudio] = {};
  if (VerrouCamera(NoCameraAudio) != 0) return;
  // One byte less than the field is copied into a zeroed array, so each copy ends with a 0 even
  // when the field itself is not terminated.
  std::memcpy(adresse, ParamAudio.AdresseIp, sizeof adresse - 1);
  std::memcpy(login, ParamAudio.Login, sizeof login - 1);
  std::memcpy(motDePasse, ParamAudio.MotDePasse, sizeof motDePasse - 1);
  std::memcpy(cgi, ParamAudio.CgiAudio, sizeof cgi - 1);
  const std::int32_t port = ParamAudio.PortHttp;
  const std::int32_t tailleEntete = ParamAudio.TailleEnteteAudio;
  char nom[sizeof ParamAudio.NomCamera] = {};
  std::memcpy(nom, ParamAudio.NomCamera, sizeof nom - 1);
  LibereCamera(NoCameraAudio);
  // After a refusal Execute calls this method again, which rereads the settings, so corrected
  // fields are picked up without restarting the thread.
  if (!ControleRequete.Accepte(
          nom, {{"#CGI_AUDIO:", cgi}, {"login", login}, {"mot de passe", motDePasse}})) {
    SleepOrTerminated(DelaisMoteur.DelaisRecupAudio.Erreur);
    return;
  }

  const std::string identifiants = IdentifiantsBasic(login, motDePasse);
  const char* encodes = EncodeBase64(kModeBase64Standard, identifiants.c_str());
  SocketAudio.Close();
  if (adresse[0] == 0 ||
      !SocketAudio.Connect(adresse, port, DelaisMoteur.DelaisRecupAudio.Connexion))
    return;
  if (!SocketAudio.SendAll(RequeteAudio(cgi, adresse, encodes),
                           DelaisMoteur.DelaisRecupAudio.Lecture)) {
    SocketAudio.Close();
    return;
  }

  while (SocketAudio.IsOpen()) {
    if (DoitArreter() || ArreteAcquisition()) break;
    // No consumer may have taken the previous hand-off yet.
    bool vide = false;
    // The lock is taken for each look and released during the sleep; holding it throughout would
    // keep out the consumer that has to empty the buffer.
    while (!vide) {
      if (VerrouCamera(NoCameraAudio) == 0) {
        vide = ParamAudio.TailleSon <= 0;
        LibereCamera(NoCameraAudio);
      }
      if (vide) break;
      if (SleepOrTerminated(DelaisMoteur.DelaisRecupAudio.AttenteVide) || LitFinApplication())
        break;
    }
    if (!vide) break;
    // A silent camera is no error: the loop goes back to its stop tests and waits again on the
    // same connection.
    if (!SocketAudio.WaitReadable(DelaisMoteur.DelaisRecupAudio.AttenteDonnees)) continue;
    std::int64_t n =
        SocketAudio.Receive(BufferReception.get(), static_cast<std::size_t>(kTailleBufferSon),
                            DelaisMoteur.DelaisRecupAudio.Lecture);
    // Zero bytes end the connection only if the peer has closed it; otherwise the test on n below
    // starts another turn.
    if (n < 0 || (n == 0 && SocketAudio.PeerClosed())) {
      SocketAudio.Close();
      SleepOrTerminated(DelaisMoteur.DelaisRecupAudio.Erreur);
      break;
    }
    if (premierBloc_ && n > 0) {
      premierBloc_ = false;  // the reply's header
      n = 0;
    }
    // A block no longer than one header carries no sound. For models without headers, where the
    // size is 0, the first test alone decides.
    if (n <= 0 || tailleEntete >= n) continue;
    AjouteSon(BufferReception.get(), static_cast<std::int32_t>(n), tailleEntete);
  }
  SleepOrTerminated(DelaisMoteur.DelaisRecupAudio.FinConnexion);
  SocketAudio.Close();
}

void TH_RecupAudio::Execute() {
  if (SleepOrTerminated(DelaisMoteur.DelaisRecupAudio.Demarrage)) return;
  bufferSon_.reset(new std::uint8_t[kTailleBufferSon]);
  if (VerrouCamera(NoCameraAudio) == 0) {
    ParamAudio.BufferSon = bufferSon_.get();
    ParamAudio.TailleSon = 0;
    LibereCamera(NoCameraAudio);
  } else {
    // Freed here so that the destructor finds null and leaves the acquisition object's fields
    // alone.
    bufferSon_.reset();
    return;  // the buffer could not be published; the thread has nothing to do
  }
  // Read once, so the choice between the local input and the camera holds for the life of the
  // thread.
  const bool local = ParamAudio.SonLocal != 0;
  premierBloc_ = true;
  if (local) {
    EcritLogTournant(kLogRecupAudio, LogActifZorovidi.load(), NoCameraAudio, "Init Son IN");
    if (EntreeSonLocale.Init != nullptr) EntreeSonLocale.Init(kTailleSonIn);
  }
  while (!Terminated()) {
    if (SleepOrTerminated(DelaisMoteur.DelaisRecupAudio.Passe)) break;
    if (LitFinApplication()) break;
    if (ArreteAcquisition()) {
      premierBloc_ = true;
      continue;
    }
    if (local) {
      if (EntreeSonLocale.Verrou == nullptr || EntreeSonLocale.Verrou() == 0) {
        // Nothing writes the input's new-block flag in this program: no block ever comes.
        if (EntreeSonLocale.Libere != nullptr) EntreeSonLocale.Libere();
      }
      continue;
    }
    PasseCamera();
  }
  if (local) {
    EcritLogTournant(kLogRecupAudio, LogActifZorovidi.load(), NoCameraAudio, "Termine Son IN");
    if (EntreeSonLocale.Termine != nullptr) EntreeSonLocale.Termine();
  }
}

void InstalleRecupAudio() {
  ProtocolesAcquisition.CreeRecupAudio = &CreeThreadAudio;
}
