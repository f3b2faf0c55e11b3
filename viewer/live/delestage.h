// Load shedding of the live decoding threads. A channel sheds only what it cannot keep up
// with itself: pictures that wait in its work buffer for longer than the bound it would take
// to work them off at its own pace, or, while the viewer's own share of the processors is
// above its limit, a small backlog. A burst it can work off in time (a network hiccup, the
// tiny pictures of a still scene) is shown whole. What other
// programs do with the machine never stops a channel: a machine kept busy by others leaves
// the viewer's threads the time they ask for (they sleep between pictures), and a viewer
// that falls behind all the same drops the late pictures, down to key pictures at the least,
// never everything.
//
// Shedding jumps to the newest key picture waiting, so the decoder stays in step and the tile
// shows the present; predicted pictures cannot be left out on their own, so a channel with no
// key picture waiting behind the front goes on until one arrives.
#pragma once

#include <atomic>
#include <cstdint>

// What waits in a channel's work buffer.
struct RetardFlux {
  std::int32_t Images = 0;        // picture starts in the bytes
  std::int32_t DerniereCle = -1;  // start of the last key picture (its headers included), -1: none
  std::int32_t DerniereImage = -1;  // start of the last picture, -1: none
};

// Counts the picture starts of the bytes of a stream of the codec (kCodecMpeg4, kCodecMjpeg,
// kCodecH264) and finds the last key picture and the last picture. H.264: a slice of NAL type
// 1 or 5 that opens its picture (first_mb_in_slice 0); a key picture starts at the sequence
// parameter set in front of an IDR slice, else at the IDR slice. MPEG-4: a video object plane
// (00 00 01 B6); a key picture starts at the sequence header (00 00 01 B0) in front of an intra
// plane, else at the plane. Motion JPEG: FF D8 FF, every picture a key picture. Start offsets
// include the leading zero of a four-byte start code. Linear in the length; reads nothing
// outside the bytes.
RetardFlux MesureRetard(std::int32_t codec, const std::uint8_t* t, std::int32_t n);

struct SeuilsDelestage {
  // How late the pictures waiting may be shown, in milliseconds (their count times the time
  // the channel takes for one), before a channel sheds in any case...
  double RetardMaxMs = 1000;
  // ... and how many may wait while the viewer's own share is above its limit.
  std::int32_t ImagesCharge = 2;
};

// The load of the live decoding: the viewer's own share of the processors as the meter thread
// publishes it (cpu_meter.h), and the bounds the live channels shed by; one object,
// `ChargeDirect`.
struct TChargeDirect {
  // Process use in percent of all processors together (0..100); 0 after the first
  // measurement. Written by the meter thread only and read without a lock (one 8-byte atomic
  // value); tests of its readers write it directly to drive their load shedding.
  std::atomic<double> ChargeCpuProcessus{0.0};
  SeuilsDelestage SeuilsDelestageDirect;  // the defaults above
};
extern TChargeDirect ChargeDirect;

// Whether a channel whose work buffer holds the backlog r sheds now. msParImage is the time
// the channel takes for a picture (decoding or handing it over, measured; 0 while unknown);
// parRetard is false for motion JPEG, whose route skips its own late pictures. partPropre is
// the viewer's own share of the processors (ChargeDirect.ChargeCpuProcessus), limite the
// channel's limit for it.
bool DoitDelester(const RetardFlux& r, double msParImage, bool parRetard, double partPropre,
                  int limite, const SeuilsDelestage& seuils = ChargeDirect.SeuilsDelestageDirect);

// The viewer's limit for its own share, by codec and display mode (60 motion JPEG, 90 DirectX
// mode, 80 otherwise).
int LimiteChargePropre(std::int32_t codec, bool modeDirectX);

// The time a channel takes for a picture, smoothed over the last pictures (in milliseconds;
// 0 until the first).
class TempsParImage {
 public:
  void Note(double ms) { moyenne_ = moyenne_ <= 0 ? ms : moyenne_ + (ms - moyenne_) / 8; }
  double Ms() const { return moyenne_; }
  void Oublie() { moyenne_ = 0; }

 private:
  double moyenne_ = 0;
};
