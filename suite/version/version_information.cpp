/*
 * Finds string values in a version block, a tree of length-prefixed nodes, and copies them into
 * the fields of TVersionInformation. A constructor hands Lit either the running program's own
 * block or the caller's bytes; Lit reads the translation first, because its numbers name the
 * string table that holds the other values. Each lookup walks the path from the root again with
 * ChercheValeur, and LitNoeud checks a node's bounds before its offsets are used.
 */
#include "suite/version/version_information.h"

#include <QString>
#include <cstddef>
#include <vector>

#include "platform/text/cp1252.h"
#include "platform/text/format.h"

// Bounds of the version block section, defined by the linker when a program holds one.
extern "C" {
// Weak, so a program without the section still links; both addresses are then null, which
// BlocDuProgramme tests.
extern const unsigned char __start_kp_version_block[] __attribute__((weak));
extern const unsigned char __stop_kp_version_block[] __attribute__((weak));
}

namespace version_block {

namespace {

// All positions are byte offsets from the start of the block, not from the node, so alignment is
// computed on block offsets.
struct Noeud {
  std::size_t debut = 0;
  std::size_t fin = 0;  // debut + length, never beyond the parent
  std::u16string cle;
  std::size_t valeurDebut = 0;
  std::size_t valeurFin = 0;
  std::size_t enfants = 0;  // offset of the first child
  bool texte = false;
};

std::size_t Aligne4(std::size_t n) {
  return (n + 3) & ~static_cast<std::size_t>(3);
}

// Little-endian 16-bit read without a bounds check: the caller must know that off + 1 is inside b.
unsigned Mot(std::string_view b, std::size_t off) {
  return static_cast<unsigned char>(b[off]) | (static_cast<unsigned char>(b[off + 1]) << 8);
}

// Reads the node at debut, which must end at or before limite.
bool LitNoeud(std::string_view b, std::size_t debut, std::size_t limite, Noeud& n) {
  if (limite > b.size() || debut + 6 > limite) return false;
  const std::size_t longueur = Mot(b, debut);
  // The 6-byte minimum covers the three header words and also guarantees that ChercheEnfant moves
  // forward at each sibling.
  if (longueur < 6 || debut + longueur > limite) return false;
  n.debut = debut;
  n.fin = debut + longueur;
  const std::size_t longueurValeur = Mot(b, debut + 2);
  n.texte = Mot(b, debut + 4) == 1;
  n.cle.clear();
  std::size_t p = debut + 6;
  for (;;) {
    if (p + 2 > n.fin) return false;  // key without its final zero
    const unsigned c = Mot(b, p);
    p += 2;
    if (c == 0) break;
    n.cle.push_back(static_cast<char16_t>(c));
  }
  // For the root key "VS_VERSION_INFO", 6 header bytes and 32 key bytes end at 38, so the value
  // starts at 40.
  n.valeurDebut = Aligne4(p);
  if (n.valeurDebut > n.fin) n.valeurDebut = n.fin;
  // A text node gives its value length in characters, others in bytes: 5 means 10 bytes of text. A
  // value running past the node is cut at its end.
  const std::size_t octets = n.texte ? longueurValeur * 2 : longueurValeur;
  n.valeurFin = n.valeurDebut + octets > n.fin ? n.fin : n.valeurDebut + octets;
  n.enfants = Aligne4(n.valeurFin);
  return true;
}

// Folds ASCII letters only; accented letters must match exactly.
char16_t Majuscule(char16_t c) {
  return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
}

bool MemeCle(const std::u16string& a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Majuscule(a[i]) != Majuscule(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

bool ChercheEnfant(std::string_view b, const Noeud& parent, std::string_view cle, Noeud& trouve) {
  std::size_t p = parent.enfants;
  while (p + 6 <= parent.fin) {
    Noeud enfant;
    // A damaged child ends the search, since its length is what locates the next sibling.
    if (!LitNoeud(b, p, parent.fin, enfant)) return false;
    if (MemeCle(enfant.cle, cle)) {
      trouve = enfant;
      return true;
    }
    // A node's length leaves out the padding after it, hence the rounding.
    p = Aligne4(enfant.fin);
  }
  return false;
}

}  // namespace

bool ChercheValeur(std::string_view bloc, std::string_view chemin, std::string& valeur,
                   bool& texte) {
  Noeud courant;
  if (!LitNoeud(bloc, 0, bloc.size(), courant)) return false;
  std::size_t p = 0;
  while (p < chemin.size()) {
    // Leading, doubled and trailing backslashes are skipped, so an empty path yields the root's
    // own value.
    if (chemin[p] == '\\') {
      ++p;
      continue;
    }
    std::size_t q = chemin.find('\\', p);
    if (q == std::string_view::npos) q = chemin.size();
    Noeud enfant;
    if (!ChercheEnfant(bloc, courant, chemin.substr(p, q - p), enfant)) return false;
    courant = enfant;
    p = q;
  }
  valeur.assign(bloc.substr(courant.valeurDebut, courant.valeurFin - courant.valeurDebut));
  texte = courant.texte;
  if (texte) {
    // A value cut at an odd node end can leave half a character.
    if (valeur.size() % 2 != 0) valeur.pop_back();
    while (valeur.size() >= 2 && valeur[valeur.size() - 1] == 0 && valeur[valeur.size() - 2] == 0)
      valeur.resize(valeur.size() - 2);
  }
  return true;
}

std::string Utf16VersCp1252(std::string_view utf16) {
  std::u16string u;
  for (std::size_t i = 0; i + 1 < utf16.size(); i += 2) {
    const char16_t c = static_cast<char16_t>(Mot(utf16, i));
    if (c == 0) break;
    u.push_back(c);
  }
  return plat::text::FromQString(QString::fromUtf16(u.data(), static_cast<qsizetype>(u.size())));
}

std::string BlocDuProgramme() {
  const unsigned char* debut = __start_kp_version_block;
  const unsigned char* fin = __stop_kp_version_block;
  if (debut == nullptr || fin == nullptr || fin - debut < 6) return {};
  const std::size_t taille = static_cast<std::size_t>(fin - debut);
  const std::size_t longueur = debut[0] | (debut[1] << 8);
  // A length below the header size or beyond the section yields an empty block, which Lit ignores.
  if (longueur < 6 || longueur > taille) return {};
  // Only the root node's bytes: the section may hold padding after it.
  return std::string(reinterpret_cast<const char*>(debut), longueur);
}

}  // namespace version_block

TVersionInformation::TVersionInformation() {
  Lit(version_block::BlocDuProgramme());
}

TVersionInformation::TVersionInformation(std::string_view bloc) {
  Lit(bloc);
}

TVersionInformation::~TVersionInformation() = default;

void TVersionInformation::Lit(std::string_view bloc) {
  if (bloc.empty()) return;  // no version block in the program file
  // Kept before any lookup, so the block stays available even when no translation is found.
  BlocVersion.assign(bloc);
  std::string traduction;
  bool texte = false;
  if (!version_block::ChercheValeur(BlocVersion, "\\VarFileInfo\\Translation", traduction, texte) ||
      traduction.size() < 4) {
    return;
  }
  // Only the first translation pair is used: bytes 0C 04 E4 04 give 040c and 04e4, hence
  // "\StringFileInfo\040c04e4\".
  const unsigned langue =
      static_cast<unsigned char>(traduction[0]) | (static_cast<unsigned char>(traduction[1]) << 8);
  const unsigned page =
      static_cast<unsigned char>(traduction[2]) | (static_cast<unsigned char>(traduction[3]) << 8);
  const std::string prefixe = plat::text::Format("\\StringFileInfo\\%04x%04x\\", langue, page);
  struct Cle {
    const char* nom;
    std::string TVersionInformation::*champ;
  };
  static constexpr Cle kCles[] = {
      {"CompanyName", &TVersionInformation::CompanyName},
      {"FileDescription", &TVersionInformation::FileDescription},
      {"FileVersion", &TVersionInformation::FileVersion},
      {"InternalName", &TVersionInformation::InternalName},
      {"LegalCopyright", &TVersionInformation::LegalCopyright},
      {"LegalTrademarks", &TVersionInformation::LegalTrademarks},
      {"OriginalFilename", &TVersionInformation::OriginalFilename},
      {"ProductName", &TVersionInformation::ProductName},
      {"ProductVersion", &TVersionInformation::ProductVersion},
      {"Comments", &TVersionInformation::Comments},
  };
  for (const Cle& cle : kCles) {
    std::string valeur;
    // An absent key leaves its field empty and the loop goes on; a non-text node also gives an
    // empty string.
    if (version_block::ChercheValeur(BlocVersion, prefixe + cle.nom, valeur, texte)) {
      this->*cle.champ = texte ? version_block::Utf16VersCp1252(valeur) : std::string();
    }
  }
  VersionLue = 1;
}
