#include "settings/common/passwords.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <string>
#include <vector>

#include "platform/paths/paths.h"
#include "platform/text/format.h"
#include "settings/common/folders.h"
#include "settings/common/records/record_file.h"
#include "settings/common/records/user.h"

// Fixed once and for all: records already written by any program of the system depend on it.
const std::uint8_t TableMotDePasse[kTailleChampMotDePasse] = {
    0x5A, 0x13, 0xC7, 0x2E, 0x91, 0x4B, 0xE8, 0x06, 0x7D, 0xB2, 0x39,
    0xF4, 0x68, 0x1F, 0xA5, 0x52, 0xD9, 0x0C, 0x87, 0x3E, 0x00};

void ChiffreMotDePasse(const char* source, char* destination) {
  for (int i = 0; i < kTailleChampMotDePasse; ++i) {
    destination[i] = static_cast<char>(static_cast<std::uint8_t>(source[i]) + TableMotDePasse[i]);
  }
  destination[kTailleChampMotDePasse - 1] = 0;
}

void DechiffreMotDePasse(const char* source, char* destination) {
  for (int i = 0; i < kTailleChampMotDePasse; ++i) {
    destination[i] = static_cast<char>(static_cast<std::uint8_t>(source[i]) - TableMotDePasse[i]);
  }
  destination[kTailleChampMotDePasse - 1] = 0;
}

namespace {

constexpr std::size_t kTailleUtilisateur = sizeof(TParamUtilisateur);
constexpr std::size_t kOffsetMotDePasse = offsetof(TParamUtilisateur, MotDePasse);
constexpr std::size_t kOffsetMarqueurChiffre = offsetof(TParamUtilisateur, MotDePasseChiffre);

}  // namespace

void ConvertitMotsDePasse() {
  const std::string cheminUtilisateurs = plat::paths::Local(
      plat::text::Format("%.200s\\%.80s", RepDonnees.c_str(), "utilisateurs_v1.dat"));
  const std::string cheminTravail =
      plat::paths::Local(plat::text::Format("%.200s\\tmp.tmp", RepDonnees.c_str()));

  // The users file and its converted copy hold the passwords: owner only when created, and
  // the copy that replaces the file takes the file's mode without access for others.
  const int utilisateurs =
      ::open(cheminUtilisateurs.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (utilisateurs < 0) return;
  ::unlink(cheminTravail.c_str());
  const int travail =
      ::open(cheminTravail.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (travail < 0) {
    ::close(utilisateurs);
    return;
  }
  ::fchmod(travail, ModeFichierPrive(cheminUtilisateurs));

  bool modifie = false;
  bool ecritureRatee = false;
  std::vector<char> record(kTailleUtilisateur);
  while (LitBloc(utilisateurs, record.data(), record.size()) == record.size()) {
    if (record[kOffsetMarqueurChiffre] == 0) {
      ChiffreMotDePasse(&record[kOffsetMotDePasse], &record[kOffsetMotDePasse]);
      record[kOffsetMarqueurChiffre] = 1;
      modifie = true;
    }
    if (!EcritBloc(travail, record.data(), record.size())) {
      ecritureRatee = true;
      break;
    }
  }
  // The converted copy replaces the users file only once it is complete on disk; the rename
  // swaps it in at once, so the users file is never missing nor half written.
  if (modifie && !ecritureRatee && ::fsync(travail) != 0) ecritureRatee = true;
  ::close(utilisateurs);
  ::close(travail);
  if (modifie && !ecritureRatee &&
      ::rename(cheminTravail.c_str(), cheminUtilisateurs.c_str()) == 0) {
    return;
  }
  ::unlink(cheminTravail.c_str());
}
