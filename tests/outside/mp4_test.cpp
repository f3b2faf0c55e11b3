/*
 * Tests the TOVMP4 encoder and decoder against each other and against libavcodec streams. Encode
 * builds a small stream and records where each picture starts; DecodeMp4 then makes one decoder
 * call and gathers what it reports in a SortieMp4. Callers walk a stream by adding the consumed
 * count to their position, so a wrong count would put the following call at the wrong byte. Slots
 * are numbered library state that outlives a single call, which is why tests open a slot before
 * decoding and close it afterwards. Other cases cover damaged input, refused arguments, size
 * limits and threads.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "outside/tovmp4.h"
#include "tests/outside/pictures.h"
#include "tests/outside/streams.h"

namespace {

using namespace outside_test;

// Buffers are given this size because GetFrame receives no capacity for the image. It equals 54 +
// 2560 x 2048 x 3 = 15,728,694 bytes, as the largest-picture test checks.
constexpr int32_t kImageMaxMp4 = TOVMP4_TAILLE_IMAGE_MAX;

// Encodes count quadrant pictures (an intra picture every keyInterval) on encoder slot 0.
Flux Encode(int count, int keyInterval) {
  // ASSERT macros need a void function, so this helper uses EXPECT and may return a short stream
  // on failure. Only octets and debuts are filled; cles and the dimensions keep their defaults.
  Flux f;
  EXPECT_EQ(TOVMP4_ENC_InitEncoderMPEG4(0, kLargeur, kHauteur, 2000000, keyInterval, 1), 0);
  Image im = Image::Quadrants(kLargeur, kHauteur);
  std::vector<std::uint8_t> sortie(524288);
  for (int i = 0; i < count; ++i) {
    // The encoder takes bare pixels, so the 54-byte header area is left out of both pointer and
    // length: 70 x 42 x 3 = 8820 bytes here.
    const int32_t n = TOVMP4_ENC_EncodeImageMP4(0, im.pixels(), im.taille() - 54, sortie.data(),
                                                static_cast<int32_t>(sortie.size()), 0);
    EXPECT_GT(n, 0);
    if (n <= 0) break;
    // Must come before the insert: the current size is the offset at which the new picture will
    // start.
    f.debuts.push_back(f.octets.size());
    f.octets.insert(f.octets.end(), sortie.begin(), sortie.begin() + n);
  }
  EXPECT_EQ(TOVMP4_ENC_Mp4Close(0), 0);
  return f;
}

// The starting values are ones the tests never expect, so an output the decoder leaves unset fails
// a comparison instead of passing as 0.
struct SortieMp4 {
  int32_t resultat = 99, longueur = -7, consomme = -7, largeur = -7, hauteur = -7;
  std::uint8_t cle = 7;
};

// Supplies non-null addresses for all the outputs, so tests of null outputs must call GetFrame
// directly.
SortieMp4 DecodeMp4(int32_t slot, const std::uint8_t* data, int32_t length, std::uint8_t* image) {
  SortieMp4 s;
  s.resultat = TOVMP4_DEC_GetFrame(slot, data, length, image, &s.longueur, 0, &s.consomme, &s.cle,
                                   &s.largeur, &s.hauteur);
  return s;
}

TEST(TovMp4, EncodedStreamDecodesPictureByPictureIntoPackedBmpImages) {
  const Flux f = Encode(5, 3);
  ASSERT_EQ(f.debuts.size(), 5u);
  // Intra pictures carry the sequence headers: visual object sequence start 00 00 01 B0.
  ASSERT_GE(f.octets.size(), 4u);
  EXPECT_EQ(f.octets[0], 0x00);
  EXPECT_EQ(f.octets[1], 0x00);
  EXPECT_EQ(f.octets[2], 0x01);
  EXPECT_EQ(f.octets[3], 0xB0);

  ASSERT_EQ(TOVMP4_DEC_Init(5), 0);
  std::vector<std::uint8_t> image(kImageMaxMp4);
  size_t position = 0;
  for (size_t i = 0; i < f.debuts.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(position, f.debuts[i]);
    // Wipes the 54 header bytes and the first ten pixel bytes, so a header left by the previous
    // picture cannot satisfy the comparison below.
    std::memset(image.data(), 0xEE, 64);
    // All the remaining bytes are passed, not just one picture, so the decoder has to find the end
    // of the picture itself.
    const SortieMp4 s = DecodeMp4(5, f.octets.data() + position,
                                  static_cast<int32_t>(f.octets.size() - position), image.data());
    ASSERT_EQ(s.resultat, 0);
    EXPECT_EQ(s.longueur, 54 + kLargeur * kHauteur * 3);
    EXPECT_EQ(s.largeur, kLargeur);
    EXPECT_EQ(s.hauteur, kHauteur);
    // With an interval of 3 over five pictures, pictures 0 and 3 are intra and 1, 2 and 4 are not.
    EXPECT_EQ(s.cle, i % 3 == 0 ? 1 : 0);
    EXPECT_EQ(Entete(image.data()), kEntete70x42);
    VerifieQuadrants(image.data());
    // The decoder consumes exactly one coded picture.
    const size_t fin = i + 1 < f.debuts.size() ? f.debuts[i + 1] : f.octets.size();
    EXPECT_EQ(static_cast<size_t>(s.consomme), fin - position);
    position += s.consomme;
  }
  EXPECT_EQ(TOVMP4_DEC_Termine(5), 0);
}

TEST(TovMp4, LeadingGarbageIsSkippedAndHeadersWaitForTheirPicture) {
  const Flux f = Encode(2, 10);
  ASSERT_EQ(TOVMP4_DEC_Init(0), 0);
  std::vector<std::uint8_t> image(kImageMaxMp4);

  // Garbage without any start code: all but the last three bytes are dropped.
  const std::vector<std::uint8_t> bruit = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE};
  SortieMp4 s = DecodeMp4(0, bruit.data(), static_cast<int32_t>(bruit.size()), image.data());
  EXPECT_NE(s.resultat, 0);
  // 7 bytes less 3 gives 4. The last three are kept because they could be the beginning of a start
  // code completed by later input.
  EXPECT_EQ(s.consomme, 4);
  EXPECT_EQ(s.longueur, 0);

  // The headers of the first picture without its picture unit: nothing, nothing consumed.
  size_t b6 = 0;
  // Stops with b6 on the first zero of 00 00 01 B6, the start code of the first picture unit, so
  // the bytes before it are the headers.
  while (!(f.octets[b6] == 0 && f.octets[b6 + 1] == 0 && f.octets[b6 + 2] == 1 &&
           f.octets[b6 + 3] == 0xB6))
    ++b6;
  std::vector<std::uint8_t> entree(bruit);
  // The + 2 also includes the two zeros of the picture's start code but not its 01 B6, so the
  // input ends in the middle of a start code.
  entree.insert(entree.end(), f.octets.begin(), f.octets.begin() + b6 + 2);
  s = DecodeMp4(0, entree.data(), static_cast<int32_t>(entree.size()), image.data());
  EXPECT_EQ(s.resultat, TOVMP4_ERR_INCOMPLET);
  EXPECT_EQ(s.consomme, static_cast<int32_t>(bruit.size()));  // only the garbage goes

  // Garbage in front of the whole stream: the first picture still decodes.
  entree.assign(bruit.begin(), bruit.end());
  entree.insert(entree.end(), f.octets.begin(), f.octets.end());
  s = DecodeMp4(0, entree.data(), static_cast<int32_t>(entree.size()), image.data());
  ASSERT_EQ(s.resultat, 0);
  // The count covers the 7 garbage bytes plus the first picture with its headers, and stops where
  // the second picture starts.
  EXPECT_EQ(static_cast<size_t>(s.consomme), bruit.size() + f.debuts[1]);
  VerifieQuadrants(image.data());
  TOVMP4_DEC_Termine(0);
}

TEST(TovMp4, BadCallsFailWithoutTouchingBuffers) {
  const Flux f = Encode(1, 10);
  std::vector<std::uint8_t> image(kImageMaxMp4, 0xEE);
  const auto n = static_cast<int32_t>(f.octets.size());
  int32_t longueur, consomme, largeur, hauteur;
  std::uint8_t cle;
  // Closed slot, slot out of range.
  TOVMP4_DEC_Termine(1);
  EXPECT_EQ(DecodeMp4(1, f.octets.data(), n, image.data()).resultat, TOVMP4_ERR_FERME);
  // Valid slots run from 0 to TOVMP4_NB_SLOTS - 1, so both neighbours of that range are tried.
  EXPECT_EQ(DecodeMp4(-1, f.octets.data(), n, image.data()).resultat, TOVMP4_ERR_ARGUMENT);
  EXPECT_EQ(DecodeMp4(TOVMP4_NB_SLOTS, f.octets.data(), n, image.data()).resultat,
            TOVMP4_ERR_ARGUMENT);
  EXPECT_EQ(TOVMP4_DEC_Init(TOVMP4_NB_SLOTS), TOVMP4_ERR_ARGUMENT);
  ASSERT_EQ(TOVMP4_DEC_Init(1), 0);
  // Null pointers, negative and zero lengths.
  EXPECT_EQ(DecodeMp4(1, nullptr, n, image.data()).resultat, TOVMP4_ERR_ARGUMENT);
  EXPECT_EQ(DecodeMp4(1, f.octets.data(), n, nullptr).resultat, TOVMP4_ERR_ARGUMENT);
  EXPECT_EQ(DecodeMp4(1, f.octets.data(), -5, image.data()).resultat, TOVMP4_ERR_ARGUMENT);
  EXPECT_EQ(TOVMP4_DEC_GetFrame(1, f.octets.data(), n, image.data(), nullptr, 0, &consomme, &cle,
                                &largeur, &hauteur),
            TOVMP4_ERR_ARGUMENT);
  EXPECT_EQ(TOVMP4_DEC_GetFrame(1, f.octets.data(), n, image.data(), &longueur, 0, nullptr, &cle,
                                &largeur, &hauteur),
            TOVMP4_ERR_ARGUMENT);
  // Zero length is reported as incomplete input, unlike a negative length, which is an argument
  // error.
  const SortieMp4 vide = DecodeMp4(1, f.octets.data(), 0, image.data());
  EXPECT_EQ(vide.resultat, TOVMP4_ERR_INCOMPLET);
  EXPECT_EQ(vide.consomme, 0);
  // This check has to stay ahead of the successful decode below, which writes the header's first
  // byte, 0x42, over the 0xEE.
  EXPECT_EQ(image[0], 0xEE);  // nothing written by any failed call
  // The key byte is optional.
  EXPECT_EQ(TOVMP4_DEC_GetFrame(1, f.octets.data(), n, image.data(), &longueur, 0, &consomme,
                                nullptr, &largeur, &hauteur),
            0);
  TOVMP4_DEC_Termine(1);
}

TEST(TovMp4, DamagedAndTruncatedPicturesNeverCrash) {
  const Flux f = Encode(3, 10);
  std::vector<std::uint8_t> image(kImageMaxMp4);
  ASSERT_EQ(TOVMP4_DEC_Init(2), 0);
  // A picture unit with random content and no sequence headers before it.
  std::mt19937 alea(1234);
  for (int essai = 0; essai < 200; ++essai) {
    std::vector<std::uint8_t> data(1 + alea() % 300);
    for (auto& b : data) b = static_cast<std::uint8_t>(alea());
    // Even attempts get a start code planted in the noise: B0 when the attempt divides by 3 (0, 6,
    // 12), otherwise B6 (2, 4, 8). The offset stays below size - 4 so the four bytes fit: for 9
    // bytes it is at most 4, ending at index 7.
    if (essai % 2 == 0 && data.size() > 8) {
      const std::uint8_t code[] = {0, 0, 1, static_cast<std::uint8_t>(essai % 3 ? 0xB6 : 0xB0)};
      std::memcpy(data.data() + alea() % (data.size() - 4), code, 4);
    }
    const SortieMp4 s = DecodeMp4(2, data.data(), static_cast<int32_t>(data.size()), image.data());
    EXPECT_GE(s.consomme, 0);
    EXPECT_LE(s.consomme, static_cast<int32_t>(data.size()));
    // Random bytes are allowed to decode; a reported success must then have a length that agrees
    // with its dimensions.
    if (s.resultat == 0) {
      EXPECT_EQ(s.longueur, 54 + s.largeur * s.hauteur * 3);
    }
  }
  // Every truncation of the stream: a result and a consumed count within the input.
  TOVMP4_DEC_Init(2);
  // Prefix lengths go 1, 8, 15 and so on, below the full size. The slot is not reopened between
  // them, so what one call leaves in it meets the next.
  for (size_t n = 1; n < f.octets.size(); n += 7) {
    const SortieMp4 s = DecodeMp4(2, f.octets.data(), static_cast<int32_t>(n), image.data());
    EXPECT_LE(s.consomme, static_cast<int32_t>(n));
    EXPECT_GE(s.consomme, 0);
  }
  // The slot is still usable after all that, once reopened.
  ASSERT_EQ(TOVMP4_DEC_Init(2), 0);
  const SortieMp4 s =
      DecodeMp4(2, f.octets.data(), static_cast<int32_t>(f.octets.size()), image.data());
  EXPECT_EQ(s.resultat, 0);
  TOVMP4_DEC_Termine(2);
}

TEST(TovMp4, EncoderRefusesWrongSizesAndSmallOutputs) {
  std::vector<std::uint8_t> pixels(kLargeur * kHauteur * 3, 0x80);
  std::vector<std::uint8_t> petite(8);  // exactly 8 bytes: a write beyond is caught
  std::vector<std::uint8_t> sortie(524288);
  // Has to run before slot 3 is initialised below, since it expects the closed-slot error.
  EXPECT_EQ(TOVMP4_ENC_EncodeImageMP4(3, pixels.data(), static_cast<int32_t>(pixels.size()),
                                      sortie.data(), 524288, 0),
            TOVMP4_ERR_FERME);
  EXPECT_EQ(TOVMP4_ENC_InitEncoderMPEG4(3, 0, kHauteur, 1000000, 20, 1), TOVMP4_ERR_ARGUMENT);
  // 2562 is just over the 2560 width that the largest-picture test accepts.
  EXPECT_EQ(TOVMP4_ENC_InitEncoderMPEG4(3, 2562, 2048, 1000000, 20, 1), TOVMP4_ERR_ARGUMENT);
  EXPECT_EQ(TOVMP4_ENC_InitEncoderMPEG4(3, kLargeur, kHauteur, 0, 20, 1), TOVMP4_ERR_ARGUMENT);
  ASSERT_EQ(TOVMP4_ENC_InitEncoderMPEG4(3, kLargeur, kHauteur, 1000000, 20, 1), 0);
  // Three bytes short is one pixel missing: 8817 instead of 8820.
  EXPECT_EQ(TOVMP4_ENC_EncodeImageMP4(3, pixels.data(), static_cast<int32_t>(pixels.size()) - 3,
                                      sortie.data(), 524288, 0),
            TOVMP4_ERR_ARGUMENT);
  EXPECT_EQ(TOVMP4_ENC_EncodeImageMP4(3, nullptr, static_cast<int32_t>(pixels.size()),
                                      sortie.data(), 524288, 0),
            TOVMP4_ERR_ARGUMENT);
  EXPECT_EQ(TOVMP4_ENC_EncodeImageMP4(3, pixels.data(), static_cast<int32_t>(pixels.size()),
                                      petite.data(), 8, 0),
            TOVMP4_ERR_TAILLE);
  // Forced intra picture: carries the sequence headers again.
  const int32_t n = TOVMP4_ENC_EncodeImageMP4(3, pixels.data(), static_cast<int32_t>(pixels.size()),
                                              sortie.data(), 524288, 1);
  // More than four bytes must have been written before sortie[3] can be read as part of this
  // picture.
  ASSERT_GT(n, 4);
  EXPECT_EQ(sortie[3], 0xB0);
  EXPECT_EQ(TOVMP4_ENC_Mp4Close(3), 0);
  EXPECT_EQ(TOVMP4_ENC_Mp4Close(3), 0);  // closing twice is harmless
}

TEST(TovMp4, SlotsDecodeIndependentlyFromSeveralThreads) {
  const Flux f = Encode(6, 3);
  std::vector<std::thread> fils;
  // Each thread writes only its own int, so no lock is needed; a vector<bool> would pack the flags
  // into shared bytes.
  std::vector<int> reussites(4, 0);
  for (int t = 0; t < 4; ++t) {
    // t is captured by value because the loop changes it while threads run. The stream is shared
    // by reference but only read.
    fils.emplace_back([&, t] {
      // Gives slots 10, 17, 24 and 31, one per thread.
      const int32_t slot = 10 + t * 7;  // live and playback slots
      std::vector<std::uint8_t> image(kImageMaxMp4);
      TOVMP4_DEC_Init(slot);
      size_t position = 0;
      while (position < f.octets.size()) {
        const SortieMp4 s =
            DecodeMp4(slot, f.octets.data() + position,
                      static_cast<int32_t>(f.octets.size() - position), image.data());
        // Without progress the position would stay put and the loop would never end; the missing
        // successes then show up in the final count.
        if (s.consomme <= 0) break;
        if (s.resultat == 0) ++reussites[t];
        position += s.consomme;
      }
      TOVMP4_DEC_Termine(slot);
    });
  }
  // Joining comes before the counts are read, and keeps the captured locals alive for as long as
  // the threads use them.
  for (auto& f2 : fils) f2.join();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(reussites[t], 6) << t;
}

TEST(TovMp4, LargestPictureFillsTheBufferAndLargerOnesAreRefused) {
  // 2560 x 2048 from our own encoder: exactly the callers' buffer.
  ASSERT_EQ(TOVMP4_ENC_InitEncoderMPEG4(0, 2560, 2048, 8388608, 20, 1), 0);
  const Image grande = Image::Quadrants(2560, 2048);
  std::vector<std::uint8_t> code(524288 * 4);
  const int32_t n = TOVMP4_ENC_EncodeImageMP4(0, grande.pixels(), grande.taille() - 54, code.data(),
                                              static_cast<int32_t>(code.size()), 0);
  TOVMP4_ENC_Mp4Close(0);
  ASSERT_GT(n, 0);
  TamponGarde image(kImageMaxMp4);
  ASSERT_EQ(TOVMP4_DEC_Init(16), 0);
  SortieMp4 s = DecodeMp4(16, code.data(), n, image.data());
  ASSERT_EQ(s.resultat, 0);
  EXPECT_EQ(s.longueur, kImageMaxMp4);
  EXPECT_EQ(s.consomme, n);
  EXPECT_TRUE(image.Intact());
  // The right-hand pixel of the top row is the last one in a bottom-up image: offset 54 +
  // 5,242,879 x 3 = 15,728,691, so its three bytes end exactly at the buffer's end.
  EXPECT_TRUE(Proche(PixelBmp(image.data(), 2560, 2048, 2559, 0), kVert));

  // 2576 x 2048 (from libavcodec's encoder, ours refuses it): refused, nothing written.
  const Flux trop = EncodeMpeg4(2576, 2048, 1, 10, QuadrantsFixes(2576, 2048));
  // The libavcodec helper returns an empty stream when its encoder is missing or cannot be opened,
  // which would make the refusal below meaningless.
  ASSERT_FALSE(trop.octets.empty());
  // Replaces the header left by the successful decode, so the 0xEE check below can reveal a write.
  std::memset(image.data(), 0xEE, 64);
  ASSERT_EQ(TOVMP4_DEC_Init(16), 0);
  s = DecodeMp4(16, trop.octets.data(), static_cast<int32_t>(trop.octets.size()), image.data());
  EXPECT_EQ(s.resultat, TOVMP4_ERR_TAILLE);
  EXPECT_EQ(s.longueur, 0);
  // The refused picture is still consumed in full, so a caller can move past it.
  EXPECT_EQ(s.consomme, static_cast<int32_t>(trop.octets.size()));
  EXPECT_EQ(image.data()[0], 0xEE);
  EXPECT_TRUE(image.Intact());
  TOVMP4_DEC_Termine(16);
}

// The exports re-encode decoded pictures: the encoder is handed a decoder's BMP image from
// byte 54 on, its length less 54, and an output of 524,288 bytes, then closed.
TEST(TovMp4, ExportRoundTripKeepsAMovingSquareInPlace) {
  // The square's left edge ends at 5 + 7 x 10 = 75, below w - cote = 136, so CarreMobile's modulo
  // never wraps and the position formula used below holds.
  constexpr int w = 160, h = 120, cote = 24, pas = 10, nb = 8;
  const Flux source = EncodeMpeg4(w, h, nb, 4, CarreMobile(w, h, cote, pas, 30));
  ASSERT_EQ(source.debuts.size(), static_cast<size_t>(nb));
  std::vector<std::uint8_t> image(kImageMaxMp4);
  std::vector<std::uint8_t> sortie(524288);
  Flux exporte;
  ASSERT_EQ(TOVMP4_DEC_Init(TOVMP4_SLOT_EXPORT), 0);
  ASSERT_EQ(TOVMP4_ENC_InitEncoderMPEG4(0, w, h, 2097152, 20, 1), 0);
  size_t position = 0;
  for (int i = 0; i < nb; ++i) {
    const SortieMp4 s =
        DecodeMp4(TOVMP4_SLOT_EXPORT, source.octets.data() + position,
                  static_cast<int32_t>(source.octets.size() - position), image.data());
    ASSERT_EQ(s.resultat, 0) << i;
    position += s.consomme;
    // The length is 160 x 120 x 3 = 57,600, what remains of the decoded image after its header.
    const int32_t n =
        TOVMP4_ENC_EncodeImageMP4(0, image.data() + 54, s.longueur - 54, sortie.data(), 524288, 0);
    ASSERT_GT(n, 0) << i;
    exporte.debuts.push_back(exporte.octets.size());
    exporte.octets.insert(exporte.octets.end(), sortie.begin(), sortie.begin() + n);
  }
  EXPECT_EQ(TOVMP4_ENC_Mp4Close(0), 0);
  TOVMP4_DEC_Termine(TOVMP4_SLOT_EXPORT);

  // Decoded again, picture by picture: the square is where it was drawn.
  ASSERT_EQ(TOVMP4_DEC_Init(TOVMP4_SLOT_EXPORT), 0);
  position = 0;
  for (int i = 0; i < nb; ++i) {
    SCOPED_TRACE(i);
    const SortieMp4 s =
        DecodeMp4(TOVMP4_SLOT_EXPORT, exporte.octets.data() + position,
                  static_cast<int32_t>(exporte.octets.size() - position), image.data());
    ASSERT_EQ(s.resultat, 0);
    // The export follows its own interval of 20, not the source's 4, so source picture 4 is intra
    // but exported picture 4 is not.
    EXPECT_EQ(s.cle, i == 0 ? 1 : 0);  // one intra picture every 20
    EXPECT_EQ(static_cast<size_t>(s.consomme),
              (i + 1 < nb ? exporte.debuts[i + 1] : exporte.octets.size()) - position);
    position += s.consomme;
    const int x = 5 + i * pas;
    // The centre alone would miss a slip of one picture: a square 10 pixels off still covers it.
    // The grey samples 8 pixels outside each edge would turn white, and 255 against 90 is far
    // beyond the tolerance of 40.
    EXPECT_TRUE(Proche(PixelBmp(image.data(), w, h, x + cote / 2, 30 + cote / 2), kBlanc));
    EXPECT_TRUE(
        Proche(PixelBmp(image.data(), w, h, x + cote + 8, 30 + cote / 2), Couleur{90, 90, 90}));
    // For picture 0, x is 5 and x - 8 would be -3, outside the image, so a second point on the
    // right, at 49, is sampled instead.
    EXPECT_TRUE(
        Proche(PixelBmp(image.data(), w, h, x - 8 < 0 ? x + cote + 20 : x - 8, 30 + cote / 2),
               Couleur{90, 90, 90}));
  }
  TOVMP4_DEC_Termine(TOVMP4_SLOT_EXPORT);
}

}  // namespace
