// Process-wide state of the settings program that the start-up sets and the window and its
// features read: the command line, the focus message a second instance broadcasts, the waits
// of the start-up, the window and the end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Registers "OrvaleKp9WM_ZOROVIDI_GETFOCUS", keeps its id in MsgZorovidiGetFocus and returns
// it.
std::uint32_t EnregistreMessageFocus();
// Posts MsgZorovidiGetFocus (both parameters 0) to every top-level window of every program;
// the number of windows reached.
int DiffuseMessageFocus();

// The settings program of one installation runs once, whoever starts it and whatever its
// runtime folder: it holds, from its start-up to the end of its message loop, a lock on the
// file "Zorovidi.lock" of the installation folder (the folder of DONNEES), which the kernel
// releases if the program dies. The file names its holder ("pid=", "uid=", "bus=" its message
// bus folder, then "fin", one a line), so that a second program can call the first.
enum class TPriseInstallation {
  Prise,             // this program holds the installation
  AutreAppele,       // another program of this user holds it; it was sent the focus message
  AutreUtilisateur,  // another user's program holds it (Tenant names it)
  Impossible,        // the lock file cannot be opened: nothing decides, the program goes on
};
struct TTenantInstallation {
  long Pid = 0;
  long Uid = -1;
  std::string Bus;
};
std::string CheminVerrouInstallation();
// Takes the installation. When another program holds it and its note is not yet written, it
// waits for the note up to DelaisZorovidi.AttenteTenant ms. tenant is the holder's note when
// another holds it; erreur the errno when the lock is impossible.
TPriseInstallation PrendInstallation(TTenantInstallation& tenant, int& erreur);
void LibereInstallation();
// The box of a program that finds another user's program on its installation (the first
// cannot come to the front on this user's screen): who holds it, in French and English.
std::string TexteInstallationOccupee(const TTenantInstallation& tenant);

// Waits of the start-up, the main window and the end, in milliseconds; tests shorten them.
struct TDelaisZorovidi {
  int AttenteFin = 1000;        // end block: the stop flag held under the data lock
  int AttenteEnvoi = 1000;      // "Envoyer": between the save and "Reload"
  int AttenteFermeture = 1000;  // close: after the save, and after setting the stop flag
  int FermetureAuto = 250;      // TimerAutoClose
  int AttenteTenant = 2000;     // a second program: the first's note in the installation lock
};

// The program's state that the start-up sets and the window and its features read, in one
// object whose member defaults are the values the program starts with; a test starts from a
// fresh one (EtatProgramme = TEtatProgramme{}). Main thread only.
struct TEtatProgramme {
  // 1 when the raw command line holds "LIMITEE" (restricted remote administration).
  bool ModeLimitee = false;
  // Id of the registered window message "OrvaleKp9WM_ZOROVIDI_GETFOCUS".
  std::uint32_t MsgZorovidiGetFocus = 0;
  // The command-line arguments after the program name (the login and the stored password
  // are the first two).
  std::vector<std::string> ArgumentsLigneCommande;
  TDelaisZorovidi DelaisZorovidi;
};
extern TEtatProgramme EtatProgramme;
void Attente(int ms);
