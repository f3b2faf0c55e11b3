// Panel of the system's windows and the colour helpers of plain widgets.
#pragma once

#include <QFrame>
#include <cstdint>
#include <string>

#include "suite/controls/qs_bouton.h"

class QLabel;

// Panel of the settings windows: a frame with the platform panel's bevels, border, colour
// (or its parent's), caption and alignment in its parent.
class TPanel : public QFrame {
  Q_OBJECT

 public:
  enum TBevelCut { bvNone, bvLowered, bvRaised };
  enum TBorderStyle { bsNone, bsSingle };
  enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

  explicit TPanel(QWidget* parent = nullptr);

  TBevelCut BevelOuter() const { return bevelOuter_; }
  TBevelCut BevelInner() const { return bevelInner_; }
  TBorderStyle BorderStyle() const { return borderStyle_; }
  bool ParentColor() const { return parentColor_; }
  std::int32_t Color() const { return color_; }  // the panel's own colour value
  const std::string& Caption() const { return caption_; }
  TAlign Align() const { return align_; }

  void SetBevelOuter(TBevelCut value);
  void SetBevelInner(TBevelCut value);
  void SetBorderStyle(TBorderStyle value);
  void SetParentColor(bool value);
  void SetColor(std::int32_t value);  // also clears the parent-colour flag
  void SetCaption(const std::string& cp1252);
  void SetAlign(TAlign value);

  // Width of the bevels and border drawn inside the panel.
  int FrameWidth() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void AppliqueCouleur();
  void AppliqueAlignement();

  TBevelCut bevelOuter_ = bvRaised;
  TBevelCut bevelInner_ = bvNone;
  TBorderStyle borderStyle_ = bsNone;
  bool parentColor_ = false;
  std::int32_t color_ = clBtnFace;
  std::string caption_;
  TAlign align_ = alNone;
};

// Background colour of any widget (form, frame) from a platform colour value.
void CouleurFond(QWidget* widget, std::int32_t couleur);
// Text colour of a label.
void CouleurTexte(QLabel* label, std::int32_t couleur);
