// Motion and object detector: differencing with the previous picture of the context,
// luminance threshold, blobs gathered by cells.
#include "outside/tovvideo.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <numeric>
#include <vector>

namespace {

constexpr int kEntete = 54;
constexpr int kCellule = 8;  // side of a cell, in pixels
constexpr int kPortee = 2;   // cells at most this far apart (one empty cell between) join

struct Blob {
  std::int64_t nb = 0;
  std::int64_t sx = 0;
  std::int64_t sy = 0;
  std::int32_t ordre = 0;  // blobs are met in cell order: the tie-break of equal sizes
};

struct Contexte {
  std::mutex verrou;
  bool pret = false;
  int largeur = 0;
  int hauteur = 0;
  bool precedente = false;              // a previous picture is held
  std::vector<std::uint8_t> luminance;  // previous picture, stored rows order
  std::vector<std::uint8_t> courante;   // this picture's luminance
  std::vector<std::uint8_t> change;     // changed pixels of this picture
  // Per cell: changed pixel count and sums of their columns and rows.
  std::vector<std::int32_t> nbCellule;
  std::vector<std::int64_t> sxCellule;
  std::vector<std::int64_t> syCellule;
  std::vector<std::int32_t> parent;  // union-find over cells
  std::vector<std::int32_t> indice;  // per root cell: its blob, -1 = none yet
  std::vector<Blob> blobs;           // room for one blob per cell, kept between pictures

  void Libere() {
    pret = false;
    largeur = hauteur = 0;
    precedente = false;
    luminance = {};
    courante = {};
    change = {};
    nbCellule = {};
    sxCellule = {};
    syCellule = {};
    parent = {};
    indice = {};
    blobs = {};
  }
};

std::array<Contexte, TOVVIDEO_NB_CONTEXTES> g_contextes;

bool ContexteValide(int32_t c) {
  return c >= 0 && c < TOVVIDEO_NB_CONTEXTES;
}

std::int32_t Racine(std::vector<std::int32_t>& p, std::int32_t i) {
  while (p[i] != i) {
    p[i] = p[p[i]];
    i = p[i];
  }
  return i;
}

void Unit(std::vector<std::int32_t>& p, std::int32_t a, std::int32_t b) {
  a = Racine(p, a);
  b = Racine(p, b);
  if (a != b) p[std::max(a, b)] = std::min(a, b);
}

}  // namespace

extern "C" {

int32_t TOVVIDEO_InitVideo(int32_t contexte, int32_t hauteur, int32_t largeur) {
  if (!ContexteValide(contexte) || hauteur < 1 || largeur < 1 || hauteur > TOVVIDEO_COTE_MAX ||
      largeur > TOVVIDEO_COTE_MAX) {
    return TOVVIDEO_ERR_ARGUMENT;
  }
  Contexte& c = g_contextes[contexte];
  std::lock_guard<std::mutex> garde(c.verrou);
  c.Libere();
  const size_t pixels = static_cast<size_t>(largeur) * hauteur;
  const size_t cellules = static_cast<size_t>((largeur + kCellule - 1) / kCellule) *
                          ((hauteur + kCellule - 1) / kCellule);
  c.largeur = largeur;
  c.hauteur = hauteur;
  c.luminance.assign(pixels, 0);
  c.courante.assign(pixels, 0);
  c.change.assign(pixels, 0);
  c.nbCellule.assign(cellules, 0);
  c.sxCellule.assign(cellules, 0);
  c.syCellule.assign(cellules, 0);
  c.parent.assign(cellules, 0);
  c.indice.assign(cellules, -1);
  c.blobs.reserve(cellules);
  c.pret = true;
  return 0;
}

int32_t TOVVIDEO_NouvelleImage(int32_t contexte, int32_t sensibilite, uint8_t* image,
                               int32_t octets, int32_t* nbBlobs, int32_t* x, int32_t* y,
                               uint8_t marquer, int32_t parametre, void* /*reperes*/) {
  if (nbBlobs != nullptr) *nbBlobs = 0;
  if (!ContexteValide(contexte) || image == nullptr || nbBlobs == nullptr || x == nullptr ||
      y == nullptr) {
    return TOVVIDEO_ERR_ARGUMENT;
  }
  Contexte& c = g_contextes[contexte];
  std::lock_guard<std::mutex> garde(c.verrou);
  if (!c.pret) return TOVVIDEO_ERR_FERME;
  const int w = c.largeur;
  const int h = c.hauteur;
  if (octets != kEntete + static_cast<std::int64_t>(w) * h * 3) return TOVVIDEO_ERR_ARGUMENT;

  std::uint8_t* pixels = image + kEntete;
  const size_t n = static_cast<size_t>(w) * h;
  for (size_t i = 0; i < n; ++i) {
    const std::uint8_t* p = pixels + 3 * i;
    c.courante[i] = static_cast<std::uint8_t>((29 * p[0] + 150 * p[1] + 77 * p[2] + 128) >> 8);
  }
  const int seuil = std::clamp(sensibilite, 1, 255);
  if (c.precedente) {
    for (size_t i = 0; i < n; ++i) {
      c.change[i] = std::abs(static_cast<int>(c.courante[i]) - c.luminance[i]) > seuil ? 1 : 0;
    }
  } else {
    std::fill(c.change.begin(), c.change.end(), 0);
  }
  c.luminance.swap(c.courante);
  c.precedente = true;

  // Cells, in picture rows counted from the top.
  const int cw = (w + kCellule - 1) / kCellule;
  const int ch = (h + kCellule - 1) / kCellule;
  std::fill(c.nbCellule.begin(), c.nbCellule.end(), 0);
  std::fill(c.sxCellule.begin(), c.sxCellule.end(), 0);
  std::fill(c.syCellule.begin(), c.syCellule.end(), 0);
  for (int rs = 0; rs < h; ++rs) {  // stored row: 0 is the bottom of the picture
    const int rang = h - 1 - rs;
    const std::uint8_t* ligne = c.change.data() + static_cast<size_t>(rs) * w;
    for (int col = 0; col < w; ++col) {
      if (ligne[col] == 0) continue;
      const size_t k = static_cast<size_t>(rang / kCellule) * cw + col / kCellule;
      c.nbCellule[k] += 1;
      c.sxCellule[k] += col;
      c.syCellule[k] += rang;
    }
  }
  std::iota(c.parent.begin(), c.parent.end(), 0);
  for (int cy = 0; cy < ch; ++cy) {
    for (int cx = 0; cx < cw; ++cx) {
      const std::int32_t k = cy * cw + cx;
      if (c.nbCellule[k] == 0) continue;
      // Join with the cells within reach that come before this one.
      for (int dy = -kPortee; dy <= 0; ++dy) {
        const int yy = cy + dy;
        if (yy < 0) continue;
        for (int dx = -kPortee; dx <= kPortee; ++dx) {
          if (dy == 0 && dx >= 0) break;
          const int xx = cx + dx;
          if (xx < 0 || xx >= cw) continue;
          const std::int32_t j = yy * cw + xx;
          if (c.nbCellule[j] != 0) Unit(c.parent, k, j);
        }
      }
    }
  }
  std::vector<Blob>& blobs = c.blobs;
  std::vector<std::int32_t>& indice = c.indice;
  blobs.clear();
  std::fill(indice.begin(), indice.end(), -1);
  for (std::int32_t k = 0; k < static_cast<std::int32_t>(c.parent.size()); ++k) {
    if (c.nbCellule[k] == 0) continue;
    const std::int32_t r = Racine(c.parent, k);
    if (indice[r] < 0) {
      indice[r] = static_cast<std::int32_t>(blobs.size());
      blobs.push_back({});
      blobs.back().ordre = indice[r];
    }
    Blob& b = blobs[indice[r]];
    b.nb += c.nbCellule[k];
    b.sx += c.sxCellule[k];
    b.sy += c.syCellule[k];
  }
  const std::int64_t minimum = std::max<std::int64_t>(1, parametre);
  blobs.erase(std::remove_if(blobs.begin(), blobs.end(),
                             [minimum](const Blob& b) { return b.nb < minimum; }),
              blobs.end());
  // The largest first, equal sizes in cell order (no work buffer, unlike a stable sort).
  std::sort(blobs.begin(), blobs.end(), [](const Blob& a, const Blob& b) {
    return a.nb != b.nb ? a.nb > b.nb : a.ordre < b.ordre;
  });
  const int nb = static_cast<int>(std::min<size_t>(blobs.size(), TOVVIDEO_NB_BLOBS_MAX));
  for (int i = 0; i < nb; ++i) {
    x[i] = static_cast<int32_t>(blobs[i].sx / blobs[i].nb);
    y[i] = static_cast<int32_t>(blobs[i].sy / blobs[i].nb);
  }
  *nbBlobs = nb;

  if (marquer != 0) {
    for (size_t i = 0; i < n; ++i) {
      const std::uint8_t v = c.change[i] != 0 ? 255 : 0;
      std::memset(pixels + 3 * i, v, 3);
    }
  }
  return 0;
}

int32_t TOVVIDEO_ResetVideo(int32_t contexte) {
  if (!ContexteValide(contexte)) return TOVVIDEO_ERR_ARGUMENT;
  Contexte& c = g_contextes[contexte];
  std::lock_guard<std::mutex> garde(c.verrou);
  c.Libere();
  return 0;
}

}  // extern "C"
