#include "viewer/live/tile_picture.h"

#include <QPainter>
#include <QResizeEvent>
#include <cstring>
#include <vector>

#include "platform/paths/paths.h"
#include "platform/text/format.h"
#include "suite/folders.h"
#include "suite/look.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

std::uint32_t Lit32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace

std::string CheminImageDefautTuile() {
  const std::string logo = LookCommun.LookLogo.substr(0, 100);
  return plat::paths::Local(
      logo.empty()
          ? plat::text::Format("%.200s\\Skins\\logo.bmp", Dossiers.RepExe.c_str())
          : plat::text::Format("%.200s\\%.100s", Dossiers.RepDonnees.c_str(), logo.c_str()));
}

bool EnteteBmpValide(const std::uint8_t* bmp, std::int32_t longueur, std::int32_t& largeur,
                     std::int32_t& hauteur) {
  largeur = hauteur = 0;
  if (bmp == nullptr || longueur < 54 || bmp[0] != 'B' || bmp[1] != 'M') return false;
  const std::int32_t w = static_cast<std::int32_t>(Lit32(bmp + 18));
  const std::int32_t h = static_cast<std::int32_t>(Lit32(bmp + 22));
  const std::uint32_t offset = Lit32(bmp + 10);
  const int bits = bmp[28] | (bmp[29] << 8);
  if (w <= 0 || h <= 0 || bits != 24 || Lit32(bmp + 30) != 0 || offset < 54) return false;
  if (static_cast<std::int64_t>(offset) + static_cast<std::int64_t>(w) * h * 3 > longueur)
    return false;
  largeur = w;
  hauteur = h;
  return true;
}

namespace {

// Source positions of the destination pixels along one axis: for a picture reduced by 1.5 or
// more, two samples at a quarter and three quarters of each pixel's area (averaged); else
// one, in the middle.
bool Echantillons(int source, int destination, std::vector<int>& a, std::vector<int>& b) {
  a.resize(static_cast<std::size_t>(destination));
  b.resize(static_cast<std::size_t>(destination));
  const std::int64_t S = source, D = destination;
  const bool moyenne = 2 * S >= 3 * D;
  for (std::int64_t i = 0; i < D; ++i) {
    std::int64_t p0, p1;
    if (moyenne) {
      p0 = ((4 * i + 1) * S) / (4 * D);
      p1 = ((4 * i + 3) * S) / (4 * D);
    } else {
      p0 = p1 = ((2 * i + 1) * S) / (2 * D);
    }
    a[i] = static_cast<int>(p0 < S ? p0 : S - 1);
    b[i] = static_cast<int>(p1 < S ? p1 : S - 1);
  }
  return moyenne;
}

inline QRgb Pixel(const std::uint8_t* bgr) {
  return 0xFF000000u | (static_cast<QRgb>(bgr[2]) << 16) | (static_cast<QRgb>(bgr[1]) << 8) |
         bgr[0];
}

// The same pixel read as one little-endian word: blue, green, red and the next byte, which the
// opaque alpha replaces. It reads one byte past the pixel, so the last pixel of a row that
// ends its buffer goes through Pixel.
inline QRgb PixelMot(const std::uint8_t* bgr) {
  std::uint32_t m;
  std::memcpy(&m, bgr, sizeof m);
  return 0xFF000000u | m;
}

// The rounded-up mean of each byte of two words: (a + b + 1) >> 1 for every byte, without
// carries between them.
inline std::uint32_t MoyenneOctets(std::uint32_t a, std::uint32_t b) {
  return (a | b) - (((a ^ b) & 0xFEFEFEFEu) >> 1);
}

inline QRgb MoyennePixels(const std::uint8_t* a, const std::uint8_t* b) {
  std::uint32_t ma, mb;
  std::memcpy(&ma, a, sizeof ma);
  std::memcpy(&mb, b, sizeof mb);
  return 0xFF000000u | MoyenneOctets(ma, mb);
}

inline std::uint32_t Mot(const std::uint8_t* p) {
  std::uint32_t m;
  std::memcpy(&m, p, sizeof m);
  return m;
}

// A row of a picture reduced by 1.5 or more both ways: each pixel the rounded-up mean of the
// two source rows (r0, r1) at each of its two sample columns, then of those two, as the
// separable path gives it, but read straight from the rows (four words a pixel) and four
// pixels at a time where the processor has 128-bit integer vectors. Every word read starts
// before the last pixel of its row (the reduction leaves that one to the caller).
void RangeeReduite(const std::uint8_t* r0, const std::uint8_t* r1, const int* xa, const int* xb,
                   int n, QRgb* d) {
  int x = 0;
#if defined(__SSE2__)
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  auto mots = [](const std::uint8_t* r, const int* o) {
    return _mm_setr_epi32(static_cast<int>(Mot(r + o[0])), static_cast<int>(Mot(r + o[1])),
                          static_cast<int>(Mot(r + o[2])), static_cast<int>(Mot(r + o[3])));
  };
  for (; x + 4 <= n; x += 4) {
    const __m128i a = _mm_avg_epu8(mots(r0, xa + x), mots(r1, xa + x));
    const __m128i b = _mm_avg_epu8(mots(r0, xb + x), mots(r1, xb + x));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), _mm_or_si128(_mm_avg_epu8(a, b), opaque));
  }
#endif
  for (; x < n; ++x) {
    const std::uint32_t a = MoyenneOctets(Mot(r0 + xa[x]), Mot(r1 + xa[x]));
    const std::uint32_t b = MoyenneOctets(Mot(r0 + xb[x]), Mot(r1 + xb[x]));
    d[x] = 0xFF000000u | MoyenneOctets(a, b);
  }
}

}  // namespace

bool ConvertitBmpPourTuile(const std::uint8_t* bmp, std::int32_t longueur, QImage& cible) {
  std::int32_t w = 0, h = 0;
  if (!EnteteBmpValide(bmp, longueur, w, h)) return false;
  if (cible.isNull() || cible.format() != QImage::Format_RGB32) return false;
  const int dw = cible.width(), dh = cible.height();
  const std::uint8_t* pixels = bmp + Lit32(bmp + 10);
  const std::size_t ligne = static_cast<std::size_t>(w) * 3;
  // Rows from the bottom up in the source: row r of the picture is at h - 1 - r.
  auto rangee = [&](int r) { return pixels + static_cast<std::size_t>(h - 1 - r) * ligne; };
  if (dw == w && dh == h) {
    for (int y = 0; y < dh; ++y) {
      const std::uint8_t* s = rangee(y);
      QRgb* d = reinterpret_cast<QRgb*>(cible.scanLine(y));
      for (int x = 0; x + 1 < dw; ++x, s += 3) d[x] = PixelMot(s);
      d[dw - 1] = Pixel(s);
    }
    return true;
  }
  // Separable: the two source rows of a destination row are averaged first (a plain loop
  // over bytes), then the two samples of each destination pixel.
  thread_local std::vector<int> xa, xb, ya, yb;
  thread_local std::vector<std::uint8_t> moyenne;
  const bool moyenneX = Echantillons(w, dw, xa, xb);
  const bool moyenneY = Echantillons(h, dh, ya, yb);
  for (int i = 0; i < dw; ++i) xa[i] *= 3, xb[i] *= 3;
  // One spare byte after the mean row: its pixels are read as words too.
  moyenne.resize(ligne + 1);
  const int dernier = dw - 1;  // read byte by byte: its word may pass the buffer's end
  for (int y = 0; y < dh; ++y) {
    const std::uint8_t* r = rangee(ya[y]);
    if (moyenneX && moyenneY) {
      const std::uint8_t* r1 = rangee(yb[y]);
      QRgb* d = reinterpret_cast<QRgb*>(cible.scanLine(y));
      RangeeReduite(r, r1, xa.data(), xb.data(), dernier, d);
      const std::uint8_t* a0 = r + xa[dernier];
      const std::uint8_t* a1 = r1 + xa[dernier];
      const std::uint8_t* b0 = r + xb[dernier];
      const std::uint8_t* b1 = r1 + xb[dernier];
      QRgb p = 0xFF000000u;
      for (int c = 0; c < 3; ++c) {
        const int a = (a0[c] + a1[c] + 1) >> 1, b = (b0[c] + b1[c] + 1) >> 1;
        p |= static_cast<QRgb>((a + b + 1) >> 1) << (8 * c);
      }
      d[dernier] = p;
      continue;
    }
    if (moyenneY) {
      const std::uint8_t* r1 = rangee(yb[y]);
      std::uint8_t* m = moyenne.data();
      for (std::size_t i = 0; i < ligne; ++i)
        m[i] = static_cast<std::uint8_t>((r[i] + r1[i] + 1) >> 1);
      r = m;
    }
    QRgb* d = reinterpret_cast<QRgb*>(cible.scanLine(y));
    if (moyenneX) {
      for (int x = 0; x < dernier; ++x) d[x] = MoyennePixels(r + xa[x], r + xb[x]);
      const std::uint8_t* a = r + xa[dernier];
      const std::uint8_t* b = r + xb[dernier];
      d[dernier] = 0xFF000000u | (static_cast<QRgb>((a[2] + b[2] + 1) >> 1) << 16) |
                   (static_cast<QRgb>((a[1] + b[1] + 1) >> 1) << 8) | ((a[0] + b[0] + 1) >> 1);
    } else {
      for (int x = 0; x < dernier; ++x) d[x] = PixelMot(r + xa[x]);
      d[dernier] = Pixel(r + xa[dernier]);
    }
  }
  return true;
}

TImageTuile::TImageTuile(QWidget* parent) : QLabel(parent) {
  setAlignment(Qt::AlignCenter);
  setAttribute(Qt::WA_OpaquePaintEvent, false);
}

bool TImageTuile::ChargeBmp(const std::uint8_t* bmp, std::int32_t longueur) {
  std::int32_t w = 0, h = 0;
  if (!EnteteBmpValide(bmp, longueur, w, h)) return false;
  if (image_.isNull() || image_.width() != w || image_.height() != h ||
      image_.format() != QImage::Format_BGR888) {
    image_ = QImage(w, h, QImage::Format_BGR888);
    if (image_.isNull()) return false;
  }
  const std::uint8_t* pixels = bmp + Lit32(bmp + 10);
  const std::size_t ligne = static_cast<std::size_t>(w) * 3;
  for (std::int32_t y = 0; y < h; ++y) {
    // Rows bottom-up in the picture, top-down in the control's.
    std::memcpy(image_.scanLine(y), pixels + static_cast<std::size_t>(h - 1 - y) * ligne, ligne);
  }
  largeurSource_ = w;
  hauteurSource_ = h;
  livePasPeinte_ = false;
  ++nbChargements_;
  update();
  return true;
}

void TImageTuile::Montre(QImage image, int largeurSource, int hauteurSource) {
  image_ = std::move(image);
  largeurSource_ = largeurSource;
  hauteurSource_ = hauteurSource;
  ++nbChargements_;
  update();
}

void TImageTuile::ChargeImage(const QImage& image) {
  livePasPeinte_ = false;
  Montre(image, image.width(), image.height());
}

void TImageTuile::Vide() {
  image_ = QImage();
  largeurSource_ = hauteurSource_ = 0;
  livePasPeinte_ = false;
  update();
}

QImage TImageTuile::PrendTampon(int largeur, int hauteur) {
  QImage tampon;
  {
    std::lock_guard<std::mutex> verrou(depot_);
    tampon = std::move(libre_);
    libre_ = QImage();
  }
  if (tampon.width() != largeur || tampon.height() != hauteur ||
      tampon.format() != QImage::Format_RGB32) {
    tampon = QImage(largeur, hauteur, QImage::Format_RGB32);
  }
  return tampon;
}

bool TImageTuile::DeposeImage(QImage image, int largeurSource, int hauteurSource) {
  std::lock_guard<std::mutex> verrou(depot_);
  const bool remplacee = enAttente_;
  if (remplacee && libre_.isNull()) libre_ = std::move(attente_);
  attente_ = std::move(image);
  largeurAttente_ = largeurSource;
  hauteurAttente_ = hauteurSource;
  enAttente_ = true;
  return remplacee;
}

bool TImageTuile::ImageEnAttente() const {
  std::lock_guard<std::mutex> verrou(depot_);
  return enAttente_;
}

bool TImageTuile::PrendImageDeposee() {
  QImage image;
  int w = 0, h = 0;
  {
    std::lock_guard<std::mutex> verrou(depot_);
    if (!enAttente_) return false;
    image = std::move(attente_);
    attente_ = QImage();
    w = largeurAttente_;
    h = hauteurAttente_;
    enAttente_ = false;
  }
  QImage ancienne = std::move(image_);
  Montre(std::move(image), w, h);
  livePasPeinte_ = true;
  // The picture it replaces becomes the next free buffer, unless someone still shares it.
  if (!ancienne.isNull() && ancienne.isDetached() && ancienne.format() == QImage::Format_RGB32) {
    std::lock_guard<std::mutex> verrou(depot_);
    if (libre_.isNull()) libre_ = std::move(ancienne);
  }
  return true;
}

void TImageTuile::SetStretch(bool stretch) {
  if (stretch_ == stretch) return;
  stretch_ = stretch;
  update();
}

void TImageTuile::Place(int gauche, int haut, int largeur, int hauteur) {
  setGeometry(gauche, haut, largeur, hauteur);
  hauteur_.store(hauteur, std::memory_order_relaxed);
  largeur_.store(largeur, std::memory_order_relaxed);
}

void TImageTuile::paintEvent(QPaintEvent* event) {
  if (image_.isNull()) {
    QLabel::paintEvent(event);
    return;
  }
  QPainter p(this);
  if (!stretch_ || image_.size() == size()) {
    // A live picture is made at the control's size: painted as it is.
    p.drawImage(QPoint(0, 0), image_);
  } else {
    p.drawImage(rect(), image_);
  }
  if (livePasPeinte_) {
    livePasPeinte_ = false;
    nbPeintes_.fetch_add(1, std::memory_order_relaxed);
  }
}

void TImageTuile::resizeEvent(QResizeEvent* event) {
  hauteur_.store(event->size().height(), std::memory_order_relaxed);
  largeur_.store(event->size().width(), std::memory_order_relaxed);
  QLabel::resizeEvent(event);
}
