// The viewer's locks and the local address list.
//
// Every piece of data the main thread shares with the worker threads goes through one of five
// lock pairs: the 101 channel locks (of the channel set, channel_set.h), the
// journal lock around the history file (the machine-wide named mutex "JNL_ORVALEKP9", shared
// by every viewer process), the global lock (playback cursor, speed, ArretGeneral), the
// DirectX hand-off lock and the talk-back lock.
//
// Calling rule, the same for every pair: Verrou... returns 0 when the lock is held, and the
// caller then does its work and calls the matching Libere...; -1 (bad channel, lock not
// created, time-out, failed wait) means the caller skips the guarded work and releases
// nothing. An abandoned named mutex (its holder died) counts as taken.
//
// The locks are created by the start-up before any thread or window exists and closed by its
// tail after every thread has ended; a lock that could not be created stays absent and every
// Verrou... on it returns -1.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class TJeuVoies;

inline constexpr const char* kNomVerrouJournal = "JNL_ORVALEKP9";
inline constexpr const char* kNomSemaphoreViewer = "SEM_ORVALEKP9";

// Longest waits of the journal, global, DirectX and talk locks, in milliseconds (the channel
// locks' is TJeuVoies::AttenteVerrou). Tests and the player shorten them.
struct TAttentesVerrous {
  std::atomic<std::uint32_t> Journal{2500};
  std::atomic<std::uint32_t> Global{500};
  std::atomic<std::uint32_t> DirectX{500};
  std::atomic<std::uint32_t> Parler{2500};
};
extern TAttentesVerrous AttentesVerrous;

// Creation, one lock at a time so that the start-up can report each failure in its own
// words; each returns false when the lock could not be created (it then stays absent).
// Creating a lock that exists already keeps the existing one and returns true.
// Also plugs VerrouJournal / LibereJournal into the history writer.
bool CreeVerrouJournal();
// "SEM_ORVALEKP9": created at start and closed at the end; nobody waits on it, and it does not
// keep a second viewer from starting.
bool CreeSemaphoreViewer();
bool CreeVerrouGlobal();
bool CreeVerrouDirectX();
bool CreeVerrouParler();

// Closes every lock (journal, "SEM_ORVALEKP9", global, DirectX, talk, then the channel locks
// of the channel set handed), leaving them all absent; the history writer gets its default
// lock pair back first. Only once no thread uses the locks any more.
void FermeVerrous(TJeuVoies& voies);

std::int32_t VerrouJournal();
void LibereJournal();
std::int32_t VerrouGlobal();
void LibereGlobal();
std::int32_t VerrouDirectX();
void LibereDirectX();
std::int32_t VerrouParler();
void LibereParler();

// Trace routine handed to the ticket playback: writes nothing.
void TraceVide(const char* message);

// Local address list, filled once at start by LitAdressesLocales.
inline constexpr int kNbMaxAdressesLocales = 10;
struct TAdressesMachine {
  char AdresseLocale[21] = "";                           // first address, dotted
  char AdressesLocales[kNbMaxAdressesLocales][21] = {};  // in the resolver's order
  std::int32_t NbAdressesLocales = 0;                    // 0..10
};
extern TAdressesMachine AdressesMachine;

// Lists the local machine's IPv4 addresses: those the host name resolves to, in the resolver's
// order, at most 10, into AdressesMachine; AdresseLocale takes the first. A host name that
// does not resolve leaves the list empty and AdresseLocale as it was. Returns 0.
std::int32_t LitAdressesLocales();

// The filling rule of LitAdressesLocales over a given resolver list (dotted texts).
void RemplitAdressesLocales(const std::vector<std::string>& resolues);

// Whether the recorder named by this address, as typed in its record, runs on this machine,
// so that the viewer reads its recordings straight from the disk: the address is
// AdresseLocale (the host name's first address), or a loopback address (127.0.0.0/8), which
// can only name this machine: on Debian the host name resolves to 127.0.1.1, so the
// recorder of this machine is usually named 127.0.0.1, an address the resolver never gives.
// A name ("localhost") or another address of the list does not count: the text is compared
// before any resolution. An empty text names no machine.
bool EstAdresseDeCetteMachine(const char* adresse);
