/*
 * Turns a camera model's index into settings. The index picks a line of the catalogue, the text
 * after that line's first ";" names a driver file, and the "#KEY:" lines of that file fill a
 * TModeleCamera that was reset beforehand. A second group of readers scans driver files for
 * capabilities, such as sound or pan-tilt-zoom, and one of them stores its findings in the shared
 * CapacitesModele. Both groups go through LitDriver and DecoupeLignes, but loading cuts lines into
 * bounded pieces while the capability readers take whole lines and stop at one that is too long.
 */
#include "settings/engine/model_catalogue.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/paths/paths.h"
#include "platform/text/format.h"
#include "suite/folders.h"
#include "suite/text_helpers.h"
#include "settings/engine/request_fields.h"

TCapacitesModele CapacitesModele;

namespace {

using plat::text::Format;

constexpr const char* kCatalogue = "modeles.lst";
// The engine and the viewer read at most 299 characters at a time (line end included).
constexpr std::size_t kLongueurLectureModele = 299;
// The capability readers stop at a line longer than this.
constexpr std::size_t kLongueurMaxCapacites = 254;
// The same 80 is written as a precision in LitDriver's path format, so the two have to change
// together.
constexpr std::size_t kLongueurDriver = 80;
constexpr std::size_t kLongueurCgi = kTailleCgiModele - 1;

// One piece of a text file as a bounded line reader returns it.
struct Ligne {
  std::string texte;      // without the line end
  bool finLigne = false;  // the piece ended with a line feed
};

// Cuts the content into pieces that end after a line feed, after `maximum` characters or at
// the end of the file, then removes the line feed and a CR before it (or a CR ending the
// piece), since the files come from either side.
std::vector<Ligne> DecoupeLignes(const std::string& contenu, std::size_t maximum) {
  std::vector<Ligne> lignes;
  std::size_t debut = 0;
  while (debut < contenu.size()) {
    std::size_t longueur = 0;
    bool finLigne = false;
    // The line feed counts towards the maximum, so a full piece can be parted from its own line
    // end. With a maximum of 4, "ab\r\n" gives one finished piece "ab", but "abcd\n" gives an
    // unfinished "abcd" and then an empty finished piece. That extra piece shifts the index of the
    // lines after it. A maximum of 0 would never advance.
    while (debut + longueur < contenu.size() && longueur < maximum) {
      ++longueur;
      if (contenu[debut + longueur - 1] == '\n') {
        finLigne = true;
        break;
      }
    }
    Ligne ligne;
    ligne.texte = contenu.substr(debut, longueur - (finLigne ? 1 : 0));
    if (!ligne.texte.empty() && ligne.texte.back() == '\r') ligne.texte.pop_back();
    ligne.finLigne = finLigne;
    lignes.push_back(std::move(ligne));
    debut += longueur;
  }
  return lignes;
}

// Whole content of a regular file; false when it cannot be opened or read.
bool LitFichier(const std::string& chemin, std::string& contenu) {
  contenu.clear();
  if (!plat::paths::FileExists(chemin)) return false;
  std::FILE* fichier = std::fopen(plat::paths::Local(chemin).c_str(), "rb");
  if (fichier == nullptr) return false;
  char bloc[4096];
  std::size_t lus = 0;
  while ((lus = std::fread(bloc, 1, sizeof bloc, fichier)) > 0) contenu.append(bloc, lus);
  // fread returns 0 both at the end of the file and on an error, so the two are told apart here.
  // After an error contenu keeps what was read before it, and callers have to rely on the result.
  const bool erreur = std::ferror(fichier) != 0;
  std::fclose(fichier);
  return !erreur;
}

std::string CheminDevices(const std::string& repDevices, const char* motif,
                          const std::string& nom) {
  return plat::paths::Local(Format(motif, repDevices.c_str(), nom.c_str()));
}

// Reads a driver file of the folder, refusing a name that would leave it.
bool LitDriver(const std::string& repDevices, const std::string& driver, std::string& contenu) {
  contenu.clear();
  // The name is cut before it is checked, so that the text tested is the same text that goes into
  // the path.
  const std::string nom = driver.substr(0, kLongueurDriver);
  if (!NomDriverSur(nom)) return false;
  return LitFichier(CheminDevices(repDevices, "%.200s\\%.80s", nom), contenu);
}

// The decimal number at the start of the text (leading blanks skipped, optional sign); 0
// when there is none. Values beyond 32 bits are clamped.
std::int32_t NombreEnTete(const std::string& texte) {
  // strtoll saturates at the 64-bit limits, so a number of any length still ends in the clamps
  // below: "12abc" gives 12 and "3000000000" gives 2147483647.
  const long long valeur = std::strtoll(texte.c_str(), nullptr, 10);
  if (valeur > INT32_MAX) return INT32_MAX;
  if (valeur < INT32_MIN) return INT32_MIN;
  return static_cast<std::int32_t>(valeur);
}

struct Code {
  const char* nom;
  std::int32_t code;
};

// Names and codes for "#MP4:" lines. The value is cut to 20 characters before the comparison, so a
// longer name added here would never match.
constexpr Code kProtocolesMp4[] = {
    {"RTSP", 1},          {"RTSP_PLANET", 2},  {"RTSP_TTLINK", 3},
    {"RTSP_BRICKCOM", 4}, {"RTSP_DIGITUS", 5}, {"RTSP_VIVOTEK", 6},
    {"RTSP_ENEO", 7},     {"RTSP_ENEO_V2", 8}, {"RTSP_THERMOVISION", 9},
    {"RTSP_IVS", 10},     {"CGI", 11},         {"CGI_RTP", 12},
    {"DIRECT", 13},
};

constexpr Code kFamillesPtz[] = {
    {"PTZ_AXIS", 1},       {"PTZ_241Q_AXIS", 2},  {"PTZ_SONY_RZ25", 3},       {"PTZ_SONY_RZ30", 4},
    {"PTZ_SONY_RX550", 5}, {"PTZ_JVC", 6},        {"PTZ_SANYO", 7},           {"PTZ_PANA_WV", 8},
    {"PTZ_PANA_NW", 9},    {"PTZ_VIVOTEK", 10},   {"PTZ_DIGITUS", 11},        {"PTZ_ZZZZ", 12},
    {"PTZ_HIKVISION", 13}, {"PTZ_TRENDNET", 14},  {"PTZ_VIVOTEK_PZ7121", 15}, {"PTZ_DYNSERV_1", 16},
    {"PTZ_DYNSERV_2", 17}, {"PTZ_DYNSERV_3", 18}, {"PTZ_DYNSERV_4", 19},      {"PTZ_DYNLAN690", 20},
    {"PTZ_IVS", 21},
};

template <std::size_t N>
void AppliqueCode(const Code (&table)[N], const std::string& valeur, std::int32_t& champ) {
  // The comparison is exact, so a different case or a trailing blank prevents a match. An unknown
  // name leaves the field as it was, with its default or the code set by an earlier line.
  for (const Code& entree : table) {
    if (valeur == entree.nom) {
      champ = entree.code;
      return;
    }
  }
}

// Unknown values change nothing. RTSP_ENEO_V2 leaves ProtocoleH264 alone and sets ProtocoleMp4 to
// 8, the code that kProtocolesMp4 gives to the same name.
void AppliqueH264(const std::string& valeur, TModeleCamera& m) {
  if (valeur == "RTSP")
    m.ProtocoleH264 = 1;
  else if (valeur == "RTSP_BRICKCOM")
    m.ProtocoleH264 = 2;
  else if (valeur == "RTSP_DYNLAN")
    m.ProtocoleH264 = 3;
  else if (valeur == "H264_AXIS")
    m.ProtocoleH264 = 4;
  else if (valeur == "CGI")
    m.ProtocoleH264 = 5;
  else if (valeur == "RTSP_ENEO_V2")
    m.ProtocoleMp4 = 8;
}

// CGI and CGI_PHOTO share protocol 1 and differ by ModePhoto, which no branch clears again.
// RTSP_DIGITUS sets ProtocoleMp4 to 5, as kProtocolesMp4 does, and leaves ProtocoleMjpeg alone.
void AppliqueMjpeg(const std::string& valeur, TModeleCamera& m) {
  if (valeur == "CGI") {
    m.ProtocoleMjpeg = 1;
  } else if (valeur == "CGI_PHOTO") {
    m.ProtocoleMjpeg = 1;
    m.ModePhoto = 1;
  } else if (valeur == "CGI_SANYO") {
    m.ProtocoleMjpeg = 2;
  } else if (valeur == "DIRECT") {
    m.ProtocoleMjpeg = 3;
  } else if (valeur == "RTSP_PLANET") {
    m.ProtocoleMjpeg = 4;
  } else if (valeur == "RTSP_BRICKCOM") {
    m.ProtocoleMjpeg = 5;
  } else if (valeur == "RTSP_VIVOTEK") {
    m.ProtocoleMjpeg = 6;
  } else if (valeur == "RTSP_IVS") {
    m.ProtocoleMjpeg = 7;
  } else if (valeur == "RTSP_ENEO_V2") {
    m.ProtocoleMjpeg = 8;
  } else if (valeur == "RTSP_DIGITUS") {
    m.ProtocoleMp4 = 5;
  }
}

void AppliqueMegapixel(std::int32_t valeur, TModeleCamera& m) {
  // TailleImage is a whole number of 1048576-pixel units at 3 bytes per pixel, plus the 54 header
  // bytes: for 2, 2 x 1048576 x 3 + 54 = 6291510. DecodeJpeg refuses pictures that do not fit in
  // this size.
  switch (valeur) {
    case 1:
      m.CapaciteImage = m.TailleBufferTravail = 1048576;
      m.TailleImage = 3145782;
      break;
    case 2:
      m.CapaciteImage = m.TailleBufferTravail = 1048576;
      m.TailleImage = 6291510;
      break;
    case 3:
      m.CapaciteImage = m.TailleBufferTravail = 2097152;
      m.TailleImage = 9437238;
      break;
    // Takes 4 and above, with room for 5 units, but also 0, negative numbers and text without a
    // number, which NombreEnTete reads as 0.
    default:
      m.CapaciteImage = m.TailleBufferTravail = 4194304;
      m.TailleImage = 15728694;
      break;
  }
}

// Keys of the engine's parser, in the order they are looked for in a line.
enum class Cle {
  Megapixel,
  SansEntete,
  AvecEnteteH264,
  EnteteAudio,
  H264,
  Mp4,
  ChannelMp4,
  ChannelMjpeg,
  ChannelH264,
  CgiH264,
  CgiMp4,
  CgiMp4Stop,
  Mjpeg,
  CgiMjpeg,
  CgiAudio,
  Ptz,
  Pelco13,
  Pelco14,
  Pelco15,
  Pelco16,
};

struct DefinitionCle {
  const char* texte;
  Cle cle;
  std::size_t limite;  // characters of the value used
};

// The leading "#" and the closing ":" keep the keys apart: "#MP4:" is not found inside
// "#CGI_MP4:", nor "#CGI_MP4:" inside "#CGI_MP4_STOP:". The order therefore matters just for a
// line that holds two keys, where the earlier entry wins. A limit of 0 goes with the keys that are
// handled before the value is cut.
constexpr DefinitionCle kClesModele[] = {
    {"#MEGAPIXEL:", Cle::Megapixel, 0},
    {"#SANS_ENTETE:", Cle::SansEntete, 0},
    {"#AVEC_ENTE_H264:", Cle::AvecEnteteH264, 0},
    {"#ENTETE_AUDIO:", Cle::EnteteAudio, 0},
    {"#H264:", Cle::H264, 20},
    {"#MP4:", Cle::Mp4, 20},
    {"#CHANNEL_MP4:", Cle::ChannelMp4, 20},
    {"#CHANNEL_MJPEG:", Cle::ChannelMjpeg, 20},
    {"#CHANNEL_H264:", Cle::ChannelH264, 20},
    {"#CGI_H264:", Cle::CgiH264, kLongueurCgi},
    {"#CGI_MP4:", Cle::CgiMp4, kLongueurCgi},
    {"#CGI_MP4_STOP:", Cle::CgiMp4Stop, kLongueurCgi},
    {"#MJPEG:", Cle::Mjpeg, 20},
    {"#CGI_MJPEG:", Cle::CgiMjpeg, kLongueurCgi},
    {"#CGI_AUDIO:", Cle::CgiAudio, kLongueurCgi},
    {"#PTZ:", Cle::Ptz, 40},
    {"#PELCO_13:", Cle::Pelco13, kLongueurCgi},
    {"#PELCO_14:", Cle::Pelco14, kLongueurCgi},
    {"#PELCO_15:", Cle::Pelco15, kLongueurCgi},
    {"#PELCO_16:", Cle::Pelco16, kLongueurCgi},
};

void CopieCgi(char (&champ)[kTailleCgiModele], const std::string& valeur) {
  plat::text::CopyField(champ, valeur, kLongueurCgi);
}

// Applies at most one key per line, since the first one found ends the call; a line without a
// known key changes nothing. When a key comes back on a later line, the later value replaces the
// earlier one.
void AppliqueLigneModele(const Ligne& ligne, const TVariablesModele& variables, TModeleCamera& m) {
  for (const DefinitionCle& def : kClesModele) {
    // The key may stand anywhere in the line, and the text in front of it is ignored.
    const std::size_t position = ligne.texte.find(def.texte);
    if (position == std::string::npos) continue;
    const std::string suite = ligne.texte.substr(position + std::strlen(def.texte));
    // These four keys are handled before the line-feed test, so they count even on a last line
    // without a line end. A file ending in "#MEGAPIXEL:2" is obeyed, while one ending in
    // "#H264:RTSP" has that line ignored.
    switch (def.cle) {
      case Cle::Megapixel:
        AppliqueMegapixel(NombreEnTete(suite), m);
        return;
      case Cle::EnteteAudio:
        m.TailleEnteteAudio = NombreEnTete(suite);
        return;
      case Cle::SansEntete:
        m.SansEntete = 1;
        return;
      case Cle::AvecEnteteH264:
        m.AvecEnteteH264 = 1;
        return;
      default:
        break;
    }
    // Valued keys: the rest of the line up to its line feed; a piece without one is ignored.
    if (!ligne.finLigne) return;
    const std::string valeur = suite.substr(0, def.limite);
    switch (def.cle) {
      case Cle::H264:
        AppliqueH264(valeur, m);
        break;
      case Cle::Mp4:
        AppliqueCode(kProtocolesMp4, valeur, m.ProtocoleMp4);
        break;
      case Cle::Mjpeg:
        AppliqueMjpeg(valeur, m);
        break;
      case Cle::Ptz:
        AppliqueCode(kFamillesPtz, valeur, m.FamillePtz);
        break;
      case Cle::ChannelMp4:
        m.VoieMp4 = NombreEnTete(valeur);
        break;
      case Cle::ChannelMjpeg:
        m.VoieMjpeg = NombreEnTete(valeur);
        break;
      case Cle::ChannelH264:
        m.VoieH264 = NombreEnTete(valeur);
        break;
      case Cle::CgiH264:
        // The raw text has to be in the field first, because RemplaceVariables works on the field
        // in place.
        CopieCgi(m.CgiH264, valeur);
        RemplaceVariables(m.CgiH264, variables);
        break;
      case Cle::CgiMp4:
        CopieCgi(m.CgiMp4, valeur);
        RemplaceVariables(m.CgiMp4, variables);
        break;
      case Cle::CgiMp4Stop:
        CopieCgi(m.CgiMp4Stop, valeur);
        RemplaceVariables(m.CgiMp4Stop, variables);
        break;
      case Cle::CgiMjpeg:
        CopieCgi(m.CgiMjpeg, valeur);
        RemplaceVariables(m.CgiMjpeg, variables);
        break;
      // The audio path and the four preset paths are stored as written, so markers such as [u] are
      // still in them after loading.
      case Cle::CgiAudio:
        CopieCgi(m.CgiAudio, valeur);
        break;
      case Cle::Pelco13:
        CopieCgi(m.CgiPreset13, valeur);
        break;
      case Cle::Pelco14:
        CopieCgi(m.CgiPreset14, valeur);
        break;
      case Cle::Pelco15:
        CopieCgi(m.CgiPreset15, valeur);
        break;
      case Cle::Pelco16:
        CopieCgi(m.CgiPreset16, valeur);
        break;
      default:
        break;
    }
    return;
  }
}

// Key and value of a line as the capability readers split it at ":": the key is the first
// field with its ":", the value the text up to the next ":" (or the line end). False for a
// line without ":".
bool DecoupeCleValeur(const std::string& ligne, std::string& cle, std::string& valeur) {
  if (ligne.find(':') == std::string::npos) return false;
  // The ":" is put back so that callers compare keys in the form the driver files use, such as
  // "#PTZ:".
  cle = ExtraitChamp(ligne, ":", 1) + ":";
  valeur = ExtraitChamp(ligne, ":", 2);
  return true;
}

// Lines of a driver file for the capability readers; the reading ends at a line longer than
// they take.
template <typename Fonction>
void PourChaqueLigneCapacites(const std::string& contenu, Fonction fonction) {
  // Lines are not cut here, so that the test below sees their full length. What fonction did for
  // the lines before a too long one stands.
  for (const Ligne& ligne : DecoupeLignes(contenu, std::string::npos)) {
    if (ligne.texte.size() > kLongueurMaxCapacites) return;
    std::string cle;
    std::string valeur;
    if (DecoupeCleValeur(ligne.texte, cle, valeur)) fonction(cle, valeur);
  }
}

}  // namespace

void ReinitModele(TModeleCamera& modele) {
  modele = TModeleCamera{};
}

bool NomDriverSur(const std::string& driver) {
  if (driver.empty()) return false;
  if (driver.front() == '/' || driver.front() == '\\') return false;
  if (plat::paths::HasDrive(driver)) return false;
  std::size_t debut = 0;
  // Each part between separators is tested on its own, with both kinds of slash: "sub\..\cam.txt"
  // is refused, while "a..b" passes because no whole part is "..". The loop ends because debut
  // moves past the size after the last part.
  while (debut <= driver.size()) {
    std::size_t fin = driver.find_first_of("/\\", debut);
    if (fin == std::string::npos) fin = driver.size();
    if (std::string_view(driver).substr(debut, fin - debut) == "..") return false;
    debut = fin + 1;
  }
  return true;
}

std::string LibelleLigneCatalogue(const std::string& ligne) {
  // Without a ";" find returns npos, and substr then gives the whole line.
  return ligne.substr(0, ligne.find(';'));
}

std::string DriverLigneCatalogue(const std::string& ligne) {
  // The first ";" is the separator; later ones stay in the driver name.
  const std::size_t separateur = ligne.find(';');
  if (separateur == std::string::npos) return std::string();
  return ligne.substr(separateur + 1, kLongueurDriver);
}

bool LitLignesCatalogue(std::vector<std::string>& lignes) {
  lignes.clear();
  std::string contenu;
  if (!LitFichier(CheminDevices(Dossiers.RepDevices, "%.200s\\%.30s", kCatalogue), contenu))
    return false;
  // Empty lines are kept because a model's index is its line's position. This list and
  // DriverModeleDans agree on the positions as long as no catalogue line is longer than 299
  // characters with its line end.
  for (Ligne& ligne : DecoupeLignes(contenu, std::string::npos)) {
    lignes.push_back(std::move(ligne.texte));
  }
  return true;
}

bool DriverModeleDans(const std::string& repDevices, std::int32_t indexModele,
                      std::string& driver) {
  driver.clear();
  // Indexes start at 0. The negative case has to go first, because the cast to size_t below would
  // turn it into a huge number.
  if (indexModele < 0) return false;
  std::string contenu;
  if (!LitFichier(CheminDevices(repDevices, "%.200s\\%.30s", kCatalogue), contenu)) return false;
  const std::vector<Ligne> lignes = DecoupeLignes(contenu, kLongueurLectureModele);
  if (static_cast<std::size_t>(indexModele) >= lignes.size()) return false;
  const Ligne& ligne = lignes[static_cast<std::size_t>(indexModele)];
  // The driver name runs from the first ";" to the line feed: a line cut before its end (the
  // catalogue's last line without a line end) names no driver.
  if (ligne.texte.find(';') == std::string::npos || !ligne.finLigne) return false;
  driver = DriverLigneCatalogue(ligne.texte);
  return true;
}

void RemplaceVariables(char (&chemin)[kTailleCgiModele], const TVariablesModele& variables) {
  std::string texte = plat::text::FieldText(chemin);
  if (texte.empty()) return;
  // Frame rate for [v]. With CodecSecondFlux at 2 it is CadenceImages as it stands, even 0;
  // otherwise it is CadenceFlux when that is at least 1, and 12 when it is not.
  std::int32_t cadence = 12;
  if (variables.CodecSecondFlux == 2) {
    cadence = variables.CadenceImages;
  } else if (variables.CadenceFlux >= 1) {
    cadence = variables.CadenceFlux;
  }
  // The port for [p] is 42000 plus the camera number, so camera 3 gets 42003. The login and
  // password are cut to 20 characters before the encoding, so that this cut cannot split an
  // encoded character.
  const std::string valeurs[][2] = {
      {"[v]", Format("%d", cadence)},
      {"[c]", Format("%d", variables.Voie)},
      {"[p]", Format("%lld", 42000LL + variables.NoCamera)},
      // The credentials land in a URL: percent-encoded, so that no character of theirs can
      // end the value, the query or the request line.
      {"[u]", EncodePourcent(variables.Login.substr(0, 20))},
      {"[w]", EncodePourcent(variables.MotDePasse.substr(0, 20))},
  };
  // Replaces the first occurrence of each marker; a second [c] in the same path stays as it is.
  for (const auto& [marque, valeur] : valeurs) {
    const std::size_t position = texte.find(marque);
    if (position != std::string::npos) texte.replace(position, marque.size(), valeur);
  }
  plat::text::CopyField(chemin, texte, kLongueurCgi);
}

int ChargeModeleDans(const std::string& repDevices, std::int32_t indexModele,
                     const TVariablesModele& variables, TModeleCamera& modele) {
  // The driver's keys only set fields, so without this reset a key absent from the new driver
  // would leave the previous model's value. It also means that a failed load returns -1 with a
  // model at its defaults.
  ReinitModele(modele);
  std::string driver;
  if (!DriverModeleDans(repDevices, indexModele, driver)) return -1;
  std::string contenu;
  if (!LitDriver(repDevices, driver, contenu)) return -1;
  for (const Ligne& ligne : DecoupeLignes(contenu, kLongueurLectureModele)) {
    if (ligne.texte.empty()) continue;
    AppliqueLigneModele(ligne, variables, modele);
  }
  return 0;
}

int ChargeModele(std::int32_t indexModele, const TVariablesModele& variables,
                 TModeleCamera& modele) {
  return ChargeModeleDans(Dossiers.RepDevices, indexModele, variables, modele);
}

bool LitCapacitesModele(const std::string& driver) {
  // The shared object is reset before the file is read, so an unreadable driver leaves a model
  // with no capability and one channel, not those of the model read before.
  CapacitesModele.ModeleAvecAudio = false;
  CapacitesModele.ModeleAvecPtz = false;
  CapacitesModele.ModeleAvecMp4 = false;
  CapacitesModele.ModeleAvecMjpeg = false;
  CapacitesModele.ModeleAvecH264 = false;
  CapacitesModele.ModeleDoubleFlux = false;
  CapacitesModele.ModeleThermovision = false;
  CapacitesModele.NbVoiesModele = 1;
  std::string contenu;
  if (!LitDriver(Dossiers.RepDevices, driver, contenu)) return false;
  PourChaqueLigneCapacites(contenu, [](const std::string& cle, const std::string& valeur) {
    // This key counts by its presence alone, so it is tested before lines with an empty value are
    // dropped. An empty "#PTZ:" therefore sets nothing.
    if (cle == "#DOUBLE_FLUX:") {
      CapacitesModele.ModeleDoubleFlux = true;
      return;
    }
    if (valeur.empty()) return;
    if (cle == "#CGI_AUDIO:") {
      CapacitesModele.ModeleAvecAudio = true;
    } else if (cle == "#PTZ:") {
      CapacitesModele.ModeleAvecPtz = true;
    } else if (cle == "#MP4:") {
      CapacitesModele.ModeleAvecMp4 = true;
      if (valeur == "RTSP_THERMOVISION") CapacitesModele.ModeleThermovision = true;
    } else if (cle == "#MJPEG:") {
      CapacitesModele.ModeleAvecMjpeg = true;
    } else if (cle == "#H264:") {
      CapacitesModele.ModeleAvecH264 = true;
    } else if (cle == "#CHANNELS:") {
      CapacitesModele.NbVoiesModele = TexteVersEntierDef(valeur, 1);
      // A file giving 0 or a negative number still yields one channel.
      if (CapacitesModele.NbVoiesModele < 1) CapacitesModele.NbVoiesModele = 1;
    }
  });
  return true;
}

bool EstModeleThermovision(const std::string& driver) {
  std::string contenu;
  if (!LitDriver(Dossiers.RepDevices, driver, contenu)) return false;
  bool thermique = false;
  // Uses the same test as LitCapacitesModele but leaves CapacitesModele untouched, so asking about
  // one driver does not disturb the capabilities held for another.
  PourChaqueLigneCapacites(contenu,
                           [&thermique](const std::string& cle, const std::string& valeur) {
                             if (cle == "#MP4:" && valeur == "RTSP_THERMOVISION") thermique = true;
                           });
  return thermique;
}

bool LitCheminParler(const std::string& repDevices, std::int32_t indexModele, std::string& chemin) {
  std::string driver;
  if (!DriverModeleDans(repDevices, indexModele, driver)) return false;
  std::string contenu;
  if (!LitDriver(repDevices, driver, contenu)) return false;
  static constexpr std::string_view kCle = "#CGI_PARLER:";
  // The first line holding the key decides, even when it has no line end and the answer is false.
  // chemin is written on success alone, keeps any markers it contains, and can be empty when
  // nothing follows the key.
  for (const Ligne& ligne : DecoupeLignes(contenu, kLongueurLectureModele)) {
    const std::size_t position = ligne.texte.find(kCle);
    if (position == std::string::npos) continue;
    if (!ligne.finLigne) return false;
    chemin = ligne.texte.substr(position + kCle.size(), kLongueurCgi);
    return true;
  }
  return false;
}
