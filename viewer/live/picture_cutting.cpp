#include "viewer/live/picture_cutting.h"

#include <cstdio>

#include "suite/rotating_log.h"
#include "viewer/live/nal_check.h"

namespace {

bool CodeDebut(const std::uint8_t* b, std::int64_t i) {
  return b[i] == 0 && b[i + 1] == 0 && b[i + 2] == 1;
}

// First offset j in [depuis, limite) where motif holds, or -1.
template <typename Motif>
std::int64_t Cherche(std::int64_t depuis, std::int64_t limite, Motif motif) {
  for (std::int64_t j = depuis; j < limite; ++j)
    if (motif(j)) return j;
  return -1;
}

}  // namespace

std::int32_t TrouveImageH264(const std::uint8_t* tampon, std::int32_t longueur, bool cleSeule,
                             std::int32_t& fin, int voie) {
  fin = 0;
  if (tampon == nullptr || longueur < 8) return kPasDImage;
  for (std::int64_t i = 0; i < std::int64_t{longueur} - 7; ++i) {
    if (!CodeDebut(tampon, i)) continue;
    // The recorder's own marker, not a NAL unit.
    if (tampon[i + 3] == 'H' && tampon[i + 4] == '2' && tampon[i + 5] == '6' &&
        tampon[i + 6] == '4')
      continue;
    const std::uint8_t b = tampon[i + 3];
    std::int64_t pas = 4;
    if ((b & 0x0F) == 7 || b == 0x65)
      pas = kPasImageCle;
    else if (cleSeule)
      continue;
    const std::int64_t j = Cherche(i + pas, std::int64_t{longueur} - 3,
                                   [&](std::int64_t k) { return CodeDebut(tampon, k); });
    // The first picture is not complete yet: wait for more bytes. Cutting a later picture
    // instead would make the caller drop this one (a key picture whose first 400 bytes have
    // not all arrived, with the parameter sets or the IDR slice).
    if (j < 0) return kPasDImage;
    // The candidate runs up to the next NAL header byte, which j < length - 3 keeps inside.
    std::uint8_t idr = 0;
    if (AnalyseNalH264(tampon + i, static_cast<std::int32_t>(j - i + 4), voie, idr) != 0)
      return kImageH264Refusee;
    fin = static_cast<std::int32_t>(j);
    return static_cast<std::int32_t>(i);
  }
  return kPasDImage;
}

std::int32_t TrouveImageMPEG4(const std::uint8_t* tampon, std::int32_t longueur, bool cleSeule,
                              std::int32_t& fin) {
  fin = 0;
  if (tampon == nullptr || longueur < 9) return kPasDImage;
  for (std::int64_t i = 0; i < std::int64_t{longueur} - 8; ++i) {
    if (!CodeDebut(tampon, i)) continue;
    const std::uint8_t c = tampon[i + 3];
    std::int64_t pas;
    if (c == 0xB0 || (c == 0xB6 && (tampon[i + 4] >> 6) == 0))
      pas = kPasImageCle;
    else if (c == 0xB6 && !cleSeule)
      pas = 4;
    else
      continue;
    const std::int64_t j = Cherche(i + pas, std::int64_t{longueur} - 4, [&](std::int64_t k) {
      return CodeDebut(tampon, k) && tampon[k + 3] == 0xB6;
    });
    if (j < 0) return kPasDImage;  // as for H.264: the first picture is awaited, not skipped
    fin = static_cast<std::int32_t>(j);
    return static_cast<std::int32_t>(i);
  }
  return kPasDImage;
}

std::int32_t TrouveImageJPEG(const std::uint8_t* tampon, std::int32_t longueur, std::int32_t& fin) {
  fin = 0;
  if (tampon == nullptr || longueur < 3) return kPasDImage;
  for (std::int64_t i = 0; i < std::int64_t{longueur} - 2; ++i) {
    if (tampon[i] != 0xFF || tampon[i + 1] != 0xD8) continue;
    // The end marker may be the buffer's last two bytes (j + 1 < length). No end after this
    // start means none after any later start either.
    const std::int64_t j = Cherche(i + 4, std::int64_t{longueur} - 1, [&](std::int64_t k) {
      return tampon[k] == 0xFF && tampon[k + 1] == 0xD9;
    });
    if (j < 0) return kPasDImage;
    fin = static_cast<std::int32_t>(j + 2);
    return static_cast<std::int32_t>(i);
  }
  return kPasDImage;
}

int AnalyseNalH264(const std::uint8_t* candidat, std::int32_t longueur, int voie,
                   std::uint8_t& idr) {
  idr = 0;
  char texte[96];
  int debut = 0, fin = 0;
  const int n = ChercheUniteNal(candidat, longueur, debut, fin);
  if (n < 1) {
    std::snprintf(texte, sizeof texte, "Analyse H264 : ERREUR 3 (%d) !!! (%d)", n, longueur);
    EcritLogRedirorurazur(texte, voie);
    return -1;
  }
  EtatH264* etat = EtatH264DuFil();
  if (etat == nullptr) return -1;
  const int r = AnalyseUniteNal(etat, candidat + debut, fin - debut);
  const bool estIdr = etat->nal.nal_unit_type == 5;
  if (r < 0) {
    std::snprintf(texte, sizeof texte, "Analyse H264 : ERREUR 2 (%d) !!! (%d)", r, longueur);
    EcritLogRedirorurazur(texte, voie);
    return -1;
  }
  idr = estIdr ? 1 : 0;
  return 0;
}
