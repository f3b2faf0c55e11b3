// A sound file played on the default sound output without waiting for it: the alarm sounds
// of the MESSAGES folder.
//
// The file is a WAV file; SDL reads it and converts it to what the device plays. One sound
// plays at a time: a new one stops the one still playing. The device stays open while the
// sound plays; LibereSonTermine, called from time to time by the owner of the sound, closes
// it once everything was played, and ArreteFichierSon closes it at once.
#pragma once

#include <string>

// Starts the file; false (nothing playing) when it cannot be read as WAV or no output can be
// opened.
bool JoueFichierSon(const std::string& cheminLocal);
// A sound is open and has samples left to play.
bool FichierSonEnCours();
// Closes the output once the sound has been played; true when nothing is open any more.
bool LibereSonTermine();
void ArreteFichierSon();
