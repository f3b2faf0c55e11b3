// The viewer's client side of the recorder protocol for everything that is not live video:
// whole files fetched from the recorder (minute files, tickets, keypad and measure files,
// configuration files), the header of a minute file, the time maps of the hour and minute bars,
// the calendar and the search charts (one query, one short reply, on a connection kept open),
// the day summaries (a reply copied into a file) and the login notice.
//
// Free functions, no thread: each is handed the wait tables it uses (and the file transfer the
// site model, for the logged-in user's name). Every connection is a blocking client on the
// recorder's video port with a 2,000 ms stream time-out; every request is one write of the protocol
// module's bytes. When the recordings are read locally, the time-map and day-summary queries answer
// from the recording store on disk and the operations of the persistent query connection do
// nothing; RecupereFichier never looks at local reading (its callers read local files
// themselves).
//
// Concurrency: RecupereFichier, EnvoieInfo, RecapCaisse and RecapAXC share nothing but their
// files and may run in several threads at once (each caller passes its own index). The
// persistent query connection and ReponseMagneto belong to the main thread, one query at a
// time.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/datetime/datetime.h"
#include "suite/requis.h"
#include "viewer/core/delais_viewer.h"

struct TModeleSites;

// The viewer-wide values the queries read, given by their caller: the windows that query
// (the playback panel, the calendar, the search dialog) and the block fetcher are made with a
// reader of them, which the viewer's start-up builds from its own values.
struct EnvironnementMagneto {
  bool LectureLocale = false;  // the recordings are read from this PC's disk
  bool ModeADSL = false;       // slow link
  bool ModeLive = false;       // the main window shows live video
};
using LecteurEnvironnementMagneto = TRequis<EnvironnementMagneto()>;
// A remote viewer over a normal link, in playback mode.
EnvironnementMagneto EnvironnementMagnetoParDefaut();

// Request kinds of RecupereFichier.
inline constexpr std::int32_t kFichierVideo = 0;     // "MAGNETO;FICHIER;", magneto_video
inline constexpr std::int32_t kFichierSon = 1;       // "MAGNETO;FICHIER;", magneto_son
inline constexpr std::int32_t kFichierCaisse = 2;    // "MAGNETO;FICHIER;", magneto_caisse
inline constexpr std::int32_t kFichierTaille = 5;    // as 0, ends at the expected size too
inline constexpr std::int32_t kFichierInfo = 6;      // "MAGNETO;FIC_INFO;", one chunk
inline constexpr std::int32_t kFichierClavier = 11;  // "MAGNETO;FICHIER;", magneto_clavier
inline constexpr std::int32_t kFichierCamHeb = 12;   // "MAGNETO;CAM_HEB;", as 5
inline constexpr std::int32_t kFichierMesures = 13;  // "MAGNETO;FICHIER;", magneto_mesures

// Temporary file of a kind and index in the system's form (".\magneto_video_3.tmp"); empty
// for a kind that is not one of the table.
// The index of the minute files the main thread fetches (the export, the search dialog's
// pictures): no tile's (0..15), whose playback replaces its copy at every minute and still
// picture, meanwhile too.
inline constexpr std::int32_t kIndexFichiersFenetre = 16;
std::string FichierTemporaireMagneto(std::int32_t genre, std::int32_t index);
// Day summaries: ".\recap.tmp" in the current folder.
inline constexpr const char* kFichierRecap = ".\\recap.tmp";
// Local path of the zone summary "<data folder>\recap.tmp".
std::string CheminRecapCRD();

// One file on a fresh connection: the reply goes to the kind's temporary file (deleted
// first). Chunks of at most 5,000 bytes are appended as they come; the end marker is not
// stored. Kinds 5 and 12 also end once expectedSize bytes are stored (the file is cut there;
// 0 or less: no size), kind 6 after the read that completes its 12 bytes. 0 when at least one byte was stored,
// -1 otherwise (unknown kind, no connection, nothing received, file not created).
std::int32_t RecupereFichier(const TDelaisViewer& delais, const TModeleSites& sites,
                             std::string_view chemin, std::int32_t genre, std::int32_t index,
                             std::string_view hote, std::int32_t port, std::int32_t tailleAttendue);
// The same, telling in sansConnexion whether the recorder could not be reached at all (the
// configuration download reports that apart from a reply without data).
std::int32_t RecupereFichier(const TDelaisViewer& delais, const TModeleSites& sites,
                             std::string_view chemin, std::int32_t genre, std::int32_t index,
                             std::string_view hote, std::int32_t port, std::int32_t tailleAttendue,
                             bool& sansConnexion);
// How one transfer ended: a reply is whole only when it ended as the protocol ends it (the end
// marker; kinds 5 and 12 their expected size, kind 6 its 12 bytes) with every byte stored. A
// reply that stops without it (the recorder closed, fell silent, or could not be reached) is
// cut, whatever it brought.
struct TIssueFichier {
  bool SansConnexion = false;  // the recorder could not be reached at all
  bool Complet = false;        // the reply ended as the protocol ends it, every byte stored
  std::size_t Octets = 0;      // bytes stored in the temporary file
};
std::int32_t RecupereFichier(const TDelaisViewer& delais, const TModeleSites& sites,
                             std::string_view chemin, std::int32_t genre, std::int32_t index,
                             std::string_view hote, std::int32_t port, std::int32_t tailleAttendue,
                             TIssueFichier& issue);

// "INFO_KP9;word;user;" on a fresh connection, no reply read. 0 sent, -1 no connection.
std::int32_t EnvoieInfo(const TDelaisViewer& delais, std::string_view hote, std::int32_t port,
                        std::string_view utilisateur, std::string_view mot);

// The persistent query connection. Open: 0 (also in local reading); -1 when one was already
// held (it is closed, so the next open succeeds) or when connecting failed (the unconnected
// client stays held until the next open or close). Close: 0 (also in local reading), -1 when
// none is held.
std::int32_t OuvreConnexionMagneto(const TDelaisViewer& delais, const EnvironnementMagneto& env,
                                   std::string_view hote, std::int32_t port);
std::int32_t FermeConnexionMagneto(const EnvironnementMagneto& env);
bool ConnexionMagnetoTenue();    // a client is held (open or not)
bool ConnexionMagnetoOuverte();  // ... and it is connected

// Reply of the last exchange, kept with the held connection: at most 1,000 bytes used by the
// time-map queries; its 5,000-byte area also serves as the read area of RecapJourneeDistante.
inline constexpr std::size_t kTailleReponseMagneto = 5000;
std::string_view ReponseMagneto();

// What makes a query reply whole: a one-digit state (hour and minute states), a number of
// any length (motion density: its digits end at a non-digit or when no more come for
// SuiteNombre ms), or at least 24 / 60 digits (hour and minute maps).
enum class FormeReponse { Chiffre, Nombre, Chiffres24, Chiffres60 };

// One request and its reply (1 to 1,000 bytes) on the held connection. The reply is read
// until it is whole, over as many reads as the recorder's segments take, within the query's
// wait (a reply cut by the network would otherwise give no flags and be taken, rest first,
// for the replies of the next queries). Bytes left over from an earlier reply are dropped
// before the request goes out. -1 without an open connection, when the recorder closes (the
// connection is then held but not open), when the reply is not whole within the wait, or
// when it passes 1,000 bytes. A reply that did not come in time may still come, and would be
// read as the next query's: the held connection is then replaced by a fresh one to the same
// recorder. The wait is the slow link's when env says so.
std::int32_t EchangeMagneto(const TDelaisViewer& delais, const EnvironnementMagneto& env,
                            std::string_view requete, FormeReponse forme = FormeReponse::Chiffre);

// Time maps (remote: a query on the held connection, a failed one reads as 0 / no flag;
// local: the recording store under the same root). codec: 0 MPEG-4, 1 motion-JPEG, 2 H.264.
std::int32_t EtatHeure(const TDelaisViewer& delais, const EnvironnementMagneto& env,
                       std::string_view racine, plat::dt::TDateTime date, std::int32_t heure,
                       std::int32_t codec);
void Etat24Heures(const TDelaisViewer& delais, const EnvironnementMagneto& env,
                  std::string_view racine, plat::dt::TDateTime date, std::int32_t codec,
                  std::uint8_t enregistre[24], std::uint8_t evenements[24]);
void Etat60Minutes(const TDelaisViewer& delais, const EnvironnementMagneto& env,
                   std::string_view racine, plat::dt::TDateTime date, std::int32_t heure,
                   std::int32_t codec, std::uint8_t drapeau, std::uint8_t enregistre[60],
                   std::uint8_t evenements[60]);
std::int32_t EtatMinute(const TDelaisViewer& delais, const EnvironnementMagneto& env,
                        std::string_view racine, plat::dt::TDateTime date, std::int32_t heure,
                        std::int32_t minute, std::int32_t codec, std::uint8_t objetsAPart);
std::int32_t DensiteMinute(const TDelaisViewer& delais, const EnvironnementMagneto& env,
                           std::string_view racine, plat::dt::TDateTime date, std::int32_t heure,
                           std::int32_t minute);

// Day summaries on a fresh connection into ".\recap.tmp", ended by the recorder closing or
// staying silent. 0 when something was stored, -1 otherwise.
std::int32_t RecapCaisse(const TDelaisViewer& delais, std::string_view libelle,
                         std::string_view hote, std::int32_t port, plat::dt::TDateTime debut,
                         plat::dt::TDateTime fin, std::int32_t codeCaisse);
std::int32_t RecapAXC(const TDelaisViewer& delais, std::string_view libelle, std::string_view hote,
                      std::int32_t port, plat::dt::TDateTime debut, plat::dt::TDateTime fin);
// The events of one day of one camera as text lines in ".\recap.tmp" (remote: the recorder's
// reply on the held connection; local: one line per minute with motion or a suspicious
// object).
void RecapJournee(const TDelaisViewer& delais, const EnvironnementMagneto& env,
                  std::string_view racine, plat::dt::TDateTime date, std::int32_t codec,
                  std::string_view camera);
std::int32_t RecapJourneeDistante(const TDelaisViewer& delais, std::string_view requete);
// Zone-analysis summary on the held connection into the data folder's "recap.tmp", ended by a
// read of the marker alone (not stored) or by silence. 0 when a chunk arrived, non-zero
// otherwise (also without an open connection, hence always in local reading).
std::int32_t RecapCRD(const TDelaisViewer& delais, std::string_view requete);

// End of a marker-ended reply seen as a byte stream, whatever the reads' boundaries: a read
// of the marker alone or a reply whose last 14 bytes are the marker ends it, and nothing of
// the marker is data. The last 13 bytes received are held back until the next read shows
// whether they begin the marker; Vide() releases them when the reply ends otherwise.
class FinFluxMarqueur {
 public:
  // Feeds one read; ecrit(const std::uint8_t*, std::size_t) receives the bytes now known to
  // be data, in order (at most twice). True when the marker ended the reply.
  template <class Ecrit>
  bool Ajoute(const std::uint8_t* lecture, std::size_t n, Ecrit&& ecrit);
  // Held bytes (at most 13).
  std::size_t Retenus() const { return retenus_; }
  template <class Ecrit>
  void Vide(Ecrit&& ecrit) {
    if (retenus_ > 0) ecrit(static_cast<const std::uint8_t*>(retenu_), retenus_);
    retenus_ = 0;
  }
  // Releases at most n held bytes as data and drops the others.
  template <class Ecrit>
  void VideAuPlus(std::size_t n, Ecrit&& ecrit) {
    if (n > retenus_) n = retenus_;
    if (n > 0) ecrit(static_cast<const std::uint8_t*>(retenu_), n);
    retenus_ = 0;
  }

 private:
  static constexpr std::size_t kRetenue = 13;
  static constexpr std::size_t kMarqueur = 14;
  static bool EstMarqueur(const std::uint8_t* p);
  std::uint8_t retenu_[kRetenue] = {};
  std::size_t retenus_ = 0;
};

template <class Ecrit>
bool FinFluxMarqueur::Ajoute(const std::uint8_t* lecture, std::size_t n, Ecrit&& ecrit) {
  if (n == 0) return false;
  if (n >= kMarqueur) {
    if (EstMarqueur(lecture + n - kMarqueur)) {
      Vide(ecrit);
      if (n > kMarqueur) ecrit(lecture, n - kMarqueur);
      return true;
    }
    Vide(ecrit);
    ecrit(lecture, n - kRetenue);
    for (std::size_t i = 0; i < kRetenue; ++i) retenu_[i] = lecture[n - kRetenue + i];
    retenus_ = kRetenue;
    return false;
  }
  // A short read: look at the held bytes and the read together.
  std::uint8_t tout[kRetenue + kMarqueur];
  std::size_t t = 0;
  for (std::size_t i = 0; i < retenus_; ++i) tout[t++] = retenu_[i];
  for (std::size_t i = 0; i < n; ++i) tout[t++] = lecture[i];
  retenus_ = 0;
  if (t >= kMarqueur && EstMarqueur(tout + t - kMarqueur)) {
    if (t > kMarqueur) ecrit(static_cast<const std::uint8_t*>(tout), t - kMarqueur);
    return true;
  }
  const std::size_t libres = t > kRetenue ? t - kRetenue : 0;
  if (libres > 0) ecrit(static_cast<const std::uint8_t*>(tout), libres);
  for (std::size_t i = libres; i < t; ++i) retenu_[retenus_++] = tout[i];
  return false;
}
