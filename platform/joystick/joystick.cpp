/*
 * Answers joystick capability and position queries by polling SDL2. Both public functions check
 * their pointer, take Mutex and call Joystick, which starts SDL's joystick subsystem on first
 * need, refreshes its state and returns a cached handle or an error code. The mutex guards the
 * handle table and the start-up flags.
 */
#include "platform/joystick/joystick.h"

#include <SDL2/SDL.h>

#include <mutex>

namespace plat::joy {

namespace {

std::mutex Mutex;
bool Initialise = false;
bool InitEchoue = false;
SDL_Joystick* Ouverts[kNbJoysticks] = {};

// Under Mutex.
bool Init() {
  if (Initialise) return true;
  // A failed start is remembered and not tried again, so later queries fail at once.
  if (InitEchoue) return false;
  // Set before the subsystem starts, so that SDL leaves the program's own SIGINT and SIGTERM
  // handling alone.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
    InitEchoue = true;
    return false;
  }
  // Nobody reads SDL's event queue: the state is read at each query.
  SDL_JoystickEventState(SDL_IGNORE);
  Initialise = true;
  return true;
}

// The open joystick of that number, after a fresh update of SDL's state; null when none.
SDL_Joystick* Joystick(std::uint32_t id, std::uint32_t& erreur) {
  // erreur is set ahead of each step, so an early return carries that step's code.
  erreur = JOYERR_PARMS;
  if (id >= static_cast<std::uint32_t>(kNbJoysticks)) return nullptr;
  erreur = MMSYSERR_NODRIVER;
  if (!Init()) return nullptr;
  SDL_JoystickUpdate();
  // A reference into the table, so that closing or opening below updates the cached handle itself.
  SDL_Joystick*& j = Ouverts[id];
  if (j != nullptr && !SDL_JoystickGetAttached(j)) {
    SDL_JoystickClose(j);
    j = nullptr;
  }
  erreur = JOYERR_UNPLUGGED;
  if (j == nullptr) {
    if (static_cast<int>(id) >= SDL_NumJoysticks()) return nullptr;
    j = SDL_JoystickOpen(static_cast<int>(id));
    if (j == nullptr) return nullptr;
  }
  erreur = JOYERR_NOERROR;
  return j;
}

std::uint32_t Position(SDL_Joystick* j, int axe) {
  // A missing axis reads as centred. Otherwise SDL's -32768..32767 is shifted to 0..65535, a
  // centred 0 giving 32768.
  if (axe >= SDL_JoystickNumAxes(j)) return 32767;
  return static_cast<std::uint32_t>(static_cast<int>(SDL_JoystickGetAxis(j, axe)) + 32768);
}

}  // namespace

std::uint32_t joyGetDevCaps(std::uint32_t id, JOYCAPS* caps) {
  if (caps == nullptr) return JOYERR_PARMS;
  std::lock_guard<std::mutex> garde(Mutex);
  std::uint32_t erreur = 0;
  SDL_Joystick* j = Joystick(id, erreur);
  if (j == nullptr) return erreur;
  *caps = JOYCAPS{};
  caps->wXmax = caps->wYmax = caps->wZmax = 65535;
  caps->wNumButtons = static_cast<std::uint32_t>(SDL_JoystickNumButtons(j));
  caps->wNumAxes = static_cast<std::uint32_t>(SDL_JoystickNumAxes(j));
  return JOYERR_NOERROR;
}

std::uint32_t joyGetPosEx(std::uint32_t id, JOYINFOEX* info) {
  if (info == nullptr || info->dwSize != sizeof(JOYINFOEX)) return JOYERR_PARMS;
  std::lock_guard<std::mutex> garde(Mutex);
  std::uint32_t erreur = 0;
  SDL_Joystick* j = Joystick(id, erreur);
  if (j == nullptr) return erreur;
  info->dwXpos = Position(j, 0);
  info->dwYpos = Position(j, 1);
  info->dwZpos = Position(j, 2);
  info->dwRpos = Position(j, 3);
  info->dwUpos = Position(j, 4);
  info->dwVpos = Position(j, 5);
  std::uint32_t boutons = 0;
  std::uint32_t nb = 0;
  const int n = SDL_JoystickNumButtons(j);
  // The mask has 32 bits; stopping there also keeps the shift in range.
  for (int b = 0; b < n && b < 32; ++b) {
    if (SDL_JoystickGetButton(j, b) != 0) {
      boutons |= 1u << b;
      ++nb;
    }
  }
  info->dwButtons = boutons;
  info->dwButtonNumber = nb;
  info->dwPOV = 0xFFFF;
  return JOYERR_NOERROR;
}

}  // namespace plat::joy
