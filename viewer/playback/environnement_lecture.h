// What the recorded-sound and measure playback threads read of the viewer besides the channel
// records and the playback cursor: local reading, and the two sides of the comparison dialog
// (a side shows either a film file or recordings from its own cursor). The stand-alone player
// runs the same threads on channel 0 as side 0 showing its film, with local reading.
//
// Each of those threads reads them through the reader its maker gives: the viewer's start-up
// reads its own values and the comparison dialog's, the player its film.
#pragma once

#include <cstdint>

#include "suite/requis.h"
#include "viewer/core/site_model.h"

struct EnvironnementLecture {
  bool LectureLocale = false;         // recordings and side files are read from this machine's disk
  bool FilmCote[2] = {};              // side 0 / 1 shows a film file
  std::uint32_t SecondeFilm[2] = {};  // film position of each side, in seconds
  TCurseurMagneto CurseurCote[2] = {};  // cursor of a side showing recordings
};
using LecteurEnvironnementLecture = TRequis<EnvironnementLecture()>;
// Remote reading and no comparison side in use.
EnvironnementLecture EnvironnementLectureParDefaut();

// The playback cursor of lecture, copied under VerrouGlobal; false when the lock could not be
// taken.
bool CopieCurseurMagneto(const TLectureMagneto& lecture, TCurseurMagneto& curseur);
// ArretGeneral under VerrouGlobal (false when the lock could not be taken).
bool ArretGeneralDemande();

// Each Play numbers the playback it starts on a channel: the panel calls NoteDemarrageLecture
// for the channel, with its lock held, before it sets LectureActive. A playback thread keeps
// the number its minute began with; another one means that playback was stopped and started
// again meanwhile (a jump of the cursor, a search result played), even when the thread never
// saw LectureActive clear: that minute is left as it stands, unreported, and the thread starts
// again at the cursor.
void NoteDemarrageLecture(int voie);
std::uint32_t DemarrageLecture(int voie);  // 0 for a channel outside 0..16
