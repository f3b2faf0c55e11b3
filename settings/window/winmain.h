// Start and end of the settings program: the command line, the single-instance rule, the
// preview's thread set for engine slot 0, the main window's message loop and the orderly end.
// The process-wide state every part of the program shares is in program_state.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "suite/records/camera.h"
#include "settings/window/modules_reglage.h"
#include "settings/window/program_state.h"

// --- Thread set of the preview (engine slot 0) ---
// One factory per thread kind. A kind whose module is not built into the program has no
// factory and is skipped, so that the analysis and display modules plug in when they come.
enum class TThreadApercu { RecupVideo, Analyse, AnaSimplifiee, Distrib, Affichage };
inline constexpr int kNbTypesThreadApercu = 5;
struct TFabriqueThreadApercu {
  // Creates the thread of the slot for the camera record (running; the acquisition thread
  // suspended, then at time-critical priority and resumed) and records it in the engine's
  // own table or reference.
  void (*Cree)(const TParamCamera& camera, std::int32_t slot) = nullptr;
  // Deletes it when it exists (the thread is asked to end and awaited) and clears the
  // engine's reference.
  void (*Detruit)(std::int32_t slot) = nullptr;
};
void EnregistreFabriqueApercu(TThreadApercu type, const TFabriqueThreadApercu& fabrique);
const TFabriqueThreadApercu& FabriqueApercu(TThreadApercu type);
// Registers the factories of the thread kinds this program holds (acquisition and
// distribution; the analysis, simplified-analysis and display modules add theirs here).
void InstalleFabriquesApercu();
// Start-up: the acquisition, analysis, simplified-analysis and distribution threads of slot 0
// on camera record 0 (a zeroed record when the table is empty), then the display thread.
void CreeThreadsApercu();
// End block: deletes distribution, display, analysis, simplified analysis and acquisition,
// in that order.
void DetruitThreadsApercu();

// The modules of the main window that this library holds: the immediate end of the process,
// the preview link's switch, the duplicate-count dialog, the tree's launchers, the skin
// editor's dialogs, the users page's language and the login dialog. No camera search at
// start (the pages' library has it).
TModulesReglage ModulesReglageProgramme();

// The program: the start-up in order, the main window's message loop and the end block; the
// main window is made with the modules given. Needs the application object (QApplication)
// already built. Always returns 0.
int WinMain(const std::string& ligneCommande, const std::vector<std::string>& arguments,
            TModulesReglage modules);
// End block: the stop flag under the data lock, the 1,000 ms wait, the threads deleted, the
// journal line "Fin application".
void FinWinMain();
// Releases the single-instance mutex (when the message loop has ended normally).
void LibereInstanceUnique();
