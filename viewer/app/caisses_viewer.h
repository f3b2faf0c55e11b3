// Tickets and comparison in the viewer program: the ticket playback threads of the LEO and
// OMC families and their windows, the two comparison players, and their hooks into the
// playback panel (entering playback, Play, the next button, the OMC clears on cursor moves, the
// comparison button) and into the readers of the sound and measure players (a lent channel
// follows its comparison side). Called by the viewer's playback start-up.
#pragma once

void InstalleCaissesViewer();
// Back to live: the ticket windows show their live controls again.
void CaissesEnDirect();
