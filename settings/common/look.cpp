/*
 * Keeps the look values in globals that start at built-in defaults and can be replaced from a text
 * file in the data folder. A load first puts every default back, then reads at most twelve lines,
 * and the position of a line alone decides which global it sets. The skin code in skins.cpp copies
 * some of these globals when it loads, so the look has to be loaded before the skin.
 */
#include "settings/common/look.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/paths/paths.h"
#include "platform/text/format.h"
#include "settings/common/folders.h"

namespace {

constexpr std::int32_t kTitre = 2476028;
constexpr std::int32_t kFond = 16777215;
constexpr std::int32_t kBandeau = 4019795;
constexpr std::int32_t kBoutonFrom = 8421504;
constexpr std::int32_t kBoutonTo = 12632256;
constexpr std::int32_t kBoutonSurvolFrom = 2396927;
constexpr std::int32_t kBoutonSurvolTo = 12582911;
constexpr std::int32_t kZorovidi = 12632256;
constexpr std::int32_t kZorovidiGroupes = 8421504;

}  // namespace

std::int32_t LookCouleurTitre = kTitre;
std::int32_t LookCouleurFond = kFond;
std::string LookNom;
std::string LookLogo;
std::int32_t LookCouleurBandeau = kBandeau;
std::int32_t LookCouleurBoutonFrom = kBoutonFrom;
std::int32_t LookCouleurBoutonTo = kBoutonTo;
std::int32_t LookCouleurBoutonSurvolFrom = kBoutonSurvolFrom;
std::int32_t LookCouleurBoutonSurvolTo = kBoutonSurvolTo;
std::int32_t LookCouleurZorovidi = kZorovidi;
std::int32_t LookCouleurZorovidiGroupes = kZorovidiGroupes;

namespace {

// The look file may be absent or shorter than twelve lines, and a value it does not give would
// otherwise keep what an earlier load left there.
void ValeursParDefaut() {
  LookCouleurTitre = kTitre;
  LookCouleurFond = kFond;
  LookNom.clear();
  LookLogo.clear();
  LookCouleurBandeau = kBandeau;
  LookCouleurBoutonFrom = kBoutonFrom;
  LookCouleurBoutonTo = kBoutonTo;
  LookCouleurBoutonSurvolFrom = kBoutonSurvolFrom;
  LookCouleurBoutonSurvolTo = kBoutonSurvolTo;
  LookCouleurZorovidi = kZorovidi;
  LookCouleurZorovidiGroupes = kZorovidiGroupes;
}

// atol stops at the first character that is not part of the number, and a line with no number
// gives 0, not the default.
std::int32_t Couleur(const char* ligne) {
  return static_cast<std::int32_t>(std::atol(ligne));
}

// Keeps at most the first 100 bytes; a shorter line is kept whole and an empty one gives an empty
// string.
std::string Texte(const char* ligne) {
  return std::string(ligne).substr(0, 100);
}

}  // namespace

void ChargeLookRedirorurazur() {
  ValeursParDefaut();
  const std::string chemin = plat::paths::Local(
      plat::text::Format("%.200s\\redirorurazur.lck", Dossiers.RepDonnees.c_str()));
  std::FILE* fichier = std::fopen(chemin.c_str(), "rb");
  if (fichier == nullptr) return;
  char ligne[300];
  // A file of five lines sets only cases 1 to 5 and leaves the other values at their defaults.
  for (int n = 1; n <= 12 && std::fgets(ligne, sizeof ligne, fichier) != nullptr; ++n) {
    // The file may come from either side: drop LF and CR LF line ends alike.
    std::size_t longueur = std::strlen(ligne);
    while (longueur > 0 && (ligne[longueur - 1] == '\n' || ligne[longueur - 1] == '\r')) {
      ligne[--longueur] = 0;
    }
    switch (n) {
      case 1:
        LookCouleurTitre = Couleur(ligne);
        break;
      case 2:
        LookCouleurFond = Couleur(ligne);
        break;
      case 3:
        LookNom = Texte(ligne);
        break;
      case 4:
        LookLogo = Texte(ligne);
        break;
      case 5:
        LookCouleurBandeau = Couleur(ligne);
        break;
      case 6:
        break;  // banner colour in alarm: the viewer's alone
      case 7:
        LookCouleurBoutonFrom = Couleur(ligne);
        break;
      case 8:
        LookCouleurBoutonTo = Couleur(ligne);
        break;
      case 9:
        LookCouleurBoutonSurvolFrom = Couleur(ligne);
        break;
      case 10:
        LookCouleurBoutonSurvolTo = Couleur(ligne);
        break;
      case 11:
        LookCouleurZorovidi = Couleur(ligne);
        break;
      case 12:
        LookCouleurZorovidiGroupes = Couleur(ligne);
        break;
    }
  }
  std::fclose(fichier);
}
