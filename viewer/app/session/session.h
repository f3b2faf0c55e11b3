// The viewer's session: who is logged in and with which rights.
//
// The operator logs in against one of three authorities, chosen by the start mode: the local
// users file "utilisateurs_v1.dat" of the data folder (the user's record then decides what the
// site model shows), the outside rights server of a multi-zone client (its reply gives the
// global and per-camera zone rights), or nobody at all in hosted mode (the recorder checks the
// name and password during the hosted download). This module holds the session flags and the
// login steps that need no window; the login dialog (identification.h) and the main window's
// logon routine (lecteur_session.cpp) are built on them.
//
// A users file that exists but cannot be read is never taken for an empty one: an empty or
// missing file opens an anonymous session with every right, an unreadable one opens nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "suite/records/user.h"

struct TModeleSites;

// ---- Session flags (main thread) ---------------------------------------------------------

// Where the rights server listens and how long its reply may take. The address comes from
// zones.ini (AdresseServeurDroits); the port is the service's fixed one, kept here so that
// tests can point the login at a server of their own.
struct TParametresServeurDroits {
  int Port = 6161;
  int AttenteMs = 2000;  // connection, send and first data, each
};

// The session as the program starts with it (nobody logged in through the dialog, no zone
// right). The one object is `Session` (Session.IdentificationReussie...); a test starts from a
// fresh one (Session = TSessionViewer{}). The logged-in user's record and the anonymous flag
// stay with the site model (UtilisateurCourant, ConnexionAnonyme), which filters by them.
struct TSessionViewer {
  // The message refusing anonymous connections was shown; the start-up then skips its checks
  // of the configured addresses.
  std::uint8_t ConnexionAnonymeRefusee = 0;
  // The login dialog logged a user in (1) or not (0: refused, cancelled, file unreadable).
  std::uint8_t IdentificationReussie = 0;
  // Multi-zone mode: the pan-tilt-zoom permission of every tile (bit 4 of the rights number).
  std::uint8_t DroitPtzZones = 0;
  TParametresServeurDroits ParametresServeurDroits;
};
extern TSessionViewer Session;

// The login of UtilisateurCourant (at most 50 characters); empty in an anonymous session
// outside zone mode.
std::string NomUtilisateurCourant(const TModeleSites& sites);

// The recorder address is one of this machine's: the first address, "127.0.0.1" or any
// address of the local list (exact text comparison).
bool EstAdresseEnregistreurLocale(const TModeleSites& sites);
// The alarm server address is one of this machine's; "127.0.0.1" does not count here.
bool EstAdresseServeurAlarmesLocale(const char* adresseServeurAlarmes);

// ---- The local users file ----------------------------------------------------------------

// Local path of "<data folder>\utilisateurs_v1.dat".
std::string CheminFichierUtilisateurs();

enum class TEtatFichierUtilisateurs {
  Absent,     // no such file
  Vide,       // a file of 0 bytes
  Present,    // a regular file whose first byte reads
  Illisible,  // exists but cannot be read (no permission, not a regular file, read error)
};
// The state of the users file; erreur receives the system error number of an unreadable one.
TEtatFichierUtilisateurs EtatFichierUtilisateurs(const std::string& chemin, int* erreur = nullptr);

// The message naming a users file that cannot be read.
std::string MessageFichierUtilisateursIllisible(const std::string& chemin);

// Reads the file record by record into utilisateur until one holds the automatic-logon right;
// false when none does (the record then holds the last one read, or is left as it was).
bool ChercheLoginAutomatique(const std::string& chemin, TParamUtilisateur& utilisateur);

// Logins of every whole record, in file order; ouvert tells whether the file could be read.
std::vector<std::string> LoginsUtilisateurs(const std::string& chemin, bool& ouvert);

enum class TResultatIdentification {
  Reussie,
  Refusee,           // no such name and password, or a rights reply without rights
  FichierIllisible,  // the users file could not be opened or read
  Injoignable,       // the rights server refused, or said nothing in time
};

// Local login: reads the records straight into UtilisateurCourant, each password unscrambled
// in place, until one whose login equals nom (at most 30 characters) and whose password equals
// motDePasse, both exactly. erreur receives the system error number when the file cannot be
// read. After a refusal UtilisateurCourant holds the last record read.
TResultatIdentification IdentifieUtilisateurLocal(TModeleSites& sites, const std::string& chemin,
                                                  const std::string& nom,
                                                  const std::string& motDePasse, int* erreur);

// ---- Zone rights -------------------------------------------------------------------------

// Sets the zone rights from a rights number and its camera flags: bit value 1 live view
// (DroitLiveZones), 2 playback (DroitMagnetoZones), 4 pan-tilt-zoom (DroitPtzZones); flag i
// sets AutorisationsZones[i] (the entries past the flags are left as they were).
void AppliqueDroitsZones(TModeleSites& sites, std::uint64_t droits, std::string_view cameras);

// The rights-server login: sends "login=...pass=...soft=orvaleKP9" to AdresseServeurDroits and
// reads chunks of at most 100 bytes until one carries the rights. On success the zone rights
// are set and the login and password are in UtilisateurCourant.
TResultatIdentification IdentifieServeurDroits(TModeleSites& sites, const std::string& login,
                                               const std::string& motDePasse);

// A zone client's rights from its command line: the rights number and the text of '0'/'1'.
void LitDroitsZoneClient(TModeleSites& sites, std::int32_t masque, const char* droits);
