/*
 * Turns the command line into the Modes flags and the site model's mode, builds the program's
 * folder paths, and reads the settings kept in small files. ConstruitRepertoiresViewer must run
 * before CreeRepertoiresViewer, CheminChoixDirectX and LitCopiesEnregistreur, because they take
 * their paths from the Dossiers it fills. LitLigneCommandeViewer and LitCopiesEnregistreur both
 * write TransfertMinutes, so the later call decides its value.
 */
#include "viewer/app/session/viewer_modes.h"

#include <fcntl.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/dialogs/messagebox.h"
#include "platform/paths/fileio.h"
#include "platform/paths/paths.h"
#include "platform/text/format.h"
#include "suite/etat_processus.h"
#include "suite/folders.h"
#include "suite/records/recorder.h"
#include "suite/rotating_log.h"
#include "viewer/core/site_model.h"

using plat::paths::Local;
using plat::text::Format;

TModesViewer Modes;
static const TInscriptionEtat InscriptionModes{Modes};

namespace {

bool Contient(const std::string& ligne, const char* mot) {
  return ligne.find(mot) != std::string::npos;
}

// Decimal value of at most n characters of a text (leading blanks, a sign, digits; 0 without
// digits), as the platform's atoi reads a bounded copy.
std::int32_t ValeurDecimale(const std::string& texte, std::size_t n) {
  const std::string borne = texte.substr(0, n);
  return static_cast<std::int32_t>(std::strtol(borne.c_str(), nullptr, 10));
}

}  // namespace

void LitArgumentsZoneClient(const std::string& ligne) {
  // All five values are cleared first, so an early return below leaves no zone client and nothing
  // from a previous call.
  Modes.NomZoneClient[0] = '\0';
  Modes.NumeroZoneClient = 0;
  Modes.DroitsZoneClient[0] = '\0';
  Modes.MasqueDroitsZoneClient = 0;
  Modes.ClientZone = 0;
  const std::size_t zones = ligne.find("ZONES");
  if (zones == std::string::npos) return;
  // Fields are separated by exactly one blank. "ZONES Nord 3 1101 5" gives name "Nord", number 3,
  // flags "1101" and mask 5; with two blanks after "ZONES" the name would be empty and "Nord"
  // would be read as number 0.
  const std::size_t blanc = ligne.find(' ', zones);
  if (blanc == std::string::npos) return;
  std::string reste = ligne.substr(blanc + 1);

  // Field 1: the zone name.
  std::size_t fin = reste.find(' ');
  CopieTexte(Modes.NomZoneClient, reste.substr(0, fin));
  EcritLogRedirorurazur(Modes.NomZoneClient, 0);
  if (fin == std::string::npos) return;  // nothing more: no zone client
  reste = reste.substr(fin + 1);

  // Field 2: the zone number; as the last field, the rest of the line.
  fin = reste.find(' ');
  Modes.NumeroZoneClient = ValeurDecimale(reste.substr(0, fin), 20);
  if (fin != std::string::npos) {
    reste = reste.substr(fin + 1);
    // Field 3 only when a fourth field follows it.
    fin = reste.find(' ');
    // "ZONES Nord 3 1101" therefore keeps zone 3 but ignores "1101", leaving the flags empty and
    // the mask at 0.
    if (fin != std::string::npos) {
      CopieTexte(Modes.DroitsZoneClient, reste.substr(0, fin));
      reste = reste.substr(fin + 1);
      // Field 4: up to the next blank or the end of the line.
      Modes.MasqueDroitsZoneClient = ValeurDecimale(reste.substr(0, reste.find(' ')), reste.size());
    }
  }
  // The number alone decides: a missing, zero, negative or non-numeric one means no zone client,
  // even when a name was read.
  Modes.ClientZone = Modes.NumeroZoneClient > 0 ? 1 : 0;
}

void LitLigneCommandeViewer(TModeleSites& sites, const std::string& ligne) {
  // Words are found anywhere in the line and the first match wins, so MONITORING_LOCAL hides
  // MULTI, which hides ZONES.
  if (Contient(ligne, "MONITORING_LOCAL")) {
    Modes.MonitoringLocal = 1;
    Modes.LectureLocale = 1;
  } else if (Contient(ligne, "MULTI")) {
    sites.ModeMulti = 1;
  } else if (Contient(ligne, "ZONES")) {
    sites.ModeZones = 1;
    Modes.TransfertMinutes = 1;
    if (!sites.AlloueZones()) {
      plat::dialogs::ShowMessage("Erreur M\xE9moire", "Redirorurazur", plat::dialogs::MB_OK);
    }
    sites.NbZones = 0;
    LitArgumentsZoneClient(ligne);
  }
  // A zone client's number and flags contain digits that would be mistaken for a screen choice, so
  // the test is skipped; it has to come after LitArgumentsZoneClient has set ClientZone. When both
  // digits appear, "2" wins.
  if (Modes.ClientZone == 0) {
    if (Contient(ligne, "2")) {
      Modes.SecondEcran = 1;
    } else if (Contient(ligne, "1")) {
      Modes.PremierEcran = 1;
    }
  }
  if (Contient(ligne, "PAS_DE_STOCKAGE")) Modes.SansStockage = 1;
  if (Contient(ligne, "DIRECT")) Modes.SansQuestion = 1;
  if (Contient(ligne, "DEBUG")) {
    Modes.ModeDebug = 1;
    ModeDebugLogs = true;
  }
  // These two are written either way, unlike the flags above, which are only raised here and never
  // lowered.
  Modes.SansAffichage = Contient(ligne, "NOAFF") ? 1 : 0;
  Modes.ModeHeberge = Contient(ligne, "HEBERGE") ? 1 : 0;
}

void ConstruitRepertoiresViewer() {
  const std::string exe = plat::paths::ExtractFilePath(plat::paths::ProgramFile());
  Dossiers.RepExe = Format("%.200s", exe.c_str());
  // No separator is added before DONNEES, so this relies on RepExe ending with one. RepDonnees
  // must be set before the messages, plans and instructions paths, which are built from it.
  Dossiers.RepDonnees = Local(Format("%.180sDONNEES", Dossiers.RepExe.c_str()));
  Dossiers.RepDevices = Local(Format("%.180s\\DEVICES", Dossiers.RepExe.c_str()));
  Dossiers.RepMessages = Local(Format("%.180s\\MESSAGES", Dossiers.RepDonnees.c_str()));
  Dossiers.RepPlans = Local(Format("%.180s\\PLANS", Dossiers.RepDonnees.c_str()));
  Dossiers.RepConsignes = Local(Format("%.180s\\CONSIGNES", Dossiers.RepDonnees.c_str()));
  Dossiers.RepBoutons = Local(Format("%.180sDONNEES\\BOUTONS", Dossiers.RepExe.c_str()));
  if (!plat::paths::DirectoryExists(Dossiers.RepBoutons))
    plat::paths::CreateDir(Dossiers.RepBoutons);
}

void CreeRepertoiresViewer() {
  // Parents come before their subfolders in this list. The address comparison picks out the data
  // folder, the one entry that gets its own permission mode.
  for (const std::string* rep :
       {&Dossiers.RepExe, &Dossiers.RepDonnees, &Dossiers.RepPlans, &Dossiers.RepConsignes}) {
    if (!plat::paths::DirectoryExists(*rep)) {
      plat::paths::CreateDir(*rep, rep == &Dossiers.RepDonnees ? kModeDossierDonnees : 0777);
    }
  }
}

std::string CheminChoixDirectX() {
  return Local(Format("%.200s\\kp9_directx.ini", Dossiers.RepExe.c_str()));
}

bool EcritFichierOctets(const std::string& cheminLocal, const std::string& octets) {
  // Opening empties an existing file, so after a false return the old contents must not be counted
  // on.
  plat::io::UniqueFd fd(
      ::open(cheminLocal.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!fd.ok()) return false;
  if (!octets.empty() && !plat::io::WriteAll(fd.get(), octets.data(), octets.size())) {
    return false;
  }
  // The result of closing is returned because some file systems report a write error only then.
  return fd.Close();
}

bool LitPremierOctet(const std::string& cheminLocal, char& octet) {
  plat::io::UniqueFd fd(::open(cheminLocal.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.ok()) return false;
  // An empty file gives false, just like a missing one.
  return plat::io::ReadFull(fd.get(), &octet, 1) == 1;
}

bool LitChoixDirectX(std::uint8_t& mode) {
  char c = 0;
  if (!LitPremierOctet(CheminChoixDirectX(), c)) return false;
  // atoi needs a terminated text, so the byte is given its own zero. Only that first character
  // counts: "12" is read as 1, and '0' or a letter gives 0.
  const char texte[2] = {c, '\0'};
  mode = std::atoi(texte) != 0 ? 1 : 0;
  return true;
}

bool LitCopiesEnregistreur() {
  auto enregistreur = std::make_unique<TParamEnregistreur>();
  TLecteurEnregistrements fichier(
      Local(Format("%.200s\\enregistreurs_v1.dat", Dossiers.RepDonnees.c_str())));
  // The record is read whole before anything is copied, so on failure Modes keeps all its earlier
  // values.
  if (!fichier.Lit(*enregistreur)) return false;
  Modes.PortVideo = enregistreur->RedistVideoPort;
  Modes.PortEnvoiAlarmeMonitoring = enregistreur->EnvoiAlarmeMonitoringPort;
  CopieTexte(Modes.AdresseServeurAlarmes,
             std::string_view(enregistreur->AlarmeGestionIp, sizeof enregistreur->AlarmeGestionIp));
  Modes.PortServeurAlarmes = enregistreur->AlarmeGestionPort;
  Modes.PortAlarmeNetIO = enregistreur->AlarmeNetIoPort;
  Modes.PortAlarmeCamera = enregistreur->AlarmeCameraPort;
  Modes.PortConfig = enregistreur->AlarmeConfigPort;
  Modes.PortCaissesLeo = enregistreur->PortCaissesLeo;
  Modes.EncodageMP4Adsl = enregistreur->EncodageMP4Adsl;
  Modes.TransfertMinutes = enregistreur->TrfMinuteDistant;
  return true;
}
