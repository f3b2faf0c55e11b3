// Putting on a tile what the operator picked: the camera or map chosen in the camera tree
// (the tile set's SelectionCamera, SelectionPlan) or a camera icon of the map shown (its
// CameraPlanGlissee), when the thumbnail window is released over a tile.
//
// The tile hit by a screen point is the first tile of the layout, in tile order, whose panel
// is shown and strictly contains the point. The drop stops the tile's channel, waits for its
// threads to leave it, binds the new camera (or map) and starts the channel again in live mode.
// Every write of a channel is made under its lock, after its live flag was cleared and a pause
// (the wait tables' DelaisDepot) let its threads leave it. The routines that take the main
// window use the window's owners (TLecteurPrincipale::Proprietaires).
#pragma once

#include <cstdint>

#include "viewer/core/delais_viewer.h"
#include "viewer/live/tile_set.h"

class TLecteurPrincipale;

// The drag and drop state (the camera icon of a map being dragged, the pointer's last position
// over a tile, the time of the last one-camera switch) is the tile set's (TTuiles,
// viewer/live/tile_set.h).

// The tile under a screen point, -1 when none.
int TuileSousPoint(TLecteurPrincipale& fenetre, int x, int y);
// The thumbnail's drop at a screen point: the pending choice onto the tile there.
void DeposeVignette(TLecteurPrincipale& fenetre, int x, int y);
// Puts the pending choice on a tile; the three pending indexes are -1 afterwards. Refused (no
// change, the choice kept) within 500 ms of a one-camera switch, for a tile outside the layout
// or when the mosaic may not be changed. A release left of the picture the press was on (the
// last pointer position DerniereSourisX below 0) takes the tile's camera off instead.
void RelacheTuile(TLecteurPrincipale& fenetre, int tuile);
// Forgets every pending choice of that tile set.
void AnnuleGlisser(TTuiles& tuiles);
