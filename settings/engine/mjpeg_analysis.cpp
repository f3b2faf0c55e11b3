#include "settings/engine/mjpeg_analysis.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
// clang-format off
#include <jpeglib.h>
// clang-format on

#include "settings/engine/picture_header.h"
#include "settings/engine/th_analyse.h"

namespace {

struct ErreurJpeg {
  jpeg_error_mgr pub;
  std::jmp_buf saut;
};

[[noreturn]] void SortieErreur(j_common_ptr info) {
  std::longjmp(reinterpret_cast<ErreurJpeg*>(info->err)->saut, 1);
}

void SansMessage(j_common_ptr) {}

}  // namespace

int EchelleJpeg(std::int32_t hauteurNative, std::int32_t largeurNative) {
  if (hauteurNative <= 0 || largeurNative <= 0) return 1;
  if (largeurNative > 1440) return 8;
  if (largeurNative > 720) return 4;
  if (largeurNative > 360) return 2;
  return 1;
}

// No object with a destructor lives in this function: the decoder's errors leave it by
// longjmp.
int DecodeJpegMemoire(const std::uint8_t* jpeg, std::int32_t longueur, int denominateur,
                      std::uint8_t* pixels, std::int64_t capacite, std::int32_t* largeur,
                      std::int32_t* hauteur) {
  if (jpeg == nullptr || longueur < 4) return kJpegEchec;
  jpeg_decompress_struct info;
  ErreurJpeg erreur;
  info.err = jpeg_std_error(&erreur.pub);
  erreur.pub.error_exit = SortieErreur;
  erreur.pub.output_message = SansMessage;
  jpeg_create_decompress(&info);
  if (setjmp(erreur.saut) != 0) {
    jpeg_destroy_decompress(&info);
    return kJpegEchec;
  }
  jpeg_mem_src(&info, jpeg, static_cast<unsigned long>(longueur));
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
    jpeg_destroy_decompress(&info);
    return kJpegEchec;
  }
  info.out_color_space = JCS_EXT_BGR;
  info.dct_method = JDCT_IFAST;
  info.do_fancy_upsampling = FALSE;
  info.do_block_smoothing = FALSE;
  info.scale_num = 1;
  info.scale_denom = static_cast<unsigned int>(std::clamp(denominateur, 1, 8));
  jpeg_calc_output_dimensions(&info);
  const std::int64_t w = info.output_width;
  const std::int64_t h = info.output_height;
  if (largeur != nullptr) *largeur = static_cast<std::int32_t>(w);
  if (hauteur != nullptr) *hauteur = static_cast<std::int32_t>(h);
  if (pixels == nullptr || w * h * 3 > capacite) {
    jpeg_destroy_decompress(&info);
    return kJpegTropGrand;
  }
  jpeg_start_decompress(&info);
  while (info.output_scanline < info.output_height) {
    // Bottom row first: the top row of the JPEG goes last.
    JSAMPROW ligne = pixels + (h - 1 - static_cast<std::int64_t>(info.output_scanline)) * w * 3;
    jpeg_read_scanlines(&info, &ligne, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return kJpegDecode;
}

std::int32_t TH_analyse::DecodeJpeg(const std::uint8_t* entree, std::int32_t longueur,
                                    std::uint8_t* image, std::int32_t* longueurImage,
                                    std::int32_t* consomme, std::int32_t* largeur,
                                    std::int32_t* hauteur) {
  *longueurImage = 0;
  *consomme = 0;
  *largeur = 0;
  *hauteur = 0;
  if (entree == nullptr || image == nullptr) return -1;
  // The first FF D8, then the first FF D9 after it (the input can hold megabytes: the bytes
  // are skipped to the next FF at a time).
  auto marqueur = [entree, longueur](std::int32_t depuis, std::uint8_t second) -> std::int32_t {
    for (std::int32_t i = depuis; i < longueur - 1; ++i) {
      const void* ff = std::memchr(entree + i, 0xFF, static_cast<std::size_t>(longueur - 1 - i));
      if (ff == nullptr) return -1;
      i = static_cast<std::int32_t>(static_cast<const std::uint8_t*>(ff) - entree);
      if (entree[i + 1] == second) return i;
    }
    return -1;
  };
  const std::int32_t debut = marqueur(0, 0xD8);
  const std::int32_t fin = debut < 0 ? -1 : marqueur(debut + 2, 0xD9);
  if (debut < 0 || fin < 0) return -1;  // wait for the rest of the picture

  const int echelle = EchelleJpeg(HauteurJpeg, LargeurJpeg);
  // Pictures larger than the camera model's picture buffer are not taken.
  const std::int64_t capacite =
      std::min<std::int64_t>(Reglages.TailleImage, kTailleImageAnalyse) - kTailleEnteteBMP;
  std::int32_t w = 0;
  std::int32_t h = 0;
  const int resultat = DecodeJpegMemoire(entree + debut, fin - debut + 2, echelle,
                                         image + kTailleEnteteBMP, capacite, &w, &h);
  *consomme = fin + 2;
  if (resultat == kJpegEchec) return -1;  // a damaged picture is skipped
  if (resultat == kJpegDecode && w > 0 && h > 0) {
    *longueurImage = static_cast<std::int32_t>(TailleImageBMP(h, w));
    *largeur = w;
    *hauteur = h;
    // Each is learned only while it is not above 0 (another thread may clear it meanwhile).
    for (std::int32_t v = HauteurJpeg.load(); v <= 0 && !HauteurJpeg.compare_exchange_weak(v, h);) {
    }
    for (std::int32_t v = LargeurJpeg.load(); v <= 0 && !LargeurJpeg.compare_exchange_weak(v, w);) {
    }
  }
  return 0;
}
