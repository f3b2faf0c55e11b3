#include "suite/history.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <mutex>
#include <new>
#include <string_view>
#include <vector>

#include "platform/datetime/datetime.h"
#include "platform/locks/named_mutex.h"
#include "platform/paths/fileio.h"
#include "platform/paths/paths.h"
#include "platform/text/format.h"
#include "suite/folders.h"
#include "suite/rotating_log.h"

std::atomic<std::uint32_t> AttenteVerrouHistorique{kAttenteVerrouHistorique};

namespace {

constexpr std::size_t kLongueurMaxChamp = 100;
constexpr std::size_t kBlocCopie = 10'000;

struct VerrouProgramme {
  std::function<std::int32_t()> verrou;
  std::function<void()> libere;
};

// Guards the lock pair and serialises the writers of this process: the engine threads of the
// settings program write events from several threads, and a lock pair plugged in by a program
// need not exclude the threads of its own process; two trims running at once would lose lines.
std::mutex& VerrouProcessus() {
  static std::mutex verrou;
  return verrou;
}

VerrouProgramme& Programme() {
  static VerrouProgramme programme;
  return programme;
}

// The named mutex of the default lock pair, opened on first use. The lock lives in a file of
// the runtime folder: a process whose runtime folder changed (tests give each installation its
// own) or a child made by fork (which shares its parent's open lock file, and so its lock)
// opens its own. Objects are never destroyed (not even at exit), since a thread may still
// hold or wait on one.
plat::NamedMutex* MutexHistorique() {
  struct Ouvert {
    pid_t processus;
    std::string dossier;
    std::unique_ptr<plat::NamedMutex> mutex;
  };
  static std::mutex garde;
  static std::vector<Ouvert>* ouverts = new std::vector<Ouvert>();
  const pid_t processus = getpid();
  const std::string dossier = plat::paths::RuntimeDir();
  std::lock_guard<std::mutex> verrou(garde);
  for (const Ouvert& o : *ouverts) {
    if (o.processus == processus && o.dossier == dossier) return o.mutex.get();
  }
  auto mutex = std::make_unique<plat::NamedMutex>(kNomVerrouHistorique);
  if (!mutex->Valid()) return nullptr;
  ouverts->push_back(Ouvert{processus, dossier, std::move(mutex)});
  return ouverts->back().mutex.get();
}

// What VerrouHistorique took, per thread, for LibereHistorique to release.
std::vector<plat::NamedMutex*>& PrisParCeFil() {
  thread_local std::vector<plat::NamedMutex*> pris;
  return pris;
}

// A text field: the caller's text cut to 100 characters, then TAB.
void AjouteChamp(std::string& ligne, const char* texte) {
  const std::string_view vue = texte != nullptr ? std::string_view(texte) : std::string_view();
  ligne.append(vue.substr(0, kLongueurMaxChamp));
  ligne.push_back('\t');
}

std::string Ligne(const char* evenement, char source, const char* utilisateur,
                  std::uint8_t genreEquipement, const char* equipement, const char* detail) {
  std::string ligne;
  ligne.reserve(440);
  AjouteChamp(ligne, plat::dt::FormatHistory(HorlogeDesLogs.load()()).c_str());
  AjouteChamp(ligne, evenement);
  ligne.push_back(source);
  ligne.push_back('\t');
  AjouteChamp(ligne, utilisateur);
  if (genreEquipement == 1) ligne.push_back('C');
  if (genreEquipement == 2) ligne.push_back('P');
  ligne.push_back('\t');
  AjouteChamp(ligne, equipement);
  AjouteChamp(ligne, detail);
  ligne.append("\r\n");
  return ligne;
}

// Restarts the history at the first line that begins within its last 450,000 bytes. The
// copy replaces the history only when it is complete; any failure leaves the history as
// written, untrimmed, for the next call to try again.
void Taille(off_t longueur) {
  const std::string nom = CheminHistorique();
  const std::string travail = CheminTravailHistorique();
  plat::io::UniqueFd historique(open(nom.c_str(), O_RDWR));
  if (!historique.ok()) return;
  plat::io::UniqueFd copie(open(travail.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0666));
  if (!copie.ok()) return;
  std::unique_ptr<char[]> bloc(new (std::nothrow) char[kBlocCopie]);
  if (!bloc) return;
  const off_t debut = longueur - TailleGardeeHistorique;
  if (debut <= 0 || lseek(historique.get(), debut, SEEK_SET) != debut) return;

  // Skip the rest of the line that straddles the start, up to its CR LF.
  char octet = 0;
  for (;;) {
    const ssize_t n = plat::io::ReadSome(historique.get(), &octet, 1);
    if (n < 0) return;
    if (n == 0 || octet == '\r') break;
  }
  if (octet == '\r') {
    const ssize_t n = plat::io::ReadSome(historique.get(), &octet, 1);
    if (n < 0) return;
    // A CR without its LF: the byte after it begins the next line and is kept.
    if (n == 1 && octet != '\n' && lseek(historique.get(), -1, SEEK_CUR) < 0) return;
  }

  for (;;) {
    const ssize_t n = plat::io::ReadSome(historique.get(), bloc.get(), kBlocCopie);
    if (n < 0) return;
    if (n == 0) break;
    if (!plat::io::WriteAll(copie.get(), bloc.get(), static_cast<std::size_t>(n))) return;
  }
  historique.Close();
  if (!copie.Close()) return;
  // The rename replaces the history in one step, so no reader ever finds it missing.
  plat::paths::RenameFile(travail, nom);
}

}  // namespace

std::string CheminHistorique() {
  return plat::paths::Local(
      plat::text::Format("%.200s\\historique.txt", Dossiers.RepDonnees.c_str()));
}

std::string CheminTravailHistorique() {
  return plat::paths::Local(plat::text::Format("%.200s\\journal.tmp", Dossiers.RepDonnees.c_str()));
}

std::int32_t VerrouHistorique() {
  plat::NamedMutex* mutex = MutexHistorique();
  if (mutex == nullptr) return -1;
  if (!plat::WaitTaken(mutex->Wait(AttenteVerrouHistorique))) return -1;
  PrisParCeFil().push_back(mutex);
  return 0;
}

void LibereHistorique() {
  std::vector<plat::NamedMutex*>& pris = PrisParCeFil();
  if (pris.empty()) return;
  plat::NamedMutex* mutex = pris.back();
  pris.pop_back();
  mutex->Release();
}

void DefinitVerrouHistorique(std::function<std::int32_t()> verrou, std::function<void()> libere) {
  std::lock_guard<std::mutex> garde(VerrouProcessus());
  Programme().verrou = std::move(verrou);
  Programme().libere = std::move(libere);
}

void BrancheVerrouHistoriqueNomme(plat::NamedMutex* mutex, std::uint32_t attenteMs) {
  if (mutex == nullptr) {
    DefinitVerrouHistorique({}, {});
    return;
  }
  DefinitVerrouHistorique(
      [mutex, attenteMs]() -> std::int32_t {
        return plat::WaitTaken(mutex->Wait(attenteMs)) ? 0 : -1;
      },
      [mutex]() { mutex->Release(); });
}

bool RemplaceHistorique(const std::string& fichier) {
  std::lock_guard<std::mutex> garde(VerrouProcessus());
  const VerrouProgramme& programme = Programme();
  const std::int32_t pris = programme.verrou ? programme.verrou() : VerrouHistorique();
  if (pris != 0) return false;
  const bool remplace = plat::paths::RenameFile(fichier, CheminHistorique());
  if (programme.libere) {
    programme.libere();
  } else {
    LibereHistorique();
  }
  return remplace;
}

void EcritHistorique(const char* evenement, char source, const char* utilisateur,
                     std::uint8_t genreEquipement, const char* equipement, const char* detail) {
  const std::string ligne =
      Ligne(evenement, source, utilisateur, genreEquipement, equipement, detail);

  std::lock_guard<std::mutex> garde(VerrouProcessus());
  const VerrouProgramme& programme = Programme();
  const std::int32_t pris = programme.verrou ? programme.verrou() : VerrouHistorique();
  if (pris != 0) return;
  {
    plat::io::UniqueFd historique(
        open(CheminHistorique().c_str(), O_RDWR | O_APPEND | O_CREAT, 0666));
    if (historique.ok()) {
      // The whole line in one write: another program appending at the same time never
      // splits it.
      plat::io::WriteAll(historique.get(), ligne.data(), ligne.size());
      const off_t longueur = lseek(historique.get(), 0, SEEK_END);
      historique.Close();
      if (longueur > TailleMaxHistorique) Taille(longueur);
    }
  }
  if (programme.libere) {
    programme.libere();
  } else {
    LibereHistorique();
  }
}
