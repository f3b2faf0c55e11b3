// Sound capture of the talk-back: one capture for the whole program, in the sound format of
// every recording (G.711 mu-law, 8,000 samples a second, one byte each, mono).
//
// Four capture headers turn in a ring: a header is queued on the device (AUDIO_IN_AddBuffer),
// the device fills the queued headers in order and, when one is full, notices it
// (AUDIO_IN_Callback with WIM_DATA). The talk-back thread hands on the header at the ring
// index at each notice and queues it again, so two headers stay queued.
//
// The device is the platform's capture (plat::audio::Capture) opened at 8,000 Hz mono, 16-bit; its samples are
// encoded to mu-law as they fill the headers. Notices are counted, so that a thread that
// looks late still hands on every header in turn and the ring never runs dry.
#pragma once

#include <atomic>
#include <cstdint>

#include "viewer/live/audio_out.h"

inline constexpr std::uint32_t WIM_DATA = 960;
inline constexpr std::int32_t kTailleTamponCapture = 280;  // 35 ms

struct TEnteteCapture {
  std::uint8_t* lpData = nullptr;
  std::uint32_t dwBufferLength = 0;
  std::uint32_t dwBytesRecorded = 0;
  std::uint32_t dwFlags = 0;
  std::uint32_t dwLoops = 0;
};

struct TCaptureAudio {
  std::atomic<std::uint8_t> Active{0};   // a conversation owns the capture
  std::atomic<std::uint8_t> Arrete{1};   // the device is closed
  std::uint32_t Peripherique = 0;        // SDL device id; 0 when closed
  TEnteteCapture Entetes[4];
  int IndexAnneau = 0;                   // the header queued next
  std::int32_t TailleTampon = 0;
  std::uint8_t* TamponAccumulation = nullptr;  // the bytes handed to the connection
  std::atomic<std::int32_t> Donnees{0};  // notices not yet handled
  TFormatSon Format{};
};
extern TCaptureAudio CaptureAudio;

void AUDIO_IN_Init(std::int32_t taille);
void AUDIO_IN_Open(const TFormatSon& format);
void AUDIO_IN_PrepareBuffers();
int AUDIO_IN_AddBuffer();
void AUDIO_IN_Callback(std::uint32_t message, TEnteteCapture* entete);
void AUDIO_IN_Stop();
void AUDIO_IN_Close();
