// Putting on a tile what the operator picked: the camera or map chosen in the camera tree
// (SelectionCamera, SelectionPlan) or a camera icon of the map shown (CameraPlanGlissee), when
// the thumbnail window is released over a tile.
//
// The tile hit by a screen point is the first tile of the layout, in tile order, whose panel
// is shown and strictly contains the point. The drop stops the tile's channel, waits for its
// threads to leave it, binds the new camera (or map) and starts the channel again in live mode.
// Every write of a channel is made under its lock, after its live flag was cleared and a pause
// (DelaisViewer.DelaisDepot) let its threads leave it.
#pragma once

#include <cstdint>

#include "viewer/core/delais_viewer.h"

class TLecteurPrincipale;

// A camera icon of the map shown being dragged (-1 none); its index in the map's cameras.
extern std::int32_t CameraPlanGlissee;
// Pointer position of the last move over a tile picture, and the time of the last one-camera
// switch (ms of the process clock, 0 none): a drop within 500 ms of a switch is ignored.
extern std::int32_t DerniereSourisX;
extern std::int32_t DerniereSourisY;
extern std::int64_t DerniereBascule;

// The tile under a screen point, -1 when none.
int TuileSousPoint(TLecteurPrincipale& fenetre, int x, int y);
// The thumbnail's drop at a screen point: the pending choice onto the tile there.
void DeposeVignette(TLecteurPrincipale& fenetre, int x, int y);
// Puts the pending choice on a tile; the three pending indexes are -1 afterwards. Refused (no
// change, the choice kept) within 500 ms of a one-camera switch, for a tile outside the layout
// or when the mosaic may not be changed. A release left of the picture the press was on (the
// last pointer position DerniereSourisX below 0) takes the tile's camera off instead.
void RelacheTuile(TLecteurPrincipale& fenetre, int tuile);
// Forgets every pending choice.
void AnnuleGlisser();
