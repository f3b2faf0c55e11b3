/*
 * Draws a synthetic 4:2:0 scene, encodes it into one in-memory byte stream with the offset of each
 * packet, and decodes such a stream back as the reference. OuvrePlain must run before either
 * decoding function and FermePlain after it. The cut packets stay in EtatPlain across a close and
 * reopen, so a benchmark can repeat rounds without cutting them again, and the caller frees them
 * at the end.
 */
#include "bench/bench_streams.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace bench {


void Dessine(AVFrame* f, int i) {
  // The seed restarts on each call and never takes i, so the background is identical in every
  // picture and only the squares move.
  std::uint32_t graine = 12345;
  for (int y = 0; y < kHauteur; ++y) {
    std::uint8_t* l = f->data[0] + static_cast<std::ptrdiff_t>(y) * f->linesize[0];
    for (int x = 0; x < kLargeur; ++x) {
      if ((x & 15) == 0)
        graine = graine * 1103515245u + 12345u + static_cast<std::uint32_t>(y >> 4);
      const int bloc = static_cast<int>((graine >> 16) & 63);
      l[x] = static_cast<std::uint8_t>(40 + bloc + ((x + y) >> 4) + ((x * 7 + y * 3) & 15));
    }
  }
  // The chroma planes are half size both ways: plane 1 goes from 108 to 147 across the width,
  // plane 2 from 113 to 142 down the height.
  for (int p = 1; p < 3; ++p) {
    for (int y = 0; y < kHauteur / 2; ++y) {
      std::uint8_t* l = f->data[p] + static_cast<std::ptrdiff_t>(y) * f->linesize[p];
      for (int x = 0; x < kLargeur / 2; ++x)
        l[x] = static_cast<std::uint8_t>(128 + (p == 1 ? (x >> 4) - 20 : (y >> 4) - 15));
    }
  }
  const int carres[2][4] = {{100 + i * 9, 200, 160, 5}, {900 - i * 6, 600 + (i % 20) * 4, 96, 3}};
  for (const auto& c : carres) {
    // The double modulo keeps x0 in range when the position goes negative: for the second square
    // at i = 200, 900 - 1200 = -300 becomes 884 (modulo 1184). The square then always fits the
    // row, so the x loop needs no bound.
    const int x0 = ((c[0] % (kLargeur - c[2])) + (kLargeur - c[2])) % (kLargeur - c[2]);
    for (int y = c[1]; y < c[1] + c[2] && y < kHauteur; ++y)
      for (int x = x0; x < x0 + c[2]; ++x)
        f->data[0][static_cast<std::ptrdiff_t>(y) * f->linesize[0] + x] =
            static_cast<std::uint8_t>(220 - ((x ^ y) & c[3] * 8));
  }
}

Flux Encode(const std::string& nom, const char* encodeur, int pictures,
            void (*regle)(AVCodecContext*)) {
  Flux f;
  f.nom = nom;
  const AVCodec* codec = avcodec_find_encoder_by_name(encodeur);
  if (codec == nullptr) return f;
  AVCodecContext* c = avcodec_alloc_context3(codec);
  c->width = kLargeur;
  c->height = kHauteur;
  c->pix_fmt = AV_PIX_FMT_YUV420P;
  c->time_base = AVRational{1, 25};
  c->framerate = AVRational{25, 1};
  c->gop_size = 25;
  c->max_b_frames = 0;
  c->bit_rate = 4000000;
  // Runs after the defaults and before the open, so it can override them, the pixel format
  // included; the frame below therefore takes its format from the context.
  regle(c);
  if (avcodec_open2(c, codec, nullptr) < 0) {
    avcodec_free_context(&c);
    return f;
  }
  AVFrame* image = av_frame_alloc();
  image->format = c->pix_fmt;
  image->width = kLargeur;
  image->height = kHauteur;
  av_frame_get_buffer(image, 0);
  AVPacket* p = av_packet_alloc();
  // Takes every packet that is ready; the offset is noted before the bytes are appended, so it
  // marks the packet's start.
  auto recoit = [&] {
    while (avcodec_receive_packet(c, p) == 0) {
      f.debuts.push_back(f.octets.size());
      f.octets.insert(f.octets.end(), p->data, p->data + p->size);
      av_packet_unref(p);
    }
  };
  for (int i = 0; i < pictures; ++i) {
    // The encoder may still hold a reference to the last picture's buffer; this gives a private
    // one before drawing over it.
    av_frame_make_writable(image);
    Dessine(image, i);
    image->pts = i;
    avcodec_send_frame(c, image);
    recoit();
  }
  // A null frame starts the flush, so that pictures the encoder held back come out too.
  avcodec_send_frame(c, nullptr);
  recoit();
  av_packet_free(&p);
  av_frame_free(&image);
  avcodec_free_context(&c);
  return f;
}

int Plain(const Flux& f, std::uint8_t* sortie, void* e) {
  return PlainAuRythme(f, sortie, e, 0);
}

int PlainAuRythme(const Flux&, std::uint8_t* sortie, void* e, double pace) {
  EtatPlain& etat = *static_cast<EtatPlain*>(e);
  int images = 0;
  const auto debut = std::chrono::steady_clock::now();
  for (std::size_t k = 0; k < etat.paquets.size(); ++k) {
    AVPacket* p = etat.paquets[k];
    // Each deadline counts from the start, not from the previous packet, so delays do not add up:
    // at a pace of 0.04, packet 10 is due at 0.4 s.
    if (pace > 0)
      std::this_thread::sleep_until(debut + std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                std::chrono::duration<double>(pace * double(k))));
    if (avcodec_send_packet(etat.decodeur, p) < 0) continue;
    while (avcodec_receive_frame(etat.decodeur, etat.image) == 0) {
      AVFrame* im = etat.image;
      if (sortie == nullptr) {
        ++images;
        av_frame_unref(im);
        continue;
      }
      etat.sws = sws_getCachedContext(etat.sws, im->width, im->height,
                                      static_cast<AVPixelFormat>(im->format), im->width, im->height,
                                      AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr);
      const int ligne = im->width * 3;
      // Starts at the last row and steps backwards, which flips the picture: for 1280 x 960 the
      // first row lands at 959 * 3840. Rows have no padding, so the buffer needs width * height *
      // 3 bytes.
      std::uint8_t* dst[4] = {sortie + static_cast<std::ptrdiff_t>(im->height - 1) * ligne, nullptr,
                              nullptr, nullptr};
      int pas[4] = {-ligne, 0, 0, 0};
      if (sws_scale(etat.sws, im->data, im->linesize, 0, im->height, dst, pas) == im->height)
        ++images;
      av_frame_unref(im);
    }
  }
  return images;
}

void OuvrePlain(EtatPlain& etat, const Flux& f) {
  const AVCodec* c = avcodec_find_decoder(etat.codec);
  etat.decodeur = avcodec_alloc_context3(c);
  // Frame threading would hold pictures back by some packets.
  etat.decodeur->thread_count = 1;
  etat.decodeur->flags |= AV_CODEC_FLAG_LOW_DELAY;
  avcodec_open2(etat.decodeur, c, nullptr);
  etat.image = av_frame_alloc();
  // Only the first open cuts the stream, so one state must stay with one stream.
  if (etat.paquets.empty()) {
    for (size_t i = 0; i < f.debuts.size(); ++i) {
      const size_t fin = i + 1 < f.debuts.size() ? f.debuts[i + 1] : f.octets.size();
      AVPacket* p = av_packet_alloc();
      av_new_packet(p, static_cast<int>(fin - f.debuts[i]));
      std::memcpy(p->data, f.octets.data() + f.debuts[i], fin - f.debuts[i]);
      etat.paquets.push_back(p);
    }
  }
}

void FermePlain(EtatPlain& etat) {
  sws_freeContext(etat.sws);
  // Cleared by hand, since sws_freeContext leaves the pointer as it was and the next round passes
  // it to sws_getCachedContext.
  etat.sws = nullptr;
  av_frame_free(&etat.image);
  avcodec_free_context(&etat.decodeur);
}

}  // namespace bench
