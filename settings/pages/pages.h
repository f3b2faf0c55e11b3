// The settings pages built into the program: their registration with the main window's page
// dispatcher, and the language texts the window writes into the open pages.
#pragma once

#include <vector>

#include "settings/pages/backup_page.h"
#include "settings/pages/camera_discovery.h"
#include "settings/pages/camera_page.h"
#include "settings/pages/device_page.h"
#include "settings/pages/map_icon_dialogs.h"
#include "settings/pages/recorder_pages_common.h"
#include "settings/window/modules_reglage.h"

struct TTextesPage;

// What the pages ask of the rest of the program, each page given its part when it is made.
struct TServicesPages {
  TServicesRecherche Recherche;             // camera discovery (page mode and the whole set-up)
  TServicesPageCamera Camera;               // the camera page
  TServicesPagesEnregistreur Enregistreur;  // the recorder and storage pages
  TServicesPagePeriphIO PeriphIO;           // the device page
  TServicesBackup Backup;                   // the backup and restore page
  TChoixImageCarte ChoixImageCarte;         // the map page and its icon dialogs
  // The sound recorder of the alarm and transmission pages' message pickers.
  TOuvreEnregistreurSon EcouteMessage;
};
// The program's: Qt's dialogs, the outside programs started through plat::process, camera
// discovery in page mode, and the sound recorder that says it is not available here.
TServicesPages ServicesPagesProgramme();

// Registers every settings page of the program with the page dispatcher, each with the tree
// nodes that open it, in the order of the validate-all pass: this library's, made with their
// services, and the window's users page in its place. Called once at program start, before the
// main window exists.
void InstallePagesReglage(const TServicesPages& services);
// The main window's modules with this library's language: after the window's pass over the
// open pages, the camera search's menu item (the search made with the services' discovery).
TModulesReglage ModulesReglagePages(TModulesReglage modules, const TServicesPages& services);
// The built-in French texts of every page and dialog of this library (the ids they read).
std::vector<const TTextesPage*> TextesDesPages();
