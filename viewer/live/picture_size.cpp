/*
 * Scans the bytes for sequence parameter sets, has each one parsed by AnalyseUniteNal and keeps
 * the largest width and height; the outputs are written only when every set found was readable.
 */
#include "viewer/live/picture_size.h"

#include <algorithm>

#include "viewer/live/nal_check.h"

ParametresH264 TailleCodeeH264(const std::uint8_t* octets, std::int32_t longueur,
                               std::int32_t& largeur, std::int32_t& hauteur) {
  if (octets == nullptr || longueur < 5) return ParametresH264::Absents;
  bool trouve = false, illisible = false;
  std::int32_t w = 0, h = 0;
  EtatH264* etat = nullptr;
  for (std::int32_t i = 0; i + 3 < longueur; ++i) {
    if (octets[i] != 0 || octets[i + 1] != 0 || octets[i + 2] != 1) continue;
    if ((octets[i + 3] & 0x1F) != 7) continue;
    int debut = 0, fin = 0;
    const int n = ChercheUniteNal(octets + i, longueur - i, debut, fin);
    // A set with no start code after it is still usable: it is taken to run to the end of the
    // bytes.
    if (n == kNalSansFin) fin = longueur - i;
    if (n < 1 && n != kNalSansFin) {
      illisible = true;
      continue;
    }
    if (etat == nullptr) etat = EtatH264DuFil();
    if (etat == nullptr || AnalyseUniteNal(etat, octets + i + debut, fin - debut) < 0) {
      illisible = true;
      continue;
    }
    const ParametresSequenceH264& sps = etat->sps[etat->sps_courant];
    const std::int64_t sw = (static_cast<std::int64_t>(sps.pic_width_in_mbs_minus1) + 1) * 16;
    // With frame_mbs_only_flag 0 a map unit covers two macroblock rows:
    // pic_height_in_map_units_minus1 33 gives 2 * 34 * 16 = 1088, as 67 does with the flag at 1.
    const std::int64_t sh = (2 - static_cast<std::int64_t>(sps.frame_mbs_only_flag != 0)) *
                            (static_cast<std::int64_t>(sps.pic_height_in_map_units_minus1) + 1) *
                            16;
    if (sw <= 0 || sh <= 0 || sw > 65535 || sh > 65535) {
      illisible = true;
      continue;
    }
    w = std::max(w, static_cast<std::int32_t>(sw));
    h = std::max(h, static_cast<std::int32_t>(sh));
    trouve = true;
    // The loop's own increment then lands on i + fin, the end of this unit.
    i += fin - 1;
  }
  if (illisible) return ParametresH264::Illisibles;
  if (!trouve) return ParametresH264::Absents;
  largeur = w;
  hauteur = h;
  return ParametresH264::Lus;
}
