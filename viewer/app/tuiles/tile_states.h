// The tiles' own state in the main window: their marks and icons, their default and
// connection pictures, their reset, the stop of every channel, the clean-up pass that follows
// a new mosaic (it writes the camera names into the title bars) and the late placing of the
// pictures once the window has its size.
//
// The mosaic (viewer/live/mosaic.h) calls these through the modules the start-up gives it with
// the window. They act on the window the mosaic is bound to through its views (the tiles, the
// options, the alarm list: viewer/app/vues/vue_*.h) and call the maps and the measure windows
// through the mosaic's modules; they read the window's values (Etat) and the channel set and
// site model they are handed, and need neither the window nor another feature: they are the
// library viewer_tuiles, below the features. Everything runs on the main thread; every channel
// field is touched under its lock, and a lock that cannot be taken skips that channel for this
// pass.
#pragma once

#include <cstdint>

#include "viewer/core/delais_viewer.h"

class TJeuVoies;
struct TModeleSites;
struct TProprietaires;
struct TTuiles;

// Alarm marks off: the alarm list emptied, every tile's alarm icons hidden and its title bar
// in the look's title colour.
void EffaceAlarmesTuiles();
// Icons of every tile from its channel: recording, photo, sound, pan-tilt-zoom, overlay kind.
void MajIconesTuiles(TJeuVoies& voies, TTuiles& tuiles);
// The default picture of a tile (GDI mode only): the look's logo, the skin's logo.bmp, or a
// black 160 x 120 picture built in the channel's buffer.
void AfficheLogoTuile(TJeuVoies& voies, int tuile);
// The connection picture of a bound live tile (GDI mode only), until its first picture.
void AfficheImageConnexion(TJeuVoies& voies, const TModeleSites& sites, int tuile);
// Over a slow link in live mode: a lower tile already shows the same camera of the same host.
bool CameraDejaAffichee(TJeuVoies& voies, int tuile);
// A tile's title bar shown unless the bars are hidden, its event counters cleared.
void ReinitTuile(TJeuVoies& voies, const TModeleSites& sites, int tuile, bool effacePlan);
// Every channel stopped and unbound, the pan-tilt-zoom window told to close, every tile on
// its default picture.
void DesactiveToutesVoies(TJeuVoies& voies);

// The clean-up pass (TimerNettoie's tick): tiles of a session with nobody logged in lose their
// cameras, map tiles load their picture, then every title bar gets its camera's name.
void NettoieTuiles(const TProprietaires& proprietaires);
// Starts the one-shot timers of the clean-up pass (on those owners, after their wait) and of
// the late picture placing.
void DemarreNettoyageTuiles(const TProprietaires& proprietaires);
void DemarreInitTailleTuiles(int delaiMs);
