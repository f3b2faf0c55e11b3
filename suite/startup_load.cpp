#include "suite/startup_load.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <exception>
#include <string>
#include <vector>

#include "platform/dialogs/messagebox.h"
#include "platform/ini/inifile.h"
#include "platform/net/resolve.h"
#include "platform/paths/paths.h"
#include "platform/text/format.h"
#include "suite/folders.h"
#include "suite/look.h"
#include "suite/passwords.h"
#include "suite/records/camera.h"
#include "suite/records/record_file.h"
#include "suite/records/recorder.h"
#include "suite/records/user.h"

using plat::paths::Local;
using plat::text::Format;

namespace {

constexpr const char* kLangueParDefaut = "Francais";

std::int32_t AuMoins(std::int32_t valeur, std::int32_t minimum) {
  return valeur < minimum ? minimum : valeur;
}

}  // namespace

void AdresseIpLocale() {
  // The machine's own address on the network, not what its host name resolves to (on
  // Debian often 127.0.1.1): the first non-loopback IPv4 address of the interface list.
  if (auto adresse = plat::net::LocalIPv4Address())
    Dossiers.AdresseIpPoste = adresse->substr(0, 20);
}

bool LitFichierIni() {
  ChargeLookRedirorurazur();
  try {
    const plat::IniFile ini(CheminFichierIni());

    Dossiers.PingTimeOutMs = ini.ReadInteger("TcpIp", "PingTimeOutMs", 0);
    if (Dossiers.PingTimeOutMs <= 1000) Dossiers.PingTimeOutMs = 1000;
    if (Dossiers.PingTimeOutMs >= 20000) Dossiers.PingTimeOutMs = 20000;

    Dossiers.NbCommandesShell = 0;
    for (int section = 1; section <= kNbMaxCommandesShell; ++section) {
      const std::string nom = "Shell" + std::to_string(section);
      const std::string commande = plat::text::Trim(ini.ReadString(nom, "Command", ""));
      if (commande.empty()) continue;
      TCommandeShell& c = Dossiers.CommandesShell[Dossiers.NbCommandesShell];
      c.Commande = commande;
      c.Libelle = ini.ReadString(nom, "Caption",
                                 "Commande " + std::to_string(Dossiers.NbCommandesShell + 1));
      ++Dossiers.NbCommandesShell;
    }

    Dossiers.CheminNetIO =
        ini.ReadString("NetIO2", "Setup", "c:\\Program files\\NetIO 2\\ConfigNetIO.exe");

    Dossiers.LangueInterface = ini.ReadString("Interface", "Language", kLangueParDefaut);
    if (Dossiers.LangueInterface != "Francais" && Dossiers.LangueInterface != "English" &&
        Dossiers.LangueInterface != "Deutsch") {
      Dossiers.LangueInterface = kLangueParDefaut;
    }

    Dossiers.GaucheFenetre = AuMoins(ini.ReadInteger("Resize", "Left", Dossiers.GaucheFenetre), -4);
    Dossiers.HautFenetre = AuMoins(ini.ReadInteger("Resize", "Top", Dossiers.HautFenetre), -4);
    Dossiers.LargeurFenetre = ini.ReadInteger("Resize", "Width", Dossiers.LargeurFenetre);
    Dossiers.HauteurFenetre = ini.ReadInteger("Resize", "Height", Dossiers.HauteurFenetre);
    Dossiers.EtatFenetre = ini.ReadInteger("Resize", "WindowState", Dossiers.EtatFenetre);

    Dossiers.ImageFond = ini.ReadString("Customize", "Background", "");
    if (!Dossiers.ImageFond.empty()) {
      if (!plat::paths::HasDrive(Dossiers.ImageFond))
        Dossiers.ImageFond = Dossiers.RepExe + Dossiers.ImageFond;
      if (!plat::paths::FileExists(Dossiers.ImageFond)) Dossiers.ImageFond.clear();
    }
    Dossiers.TitreFenetre = ini.ReadString("Customize", "Caption", Dossiers.NomLogiciel);

    Dossiers.MotDePasseCameraDefaut = ini.ReadString("Defaults", "CameraPassword", "");
    Dossiers.MotDePasseUtilisateurDefaut = ini.ReadString("Defaults", "UserPassword", "");
  } catch (const std::exception& e) {
    plat::dialogs::ShowErrorBox(e.what());
    return false;
  }
  if (!LookCommun.LookLogo.empty()) {
    Dossiers.ImageFond =
        Local(Format("%.200s\\%.100s", Dossiers.RepDonnees.c_str(), LookCommun.LookLogo.c_str()));
  }
  return true;
}

bool EcritFichierIni() {
  try {
    plat::IniFile ini(CheminFichierIni());
    ini.WriteString("Interface", "Language", Dossiers.LangueInterface);
    ini.WriteString("NetIO2", "Setup", Dossiers.CheminNetIO);
    ini.WriteInteger("Resize", "Top", Dossiers.HautFenetre);
    ini.WriteInteger("Resize", "Left", Dossiers.GaucheFenetre);
    ini.WriteInteger("Resize", "Width", Dossiers.LargeurFenetre);
    ini.WriteInteger("Resize", "Height", Dossiers.HauteurFenetre);
    ini.WriteInteger("Resize", "WindowState", Dossiers.EtatFenetre);
  } catch (const std::exception& e) {
    plat::dialogs::ShowErrorBox(e.what());
    return false;
  }
  return true;
}

bool InitialiseRepertoires() {
  Dossiers.TriTablesArbre = true;
  Dossiers.AdministrateurConnecte = false;
  Dossiers.EtatPing = 0;
  Dossiers.PingAvantConnexion = true;
  TableCameras.NbCameras = 0;
  TableEnregistreurs.NbEnregistreurs = 0;
  TableUtilisateurs.NbUtilisateurs = 0;
  Dossiers.LangueInterface = "fr";
  Dossiers.NomLogiciel = "KP9";
  Dossiers.AdresseIpPoste.clear();
  AdresseIpLocale();

  Dossiers.RepExe = plat::paths::ExtractFilePath(plat::paths::ProgramFile());
  Dossiers.RepDonnees = Local(Format("%.180sDONNEES", Dossiers.RepExe.c_str()));
  Dossiers.RepDevices = Local(Format("%.180sDEVICES", Dossiers.RepExe.c_str()));
  Dossiers.RepMessages = Local(Format("%.180s\\MESSAGES", Dossiers.RepDonnees.c_str()));
  Dossiers.RepPlans = Local(Format("%.180s\\PLANS", Dossiers.RepDonnees.c_str()));
  Dossiers.RepConsignes = Local(Format("%.180s\\CONSIGNES", Dossiers.RepDonnees.c_str()));
  Dossiers.RepBoutons = Local(Format("%.180s\\BOUTONS", Dossiers.RepDonnees.c_str()));
  Dossiers.RepBackupImages = Local(Format("%.180sDONNEES.TMP", Dossiers.RepExe.c_str()));

  // One level at a time; a failure shows later, when a file of the folder is used. The data
  // folder holds the record files (passwords, camera credentials): nobody but its owner and
  // the owner's group may enter it, and the folders made inside inherit that fence. An
  // existing folder keeps the mode its installer gave it.
  for (const std::string* rep :
       {&Dossiers.RepDonnees, &Dossiers.RepBackupImages, &Dossiers.RepMessages, &Dossiers.RepPlans,
        &Dossiers.RepConsignes, &Dossiers.RepBoutons}) {
    if (!plat::paths::DirectoryExists(*rep)) {
      plat::paths::CreateDir(*rep, rep == &Dossiers.RepDonnees ? kModeDossierDonnees : 0777);
    }
  }

  if (!plat::paths::DirectoryExists(Dossiers.RepDevices)) {
    plat::dialogs::ShowMessage("R\xE9pertoire DEVICES (pilotes) introuvable", "ERREUR FATALE",
                               plat::dialogs::MB_OK);
    return false;
  }
  ConvertitMotsDePasse();
  LitFichierIni();
  return true;
}

namespace {

constexpr std::size_t kTailleUtilisateur = sizeof(TParamUtilisateur);
constexpr std::size_t kOffsetMotDePasse = offsetof(TParamUtilisateur, MotDePasse);
constexpr std::size_t kOffsetMarqueurChiffre = offsetof(TParamUtilisateur, MotDePasseChiffre);

}  // namespace

void ConvertitMotsDePasse() {
  const std::string cheminUtilisateurs = plat::paths::Local(
      plat::text::Format("%.200s\\%.80s", Dossiers.RepDonnees.c_str(), "utilisateurs_v1.dat"));
  const std::string cheminTravail =
      plat::paths::Local(plat::text::Format("%.200s\\tmp.tmp", Dossiers.RepDonnees.c_str()));

  // The users file and its converted copy hold the passwords: owner only when created, and
  // the copy that replaces the file takes the file's mode without access for others.
  const int utilisateurs =
      ::open(cheminUtilisateurs.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (utilisateurs < 0) return;
  ::unlink(cheminTravail.c_str());
  const int travail =
      ::open(cheminTravail.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (travail < 0) {
    ::close(utilisateurs);
    return;
  }
  ::fchmod(travail, ModeFichierPrive(cheminUtilisateurs));

  bool modifie = false;
  bool ecritureRatee = false;
  std::vector<char> record(kTailleUtilisateur);
  while (LitBloc(utilisateurs, record.data(), record.size()) == record.size()) {
    if (record[kOffsetMarqueurChiffre] == 0) {
      ChiffreMotDePasse(&record[kOffsetMotDePasse], &record[kOffsetMotDePasse]);
      record[kOffsetMarqueurChiffre] = 1;
      modifie = true;
    }
    if (!EcritBloc(travail, record.data(), record.size())) {
      ecritureRatee = true;
      break;
    }
  }
  // The converted copy replaces the users file only once it is complete on disk; the rename
  // swaps it in at once, so the users file is never missing nor half written.
  if (modifie && !ecritureRatee && ::fsync(travail) != 0) ecritureRatee = true;
  ::close(utilisateurs);
  ::close(travail);
  if (modifie && !ecritureRatee &&
      ::rename(cheminTravail.c_str(), cheminUtilisateurs.c_str()) == 0) {
    return;
  }
  ::unlink(cheminTravail.c_str());
}
