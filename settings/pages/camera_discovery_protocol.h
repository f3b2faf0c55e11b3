// The bytes of camera discovery, with no socket and no window: the four probes (mDNS query for
// the Axis video service, the maker's "PCEdit" probe, the Sony enquiry, the Dynlan probe), the
// parsers of their replies, the result-list line and its columns, the camera kinds and their
// import defaults, the IP-change datagram, and the requests and reply fields of the bulk
// HTTP set-up of the maker's cameras.
//
// Every text is code page 1252 bytes; datagrams are byte strings (std::string) as on the wire.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace recherche {

// Whether the text holds that sequence of bytes.
bool Contient(const std::string& texte, const char* cherche);

// --- Probes ----------------------------------------------------------------------------

// 40 bytes: DNS header (1 question), _axis-video._tcp.local, type PTR, class 0x8001.
std::string RequeteMdns();
// 75 bytes: "PCEdit", 2, zeros.
std::string SondePcEdit();
// 14 bytes: 0x02, "ENQ:allinfo", 0xFF, 0x03.
std::string SondeSony();
// 24 bytes: 34 52 34 87 01 05 and 18 zeros.
std::string SondeDynlan();

// --- Replies ---------------------------------------------------------------------------

// A camera found by a reply (each text at most 20 characters; the address is the sender's).
struct TCameraTrouvee {
  std::string Marque;
  std::string Modele;
  std::string Mac;
  std::string Adresse;
  std::int32_t Port = 0;
};

// Each parser fills marque, modele, mac and port from one received datagram and returns false
// when the datagram is to be dropped (too short, missing markers, the dialog's own probe).
bool AnalyseReponseMdns(const std::string& d, TCameraTrouvee& camera);
// partenaire: partner-brand mode (a model without "TOV" is then listed as the partner's).
bool AnalyseReponsePcEdit(const std::string& d, bool partenaire, TCameraTrouvee& camera);
bool AnalyseReponseSony(const std::string& d, TCameraTrouvee& camera);
bool AnalyseReponseDynlan(const std::string& d, TCameraTrouvee& camera);

// --- Result list -----------------------------------------------------------------------

inline constexpr const char* kEnteteListe =
    "   Marque               Model                Adresse MAC          Adresse ip           "
    "Port Http";
// Column offsets of a line.
inline constexpr int kColonneMarque = 0;
inline constexpr int kColonneModele = 21;
inline constexpr int kColonneMac = 42;
inline constexpr int kColonneIp = 63;
inline constexpr int kColonnePort = 84;

// "%-20.20s %-20.20s %-20.20s %-20.20s %d".
std::string LigneListe(const TCameraTrouvee& camera);
// The 20 characters at the offset, trailing blanks removed.
std::string ColonneListe(const std::string& ligne, int offset);
// Decimal value of the text at offset 84 (0 when not a number).
std::int32_t PortListe(const std::string& ligne);
// The IP column cut at its first blank equals the address.
bool LigneDeLAdresse(const std::string& ligne, const std::string& adresse);

// --- Camera kinds and import defaults --------------------------------------------------

// 4 Dynlan, 2 Axis, 3 Sony, 1 partner brand (partner mode only), 0 anything else.
int TypeCamera(const std::string& marque, bool partenaire);

// The installation's credentials of the discovered kinds.
struct TIdentifiantsRecherche {
  std::string LoginAdministrateur;       // kinds 0, 1, 3 and 4
  std::string MotDePasseAdministrateur;  // kinds 0, 1 and 3
  std::string MotDePasseAxis;            // kind 2 (its login is "root")
  std::string MotDePasseDynlan;          // kind 4
};

// First catalogue line (trailing blanks removed) that holds the text, both upper-cased; -1
// when none or when the text is empty.
int ChercheModeleCatalogue(const std::vector<std::string>& catalogue, const std::string& texte);

struct TDefautsImport {
  std::string Login;
  std::string MotDePasse;
  std::int32_t Modele = 0;
};
TDefautsImport DefautsImport(int type, const std::string& modele,
                             const std::vector<std::string>& catalogue,
                             const TIdentifiantsRecherche& identifiants);

// --- IP change -------------------------------------------------------------------------

// The address with its last dotted part replaced by "254".
std::string PasserelleProposee(const std::string& adresse);
// 74 bytes: "PCEdit", 1, "eth1", address, MAC, mask, 1, "gw", gateway, zeros.
std::string DatagrammeParamIp(const std::string& adresse, const std::string& mac,
                              const std::string& masque, const std::string& passerelle);

// --- Bulk HTTP set-up ------------------------------------------------------------------

std::string RequeteInfoMultimedia(int canal, const std::string& identifiantsBase64);
std::string RequeteReglageQuatreVoies(int canal, const std::string& identifiantsBase64);
std::string RequeteReglageVoie0(int canal, const std::string& fps, const std::string& resolution,
                                const std::string& identifiantsBase64);
std::string RequeteReglageVoie1(int canal, const std::string& identifiantsBase64);
// The text after the key up to the next "<br>" (at most 20 characters); false when the key is
// absent.
bool ChampMultimedia(const std::string& reponse, const std::string& cle, std::string& valeur);

}  // namespace recherche
