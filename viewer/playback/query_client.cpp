/*
 * Asks a recorder over TCP for files, summaries and the state of hours and minutes, or answers the
 * state questions from the local recording folders when LectureLocale is set. File transfers, the
 * till and AXC summaries and the notice each open a connection of their own. The state queries,
 * the day summary and RecapCRD share one held connection, which OuvreConnexionMagneto must have
 * opened first, and EchangeMagneto leaves its reply in one shared buffer. Nothing here locks that
 * shared state, so calls that use it must not overlap. Larger results go to files at fixed names,
 * which the next call of the same kind overwrites.
 */
#include "viewer/playback/query_client.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <thread>

#include "platform/net/tcp_client.h"
#include "platform/paths/fileio.h"
#include "platform/paths/paths.h"
#include "suite/folders.h"
#include "viewer/core/site_model.h"
#include "viewer/live/recorder_protocol.h"
#include "viewer/playback/recording_store.h"

EnvironnementMagneto EnvironnementMagnetoParDefaut() {
  return {};
}

// Compares kMarqueur bytes without a length check, so the caller must have that many bytes at p.
bool FinFluxMarqueur::EstMarqueur(const std::uint8_t* p) {
  return std::memcmp(p, protocole::kMarqueurFin.data(), kMarqueur) == 0;
}

namespace {

constexpr std::size_t kTailleLecture = 5000;  // largest read of every transfer

// The persistent query connection: absent, held and open, or held and not open; with the
// recorder it was opened to.
std::unique_ptr<plat::net::TcpClient> g_connexion;
// Remembered so that EchangeMagneto can replace the connection by itself after a reply that came
// too late.
std::string g_hote;
std::int32_t g_port = 0;

// The reply of the last exchange on it, zero-ended.
char g_reponse[kTailleReponseMagneto + 1];
std::int32_t g_longueurReponse = 0;

bool ConnexionUtilisable() {
  return g_connexion && g_connexion->IsOpen() && !g_connexion->PeerClosed();
}

// Once the recorder has closed the held connection, it stays held but not open.
void NoteFermeture() {
  // Closed but not released: the pointer stays set, so ConnexionMagnetoTenue still says true while
  // ConnexionMagnetoOuverte says false.
  if (g_connexion && g_connexion->PeerClosed()) g_connexion->Close();
}

void Pause(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// A text up to its first zero, at most n characters.
std::string_view Coupe(std::string_view t, std::size_t n) {
  // The result is a view into t and lives no longer than the text behind it. A text "ab", a zero,
  // then "cd" gives "ab" for n = 20.
  const std::size_t zero = t.find('\0');
  if (zero != std::string_view::npos) t = t.substr(0, zero);
  return t.substr(0, std::min(n, t.size()));
}

// Creates (read-write, truncated) a local file; an invalid descriptor on failure.
plat::io::UniqueFd CreeFichier(const std::string& cheminLocal) {
  return plat::io::UniqueFd(
      ::open(cheminLocal.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
}

bool Connecte(const TDelaisViewer& delais, plat::net::TcpClient& c, std::string_view hote,
              std::int32_t port) {
  return c.Connect(std::string(hote), port, delais.DelaisRequetesMagneto.Connexion);
}

// Drops what an earlier reply left on the held connection; false when the connection turned
// out to be closed.
bool VideResteConnexion(plat::net::TcpClient& c) {
  char poubelle[kTailleLecture];
  // Leftover bytes would be taken for the start of the next reply. The loop ends at the first
  // moment with nothing to read; the bound of 1,000 reads, 5,000,000 bytes at most, keeps a
  // recorder that sends without pause from holding the caller here.
  for (int i = 0; i < 1000; ++i) {
    if (!c.WaitReadable(0)) return true;
    const std::int64_t n = c.Receive(poubelle, sizeof poubelle, 0);
    if (n < 0 || c.PeerClosed()) {
      c.Close();
      return false;
    }
    if (n == 0) return true;
  }
  return true;
}

// The held connection, ready for a request: nullptr when none is usable.
plat::net::TcpClient* ConnexionPourRequete() {
  if (!ConnexionUtilisable()) return nullptr;
  if (!VideResteConnexion(*g_connexion)) return nullptr;
  // Borrowed: g_connexion keeps ownership, and the pointer dies when the connection is released or
  // replaced.
  return g_connexion.get();
}

// Reads a reply ended only by the recorder closing or by a silence of attenteMs into fd,
// in reads of at most 5,000 bytes (into zone). True when something was stored.
bool CopieJusquAuSilence(plat::net::TcpClient& c, int fd, int attenteMs, char* zone) {
  bool stocke = false;
  while (c.IsOpen() && !c.PeerClosed()) {
    // The wait starts afresh for each read, so attenteMs limits the silence between two blocks,
    // not the length of the whole transfer.
    if (!c.WaitReadable(attenteMs)) break;
    const std::int64_t n = c.Receive(zone, kTailleLecture, 0);
    if (n <= 0) break;
    if (!plat::io::WriteAll(fd, zone, static_cast<std::size_t>(n))) break;
    stocke = true;
  }
  return stocke;
}

// A day summary on a fresh connection into ".\recap.tmp".
std::int32_t RecapFrais(const TDelaisViewer& delais, const std::string& requete,
                        std::string_view hote, std::int32_t port, int attenteMs) {
  // The earlier summary is removed before connecting, so a failed call cannot leave old data to be
  // read as the new answer.
  const std::string chemin = plat::paths::Local(kFichierRecap);
  ::unlink(chemin.c_str());
  plat::net::TcpClient c;
  if (!Connecte(delais, c, hote, port)) return -1;
  if (!c.SendAll(requete, delais.DelaisRequetesMagneto.Flux)) return -1;
  plat::io::UniqueFd fd = CreeFichier(chemin);
  if (!fd.ok()) return -1;
  char zone[kTailleLecture];
  const bool stocke = CopieJusquAuSilence(c, fd.get(), attenteMs, zone);
  fd.Close();
  return stocke ? 0 : -1;
}

// A reply read as a decimal number (as the platform's atoi: blanks, a sign, digits, then
// anything), kept within 32 bits.
std::int64_t NombreReponse() {
  const char* p = g_reponse;
  while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
  bool negatif = false;
  if (*p == '+' || *p == '-') negatif = *p++ == '-';
  std::int64_t v = 0;
  while (*p >= '0' && *p <= '9') {
    // Further digits are still read but no longer added once v reaches ten thousand million, so v
    // cannot overflow. Eleven nines stay as 99,999,999,999 and come out as INT32_MAX. A reply
    // without digits gives 0.
    if (v < 10'000'000'000LL) v = v * 10 + (*p - '0');
    ++p;
  }
  v = negatif ? -v : v;
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return v;
}

// Extension of a codec for the hour tests: none for a codec outside the three.
std::string_view ExtensionHeure(std::int32_t codec) {
  switch (codec) {
    case kCodecMpeg4:
      return ".mp4";
    case kCodecH264:
      return ".264";
    case kCodecMjpeg:
      return ".mjp";
    default:
      return {};
  }
}

bool DossierHeureExiste(std::string_view racine, const std::string& jour, std::int32_t heure) {
  // The path comes back empty when none can be built for these values; that counts as a folder
  // that does not exist.
  const auto dossier = stockage::CheminLocalDossierHeure(racine, jour, heure);
  return dossier && plat::paths::DirectoryExists(*dossier);
}

bool MinuteExiste(const stockage::Minute& m, std::string_view extension) {
  const auto chemin = stockage::CheminLocalFichier(m, extension);
  return chemin && plat::paths::FileExists(*chemin);
}

std::int32_t EtatMinuteLocal(const stockage::Minute& m, std::int32_t codec,
                             std::uint8_t objetsAPart) {
  // The order of the tests sets the priority: movement, then object, then plain video. A minute
  // with .obj and video gives 3 when objetsAPart is set and 2 otherwise, while one that also has
  // .mvt gives 2 in both cases. Testing the folder first saves the file tests for an empty hour.
  if (!DossierHeureExiste(m.racine, m.jour, m.heure)) return 0;
  if (MinuteExiste(m, ".mvt")) return 2;
  if (MinuteExiste(m, ".obj")) return objetsAPart ? 3 : 2;
  if (MinuteExiste(m, stockage::ExtensionVideo(codec))) return 1;
  return 0;
}


bool Blanc(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool Chiffre(char c) {
  return c >= '0' && c <= '9';
}

// Incomplete waits until the overall limit. SuiteEventuelle is a number that could still gain
// digits and gets only a short extra wait. Complete ends the reading.
enum class EtatReponse { Incomplete, SuiteEventuelle, Complete };

EtatReponse Etat(const std::string& r, FormeReponse forme) {
  switch (forme) {
    case FormeReponse::Chiffres24:
      return r.size() >= 24 ? EtatReponse::Complete : EtatReponse::Incomplete;
    case FormeReponse::Chiffres60:
      return r.size() >= 60 ? EtatReponse::Complete : EtatReponse::Incomplete;
    case FormeReponse::Chiffre:
      // One character that is neither a blank nor a sign says what the state is.
      for (char c : r) {
        if (!Blanc(c) && c != '+' && c != '-') return EtatReponse::Complete;
      }
      return EtatReponse::Incomplete;
    // Nothing marks the end of a number except a character that is not a digit: "-" is incomplete,
    // "12" may go on, "12" followed by CR is complete. "abc" is complete too, and NombreReponse
    // then reads it as 0.
    case FormeReponse::Nombre: {
      std::size_t i = 0;
      while (i < r.size() && Blanc(r[i])) ++i;
      if (i < r.size() && (r[i] == '+' || r[i] == '-')) ++i;
      if (i == r.size()) return EtatReponse::Incomplete;
      if (!Chiffre(r[i])) return EtatReponse::Complete;  // no number: nothing more to wait for
      while (i < r.size() && Chiffre(r[i])) ++i;
      return i < r.size() ? EtatReponse::Complete : EtatReponse::SuiteEventuelle;
    }
  }
  return EtatReponse::Complete;
}

using HorlogeReponse = std::chrono::steady_clock;

int RestantMs(HorlogeReponse::time_point limite) {
  // The cast drops fractions, so less than one millisecond left counts as 0 and ends the wait. The
  // steady clock keeps the limit right when the system time is changed.
  const auto r =
      std::chrono::duration_cast<std::chrono::milliseconds>(limite - HorlogeReponse::now()).count();
  return r <= 0 ? 0 : static_cast<int>(std::min<long long>(r, INT32_MAX));
}

// Reads a query reply until it is whole, within totalMs (waits of at most pasMs each): the
// reply, or nullopt when the connection closes, the reply passes 1,000 bytes or is not whole
// in time.
std::optional<std::string> LitReponseEntiere(const DelaisMagneto& d, plat::net::TcpClient& c,
                                             FormeReponse forme, std::int64_t totalMs, int pasMs) {
  // The limit is fixed once for the whole reply, so a recorder sending one byte at a time does not
  // push it back. A negative total counts as zero, which still takes bytes that have already
  // arrived.
  const auto limite = HorlogeReponse::now() + std::chrono::milliseconds(std::max<std::int64_t>(totalMs, 0));
  std::string reponse;
  char tampon[protocole::kTailleMaxReponseRequete + 1];
  for (;;) {
    const EtatReponse etat = reponse.empty() ? EtatReponse::Incomplete : Etat(reponse, forme);
    if (etat == EtatReponse::Complete) return reponse;
    int attente = 0;
    if (etat == EtatReponse::SuiteEventuelle) {
      // Without this wait, 127 cut by the network into "12" and "7" would be read as 12. When no
      // digit follows within SuiteNombre, the number is taken as it stands.
      attente = std::max(d.SuiteNombre, 0);
    } else {
      attente = RestantMs(limite);
      if (pasMs > 0) attente = std::min(attente, pasMs);
    }
    if (!c.WaitReadable(attente)) {
      if (etat == EtatReponse::SuiteEventuelle) return reponse;  // no more digits came
      // A step that passes in silence is not a failure while time remains; the loop waits again.
      if (RestantMs(limite) == 0) return std::nullopt;
      continue;
    }
    // The buffer is one byte larger than the longest reply allowed, so place is at least 1 and an
    // overlong reply shows itself: with 990 bytes held, up to 11 more are read, and a total of
    // 1,001 is refused.
    const std::size_t place = sizeof tampon - reponse.size();
    const std::int64_t n = c.Receive(tampon, place, 0);
    if (n <= 0) return std::nullopt;
    reponse.append(tampon, static_cast<std::size_t>(n));
    if (reponse.size() > protocole::kTailleMaxReponseRequete) return std::nullopt;
  }
}

}  // namespace

// Four kinds share the name "video", so two of them with the same index write to the same file and
// must not run together. kFichierSon with index 3 gives "magneto_son_3.tmp" in the program's
// folder form; an unknown kind gives an empty name, which RecupereFichier answers with -1.
std::string FichierTemporaireMagneto(std::int32_t genre, std::int32_t index) {
  const char* nom = nullptr;
  switch (genre) {
    case kFichierVideo:
    case kFichierTaille:
    case kFichierInfo:
    case kFichierCamHeb:
      nom = "video";
      break;
    case kFichierSon:
      nom = "son";
      break;
    case kFichierCaisse:
      nom = "caisse";
      break;
    case kFichierClavier:
      nom = "clavier";
      break;
    case kFichierMesures:
      nom = "mesures";
      break;
    default:
      return {};
  }
  return std::string(".\\magneto_") + nom + "_" + std::to_string(index) + ".tmp";
}

std::string CheminRecapCRD() {
  // Without a data folder the name would climb to the file system's root.
  if (Dossiers.RepDonnees.empty()) return {};
  std::string chemin = Dossiers.RepDonnees;
  if (chemin.back() != '/') chemin.push_back('/');
  return chemin + "recap.tmp";
}

std::int32_t RecupereFichier(const TDelaisViewer& delais, const TModeleSites& sites,
                             std::string_view chemin, std::int32_t genre, std::int32_t index,
                             std::string_view hote, std::int32_t port,
                             std::int32_t tailleAttendue) {
  bool sansConnexion = false;
  return RecupereFichier(delais, sites, chemin, genre, index, hote, port, tailleAttendue,
                         sansConnexion);
}

std::int32_t RecupereFichier(const TDelaisViewer& delais, const TModeleSites& sites,
                             std::string_view chemin, std::int32_t genre, std::int32_t index,
                             std::string_view hote, std::int32_t port, std::int32_t tailleAttendue,
                             bool& sansConnexion) {
  TIssueFichier issue;
  const std::int32_t r =
      RecupereFichier(delais, sites, chemin, genre, index, hote, port, tailleAttendue, issue);
  // Copied on failure as well: the full form resets the outcome before anything else, so the flag
  // is meaningful whatever is returned.
  sansConnexion = issue.SansConnexion;
  return r;
}

std::int32_t RecupereFichier(const TDelaisViewer& delais, const TModeleSites& sites,
                             std::string_view chemin, std::int32_t genre, std::int32_t index,
                             std::string_view hote, std::int32_t port, std::int32_t tailleAttendue,
                             TIssueFichier& issue) {
  // Cleared first, so that an early return does not leave the outcome of an earlier transfer in
  // the caller's hands.
  issue = TIssueFichier{};
  bool& sansConnexion = issue.SansConnexion;
  const std::string temporaire = FichierTemporaireMagneto(genre, index);
  if (temporaire.empty()) return -1;
  std::unique_ptr<std::uint8_t[]> tampon(new (std::nothrow) std::uint8_t[kTailleLecture]);
  if (!tampon) return -1;
  // The old file goes before the connection is tried; after a failure there is then no earlier
  // transfer under this name to be mistaken for the new one.
  const std::string local = plat::paths::Local(temporaire);
  ::unlink(local.c_str());

  plat::net::TcpClient c;
  if (!Connecte(delais, c, hote, port)) {
    // Set at this point only, which lets the caller tell a recorder that could not be reached from
    // the other causes of -1.
    sansConnexion = true;
    return -1;
  }
  std::string requete;
  if (genre == kFichierInfo) {
    requete = protocole::RequeteFicInfo(chemin);
  } else if (genre == kFichierCamHeb) {
    requete = protocole::RequeteCamHeb(chemin, Coupe(sites.UtilisateurCourant.Login, 20),
                                       Coupe(sites.UtilisateurCourant.MotDePasse, 20));
  } else {
    requete = protocole::RequeteFichier(chemin);
  }
  if (!c.SendAll(requete, delais.DelaisRequetesMagneto.Flux)) return -1;
  plat::io::UniqueFd fd = CreeFichier(local);
  if (!fd.ok()) return -1;

  // Kinds 5 and 12 end at the expected size, the file being cut there.
  const bool borne = (genre == kFichierTaille || genre == kFichierCamHeb) && tailleAttendue > 0;
  // Without a bound the limit is SIZE_MAX, so the same cutting code serves both cases.
  const std::size_t limite = borne ? static_cast<std::size_t>(tailleAttendue) : SIZE_MAX;
  std::size_t stockes = 0;
  bool erreur = false;
  // Takes the bytes the marker filter lets through. stockes never passes limite, so the unsigned
  // difference cannot wrap. With a limit of 1,000 and 900 stored, a block of 300 is cut to 100.
  // After a write error the rest is dropped.
  auto ecrit = [&](const std::uint8_t* p, std::size_t n) {
    if (erreur) return;
    if (n > limite - stockes) n = limite - stockes;
    if (n == 0) return;
    if (!plat::io::WriteAll(fd.get(), p, n)) {
      erreur = true;
      return;
    }
    stockes += n;
  };
  FinFluxMarqueur fin;
  bool marqueur = false;
  bool termine = false;
  bool entier = false;  // the reply ended as the protocol ends it
  while (!termine && c.IsOpen() && !c.PeerClosed()) {
    if (!c.WaitReadable(delais.DelaisRequetesMagneto.AttenteFichier)) break;
    const std::int64_t n = c.Receive(tampon.get(), kTailleLecture, 0);
    if (n <= 0) break;
    marqueur = fin.Ajoute(tampon.get(), static_cast<std::size_t>(n), ecrit);
    termine = marqueur || erreur;
    entier = marqueur;
    // Bytes the filter still holds back as a possible start of the marker count as received. With
    // a limit of 1,000, 995 stored and 5 held, the file is whole; without counting the 5, the loop
    // would go on waiting for data that need not come.
    if (borne && stockes + fin.Retenus() >= limite) {
      fin.VideAuPlus(limite - stockes, ecrit);
      termine = entier = true;
    }
    // The header is 12 bytes, whatever the reads that bring them: stopping at the first read
    // would keep a header cut in two by the network, and the playback thread would take it
    // for a failed header.
    if (genre == kFichierInfo && stockes + fin.Retenus() >= stockage::kTailleReponseEntete)
      termine = entier = true;
  }
  // When the stream ends without the marker, the bytes held back were ordinary data and belong in
  // the file. When the marker was found, they must stay out of it.
  if (!marqueur) fin.Vide(ecrit);
  // Some write errors are reported only on closing, so a failed close also makes the file
  // incomplete.
  if (!fd.Close()) erreur = true;
  issue.Octets = stockes;
  issue.Complet = entier && !erreur;
  // 0 means only that some bytes were stored. A transfer broken off halfway also returns 0, and
  // issue.Complet is what tells it from a whole one.
  return stockes > 0 ? 0 : -1;
}

std::int32_t EnvoieInfo(const TDelaisViewer& delais, std::string_view hote, std::int32_t port,
                        std::string_view utilisateur, std::string_view mot) {
  plat::net::TcpClient c;
  if (!Connecte(delais, c, hote, port)) return -1;
  c.SendAll(protocole::NoticeInfoKp9(mot, utilisateur), delais.DelaisRequetesMagneto.Flux);
  // No reply is read, so the pause gives the notice time to reach the recorder before the
  // connection closes. The result 0 says that the connection was made, not that the notice was
  // taken.
  Pause(delais.DelaisRequetesMagneto.PauseNotice);
  c.Close();
  return 0;
}

std::int32_t OuvreConnexionMagneto(const TDelaisViewer& delais, const EnvironnementMagneto& env,
                                   std::string_view hote, std::int32_t port) {
  if (env.LectureLocale) return 0;
  // A call while a connection is held, open or not, releases it and returns -1; it takes a second
  // call to open a new one.
  if (g_connexion) {
    FermeConnexionMagneto(env);
    return -1;
  }
  g_connexion = std::make_unique<plat::net::TcpClient>();
  g_hote = std::string(hote);
  g_port = port;
  // A failed attempt leaves the connection held but not open, so queries return -1 until it is
  // released and opened again.
  return Connecte(delais, *g_connexion, hote, port) ? 0 : -1;
}

std::int32_t FermeConnexionMagneto(const EnvironnementMagneto& env) {
  if (env.LectureLocale) return 0;
  if (!g_connexion) return -1;
  g_connexion.reset();
  return 0;
}

std::string_view ReponseMagneto() {
  // A view of the shared buffer: the next exchange overwrites it, so a caller that needs the text
  // for longer must copy it.
  return {g_reponse, static_cast<std::size_t>(g_longueurReponse)};
}

bool ConnexionMagnetoTenue() {
  return g_connexion != nullptr;
}
bool ConnexionMagnetoOuverte() {
  return ConnexionUtilisable();
}

std::int32_t EchangeMagneto(const TDelaisViewer& delais, const EnvironnementMagneto& env,
                            std::string_view requete, FormeReponse forme) {
  plat::net::TcpClient* c = ConnexionPourRequete();
  if (!c) return -1;
  if (!c->SendAll(requete, delais.DelaisRequetesMagneto.Flux)) {
    // Part of the request may have gone out, after which the two sides no longer agree on where a
    // request starts. Closing makes the following queries fail at once.
    c->Close();
    return -1;
  }
  // Over a normal link the tries of 1 ms are waited as one span of the same length: the
  // platform's poll rounds a wait of under a millisecond down to none, which would make the
  // 100 tries pass at once.
  const DelaisMagneto& d = delais.DelaisRequetesMagneto;
  // With PasLent at 50 and EssaisLent at 40, say, a slow link gets 2,000 ms in waits of at most 50
  // ms. The first factor is widened so that the total is computed in 64 bits.
  const std::optional<std::string> reponse =
      env.ModeADSL
          ? LitReponseEntiere(d, *c, forme, std::int64_t{d.PasLent} * d.EssaisLent, d.PasLent)
          : LitReponseEntiere(d, *c, forme, std::int64_t{d.PasNormal} * d.EssaisNormal,
                              d.PasNormal * d.EssaisNormal);
  NoteFermeture();
  if (!reponse) {
    // A reply that comes after its wait would be read as the next query's: the batch goes on
    // over a fresh connection to the same recorder.
    if (c->IsOpen() && !c->PeerClosed()) {
      auto nouvelle = std::make_unique<plat::net::TcpClient>();
      Connecte(delais, *nouvelle, g_hote, g_port);
      // This destroys the object c points to, so c must not be used after it. If the reconnection
      // failed, the new object is held but not open and later queries return -1.
      g_connexion = std::move(nouvelle);
    }
    return -1;
  }
  // Reached only on success: after a failure the buffer still holds the reply before, so callers
  // must test the result before reading it. The added zero is what stops NombreReponse.
  std::memcpy(g_reponse, reponse->data(), reponse->size());
  g_reponse[reponse->size()] = 0;
  g_longueurReponse = static_cast<std::int32_t>(reponse->size());
  return 0;
}

std::int32_t EtatHeure(const TDelaisViewer& delais, const EnvironnementMagneto& env,
                       std::string_view racine, plat::dt::TDateTime date, std::int32_t heure,
                       std::int32_t codec) {
  const std::string jour = plat::dt::FormatDay(date);
  if (env.LectureLocale) {
    if (!DossierHeureExiste(racine, jour, heure)) return 0;
    if (stockage::DossierHeureContient(racine, jour, heure, ".mvt")) return 2;
    if (stockage::DossierHeureContient(racine, jour, heure, ".obj")) return 2;
    // A codec outside the three has no extension, and the video test is then skipped instead of
    // being made with an empty one.
    const std::string_view ext = ExtensionHeure(codec);
    if (!ext.empty() && stockage::DossierHeureContient(racine, jour, heure, ext)) return 1;
    return 0;
  }
  if (EchangeMagneto(delais, env, protocole::RequeteAlHeure(racine, jour, heure, codec)) != 0)
    return 0;
  const std::int64_t v = NombreReponse();
  // Anything outside 0 to 2 becomes 0, the same value as a failed exchange, so 0 does not prove
  // that the hour is empty.
  return v >= 0 && v <= 2 ? static_cast<std::int32_t>(v) : 0;
}

void Etat24Heures(const TDelaisViewer& delais, const EnvironnementMagneto& env,
                  std::string_view racine, plat::dt::TDateTime date, std::int32_t codec,
                  std::uint8_t enregistre[24], std::uint8_t evenements[24]) {
  // Both tables are cleared first, so a failed exchange leaves 24 zeros and not the flags of an
  // earlier day.
  std::memset(enregistre, 0, 24);
  std::memset(evenements, 0, 24);
  const std::string jour = plat::dt::FormatDay(date);
  if (env.LectureLocale) {
    const std::string_view ext = ExtensionHeure(codec);
    for (int h = 0; h < 24; ++h) {
      if (!DossierHeureExiste(racine, jour, h)) continue;
      if (stockage::DossierHeureContient(racine, jour, h, ".mvt") ||
          stockage::DossierHeureContient(racine, jour, h, ".obj")) {
        evenements[h] = 1;
      } else if (!ext.empty() && stockage::DossierHeureContient(racine, jour, h, ext)) {
        enregistre[h] = 1;
      }
    }
    return;
  }
  if (EchangeMagneto(delais, env, protocole::RequeteAl24Heure(racine, jour, codec),
                     FormeReponse::Chiffres24) != 0)
    return;
  if (g_longueurReponse < 24) return;
  for (int h = 0; h < 24; ++h) {
    // One character per hour: a reply beginning "0012" marks hour 2 as recorded and hour 3 as an
    // event. An hour never gets both flags, and other characters leave both at 0.
    if (g_reponse[h] == '2') evenements[h] = 1;
    if (g_reponse[h] == '1') enregistre[h] = 1;
  }
}

void Etat60Minutes(const TDelaisViewer& delais, const EnvironnementMagneto& env,
                   std::string_view racine, plat::dt::TDateTime date, std::int32_t heure,
                   std::int32_t codec, std::uint8_t drapeau, std::uint8_t enregistre[60],
                   std::uint8_t evenements[60]) {
  std::memset(enregistre, 0, 60);
  std::memset(evenements, 0, 60);
  const std::string jour = plat::dt::FormatDay(date);
  if (env.LectureLocale) {
    // One folder test replaces up to 180 file tests when the hour has no recording. drapeau plays
    // no part in local reading; it is only passed on to the recorder.
    if (!DossierHeureExiste(racine, jour, heure)) return;
    stockage::Minute m{std::string(racine), jour, heure, 0};
    for (int mn = 0; mn < 60; ++mn) {
      m.minute = mn;
      if (MinuteExiste(m, ".mvt") || MinuteExiste(m, ".obj")) {
        evenements[mn] = 1;
      } else if (MinuteExiste(m, stockage::ExtensionVideo(codec))) {
        enregistre[mn] = 1;
      }
    }
    return;
  }
  if (EchangeMagneto(delais, env, protocole::RequeteAl60Minute(racine, jour, heure, codec, drapeau),
                     FormeReponse::Chiffres60) != 0)
    return;
  if (g_longueurReponse < 60) return;
  for (int mn = 0; mn < 60; ++mn) {
    if (g_reponse[mn] == '2') evenements[mn] = 1;
    if (g_reponse[mn] == '1') enregistre[mn] = 1;
  }
}

std::int32_t EtatMinute(const TDelaisViewer& delais, const EnvironnementMagneto& env,
                        std::string_view racine, plat::dt::TDateTime date, std::int32_t heure,
                        std::int32_t minute, std::int32_t codec, std::uint8_t objetsAPart) {
  const std::string jour = plat::dt::FormatDay(date);
  if (env.LectureLocale) {
    // The local answer follows the recorder's scale of 0 to 3, with 3 possible only when
    // objetsAPart is set.
    return EtatMinuteLocal({std::string(racine), jour, heure, minute}, codec, objetsAPart);
  }
  if (EchangeMagneto(
          delais, env,
          protocole::RequeteAlMinute(racine, jour, heure, minute, codec, objetsAPart ? 1 : 0)) != 0)
    return 0;
  const std::int64_t v = NombreReponse();
  return v >= 0 && v <= 3 ? static_cast<std::int32_t>(v) : 0;
}

std::int32_t DensiteMinute(const TDelaisViewer& delais, const EnvironnementMagneto& env,
                           std::string_view racine, plat::dt::TDateTime date, std::int32_t heure,
                           std::int32_t minute) {
  const std::string jour = plat::dt::FormatDay(date);
  if (env.LectureLocale) {
    const auto chemin = stockage::CheminLocalFichier({std::string(racine), jour, heure, minute},
                                                     stockage::Genre::Mouvements);
    if (!chemin) return 0;
    plat::io::UniqueFd fd(::open(chemin->c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.ok()) return 0;
    std::uint8_t b[4];
    if (plat::io::ReadFull(fd.get(), b, 4) != 4) return 0;
    // The first four bytes of the movement file form a number with the lowest byte first: 2C 01 00
    // 00 gives 300. The bytes are widened to unsigned before shifting, so the top one cannot
    // overflow a signed value. A file shorter than four bytes gives 0.
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
        static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24);
  }
  if (EchangeMagneto(delais, env, protocole::RequeteDensMinute(racine, jour, heure, minute),
                     FormeReponse::Nombre) != 0)
    return 0;
  return static_cast<std::int32_t>(NombreReponse());
}

std::int32_t RecapCaisse(const TDelaisViewer& delais, std::string_view libelle,
                         std::string_view hote, std::int32_t port, plat::dt::TDateTime debut,
                         plat::dt::TDateTime fin, std::int32_t codeCaisse) {
  // The casts keep the whole days of both dates and drop the time of day.
  return RecapFrais(delais,
                    protocole::RequeteRecapCaisse(libelle, static_cast<std::int32_t>(debut),
                                                  static_cast<std::int32_t>(fin), codeCaisse),
                    hote, port, delais.DelaisRequetesMagneto.AttenteRecapCaisse);
}

std::int32_t RecapAXC(const TDelaisViewer& delais, std::string_view libelle, std::string_view hote,
                      std::int32_t port, plat::dt::TDateTime debut, plat::dt::TDateTime fin) {
  return RecapFrais(delais,
                    protocole::RequeteRecapAxc(libelle, static_cast<std::int32_t>(debut),
                                               static_cast<std::int32_t>(fin)),
                    hote, port, delais.DelaisRequetesMagneto.AttenteRecapAXC);
}

void RecapJournee(const TDelaisViewer& delais, const EnvironnementMagneto& env,
                  std::string_view racine, plat::dt::TDateTime date, std::int32_t codec,
                  std::string_view camera) {
  if (!env.LectureLocale) {
    RecapJourneeDistante(
        delais, protocole::RequeteAlJournee(racine, plat::dt::FormatDay(date), codec, camera));
    return;
  }
  plat::io::UniqueFd fd = CreeFichier(plat::paths::Local(kFichierRecap));
  if (!fd.ok()) return;
  const std::string jourFichier = plat::dt::FormatDay(date);
  // Coupe returns a view into a temporary text, so it is copied into a string within the same
  // statement.
  const std::string jourTexte =
      std::string(Coupe(plat::dt::FormatDateTime("dd/mm/yyyy", date), 20));
  const std::string_view nom = Coupe(camera, 20);
  stockage::Minute m{std::string(racine), jourFichier, 0, 0};
  for (int h = 0; h < 24; ++h) {
    m.heure = h;
    if (!DossierHeureExiste(racine, jourFichier, h)) continue;  // no minute of it can count
    for (int mn = 0; mn < 60; ++mn) {
      m.minute = mn;
      // Asked with objects apart, so that 2 and 3 stay distinct and choose the wording of the
      // line. Minutes with plain video give no line.
      const std::int32_t etat = EtatMinuteLocal(m, codec, 1);
      if (etat != 2 && etat != 3) continue;
      char heure[16];
      std::snprintf(heure, sizeof heure, "%02dH%02d", h, mn);
      // The accented letters are written as single bytes (E0, E9), so a reader must not take the
      // file for UTF-8. Hour 7, minute 5 appears as 07H05.
      std::string ligne =
          "Le " + jourTexte + " \xE0 " + heure + " : " + std::string(nom) +
          (etat == 3 ? "->Objet suspect d\xE9tect\xE9\r\n" : "->Mouvement d\xE9tect\xE9\r\n");
      if (!plat::io::WriteAll(fd.get(), ligne.data(), ligne.size())) return;
    }
  }
}

std::int32_t RecapJourneeDistante(const TDelaisViewer& delais, std::string_view requete) {
  // The file is emptied before the connection is tested, so a failure leaves an empty summary and
  // not that of another day.
  plat::io::UniqueFd fd = CreeFichier(plat::paths::Local(kFichierRecap));
  if (!fd.ok()) return -1;
  plat::net::TcpClient* c = ConnexionPourRequete();
  if (!c) return -1;
  if (!c->SendAll(requete, delais.DelaisRequetesMagneto.Flux)) {
    c->Close();
    return -1;
  }
  // The shared reply buffer serves as the read area here, so it must hold at least kTailleLecture
  // bytes, and the text of the last exchange is lost.
  const bool stocke = CopieJusquAuSilence(
      *c, fd.get(), delais.DelaisRequetesMagneto.AttenteRecapJournee, g_reponse);
  NoteFermeture();
  return stocke ? 0 : -1;
}

std::int32_t RecapCRD(const TDelaisViewer& delais, std::string_view requete) {
  // Tested before the file is created, so that without a connection the existing summary stays as
  // it is. ConnexionPourRequete tests again below, because emptying the leftovers may reveal that
  // the recorder has closed.
  if (!ConnexionUtilisable()) return -1;
  const std::string chemin = CheminRecapCRD();
  if (chemin.empty()) return -1;
  plat::io::UniqueFd fd = CreeFichier(chemin);
  if (!fd.ok()) return -1;
  std::unique_ptr<char[]> zone(new (std::nothrow) char[kTailleLecture]);
  if (!zone) return -1;
  plat::net::TcpClient* c = ConnexionPourRequete();
  if (!c) return -1;
  if (!c->SendAll(requete, delais.DelaisRequetesMagneto.Flux)) {
    c->Close();  // held, no longer open
    return -1;
  }
  Pause(delais.DelaisRequetesMagneto.PauseRecapCRD);
  bool recu = false;
  while (c->IsOpen() && !c->PeerClosed()) {
    if (!c->WaitReadable(delais.DelaisRequetesMagneto.AttenteRecapCRD)) break;
    const std::int64_t n = c->Receive(zone.get(), kTailleLecture, 0);
    if (n <= 0) break;
    // Set before the marker test: a reply made of the marker alone counts as received and gives 0
    // with an empty file.
    recu = true;
    // A read that is exactly the marker ends the summary at once, without the final silence, and
    // is not stored.
    if (n == static_cast<std::int64_t>(protocole::kLongueurMarqueurFin) &&
        std::memcmp(zone.get(), protocole::kMarqueurFin.data(), protocole::kLongueurMarqueurFin) ==
            0)
      break;
    if (!plat::io::WriteAll(fd.get(), zone.get(), static_cast<std::size_t>(n))) break;
  }
  NoteFermeture();
  // Three results: 0 when something came, 1 when the request went out but nothing came back, -1
  // when it could not be made.
  return recu ? 0 : 1;
}
