// Start and end of the settings program: the command line, the single-instance rule, the
// process-wide state every part of the program shares, the preview's thread set for engine
// slot 0, the main window's message loop and the orderly end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "settings/common/records/camera.h"

// 1 when the raw command line holds "LIMITEE" (restricted remote administration).
extern bool ModeLimitee;
// Id of the registered window message "OrvaleKp9WM_ZOROVIDI_GETFOCUS".
extern std::uint32_t MsgZorovidiGetFocus;
// The command-line arguments after the program name (the login and the stored password are
// the first two).
extern std::vector<std::string> ArgumentsLigneCommande;

// Registers "OrvaleKp9WM_ZOROVIDI_GETFOCUS", keeps its id in MsgZorovidiGetFocus and returns
// it.
std::uint32_t EnregistreMessageFocus();
// Posts MsgZorovidiGetFocus (both parameters 0) to every top-level window of every program;
// the number of windows reached.
int DiffuseMessageFocus();

// Waits of the start-up, the main window and the end, in milliseconds; tests shorten them.
struct TDelaisZorovidi {
  int AttenteFin = 1000;        // end block: the stop flag held under the data lock
  int AttenteEnvoi = 1000;      // "Envoyer": between the save and "Reload"
  int AttenteFermeture = 1000;  // close: after the save, and after setting the stop flag
  int FermetureAuto = 250;      // TimerAutoClose
};
extern TDelaisZorovidi DelaisZorovidi;
void Attente(int ms);

// Ends the process at once with the exit code (the close with an administrator logged in:
// neither the window's close handlers nor the end block run). Tests replace it; when it
// returns, the window stays open.
extern void (*TermineProcessus)(int code);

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

// The program: the start-up in order, the main window's message loop and the end block.
// Needs the application object (QApplication) already built. Always returns 0.
int WinMain(const std::string& ligneCommande, const std::vector<std::string>& arguments);
// End block: the stop flag under the data lock, the 1,000 ms wait, the threads deleted, the
// journal line "Fin application".
void FinWinMain();
// Releases the single-instance mutex (when the message loop has ended normally).
void LibereInstanceUnique();
