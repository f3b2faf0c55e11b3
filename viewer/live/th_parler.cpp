/*
 * Follows the talk request by comparing its Actif flag with parle_: a change to on runs Debut, a
 * change to off runs Fin, and in between EnvoieSon handles one captured buffer per notice.
 * SignaleParler moves a counter that ends the thread's wait. A failed connection does not end the
 * conversation, so capture buffers keep circulating until the request is switched off.
 */
#include "viewer/live/th_parler.h"

#include <algorithm>
#include <cstring>

#include "platform/text/format.h"
#include "suite/etat_processus.h"
#include "viewer/core/compteur_attente.h"
#include "viewer/core/locks.h"
#include "viewer/core/site_model.h"
#include "viewer/live/audio_in.h"

TDemandeParler DemandeParler;
// Defined after DemandeParler because objects in one source file are constructed in order of
// definition.
static const TInscriptionEtat InscriptionDemandeParler{DemandeParler};

namespace {
TCompteurAttente EvenementParler;
}  // namespace

void SignaleParler() {
  EvenementParler.Signale();
}

std::string EncodeBase64(const std::string& texte) {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // The division rounds down: 3068 bytes give 4094 and pass, 3069 give 4096 and return an empty
  // string.
  if (texte.size() * 4 / 3 + 4 >= 4096) return {};
  std::string r;
  // Read as unsigned, since a negative char would spread its sign bits over the whole group.
  const auto* o = reinterpret_cast<const unsigned char*>(texte.data());
  const std::size_t n = texte.size();
  for (std::size_t i = 0; i < n; i += 3) {
    const std::uint32_t a = o[i];
    const std::uint32_t b = i + 1 < n ? o[i + 1] : 0;
    const std::uint32_t c = i + 2 < n ? o[i + 2] : 0;
    // For "Ma" the group is 0x4D6100: indexes 19, 22 and 4 give TWE, and the missing third byte
    // becomes "=".
    const std::uint32_t groupe = (a << 16) | (b << 8) | c;
    r.push_back(kAlphabet[(groupe >> 18) & 0x3F]);
    r.push_back(kAlphabet[(groupe >> 12) & 0x3F]);
    r.push_back(i + 1 < n ? kAlphabet[(groupe >> 6) & 0x3F] : '=');
    r.push_back(i + 2 < n ? kAlphabet[groupe & 0x3F] : '=');
  }
  return r;
}

std::string EnteteParler(const std::string& chemin, const std::string& hote,
                         const std::string& identifiants) {
  const std::string base64 = EncodeBase64(identifiants);
  // The precisions cut overlong fields. A login and password of 20 characters each make 41 bytes
  // with the colon, or 56 in Base64, well within 100.
  return plat::text::Format(
      "POST %.100s HTTP/1.1\r\nContent-Type:audio/basic\r\nContent-Length: 9999999\r\n"
      "Cache-Control: no-cache\r\nHost: %.20s\r\nAuthorization: Basic %.100s\r\n\r\n",
      chemin.c_str(), hote.c_str(), base64.c_str());
}

Th_Parler::Th_Parler(bool suspendu, TDemandeParler& demande, const DelaisParler& delais)
    : plat::Thread(suspendu), demande_(demande), delais_(delais) {}

Th_Parler::~Th_Parler() {
  Terminate();
  // Comes after Terminate, so that the woken wait finds Terminated() true.
  EvenementParler.Reveille();
  WaitFor();
  if (parle_) Fin();
}

void Th_Parler::Debut() {
  AUDIO_IN_Init(kTailleTamponCapture);
  connexion_.Close();
  std::string hote, identifiants, chemin;
  std::int32_t port = 0;
  if (VerrouParler() != 0) return;
  // strnlen stops at the array's end even if no terminator is there.
  hote.assign(demande_.Hote, strnlen(demande_.Hote, sizeof demande_.Hote));
  port = demande_.Port;
  identifiants = demande_.Identifiants;
  chemin = demande_.Chemin;
  // Released before connecting, so the menu is not held up for the length of the connection delay.
  LibereParler();
  // A conversation without a connection lets the captured buffers circulate unsent.
  if (!connexion_.Connect(hote, port, delais_.Connexion)) {
    AUDIO_OUT_Trace(kVoieTraceCapture, "Connexion impossible");
    return;
  }
  // Without a path no request head is sent, but the connection stays open and EnvoieSon sends the
  // sound over it.
  if (chemin.empty()) return;
  if (!connexion_.SendAll(EnteteParler(chemin, hote, identifiants), delais_.Connexion)) {
    AUDIO_OUT_Trace(kVoieTraceCapture, "Erreur envoi requete");
    connexion_.Close();
  }
}

void Th_Parler::Fin() {
  AUDIO_IN_Stop();
  connexion_.Close();
}

void Th_Parler::EnvoieSon() {
  TCaptureAudio& c = CaptureAudio;
  if (c.Arrete != 0 || c.Peripherique == 0 || c.TamponAccumulation == nullptr) return;
  const TEnteteCapture& e = c.Entetes[c.IndexAnneau];
  // Limited to the buffer size to bound the copy. An empty buffer is not sent but still goes
  // through AUDIO_IN_AddBuffer.
  const std::int32_t n =
      std::min<std::int32_t>(static_cast<std::int32_t>(e.dwBytesRecorded), c.TailleTampon);
  if (n > 0 && e.lpData != nullptr) std::memcpy(c.TamponAccumulation, e.lpData, static_cast<std::size_t>(n));
  AUDIO_IN_AddBuffer();
  // A camera that closed the connection ends the sending; the conversation itself goes on
  // until the operator switches it off.
  if (n > 0 && connexion_.IsOpen() &&
      !connexion_.SendAll(c.TamponAccumulation, static_cast<std::size_t>(n), delais_.Connexion)) {
    connexion_.Close();
  }
}

void Th_Parler::Execute() {
  while (!Terminated()) {
    // Read before the look: a request or a notice that comes after it ends the wait below.
    const std::uint64_t vu = EvenementParler.Compte();
    if (VerrouGlobal() == 0) {
      const bool arret = ArretGeneral != 0;
      LibereGlobal();
      if (arret) break;
    }
    if (VerrouParler() == 0) {
      const bool actif = demande_.Actif != 0;
      LibereParler();
      // Only the state at this look counts: off and on again between two looks leaves the running
      // conversation and its connection as they are.
      if (actif != parle_) {
        parle_ = actif;
        if (actif) {
          Debut();
        } else {
          Fin();
        }
      }
      // Each notice hands on one header, in ring order.
      if (parle_)
        for (std::int32_t n = CaptureAudio.Donnees.exchange(0); n > 0; --n) EnvoieSon();
    }
    // The time limit also bounds how late a general stop is seen when no notice comes with it.
    EvenementParler.Attend(vu, parle_ ? delais_.Attente : delais_.Repos,
                           [this] { return Terminated(); });
  }
  if (parle_) {
    Fin();
    parle_ = false;
  }
}
