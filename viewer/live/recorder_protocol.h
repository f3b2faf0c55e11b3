// The viewer's side of the recorder protocol: the request texts, the keep-alive of the live
// streams, the end marker of the slow-link playback stream and the rights-server reply.
//
// A request is one block of code page 1252 text, written in one write: the keyword, then each
// field, each of them followed by ";", with no line end, no length prefix and no terminating
// zero. Text fields are cut to their width (camera names, dates and logins 20 characters,
// paths 250, recording roots 200, labels 30) and at their first zero; numbers are signed
// decimals. The builders below return exactly those bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace protocole {

// End marker of file replies and keep-alive of live and slow-link streams.
inline constexpr std::string_view kMarqueurFin = "##HORSLIMITE##";
inline constexpr std::size_t kLongueurMarqueurFin = 14;
inline constexpr std::string_view kKeepAlive = "BIDON";

inline constexpr int kDelaiFluxMs = 2000;      // read time-out of every connection
inline constexpr int kDelaiFichierMs = 10000;  // longest wait for file and query data
inline constexpr int kPauseCommandeMs = 1;     // after a command, before the close
inline constexpr int kPauseNoticeMs = 250;     // after a notice, before the close
inline constexpr std::int32_t kTailleBloc = 1'500'000;
inline constexpr std::size_t kTailleMaxReponseRequete = 1000;
inline constexpr int kPortServeurDroits = 6161;

// A camera name, login, NetIO device or notice word that holds CR, LF or the ";" separator
// (in the part that would be sent) could end the request early or add fields of its own: the
// protocol has no escaped form, so such a field is refused, and every builder that carries one
// returns an empty text, which the senders never send.
bool ChampValide(std::string_view texte, std::size_t largeur);

// Live requests (stream connections).
std::string RequeteXNC(std::string_view camera);
enum class TailleFluxReduit { Normal, Moyen, Petit };  // "XNC_WEB", "XNC_WEB_4", "XNC_WEB_16"
std::string RequeteXNCWeb(TailleFluxReduit taille, std::string_view camera, std::int32_t fluidite,
                          std::string_view login);
std::string RequeteSon(std::string_view camera);
std::string RequeteMagAdslReduit(std::string_view camera, std::int32_t fluidite,
                                 std::string_view date, std::int32_t heure, std::int32_t minute,
                                 std::int32_t seconde);

// Commands (a fresh connection each, no reply read).
std::string CommandeNetIO(std::string_view peripherique, std::int32_t sortie, std::int32_t etat,
                          std::int32_t valeur);
std::string CommandeIO(std::int32_t idCamera, std::int32_t sortie, std::int32_t etat);
std::string CommandeIsinIO(std::int32_t idCamera, std::int32_t sortie, std::int32_t etat);
std::string CommandeTovIO(std::int32_t idCamera, std::int32_t sortie, std::int32_t etat);
std::string CommandeMvt(std::string_view camera, std::int32_t x, std::int32_t y, std::int32_t h,
                        std::int32_t w);
std::string CommandeStp(std::string_view camera);
std::string CommandeRnd(std::string_view camera, std::int32_t etat);
std::string CommandePtz(std::string_view camera, std::int32_t x, std::int32_t y, std::int32_t h,
                        std::int32_t w);
std::string CommandeZoom(std::string_view camera, bool plus);  // "P" in, "M" out
std::string CommandeSpr(std::string_view camera, std::int32_t preset);
std::string CommandeGpr(std::string_view camera, std::int32_t preset);
std::string CommandeEnr(std::string_view camera, bool oui);
enum class ModeVisu { Normal, Masquer, Montrer };
std::string CommandeVisu(std::string_view camera, ModeVisu mode);

// Notice of a login ("CNX") or logoff ("DCNX").
std::string NoticeInfoKp9(std::string_view mot, std::string_view utilisateur);

// File, block, query and summary requests.
std::string RequeteFichier(std::string_view chemin);
std::string RequeteFicInfo(std::string_view chemin);
std::string RequeteCamHeb(std::string_view chemin, std::string_view login,
                          std::string_view motDePasse);
std::string RequeteFicBloc(std::string_view chemin, std::int32_t bloc);
std::string RequeteAlHeure(std::string_view racine, std::string_view date, std::int32_t heure,
                           std::int32_t codec);
std::string RequeteAl24Heure(std::string_view racine, std::string_view date, std::int32_t codec);
std::string RequeteAl60Minute(std::string_view racine, std::string_view date, std::int32_t heure,
                              std::int32_t codec, std::int32_t drapeau);
std::string RequeteAlMinute(std::string_view racine, std::string_view date, std::int32_t heure,
                            std::int32_t minute, std::int32_t codec, std::int32_t objets);
std::string RequeteDensMinute(std::string_view racine, std::string_view date, std::int32_t heure,
                              std::int32_t minute);
std::string RequeteAlJournee(std::string_view racine, std::string_view date, std::int32_t codec,
                             std::string_view camera30);
std::string RequeteRecapCrd(std::string_view camera30, std::string_view date, std::int32_t heure,
                            std::int32_t minute);
std::string RequeteRecapCaisse(std::string_view libelle30, std::int32_t jourDebut,
                               std::int32_t jourFin, std::int32_t codeCaisse);
std::string RequeteRecapAxc(std::string_view libelle30, std::int32_t jourDebut,
                            std::int32_t jourFin);

// Configuration upload: the header before the file bytes ("%.50s" file name), and the last
// request of the sequence.
std::string EnteteTrfBdd(std::string_view nomFichier);
inline constexpr std::string_view kFinTrfReload = "FIN_TRF;RELOAD;";

// Rights-server login: "login=%.20spass=%.20ssoft=orvaleKP9" (no separators).
std::string LoginServeurDroits(std::string_view utilisateur, std::string_view motDePasse);

// A read of exactly the 5 bytes "BIDON": a keep-alive, to be dropped. Glued to other bytes
// (even another keep-alive), the bytes are data.
bool EstKeepAlive(const void* donnees, std::size_t longueur);

// What a read of a reply closed by the end marker keeps (the slow-link playback stream): a
// read of exactly the marker ends the reply and keeps nothing; a read that ends with the
// marker ends it without those 14 bytes; another read is kept whole (a marker split over two
// reads is data).
struct PartieLecture {
  std::size_t longueur = 0;  // bytes kept, from the read's start
  bool fin = false;          // the reply is complete with this read
};
PartieLecture AvantMarqueurFin(const std::uint8_t* lecture, std::size_t longueur);

// The rights-server reply: "user=", a decimal of 1 to 20 digits, "@", then up to 48 flags
// '0'/'1' ending at the first other character. nullopt without a valid "user=" part, also
// for a number that does not fit in 64 bits.
struct DroitsServeur {
  std::uint64_t droits = 0;
  std::string cameras;  // '0'/'1' per camera of the zone list
};
std::optional<DroitsServeur> LitReponseDroits(std::string_view bloc);

}  // namespace protocole
