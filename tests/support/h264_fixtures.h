// Hand-made H.264 pieces for tests of what a viewer does with a stream it cannot decode.
#pragma once

#include <string>

namespace testing_support {

// An H.264 picture no decoder can make anything of: a slice that names a picture parameter set
// the stream never sent. A key picture's slice, or a predicted picture's.
inline std::string TrancheSansParametres(bool cle) {
  std::string t("\0\0\0\1", 4);
  // first_mb_in_slice 0, slice_type I (7) or P (0), then a parameter set id of 49 or 74.
  t += cle ? std::string("\x65\x88\x06\x58", 4) : std::string("\x41\xC0\xCB", 3);
  t += std::string(60, '\xAA');
  return t;
}

}  // namespace testing_support
