// The picture control of a tile ("Image%d"): what a tile shows, drawn scaled into the
// control's rectangle by Qt.
//
// The live pictures arrive as decoded pictures (BMP file images: 54-byte header, 24-bit,
// rows bottom-up, blue-green-red, no padding). ChargeBmp copies one into the control's own
// picture, which is allocated only when the size changes, so that a stream of pictures costs
// no allocation; the detection overlay is drawn on that picture (Picture()) before the control
// is repainted. Logos, connection pictures and maps are loaded whole with ChargeImage.
//
// Main thread only, except TailleAffichee(), which the decoding threads read to fit the
// motion-JPEG scale to the tile.
#pragma once

#include <QImage>
#include <QLabel>
#include <atomic>
#include <cstdint>

class TImageTuile : public QLabel {
 public:
  explicit TImageTuile(QWidget* parent = nullptr);

  // Copies a decoded picture; false (nothing changed) when its header or length is not that
  // of a 24-bit bottom-up picture of longueur bytes.
  bool ChargeBmp(const std::uint8_t* bmp, std::int32_t longueur);
  // Shows a whole picture (logo, connection picture, map); a null picture empties the control.
  void ChargeImage(const QImage& image);
  void Vide();

  // The picture shown (its native size is the picture's); the overlay draws on it.
  QImage& Picture() { return image_; }
  bool APicture() const { return !image_.isNull(); }
  int HauteurImage() const { return image_.isNull() ? 0 : image_.height(); }
  int LargeurImage() const { return image_.isNull() ? 0 : image_.width(); }
  // Stretched into the control (on) or drawn at its own size from the top left (off).
  void SetStretch(bool stretch);
  bool Stretch() const { return stretch_; }

  // Moves and sizes the control; its size is known at once, also while it is hidden (a
  // hidden widget gets its resize event only when shown).
  void Place(int gauche, int haut, int largeur, int hauteur);
  // Size of the control, readable from any thread.
  void TailleAffichee(std::int32_t& hauteur, std::int32_t& largeur) const {
    hauteur = hauteur_.load(std::memory_order_relaxed);
    largeur = largeur_.load(std::memory_order_relaxed);
  }

  // Pictures loaded since the control was made (tests and statistics).
  int NbChargements() const { return nbChargements_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QImage image_;
  bool stretch_ = true;
  int nbChargements_ = 0;
  std::atomic<std::int32_t> hauteur_{0};
  std::atomic<std::int32_t> largeur_{0};
};

// Reads the width and height of a decoded picture's header; false when the header is not
// that of an uncompressed 24-bit bottom-up picture (or the sizes are not positive).
bool EnteteBmpValide(const std::uint8_t* bmp, std::int32_t longueur, std::int32_t& largeur,
                     std::int32_t& hauteur);
