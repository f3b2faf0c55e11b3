#include "viewer/live/tile_picture.h"

#include <QPainter>
#include <QResizeEvent>
#include <cstring>

namespace {

std::uint32_t Lit32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace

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
  ++nbChargements_;
  update();
  return true;
}

void TImageTuile::ChargeImage(const QImage& image) {
  image_ = image;
  ++nbChargements_;
  update();
}

void TImageTuile::Vide() {
  image_ = QImage();
  update();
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
  if (stretch_) {
    p.drawImage(rect(), image_);
  } else {
    p.drawImage(QPoint(0, 0), image_);
  }
}

void TImageTuile::resizeEvent(QResizeEvent* event) {
  hauteur_.store(event->size().height(), std::memory_order_relaxed);
  largeur_.store(event->size().width(), std::memory_order_relaxed);
  QLabel::resizeEvent(event);
}
