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
// Saves every table, commits the deferred folder actions and refreshes the general file;
// does nothing (and succeeds) while no administrator is logged in. One box "Initialisation"
// lists the failures. True when nothing failed.
bool SauveTousParametres();
