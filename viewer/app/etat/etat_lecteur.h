// The main window's values: what the window and its features share, in one object, `Etat`
// (Etat.ModeLive, Etat.ModeADSL...), whose member defaults are the values the program starts
// with. A leaf: the window's header includes it, and so do the features below the window (the
// tiles' states), which need the values and not the window.
#pragma once

#include <cstdint>

#include "suite/records/recorder.h"
#include "viewer/core/site_model.h"

// A monitor's rectangle (as ListeEcrans keeps them).
struct TRectMoniteur {
  std::int32_t Haut = 0, Gauche = 0, Largeur = 0, Hauteur = 0;
};

// The values the window and its features share, as the program starts with them. The one
// object is `Etat` (Etat.ModeLive...); a test starts from a fresh one (Etat = TEtatLecteur{}).
struct TEtatLecteur {
  std::uint8_t ModeLive = 0;  // 1: live mode "Monitoring"; 0: playback
  std::uint8_t ModeADSL = 0;  // slow link
  char AdresseServeurAlarmesLongue[41] = "";
  std::uint8_t ExportForce = 0;
  char RepExportForce[201] = "";
  std::int32_t CodecGrapheTuile[kNbTuilesMax] = {};  // -1: no DirectX graph built
  std::uint8_t PlanningRondesActif[100] = {};
  std::uint8_t LogicielDemarre = 0;           // the settings program was started for missing data
  std::uint8_t ConfigurationTelechargee = 0;  // the configuration was downloaded at creation
  // A user is logged in (automatic logon, login dialog, zone login): the logon button then
  // reads "Logoff". An anonymous session is no logged-in user (ConnexionAnonyme tells it).
  std::uint8_t UtilisateurConnecte = 0;
  std::uint8_t LancementReglageEnCours = 0;  // the settings program is being started
  // The viewer itself closes the window (or ends): no stop question is asked.
  std::uint8_t FermetureEnCours = 0;
  std::int32_t CodeMosaiqueDemande = 0;  // layout to apply next
  std::uint8_t TailleReelle = 0;         // real-size display (copy of CaseTailleReelle)
  std::uint8_t FenetreNormale = 0;       // normal state at the last close
  std::uint8_t PleinEcran = 0;           // full screen is on
  // Slow-link live requests: picture quality (QMjpeg, 1..4) and rate (FMjpeg, 1..5). The rate
  // is read by the transport threads under the global lock.
  std::int32_t QualiteMjpeg = 3;
  std::int32_t FluiditeMjpeg = 3;
  // The viewer's own copy of the recorder record (7,815 bytes).
  TParamEnregistreur EnregistreurViewer{};
  // Millisecond clock of the last use of the layout panel.
  std::int64_t DerniereUtilisationMosaiques = 0;
  // Monitors kept by ListeEcrans (at most 2) and their rectangles.
  std::int32_t NbMoniteurs = 0;
  TRectMoniteur RectMoniteurs[2] = {};
  // Set by "Annuler" of either download dialog, cleared when a download starts; the main
  // window closes the viewer at its first timer tick when it is set.
  std::uint8_t TelechargementAnnule = 0;
  // Set while the site model and its tree are rebuilt (ReconstruitModeleSites).
  std::uint8_t ReconstructionModeleSites = 0;
};
extern TEtatLecteur Etat;
