// The test builds' check of the window sequences: while a sequence that leaves the window free
// is in one of its pauses, nothing but that sequence may change the tiles (the layout, the
// one-camera view, the screen, the map shown), the tree's pending drop or a tile channel's
// camera, place or flags. A handler that does stops the program with a message naming it
// (the channel set names the writer of a channel; a change of the tiles or of the pending drop
// names the event handled before it was seen). Outside the test builds it does nothing.
#pragma once

#include "viewer/live/proprietaires.h"

// Installs the check on the window sequences (once per process; again after a fresh state),
// on the channel set, the tile set and the site model of these owners.
void InstalleGardeSequences(const TProprietaires& proprietaires);
