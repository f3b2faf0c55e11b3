// Small coded streams made in the tests by libavcodec's encoders (libx264 for H.264, the
// built-in MPEG-4 Part 2 encoder).
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "tests/outside/pictures.h"
#include "tests/outside/tampon_garde.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace outside_test {

struct Flux {
  std::vector<std::uint8_t> octets;
  std::vector<size_t> debuts;  // start of each coded picture
  std::vector<bool> cles;      // each picture is a key picture
  int largeur = 0, hauteur = 0;
};

// The picture number i of a sequence, as a BMP-layout image.
using Generateur = std::function<Image(int)>;

inline Generateur QuadrantsFixes(int w, int h) {
  return [w, h](int) { return Image::Quadrants(w, h); };
}

// A white square of side c moving right by pas pixels a picture over a grey scene.
inline Generateur CarreMobile(int w, int h, int c, int pas, int y = -1) {
  return [=](int i) {
    Image im(w, h, Couleur{90, 90, 90});
    im.Rectangle((5 + i * pas) % (w - c), y < 0 ? (h - c) / 2 : y, c, c, kBlanc);
    return im;
  };
}

// Encodes count pictures with a libavcodec encoder set up by regle. Empty when the encoder
// is missing or cannot be opened.
inline Flux Encode(const char* nom, int w, int h, int count, int keyInterval,
                   const Generateur& generateur,
                   const std::function<void(AVCodecContext*)>& regle) {
  Flux f;
  f.largeur = w;
  f.hauteur = h;
  // The encoders' statistics are of no use here.
  if (av_log_get_level() > AV_LOG_ERROR) av_log_set_level(AV_LOG_ERROR);
  const AVCodec* codec = avcodec_find_encoder_by_name(nom);
  if (codec == nullptr) return f;
  AVCodecContext* c = avcodec_alloc_context3(codec);
  c->width = w;
  c->height = h;
  c->pix_fmt = AV_PIX_FMT_YUV420P;
  c->time_base = AVRational{1, 25};
  c->framerate = AVRational{25, 1};
  c->gop_size = keyInterval;
  c->max_b_frames = 0;
  c->thread_count = 1;
  regle(c);
  if (avcodec_open2(c, codec, nullptr) < 0) {
    avcodec_free_context(&c);
    return f;
  }
  AVFrame* frame = av_frame_alloc();
  frame->format = AV_PIX_FMT_YUV420P;
  frame->width = w;
  frame->height = h;
  av_frame_get_buffer(frame, 0);
  SwsContext* sws = sws_getContext(w, h, AV_PIX_FMT_BGR24, w, h, AV_PIX_FMT_YUV420P, SWS_BILINEAR,
                                   nullptr, nullptr, nullptr);
  AVPacket* pkt = av_packet_alloc();
  auto recoit = [&] {
    while (avcodec_receive_packet(c, pkt) == 0) {
      f.debuts.push_back(f.octets.size());
      f.cles.push_back((pkt->flags & AV_PKT_FLAG_KEY) != 0);
      f.octets.insert(f.octets.end(), pkt->data, pkt->data + pkt->size);
      av_packet_unref(pkt);
    }
  };
  std::vector<std::uint8_t> rgb(static_cast<size_t>(w) * h * 3);
  for (int i = 0; i < count; ++i) {
    Image im = generateur(i);
    // Top-down rows for the scaler.
    for (int y = 0; y < h; ++y)
      std::memcpy(rgb.data() + static_cast<size_t>(y) * w * 3, im.Pixel(0, y),
                  static_cast<size_t>(w) * 3);
    const std::uint8_t* src[1] = {rgb.data()};
    const int pas[1] = {w * 3};
    av_frame_make_writable(frame);
    sws_scale(sws, src, pas, 0, h, frame->data, frame->linesize);
    frame->pts = i;
    avcodec_send_frame(c, frame);
    recoit();
  }
  avcodec_send_frame(c, nullptr);
  recoit();
  av_packet_free(&pkt);
  sws_freeContext(sws);
  av_frame_free(&frame);
  avcodec_free_context(&c);
  return f;
}

// An Annex B stream from libx264: baseline pictures of one slice, no reordering, parameter
// sets in front of every key picture.
inline Flux EncodeH264(int w, int h, int count, int keyInterval, const Generateur& g) {
  return Encode("libx264", w, h, count, keyInterval, g, [](AVCodecContext* c) {
    av_opt_set(c->priv_data, "preset", "ultrafast", 0);
    av_opt_set(c->priv_data, "tune", "zerolatency", 0);
    av_opt_set(c->priv_data, "profile", "baseline", 0);
    av_opt_set(c->priv_data, "x264-params", "keyint_min=1:scenecut=0:bframes=0", 0);
  });
}

// An MPEG-4 Part 2 elementary stream from libavcodec's own encoder, headers in front of the
// first picture.
inline Flux EncodeMpeg4(int w, int h, int count, int keyInterval, const Generateur& g) {
  return Encode("mpeg4", w, h, count, keyInterval, g,
                [](AVCodecContext* c) { c->bit_rate = 2000000; });
}

}  // namespace outside_test
