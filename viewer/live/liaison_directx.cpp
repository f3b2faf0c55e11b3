/*
 * Chooses between a tile's accelerated control and its ordinary picture, converts codec kinds, and
 * lets a thread run a graph change on the main thread. The graph change is kept exclusive by a
 * lock together with a busy mark in the tile set.
 */
#include "viewer/live/liaison_directx.h"

#include "viewer/core/locks.h"
#include "viewer/live/mosaic.h"
#include "viewer/live/qs_directx2.h"
#include "viewer/live/tile_picture.h"


int CodecDirectX(std::int32_t codecCamera) {
  if (codecCamera == 0) return kCodecDXMpeg4;
  if (codecCamera == 2) return kCodecDXH264;
  return kCodecDXMjpeg;
}

void MontreControleTuile(const TTuiles& tuiles, int tuile, bool controle) {
  if (tuile < 0 || tuile >= kNbTuilesMax) return;
  // The pointer is loaded once, so the null test and the calls below use the same control.
  TQSDirectX2* c = tuiles.ControlesDirectX[tuile].load();
  TImageTuile* image = ImageTuile(tuile);
  if (c == nullptr || image == nullptr) return;
  if (controle) {
    c->show();
    c->raise();
    image->hide();
  } else {
    c->hide();
    image->show();
  }
}

bool ChangeGrapheSousVerrou(TTuiles& tuiles, const std::function<bool()>& termine,
                            const std::function<void(const std::function<void()>&)>& synchronise,
                            const std::function<void(int)>& dors, int pauseMs,
                            const std::function<void()>& changement) {
  while (!termine()) {
    if (VerrouDirectX() == 0) {
      // The mark is tested and set with the lock held, so two threads cannot both find it clear.
      // When it is already set, the lock is given back before the wait.
      if (tuiles.ChangementGrapheDX.load() == 0) {
        tuiles.ChangementGrapheDX = 1;
        synchronise(changement);
        tuiles.ChangementGrapheDX = 0;
        LibereDirectX();
        return true;
      }
      LibereDirectX();
    }
    dors(pauseMs);
  }
  return false;
}
