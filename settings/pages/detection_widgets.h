// Controls and helpers shared by the detection pages of a camera (motion, wrong way,
// suspicious object): the preview picture that paints the page's overlay over the live
// picture and reports the installer's clicks, the coloured contour squares, the slider with
// its track, the scope of coded picture sizes and the preview engine objects of the preview
// slot. The page frame is the one of page_frame.h.
//
// Everything runs on the main thread.
#pragma once

#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "suite/controls/qs_slide.h"
#include "settings/pages/page_frame.h"

class QCheckBox;
class QLineEdit;
class QPainter;
class QRadioButton;
class QScrollArea;
class TH_RecupVideo;
class TH_analyse;
class Th_ana_simplifiee;
class TPanel;
class TQSBouton;

// The preview slot's engine objects, null while the slot or the object is absent.
TH_RecupVideo* AcquisitionApercuPage();
TH_analyse* AnalyseApercuPage();
Th_ana_simplifiee* AnaSimplifieeApercuPage();

// The preview picture of a detection page. The preview display puts the live picture in it
// (setPixmap); it paints that picture stretched over the whole control (grey while there is
// none), then the page's overlay. Its paint does not grey the picture when the control is
// disabled: a disabled picture only stops taking clicks.
//
// Mouse: a left press and its release give Click then MouseUp (a click is delivered before
// the release of the same press, as the pages expect); the second press of a double click
// gives DblClick and its release MouseUp only. Releases of other buttons give MouseUp only.
class TImageApercu : public QLabel {
  Q_OBJECT

 public:
  explicit TImageApercu(QWidget* parent = nullptr);

  std::function<void(QPainter& peintre, QSize taille)> Superposition;
  std::function<void()> OnClick;
  std::function<void()> OnDblClick;
  std::function<void(Qt::MouseButton bouton, int x, int y)> OnMouseUp;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  bool apresDoubleClic_ = false;
};

// A coloured square beside a contour box: brush of the contour's colour, a black pen of 1 or
// 3 pixels; reports mouse releases.
class TShapeTrace : public QFrame {
  Q_OBJECT

 public:
  TShapeTrace(QWidget* parent, const char* nom, QColor couleur);

  QColor Couleur() const { return couleur_; }
  int LargeurPlume() const { return plume_; }
  void FixeLargeurPlume(int largeur);

  std::function<void(Qt::MouseButton bouton)> OnMouseUp;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QColor couleur_;
  int plume_ = 1;
};

// Colours of contours 0..3 (red, lime, blue, yellow) and of a fifth and later followed
// object (black).
QColor CouleurContour(int index);

// The system's slider, horizontal, painted with a groove and a thumb; range and step set.
TQSSlide* NouveauPotar(QWidget* parent, const char* nom, double min, double max);
// The slider's position as the record stores it: truncated toward zero.
std::int32_t PositionEntiere(const TQSSlide* potar);
// The position as the read-only edits show it.
std::string TextePosition(double position);

// The scope of the simplified detection: a red line through the samples (oldest first) and
// a horizontal lime cursor; the X axis and the title are hidden, Y labels on the left.
class TScopeTailles : public QWidget {
  Q_OBJECT

 public:
  explicit TScopeTailles(QWidget* parent = nullptr);

  // The data source's SendData: the whole sample buffer.
  void SendData(const double* valeurs, int nombre);
  // The first cursor's height.
  void FixeCurseur(double y);

  const std::vector<double>& Donnees() const { return donnees_; }
  double Curseur() const { return curseur_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<double> donnees_;
  double curseur_ = 0;
};

// Small factories: the object name is the control name, texts are code page 1252.
QLineEdit* NouvelEditPositionPage(QWidget* parent, const char* nom);
// The red detection indicator "Détection", white on red, hidden.
QLabel* NouvelIndicateurDetection(QWidget* parent);
// A picture control of the preview's size, grey.
QLabel* NouvelleImagePage(QWidget* parent, const char* nom, int largeur, int hauteur);

// Checks or unchecks one radio button of an exclusive group (unchecking the checked one
// leaves the group without a choice, as the pages need while a choice is hidden).
void FixeRadio(QRadioButton* bouton, bool coche);
// Text of a control in code page 1252 and its setter.
std::string TexteControle(const QWidget* controle);
void FixeTexteControle(QWidget* controle, const std::string& texte);

// A 24-bit BMP file as the engine writes them (rows packed or padded to 4 bytes, told apart
// by the file size), or any picture Qt reads; a null image when the file cannot be read.
QImage LitImageBmp(const std::string& cheminLocal);
// Copies a file over another (replaced when it exists); false when it failed.
bool CopieFichierPage(const std::string& source, const std::string& cible);
