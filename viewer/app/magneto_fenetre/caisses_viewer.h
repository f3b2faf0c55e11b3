// Tickets and comparison in the viewer program: the ticket playback threads of the LEO and
// OMC families and their windows and the two comparison players. The playback panel reaches
// the ticket windows through the window's modules the start-up gives (entering playback, Play,
// the next button, the OMC clears on cursor moves). Called by the viewer's playback start-up.
#pragma once

#include "viewer/playback/environnement_lecture.h"

struct TProprietaires;

// proprietaires: the start-up's owners (the channel set the ticket and comparison threads play
// on, the playback cursor the ticket threads follow, the site model and the wait tables they
// read); lecture: what they read of the viewer (local reading, the comparison's sides).
void InstalleCaissesViewer(const TProprietaires& proprietaires,
                           const LecteurEnvironnementLecture& lecture);
// Entering playback: the ticket windows show their playback sets, the OMC tickets emptied.
void CaissesEnLecture();
// Back to live: the ticket windows show their live controls again.
void CaissesEnDirect();
