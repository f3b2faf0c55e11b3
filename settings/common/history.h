// The installation's event history, historique.txt in the data folder.
//
// One line per event: seven fields, each followed by a TAB, the seventh included, then CR LF:
// date-time "dd/mm/yyyy hh:nn:ss", event label, source letter ("E" engine, "V" viewer), user,
// equipment kind ("C" for 1, "P" for 2, empty otherwise), equipment label and detail; texts
// are cut to 100 characters. When the file grows past TailleMaxHistorique it restarts at the
// first line that begins within its last 450,000 bytes, through "journal.tmp". The history
// viewer reads this file: the layout is binding. Failures are silent.
//
// The writer brackets its file work with the calling program's lock pair. In the settings
// program that is VerrouHistorique / LibereHistorique; the viewer plugs in its own pair on the
// machine-wide named mutex with DefinitVerrouHistorique or BrancheVerrouHistoriqueNomme.
// Calls of one process are serialised as well, whatever the lock pair.
#pragma once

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

// The settings program's history lock pair: the lock takes nothing and returns 0 (held).
std::int32_t VerrouHistorique();
void LibereHistorique();

// Replaces the lock pair EcritHistorique uses: verrou returns 0 when the lock is held, any
// other value makes the writer skip the event without calling libere. Empty functions restore
// VerrouHistorique / LibereHistorique. Called at start, before any thread writes.
void DefinitVerrouHistorique(std::function<std::int32_t()> verrou, std::function<void()> libere);

// Lock pair on a named mutex with a bounded wait: signalled or abandoned counts as held; a
// time-out or a failed wait skips the event. A null mutex restores the settings program's
// pair. The mutex must outlive every later call of EcritHistorique.
void BrancheVerrouHistoriqueNomme(plat::NamedMutex* mutex, std::uint32_t attenteMs = 2500);
