// The switch of the main window into live mode: the tiles' identities emptied, the live
// controls shown, the site model rebuilt on request, then the saved screen (or the layout
// asked for) applied to the mosaic. It is the only way into live mode.
#pragma once

#include <cstdint>

#include "platform/forms/sequence.h"
#include "viewer/core/site_construction.h"

class TLecteurPrincipale;

// Rebuilds the site model and the tree of the window (live: 1 live mode, 0 playback).
void ReconstruitModeleSites(TLecteurPrincipale& fenetre, std::uint8_t live);

// The switch's steps (a sequence of the window thread, awaited by the one that switches).
// depuisEcran: bind the tiles from the saved screen (CamerasTuilesSauvees) rather than by
// auto-fill; recharge: rebuild the site model first.
plat::TSequence PasseEnMonitoring(TLecteurPrincipale& fenetre, bool depuisEcran, bool recharge);

// The options that the DirectX display does not offer hidden: multi-view, the slow link's
// picture quality and rate, the detection options.
void MasqueReglagesHorsDirectX(TLecteurPrincipale& fenetre);
