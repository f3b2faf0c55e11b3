// Offscreen pictures of the suite's three controls in their states, as a form shows them: the
// record of how they look (docs/controls/). The pictures are always drawn and checked for
// the differences between states; they are written only when KP_CONTROLS_SHOTS_DIR names a
// folder:
//   KP_CONTROLS_SHOTS_DIR=$PWD/docs/controls test_controls --gtest_filter='ControlsScreenshots.*'
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTest>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "suite/controls/qs_bouton.h"
#include "suite/controls/qs_pot.h"
#include "suite/controls/qs_slide.h"

namespace {

constexpr int kMarge = 4;
const QColor kCle(255, 0, 255);  // the pictures' transparent colour (bottom-left pixel)

QColor Fond() {
  return ColorToQColor(clBtnFace);
}

// A form-coloured host around one control, as a window shows it.
class Hote {
 public:
  explicit Hote(QSize taille) : widget_(std::make_unique<QWidget>()) {
    widget_->resize(taille + QSize(2 * kMarge, 2 * kMarge));
    QPalette palette = widget_->palette();
    palette.setColor(QPalette::Window, Fond());
    widget_->setPalette(palette);
    widget_->setAutoFillBackground(true);
  }
  QWidget* Widget() const { return widget_.get(); }
  // Once the controls are placed: children made after it would stay hidden.
  void Affiche() const {
    widget_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widget_.get()));
  }
  QImage Grab() const { return widget_->grab().toImage().convertToFormat(QImage::Format_RGB32); }

 private:
  std::unique_ptr<QWidget> widget_;
};

// Keys the transparent background of a picture drawn anti-aliased on transparency: fully
// transparent pixels take the key colour, the others are laid over the form colour, so that
// the edges blend with the form as the platform's pictures do.
QImage AvecCle(const QImage& argb) {
  QImage out(argb.size(), QImage::Format_RGB32);
  out.fill(Fond());
  {
    QPainter p(&out);
    p.drawImage(0, 0, argb);
  }
  for (int y = 0; y < argb.height(); ++y)
    for (int x = 0; x < argb.width(); ++x)
      if (qAlpha(argb.pixel(x, y)) == 0) out.setPixelColor(x, y, kCle);
  return out;
}

// Thumb of the settings pages' sliders: 20 x 19, a raised grey grip with a groove.
QImage Curseur() {
  QImage img(20, 19, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, true);
  QLinearGradient degrade(0, 0, 0, 19);
  degrade.setColorAt(0, QColor(250, 250, 250));
  degrade.setColorAt(1, QColor(150, 150, 150));
  p.setPen(QPen(QColor(90, 90, 90), 1));
  p.setBrush(degrade);
  p.drawRoundedRect(QRectF(4.5, 0.5, 11, 17.5), 3, 3);
  p.setPen(QPen(QColor(110, 110, 110), 1));
  p.drawLine(QPointF(10, 4), QPointF(10, 15));
  p.end();
  return AvecCle(img);
}

// The track the forms place behind a slider: a sunken groove across the middle.
QImage Piste(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(Fond());
  QPainter p(&img);
  const int y = h / 2 - 2;
  p.fillRect(QRect(4, y, w - 8, 4), QColor(200, 200, 200));
  p.setPen(QColor(120, 120, 120));
  p.drawLine(4, y, w - 5, y);
  p.drawLine(4, y, 4, y + 3);
  p.setPen(QColor(255, 255, 255));
  p.drawLine(5, y + 4, w - 4, y + 4);
  p.drawLine(w - 4, y, w - 4, y + 4);
  return img;
}

// Face of a knob: a dark disc with a light rim and ticks every 30 degrees.
QImage Cadran(int taille) {
  QImage img(taille, taille, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, true);
  const QPointF centre(taille / 2.0, taille / 2.0);
  const double rayon = taille / 2.0 - 1.5;
  QRadialGradient degrade(centre - QPointF(rayon / 3, rayon / 3), rayon * 1.4);
  degrade.setColorAt(0, QColor(110, 110, 110));
  degrade.setColorAt(1, QColor(35, 35, 35));
  p.setPen(QPen(QColor(170, 170, 170), 2));
  p.setBrush(degrade);
  p.drawEllipse(centre, rayon, rayon);
  p.setPen(QPen(QColor(150, 150, 150), 1));
  for (int angle = 0; angle < 360; angle += 30) {
    p.save();
    p.translate(centre);
    p.rotate(angle);
    p.drawLine(QPointF(0, -rayon + 2), QPointF(0, -rayon + 6));
    p.restore();
  }
  p.end();
  return AvecCle(img);
}

struct Cliche {
  std::string nom;
  QImage image;
};

// The gradient button as the settings windows show it: 80 x 25, grey to silver, the look
// file's hover colours.
std::vector<Cliche> Boutons() {
  std::vector<Cliche> cliches;
  auto prepare = [](TQSBouton* b) {
    b->setGeometry(kMarge, kMarge, 80, 25);
    b->SetColorFrom(clGray);
    b->SetColorTo(clSilver);
    b->SetColorOverFrom(2396927);
    b->SetColorOverTo(12582911);
    b->SetShadowColor(8421504);
    QFont arial("Arial");
    arial.setPixelSize(12);
    TQSFont police = b->Font();
    police.Font = arial;
    police.Color = clBlack;
    b->SetFont(police);
    b->SetOverFont(police);
    TQSFont grise = b->DisabledFont();
    grise.Font = arial;
    b->SetDisabledFont(grise);
    b->SetCaption("Valider");
  };
  for (const char* etat : {"normal", "hover", "pressed", "disabled"}) {
    Hote hote(QSize(80, 25));
    auto* b = new TQSBouton(hote.Widget());
    prepare(b);
    hote.Affiche();
    // The offscreen pointer may rest on the button when the window appears: start outside.
    QEvent sortie(QEvent::Leave);
    QApplication::sendEvent(b, &sortie);
    const std::string e = etat;
    if (e == "hover" || e == "pressed") {
      // A press happens under the pointer: the pressed button shows the hover colours.
      QEnterEvent entree(QPointF(40, 12), QPointF(40, 12), QPointF(40, 12));
      QApplication::sendEvent(b, &entree);
    }
    if (e == "pressed") QTest::mousePress(b, Qt::LeftButton, {}, QPoint(40, 12));
    if (e == "disabled") b->SetEnabled(false);
    cliches.push_back({"button_" + e, hote.Grab()});
    if (e == "pressed") QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(40, 12));
  }
  // A picture button, 33 x 33, with the abort button's cross.
  Hote hote(QSize(33, 33));
  auto* b = new TQSBouton(hote.Widget());
  b->setGeometry(kMarge, kMarge, 33, 33);
  QImage croix(16, 16, QImage::Format_RGB32);
  croix.fill(kCle);
  for (int i = 3; i < 13; ++i)
    for (int e = 0; e < 2; ++e) {
      croix.setPixelColor(i + e, i, QColor(192, 0, 0));
      croix.setPixelColor(15 - i - e, i, QColor(192, 0, 0));
    }
  b->SetImage(croix);
  hote.Affiche();
  cliches.push_back({"button_picture", hote.Grab()});
  return cliches;
}

// The settings pages' slider: horizontal, 160 x 19, range 1..100, on its track.
std::vector<Cliche> Curseurs() {
  std::vector<Cliche> cliches;
  const std::pair<const char*, double> positions[] = {
      {"slider_min", 1}, {"slider_25", 25.75}, {"slider_50", 50.5}, {"slider_max", 100}};
  for (const auto& [nom, position] : positions) {
    Hote hote(QSize(160, 19));
    auto* piste = new QWidget(hote.Widget());
    piste->setGeometry(kMarge, kMarge, 160, 19);
    QPalette palette = piste->palette();
    palette.setBrush(QPalette::Window, QBrush(Piste(160, 19)));
    piste->setPalette(palette);
    piste->setAutoFillBackground(true);
    auto* s = new TQSSlide(hote.Widget());
    s->SetKind(sbHorizontal);
    s->SetThumb(Curseur());
    s->setGeometry(kMarge, kMarge, 160, 19);
    s->SetMin(1);
    s->SetMax(100);
    s->SetStep(0);
    s->SetPosition(position);
    hote.Affiche();
    cliches.push_back({nom, hote.Grab()});
  }
  return cliches;
}

// A 64 x 64 knob over its default range 0..350, needle in its default colours.
std::vector<Cliche> Potentiometres() {
  std::vector<Cliche> cliches;
  for (int position : {0, 90, 180, 270, 350}) {
    Hote hote(QSize(64, 64));
    auto* pot = new TQSPot(hote.Widget());
    pot->move(kMarge, kMarge);
    pot->SetBouton(Cadran(64));
    pot->SetPosition(position);
    hote.Affiche();
    cliches.push_back({"knob_" + std::to_string(position), hote.Grab()});
  }
  return cliches;
}

// All the pictures on one sheet, three times their size, each row named.
QImage Planche(const std::vector<std::pair<const char*, std::vector<Cliche>>>& lignes) {
  constexpr int kEchelle = 3, kEspace = 12, kTitre = 120, kLegende = 18;
  int largeur = 0, hauteur = kEspace;
  for (const auto& [titre, cliches] : lignes) {
    int l = kTitre, h = 0;
    for (const Cliche& c : cliches) {
      l += c.image.width() * kEchelle + kEspace;
      h = std::max(h, c.image.height() * kEchelle);
    }
    largeur = std::max(largeur, l + kEspace);
    hauteur += h + kLegende + kEspace;
  }
  QImage planche(largeur, hauteur, QImage::Format_RGB32);
  planche.fill(Qt::white);
  QPainter p(&planche);
  QFont police("Arial");
  police.setPixelSize(13);
  p.setFont(police);
  p.setPen(Qt::black);
  int y = kEspace;
  for (const auto& [titre, cliches] : lignes) {
    int x = kTitre, h = 0;
    p.drawText(QRect(kEspace, y, kTitre - kEspace, 30), Qt::AlignLeft | Qt::AlignTop, titre);
    for (const Cliche& c : cliches) {
      const QImage grand =
          c.image.scaled(c.image.size() * kEchelle, Qt::IgnoreAspectRatio, Qt::FastTransformation);
      p.drawImage(x, y, grand);
      p.drawText(QRect(x, y + grand.height() + 2, grand.width(), kLegende), Qt::AlignHCenter,
                 QString::fromStdString(c.nom));
      x += grand.width() + kEspace;
      h = std::max(h, grand.height());
    }
    y += h + kLegende + kEspace;
  }
  return planche;
}

bool Differentes(const QImage& a, const QImage& b) {
  return a.size() == b.size() && a != b;
}

TEST(ControlsScreenshots, EveryStateLooksDifferentAndIsWrittenOnDemand) {
  const std::vector<Cliche> boutons = Boutons();
  const std::vector<Cliche> curseurs = Curseurs();
  const std::vector<Cliche> pots = Potentiometres();

  ASSERT_EQ(boutons.size(), 5u);
  for (std::size_t i = 1; i < 4; ++i)
    EXPECT_TRUE(Differentes(boutons[0].image, boutons[i].image)) << boutons[i].nom;
  EXPECT_TRUE(Differentes(boutons[1].image, boutons[2].image)) << "pressed and hover";
  for (std::size_t i = 1; i < curseurs.size(); ++i)
    EXPECT_TRUE(Differentes(curseurs[i - 1].image, curseurs[i].image)) << curseurs[i].nom;
  for (std::size_t i = 1; i < pots.size(); ++i)
    EXPECT_TRUE(Differentes(pots[i - 1].image, pots[i].image)) << pots[i].nom;
  // The transparent colour of the pictures never reaches the screen.
  for (const auto* serie : {&boutons, &curseurs, &pots})
    for (const Cliche& c : *serie)
      for (int y = 0; y < c.image.height(); ++y)
        for (int x = 0; x < c.image.width(); ++x)
          ASSERT_NE(c.image.pixelColor(x, y), kCle) << c.nom << " " << x << "," << y;

  const char* dossier = std::getenv("KP_CONTROLS_SHOTS_DIR");
  if (dossier == nullptr || *dossier == '\0') return;
  const QDir sortie(QString::fromLocal8Bit(dossier));
  ASSERT_TRUE(sortie.exists()) << dossier;
  for (const auto* serie : {&boutons, &curseurs, &pots})
    for (const Cliche& c : *serie)
      ASSERT_TRUE(c.image.save(sortie.filePath(QString::fromStdString(c.nom) + ".png"))) << c.nom;
  const QImage planche =
      Planche({{"TQSBouton", boutons}, {"TQSSlide", curseurs}, {"TQSPot", pots}});
  ASSERT_TRUE(planche.save(sortie.filePath("controls_sheet.png")));
}

}  // namespace
