// Start and end of the viewer program: the window messages, the locks, the folders, the
// display mode, the command-line modes, the recorder record copies, every worker thread and
// the five windows made at start; then the message loop; then the tail, which deletes the
// threads in a fixed order and closes the locks.
//
// This module is the viewer's composition: the only one that knows every feature. It calls
// their installation functions (the program-wide ones in InstalleFabriquesViewer, the main
// window's in InstalleFonctionsFenetre, which the window runs at its creation), and the
// features register their thread factories and later windows in registres_viewer.h.
#pragma once

#include <string>

#include "viewer/app/fenetre/registres_viewer.h"
#include "viewer/core/overlay_data.h"

class QWidget;
struct TModulesAffichage;
struct TModulesAlarmesZones;
struct TModulesDecodage;
struct TModulesMosaique;
struct TModulesAvisTuiles;
struct TModulesFenetrePrincipale;

// The threads made by the start-up, null where none was made. The tail deletes them.
plat::Thread* ThreadViewer(TThreadViewer type, int index);

// The maker of the main window, which the start-up makes first with the modules it hosts.
using TCreateurFenetrePrincipale = TLecteurPrincipale* (*)(const TModulesFenetrePrincipale&);
// The program's: a TLecteurPrincipale through plat::NewForm with InstalleFonctionsFenetre.
TLecteurPrincipale* CreeLecteurPrincipale(const TModulesFenetrePrincipale& modules);

// The main window's features (events and alarms, tile tools, display timers, operator
// commands, maps, overlays), installed on that window when it is created: the window runs it
// right after it listens on the message bus, before the rest of its creation.
void InstalleFonctionsFenetre(TLecteurPrincipale& fenetre);
// The modules the main window hosts, every one of this program (the playback panel, the alarm
// list, the first connection, the thumbnail, the search dialog, full screen, the reload and
// zone-alarm receivers, the login and download dialogs, the DirectX display path).
TModulesFenetrePrincipale ModulesFenetreViewer();

// The overlay windows of the family in use and the multi-view windows, made at start with the
// main window as their owner.
void CreeFenetresIncrustation(TFenetresIncrustation genre, int nombre);

// What the display threads redraw besides their tile (search dialog, multi-view and zoom
// windows, the alarm list), and what the decoding threads reach (the motion-JPEG route and
// the windows it redraws, the bad-stream picture).
TModulesAffichage ModulesAffichageViewer();
TModulesDecodage ModulesDecodageViewer();

// What the mosaic reaches of the tiles' other modules: tile states, maps, playback panel,
// thumbnail, drop, the accelerated display.
TModulesMosaique ModulesMosaiqueViewer();
// What follows the tiles' changes: the playback panel, the maps, the measure windows, the
// thumbnail, the joystick's tile list.
TModulesAvisTuiles ModulesAvisTuilesViewer();
// What the zone alarm datagrams do beyond the channel fields: the tile indicator of the last
// main window installed, the system clock.
TModulesAlarmesZones ModulesAlarmesZonesViewer();

// Registers the factories of the thread kinds this program holds (live transport and
// decoding, block fetcher, CPU meter) and plugs the viewer's globals into the readers of
// the live and playback modules.
void InstalleFabriquesViewer();
// Everything the program installs before its start-up (InstalleFabriquesViewer).
void InstalleViewer();

// Set once every thread and window of the start-up exists (the decoding threads wait for it).
bool DemarrageViewerTermine();

// Steps 1 to 15 of the start-up (everything before the message loop); the main window is
// made by creation with these modules, which must outlive it (FinViewer deletes it).
void DemarrageViewer(const std::string& ligneCommande, const TModulesFenetrePrincipale& modules,
                     TCreateurFenetrePrincipale creation);
// The tail: deletes the threads in order, closes the locks, frees the zone table. Safe to
// call after a start-up that stopped half-way.
void FinViewer();
// The whole program: start-up, message loop until the application ends, tail. An exception
// that escapes the start-up or the loop is caught and the tail still runs. Returns 0. Needs
// the application object (QApplication) already built.
int WinMainViewer(const std::string& ligneCommande);
