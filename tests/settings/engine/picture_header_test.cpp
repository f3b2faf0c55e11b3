#include "settings/engine/picture_header.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

using Entete = std::array<std::uint8_t, 54>;

Entete Construit(std::int32_t hauteur, std::int32_t largeur) {
  std::vector<std::uint8_t> buffer(54 + 12, 0xAB);  // not zero: every header byte is written
  ConstruitEnteteBMP(buffer.data(), hauteur, largeur);
  for (size_t i = 54; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], 0xAB) << "pixel " << i;
  Entete e{};
  std::copy(buffer.begin(), buffer.begin() + 54, e.begin());
  return e;
}

TEST(ConstruitEnteteBMP, Picture320x240MatchesHandWrittenBytes) {
  // 320 x 240 x 3 = 230400 = 0x038400; file size 230454 = 0x038436.
  const Entete attendu = {'B',  'M',                // signature
                          0x36, 0x84, 0x03, 0x00,   // file size
                          0x00, 0x00, 0x00, 0x00,   // reserved
                          0x36, 0x00, 0x00, 0x00,   // pixel data offset 54
                          0x28, 0x00, 0x00, 0x00,   // information header size 40
                          0x40, 0x01, 0x00, 0x00,   // width 320
                          0xF0, 0x00, 0x00, 0x00,   // height 240
                          0x01, 0x00,               // planes
                          0x18, 0x00,               // 24 bits per pixel
                          0x00, 0x00, 0x00, 0x00,   // no compression
                          0x00, 0x84, 0x03, 0x00,   // image size
                          0x13, 0x0B, 0x00, 0x00,   // 2835 pixels per metre
                          0x13, 0x0B, 0x00, 0x00,   // 2835 pixels per metre
                          0x00, 0x00, 0x00, 0x00,   // colours used
                          0x00, 0x00, 0x00, 0x00};  // important colours
  EXPECT_EQ(Construit(240, 320), attendu);
  EXPECT_EQ(TailleImageBMP(240, 320), 230454);
}

TEST(ConstruitEnteteBMP, OddWidthKeepsPackedRowsInTheSizes) {
  // 5 x 3 pixels: rows of 15 bytes, not padded: 45 pixel bytes, file of 99 bytes.
  const Entete e = Construit(3, 5);
  EXPECT_EQ(e[2], 99);
  EXPECT_EQ(e[18], 5);
  EXPECT_EQ(e[22], 3);
  EXPECT_EQ(e[34], 45);
  EXPECT_EQ(TailleImageBMP(3, 5), 99);
}

TEST(ConstruitEnteteBMP, EmptyAndNegativeSizesGiveAnEmptyPictureHeader) {
  struct Cas {
    std::int32_t hauteur, largeur;
    std::uint8_t largeurEcrite, hauteurEcrite;
  };
  for (const Cas& c : {Cas{0, 320, 0x40, 0}, Cas{240, 0, 0, 0xF0}, Cas{-240, 320, 0x40, 0},
                       Cas{240, -320, 0, 0xF0}}) {
    SCOPED_TRACE(testing::Message() << c.hauteur << " x " << c.largeur);
    const Entete e = Construit(c.hauteur, c.largeur);
    EXPECT_EQ(e[0], 'B');
    EXPECT_EQ(e[1], 'M');
    EXPECT_EQ(e[2], 54);  // file size 54
    EXPECT_EQ(e[3], 0);
    EXPECT_EQ(e[10], 54);
    EXPECT_EQ(e[14], 40);
    EXPECT_EQ(e[18], c.largeurEcrite);
    EXPECT_EQ(e[19], c.largeurEcrite == 0x40 ? 0x01 : 0);
    EXPECT_EQ(e[22], c.hauteurEcrite);
    EXPECT_EQ(e[25], 0);  // never a negative (top-down) height
    EXPECT_EQ(e[34], 0);  // image size 0
    EXPECT_EQ(e[35], 0);
    EXPECT_EQ(e[26], 1);
    EXPECT_EQ(e[28], 24);
  }
  EXPECT_EQ(TailleImageBMP(0, 320), 54);
  EXPECT_EQ(TailleImageBMP(-1, 320), 54);
}

TEST(ConstruitEnteteBMP, LargestDecodedPictureAndNullBuffer) {
  // 2560 x 2048: image size 15728640 = 0x00F00000, file size 15728694 = 0x00F00036.
  const Entete e = Construit(2048, 2560);
  EXPECT_EQ((std::array<std::uint8_t, 4>{e[2], e[3], e[4], e[5]}),
            (std::array<std::uint8_t, 4>{0x36, 0x00, 0xF0, 0x00}));
  EXPECT_EQ((std::array<std::uint8_t, 4>{e[34], e[35], e[36], e[37]}),
            (std::array<std::uint8_t, 4>{0x00, 0x00, 0xF0, 0x00}));
  EXPECT_EQ(e[18], 0x00);
  EXPECT_EQ(e[19], 0x0A);
  EXPECT_EQ(e[22], 0x00);
  EXPECT_EQ(e[23], 0x08);
  ConstruitEnteteBMP(nullptr, 240, 320);  // nothing, no crash
}

}  // namespace
