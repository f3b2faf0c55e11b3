/*
 * Builds the recorder's request texts and reads back the keep-alive, the end marker and the rights
 * reply. The helpers of the unnamed namespace append one piece at a time, so the order of the
 * calls in a builder is the order of the fields on the wire. Builders that send a 20-character
 * camera name start from CameraSeule; its empty result means "refused" and is tested before
 * anything more is appended. Nothing here keeps state between calls, so the functions may run on
 * several threads at once.
 */
#include "viewer/live/recorder_protocol.h"

#include <cstring>

namespace protocole {

namespace {

// The part of a text field that goes on the wire (cut at its first zero and its width).
std::string_view PartieEnvoyee(std::string_view texte, std::size_t largeur) {
  // ChampValide and Champ both cut through this function, so the text that is checked is the text
  // that is sent. The result is a view into the caller's text: "CAM1", a zero, then "XY" gives
  // "CAM1".
  std::size_t zero = texte.find('\0');
  if (zero != std::string_view::npos) texte = texte.substr(0, zero);
  // substr limits the count to what is left, so a shorter text comes back whole and is not padded.
  return texte.substr(0, largeur);
}

// A text field: cut at its first zero and at its width, followed by ";".
void Champ(std::string& r, std::string_view texte, std::size_t largeur) {
  // An empty text still leaves its ";", which keeps the later fields at their positions.
  r.append(PartieEnvoyee(texte, largeur));
  r.push_back(';');
}

// No padding and no plus sign: 5 gives "5;" and -1 gives "-1;".
void Nombre(std::string& r, std::int32_t n) {
  r.append(std::to_string(n));
  r.push_back(';');
}

// "KEY=%d;" of the move and area commands.
void Valeur(std::string& r, char cle, std::int32_t n) {
  r.push_back(cle);
  r.push_back('=');
  Nombre(r, n);
}

std::string Debut(std::string_view motCle) {
  std::string r(motCle);
  r.push_back(';');
  return r;
}

// A camera request: empty when the camera name could break the request apart.
std::string CameraSeule(std::string_view motCle, std::string_view camera) {
  // The width must stay equal to that of the Champ call below, or a separator could be sent
  // without having been checked. An empty name passes: "XNC" then gives "XNC;;".
  if (!ChampValide(camera, 20)) return {};
  std::string r = Debut(motCle);
  Champ(r, camera, 20);
  return r;
}

// Common form of the three output commands, which differ only in their keyword. It carries numbers
// only, so there is nothing to refuse: "CMD_IO" with 3, 1, 0 gives "CMD_IO;3;1;0;".
std::string Sortie(std::string_view motCle, std::int32_t id, std::int32_t sortie,
                   std::int32_t etat) {
  std::string r = Debut(motCle);
  Nombre(r, id);
  Nombre(r, sortie);
  Nombre(r, etat);
  return r;
}

// The height goes before the width, in the parameters as on the wire: "PTZ" for CAM1 with 10, 20,
// 30, 40 gives "PTZ;CAM1;X=10;Y=20;H=30;W=40;".
std::string Zone(std::string_view motCle, std::string_view camera, std::int32_t x, std::int32_t y,
                 std::int32_t h, std::int32_t w) {
  std::string r = CameraSeule(motCle, camera);
  // Without this return a refused camera would leave a text starting at "X=", which no longer
  // looks empty to the sender.
  if (r.empty()) return r;
  Valeur(r, 'X', x);
  Valeur(r, 'Y', y);
  Valeur(r, 'H', h);
  Valeur(r, 'W', w);
  return r;
}

// The sub-key is a field of its own after the common keyword: "FICHIER" gives "MAGNETO;FICHIER;".
std::string Magneto(std::string_view sousCle) {
  std::string r = Debut("MAGNETO");
  r.append(sousCle);
  r.push_back(';');
  return r;
}

// A recorder query about one day of a camera's recordings: its storage root, then the day.
std::string MagnetoJour(std::string_view sousCle, std::string_view racine, std::string_view date) {
  std::string r = Magneto(sousCle);
  Champ(r, racine, 200);
  Champ(r, date, 20);
  return r;
}

}  // namespace

// Only the part that would be sent counts: with a width of 20, a ";" at index 19 refuses the text,
// while one at index 20 is cut off and does no harm.
bool ChampValide(std::string_view texte, std::size_t largeur) {
  return PartieEnvoyee(texte, largeur).find_first_of("\r\n;") == std::string_view::npos;
}

std::string RequeteXNC(std::string_view camera) {
  return CameraSeule("XNC", camera);
}

std::string RequeteXNCWeb(TailleFluxReduit taille, std::string_view camera, std::int32_t fluidite,
                          std::string_view login) {
  // Any size other than Normal and Moyen takes the last keyword.
  const char* cle = taille == TailleFluxReduit::Normal  ? "XNC_WEB"
                    : taille == TailleFluxReduit::Moyen ? "XNC_WEB_4"
                                                        : "XNC_WEB_16";
  std::string r = CameraSeule(cle, camera);
  // The login is tested before it is appended, so a refusal gives an empty text and not half a
  // request.
  if (r.empty() || !ChampValide(login, 20)) return {};
  Nombre(r, fluidite);
  Champ(r, login, 20);
  return r;
}

std::string RequeteSon(std::string_view camera) {
  return CameraSeule("SON", camera);
}

// The date stands between the fluidity and the time, and the time has no leading zeros: 8:05:00 is
// sent as "8;5;0;".
std::string RequeteMagAdslReduit(std::string_view camera, std::int32_t fluidite,
                                 std::string_view date, std::int32_t heure, std::int32_t minute,
                                 std::int32_t seconde) {
  std::string r = CameraSeule("MAG_ADSL_REDUIT", camera);
  if (r.empty() || !ChampValide(date, 20)) return {};
  Nombre(r, fluidite);
  Champ(r, date, 20);
  Nombre(r, heure);
  Nombre(r, minute);
  Nombre(r, seconde);
  return r;
}

std::string CommandeNetIO(std::string_view peripherique, std::int32_t sortie, std::int32_t etat,
                          std::int32_t valeur) {
  // The device name takes the place of the camera name here and follows the same rule: checked and
  // cut at 20.
  if (!ChampValide(peripherique, 20)) return {};
  std::string r = Debut("CMD_NETIO");
  Champ(r, peripherique, 20);
  Nombre(r, sortie);
  Nombre(r, etat);
  Nombre(r, valeur);
  return r;
}

std::string CommandeIO(std::int32_t idCamera, std::int32_t sortie, std::int32_t etat) {
  return Sortie("CMD_IO", idCamera, sortie, etat);
}
std::string CommandeIsinIO(std::int32_t idCamera, std::int32_t sortie, std::int32_t etat) {
  return Sortie("CMD_ISIN_IO", idCamera, sortie, etat);
}
std::string CommandeTovIO(std::int32_t idCamera, std::int32_t sortie, std::int32_t etat) {
  return Sortie("CMD_TOV_IO", idCamera, sortie, etat);
}

std::string CommandeMvt(std::string_view camera, std::int32_t x, std::int32_t y, std::int32_t h,
                        std::int32_t w) {
  return Zone("MVT", camera, x, y, h, w);
}
std::string CommandeStp(std::string_view camera) {
  return CameraSeule("STP", camera);
}
std::string CommandeRnd(std::string_view camera, std::int32_t etat) {
  std::string r = CameraSeule("RND", camera);
  if (r.empty()) return r;
  Nombre(r, etat);
  return r;
}
std::string CommandePtz(std::string_view camera, std::int32_t x, std::int32_t y, std::int32_t h,
                        std::int32_t w) {
  return Zone("PTZ", camera, x, y, h, w);
}
std::string CommandeZoom(std::string_view camera, bool plus) {
  std::string r = CameraSeule("ZOO", camera);
  if (r.empty()) return r;
  r.append(plus ? "P;" : "M;");
  return r;
}
std::string CommandeSpr(std::string_view camera, std::int32_t preset) {
  std::string r = CameraSeule("SPR", camera);
  if (r.empty()) return r;
  Nombre(r, preset);
  return r;
}
std::string CommandeGpr(std::string_view camera, std::int32_t preset) {
  std::string r = CameraSeule("GPR", camera);
  if (r.empty()) return r;
  Nombre(r, preset);
  return r;
}
std::string CommandeEnr(std::string_view camera, bool oui) {
  std::string r = CameraSeule("ENR", camera);
  if (r.empty()) return r;
  r.append(oui ? "OUI;" : "NON;");
  return r;
}
std::string CommandeVisu(std::string_view camera, ModeVisu mode) {
  std::string r = CameraSeule("VISU", camera);
  if (r.empty()) return r;
  // Any mode other than Normal and Masquer sends "MONTRER;".
  r.append(mode == ModeVisu::Normal    ? "NORMAL;"
           : mode == ModeVisu::Masquer ? "MASQUER;"
                                       : "MONTRER;");
  return r;
}

std::string NoticeInfoKp9(std::string_view mot, std::string_view utilisateur) {
  // One refused field empties the whole notice.
  if (!ChampValide(mot, 20) || !ChampValide(utilisateur, 20)) return {};
  std::string r = Debut("INFO_KP9");
  Champ(r, mot, 20);
  Champ(r, utilisateur, 20);
  return r;
}

std::string RequeteFichier(std::string_view chemin) {
  std::string r = Magneto("FICHIER");
  Champ(r, chemin, 250);
  return r;
}
std::string RequeteFicInfo(std::string_view chemin) {
  std::string r = Magneto("FIC_INFO");
  Champ(r, chemin, 250);
  return r;
}
std::string RequeteCamHeb(std::string_view chemin, std::string_view login,
                          std::string_view motDePasse) {
  std::string r = Magneto("CAM_HEB");
  Champ(r, chemin, 250);
  Champ(r, login, 20);
  Champ(r, motDePasse, 20);
  return r;
}
// The block number is sent as given, with no shift between counting from 0 and from 1.
std::string RequeteFicBloc(std::string_view chemin, std::int32_t bloc) {
  std::string r = Magneto("FIC_BLOC");
  Champ(r, chemin, 250);
  Nombre(r, bloc);
  return r;
}
std::string RequeteAlHeure(std::string_view racine, std::string_view date, std::int32_t heure,
                           std::int32_t codec) {
  std::string r = MagnetoJour("AL_HEURE", racine, date);
  Nombre(r, heure);
  Nombre(r, codec);
  return r;
}
std::string RequeteAl24Heure(std::string_view racine, std::string_view date, std::int32_t codec) {
  std::string r = MagnetoJour("AL_24HEURE", racine, date);
  Nombre(r, codec);
  return r;
}
// After root and day come hour, codec and flag: 14, 0, 1 end the request with "14;0;1;".
std::string RequeteAl60Minute(std::string_view racine, std::string_view date, std::int32_t heure,
                              std::int32_t codec, std::int32_t drapeau) {
  std::string r = MagnetoJour("AL_60MINUTE", racine, date);
  Nombre(r, heure);
  Nombre(r, codec);
  Nombre(r, drapeau);
  return r;
}
std::string RequeteAlMinute(std::string_view racine, std::string_view date, std::int32_t heure,
                            std::int32_t minute, std::int32_t codec, std::int32_t objets) {
  std::string r = MagnetoJour("AL_MINUTE", racine, date);
  Nombre(r, heure);
  Nombre(r, minute);
  Nombre(r, codec);
  Nombre(r, objets);
  return r;
}
std::string RequeteDensMinute(std::string_view racine, std::string_view date, std::int32_t heure,
                              std::int32_t minute) {
  std::string r = MagnetoJour("DENS_MINUTE", racine, date);
  Nombre(r, heure);
  Nombre(r, minute);
  return r;
}
// The camera comes last, after the codec, and is cut at 30 characters, not 20.
std::string RequeteAlJournee(std::string_view racine, std::string_view date, std::int32_t codec,
                             std::string_view camera30) {
  std::string r = MagnetoJour("AL_JOURNEE", racine, date);
  Nombre(r, codec);
  Champ(r, camera30, 30);
  return r;
}
// MagnetoJour does not fit here: this request has no storage root, and the camera goes before the
// date.
std::string RequeteRecapCrd(std::string_view camera30, std::string_view date, std::int32_t heure,
                            std::int32_t minute) {
  std::string r = Magneto("RECAP_CRD");
  Champ(r, camera30, 30);
  Champ(r, date, 20);
  Nombre(r, heure);
  Nombre(r, minute);
  return r;
}
// The two days travel as plain numbers; their order is not checked here.
std::string RequeteRecapCaisse(std::string_view libelle30, std::int32_t jourDebut,
                               std::int32_t jourFin, std::int32_t codeCaisse) {
  std::string r = Magneto("RECAP_CAISSE");
  Champ(r, libelle30, 30);
  Nombre(r, jourDebut);
  Nombre(r, jourFin);
  Nombre(r, codeCaisse);
  return r;
}
std::string RequeteRecapAxc(std::string_view libelle30, std::int32_t jourDebut,
                            std::int32_t jourFin) {
  std::string r = Magneto("RECAP_AXC");
  Champ(r, libelle30, 30);
  Nombre(r, jourDebut);
  Nombre(r, jourFin);
  return r;
}

std::string EnteteTrfBdd(std::string_view nomFichier) {
  std::string r = Debut("TRF_BDD");
  Champ(r, nomFichier, 50);
  return r;
}

// Champ would add a ";" after each value, so the cut texts are appended directly: "u1" and "p1"
// give "login=u1pass=p1soft=orvaleKP9".
std::string LoginServeurDroits(std::string_view utilisateur, std::string_view motDePasse) {
  std::string r = "login=";
  r.append(PartieEnvoyee(utilisateur, 20));
  r.append("pass=");
  r.append(PartieEnvoyee(motDePasse, 20));
  r.append("soft=orvaleKP9");
  return r;
}

bool EstKeepAlive(const void* donnees, std::size_t longueur) {
  // The length is compared first, so memcmp never reads past a shorter read.
  return longueur == kKeepAlive.size() &&
         std::memcmp(donnees, kKeepAlive.data(), kKeepAlive.size()) == 0;
}

PartieLecture AvantMarqueurFin(const std::uint8_t* lecture, std::size_t longueur) {
  PartieLecture p;
  p.longueur = longueur;
  // The length test also keeps the subtraction from wrapping below zero. A read of 1014 bytes
  // ending with the marker keeps 1000.
  if (longueur >= kLongueurMarqueurFin &&
      std::memcmp(lecture + longueur - kLongueurMarqueurFin, kMarqueurFin.data(),
                  kLongueurMarqueurFin) == 0) {
    p.longueur = longueur - kLongueurMarqueurFin;
    p.fin = true;
  }
  return p;
}

// Text before the first "user=" is skipped: "user=12@0110x" gives the rights 12 and the cameras
// "0110".
std::optional<DroitsServeur> LitReponseDroits(std::string_view bloc) {
  std::size_t pos = bloc.find("user=");
  if (pos == std::string_view::npos) return std::nullopt;
  pos += 5;
  DroitsServeur d;
  std::size_t chiffres = 0;
  while (pos < bloc.size() && bloc[pos] >= '0' && bloc[pos] <= '9') {
    // Leading zeros count as digits too, so a 21st digit refuses even a small number.
    if (++chiffres > 20) return std::nullopt;
    const std::uint64_t c = static_cast<std::uint64_t>(bloc[pos] - '0');
    // Tested before the multiplication, which would wrap silently. With 1844674407370955161 read
    // so far, a further 5 gives exactly UINT64_MAX and passes; a 6 is refused.
    if (d.droits > (UINT64_MAX - c) / 10) return std::nullopt;
    d.droits = d.droits * 10 + c;
    ++pos;
  }
  // The digits may run to the end of the text, so the position is tested before the "@" is read.
  if (chiffres == 0 || pos >= bloc.size() || bloc[pos] != '@') return std::nullopt;
  ++pos;
  // No flag at all is still a valid reply, with an empty camera list; whatever follows the 48th
  // flag is ignored.
  while (pos < bloc.size() && d.cameras.size() < 48 && (bloc[pos] == '0' || bloc[pos] == '1'))
    d.cameras.push_back(bloc[pos++]);
  return d;
}

}  // namespace protocole
