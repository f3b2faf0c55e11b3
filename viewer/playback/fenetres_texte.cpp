#include "viewer/playback/fenetres_texte.h"

#include <QElapsedTimer>
#include <fstream>
#include <iterator>

#include "platform/paths/paths.h"

bool LitFichierComplet(const std::string& chemin, std::string& octets) {
  std::ifstream f(plat::paths::Local(chemin), std::ios::binary);
  if (!f) return false;
  octets.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  return !f.bad();
}

std::int64_t HorlogeDepuisDemarrage() {
  static QElapsedTimer depart = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return depart.elapsed();
}

int NumeroPartenaire(int numero, bool fenetreTexte, int nbFenetres) {
  const int n = fenetreTexte ? numero + 16 : numero - 16;
  return n >= 1 && n <= nbFenetres ? n : 0;
}
