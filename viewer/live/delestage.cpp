#include "viewer/live/delestage.h"

#include <cstring>

#include "suite/etat_processus.h"
#include "viewer/core/site_model.h"

TChargeDirect ChargeDirect;
static const TInscriptionEtat InscriptionChargeDirect{ChargeDirect};

static_assert(std::atomic<double>::is_always_lock_free);

namespace {

// Offset of the start code at i, with the leading zero of a four-byte start code.
std::int32_t Debut(const std::uint8_t* t, std::int32_t i) {
  return i > 0 && t[i - 1] == 0 ? i - 1 : i;
}

// Next 00 00 01 at or after i whose byte after it is in the bytes (i + 3 < n); n when none.
std::int32_t CodeSuivant(const std::uint8_t* t, std::int32_t n, std::int32_t i) {
  while (i + 3 < n) {
    const void* p = std::memchr(t + i + 2, 1, static_cast<std::size_t>(n - 1 - (i + 2)));
    if (p == nullptr) return n;
    const std::int32_t un = static_cast<std::int32_t>(static_cast<const std::uint8_t*>(p) - t);
    if (t[un - 1] == 0 && t[un - 2] == 0) return un - 2;
    i = un - 1;
  }
  return n;
}

RetardFlux RetardH264(const std::uint8_t* t, std::int32_t n) {
  RetardFlux r;
  std::int32_t enTete = -1;  // first non-slice unit since the last slice
  for (std::int32_t i = CodeSuivant(t, n, 0); i + 4 < n; i = CodeSuivant(t, n, i + 3)) {
    if (i + 7 <= n && std::memcmp(t + i + 3, "H264", 4) == 0) continue;  // recorder's marker
    const int type = t[i + 3] & 0x1F;
    if (type != 1 && type != 5) {
      if (enTete < 0) enTete = Debut(t, i);
      continue;
    }
    // A slice: first_mb_in_slice 0 (its first bit set) opens a picture.
    if ((t[i + 4] & 0x80) != 0) {
      const std::int32_t debut = enTete >= 0 ? enTete : Debut(t, i);
      ++r.Images;
      r.DerniereImage = debut;
      if (type == 5) r.DerniereCle = debut;
    }
    enTete = -1;
  }
  return r;
}

RetardFlux RetardMpeg4(const std::uint8_t* t, std::int32_t n) {
  RetardFlux r;
  std::int32_t enTete = -1;  // first header (sequence, object, layer, group) since the last plane
  for (std::int32_t i = CodeSuivant(t, n, 0); i + 4 < n; i = CodeSuivant(t, n, i + 3)) {
    const std::uint8_t c = t[i + 3];
    if (c != 0xB6) {
      if (enTete < 0 && (c == 0xB0 || c == 0xB5 || c == 0xB3 || c <= 0x2F)) enTete = Debut(t, i);
      continue;
    }
    const std::int32_t debut = enTete >= 0 ? enTete : Debut(t, i);
    ++r.Images;
    r.DerniereImage = debut;
    if ((t[i + 4] >> 6) == 0) r.DerniereCle = debut;
    enTete = -1;
  }
  return r;
}

RetardFlux RetardJpeg(const std::uint8_t* t, std::int32_t n) {
  RetardFlux r;
  for (std::int32_t i = 0; i + 2 < n; ++i) {
    const void* p = std::memchr(t + i, 0xFF, static_cast<std::size_t>(n - 2 - i));
    if (p == nullptr) break;
    i = static_cast<std::int32_t>(static_cast<const std::uint8_t*>(p) - t);
    if (t[i + 1] == 0xD8 && t[i + 2] == 0xFF) {
      ++r.Images;
      r.DerniereImage = r.DerniereCle = i;
    }
  }
  return r;
}

}  // namespace

RetardFlux MesureRetard(std::int32_t codec, const std::uint8_t* t, std::int32_t n) {
  if (t == nullptr || n < 5) return {};
  switch (codec) {
    case kCodecH264:
      return RetardH264(t, n);
    case kCodecMpeg4:
      return RetardMpeg4(t, n);
    default:
      return RetardJpeg(t, n);
  }
}

bool DoitDelester(const RetardFlux& r, double msParImage, bool parRetard, double partPropre,
                  int limite, const SeuilsDelestage& seuils) {
  if (parRetard && msParImage > 0 && r.Images * msParImage > seuils.RetardMaxMs) return true;
  return partPropre > limite && r.Images > seuils.ImagesCharge;
}

int LimiteChargePropre(std::int32_t codec, bool modeDirectX) {
  if (codec == kCodecMjpeg) return 60;
  return modeDirectX ? 90 : 80;
}
