// Playback in the viewer program: registers the factories of the playback thread kinds (video
// playback, reduced slow-link playback, recorded sound and its output), plugs the viewer's
// globals into the readers of the playback threads and installs the playback panel. The
// measure windows and their playback thread belong to the overlay module (incrustations.*).
// Called by InstalleFabriquesViewer, with the windows the playback threads redraw besides
// their tiles.
#pragma once

#include "viewer/playback/th_magneto_adsl_reduit.h"
#include "viewer/playback/th_magneto_voie.h"

void InstalleLectureViewer(TModulesMagnetoVoie magneto, TModulesReduit reduit);
