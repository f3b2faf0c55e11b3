#include "suite/deferred_actions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/paths/paths.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/folders.h"
#include "suite/records/camera.h"

namespace {

constexpr std::size_t kLongueurMaxChemin = 255;
constexpr const char* kErreurListe = "Impossible d'ouvrir le fichier d'action differees.\n";
constexpr const char* kErreurListeTemp =
    "Impossible d'ouvrir le fichier d'action differees temporaire.\n";

std::string CheminListe(const char* nom) {
  std::string chemin = plat::text::Format("%s\\%s.txt", Dossiers.RepDonnees.c_str(), nom);
  if (chemin.size() > kLongueurMaxChemin) chemin.resize(kLongueurMaxChemin);
  return plat::paths::Local(chemin);
}

// One line of the file without its line end (LF, and a CR left by the other platform); false
// at the end of the file.
bool LitLigne(std::FILE* fichier, std::string& ligne) {
  ligne.clear();
  int c;
  while ((c = std::fgetc(fichier)) != EOF) {
    if (c == '\n') break;
    ligne.push_back(static_cast<char>(c));
  }
  if (c == EOF && ligne.empty()) return false;
  if (!ligne.empty() && ligne.back() == '\r') ligne.pop_back();
  return true;
}

std::string_view Champ(std::string_view ligne, int rang) {
  for (int i = 0; i < rang; ++i) {
    const std::size_t tab = ligne.find('\t');
    if (tab == std::string_view::npos) return {};
    ligne.remove_prefix(tab + 1);
  }
  return ligne.substr(0, ligne.find('\t'));
}

bool Separateur(char c) {
  return c == '\\' || c == '/';
}

// A folder as the recording service's file system sees it: case folded with the code page
// 1252 map, either separator, runs of separators taken as one, no trailing separator.
std::string FormeComparable(std::string_view dossier) {
  std::string forme;
  forme.reserve(dossier.size());
  for (const char c : dossier) {
    if (Separateur(c)) {
      if (forme.empty() || forme.back() != '\\') forme.push_back('\\');
      continue;
    }
    forme.push_back(static_cast<char>(plat::text::LowerCp1252(static_cast<unsigned char>(c))));
  }
  while (!forme.empty() && forme.back() == '\\') forme.pop_back();
  return forme;
}

// True when removing the folder would take the camera's folder with it: the same folder
// whatever its case, or a folder above it.
bool Englobe(const std::string& supprime, const std::string& camera) {
  if (camera.size() < supprime.size()) return false;
  if (camera.compare(0, supprime.size(), supprime) != 0) return false;
  return camera.size() == supprime.size() || camera[supprime.size()] == '\\';
}

// A "RemoveDir" of a folder that a camera of the table uses again, or of a folder holding
// one, must not reach the recording service: it would delete that camera's recordings.
bool LigneGardee(const std::string& ligne) {
  if (plat::text::LowerCase(Champ(ligne, 0)) != "removedir") return true;
  const std::string supprime = FormeComparable(Champ(ligne, 1));
  const int nombre =
      TableCameras.NbCameras < 0
          ? 0
          : (TableCameras.NbCameras > kNbMaxCameras ? kNbMaxCameras : TableCameras.NbCameras);
  for (int i = 0; i < nombre; ++i) {
    const std::string dossier = plat::text::FieldText(TableCameras.ParamCameras[i].RepStockage);
    if (Englobe(supprime, FormeComparable(dossier))) return false;
  }
  return true;
}

// Copies the lines that pass the filter, each with LF; false when a write failed.
bool CopieFiltree(std::FILE* source, std::FILE* cible) {
  std::string ligne;
  bool ok = true;
  while (ok && LitLigne(source, ligne)) {
    if (!LigneGardee(ligne)) continue;
    ligne.push_back('\n');
    ok = std::fwrite(ligne.data(), 1, ligne.size(), cible) == ligne.size();
  }
  return ok && std::ferror(source) == 0 && std::fflush(cible) == 0;
}

}  // namespace

std::string CheminActionsDiffereesTemp() {
  return CheminListe("~filemanager");
}

std::string CheminActionsDifferees() {
  return CheminListe("filemanager");
}

bool AjouteActionDifferee(const std::string& ligne) {
  std::FILE* fichier = std::fopen(CheminActionsDiffereesTemp().c_str(), "ab");
  if (fichier == nullptr) {
    std::fputs(kErreurListe, stderr);
    return false;
  }
  const std::string texte = ligne + "\n";
  const bool ecrit = std::fwrite(texte.data(), 1, texte.size(), fichier) == texte.size();
  return std::fclose(fichier) == 0 && ecrit;
}

void SupprimeActionsDiffereesTemp() {
  ::unlink(CheminActionsDiffereesTemp().c_str());
}

bool RestaureActionsDifferees() {
  SupprimeActionsDiffereesTemp();
  const std::string validees = CheminActionsDifferees();
  if (!plat::paths::FileExists(validees)) return true;
  std::FILE* source = std::fopen(validees.c_str(), "rb");
  if (source == nullptr) {
    std::fputs(kErreurListe, stderr);
    return false;
  }
  std::FILE* cible = std::fopen(CheminActionsDiffereesTemp().c_str(), "wb");
  if (cible == nullptr) {
    std::fputs(kErreurListeTemp, stderr);
    std::fclose(source);
    return false;
  }
  const bool ok = CopieFiltree(source, cible);
  std::fclose(source);
  const bool ferme = std::fclose(cible) == 0;
  return ok && ferme;
}

bool ValideActionsDifferees() {
  const std::string enAttente = CheminActionsDiffereesTemp();
  if (!plat::paths::FileExists(enAttente)) return true;
  std::FILE* source = std::fopen(enAttente.c_str(), "rb");
  if (source == nullptr) {
    std::fputs(kErreurListeTemp, stderr);
    return false;
  }
  // The recording service reads the committed list at any time: the new content is written
  // beside it and takes its place in one rename, so that it never sees a half-written list
  // and a failed write leaves the previous one.
  const std::string validees = CheminActionsDifferees();
  std::string temporaire = validees + ".XXXXXX";
  const int fd = ::mkostemp(temporaire.data(), O_CLOEXEC);
  std::FILE* cible = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
  if (cible == nullptr) {
    if (fd >= 0) {
      ::close(fd);
      ::unlink(temporaire.c_str());
    }
    std::fputs(kErreurListe, stderr);
    std::fclose(source);
    return false;
  }
  ::fchmod(fd, S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH);
  bool ok = false;
  try {
    ok = CopieFiltree(source, cible) && ::fsync(fd) == 0;
  } catch (...) {
    ok = false;
  }
  std::fclose(source);
  ok = std::fclose(cible) == 0 && ok;
  ok = ok && std::rename(temporaire.c_str(), validees.c_str()) == 0;
  if (!ok) {
    ::unlink(temporaire.c_str());
    return false;
  }
  SupprimeActionsDiffereesTemp();
  return true;
}
