// The conversions between code page 1252 and Qt's strings, apart from the rest of the code
// page so that only they need Qt.
#include "platform/text/cp1252.h"

#include <QList>
#include <QString>

namespace plat::text {

namespace {

// Code points of 0x80..0x9F; the five bytes left undefined keep the C1 control of their value.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 0x98
};

char16_t ToUnicode(unsigned char c) {
  if (c >= 0x80 && c < 0xA0) return kHigh[c - 0x80];
  return c;
}

// '?' when code page 1252 has no byte for the character.
char FromUnicode(char32_t u) {
  if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return static_cast<char>(u);
  for (int i = 0; i < 32; ++i) {
    if (kHigh[i] == u) return static_cast<char>(0x80 + i);
  }
  return '?';
}

}  // namespace

QString ToQString(std::string_view cp1252) {
  QString out;
  out.reserve(static_cast<qsizetype>(cp1252.size()));
  for (char c : cp1252) out.append(QChar(ToUnicode(static_cast<unsigned char>(c))));
  return out;
}

std::string FromQString(const QString& text) {
  std::string out;
  out.reserve(static_cast<size_t>(text.size()));
  // A character outside the basic plane (a surrogate pair) is one character: one '?'.
  for (char32_t u : text.toUcs4()) out.push_back(FromUnicode(u));
  return out;
}

std::string Cp1252ToUtf8(std::string_view cp1252) {
  return ToQString(cp1252).toUtf8().toStdString();
}

std::string Utf8ToCp1252(std::string_view utf8) {
  return FromQString(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

}  // namespace plat::text
