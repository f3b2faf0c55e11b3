// The playback library's running objects, as the start-up and the overlays make them: the
// playback threads of each tile and the overlay windows of each register. A leaf: the threads'
// and the windows' headers need not be included to hold them.
//
// Each table is written on the main thread when its objects are made or destroyed, and read
// by the threads that work with them (a tile's playback thread reaches its block fetcher).
#pragma once

#include "viewer/core/overlay_data.h"
#include "viewer/core/site_model.h"

class ThMagnetoVoie;
class TH_MagnetoADSLReduit;
class ThRecupMagnetoADSL;
class ThMagnetoAXC;
class TDCaisses;
class TDCaissesOMC;
class TDMesures;

// The playback threads of the tiles (0..15), null where none was made. One per process
// (ThreadsLecture); a test starts from a fresh one (ThreadsLecture = TThreadsLecture{}).
struct TThreadsLecture {
  ThMagnetoVoie* ThMagneto[kNbTuilesMax] = {};         // video playback (th_magneto_voie.h)
  TH_MagnetoADSLReduit* ThReduit[kNbTuilesMax] = {};   // reduced slow-link playback
  ThRecupMagnetoADSL* ThRecup[kNbTuilesMax] = {};      // block fetchers (block_fetcher.h)
  ThMagnetoAXC* ThMagnetoClaviers[kNbTuilesMax] = {};  // keypad playback (th_magneto_axc.h)
};
extern TThreadsLecture ThreadsLecture;

// The overlay windows by register, 1..32 (0 unused; 17..32 the companions of 1..16), null
// where none was made. One per process (FenetresLecture); a test starts from a fresh one.
struct TFenetresLecture {
  TDCaisses* FenetresLEO[kNbFenetresIncrustation + 1] = {};      // LEO tickets (caisses_leo.h)
  TDCaissesOMC* FenetresOMC[kNbFenetresIncrustation + 1] = {};   // OMC tickets (caisses_omc.h)
  TDMesures* FenetresMesures[kNbFenetresIncrustation + 1] = {};  // measures (mesures.h)
};
extern TFenetresLecture FenetresLecture;
