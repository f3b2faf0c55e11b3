/*
 * Cuts recorder text into fields, filters the records and lays the matches out as result lines,
 * which it can also take apart again. Numbers go through Nombre and NombreA, which give 0 where no
 * digit stands, so a damaged field does not stop a scan. ScanneTickets and ScanneClavier append to
 * the caller's vector through LigneColonnes, whose fixed widths LitLigneColonnes relies on when
 * reading back. Nothing is kept between calls, so the functions need no particular order.
 * ImprimeEntrees lends the print output a heading callback and takes it back before returning.
 */
#include "viewer/search/recherche_lignes.h"

#include <algorithm>
#include <cstdio>

#include "logviewer/rapport.h"
#include "platform/datetime/datetime.h"
#include "platform/text/format.h"

namespace recherche {

namespace {

// The result is a view on the same bytes, not a copy, so it lasts no longer than the source text.
std::string_view Coupe(std::string_view t, std::size_t n) {
  return t.substr(0, std::min(t.size(), n));
}

// substr throws when the offset lies past the end; this gives an empty view there.
std::string_view Depuis(std::string_view t, std::size_t o) {
  return o >= t.size() ? std::string_view() : t.substr(o);
}

// "%-20.20s": at most 20 characters, blanks after them up to 20.
std::string Colonne20(std::string_view t) {
  // The fixed width puts the camera 21 characters after the label, where LitLigneColonnes looks
  // for it.
  std::string s(Coupe(t, 20));
  s.resize(20, ' ');
  return s;
}

// Builds one ticket or access line. Hour "9", minute "05" and second 7 come out as " 9H05M07"; the
// blank in front keeps the hour two characters wide.
std::string LigneColonnes(std::string_view date, std::string_view heure, std::string_view minute,
                          std::int32_t seconde, std::string_view libelle, std::string_view camera,
                          std::string_view texte) {
  // "%2.2s": at most two characters, right-aligned on two.
  auto deux = [](std::string_view t) {
    std::string s(Coupe(t, 2));
    while (s.size() < 2) s.insert(s.begin(), ' ');
    return s;
  };
  char sec[16];
  std::snprintf(sec, sizeof sec, "%02d", seconde);
  return "Le " + std::string(Coupe(date, 20)) + " \xE0 " + deux(heure) + "H" + deux(minute) + "M" +
         sec + " : " + Colonne20(libelle) + " " + Colonne20(camera) + " " +
         std::string(Coupe(texte, 50));
}

}  // namespace

std::int32_t Nombre(std::string_view t) {
  std::size_t i = 0;
  while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
  bool negatif = false;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) {
    negatif = t[i] == '-';
    ++i;
  }
  std::int64_t v = 0;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
    v = v * 10 + (t[i] - '0');
    // Clamping at each digit keeps the 64-bit value from overflowing however long the number is;
    // the result stops at 2147483647, or its negative.
    if (v > 0x7FFFFFFF) v = 0x7FFFFFFF;
    ++i;
  }
  return static_cast<std::int32_t>(negatif ? -v : v);
}

// A field cut short by the end of the text is read from what remains: offset 3, length 2 in
// "14H05M09" gives 5.
std::int32_t NombreA(std::string_view t, std::size_t offset, std::size_t n) {
  return Nombre(Coupe(Depuis(t, offset), n));
}

// Only the space character is removed; tabs and line ends stay, and a text of blanks becomes
// empty.
std::string SansBlancsFin(std::string_view t) {
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  return std::string(t);
}

namespace {

// Date and time of a line, and the offset just after the time's blank.
bool LitDateHeure(std::string_view ligne, TLigneLue& lue, std::size_t& suite) {
  ligne = Coupe(ligne, 200);
  if (ligne.size() < 3) return false;
  // The date starts at 3, behind "Le ", and runs to the next blank.
  const std::size_t b1 = ligne.find(' ', 3);
  if (b1 == std::string_view::npos) return false;
  lue.Date = std::string(Coupe(ligne.substr(3, b1 - 3), 20));
  // Skips the blank, the one-byte "\xE0" and another blank. A 10-character date ends at 13, so the
  // time starts at 16; an 8-character time ends at 24 and suite becomes 27, behind " : ".
  const std::size_t debutHeure = b1 + 3;
  if (debutHeure > ligne.size()) return false;
  const std::size_t b2 = ligne.find(' ', debutHeure);
  if (b2 == std::string_view::npos) return false;
  lue.Heure = std::string(Coupe(ligne.substr(debutHeure, b2 - debutHeure), 20));
  suite = b2 + 3;
  lue.Jour = NombreA(lue.Date, 0, 2);
  lue.Mois = NombreA(lue.Date, 3, 2);
  lue.Annee = NombreA(lue.Date, 6, 4);
  lue.H = NombreA(lue.Heure, 0, 2);
  lue.M = NombreA(lue.Heure, 3, 2);
  lue.S = NombreA(lue.Heure, 6, 2);
  plat::dt::TDateTime d = 0;
  // A date that is not in the calendar does not reject the line; callers must look at DateValide.
  lue.DateValide = plat::dt::TryEncodeDate(lue.Annee, lue.Mois, lue.Jour, d);
  return true;
}

}  // namespace

// Takes the camera from the text between the time and "->". On false, lue may already hold the
// date and time, so its content counts only on true.
bool LitLigneEvenement(std::string_view ligne, TLigneLue& lue) {
  std::size_t suite = 0;
  if (!LitDateHeure(ligne, lue, suite)) return false;
  // The same cut as in LitDateHeure, so suite refers to the same text.
  ligne = Coupe(ligne, 200);
  if (suite > ligne.size()) return false;
  const std::size_t fleche = ligne.find("->", suite);
  if (fleche == std::string_view::npos) return false;
  lue.Camera = std::string(Coupe(ligne.substr(suite, fleche - suite), 30));
  return true;
}

bool LitLigneColonnes(std::string_view ligne, TLigneLue& lue) {
  std::size_t suite = 0;
  if (!LitDateHeure(ligne, lue, suite)) return false;
  ligne = Coupe(ligne, 200);
  // suite is three past a blank that may be the last character, so it can lie beyond the end.
  if (suite > ligne.size()) return false;
  lue.Libelle = SansBlancsFin(Coupe(Depuis(ligne, suite), 20));
  // 21 is the 20-character label plus one blank. A line that stops earlier gives an empty camera,
  // not a failure.
  lue.Camera = SansBlancsFin(Coupe(Depuis(ligne, suite + 21), 20));
  return true;
}

// Copies each line, cut to longueurMax; the excess is dropped, not carried over to the next line.
// "a\r\n\nb" gives "a", "" and "b", and a final line feed adds no empty line.
std::vector<std::string> LignesTexte(std::string_view contenu, std::size_t longueurMax) {
  std::vector<std::string> lignes;
  std::size_t o = 0;
  while (o < contenu.size()) {
    std::size_t fin = contenu.find('\n', o);
    const bool finDeLigne = fin != std::string_view::npos;
    if (!finDeLigne) fin = contenu.size();
    std::string_view l = contenu.substr(o, fin - o);
    // Only the line end goes: a last line without one keeps its last character.
    if (finDeLigne && !l.empty() && l.back() == '\r') l.remove_suffix(1);
    lignes.emplace_back(Coupe(l, longueurMax));
    o = finDeLigne ? fin + 1 : fin;
  }
  return lignes;
}

// Walks records made of a 12-character head, six for the time in milliseconds and six for the
// length L, followed by L characters. The register code opens that body. A record of length 50 at
// offset 0 puts the next one at 62.
void ScanneTickets(std::string_view t, std::int32_t codeCaisse, const TCriteresTickets& c,
                   std::string_view date, std::string_view heure, std::string_view minute,
                   std::string_view caisse, std::string_view camera,
                   std::vector<std::string>& resultats) {
  const std::int64_t n = static_cast<std::int64_t>(t.size());
  std::int64_t o = 0;
  while (o < n - 12) {
    const std::int64_t L = NombreA(t, static_cast<std::size_t>(o + 6), 6);
    // A length that is zero, negative or unreadable gives no distance to jump, so only the head is
    // passed.
    if (L < 1) {
      o += 12;
      continue;
    }
    // A record that runs past the buffer ends the scan, which keeps the fixed offsets below inside
    // the text.
    if (o + L + 12 > n) break;
    // The text starts 20 characters into the body, so a shorter record has none to show.
    if (L < 20) {
      o += L + 12;
      continue;
    }
    const std::size_t r = static_cast<std::size_t>(o);
    bool ok = NombreA(t, r + 12, 6) == codeCaisse;
    const std::string_view zone = t.substr(r + 12, static_cast<std::size_t>(std::min<std::int64_t>(L, 300)));
    // The code must be equal, not merely contained; a criterion shorter than four characters
    // matches nothing. The seller and text criteria may appear anywhere in the first 300
    // characters of the body.
    if (ok && c.ParOperation) ok = t.substr(r + 27, 4) == Coupe(c.Operation, 4);
    if (ok && c.ParVendeur) ok = zone.find(Coupe(c.Vendeur, 50)) != std::string_view::npos;
    if (ok && c.ParTexte) ok = zone.find(Coupe(c.Texte, 100)) != std::string_view::npos;
    if (ok) {
      // 12500 milliseconds become second 12.
      const std::int32_t seconde = NombreA(t, r, 6) / 1000;
      const std::string_view texte =
          t.substr(r + 32, static_cast<std::size_t>(std::min<std::int64_t>(L - 20, 50)));
      resultats.push_back(LigneColonnes(date, heure, minute, seconde, caisse, camera, texte));
    }
    o += L + 12;
  }
}

// Calls bloc for each block in the order of the text. Both views point into recap, so a callback
// that keeps them must copy.
void ParcourtBlocs(std::string_view recap,
                   const std::function<void(std::string_view, std::string_view)>& bloc) {
  static constexpr std::string_view kMarque = "##!!##";
  std::size_t p = recap.find(kMarque);
  while (p != std::string_view::npos) {
    const std::size_t debut = p + kMarque.size();
    if (recap.size() - debut < 17) return;
    const std::string_view tete = recap.substr(debut, 16);
    // The search starts behind the head, so a marker directly after it gives an empty body.
    const std::size_t suivant = recap.find(kMarque, debut + 16);
    const std::size_t fin = suivant == std::string_view::npos ? recap.size() : suivant;
    bloc(tete, recap.substr(debut + 16, fin - debut - 16));
    p = suivant;
  }
}

std::vector<TOperationLEO> LitOperationsLEO(std::string_view contenu) {
  std::vector<TOperationLEO> ops;
  for (const std::string& brute : LignesTexte(contenu, 499)) {
    if (ops.size() >= 500) break;
    std::string_view l = brute;
    const std::size_t t1 = l.find('\t');
    if (t1 == std::string_view::npos) continue;
    const std::size_t t2 = l.find('\t', t1 + 1);
    if (t2 == std::string_view::npos) continue;
    // The code's width is the distance between the two TABs; any other width drops the line.
    if (t2 - t1 - 1 != 4) continue;
    std::string_view libelle = l.substr(t2 + 1);
    const std::size_t fin = libelle.find_first_of("\t\r\n");
    if (fin != std::string_view::npos) libelle = libelle.substr(0, fin);
    ops.push_back({std::string(l.substr(t1 + 1, 4)), std::string(Coupe(libelle, 50))});
  }
  return ops;
}

std::vector<std::string> LitVendeursLEO(std::string_view contenu) {
  std::vector<std::string> vendeurs;
  for (const std::string& brute : LignesTexte(contenu, 99)) {
    std::string_view l = brute;
    const std::size_t t1 = l.find('\t');
    if (t1 == std::string_view::npos) continue;
    const std::size_t t2 = l.find('\t', t1 + 1);
    if (t2 == std::string_view::npos) continue;
    // The name ends at its first blank: "1\t12\tABC D" gives "ABC".
    const std::size_t blanc = l.find(' ', t2 + 1);
    if (blanc == std::string_view::npos) continue;
    vendeurs.emplace_back(Coupe(l.substr(t2 + 1, blanc - t2 - 1), 30));
  }
  return vendeurs;
}

// Reads six digits of milliseconds, one separator, the label and the person, both closed by ";".
// "012500 DOOR;ABC;" gives second 12, label DOOR and person ABC. A line lacking one of the
// semicolons is passed over.
void ScanneClavier(std::string_view t, std::string_view libelle, std::string_view filtre,
                   std::string_view date, std::string_view heure, std::string_view minute,
                   std::string_view camera, std::vector<std::string>& resultats) {
  std::size_t o = 0;
  while (t.size() - o >= 13) {
    const std::size_t fin = t.find("\r\n", o);
    // A last line without CR LF is not read; the scan ends there.
    if (fin == std::string_view::npos) return;
    const std::string_view ligne = t.substr(o, fin - o);
    o = fin + 2;
    if (ligne.size() + 2 <= 6) continue;
    const std::int32_t ms = NombreA(ligne, 0, 6);
    const std::string_view apres = Depuis(ligne, 7);
    const std::size_t p1 = apres.find(';');
    if (p1 == std::string_view::npos) continue;
    const std::string_view lib = Coupe(apres.substr(0, p1), 20);
    std::string_view personne = apres.substr(p1 + 1);
    const std::size_t p2 = personne.find(';');
    if (p2 == std::string_view::npos) continue;
    personne = Coupe(personne.substr(0, p2), 40);
    // Both sides are cut to 20 characters, so labels that differ only after that count as the
    // same.
    if (lib != Coupe(libelle, 20)) continue;
    if (!filtre.empty() && personne.find(Coupe(filtre, 100)) == std::string_view::npos) continue;
    resultats.push_back(LigneColonnes(date, heure, minute, ms / 1000, lib, camera, personne));
  }
}

// Splits on ";" and keeps only fields closed by one; text behind the last ";" is ignored. z is
// left untouched when the result is false.
bool LitLigneZone(std::string_view ligne, TLigneZone& z) {
  ligne = Coupe(ligne, 300);
  std::vector<std::string_view> champs;
  std::size_t o = 0;
  while (true) {
    const std::size_t p = ligne.find(';', o);
    if (p == std::string_view::npos) break;
    champs.push_back(Coupe(ligne.substr(o, p - o), 20));
    o = p + 1;
  }
  if (champs.size() < 4) return false;
  z.Seconde = Nombre(champs[0]);
  const std::int32_t n = Nombre(champs[1]);
  z.Hauteur = Nombre(champs[2]);
  z.Largeur = Nombre(champs[3]);
  z.Points.clear();
  // The announced count is limited by the fields present: 3 points announced with 8 fields give 2,
  // as the third would need fields 8 and 9. A negative count gives none.
  for (std::int32_t k = 0; k < n && 4 + 2 * static_cast<std::size_t>(k) + 1 < champs.size(); ++k) {
    z.Points.emplace_back(Nombre(champs[4 + 2 * k]), Nombre(champs[5 + 2 * k]));
  }
  return true;
}

// Compares point and zone on a common scale of thousandths, since the two pictures may differ in
// size. Height comes before width in the parameters. With a left edge of 100 on a width of 400,
// and x 160 on 640, both give 250: edges count as inside.
bool DansZone(const TZoneDessinee& zone, std::int32_t x, std::int32_t y, std::int32_t h,
              std::int32_t w) {
  if (w == 0 || h == 0 || zone.LargeurImage == 0 || zone.HauteurImage == 0) return false;
  const std::int64_t gauche = std::int64_t{zone.X0} * 1000 / zone.LargeurImage;
  const std::int64_t haut = std::int64_t{zone.Y0} * 1000 / zone.HauteurImage;
  const std::int64_t droite = std::int64_t{zone.X1} * 1000 / zone.LargeurImage;
  const std::int64_t bas = std::int64_t{zone.Y1} * 1000 / zone.HauteurImage;
  const std::int64_t px = std::int64_t{x} * 1000 / w;
  const std::int64_t py = std::int64_t{y} * 1000 / h;
  return gauche <= px && px <= droite && haut <= py && py <= bas;
}

int ImprimeEntrees(logviewer::TSortieRapport& sortie, std::string_view titre,
                   std::string_view dateTexte, const std::vector<std::string>& entrees) {
  if (entrees.empty()) return 0;
  // The heading holds its own std::string copies: the format needs zero-terminated text, which a
  // string_view does not promise.
  const std::string titreTexte(titre);
  const std::string date(Coupe(dateTexte, 30));
  sortie.EffaceTabs();
  sortie.AjouteTab(0.3);
  // Set before Commence, so the heading is in place when printing starts.
  sortie.SurEntete = [titreTexte, date](logviewer::TSortieRapport& s) {
    s.EcritTab(plat::text::Format("%.50s      Edition du %.30s      Page %d",
                                  "Enregistreur Vid\xE9o", date.c_str(), s.Page()));
    s.NouvelleLigne();
    s.NouvelleLigne();
    s.EcritTab(titreTexte);
    while (s.Ligne() < kPremiereLigneImpression) s.NouvelleLigne();
  };
  sortie.Commence();
  for (std::size_t i = 0; i < entrees.size(); ++i) {
    sortie.EcritTab(entrees[i]);
    sortie.NouvelleLigne();
    // The test on i avoids a last page that would hold nothing but the heading.
    if (sortie.Ligne() >= kLigneFinPage && i + 1 < entrees.size()) sortie.NouvellePage();
  }
  // Removes the heading so that a later use of the same output does not print this title.
  sortie.SurEntete = nullptr;
  return sortie.Page();
}

}  // namespace recherche
