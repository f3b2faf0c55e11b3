// SDL's audio subsystem, started for each device a module opens and stopped when it closes
// (SDL counts the starts). Every module of the suite that opens a sound device goes through
// here, so that the programs keep the default handling of their stop signals and two
// threads never start or stop the subsystem at once.
#pragma once

namespace plat::audio {

// False when SDL has no audio driver to start (SDL_GetError tells why).
bool StartAudio();
void StopAudio();

}  // namespace plat::audio
