/*
 * Converts a BMP held in memory to JPEG, with Qt decoding and libjpeg encoding. ConvertitBmpEnJpeg
 * brings the pixels to three bytes each, has Encode compress them into a buffer that grows as
 * needed, and copies the result out. A libjpeg error leaves Encode through a long jump and reaches
 * the caller as -1.
 */
#include "viewer/app/commandes/bmp_jpeg.h"

#include <QImage>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <jpeglib.h>
}

namespace {

constexpr int kQualite = 50;

// mgr must stay the first member: libjpeg hands back its address, which SortieErreur casts to the
// whole structure.
struct ErreurJpeg {
  jpeg_error_mgr mgr;
  std::jmp_buf saut;
};

// libjpeg does not expect error_exit to return; its default ends the program. The jump goes back
// to the setjmp in Encode instead.
void SortieErreur(j_common_ptr info) {
  std::longjmp(reinterpret_cast<ErreurJpeg*>(info->err)->saut, 1);
}

void MessageMuet(j_common_ptr) {}

// Encodes rows of RGB888 into a memory buffer (malloc'd by the library); false on failure.
bool Encode(const QImage& image, unsigned char*& donnees, unsigned long& taille) {
  jpeg_compress_struct c;
  ErreurJpeg erreur;
  c.err = jpeg_std_error(&erreur.mgr);
  erreur.mgr.error_exit = SortieErreur;
  erreur.mgr.output_message = MessageMuet;
  donnees = nullptr;
  taille = 0;
  if (setjmp(erreur.saut) != 0) {
    jpeg_destroy_compress(&c);
    return false;
  }
  jpeg_create_compress(&c);
  jpeg_mem_dest(&c, &donnees, &taille);
  c.image_width = static_cast<JDIMENSION>(image.width());
  c.image_height = static_cast<JDIMENSION>(image.height());
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, kQualite, TRUE);
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    // Rows are fetched one by one because QImage pads them to four bytes: 5 pixels use 15 bytes
    // but the row takes 16.
    JSAMPROW ligne = const_cast<JSAMPROW>(image.constScanLine(static_cast<int>(c.next_scanline)));
    jpeg_write_scanlines(&c, &ligne, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  return true;
}

}  // namespace

std::int32_t ConvertitBmpEnJpeg(const std::uint8_t* bmp, std::int32_t longueur, std::uint8_t* sortie,
                                std::int32_t& longueurSortie, std::int32_t capacite) {
  longueurSortie = 0;
  if (bmp == nullptr || longueur <= 0) return -1;
  QImage image;
  if (!image.loadFromData(bmp, longueur, "BMP") || image.isNull()) return -1;
  image = image.convertToFormat(QImage::Format_RGB888);
  unsigned char* donnees = nullptr;
  unsigned long taille = 0;
  const bool ok = Encode(image, donnees, taille);
  if (ok) {
    longueurSortie = static_cast<std::int32_t>(taille);
    // With capacite 1000 and a JPEG of 1500 bytes, nothing is copied, longueurSortie is 1500 and
    // the result is still 0.
    if (sortie != nullptr && static_cast<unsigned long>(capacite) >= taille)
      std::memcpy(sortie, donnees, taille);
  }
  std::free(donnees);
  return ok ? 0 : -1;
}
