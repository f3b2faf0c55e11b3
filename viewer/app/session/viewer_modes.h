// The viewer's process-wide modes and start values: the command-line words, the zone-client
// arguments, the folder paths, the display mode file and the copies of the recorder record
// that the start-up keeps for the whole run.
//
// The command line is the text after the program name, searched as one string: every word is
// a case-sensitive substring test ("MULTI" is found inside "MULTIPLE", "2" inside "192").
// ModeMulti and ModeZones (viewer/core/site_construction.h) and EtatIncrustations.ModeDirectX
// (viewer/core/overlay_data.h) are declared with the modules that read them first.
#pragma once

#include <cstdint>
#include <string>

#include "viewer/core/overlay_data.h"       // EtatIncrustations
#include "viewer/core/site_construction.h"  // ModeMulti, ModeZones

struct TModeleSites;

// The run's modes and start values, as the program starts with them: the command-line flags,
// the zone-client arguments and the copies of the recorder record. The start-up fills the one
// object, `Modes` (Modes.ModeDebug...), before any window or thread exists; a test starts from
// a fresh one (Modes = TModesViewer{}).
struct TModesViewer {
  // Mode flags, 0 at load.
  std::uint8_t MonitoringLocal = 0;   // "MONITORING_LOCAL": the viewer runs on the recorder
  std::uint8_t LectureLocale = 0;     // recordings read from this machine's disk
  std::uint8_t ClientZone = 0;        // ModeZones and a zone number above 0
  std::uint8_t PremierEcran = 0;      // outside zone-client mode: "1" and no "2"
  std::uint8_t SecondEcran = 0;       // outside zone-client mode: "2" anywhere
  std::uint8_t SansStockage = 0;      // "PAS_DE_STOCKAGE": no playback button
  std::uint8_t SansQuestion = 0;      // "DIRECT": no configuration-download question
  std::uint8_t ModeDebug = 0;         // "DEBUG": the diagnostic logs are written
  std::uint8_t SansAffichage = 0;     // "NOAFF": the display threads stay idle
  std::uint8_t ModeHeberge = 0;       // "HEBERGE": hosted mode
  std::uint8_t TransfertMinutes = 0;  // remote playback fetches whole minute files
  std::uint8_t EncodageMP4Adsl = 0;   // slow-link live requests ask for MPEG-4

  // Zone-client arguments (ZONES mode only; empty or 0 otherwise).
  char NomZoneClient[21] = "";
  std::int32_t NumeroZoneClient = 0;
  char DroitsZoneClient[101] = "";  // one "0" or "1" per camera right
  std::int32_t MasqueDroitsZoneClient = 0;

  // Copies of the recorder record, kept only when the whole record was read (0 otherwise).
  std::int32_t PortVideo = 0;                  // offset 2747
  std::int32_t PortEnvoiAlarmeMonitoring = 0;  // 2751, UDP
  char AdresseServeurAlarmes[21] = "";         // 2755
  std::int32_t PortServeurAlarmes = 0;         // 2795
  std::int32_t PortAlarmeNetIO = 0;            // 2799
  std::int32_t PortAlarmeCamera = 0;           // 2803
  std::int32_t PortConfig = 0;                 // 2807, UDP
  std::int32_t PortCaissesLeo = 0;             // 2815
};
extern TModesViewer Modes;

// Applies the command line to the flags above (steps a to e) and reads the zone-client
// arguments in ZONES mode, allocating the zone table there (a failed allocation shows
// "Erreur M\xE9moire" and goes on without a table).
void LitLigneCommandeViewer(TModeleSites& sites, const std::string& ligne);
// The zone-client fields that follow "ZONES" (only the zone arguments and ClientZone).
void LitArgumentsZoneClient(const std::string& ligne);

// The folder paths of the viewer, built from the program folder; the map-button folder is
// created when missing. RepExe, RepDonnees, RepDevices, RepMessages, RepPlans, RepConsignes
// and RepBoutons of suite/folders.h receive them in local form.
void ConstruitRepertoiresViewer();
// Creates RepExe, RepDonnees, RepPlans and RepConsignes when missing (one level each,
// failures ignored).
void CreeRepertoiresViewer();

// Local path of the display mode file "kp9_directx.ini" of the program folder.
std::string CheminChoixDirectX();
// Reads the file's first byte as one decimal digit: true with mode = (digit != 0) when the
// file exists and its first byte can be read (a byte that is no digit reads as 0); false
// (mode untouched) otherwise.
bool LitChoixDirectX(std::uint8_t& mode);

// Reads "enregistreurs_v1.dat" of RepDonnees and keeps the copies above (and
// EncodageMP4Adsl, TransfertMinutes) when the whole 7,815-byte record is read; true then.
bool LitCopiesEnregistreur();

// Creates or truncates a small file of this machine (read and write permission) and writes
// the bytes; false when it cannot be written.
bool EcritFichierOctets(const std::string& cheminLocal, const std::string& octets);
// The first byte of a file; false when the file cannot be opened or is empty.
bool LitPremierOctet(const std::string& cheminLocal, char& octet);
