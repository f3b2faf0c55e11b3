#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "outside/tovh264.h"
#include "tests/outside/pictures.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace {

using namespace outside_test;

constexpr int32_t kImageMax = TOVH264_TAILLE_IMAGE_MAX;

struct Flux {
  std::vector<std::uint8_t> octets;
  std::vector<size_t> debuts;  // start of each coded picture
};

// An Annex B stream of count quadrant pictures from libx264 through libavcodec: baseline
// pictures of one slice, no reordering, parameter sets in front of every key picture.
Flux EncodeH264(int count, int keyInterval) {
  Flux f;
  av_log_set_level(AV_LOG_ERROR);  // the encoder's statistics are of no use here
  const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
  if (codec == nullptr) return f;
  AVCodecContext* c = avcodec_alloc_context3(codec);
  c->width = kLargeur;
  c->height = kHauteur;
  c->pix_fmt = AV_PIX_FMT_YUV420P;
  c->time_base = AVRational{1, 25};
  c->gop_size = keyInterval;
  c->max_b_frames = 0;
  c->thread_count = 1;
  av_opt_set(c->priv_data, "preset", "ultrafast", 0);
  av_opt_set(c->priv_data, "tune", "zerolatency", 0);
  av_opt_set(c->priv_data, "profile", "baseline", 0);
  av_opt_set(c->priv_data, "x264-params", "keyint_min=1:scenecut=0:bframes=0", 0);
  if (avcodec_open2(c, codec, nullptr) < 0) {
    avcodec_free_context(&c);
    return f;
  }
  AVFrame* frame = av_frame_alloc();
  frame->format = AV_PIX_FMT_YUV420P;
  frame->width = kLargeur;
  frame->height = kHauteur;
  av_frame_get_buffer(frame, 0);
  Image im = Image::Quadrants(kLargeur, kHauteur);
  // Top-down BGR rows for the scaler.
  std::vector<std::uint8_t> rgb(kLargeur * kHauteur * 3);
  for (int y = 0; y < kHauteur; ++y)
    std::memcpy(rgb.data() + y * kLargeur * 3, im.Pixel(0, y), kLargeur * 3);
  SwsContext* sws = sws_getContext(kLargeur, kHauteur, AV_PIX_FMT_BGR24, kLargeur, kHauteur,
                                   AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
  const std::uint8_t* src[1] = {rgb.data()};
  const int pas[1] = {kLargeur * 3};
  AVPacket* pkt = av_packet_alloc();
  for (int i = 0; i < count; ++i) {
    av_frame_make_writable(frame);
    sws_scale(sws, src, pas, 0, kHauteur, frame->data, frame->linesize);
    frame->pts = i;
    avcodec_send_frame(c, frame);
    while (avcodec_receive_packet(c, pkt) == 0) {
      f.debuts.push_back(f.octets.size());
      f.octets.insert(f.octets.end(), pkt->data, pkt->data + pkt->size);
      av_packet_unref(pkt);
    }
  }
  avcodec_send_frame(c, nullptr);
  while (avcodec_receive_packet(c, pkt) == 0) {
    f.debuts.push_back(f.octets.size());
    f.octets.insert(f.octets.end(), pkt->data, pkt->data + pkt->size);
    av_packet_unref(pkt);
  }
  av_packet_free(&pkt);
  sws_freeContext(sws);
  av_frame_free(&frame);
  avcodec_free_context(&c);
  return f;
}

// Type of the unit whose start code begins at the offset (three- or four-byte code).
int TypeUnite(const std::vector<std::uint8_t>& d, size_t off) {
  if (d[off] == 0 && d[off + 1] == 0 && d[off + 2] == 0 && d[off + 3] == 1) return d[off + 4] & 31;
  if (d[off] == 0 && d[off + 1] == 0 && d[off + 2] == 1) return d[off + 3] & 31;
  return -1;
}

// An access unit delimiter: ends the last picture of a stream.
const std::vector<std::uint8_t> kDelimiteur = {0x00, 0x00, 0x00, 0x01, 0x09, 0xF0};

struct Sortie {
  int32_t resultat = 99, longueur = -7, consomme = -7, largeur = -7, hauteur = -7;
};

Sortie Decode(int32_t slot, const std::uint8_t* data, int32_t length, std::uint8_t* image,
              int32_t sansImage = 0) {
  Sortie s;
  s.resultat = TOVH264_DecodePaquet(slot, data, length, image, &s.longueur, &s.consomme, sansImage,
                                    &s.hauteur, &s.largeur);
  return s;
}

class TovH264 : public testing::Test {
 protected:
  void SetUp() override {
    flux_ = EncodeH264(7, 3);
    if (flux_.octets.empty()) GTEST_SKIP() << "no H.264 encoder in libavcodec";
    ASSERT_EQ(flux_.debuts.size(), 7u);
  }
  Flux flux_;
};

TEST_F(TovH264, SearchesFindPictureStartsAndKeyPictures) {
  const auto& d = flux_.octets;
  const auto n = static_cast<int32_t>(d.size());
  // The first picture opens with its parameter sets (or an information unit before them).
  EXPECT_EQ(TOVH264_ChercheImage(d.data(), n), 0);
  int32_t sautees = -1;
  EXPECT_EQ(TOVH264_ChercheImageRef(d.data(), n, &sautees), 0);
  EXPECT_EQ(sautees, 0);
  // From inside the first picture's slice, the next picture start is the second picture.
  size_t tranche = 0;
  while (TypeUnite(d, tranche) != 5) ++tranche;
  const size_t dedans = tranche + 6;
  ASSERT_LT(dedans, flux_.debuts[1]);
  EXPECT_EQ(static_cast<size_t>(
                TOVH264_ChercheImage(d.data() + dedans, n - static_cast<int32_t>(dedans))) +
                dedans,
            flux_.debuts[1]);
  // From the second picture: pictures 1 and 2 are skipped, the key picture 3 is found.
  const size_t p1 = flux_.debuts[1];
  const int32_t r = TOVH264_ChercheImageRef(d.data() + p1, n - static_cast<int32_t>(p1), &sautees);
  ASSERT_GE(r, 0);
  EXPECT_EQ(p1 + r, flux_.debuts[3]);
  EXPECT_EQ(sautees, 2);
  EXPECT_EQ(TypeUnite(d, flux_.debuts[3]), 7);  // sequence parameter set first
  // The count pointer is optional; nothing to find gives a negative result.
  EXPECT_EQ(TOVH264_ChercheImageRef(d.data(), n, nullptr), 0);
  const std::vector<std::uint8_t> sansCode(100, 0x55);
  EXPECT_LT(TOVH264_ChercheImage(sansCode.data(), 100), 0);
  EXPECT_LT(TOVH264_ChercheImageRef(sansCode.data(), 100, &sautees), 0);
  EXPECT_LT(TOVH264_ChercheImage(nullptr, 100), 0);
  EXPECT_LT(TOVH264_ChercheImageRef(nullptr, 100, &sautees), 0);
  EXPECT_LT(TOVH264_ChercheImage(d.data(), 0), 0);
  // A P picture alone holds no key picture.
  EXPECT_LT(
      TOVH264_ChercheImageRef(d.data() + flux_.debuts[1],
                              static_cast<int32_t>(flux_.debuts[2] - flux_.debuts[1]), &sautees),
      0);
}

TEST_F(TovH264, StreamDecodesPictureByPictureIntoPackedBmpImages) {
  std::vector<std::uint8_t> d = flux_.octets;
  d.insert(d.end(), kDelimiteur.begin(), kDelimiteur.end());
  ASSERT_EQ(TOVH264_InitDecodeur(17), 0);
  std::vector<std::uint8_t> image(kImageMax);
  size_t position = 0;
  for (size_t i = 0; i < flux_.debuts.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(position, flux_.debuts[i]);
    const Sortie s =
        Decode(17, d.data() + position, static_cast<int32_t>(d.size() - position), image.data());
    ASSERT_EQ(s.resultat, TOVH264_OK);
    EXPECT_EQ(s.longueur, 54 + kLargeur * kHauteur * 3);
    EXPECT_EQ(s.largeur, kLargeur);  // given after the height: not swapped
    EXPECT_EQ(s.hauteur, kHauteur);
    EXPECT_EQ(Entete(image.data()), kEntete70x42);
    VerifieQuadrants(image.data());
    const size_t fin = i + 1 < flux_.debuts.size() ? flux_.debuts[i + 1] : flux_.octets.size();
    EXPECT_EQ(static_cast<size_t>(s.consomme), fin - position);
    position += s.consomme;
  }
  EXPECT_EQ(TOVH264_FermeDecodeur(17), 0);
}

TEST_F(TovH264, IncompletePictureWaitsAndDiscardDecodesWithoutWriting) {
  ASSERT_EQ(TOVH264_InitDecodeur(0), 0);
  std::vector<std::uint8_t> image(kImageMax, 0xEE);
  // The last picture of the stream has no following picture start: not complete yet.
  Sortie s = Decode(0, flux_.octets.data(), static_cast<int32_t>(flux_.debuts[1]), image.data());
  EXPECT_EQ(s.resultat, TOVH264_ECHEC);
  EXPECT_EQ(s.consomme, 0);
  EXPECT_EQ(image[0], 0xEE);
  // Decoding to keep in step: no picture buffer needed, nothing written, size known.
  s = Decode(0, flux_.octets.data(), static_cast<int32_t>(flux_.octets.size()), nullptr, 1);
  EXPECT_EQ(s.resultat, TOVH264_OK);
  EXPECT_EQ(s.longueur, 0);
  EXPECT_EQ(s.largeur, kLargeur);
  EXPECT_EQ(static_cast<size_t>(s.consomme), flux_.debuts[1]);
  TOVH264_FermeDecodeur(0);
}

TEST_F(TovH264, BadCallsAndDamagedDataFailWithoutCrashing) {
  std::vector<std::uint8_t> image(kImageMax, 0xEE);
  const auto n = static_cast<int32_t>(flux_.octets.size());
  const std::uint8_t* d = flux_.octets.data();
  TOVH264_FermeDecodeur(3);
  EXPECT_EQ(Decode(3, d, n, image.data()).resultat, TOVH264_ECHEC);  // closed
  EXPECT_EQ(TOVH264_InitDecodeur(-1), -1);
  EXPECT_EQ(TOVH264_InitDecodeur(TOVH264_NB_SLOTS), -1);
  EXPECT_EQ(Decode(TOVH264_NB_SLOTS, d, n, image.data()).resultat, TOVH264_ECHEC);
  ASSERT_EQ(TOVH264_InitDecodeur(3), 0);
  EXPECT_EQ(Decode(3, nullptr, n, image.data()).resultat, TOVH264_ECHEC);
  EXPECT_EQ(Decode(3, d, n, nullptr).resultat, TOVH264_ECHEC);
  EXPECT_EQ(Decode(3, d, 0, image.data()).resultat, TOVH264_ECHEC);
  int32_t longueur, consomme, hauteur, largeur;
  EXPECT_EQ(TOVH264_DecodePaquet(3, d, n, image.data(), &longueur, nullptr, 0, &hauteur, &largeur),
            TOVH264_ECHEC);
  EXPECT_EQ(TOVH264_DecodePaquet(3, d, n, image.data(), &longueur, &consomme, 0, nullptr, &largeur),
            TOVH264_ECHEC);
  EXPECT_EQ(image[0], 0xEE);
  // A P picture before any key picture: no picture, but the bytes are consumed.
  const Sortie p =
      Decode(3, d + flux_.debuts[1], n - static_cast<int32_t>(flux_.debuts[1]), image.data());
  EXPECT_NE(p.resultat, TOVH264_OK);
  EXPECT_EQ(static_cast<size_t>(p.consomme), flux_.debuts[2] - flux_.debuts[1]);
  // Random bytes, with and without start codes, and every truncation of the stream.
  std::mt19937 alea(99);
  for (int essai = 0; essai < 200; ++essai) {
    std::vector<std::uint8_t> data(5 + alea() % 400);
    for (auto& b : data) b = static_cast<std::uint8_t>(alea());
    for (int k = 0; k < 3 && data.size() > 10; ++k) {
      const size_t off = alea() % (data.size() - 5);
      data[off] = 0;
      data[off + 1] = 0;
      data[off + 2] = 1;
      data[off + 3] = static_cast<std::uint8_t>(0x60 | (1 + alea() % 9));
    }
    const auto len = static_cast<int32_t>(data.size());
    const Sortie s = Decode(3, data.data(), len, image.data());
    EXPECT_GE(s.consomme, 0);
    EXPECT_LE(s.consomme, len);
    if (s.resultat == TOVH264_OK) {
      EXPECT_EQ(s.longueur, 54 + s.largeur * s.hauteur * 3);
    }
    const int32_t c = TOVH264_ChercheImage(data.data(), len);
    EXPECT_LT(c, len);
    int32_t sautees = 0;
    EXPECT_LT(TOVH264_ChercheImageRef(data.data(), len, &sautees), len);
  }
  for (int32_t k = 1; k < n; k += 5) {
    const Sortie s = Decode(3, d, k, image.data());
    EXPECT_GE(s.consomme, 0);
    EXPECT_LE(s.consomme, k);
  }
  TOVH264_FermeDecodeur(3);
}

}  // namespace
