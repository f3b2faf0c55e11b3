// The settings program's folders, the values of its INI file and the other process-wide start
// values. Reading and writing them is the start-up load's (startup_load.h); this module holds
// only the values, so that every module may read them without depending on the load.
#pragma once

#include <cstdint>
#include <string>

// Folders, in local form ('/' separators). RepExe ends with '/'.
extern std::string RepExe;
extern std::string RepDonnees;
extern std::string RepDevices;
extern std::string RepMessages;
extern std::string RepPlans;
extern std::string RepConsignes;
extern std::string RepBoutons;
extern std::string RepBackupImages;

// Mode of a data folder this program creates: its owner and the owner's group, never others.
// The record files inside are owner-only on their own; the group keeps reaching the shared,
// non-secret contents (maps, sound messages, instructions, buttons) should an installation
// give it a service account.
inline constexpr unsigned kModeDossierDonnees = 0750;

struct TCommandeShell {
  std::string Libelle;   // caption
  std::string Commande;  // command line
};
inline constexpr int kNbMaxCommandesShell = 10;

// INI values.
extern std::int32_t PingTimeOutMs;
extern TCommandeShell CommandesShell[kNbMaxCommandesShell];
extern std::int32_t NbCommandesShell;
extern std::string CheminNetIO;
extern std::string LangueInterface;
extern std::int32_t GaucheFenetre;
extern std::int32_t HautFenetre;
extern std::int32_t LargeurFenetre;
extern std::int32_t HauteurFenetre;
extern std::int32_t EtatFenetre;
extern std::string ImageFond;
extern std::string TitreFenetre;
// Defaults given to new camera and user records (section "Defaults" of the INI file).
extern std::string MotDePasseCameraDefaut;
extern std::string MotDePasseUtilisateurDefaut;

// Other process-wide values set at start.
extern bool TriTablesArbre;
extern bool AdministrateurConnecte;
extern std::int32_t EtatPing;
extern bool PingAvantConnexion;
extern std::string NomLogiciel;
extern std::string AdresseIpPoste;

// Path of the INI file: the program path with ".INI".
std::string CheminFichierIni();
