// Helpers of the map, tour, tracking, scheduled-output and monitoring page tests: record
// bytes written by hand (values the load-time repair leaves as they are), deferred deletes,
// the page's input area check and screenshots.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QPixmap>
#include <QScrollArea>
#include <QWidget>
#include <cstdlib>
#include <string>

#include "tests/support/bytes.h"

namespace pages_test {

using testing_support::Bytes;

inline void Libere() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A camera record as the record file holds it, with every field the load repairs already in
// range, so that loading and saving it changes nothing.
inline Bytes Camera(std::int32_t id, const std::string& libelle, bool ptz) {
  Bytes b(15928);
  b.I32(4, id).Text(8, libelle).U8(39, 1);
  b.I32(134, 80).I32(138, 554).I32(11279, 10000);  // ports
  b.I32(144, 1).I32(148, 1).I32(152, 7);           // post-alarm, alarm speed, days kept
  b.U8(412, ptz ? 1 : 0);
  b.I32(516, 1).I32(520, 1).I32(524, 1);  // object sensitivity and delays
  b.I32(629, 1).I32(633, 1);              // tracking zoom and duration
  b.I32(9538, 50).I32(10204, 25);         // motion sensitivity and threshold
  b.I32(10305, 1).I32(10425, 1);          // wrong way
  b.U8(10570, 1);                         // alarm input
  b.I32(11269, 20);                       // fixed speed
  return b;
}

// A BMP file of w x h pixels of one colour (24-bit, bottom-up, rows padded to 4 bytes).
inline std::string Bmp(int w, int h, unsigned char r, unsigned char g, unsigned char b) {
  const int ligne = (w * 3 + 3) / 4 * 4;
  std::string f(static_cast<size_t>(54 + ligne * h), '\0');
  auto u32 = [&f](int off, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) f[off + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  f[0] = 'B';
  f[1] = 'M';
  u32(2, static_cast<std::uint32_t>(f.size()));
  u32(10, 54);
  u32(14, 40);
  u32(18, static_cast<std::uint32_t>(w));
  u32(22, static_cast<std::uint32_t>(h));
  f[26] = 1;
  f[28] = 24;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const size_t o = static_cast<size_t>(54 + y * ligne + 3 * x);
      f[o] = static_cast<char>(b);
      f[o + 1] = static_cast<char>(g);
      f[o + 2] = static_cast<char>(r);
    }
  }
  return f;
}

// Byte-for-byte equality, reported as the first differing offset (records are large).
inline ::testing::AssertionResult MemesOctets(const std::string& lu, const std::string& attendu) {
  if (lu == attendu) return ::testing::AssertionSuccess();
  std::size_t i = 0;
  while (i < lu.size() && i < attendu.size() && lu[i] == attendu[i]) ++i;
  auto octet = [](const std::string& s, std::size_t k) {
    return k < s.size() ? std::to_string(static_cast<unsigned char>(s[k])) : std::string("end");
  };
  return ::testing::AssertionFailure() << "sizes " << lu.size() << " / " << attendu.size()
                                       << ", first difference at offset " << i << ": "
                                       << octet(lu, i) << " instead of " << octet(attendu, i);
}

// Whether the page's input area shows all its controls without scrolling.
inline ::testing::AssertionResult TientSansDefiler(QWidget* page) {
  auto* zone = page->findChild<QScrollArea*>("ZoneSaisie");
  if (zone == nullptr || zone->widget() == nullptr) {
    return ::testing::AssertionFailure() << "no input area";
  }
  const QSize besoin = zone->widget()->minimumSizeHint();
  const QSize place = zone->viewport()->size();
  if (besoin.width() <= place.width() && besoin.height() <= place.height()) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "needs " << besoin.width() << "x" << besoin.height()
                                       << ", has " << place.width() << "x" << place.height();
}

// Grabs the widget to KP_CAPTURE_DIR/<name> when that variable is set.
inline void Capture(QWidget* w, const char* nom) {
  if (const char* dossier = std::getenv("KP_CAPTURE_DIR")) {
    EXPECT_TRUE(w->grab().save(QString::fromLocal8Bit(dossier) + "/" + nom));
  }
}

}  // namespace pages_test
