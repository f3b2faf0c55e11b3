// The platform's joystick query functions over SDL2's joystick API: joysticks numbered 0..15
// in SDL's device order, three axes (X, Y and the throttle Z) reported from 0 to 65535 with
// the centre at 32767 or 32768, and the first 32 buttons as a bit mask (button k is bit k-1).
// A joystick is opened at its first query and closed once it is unplugged.
#pragma once

#include <cstdint>

namespace plat::joy {

inline constexpr std::uint32_t JOYERR_NOERROR = 0;
inline constexpr std::uint32_t MMSYSERR_NODRIVER = 6;
inline constexpr std::uint32_t JOYERR_PARMS = 165;
inline constexpr std::uint32_t JOYERR_UNPLUGGED = 167;
inline constexpr std::uint32_t JOY_RETURNALL = 255;
inline constexpr int kNbJoysticks = 16;

// The capability block: the fields the callers read (the axis ranges and counts).
struct JOYCAPS {
  std::uint32_t wXmin, wXmax, wYmin, wYmax, wZmin, wZmax;
  std::uint32_t wNumButtons;
  std::uint32_t wNumAxes;
};

#pragma pack(push, 1)
struct JOYINFOEX {  // the platform's 52-byte position block
  std::uint32_t dwSize;
  std::uint32_t dwFlags;
  std::uint32_t dwXpos, dwYpos, dwZpos, dwRpos, dwUpos, dwVpos;
  std::uint32_t dwButtons;
  std::uint32_t dwButtonNumber;
  std::uint32_t dwPOV;
  std::uint32_t dwReserved1, dwReserved2;
};
#pragma pack(pop)
static_assert(sizeof(JOYINFOEX) == 52);

std::uint32_t joyGetDevCaps(std::uint32_t id, JOYCAPS* caps);
std::uint32_t joyGetPosEx(std::uint32_t id, JOYINFOEX* info);

}  // namespace plat::joy
