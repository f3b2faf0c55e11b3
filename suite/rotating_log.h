// Rotating diagnostic logs of the engine threads, the viewer's channels and the camera stream
// library.
//
// Every log follows one routine: append "dd/mm/yyyy hh:nn:ss", a blank, the text whole and
// CR LF to the file named by a printf pattern and a number in the current folder; when the
// file is longer than its threshold after the write, keep only its newest bytes, copied in
// blocks through the file of the same name with ".tmp". Each log has a module switch, off at
// start; nothing in the system switches one on, except that three of the viewer's logs are
// also written while the viewer runs with "DEBUG". Nothing reads these files: failures are
// silent.
//
// A log is described once by a RegleLogTournant; thread classes call EcritLogTournant with
// their rule, their switch and their number, and the free loggers below are thin wrappers.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/datetime/datetime.h"

struct RegleLogTournant {
  // printf pattern of the log in the system's form, relative to the current folder
  // (".\Trace%d.log"); it takes one int, or none (".\Magneto.log"). It ends with ".log".
  const char* motif;
  // Trim when the file is longer than this after a write...
  std::int64_t seuil = 1'500'000;
  // ...keeping its last bytes, copied in blocks of this size (garde is a multiple of bloc).
  std::int64_t garde = 1'000'000;
  std::int32_t bloc = 100'000;
  // False for the camera stream library's log: the line is the text and CR LF only.
  bool horodate = true;
};

// The logs of the system.
// Settings program (members of the engine thread classes).
inline constexpr RegleLogTournant kLogAnalyse{".\\Trace%d.log"};  // also the simplified analysis
inline constexpr RegleLogTournant kLogRecupVideo{".\\Dialog%d.log"};
inline constexpr RegleLogTournant kLogRecupAudio{".\\RecupAudio%d.log"};
inline constexpr RegleLogTournant kLogRecupAxis{".\\RecupAxis%d.log"};
// Viewer.
inline constexpr RegleLogTournant kLogRedirorurazur{".\\Redirorurazur%d.log"};
inline constexpr RegleLogTournant kLogMonitor{".\\Monitor%d.log"};
inline constexpr RegleLogTournant kLogMagnetoVoie{".\\Magneto%d.log"};
inline constexpr RegleLogTournant kLogDecodeClient{".\\DecodeClient%d.log"};
inline constexpr RegleLogTournant kLogMagnetoSon{".\\MagnetoSon%d.log"};
inline constexpr RegleLogTournant kLogRecup{".\\Recup%d.log"};
inline constexpr RegleLogTournant kLogMagnetoADSL{".\\MagnetoADSL%d.log"};
// Audio output logs of the viewer and of the player: smaller limits.
inline constexpr RegleLogTournant kLogAudio{".\\Audio-%d.log", 150'000, 100'000, 10'000};
// Player.
inline constexpr RegleLogTournant kLogMagneto{".\\Magneto.log"};
// Camera stream library: no time stamp.
inline constexpr RegleLogTournant kLogAxis{".\\TovAxis%d.log", 1'500'000, 1'000'000, 100'000,
                                           false};

// Appends one line to the log of this rule and number when actif is true (nothing is touched
// otherwise), then trims it. Never reports a failure. Calls of one process are serialised,
// so several threads may share one log (the viewer's general log, number 0).
void EcritLogTournant(const RegleLogTournant& regle, bool actif, int numero,
                      std::string_view texte);

// Local path of the log of a rule and number ("./Trace3.log"), and of its trimming work file.
std::string CheminLogTournant(const RegleLogTournant& regle, int numero);
std::string CheminTmpLogTournant(const RegleLogTournant& regle, int numero);

// Module switches, off at start; nothing in the system sets them (a developer may, to
// diagnose). The engine threads of the settings program use LogActifZorovidi.
extern std::atomic<bool> LogActifZorovidi;
extern std::atomic<bool> LogActifRedirorurazur;  // every log of the viewer
extern std::atomic<bool> LogActifLecteur;        // the player's logs
extern std::atomic<bool> LogActifAxis;           // the camera stream library's log
// The viewer's "DEBUG" flag as its logs see it: the viewer's start-up sets it together with
// its own ModeDebug. It switches on the general, playback and decoding logs only.
extern std::atomic<bool> ModeDebugLogs;

// The viewer's general log (numero 0) and per-channel logs.
void EcritLogRedirorurazur(std::string_view texte, int numero);
// The viewer's playback log of one channel.
void EcritLogMagnetoVoie(int voie, std::string_view texte);
// The viewer's decoding log of one channel.
void EcritLogDecodeClient(int voie, std::string_view texte);
// The player's playback log (".\Magneto.log", no number).
void EcritLogMagneto(std::string_view texte);
// The camera stream library's log of one library slot.
void EcritLogAxis(std::string_view texte, int slot);

// Clock of the log and history lines (local time); tests replace it.
using HorlogeLogs = plat::dt::TDateTime (*)();
extern std::atomic<HorlogeLogs> HorlogeDesLogs;
