// The settings program's folders, the values of its INI file and the other process-wide start
// values. Reading and writing them is the start-up load's (startup_load.h); this module holds
// only the values, so that every module may read them without depending on the load.
#pragma once

#include <cstdint>
#include <string>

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

// The installation's folders, the values of the INI file and the other start values, in one
// object whose member defaults are the values the process starts with. The folder set-up
// (InitialiseRepertoires, or the viewer's and player's own) fills it once at start; a test
// starts from a fresh one (Dossiers = TDossiers{}). Main thread.
struct TDossiers {
  // Folders, in local form ('/' separators). RepExe ends with '/'.
  std::string RepExe;
  std::string RepDonnees;
  std::string RepDevices;
  std::string RepMessages;
  std::string RepPlans;
  std::string RepConsignes;
  std::string RepBoutons;
  std::string RepBackupImages;

  // INI values.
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
  // Defaults given to new camera and user records (section "Defaults" of the INI file).
  std::string MotDePasseCameraDefaut;
  std::string MotDePasseUtilisateurDefaut;

  // Other values set at start.
  bool TriTablesArbre = false;
  bool AdministrateurConnecte = false;
  std::int32_t EtatPing = 0;
  bool PingAvantConnexion = false;
  std::string NomLogiciel;
  std::string AdresseIpPoste;
};
extern TDossiers Dossiers;

// Path of the INI file: the program path with ".INI".
std::string CheminFichierIni();
