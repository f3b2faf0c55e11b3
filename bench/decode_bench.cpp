// Decoding cost of the outside codec libraries against plain libavcodec.
//
// Generates, in memory, 1280 x 960 streams at 25 pictures per second (H.264 from libx264,
// MPEG-4 Part 2 and motion JPEG from libavcodec's encoders), then decodes each on one thread
// with our entry point (TOVH264_DecodePaquet, TOVMP4_DEC_GetFrame, the analysis'
// TH_analyse::DecodeJpeg at full size) and with plain libavcodec (packets cut beforehand,
// avcodec_send_packet / avcodec_receive_frame, then sws_scale to packed bottom-up BGR into a
// buffer made beforehand), round after round, alternating. Prints pictures per second of
// thread CPU time (per core) for both, and the ratio of our cost to the plain cost, whose
// target is at most 1.10. Without the sanitizers it also counts the allocations per picture
// of both paths in the steady state.
//
// Usage: decode_bench [pictures (100)] [rounds (7)]. Exit status 1 when a ratio misses the
// target. See docs/benchmarks.md.
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_streams.h"
#include "outside/tovh264.h"
#include "outside/tovmp4.h"
#include "platform/thread/thread.h"
#include "settings/engine/th_analyse.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

// ---------------------------------------------------------------------------------------------
// Allocation count of this thread (not with the address sanitizer, which owns the allocator).

namespace {
thread_local bool t_compte = false;
std::int64_t g_allocations = 0;
inline void Note() {
  if (t_compte) ++g_allocations;
}
}  // namespace

#if !defined(__SANITIZE_ADDRESS__)
#define BANC_COMPTE_ALLOCATIONS 1
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);
void* malloc(std::size_t n) {
  Note();
  return __libc_malloc(n);
}
void* calloc(std::size_t a, std::size_t b) {
  Note();
  return __libc_calloc(a, b);
}
void* realloc(void* p, std::size_t n) {
  Note();
  return __libc_realloc(p, n);
}
void* memalign(std::size_t a, std::size_t n) {
  Note();
  return __libc_memalign(a, n);
}
void* aligned_alloc(std::size_t a, std::size_t n) {
  Note();
  return __libc_memalign(a, n);
}
int posix_memalign(void** p, std::size_t a, std::size_t n) {
  Note();
  *p = __libc_memalign(a, n);
  return *p != nullptr ? 0 : 12;  // ENOMEM
}
void free(void* p) {
  __libc_free(p);
}
}
#else
#define BANC_COMPTE_ALLOCATIONS 0
#endif

namespace {

using bench::Encode;
using bench::Flux;
using bench::kHauteur;
using bench::kLargeur;

constexpr int kImageMax = 15728694;
constexpr double kCible = 1.10;

double TempsFil() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// ---------------------------------------------------------------------------------------------
// The two ways of decoding a whole stream; each returns the pictures it produced.

struct Mesure {
  double secondes = 1e30;  // best round
  int images = 0;
  double allocations = -1;  // per picture, steady state
};

using Passe = int (*)(const Flux&, std::uint8_t* sortie, void* etat);

int NotreH264(const Flux& f, std::uint8_t* sortie, void*) {
  int images = 0;
  size_t position = 0;
  while (position < f.octets.size()) {
    int32_t longueur = 0, consomme = 0, hauteur = 0, largeur = 0;
    const int32_t reste = static_cast<int32_t>(f.octets.size() - position);
    const int32_t r = TOVH264_DecodePaquet(0, f.octets.data() + position, std::min(900000, reste),
                                           sortie, &longueur, &consomme, 0, &hauteur, &largeur);
    if (consomme <= 0) break;
    if (r == TOVH264_OK && longueur == 54 + kLargeur * kHauteur * 3) ++images;
    position += static_cast<size_t>(consomme);
  }
  return images;
}

int NotreMpeg4(const Flux& f, std::uint8_t* sortie, void*) {
  int images = 0;
  size_t position = 0;
  while (position < f.octets.size()) {
    int32_t longueur = 0, consomme = 0, hauteur = 0, largeur = 0;
    std::uint8_t cle = 0;
    const int32_t reste = static_cast<int32_t>(f.octets.size() - position);
    // All the waiting input, as the analysis hands it (the viewer's 300,000-byte cap would
    // cut this stream's largest intra pictures).
    const int32_t r = TOVMP4_DEC_GetFrame(0, f.octets.data() + position, reste, sortie, &longueur,
                                          0, &consomme, &cle, &largeur, &hauteur);
    if (consomme <= 0) break;
    if (r == 0 && longueur == 54 + kLargeur * kHauteur * 3) ++images;
    position += static_cast<size_t>(consomme);
  }
  return images;
}

struct EtatJpeg {
  TH_analyse* analyse;
  bool pleineTaille;  // forget the native size before each picture: no scaling
  int largeurAttendue;
};

int NotreJpeg(const Flux& f, std::uint8_t* sortie, void* e) {
  EtatJpeg& etat = *static_cast<EtatJpeg*>(e);
  int images = 0;
  size_t position = 0;
  while (position < f.octets.size()) {
    if (etat.pleineTaille) {
      etat.analyse->HauteurJpeg = 0;
      etat.analyse->LargeurJpeg = 0;
    }
    int32_t longueur = 0, consomme = 0, hauteur = 0, largeur = 0;
    const int32_t r = etat.analyse->DecodeJpeg(f.octets.data() + position,
                                               static_cast<int32_t>(f.octets.size() - position),
                                               sortie, &longueur, &consomme, &largeur, &hauteur);
    if (consomme <= 0) break;
    if (r == 0 && largeur == etat.largeurAttendue) ++images;
    position += static_cast<size_t>(consomme);
  }
  return images;
}

using bench::EtatPlain;
using bench::FermePlain;
using bench::OuvrePlain;
using bench::Plain;

// One round: opens, decodes the whole stream once for warming up (not timed), then times a
// second pass; the second pass is also the steady state whose allocations are counted.
void Tour(Mesure& m, const Flux& f, Passe passe, void* etat, std::uint8_t* sortie,
          void (*ouvre)(void*, const Flux&), void (*ferme)(void*)) {
  ouvre(etat, f);
  passe(f, sortie, etat);
  ferme(etat);
  ouvre(etat, f);
  // The first pictures set the decoder up; the rest is the steady state.
  g_allocations = 0;
  const double debut = TempsFil();
  t_compte = true;
  const int images = passe(f, sortie, etat);
  t_compte = false;
  const double duree = TempsFil() - debut;
  ferme(etat);
  if (duree < m.secondes) m.secondes = duree;
  m.images = images;
  if (BANC_COMPTE_ALLOCATIONS && images > 0)
    m.allocations = static_cast<double>(g_allocations) / images;
}

void Ligne(const char* codec, const Flux& f, const Mesure& notre, const Mesure& plain, bool& rate) {
  const double ips = notre.images / notre.secondes;
  const double ipsPlain = plain.images / plain.secondes;
  const double ratio = (notre.secondes / notre.images) / (plain.secondes / plain.images);
  if (ratio > kCible) rate = true;
  char alloc[64] = "n/a";
  if (notre.allocations >= 0)
    std::snprintf(alloc, sizeof alloc, "%.1f / %.1f", notre.allocations, plain.allocations);
  std::printf("%-22s %8.2f MB %5d %11.1f %11.1f %8.3f%s   %s\n", codec,
              static_cast<double>(f.octets.size()) / 1e6, notre.images, ips, ipsPlain, ratio,
              ratio > kCible ? " !" : "  ", alloc);
}

}  // namespace

int main(int argc, char** argv) {
  const int pictures = argc > 1 ? std::max(10, std::atoi(argv[1])) : 100;
  const int tours = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
  av_log_set_level(AV_LOG_ERROR);

  std::printf("Generating %d pictures of %d x %d at 25 pictures/s...\n", pictures, kLargeur,
              kHauteur);
  std::fflush(stdout);
  Flux h264 = Encode("H.264", "libx264", pictures, [](AVCodecContext* c) {
    av_opt_set(c->priv_data, "preset", "veryfast", 0);
    av_opt_set(c->priv_data, "tune", "zerolatency", 0);
    av_opt_set(c->priv_data, "profile", "main", 0);
    av_opt_set(c->priv_data, "x264-params", "bframes=0:scenecut=0:threads=1", 0);
  });
  Flux mp4 = Encode("MPEG-4", "mpeg4", pictures, [](AVCodecContext*) {});
  Flux mjpeg = Encode("motion JPEG", "mjpeg", pictures, [](AVCodecContext* c) {
    c->pix_fmt = AV_PIX_FMT_YUVJ420P;
    c->flags |= AV_CODEC_FLAG_QSCALE;
    c->global_quality = FF_QP2LAMBDA * 5;
  });
  if (h264.octets.empty() || mp4.octets.empty() || mjpeg.octets.empty()) {
    std::fprintf(stderr, "an encoder is missing\n");
    return 2;
  }
  // Our H.264 decoder closes a picture at the next picture start: an end of stream unit
  // closes the last one.
  const std::uint8_t finFlux[] = {0x00, 0x00, 0x01, 0x0B};
  h264.octets.insert(h264.octets.end(), finFlux, finFlux + 4);

  std::vector<std::uint8_t> sortie(kImageMax);
  std::unique_ptr<TH_analyse> analyse(plat::NewThread<TH_analyse>(true, true, 1, 0, 0));

  std::printf("libavcodec %s, libswscale %s; one thread; best of %d rounds\n\n",
              AV_STRINGIFY(LIBAVCODEC_VERSION), AV_STRINGIFY(LIBSWSCALE_VERSION), tours);
  std::printf("%-22s %11s %5s %11s %11s %8s   %s\n", "stream", "size", "pics", "ours pic/s",
              "plain pic/s", "ratio", "allocations/picture ours / plain");

  bool rate = false;
  struct Cas {
    const char* nom;
    Flux* flux;
    AVCodecID codec;
    Passe notre;
    void (*ouvre)(void*, const Flux&);
    void (*ferme)(void*);
  };
  auto ouvreH264 = [](void*, const Flux&) { TOVH264_InitDecodeur(0); };
  auto fermeH264 = [](void*) { TOVH264_FermeDecodeur(0); };
  auto ouvreMp4 = [](void*, const Flux&) { TOVMP4_DEC_Init(0); };
  auto fermeMp4 = [](void*) { TOVMP4_DEC_Termine(0); };
  auto rien = [](void*, const Flux&) {};
  auto rienF = [](void*) {};
  EtatJpeg pleine{analyse.get(), true, kLargeur};
  const Cas cas[] = {
      {"H.264 1280x960", &h264, AV_CODEC_ID_H264, NotreH264, ouvreH264, fermeH264},
      {"MPEG-4 1280x960", &mp4, AV_CODEC_ID_MPEG4, NotreMpeg4, ouvreMp4, fermeMp4},
      {"motion JPEG 1280x960", &mjpeg, AV_CODEC_ID_MJPEG, NotreJpeg, rien, rienF},
  };
  for (const Cas& c : cas) {
    Mesure notre, plain;
    EtatPlain etatPlain{c.codec, {}, nullptr, nullptr, nullptr};
    auto tourPlain = [&] {
      Tour(
          plain, *c.flux, Plain, &etatPlain, sortie.data(),
          [](void* e, const Flux& f) { OuvrePlain(*static_cast<EtatPlain*>(e), f); },
          [](void* e) { FermePlain(*static_cast<EtatPlain*>(e)); });
    };
    // Alternating, and each side first every other round.
    for (int t = 0; t < tours; ++t) {
      if (t % 2 == 1) tourPlain();
      Tour(notre, *c.flux, c.notre, &pleine, sortie.data(), c.ouvre, c.ferme);
      if (t % 2 == 0) tourPlain();
    }
    for (AVPacket*& p : etatPlain.paquets) av_packet_free(&p);
    Ligne(c.nom, *c.flux, notre, plain, rate);
  }

  // The analysis' own operating point: a 1280-wide stream decoded straight to 320 wide.
  EtatJpeg quart{analyse.get(), false, kLargeur / 4};
  Mesure mesureQuart;
  for (int t = 0; t < tours; ++t) {
    analyse->HauteurJpeg = kHauteur;
    analyse->LargeurJpeg = kLargeur;
    Tour(mesureQuart, mjpeg, NotreJpeg, &quart, sortie.data(), rien, rienF);
  }
  std::printf("\nmotion JPEG as the analysis decodes it (1/4 scale, 320x240): %.1f pic/s\n",
              mesureQuart.images / mesureQuart.secondes);
  std::printf("target: ratio of our cost to the plain cost <= %.2f: %s\n", kCible,
              rate ? "MISSED" : "met");
  return rate ? 1 : 0;
}
