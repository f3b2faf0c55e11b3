// The installation's event history, historique.txt in the data folder.
//
// One line per event: seven fields, each followed by a TAB, the seventh included, then CR LF:
// date-time "dd/mm/yyyy hh:nn:ss", event label, source letter ("E" engine, "V" viewer), user,
// equipment kind ("C" for 1, "P" for 2, empty otherwise), equipment label and detail; texts
// are cut to 100 characters. When the file grows past TailleMaxHistorique it restarts at the
// first line that begins within its last 450,000 bytes, through "journal.tmp". The history
// viewer reads this file: the layout is binding. Failures are silent.
//
// Every program that writes the file goes through this one writer, and every writer takes the
// same machine-wide lock, the named mutex "JNL_ORVALEKP9", with the same bounded wait: the
// settings program's engine threads and the viewer append to the same file from different
// processes, and a trim in one of them while the other appends would lose lines. The default
// lock pair is VerrouHistorique / LibereHistorique; the viewer plugs in its own pair on that
// same mutex (its journal lock) with DefinitVerrouHistorique. Calls of one process are
// serialised as well, whatever the lock pair.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace plat {
class NamedMutex;
}

inline constexpr std::int32_t TailleMaxHistorique = 500'000;
// Bytes kept by a trim, counted back from the end (the newest part of the file).
inline constexpr std::int32_t TailleGardeeHistorique = TailleMaxHistorique - 50'000;

// Local paths of the history file and of its trimming work file (RepDonnees cut to 200
// characters).
std::string CheminHistorique();
std::string CheminTravailHistorique();

// Appends one event line. A null text is written as an empty field.
void EcritHistorique(const char* evenement, char source, const char* utilisateur,
                     std::uint8_t genreEquipement, const char* equipement, const char* detail);

// Replaces the whole history by another file (moved into place, as a history downloaded from
// the recorder is), under the same locks as EcritHistorique, so that no program appends to or
// trims the old file meanwhile. False, with nothing changed, when the lock is not taken or the
// move fails.
bool RemplaceHistorique(const std::string& fichier);

// The machine-wide lock around the history file and its longest wait in milliseconds (2,500,
// the wait of the viewer's journal lock on the same mutex). Tests shorten the wait.
inline constexpr const char* kNomVerrouHistorique = "JNL_ORVALEKP9";
inline constexpr std::uint32_t kAttenteVerrouHistorique = 2500;
extern std::atomic<std::uint32_t> AttenteVerrouHistorique;

// The default history lock pair, the settings program's: VerrouHistorique takes the named
// mutex kNomVerrouHistorique within AttenteVerrouHistorique and returns 0 when it holds it
// (an abandoned mutex, whose holder died, counts as held); -1 after a time-out or when the
// lock cannot be opened, and the caller then skips its work and does not release.
// LibereHistorique releases what the calling thread's last successful VerrouHistorique took.
std::int32_t VerrouHistorique();
void LibereHistorique();

// Replaces the lock pair EcritHistorique uses: verrou returns 0 when the lock is held, any
// other value makes the writer skip the event without calling libere. Empty functions restore
// VerrouHistorique / LibereHistorique. Called at start, before any thread writes. A pair that
// does not take kNomVerrouHistorique gives up the exclusion with the other programs.
void DefinitVerrouHistorique(std::function<std::int32_t()> verrou, std::function<void()> libere);

// Lock pair on a named mutex with a bounded wait: signalled or abandoned counts as held; a
// time-out or a failed wait skips the event. A null mutex restores the default pair. The
// mutex must outlive every later call of EcritHistorique.
void BrancheVerrouHistoriqueNomme(plat::NamedMutex* mutex,
                                  std::uint32_t attenteMs = kAttenteVerrouHistorique);
