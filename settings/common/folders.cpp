/*
 * Defines the process-wide variables declared in folders.h and derives the path of the INI file.
 * They start empty, zero or false and hold nothing useful until start-up code has assigned them.
 */
#include "settings/common/folders.h"

#include <string>

#include "platform/paths/paths.h"

std::string RepExe;
std::string RepDonnees;
std::string RepDevices;
std::string RepMessages;
std::string RepPlans;
std::string RepConsignes;
std::string RepBoutons;
std::string RepBackupImages;

std::int32_t PingTimeOutMs = 0;
TCommandeShell CommandesShell[kNbMaxCommandesShell];
std::int32_t NbCommandesShell = 0;
std::string CheminNetIO;
std::string LangueInterface;
std::int32_t GaucheFenetre = 0;
std::int32_t HautFenetre = 0;
std::int32_t LargeurFenetre = 0;
std::int32_t HauteurFenetre = 0;
std::int32_t EtatFenetre = 0;
std::string ImageFond;
std::string TitreFenetre;
std::string MotDePasseCameraDefaut;
std::string MotDePasseUtilisateurDefaut;

bool TriTablesArbre = false;
bool AdministrateurConnecte = false;
std::int32_t EtatPing = 0;
bool PingAvantConnexion = false;
std::string NomLogiciel;
std::string AdresseIpPoste;

// Computed afresh on each call: a program file /opt/app/reglages gives /opt/app/reglages.INI. The
// capitals matter on a case-sensitive file system.
std::string CheminFichierIni() {
  return plat::paths::ChangeFileExt(plat::paths::ProgramFile(), ".INI");
}
