// The operator programs' look file "redirorurazur.lck" as the settings program reads it.
#pragma once

#include <cstdint>
#include <string>

// The values of the look file the suite shares, in one object whose member defaults are the
// values the process starts with (and the ones a missing file leaves); a test starts from a
// fresh one (LookCommun = TLookCommun{}). Main thread.
struct TLookCommun {
  std::int32_t LookCouleurTitre = 2476028;
  std::int32_t LookCouleurFond = 16777215;
  std::string LookNom;
  std::string LookLogo;
  std::int32_t LookCouleurBandeau = 4019795;
  std::int32_t LookCouleurBoutonFrom = 8421504;
  std::int32_t LookCouleurBoutonTo = 12632256;
  std::int32_t LookCouleurBoutonSurvolFrom = 2396927;
  std::int32_t LookCouleurBoutonSurvolTo = 12582911;
  std::int32_t LookCouleurZorovidi = 12632256;
  std::int32_t LookCouleurZorovidiGroupes = 8421504;
};
extern TLookCommun LookCommun;

// Resets LookCommun to its defaults, then reads the look file of the data folder
// when it exists.
void ChargeLookRedirorurazur();
