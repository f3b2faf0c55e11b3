// The accelerated display as the live and playback threads reach it: the display controls of
// the 16 tiles and of the zoom window, the graph change that a thread asks the main thread
// for (serialised by VerrouDirectX with the tile set's busy mark ChangementGrapheDX), and the
// showing of a tile's control or of its ordinary picture.
//
// The accelerated display fills the tables when it makes its controls, and the start-up gives
// its routines (TModulesDirectX, viewer/app/directx/affichage_directx.h) to the threads it makes;
// while the tables are empty a thread finds no control and hands nothing over.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "viewer/core/site_model.h"
#include "viewer/live/tile_set.h"

class TQSDirectX2;

// The tiles' graphs, the graph change mark and the controls of the tiles and of the zoom window
// are the tile set's (TTuiles::GrapheTuile, ChangementGrapheDX, ControlesDirectX,
// ControleZoomDirectX; viewer/live/tile_set.h), handed to each routine that reads them.

// The accelerated display's routines a thread reaches, given at its construction. The display
// may be absent: an empty routine does nothing.
struct TModulesDirectX {
  // Activation (rebuild for the camera codec kind and play) or deactivation of a tile's
  // graph, on the main thread.
  std::function<void(bool activer, int tuile, std::int32_t codecCamera)> ReconnecteGraphe;
  // The zoom window: shown, and the tile (1..16) it follows; empty: no zoom window.
  std::function<bool()> ZoomVisible;
  std::function<int()> DerniereSourisTuile;
  // Codec kind of the graph last played for a tile (-1 none).
  std::function<std::int32_t(int tuile)> CodecGraphe;
};

// Camera codec kind (0 MPEG-4, 1 motion JPEG, 2 H.264) -> control codec (0 H.264, 1 MPEG-4,
// 2 motion JPEG): 0 -> 1, 2 -> 0, any other -> 2.
int CodecDirectX(std::int32_t codecCamera);

// The tile shows its control in the tile set (true) or its ordinary picture (false); main
// thread.
void MontreControleTuile(const TTuiles& tuiles, int tuile, bool controle);

// A thread's request for a graph change: until `termine` says so, takes VerrouDirectX and,
// when no other change of the tile set is under way, marks one, runs `changement` on the main
// thread through `synchronise`, clears the mark and releases the lock; otherwise releases it,
// waits `pauseMs` through `dors` and tries again. False when it ended without running it.
bool ChangeGrapheSousVerrou(TTuiles& tuiles, const std::function<bool()>& termine,
                            const std::function<void(const std::function<void()>&)>& synchronise,
                            const std::function<void(int)>& dors, int pauseMs,
                            const std::function<void()>& changement);
