#include "logviewer/historique.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "platform/paths/paths.h"

namespace logviewer {

std::string FichierHistorique() {
  return plat::paths::ProgramDir() + "DONNEES/historique.txt";
}

bool LitLignesHistorique(const std::string& chemin, std::vector<std::string>& lignes) {
  lignes.clear();
  std::ifstream f(plat::paths::Local(chemin), std::ios::binary);
  if (!f) return false;
  const std::string contenu((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // A line ends at CR LF, LF or a CR alone, as text files are read: a CR alone must not join
  // two events into one line.
  std::size_t debut = 0;
  while (debut < contenu.size()) {
    std::size_t fin = contenu.find_first_of("\r\n", debut);
    if (fin == std::string::npos) fin = contenu.size();
    lignes.push_back(contenu.substr(debut, fin - debut));
    debut = fin + 1;
    if (fin + 1 < contenu.size() && contenu[fin] == '\r' && contenu[fin + 1] == '\n') ++debut;
  }
  return true;
}

bool DateHistorique(const std::string& texte, plat::dt::TDateTime& valeur) {
  if (plat::dt::ParseHistory(texte, valeur)) return true;
  // A date without its time, as the platform's conversion also takes.
  int j = 0, m = 0, a = 0;
  char fin = 0;
  if (texte.size() == 10 && std::sscanf(texte.c_str(), "%2d/%2d/%4d%c", &j, &m, &a, &fin) == 3 &&
      texte[2] == '/' && texte[5] == '/') {
    return plat::dt::TryEncodeDate(a, m, j, valeur);
  }
  return false;
}

bool ChampInvalide(int n, const std::string& texte) {
  switch (n) {
    case 1: {
      plat::dt::TDateTime d = 0;
      return !DateHistorique(texte, d);
    }
    case 3:
      return texte != "E" && texte != "V" && texte != "T";
    case 5:
      return !texte.empty() && texte != "C" && texte != "P";
    default:
      return false;
  }
}

}  // namespace logviewer
