// A sound file played on the default sound output without waiting for it (the platform's
// asynchronous play of a sound file): the alarm sounds of the viewer, the messages heard in
// the settings program's sound recorder.
//
// The file is a WAV file; SDL reads it and converts it to what the device plays. One sound
// plays at a time: a new one stops the one still playing. The device stays open while the
// sound plays; ReleaseSoundFileWhenDone, called from time to time by the owner of the sound,
// closes it once everything was played, and StopSoundFile closes it at once.
#pragma once

#include <string>

namespace plat::audio {

// Starts the file; false (nothing playing) when it cannot be read as WAV or no output can be
// opened.
bool PlaySoundFile(const std::string& localPath);
// A sound is open and has samples left to play.
bool SoundFilePlaying();
// Seconds of the sound still to be played (0 when nothing plays).
double SoundFileSecondsLeft();
// Closes the output once the sound has been played; true when nothing is open any more.
bool ReleaseSoundFileWhenDone();
void StopSoundFile();

}  // namespace plat::audio
