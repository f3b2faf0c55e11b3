// The benchmarks' generated streams: a camera-like scene of 1280 x 960 encoded in memory by
// libavcodec's encoders, and plain libavcodec decoding of such a stream to the packed
// bottom-up BGR rows of the system's decoded pictures, the reference the decoders are
// measured against.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace bench {

inline constexpr int kLargeur = 1280;
inline constexpr int kHauteur = 960;

struct Flux {
  std::string nom;
  std::vector<std::uint8_t> octets;
  std::vector<size_t> debuts;  // start of each coded picture (the encoder's packets)
};

// Picture i of a scene with some texture: a fixed pattern of blocks, a slow gradient and
// two moving squares, so that the encoders have both still and moving areas, as a camera.
void Dessine(AVFrame* f, int i);

// Encodes `pictures` pictures of the scene at 25 pictures per second (a key picture every
// 25, no B pictures, 4 Mbit/s) with the named encoder; regle sets the encoder's own options.
// Empty when the encoder is missing.
Flux Encode(const std::string& nom, const char* encodeur, int pictures,
            void (*regle)(AVCodecContext*));

// Plain libavcodec: packets cut beforehand, avcodec_send_packet / avcodec_receive_frame with
// one thread and low delay, then sws_scale to packed bottom-up BGR (negative stride) into the
// caller's buffer.
struct EtatPlain {
  AVCodecID codec;
  std::vector<AVPacket*> paquets;
  AVCodecContext* decodeur = nullptr;
  AVFrame* image = nullptr;
  SwsContext* sws = nullptr;
};
// Decodes every packet once; returns the pictures produced. Without conversion (sortie null)
// it only decodes.
int Plain(const Flux&, std::uint8_t* sortie, void* etat);
// The same, each packet fed no earlier than `pace` seconds after the one before, as a camera
// delivers its stream, the thread asleep between.
int PlainAuRythme(const Flux&, std::uint8_t* sortie, void* etat, double pace);
void OuvrePlain(EtatPlain& etat, const Flux& f);
void FermePlain(EtatPlain& etat);

}  // namespace bench
