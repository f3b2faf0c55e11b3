// Life cycle of the configuration store: loading every record table at start, repairing the
// references between tables, saving every table on request and refreshing the camera list
// shared by the recorders of an installation (the general file).
//
// Everything runs on the settings program's main thread.
#pragma once

#include <cstdint>

// Wait, in milliseconds, between the replacement of the general file and the deletion of
// the work file "temp.csv" (500; tests set 0).
extern std::int32_t AttenteFichierGeneralMs;

// Start-up: clears ConfigModifiee, loads everything (false: the program must end), repairs
// the references (a box tells when something was corrected) and rebuilds the pending
// deferred-action list.
bool InitialiseParametres();
// Runs every loader and the picture backup even after a failure; one box "Initialisation"
// lists the failures. True when all succeeded.
bool ChargeTousParametres();
// Clears or removes every id that names nothing (cameras, devices, maps, recorders,
// recipients); journals the corrections and sets ConfigModifiee. True when nothing needed a
// correction.
bool ControleIntegrite();

// Outcome of a save-all. A save refused because no administrator is logged in wrote
// nothing: the caller must neither report it as done nor act as after a save (clear the
// modified flag, take the picture backup, rebuild the pending actions, send "Reload").
enum class TResultatSauvegarde {
  Sauvegardee,        // every table written, nothing failed
  Echec,              // something failed; the box "Initialisation" listed it
  SansAdministrateur  // nothing written, no box: no administrator is logged in
};

// Saves every table, commits the deferred folder actions and refreshes the general file
// while an administrator is logged in. One box "Initialisation" lists the failures.
TResultatSauvegarde SauveTousParametres();
