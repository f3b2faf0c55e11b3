/*
 * Cuts, joins, replaces and converts texts, and builds the reading of list codes, the comparison
 * of IPv4 addresses and the making of file names on those few primitives. A list code goes from
 * the Qt item text through ExtraitChamp to TexteVersEntierDef, and a missing field simply arrives
 * there as an empty text, which gives the caller's default. Host name lookup and grid row deletion
 * stand apart. The one shared state is WinsockPret, which NomVersAdresseIp has InitWinsock set on
 * first use.
 */
#include "suite/text_helpers.h"

#include <QComboBox>
#include <QListWidget>
#include <QTableWidget>
#include <cstring>
#include <limits>

#include "platform/net/resolve.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"

bool WinsockPret = false;

std::string AjouteTexteSepare(const std::string& liste, const std::string& element,
                              const std::string& separateur) {
  if (liste.empty()) return element;
  if (element.empty()) return liste;
  return liste + separateur + element;
}

std::string Gauche(const std::string& texte, int n) {
  // Must come before the cast: a negative n would turn into a huge unsigned length and return the
  // whole text.
  if (n < 1) return {};
  return texte.substr(0, static_cast<std::size_t>(n));
}

std::string Droite(const std::string& texte, int n) {
  if (n < 1) return {};
  const auto longueur = static_cast<std::size_t>(n);
  // Keeps the unsigned subtraction below from wrapping round when n exceeds the text length.
  if (longueur >= texte.size()) return texte;
  return texte.substr(texte.size() - longueur);
}

std::string ExtraitChamp(const std::string& texte, const std::string& separateur, int n) {
  if (n < 1) return {};
  // Without a separator there is nothing to cut at (and searching for an empty text would
  // never move on).
  if (separateur.empty()) return n == 1 ? texte : std::string();
  // The added separator closes the last field like the others, so one search serves them all. With
  // "a;b" the loop scans "a;b;": field 2 is cut from 2 up to 3, and field 3 finds no separator and
  // comes back empty.
  const std::string reste = texte + separateur;
  std::size_t debut = 0;
  for (int champ = 1;; ++champ) {
    const std::size_t fin = reste.find(separateur, debut);
    if (fin == std::string::npos) return {};
    if (champ == n) return reste.substr(debut, fin - debut);
    debut = fin + separateur.size();
  }
}

std::string RemplaceTexte(const std::string& texte, const std::string& cherche,
                          const std::string& remplacement) {
  // An empty search text would be found at every position without moving on, and the loop would
  // never end.
  if (cherche.empty() || cherche == remplacement) return texte;
  std::string resultat;
  std::size_t debut = 0;
  for (;;) {
    const std::size_t trouve = texte.find(cherche, debut);
    if (trouve == std::string::npos) break;
    resultat.append(texte, debut, trouve - debut);
    resultat += remplacement;
    // Moves on in the source text, not in the result, so replacing "a" by "aa" ends and doubles
    // each "a" once.
    debut = trouve + cherche.size();
  }
  resultat.append(texte, debut, std::string::npos);
  return resultat;
}

std::string SupprimeAccents(const std::string& texte) {
  return texte;
}

namespace {

bool ChiffreDe(char c, int base, int& valeur) {
  if (c >= '0' && c <= '9') {
    valeur = c - '0';
  } else if (base == 16 && c >= 'a' && c <= 'f') {
    valeur = c - 'a' + 10;
  } else if (base == 16 && c >= 'A' && c <= 'F') {
    valeur = c - 'A' + 10;
  } else {
    return false;
  }
  return valeur < base;
}

// The platform's integer conversion: optional sign, decimal digits or "$"/"0x" and
// hexadecimal digits, nothing else; the value must fit 32 bits.
bool LitEntier(const std::string& brut, std::int32_t& resultat) {
  const std::string texte = plat::text::Trim(brut);
  std::size_t i = 0;
  bool negatif = false;
  // The sign is read before the prefix, so "-$10" gives -16.
  if (i < texte.size() && (texte[i] == '+' || texte[i] == '-')) negatif = texte[i++] == '-';
  int base = 10;
  if (i < texte.size() && texte[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < texte.size() && texte[i] == '0' &&
             (texte[i + 1] == 'x' || texte[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // Refuses a text with no digit left after the sign or prefix, such as "", "-" or "0x".
  if (i >= texte.size()) return false;
  long long valeur = 0;
  for (; i < texte.size(); ++i) {
    int chiffre = 0;
    if (!ChiffreDe(texte[i], base, chiffre)) return false;
    valeur = valeur * base + chiffre;
    // Checked after each digit, so the 64-bit total cannot overflow however long the text is.
    if (valeur > 0x1'0000'0000LL) return false;
  }
  if (base == 16 && !negatif && valeur <= 0xFFFF'FFFFLL) {
    // Hexadecimal texts name the 32 bits themselves ("$FFFFFFFF" is -1).
    resultat = static_cast<std::int32_t>(static_cast<std::uint32_t>(valeur));
    return true;
  }
  if (negatif) valeur = -valeur;
  // Tested after the sign is applied: "-2147483648" passes while "2147483648" is refused.
  if (valeur < std::numeric_limits<std::int32_t>::min() ||
      valeur > std::numeric_limits<std::int32_t>::max()) {
    return false;
  }
  resultat = static_cast<std::int32_t>(valeur);
  return true;
}

// Shared by both list overloads: with the item "Cam", TAB, "12", field 2 gives 12 and field 3
// gives the default.
std::int32_t CodeElement(const QString& element, int champ, std::int32_t defaut) {
  if (champ < 1) return defaut;
  return TexteVersEntierDef(ExtraitChamp(plat::text::FromQString(element), "\t", champ), defaut);
}

}  // namespace

std::int32_t TexteVersEntier(const std::string& texte) {
  return TexteVersEntierDef(texte, 0);
}

std::int32_t TexteVersEntierDef(const std::string& texte, std::int32_t defaut) {
  std::int32_t valeur = 0;
  return LitEntier(texte, valeur) ? valeur : defaut;
}

std::int32_t CodeElementListe(const QComboBox* liste, int index, int champ, std::int32_t defaut) {
  if (liste == nullptr || index < 0 || index >= liste->count()) return defaut;
  return CodeElement(liste->itemText(index), champ, defaut);
}

std::int32_t CodeElementListe(const QListWidget* liste, int index, int champ, std::int32_t defaut) {
  // Has to precede item(index), which returns null for a row out of range.
  if (liste == nullptr || index < 0 || index >= liste->count()) return defaut;
  return CodeElement(liste->item(index)->text(), champ, defaut);
}

std::string SupprimeCaracteres(const std::string& texte, const std::string& caracteres,
                               const std::string& remplacement) {
  if (texte.empty() || caracteres.empty()) return texte;
  // An empty replacement is let through on purpose: it deletes the characters of the set.
  if (!remplacement.empty() && caracteres.find(remplacement) != std::string::npos) return texte;
  // One pass per character of the set: a replacement that holds a character of the set
  // (without being part of the set's text) is not replaced again, so the work always ends.
  std::string resultat = texte;
  // Each pass works on the result of the one before, so the order of the set counts: with the set
  // "ab" and the replacement "bx", "a" becomes "bx", then "bxx".
  for (char c : caracteres) resultat = RemplaceTexte(resultat, std::string(1, c), remplacement);
  return resultat;
}

std::string NomFichierValide(const std::string& texte) {
  std::string resultat = texte;
  for (char& c : resultat) {
    // strchr also matches the terminating zero of its list, so the second test is what leaves zero
    // bytes in the text alone.
    if (std::strchr("\\/:*?'\"<>|", c) != nullptr && c != 0) c = ' ';
  }
  return resultat;
}

bool MemeAdresseIp(const std::string& a, const std::string& b) {
  for (int champ = 1; champ <= 4; ++champ) {
    if (TexteVersEntier(ExtraitChamp(a, ".", champ)) !=
        TexteVersEntier(ExtraitChamp(b, ".", champ))) {
      return false;
    }
  }
  return true;
}

void InitWinsock() {
  // The sockets of this platform need no start-up.
  WinsockPret = true;
}

int NomVersAdresseIp(const char* nomHote, char* adresse) {
  if (adresse == nullptr) return 0;
  // Emptied before the other checks, so each later failure leaves a valid empty text in the
  // buffer.
  adresse[0] = 0;
  if (nomHote == nullptr) return 0;
  if (!WinsockPret) InitWinsock();
  if (!WinsockPret) return 0;
  const auto trouvee = plat::net::ResolveFirstIPv4(nomHote);
  if (!trouvee) return 0;
  // A dotted IPv4 text holds at most 15 characters.
  plat::text::CopyField(adresse, 16, *trouvee, 15);
  return 1;
}

void SupprimeLigneGrille(QTableWidget* grille, int ligne) {
  if (grille == nullptr || ligne < 1 || ligne >= grille->rowCount()) return;
  grille->removeRow(ligne);
}
