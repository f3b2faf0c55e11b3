/*
 * Copies the cameras' .ref and .bmp pictures from the data folder to a backup folder, and puts
 * them back. A save empties the backup folder, walks the camera table and writes the name of each
 * picture it copied to index.lst. A restore goes by that list alone and not by the table, so it
 * brings back the pictures of the cameras known at the last save. Both directions replace their
 * targets through the same copy routine.
 */
#include "suite/image_backup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/paths/paths.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/folders.h"
#include "suite/records/camera.h"
#include "suite/records/record_file.h"
#include "suite/text_helpers.h"
#include "suite/traces.h"

namespace {

constexpr std::size_t kLongueurMaxChemin = 255;

std::string Chemin(const std::string& dossier, const std::string& nom) {
  return plat::paths::Local(plat::text::Format("%s\\%s", dossier.c_str(), nom.c_str()));
}

// A name read from the list, cleaned like the names the backup writes; "." and ".." (which
// no label with an extension can give) name no picture.
std::string NomListe(const std::string& ligne) {
  std::string nom = NomFichierValide(ligne);
  if (nom == "." || nom == "..") nom.clear();
  return nom;
}

// Copies a file over another through a temporary file of the target's folder, so that a
// failed copy leaves the previous target whole.
bool CopieFichier(const std::string& source, const std::string& cible) {
  const int entree = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (entree < 0) return false;
  struct stat etat;
  // A folder also opens read-only, so the type is checked on the open descriptor.
  if (::fstat(entree, &etat) != 0 || !S_ISREG(etat.st_mode)) {
    ::close(entree);
    return false;
  }
  // mkostemp writes the real name over the X's, which the rename and the unlink below rely on.
  std::string temporaire = cible + ".XXXXXX";
  const int sortie = ::mkostemp(temporaire.data(), O_CLOEXEC);
  if (sortie < 0) {
    ::close(entree);
    return false;
  }
  ::fchmod(sortie, etat.st_mode & 0777);
  bool ok = true;
  char tampon[65536];
  for (;;) {
    // A short count alone does not tell the end of the file from a failed read, so errno is
    // cleared first and saved before the write can change it.
    errno = 0;
    const std::size_t lu = LitBloc(entree, tampon, sizeof tampon);
    const int erreurLecture = errno;
    if (lu > 0 && !EcritBloc(sortie, tampon, lu)) {
      ok = false;
      break;
    }
    // A file of 70,000 bytes takes a full block of 65,536, then 4,464, which ends the loop; one of
    // exactly 65,536 needs a second pass that reads 0.
    if (lu < sizeof tampon) {
      ok = erreurLecture == 0;  // the end of the file, or a failed read
      break;
    }
  }
  ::close(entree);
  // The close stands before "&& ok" so that it runs even after a failed copy.
  ok = ::close(sortie) == 0 && ok;
  ok = ok && std::rename(temporaire.c_str(), cible.c_str()) == 0;
  if (!ok) ::unlink(temporaire.c_str());
  return ok;
}

}  // namespace

std::string NomImageCamera(std::string_view libelle, std::string_view extension) {
  return NomFichierValide(std::string(libelle)) + std::string(extension);
}

std::string CheminListeBackupImages() {
  std::string chemin = plat::text::Format("%s\\index.lst", Dossiers.RepBackupImages.c_str());
  // The cut counts the path as formatted, before its conversion to local form.
  if (chemin.size() > kLongueurMaxChemin) chemin.resize(kLongueurMaxChemin);
  return plat::paths::Local(chemin);
}

void VideBackupImages() {
  namespace fs = std::filesystem;
  std::error_code erreur;
  for (fs::directory_iterator it(plat::paths::Local(Dossiers.RepBackupImages), erreur), fin;
       !erreur && it != fin; it.increment(erreur)) {
    if (it->is_directory(erreur)) continue;
    const std::string extension = plat::text::LowerCase(it->path().extension().string());
    // The old list goes with the pictures; subfolders and files with other extensions stay.
    if (extension == ".bmp" || extension == ".ref" || extension == ".lst") {
      std::error_code ignore;
      fs::remove(it->path(), ignore);
    }
  }
}

bool SauveBackupImages() {
  if (!plat::paths::DirectoryExists(Dossiers.RepBackupImages))
    plat::paths::CreateDir(Dossiers.RepBackupImages);
  // Must come before the list is opened, since it deletes index.lst too.
  VideBackupImages();
  std::FILE* liste = std::fopen(CheminListeBackupImages().c_str(), "wb");
  if (liste == nullptr) {
    std::fputs(
        "Impossible de cr\xE9"
        "er la liste des backups de fichiers images.\n",
        stderr);
    return false;
  }
  // Keeps the loop inside ParamCameras: a count of -1 gives 0, one above the maximum gives
  // kNbMaxCameras.
  const int nombre =
      TableCameras.NbCameras < 0
          ? 0
          : (TableCameras.NbCameras > kNbMaxCameras ? kNbMaxCameras : TableCameras.NbCameras);
  for (int k = 0; k < nombre; ++k) {
    const std::string libelle = plat::text::FieldText(TableCameras.ParamCameras[k].Libelle);
    for (const char* extension : {".ref", ".bmp"}) {
      const std::string nom = NomImageCamera(libelle, extension);
      const std::string source = Chemin(Dossiers.RepDonnees, nom);
      if (!plat::paths::FileExists(source)) continue;
      // A name is listed only once its copy is in place.
      if (!CopieFichier(source, Chemin(Dossiers.RepBackupImages, nom))) continue;
      const std::string ligne = nom + "\n";
      std::fwrite(ligne.data(), 1, ligne.size(), liste);
    }
  }
  std::fclose(liste);
  return true;
}

bool RestaureBackupImages() {
  std::FILE* liste = std::fopen(CheminListeBackupImages().c_str(), "rb");
  if (liste == nullptr) {
    std::fputs("Impossible d'ouvrir la liste des backups de fichiers images.\n", stderr);
    return false;
  }
  std::string ligne;
  for (int c = 0; c != EOF;) {
    ligne.clear();
    while ((c = std::fgetc(liste)) != EOF && c != '\n') ligne.push_back(static_cast<char>(c));
    // Ends the loop after a final LF; a last line without LF is still handled, then c stops the
    // loop.
    if (c == EOF && ligne.empty()) break;
    if (!ligne.empty() && ligne.back() == '\r') ligne.pop_back();
    const std::string nom = NomListe(ligne);
    const std::string source = Chemin(Dossiers.RepBackupImages, nom);
    // A bad entry is traced and the following ones are still restored, so true means only that the
    // list was opened.
    if (nom.empty() || !plat::paths::FileExists(source) ||
        !CopieFichier(source, Chemin(Dossiers.RepDonnees, nom))) {
      EcritTrace("erreur restauration image");
    }
  }
  std::fclose(liste);
  return true;
}
