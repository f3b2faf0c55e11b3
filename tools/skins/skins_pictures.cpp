#include "tools/skins/skins_pictures.h"

#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <cmath>
#include <filesystem>
#include <system_error>

namespace skins {

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// The palette: a dark slate ground, light grey lines, one blue accent; amber and red for the
// pictures that report a fault.
const QColor kGroundTop(0x26, 0x32, 0x3E);
const QColor kGroundBottom(0x19, 0x22, 0x2B);
const QColor kHousing(0x3B, 0x4A, 0x58);
const QColor kShield(0x4F, 0x5F, 0x6E);
const QColor kLine(0x9A, 0xA5, 0xB1);
const QColor kLight(0xC6, 0xD0, 0xDA);
const QColor kGlass(0x1B, 0x25, 0x30);
const QColor kAccent(0x3D, 0x8B, 0xD9);
const QColor kGreen(0x3E, 0xBD, 0x93);
const QColor kAmber(0xF0, 0xB4, 0x29);
const QColor kRed(0xE1, 0x2D, 0x39);

QImage Ground() {
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient g(0, 0, 0, kHeight);
  g.setColorAt(0, kGroundTop);
  g.setColorAt(1, kGroundBottom);
  p.fillRect(image.rect(), g);
  return image;
}

QPen Pen(const QColor& c, double width) {
  return QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A surveillance camera on its wall arm, its lens to the left, centred on c; dim draws it in
// greys only (a camera that does not answer).
void Camera(QPainter& p, QPointF c, double s, bool dim = false) {
  auto at = [&](double x, double y) { return c + QPointF(x * s, y * s); };
  auto box = [&](double x1, double y1, double x2, double y2) {
    return QRectF(at(x1, y1), at(x2, y2));
  };
  const QColor housing = dim ? QColor(0x3A, 0x40, 0x46) : kHousing;
  const QColor shield = dim ? QColor(0x4A, 0x50, 0x56) : kShield;
  const QColor line = dim ? QColor(0x7B, 0x82, 0x89) : kLine;
  // Arm and wall plate, behind the housing.
  p.setPen(Pen(line, 3 * s));
  p.setBrush(shield);
  p.drawRoundedRect(box(38, 30, 62, 104), 6 * s, 6 * s);
  p.drawRoundedRect(box(8, 100, 92, 114), 6 * s, 6 * s);
  // Sun shield and housing.
  p.drawRoundedRect(box(-150, -66, 104, -48), 8 * s, 8 * s);
  p.setBrush(housing);
  p.drawRoundedRect(box(-128, -46, 92, 46), 20 * s, 20 * s);
  // Lens: glass, ring, iris and a highlight.
  p.setPen(Pen(dim ? line : kLight, 6 * s));
  p.setBrush(kGlass);
  p.drawEllipse(at(-118, 0), 36 * s, 36 * s);
  p.setPen(Qt::NoPen);
  p.setBrush(dim ? QColor(0x55, 0x5C, 0x63) : kAccent);
  p.drawEllipse(at(-118, 0), 16 * s, 16 * s);
  p.setBrush(QColor(255, 255, 255, dim ? 90 : 190));
  p.drawEllipse(at(-127, -10), 6 * s, 6 * s);
  // Status light and vents.
  p.setBrush(dim ? QColor(0x66, 0x6C, 0x72) : kGreen);
  p.drawEllipse(at(66, -24), 6 * s, 6 * s);
  p.setPen(Pen(line, 4 * s));
  for (int i = 0; i < 3; ++i) p.drawLine(at(-40 + 22 * i, 22), at(-40 + 22 * i, 32));
}

// An exclamation mark of height h, its top at t.
void Exclamation(QPainter& p, QPointF t, double h, const QColor& c) {
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  const double w = h * 0.16;
  p.drawRoundedRect(QRectF(t.x() - w / 2, t.y(), w, h * 0.62), w / 2, w / 2);
  p.drawEllipse(QPointF(t.x(), t.y() + h * 0.86), w * 0.62, w * 0.62);
}

QImage Logo() {
  QImage image = Ground();
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  Camera(p, QPointF(346, 205), 1.25);
  p.setPen(Pen(kAccent, 4));
  p.drawLine(QPointF(254, 392), QPointF(372, 392));
  p.setPen(Pen(kLine, 4));
  p.drawLine(QPointF(388, 392), QPointF(400, 392));
  return image;
}

QImage Loading() {
  QImage image = Ground();
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // A spinner at rest: twelve dots, brighter along the turn.
  const QPointF c(320, 240);
  constexpr int kDots = 12;
  for (int i = 0; i < kDots; ++i) {
    const double a = 2 * M_PI * i / kDots - M_PI / 2;
    QColor dot = kAccent;
    dot.setAlpha(40 + 215 * i / (kDots - 1));
    p.setPen(Qt::NoPen);
    p.setBrush(dot);
    p.drawEllipse(c + QPointF(std::cos(a) * 78, std::sin(a) * 78), 11, 11);
  }
  return image;
}

QImage BadStream() {
  QImage image = Ground();
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // A warning triangle over a signal that breaks off.
  QPainterPath triangle;
  triangle.moveTo(320, 86);
  triangle.lineTo(430, 276);
  triangle.lineTo(210, 276);
  triangle.closeSubpath();
  p.setPen(Pen(kAmber, 14));
  p.setBrush(Qt::NoBrush);
  p.drawPath(triangle);
  Exclamation(p, QPointF(320, 150), 104, kAmber);
  p.setPen(Pen(kLine, 5));
  p.setBrush(Qt::NoBrush);
  auto wave = [&](double x1, double x2) {
    QPainterPath w;
    for (double x = x1; x <= x2; x += 2) {
      const QPointF q(x, 370 + 22 * std::sin((x - 120) / 18.0));
      if (x == x1) {
        w.moveTo(q);
      } else {
        w.lineTo(q);
      }
    }
    p.drawPath(w);
  };
  wave(120, 286);
  wave(354, 520);
  p.setPen(Pen(kAmber, 5));
  p.drawPolyline(QPolygonF({QPointF(296, 352), QPointF(310, 390), QPointF(326, 346),
                            QPointF(344, 388)}));
  return image;
}

QImage NoConnection() {
  QImage image = Ground();
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  Camera(p, QPointF(334, 226), 1.0, true);
  // The sign of a link not made.
  const QPointF c(320, 236);
  p.setPen(Pen(kRed, 16));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(c, 170, 170);
  const double d = 170 / std::sqrt(2.0);
  p.drawLine(c + QPointF(-d, -d), c + QPointF(d, d));
  return image;
}

QImage AlreadyShown() {
  QImage image = Ground();
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // Two tiles: the camera stands in the front one, the one behind already shows it.
  p.setPen(Pen(kLine, 6));
  p.setBrush(QColor(0x2C, 0x39, 0x46));
  p.drawRoundedRect(QRectF(110, 70, 300, 220), 18, 18);
  p.save();
  p.setClipRect(QRectF(110, 70, 300, 220));
  Camera(p, QPointF(268, 168), 0.62, true);
  p.restore();
  p.setPen(Pen(kAccent, 6));
  p.setBrush(QColor(0x30, 0x3F, 0x4D));
  p.drawRoundedRect(QRectF(230, 180, 300, 220), 18, 18);
  Camera(p, QPointF(388, 278), 0.62);
  return image;
}

QImage Fault() {
  QImage image = Ground();
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  Camera(p, QPointF(318, 210), 1.1);
  // A red badge with its exclamation mark on the camera's corner.
  const QPointF b(452, 318);
  p.setPen(Pen(kGroundBottom, 8));
  p.setBrush(kRed);
  p.drawEllipse(b, 58, 58);
  Exclamation(p, b + QPointF(0, -38), 76, Qt::white);
  return image;
}

struct Picture {
  const char* name;
  QImage (*draw)();
};
constexpr Picture kPictures[] = {
    {"logo.bmp", Logo},           {"load.jpg", Loading},          {"badstream.jpg", BadStream},
    {"noconnect.jpg", NoConnection}, {"dejaconnect.jpg", AlreadyShown}, {"defaut.jpg", Fault},
};

}  // namespace

std::vector<std::string> PictureNames() {
  std::vector<std::string> names;
  for (const Picture& p : kPictures) names.emplace_back(p.name);
  return names;
}

QImage DrawPicture(const std::string& name) {
  for (const Picture& p : kPictures)
    if (name == p.name) return p.draw();
  return {};
}

bool WritePictures(const std::string& folder, bool replace, std::string& error) {
  std::error_code e;
  std::filesystem::create_directories(folder, e);
  if (!std::filesystem::is_directory(folder)) {
    error = "the folder " + folder + " cannot be made";
    return false;
  }
  for (const Picture& p : kPictures) {
    const std::string path = folder + "/" + p.name;
    if (!replace && std::filesystem::exists(path)) continue;
    const bool bmp = std::string(p.name).ends_with(".bmp");
    // Written beside, then put in place: a cut write never leaves half a picture.
    const QString work = QString::fromStdString(path + ".tmp");
    const QImage image = p.draw().convertToFormat(QImage::Format_RGB888);
    if (!image.save(work, bmp ? "BMP" : "JPEG", bmp ? -1 : 92)) {
      QFile::remove(work);
      error = "the picture " + path + " cannot be written";
      return false;
    }
    std::filesystem::rename(work.toStdString(), path, e);
    if (e) {
      QFile::remove(work);
      error = "the picture " + path + " cannot be put in place: " + e.message();
      return false;
    }
  }
  return true;
}

}  // namespace skins
