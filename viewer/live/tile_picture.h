// The picture control of a tile ("Image%d"): what a tile shows, drawn into the control's
// rectangle.
//
// Live pictures are made ready for the screen off the main thread: the tile's display thread
// turns each decoded picture (a BMP file image: 54-byte header, 24-bit, rows bottom-up,
// blue-green-red, no padding) into a picture of the control's own size (ConvertitBmpPourTuile)
// and leaves it with the control (DeposeImage); the main thread only takes it over, without
// copying a pixel, and paints it as it is. The pictures go round three buffers (shown,
// waiting, free), so that a stream of pictures costs no allocation. Logos, connection pictures
// and maps are loaded whole with ChargeImage, motion-JPEG pictures with ChargeBmp; the
// detection overlay draws on Picture().
//
// Main thread only, except TailleAffichee(), PrendTampon(), DeposeImage() and
// ImageEnAttente(), which the display and decoding threads call.
#pragma once

#include <QImage>
#include <QLabel>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

// The file of a tile's default picture, in the local form: the background picture that the
// look file names (in the data folder) when it names one, else the skin's logo.bmp in the
// program folder.
std::string CheminImageDefautTuile();

class TImageTuile : public QLabel {
 public:
  explicit TImageTuile(QWidget* parent = nullptr);

  // Copies a decoded picture; false (nothing changed) when its header or length is not that
  // of a 24-bit bottom-up picture of longueur bytes.
  bool ChargeBmp(const std::uint8_t* bmp, std::int32_t longueur);
  // Shows a whole picture (logo, connection picture, map); a null picture empties the control.
  void ChargeImage(const QImage& image);
  void Vide();

  // Any thread: a free picture of w x h (RGB32) to make the next live picture in, taken from
  // the control's spare buffer when it has that size.
  QImage PrendTampon(int largeur, int hauteur);
  // Any thread: leaves a live picture made ready for the screen (of a source picture of
  // largeurSource x hauteurSource) for the main thread. True when it replaced one that the
  // main thread had not taken yet (that one is left out); the caller then has a take-over
  // queued already.
  bool DeposeImage(QImage image, int largeurSource, int hauteurSource);
  // Any thread: a deposited picture waits for the main thread.
  bool ImageEnAttente() const;
  // Main thread: shows the waiting picture, if any (its buffer is taken over, not copied).
  // True when one was shown.
  bool PrendImageDeposee();

  // The picture shown (for a live picture: made at the control's size); the overlay draws on
  // it.
  QImage& Picture() { return image_; }
  bool APicture() const { return !image_.isNull(); }
  // Size of the picture's source (the camera's picture for a live one).
  int HauteurImage() const { return image_.isNull() ? 0 : hauteurSource_; }
  int LargeurImage() const { return image_.isNull() ? 0 : largeurSource_; }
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

  // Pictures loaded since the control was made, and live pictures painted (each counted once,
  // at its first paint): tests and statistics.
  int NbChargements() const { return nbChargements_; }
  int NbImagesPeintes() const { return nbPeintes_.load(std::memory_order_relaxed); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Montre(QImage image, int largeurSource, int hauteurSource);

  QImage image_;
  int largeurSource_ = 0, hauteurSource_ = 0;
  bool stretch_ = true;
  int nbChargements_ = 0;
  bool livePasPeinte_ = false;  // a live picture shown and not yet painted
  std::atomic<int> nbPeintes_{0};
  // The hand-over from the display thread.
  mutable std::mutex depot_;
  QImage attente_, libre_;
  int largeurAttente_ = 0, hauteurAttente_ = 0;
  bool enAttente_ = false;
  std::atomic<std::int32_t> hauteur_{0};
  std::atomic<std::int32_t> largeur_{0};
};

// Reads the width and height of a decoded picture's header; false when the header is not
// that of an uncompressed 24-bit bottom-up picture (or the sizes are not positive).
bool EnteteBmpValide(const std::uint8_t* bmp, std::int32_t longueur, std::int32_t& largeur,
                     std::int32_t& hauteur);

// Turns a decoded picture into the picture `cible` (RGB32, of the size it has): rows put top
// down, scaled to fit; a reduced picture averages four samples of each pixel's area, a
// picture of the same size is copied as it is. False (cible unchanged) when the header is
// not valid for longueur bytes or cible is empty.
bool ConvertitBmpPourTuile(const std::uint8_t* bmp, std::int32_t longueur, QImage& cible);
