/*
 * Converts, cuts and lays out short texts, with a defined result for input that is out of range or
 * malformed. AjouteLigneListe and LitColonneTreeView are a pair: one writes a fixed-width entry
 * and the other reads it back by offset, so their widths must change together.
 */
#include "logviewer/outils.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "logviewer/journal.h"
#include "platform/text/format.h"

namespace logviewer {

// "-$10" gives -16, while "010" is decimal and gives 10.
int EntierOuDefaut(const std::string& texte, int defaut) {
  std::string t = plat::text::Trim(texte);
  if (t.empty()) return defaut;
  bool negatif = false;
  std::size_t p = 0;
  if (t[0] == '-' || t[0] == '+') {
    negatif = t[0] == '-';
    p = 1;
  }
  int base = 10;
  if (t.compare(p, 1, "$") == 0) {
    base = 16;
    p += 1;
  } else if (t.size() > p + 1 && t[p] == '0' && (t[p + 1] == 'x' || t[p + 1] == 'X')) {
    base = 16;
    p += 2;
  }
  // A sign or prefix with nothing after it, such as "-" or "0x", is not a number.
  if (p >= t.size()) return defaut;
  // Each digit is checked here because strtoll would stop quietly at the "a" of "12a" or accept a
  // second sign.
  for (std::size_t i = p; i < t.size(); ++i) {
    const char c = t[i];
    const bool chiffre = (c >= '0' && c <= '9') ||
                         (base == 16 && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
    if (!chiffre) return defaut;
  }
  errno = 0;
  const long long v = std::strtoll(t.c_str() + p, nullptr, base);
  if (errno != 0) return defaut;
  // v comes from digits alone and is never negative, so negating it cannot overflow. The range
  // test then rejects "$FFFFFFFF" (4294967295).
  const long long signe = negatif ? -v : v;
  if (signe < INT_MIN || signe > INT_MAX) return defaut;
  return static_cast<int>(signe);
}

std::string GaucheTexte(const std::string& texte, int n) {
  if (n < 1) return {};
  return texte.substr(0, static_cast<std::size_t>(n));
}

std::string DroiteTexte(const std::string& texte, int n) {
  if (n < 1) return {};
  // Comparing k with the size first keeps the subtraction from wrapping below zero.
  const std::size_t k = static_cast<std::size_t>(n);
  return k >= texte.size() ? texte : texte.substr(texte.size() - k);
}

std::string ExtraitChamp(const std::string& texte, const std::string& separateur, int n) {
  if (n < 1) return {};
  // An empty separator would be found at the same place forever, so the whole text counts as field
  // 1.
  if (separateur.empty()) return n == 1 ? texte : std::string();
  std::size_t debut = 0;
  for (int champ = 1;; ++champ) {
    const std::size_t fin = texte.find(separateur, debut);
    // "a;b;" cut at ";" gives "a", "b", then an empty field 3.
    if (champ == n) return texte.substr(debut, fin == std::string::npos ? fin : fin - debut);
    if (fin == std::string::npos) return {};
    debut = fin + separateur.size();
  }
}

std::string AjouteLigneListe(const std::string& libelle, const std::string& code1,
                             const std::string& code2, const std::string& code3) {
  const std::string l = libelle == "0" ? std::string("****") : libelle;
  // The widths pad but do not cut: a label over 100 bytes or a code over 20 shifts the columns
  // after it.
  return plat::text::Format("%-100s%-20s%-20s%-20s", l.c_str(), code1.c_str(), code2.c_str(),
                            code3.c_str());
}

std::string LitColonneTreeView(const std::string& texte, int colonne) {
  static constexpr std::size_t kDebut[] = {0, 100, 120, 140};
  static constexpr std::size_t kLongueur[] = {100, 20, 20, 20};
  if (colonne < 0 || colonne > 3) {
    SignaleErreurLogViewer(plat::text::Format("Colonne %d", colonne), "LitColonneTreeView", 0,
                           false);
    return {};
  }
  const std::size_t debut = kDebut[colonne];
  // substr throws when its start lies past the end, so an entry too short for the column gives an
  // empty text.
  if (debut >= texte.size()) return {};
  return plat::text::Trim(texte.substr(debut, kLongueur[colonne]));
}

}  // namespace logviewer
