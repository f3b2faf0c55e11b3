#include "suite/rotating_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <mutex>
#include <new>

#include "platform/paths/fileio.h"
#include "platform/paths/paths.h"
#include "platform/text/format.h"

std::atomic<bool> LogActifZorovidi{false};
std::atomic<bool> LogActifRedirorurazur{false};
std::atomic<bool> LogActifLecteur{false};
std::atomic<bool> LogActifAxis{false};
std::atomic<bool> ModeDebugLogs{false};
std::atomic<HorlogeLogs> HorlogeDesLogs{&plat::dt::Now};

namespace {

// One writer at a time in the process: lines of threads sharing a log stay whole, and a trim
// never runs while another thread appends to the same file.
std::mutex& VerrouLogs() {
  static std::mutex verrou;
  return verrou;
}

// Keeps the last regle.garde bytes of a log of 'longueur' bytes. The kept part starts at an
// arbitrary byte. The copy replaces the log only when it is complete, so a failed trim
// leaves the log as it was (a later call trims it).
void Taille(const RegleLogTournant& regle, const std::string& nom, const std::string& tmp,
            off_t longueur) {
  plat::io::UniqueFd log(open(nom.c_str(), O_RDWR));
  if (!log.ok()) return;
  plat::io::UniqueFd travail(open(tmp.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0666));
  if (!travail.ok()) return;
  std::unique_ptr<char[]> bloc(new (std::nothrow) char[static_cast<std::size_t>(regle.bloc)]);
  if (!bloc) return;
  const off_t debut = longueur - static_cast<off_t>(regle.garde);
  if (debut < 0 || lseek(log.get(), debut, SEEK_SET) != debut) return;
  const std::int64_t nbBlocs = regle.garde / regle.bloc;
  for (std::int64_t i = 0; i < nbBlocs; ++i) {
    bool erreur = false;
    const std::size_t lu =
        plat::io::ReadFull(log.get(), bloc.get(), static_cast<std::size_t>(regle.bloc), &erreur);
    if (erreur) return;
    if (lu < static_cast<std::size_t>(regle.bloc)) break;
    if (!plat::io::WriteAll(travail.get(), bloc.get(), static_cast<std::size_t>(lu))) return;
  }
  log.Close();
  if (!travail.Close()) return;
  // The rename replaces the log in one step: there is no moment without a log.
  plat::paths::RenameFile(tmp, nom);
}

}  // namespace

std::string CheminLogTournant(const RegleLogTournant& regle, int numero) {
  return plat::paths::Local(plat::text::Format(regle.motif, numero));
}

std::string CheminTmpLogTournant(const RegleLogTournant& regle, int numero) {
  return plat::paths::ChangeFileExt(CheminLogTournant(regle, numero), ".tmp");
}

void EcritLogTournant(const RegleLogTournant& regle, bool actif, int numero,
                      std::string_view texte) {
  if (!actif) return;
  const std::string nom = CheminLogTournant(regle, numero);
  std::string ligne;
  if (regle.horodate) {
    ligne = plat::text::Format("%.300s ", plat::dt::FormatHistory(HorlogeDesLogs.load()()).c_str());
  }
  ligne.append(texte);
  ligne.append("\r\n");

  std::lock_guard<std::mutex> garde(VerrouLogs());
  plat::io::UniqueFd log(open(nom.c_str(), O_RDWR | O_APPEND | O_CREAT, 0666));
  if (!log.ok()) return;
  // One write of the whole line: a line is never left half written next to another.
  plat::io::WriteAll(log.get(), ligne.data(), ligne.size());
  const off_t longueur = lseek(log.get(), 0, SEEK_END);
  log.Close();
  if (longueur <= static_cast<off_t>(regle.seuil)) return;
  Taille(regle, nom, CheminTmpLogTournant(regle, numero), longueur);
}

void EcritLogRedirorurazur(std::string_view texte, int numero) {
  EcritLogTournant(kLogRedirorurazur, LogActifRedirorurazur || ModeDebugLogs, numero, texte);
}

void EcritLogMagnetoVoie(int voie, std::string_view texte) {
  EcritLogTournant(kLogMagnetoVoie, LogActifRedirorurazur || ModeDebugLogs, voie, texte);
}

void EcritLogDecodeClient(int voie, std::string_view texte) {
  EcritLogTournant(kLogDecodeClient, LogActifRedirorurazur || ModeDebugLogs, voie, texte);
}

void EcritLogMagneto(std::string_view texte) {
  EcritLogTournant(kLogMagneto, LogActifLecteur, 0, texte);
}

void EcritLogAxis(std::string_view texte, int slot) {
  EcritLogTournant(kLogAxis, LogActifAxis, slot, texte);
}
