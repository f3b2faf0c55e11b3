/*
 * Turns camera probes, replies, list lines and set-up requests into byte strings and back, without
 * touching a socket or any shared state. The probe builders give the datagrams to send, and the
 * reply parsers fill a camera record but leave its address to the caller, who must set it before
 * LigneListe. The fixed-width line is then read back by column offset, so its layout ties the
 * writer to the readers. An imported line goes through TypeCamera, whose number selects the login,
 * password and catalogue index in DefautsImport. The last functions build the IP-change datagram
 * and the HTTP requests, and pick single values out of the information reply.
 */
#include "settings/pages/camera_discovery_protocol.h"

#include <cstdlib>

#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/text_helpers.h"

using plat::text::Format;

namespace recherche {

namespace {

// Width of a list column. LigneListe repeats it as 20 in its format, so the two must change
// together.
constexpr std::size_t kLongueurTexte = 20;

std::string Coupe(std::string texte, std::size_t n = kLongueurTexte) {
  if (texte.size() > n) texte.resize(n);
  return texte;
}

std::string SansBlancsFinaux(std::string texte) {
  while (!texte.empty() && texte.back() == ' ') texte.pop_back();
  return texte;
}

// The bytes from offset up to the first zero byte (or the end), at most n of them.
std::string TexteC(const std::string& d, std::size_t offset, std::size_t n) {
  if (offset >= d.size()) return {};
  std::string t;
  for (std::size_t i = offset; i < d.size() && t.size() < n && d[i] != '\0'; ++i) t += d[i];
  return t;
}

// Leading decimal number of a text (blanks first allowed); 0 when there is none.
std::int32_t NombreEnTete(const std::string& texte) {
  std::size_t i = 0;
  while (i < texte.size() && texte[i] == ' ') ++i;
  bool negatif = false;
  if (i < texte.size() && (texte[i] == '-' || texte[i] == '+')) negatif = texte[i++] == '-';
  std::int64_t v = 0;
  // The limit is tested before each multiplication, so v ends at 999999999 at most and fits 32
  // bits; further digits stay unread.
  for (; i < texte.size() && texte[i] >= '0' && texte[i] <= '9' && v < 100000000; ++i) {
    v = v * 10 + (texte[i] - '0');
  }
  return static_cast<std::int32_t>(negatif ? -v : v);
}

// Reads six bytes from debut without a bounds check, so callers test the datagram's size first.
// Each byte becomes two upper-case hex digits, as in "00-1A-...".
std::string MacOctets(const std::string& d, std::size_t debut) {
  std::string mac;
  for (std::size_t i = 0; i < 6; ++i) {
    if (i > 0) mac += '-';
    mac += Format("%02X", static_cast<unsigned char>(d[debut + i]));
  }
  return mac;
}

// The text after the key up to the next byte 0xFF (or the end of the datagram).
std::string ChampSony(const std::string& d, const char* cle) {
  const std::size_t p = d.find(cle);
  if (p == std::string::npos) return {};
  const std::size_t debut = p + std::char_traits<char>::length(cle);
  const std::size_t fin = d.find('\xFF', debut);
  return d.substr(debut, fin == std::string::npos ? std::string::npos : fin - debut);
}

// Dotted parts (a missing or bad part is 0).
void Octets4(const std::string& adresse, std::string& d, std::size_t offset) {
  for (int i = 0; i < 4; ++i) {
    // ExtraitChamp counts parts from 1. The mask keeps the low byte, so a value of 256 would be
    // stored as 0.
    d[offset + i] = static_cast<char>(TexteVersEntier(ExtraitChamp(adresse, ".", i + 1)) & 0xFF);
  }
}

}  // namespace

bool Contient(const std::string& texte, const char* cherche) {
  return texte.find(cherche) != std::string::npos;
}

// --- Probes ----------------------------------------------------------------------------

std::string RequeteMdns() {
  std::string d(12, '\0');
  d[5] = 1;  // one question
  // DNS names are sent as labels, each behind its length byte: "_tcp" goes out as 4 and then its
  // four characters. The zero byte after the loop ends the name.
  for (const char* label : {"_axis-video", "_tcp", "local"}) {
    d += static_cast<char>(std::char_traits<char>::length(label));
    d += label;
  }
  d += '\0';
  // The explicit length is needed because the text starts with a zero byte, which would otherwise
  // end it at once.
  d += std::string("\x00\x0C\x80\x01", 4);  // PTR, unicast response + IN
  return d;
}

std::string SondePcEdit() {
  std::string d(75, '\0');
  d.replace(0, 6, "PCEdit");
  d[6] = 2;
  return d;
}

std::string SondeSony() {
  // The literals are split on purpose: in "\x02ENQ" the E would be taken as a further hex digit of
  // the escape.
  return std::string("\x02") + "ENQ:allinfo" + "\xFF\x03";
}

std::string SondeDynlan() {
  std::string d(24, '\0');
  const unsigned char debut[] = {0x34, 0x52, 0x34, 0x87, 0x01, 0x05};
  for (std::size_t i = 0; i < sizeof debut; ++i) d[i] = static_cast<char>(debut[i]);
  return d;
}

// --- Replies ---------------------------------------------------------------------------

bool AnalyseReponseMdns(const std::string& d, TCameraTrouvee& camera) {
  if (d.size() < 40) return false;
  // Our own query is exactly 40 bytes long and passes the size test, but its "_axis-video" is
  // lower case and does not match here.
  const std::size_t axis = d.find("AXIS");
  if (axis == std::string::npos) return false;
  const std::size_t tiret = d.find('-', axis + 4);
  if (tiret == std::string::npos) return false;
  camera.Marque = "Axis";
  camera.Modele = Coupe("Axis" + Coupe(d.substr(axis + 4, tiret - axis - 4)));

  camera.Mac.clear();
  // Starts one character before the dash already found, so that the blank in front of it can
  // match. "AXIS M1011 - 00408C123456" gives the MAC "00-40-8C-12-34-56"; without " - " the MAC
  // stays empty and the reply still counts.
  const std::size_t separateur = d.find(" - ", tiret - 1);
  if (separateur != std::string::npos) {
    const std::string chiffres = d.substr(separateur + 3, 12);
    for (std::size_t i = 0; 2 * i < chiffres.size() && i < 6; ++i) {
      if (i > 0) camera.Mac += '-';
      camera.Mac += chiffres.substr(2 * i, 2);
    }
    camera.Mac = Coupe(camera.Mac);
  }

  // Resource record of type SRV with the class cache-flush + IN: the port follows its class,
  // TTL, data length, priority and weight.
  camera.Port = 0;
  const std::size_t srv = d.find(std::string("\x00\x21\x80\x01", 4));
  if (srv != std::string::npos && srv + 15 < d.size()) {
    // Offset 14 is type and class (4), TTL (4), length (2), priority (2) and weight (2). The high
    // byte comes first: 0x1F 0x90 is 8080.
    camera.Port =
        (static_cast<unsigned char>(d[srv + 14]) << 8) | static_cast<unsigned char>(d[srv + 15]);
  }
  return true;
}

bool AnalyseReponsePcEdit(const std::string& d, bool partenaire, TCameraTrouvee& camera) {
  // The probe itself comes back on the broadcasting socket.
  if (d.size() < 40 || Contient(d, "PCEdit")) return false;
  const std::string modele = Format("%-10.10s", TexteC(d, 32, 10).c_str());
  camera.Mac = MacOctets(d, 14);
  // The port is sent as text here. A datagram that ends before byte 50 gives an empty text and so
  // port 0.
  camera.Port = NombreEnTete(TexteC(d, 50, kLongueurTexte));
  // Outside partner mode every reply counts as Tovane; in partner mode the model must contain
  // "TOV" for that.
  if (Contient(modele, "TOV") || !partenaire) {
    camera.Marque = "Tovane";
    camera.Modele = modele;
  } else {
    camera.Marque = "Calvora";
    camera.Modele = "G\xE9n\xE9ric";
  }
  return true;
}

bool AnalyseReponseSony(const std::string& d, TCameraTrouvee& camera) {
  // The 14-byte probe is far below this limit, so an echo of it is dropped.
  if (d.size() < 40) return false;
  camera.Marque = "Sony";
  const std::string modele = ChampSony(d, "MODEL:");
  camera.Modele.clear();
  if (!modele.empty()) {
    // "SNC-RZ25" becomes "Sony SNC RZ25". An absent model stays empty instead of becoming a bare
    // "Sony ".
    camera.Modele = Coupe(RemplaceTexte("Sony " + Coupe(modele), "-", " "));
  }
  camera.Mac = Coupe(ChampSony(d, "MAC:"));
  camera.Port = NombreEnTete(Coupe(ChampSony(d, "WEBPORT:")));
  return true;
}

bool AnalyseReponseDynlan(const std::string& d, TCameraTrouvee& camera) {
  if (d.size() < 68 || !Contient(d, "TCAM")) return false;
  camera.Marque = "Dynlan";
  camera.Modele = "Dynlan 690";
  camera.Mac = MacOctets(d, 24);
  // Low byte first, unlike the mDNS port: 0x90 0x1F is 8080.
  camera.Port = static_cast<unsigned char>(d[52]) | (static_cast<unsigned char>(d[53]) << 8);
  return true;
}

// --- Result list -----------------------------------------------------------------------

std::string LigneListe(const TCameraTrouvee& c) {
  // Columns start at 0, 21, 42 and 63, and the port at 84. The precision cuts long fields so that
  // they cannot push the next column; kColonneIp and kColonnePort must match these offsets.
  return Format("%-20.20s %-20.20s %-20.20s %-20.20s %d", c.Marque.c_str(), c.Modele.c_str(),
                c.Mac.c_str(), c.Adresse.c_str(), static_cast<int>(c.Port));
}

std::string ColonneListe(const std::string& ligne, int offset) {
  if (offset < 0 || static_cast<std::size_t>(offset) >= ligne.size()) return {};
  return SansBlancsFinaux(ligne.substr(static_cast<std::size_t>(offset), kLongueurTexte));
}

std::int32_t PortListe(const std::string& ligne) {
  if (ligne.size() <= static_cast<std::size_t>(kColonnePort)) return 0;
  return NombreEnTete(ligne.substr(kColonnePort));
}

bool LigneDeLAdresse(const std::string& ligne, const std::string& adresse) {
  std::string ip = ligne.size() > static_cast<std::size_t>(kColonneIp)
                       ? ligne.substr(kColonneIp, kLongueurTexte)
                       : std::string();
  const std::size_t blanc = ip.find(' ');
  if (blanc != std::string::npos) ip.resize(blanc);
  return ip == adresse;
}

// --- Camera kinds and import defaults --------------------------------------------------

int TypeCamera(const std::string& marque, bool partenaire) {
  if (Contient(marque, "Dynlan")) return 4;
  if (Contient(marque, "Axis")) return 2;
  if (Contient(marque, "Sony")) return 3;
  if (partenaire && Contient(marque, "Calvora")) return 1;
  return 0;
}

int ChercheModeleCatalogue(const std::vector<std::string>& catalogue, const std::string& texte) {
  // An empty text would be found in the very first entry, so it is refused here.
  if (texte.empty()) return -1;
  const std::string cherche = plat::text::UpperCase(texte);
  for (std::size_t i = 0; i < catalogue.size(); ++i) {
    std::string ligne = catalogue[i];
    while (!ligne.empty() && (ligne.back() == ' ' || ligne.back() == '\r')) ligne.pop_back();
    // The text may stand anywhere in the entry, in either case, and the first match in catalogue
    // order wins.
    if (plat::text::UpperCase(ligne).find(cherche) != std::string::npos) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

TDefautsImport DefautsImport(int type, const std::string& modele,
                             const std::vector<std::string>& catalogue,
                             const TIdentifiantsRecherche& identifiants) {
  TDefautsImport d;
  d.Login = identifiants.LoginAdministrateur;
  d.MotDePasse = identifiants.MotDePasseAdministrateur;
  const int trouve = ChercheModeleCatalogue(catalogue, modele);
  switch (type) {
    case 1: {
      // The partner's cameras are listed under a generic model name, so the brand is searched
      // instead of the model.
      const int calvora = ChercheModeleCatalogue(catalogue, "Calvora");
      d.Modele = calvora >= 0 ? calvora : 103;
      break;
    }
    case 2:
      d.Login = "root";
      d.MotDePasse = identifiants.MotDePasseAxis;
      d.Modele = trouve >= 0 ? trouve : 0;
      break;
    case 3:
      d.Modele = trouve >= 0 ? trouve : 0;
      break;
    case 4:
      d.MotDePasse = identifiants.MotDePasseDynlan;
      d.Modele = trouve >= 0 ? trouve : 151;
      break;
    default:
      // The catalogue comes first; without a match, a model containing "SERV" gets 141 and others
      // 103.
      d.Modele = trouve >= 0 ? trouve : Contient(modele, "SERV") ? 141 : 103;
      break;
  }
  return d;
}

// --- IP change -------------------------------------------------------------------------

std::string PasserelleProposee(const std::string& adresse) {
  const std::size_t point = adresse.rfind('.');
  return (point == std::string::npos ? std::string() : adresse.substr(0, point + 1)) + "254";
}

std::string DatagrammeParamIp(const std::string& adresse, const std::string& mac,
                              const std::string& masque, const std::string& passerelle) {
  // The length is fixed, and each replace swaps as many bytes as it inserts, so the later offsets
  // hold. Bytes not written stay zero.
  std::string d(74, '\0');
  d.replace(0, 6, "PCEdit");
  d[6] = 1;
  d.replace(7, 4, "eth1");
  Octets4(adresse, d, 11);
  for (int i = 0; i < 6; ++i) {
    const std::string paire = plat::text::Trim(ExtraitChamp(mac, "-", i + 1));
    // strtol gives 0 for a missing or non-hex pair, so a short MAC is filled up with zero bytes.
    d[15 + i] = static_cast<char>(std::strtol(paire.c_str(), nullptr, 16) & 0xFF);
  }
  Octets4(masque, d, 21);
  d[25] = 1;
  d.replace(26, 2, "gw");
  Octets4(passerelle, d, 28);
  return d;
}

// --- Bulk HTTP set-up ------------------------------------------------------------------

std::string RequeteInfoMultimedia(int canal, const std::string& b64) {
  // b64 must already be Base64 text, since it is placed behind "Basic " as it stands. The empty
  // line ends the request.
  return Format("GET /GetMultimedia.cgi?CH=%d HTTP/1.0\r\nAuthorization: Basic %.100s\r\n\r\n",
                canal, b64.c_str());
}

std::string RequeteReglageQuatreVoies(int canal, const std::string& b64) {
  return Format(
      "GET /SetMultimedia.cgi?i_Set_Channel=%d&i_Video_System=2&i_2Stream_Mode=1&i_Video_Type=3&"
      "i_Resolution=0&i2_Video_Type=2&i2_Resolution=0 HTTP/1.0\r\nAuthorization: Basic "
      "%.100s\r\n\r\n",
      canal, b64.c_str());
}

std::string RequeteReglageVoie0(int canal, const std::string& fps, const std::string& resolution,
                                const std::string& b64) {
  // The limit of 20 characters equals the cut in ChampMultimedia, so values read there pass
  // through whole.
  return Format(
      "GET /SetMultimedia.cgi?CH=%d&Fps=%.20s&Resolution=%.20s&Jpeg_Quality=3&Compression_Type=1&"
      "Mode=h264&StreamMode=1 HTTP/1.0\r\nAuthorization: Basic %.100s\r\n\r\n",
      canal, fps.c_str(), resolution.c_str(), b64.c_str());
}

std::string RequeteReglageVoie1(int canal, const std::string& b64) {
  return Format(
      "GET /SetMultimedia.cgi?CH=%d&Mode=mjpeg&Fps=5&Resolution=640x480&Jpeg_Quality=3&"
      "StreamMode=1 HTTP/1.0\r\nAuthorization: Basic %.100s\r\n\r\n",
      canal, b64.c_str());
}

bool ChampMultimedia(const std::string& reponse, const std::string& cle, std::string& valeur) {
  const std::size_t p = reponse.find(cle);
  if (p == std::string::npos) return false;
  // The value starts right after the key, so cle must include its separator: "Fps=" on
  // "Fps=25<br>" gives "25". When the key is missing, valeur keeps its old content.
  const std::size_t debut = p + cle.size();
  const std::size_t fin = reponse.find("<br>", debut);
  valeur = Coupe(reponse.substr(debut, fin == std::string::npos ? std::string::npos : fin - debut));
  return true;
}

}  // namespace recherche
