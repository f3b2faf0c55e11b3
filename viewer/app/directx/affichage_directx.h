// The accelerated display of the viewer (the DirectX display mode): the tiles' display
// controls "QSDirectXH264_%d", the graphs built for them when the main window starts, the
// rebuild and switch of a tile between its control and its ordinary picture when a decoding
// or playback thread asks for it, and the stop of the graphs when the window closes. Every
// routine runs on the main thread and does nothing outside the DirectX mode.
//
// InstalleAffichageDirectX plugs it into the program: the classes served by the process (the
// graph manager, the video renderer). The start-up gives the rest to the modules that reach it:
// the main window's (the display-mode question is asked again, the graphs are built by the
// first-connection sequence and stopped at close), the mosaic's placing of a tile's control,
// and what the decoding and playback threads reach the tiles through (ModulesDirectXViewer).
#pragma once

#include <cstdint>
#include <string>

#include "viewer/core/delais_viewer.h"
#include "viewer/live/liaison_directx.h"

class QImage;
class QWidget;
struct TDelaisViewer;
struct TModeleSites;
struct TProprietaires;
struct TTuiles;

// The routines below act on the tile set they are handed: its controls, their graphs' flags,
// the zoom window's control and the pointer's last tile.

void InstalleAffichageDirectX();
// The accelerated display as the live and playback threads reach it.
TModulesDirectX ModulesDirectXViewer(TTuiles& tuiles);

// Whether the accelerated display can run here: an OpenGL context can be had and the push
// sources and decoders are registered. With dire set, a "no" is told to the operator once.
bool AffichageDirectXPossible(bool dire);
// The text of that box (for the tests).
std::string TexteAffichageDirectXImpossible();

// The 16 tile controls, made hidden in their panels "Panel%d" of the window (kept where
// they exist), waiting by those tables.
void CreeControlesDirectX(TTuiles& tuiles, const TDelaisViewer& delais, QWidget* fenetre);

// Codec kind the graphs are first built for: H.264, unless an active camera of the camera
// record file(s) says otherwise (the last active one read decides: motion JPEG for a double
// stream, else its live codec).
std::int32_t CodecDemarrageDirectX(const TModeleSites& sites);

// The graphs of the tile set's controls (made first, on the wait tables), for the codec the site
// model's cameras start with.
void ConstruitGraphesDirectX(const TProprietaires& proprietaires);
void ReconnecteGrapheDirectX(TTuiles& tuiles, bool activer, int tuile, std::int32_t codecCamera);
void ArreteGraphesDirectX(TTuiles& tuiles);

// The picture of a tile's control for the photo command: only when the tile's graph exists;
// after a pause of the wait table's that lets the graph show the newest picture, the control's
// window. False when there is nothing to copy.
bool PhotoControleDirectX(TTuiles& tuiles, const TDelaisViewer& delais, int tuile, QImage& photo);

// Pictures the tile's control has shown so far (its renderer's count of new pictures
// drawn); -1 outside the DirectX mode or without a renderer.
long long ImagesMontreesDirectX(TTuiles& tuiles, int tuile);

// The zoom window's digital zoom: the size of tile n's control (1..16) and of the window's own
// control, and the window control's source rectangle, in percent (the window follows the
// tile the pointer last moved over).
bool TailleControleTuileDirectX(TTuiles& tuiles, int tuile, int& largeur, int& hauteur);
bool TailleControleZoomDirectX(TTuiles& tuiles, int& largeur, int& hauteur);
void ZoomDirectX(TTuiles& tuiles, int gauche, int haut, int largeur, int hauteur);

// Step of PlaceImageTuile for the tile's control (caller holds the channel lock).
void PlaceControleDirectX(TTuiles& tuiles, int tuile, int largeurPanel, int hauteurPanel, int T,
                          bool camera, bool tailleReelle, bool ajuster);
