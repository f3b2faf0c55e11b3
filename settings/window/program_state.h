// Process-wide state of the settings program that the start-up sets and the window and its
// features read: the command line, the focus message a second instance broadcasts, the waits
// of the start-up, the window and the end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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
