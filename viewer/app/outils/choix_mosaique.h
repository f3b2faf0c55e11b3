// The picker of the mosaic in which the multi-view windows are arranged: twelve small
// drawings of the layouts 0..11 in three rows of four. A click on one leaves its code in
// CodeMosaiqueChoisi and closes the picker; a picker closed by its close box leaves -1 there.
#pragma once

#include <cstdint>

#include "platform/forms/form.h"

class QLabel;

class TDChoixMosaique : public plat::Form {
  Q_OBJECT

 public:
  explicit TDChoixMosaique(QWidget* owner);

  // The twelve pictures, by code.
  QLabel* Images[12];
  void ImageClick(int code);
  // The layout code clicked; -1 while none is.
  std::int32_t CodeMosaiqueChoisi = -1;

 protected:
  void FormCreate() override;
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// The drawing of a layout code (tile rectangles in white on black), w x h pixels.
class QPixmap;
QPixmap DessinMosaique(int code, int largeur, int hauteur);
