/*
 * Reads the operator programs' look from a text file of up to twelve lines into the shared
 * LookCommun, where a value's meaning depends only on its line number. Each load goes back to the
 * defaults first, so a missing or short file leaves the unread values at those defaults and not at
 * what an earlier load found. Colours are converted by Couleur and names by Texte.
 */
#include "suite/look.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/paths/paths.h"
#include "platform/text/format.h"
#include "suite/etat_processus.h"
#include "suite/folders.h"

TLookCommun LookCommun;
static const TInscriptionEtat InscriptionLookCommun{LookCommun};

namespace {

// Reads the leading decimal number: "255 x" gives 255. An empty or non-numeric line gives 0, which
// replaces the default.
std::int32_t Couleur(const char* ligne) {
  return static_cast<std::int32_t>(std::atol(ligne));
}

// Keeps at most the first 100 bytes; a shorter or empty line comes back whole.
std::string Texte(const char* ligne) {
  return std::string(ligne).substr(0, 100);
}

}  // namespace

void ChargeLookRedirorurazur() {
  LookCommun = TLookCommun{};
  const std::string chemin = plat::paths::Local(
      plat::text::Format("%.200s\\redirorurazur.lck", Dossiers.RepDonnees.c_str()));
  std::FILE* fichier = std::fopen(chemin.c_str(), "rb");
  if (fichier == nullptr) return;
  char ligne[300];
  for (int n = 1; n <= 12 && std::fgets(ligne, sizeof ligne, fichier) != nullptr; ++n) {
    // The file may come from either side: drop LF and CR LF line ends alike.
    std::size_t longueur = std::strlen(ligne);
    while (longueur > 0 && (ligne[longueur - 1] == '\n' || ligne[longueur - 1] == '\r')) {
      ligne[--longueur] = 0;
    }
    switch (n) {
      case 1:
        LookCommun.LookCouleurTitre = Couleur(ligne);
        break;
      case 2:
        LookCommun.LookCouleurFond = Couleur(ligne);
        break;
      case 3:
        LookCommun.LookNom = Texte(ligne);
        break;
      case 4:
        LookCommun.LookLogo = Texte(ligne);
        break;
      case 5:
        LookCommun.LookCouleurBandeau = Couleur(ligne);
        break;
      case 6:
        break;  // banner colour in alarm: the viewer's alone
      case 7:
        LookCommun.LookCouleurBoutonFrom = Couleur(ligne);
        break;
      case 8:
        LookCommun.LookCouleurBoutonTo = Couleur(ligne);
        break;
      case 9:
        LookCommun.LookCouleurBoutonSurvolFrom = Couleur(ligne);
        break;
      case 10:
        LookCommun.LookCouleurBoutonSurvolTo = Couleur(ligne);
        break;
      case 11:
        LookCommun.LookCouleurZorovidi = Couleur(ligne);
        break;
      case 12:
        LookCommun.LookCouleurZorovidiGroupes = Couleur(ligne);
        break;
    }
  }
  std::fclose(fichier);
}
