// The mosaic: the 15 layouts of the main window's tiles over one or two monitors, the
// placing of each tile's picture in its panel, and the binding of the channels 0..15 to the
// cameras or maps that the tiles show.
//
// The main window's handlers call these routines on the main thread. The window binds the
// mosaic at its creation (LieFenetreMosaique) and hands it three things: its controls
// (TControlesMosaique: the tiles' area, each tile's panel, title bar, picture and title bar
// icons, the option boxes and the fluidity slider, filled from the window's own members), the
// modules that hold the rest of a tile's life (TModulesMosaique) and the owners of the state
// the routines change (TProprietaires: the channel set, the tile set, the site model). A
// control left null makes the routines skip what needs it; unbound, they do nothing.
//
// The window-wide values the mosaic reads (modes, monitors, the screen to apply) and the work of
// the modules that hold the rest of a tile's life (logo and connection pictures, alarm marks,
// maps, playback hour bar, measure windows) come through the modules given with the window
// (TModulesMosaique). What follows the tiles hears of a layout applied and of a tile's picture
// placed through the tile set's tiles-changed notice (TAvisTuiles, tile_set.h).
#pragma once

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>

#include "platform/forms/sequence.h"
#include "suite/requis.h"
#include "viewer/core/delais_viewer.h"
#include "viewer/core/site_model.h"
#include "viewer/live/proprietaires.h"
#include "viewer/live/tile_elements.h"
#include "viewer/live/tile_set.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QSlider;
class QWidget;
class TImageTuile;

// The layout shown, the one-camera view, the screen to apply and the other values the mosaic
// keeps between its routines are the tile set's (TTuiles, tile_set.h).

inline constexpr int kNbCodesMosaique = 15;
inline constexpr std::int32_t kBaseCameraPlan = 10001;  // a screen cell 10001 + k shows map k

// ---- Geometry --------------------------------------------------------------------------------

struct TRectTuile {
  int Gauche = 0, Haut = 0, Largeur = 0, Hauteur = 0;
  bool operator==(const TRectTuile&) const = default;
};
struct TMoniteurMosaique {
  int Haut = 0, Gauche = 0, Largeur = 0, Hauteur = 0;
};

// Tiles of a layout code (0 outside 0..14).
std::int32_t NbTuilesCode(std::int32_t code);

// Places the tiles of a layout in a picture area of W x H whose left edge lies gauchePanel
// pixels inside the window; m1 and m2 are the two monitors (layouts 12 and 13). Tiles that the
// layout does not list keep what tuiles[] held. Integer arithmetic, multiplications first.
void GeometrieTuiles(std::int32_t code, int W, int H, const TMoniteurMosaique& m1,
                     const TMoniteurMosaique& m2, int gauchePanel, TRectTuile tuiles[kNbTuilesMax]);

// Rectangle of a tile's picture inside its panel (pw x ph), with T the height kept for the
// title bar (0 or 20): real size, fitted ("Ajuster") or filling. imageW/H: the picture's own
// size (0 when it holds none).
struct TPlaceImage {
  TRectTuile Rect;
  bool Etirer = true;  // stretched into the rectangle
};
TPlaceImage PlaceImage(std::int32_t code, int tuile, int pw, int ph, int T, bool tailleReelle,
                       bool ajuster, bool tuileCamera, bool live, int imageW, int imageH);

// ---- Binding ---------------------------------------------------------------------------------

// The identity fields of a camera entry into a channel (Hote, NomCamera, Site, Port,
// VoieEnregistreur, IdCamera, PtzAutorise, BlocLEO, NbOMC, BlocAXC, NbMesures, codecs, the
// on-the-fly and double-stream flags, the doors, SonDisponible). Under the channel's lock.
void CopieCameraVoie(const TCameraSite& camera, TVoie& voie);

// Index in the site model's CamerasSites of the camera a screen cell names: the first entry of
// that id, in table order, whose site name (multi-site) or recorder host (zone client) is site;
// -1.
std::int32_t ChercheCameraTuile(const TModeleSites& sites, std::int32_t idCamera, const char* site,
                                bool multi, bool clientZone);

// ---- Window-wide values and hooks -----------------------------------------------------------

struct EnvironnementMosaique {
  bool ModeLive = true;
  bool ModeADSL = false;
  bool ModeDirectX = false;
  bool ModeMulti = false;
  bool ModeZones = false;
  bool ClientZone = false;
  bool EncodageMP4Adsl = false;
  bool PlanEnPremiereTuile = false;  // the map timer keeps tile 0 for a map
  bool FenetreNormale = false;       // the last close found the window not maximised
  int NbMoniteurs = 0;
  TMoniteurMosaique Moniteurs[2];
  // The screen to apply with the from-screen flag: camera id (-1 empty, 10001 + k map k)
  // and site name of each tile.
  std::int32_t CamerasTuiles[kNbTuilesMax];
  char SitesTuiles[kNbTuilesMax][21];
  EnvironnementMosaique();
};
// Live mode, ModeDirectX, the site model's ModeMulti and ModeZones as set, the rest at its
// default (the values of a window that gives no others).
EnvironnementMosaique EnvironnementMosaiqueParDefaut(const TModeleSites& sites);

// The window-wide values and the work of the modules that hold the rest of a tile's life,
// given with the window the mosaic is bound to (LieFenetreMosaique). Every one is required, so
// a struct that leaves one out does not compile; only the accelerated display, which may be
// absent, is a plain function.
struct TModulesMosaique {
  // The window-wide values, read by every routine that needs them.
  TRequis<EnvironnementMosaique()> Environnement;
  TRequis<bool()> DroitModifAffichage;
  TRequis<void()> MarqueBarreHeuresPerimee;
  TRequis<void()> DemarreTimerNettoie;
  TRequis<void()> QuittePleinEcran;  // PleinEcran := 0
  TRequis<void()> StoppeMagneto;
  TRequis<void()> EffaceSelection;  // SelectionFaite cleared
  TRequis<void()> MajBarreHeuresMagneto;
  TRequis<void(int tuile)> AfficheLogoTuile;
  TRequis<void(int tuile)> AfficheImageConnexion;
  TRequis<void()> EffaceAlarmesTuiles;
  TRequis<void()> MajIconesTuiles;
  TRequis<void(int tuile, bool effacePlan)> ReinitTuile;  // after TuilePlan cleared
  TRequis<void(int tuile)> DetruitObjetsPlan;
  TRequis<void(int tuile, const void* enregistrementPlan)> CreeObjetsPlan;
  TRequis<void()> PositionneObjetsPlan;
  // The measure window pair of the tile hidden (the tile shows its default picture).
  TRequis<void(int tuile)> MasqueFenetresMesures;
  TRequis<void()> MasqueMultiVues;
  TRequis<void()> FermeVignette;
  TRequis<void()> AnnuleGlisser;  // the pending drop indexes := -1
  TRequis<void()> DemarreTimerInitTaille;
  TRequis<void(bool)> FixeTailleReelle;  // TailleReelle := the box
  TRequis<void(const char*)> Log;
  // DirectX mode: places the tile's display control in its panel (pw x ph, T kept for the
  // title bar), under the channel's lock. Empty without the accelerated display.
  std::function<void(int tuile, int pw, int ph, int T, bool camera, bool tailleReelle,
                     bool ajuster)>
      PlaceControleDirectX = {};
};

// ---- Routines of the main window (main thread) ---------------------------------------------

// A tile's controls, as the window hands them.
struct TControlesTuileMosaique {
  QWidget* Panel = nullptr;
  QLabel* Titre = nullptr;
  TImageTuile* Image = nullptr;
  // The title bar's icons, by their row in kElementsTuile (null for a row that is no icon).
  QLabel* Icones[kNbElementsTuile] = {};
};
// The window's controls that the mosaic places and reads, filled by the window from its own
// members when it binds the mosaic.
struct TControlesMosaique {
  QWidget* Fenetre = nullptr;     // the window (laid over the monitors by layouts 12 and 13)
  QWidget* PanelImage = nullptr;  // the tiles' area
  TControlesTuileMosaique ParTuile[kNbTuilesMax];
  QCheckBox* CaseAjuster = nullptr;
  QCheckBox* CaseTailleReelle = nullptr;
  QCheckBox* FlagMasquerBandeaux = nullptr;
  QCheckBox* FlagMultiVue = nullptr;
  QCheckBox* FlagAutoRemplissage = nullptr;
  QLineEdit* DebutAutoRemplissage = nullptr;
  QSlider* FMjpeg = nullptr;
};

// Binds the window whose controls the mosaic places (copied), with the modules it reaches and
// the owners whose state it changes (both kept by reference: they outlive the binding).
// Unbound, the routines find no control, reach no module and change nothing.
void LieFenetreMosaique(const TControlesMosaique& controles, const TModulesMosaique& modules,
                        const TProprietaires& proprietaires);
void DelieFenetreMosaique();
QWidget* FenetreMosaique();
// The modules the mosaic was bound with (null unbound): the tiles' states call the maps' and
// the measure windows' through them.
const TModulesMosaique* ModulesMosaique();
// Tile controls by tile 0..15 (null when missing or unbound).
QWidget* PanelTuile(int tuile);
QLabel* TitreTuile(int tuile);
TImageTuile* ImageTuile(int tuile);
// A title bar icon by the name of its controls without the tile's number ("Rec", "NoSon",
// "P"...: the names of kElementsTuile).
QLabel* IconeTuile(const char* prefixe, int tuile);

// Places a title bar's icons (by their row in kElementsTuile; a null one is skipped) at their
// distance from the bar's right edge, largeur the bar's width. The window places them so at a
// resize of the bar, the mosaic after placing the bar.
void PlaceIconesTitre(int largeur, QLabel* const (&icones)[kNbElementsTuile]);

void PlaceTuiles();
// Before any layout is applied (NbTuiles 0): the 16 tiles in their design grid of 4 x 4, all
// shown.
void PlaceTuilesDessin();
// Places the tile's picture in its panel and announces it (Controle) when the tile has its
// controls.
void PlaceImageTuile(std::int32_t tuile);
void MajTitresTuiles();
// The steps of a layout applied (a sequence of the window thread, awaited by the sequence that
// applies it); at its end it announces it (Mosaique, every tile, in the mode read at its
// start).
plat::TSequence AppliqueMosaique(std::int32_t code, bool depuisEcran);
// The current predefined screen on the tiles: its layout and cameras bound, every channel
// cut, then the tiles rebuilt (a sequence of the window thread).
plat::TSequence AfficheEcranCourant();
// The steps of the tiles rebuilt from the bound channels.
plat::TSequence ConstruitMosaique(bool planAffiche);
// A layout button: code, and whether it needs two monitors (Image17, Image19). The layout
// change leaves the window free in its pauses and waits for a sequence in progress.
void ClicBoutonMosaique(std::int32_t code, bool deuxEcrans);
// "Ajuster": every tile's picture placed again.
void ClicAjuster();
// Object name of the layout button of a code ("BoutonMosaique16"...).
QString NomBoutonMosaique(std::int32_t code);

// The leading integer of a text as the fill start reads it ("12a" 12, no digits 0).
std::int32_t EntierTexte(const char* texte);
