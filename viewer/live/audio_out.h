// Sound output of the channels: one double-buffered output per channel 0..16 in the sound
// format of every recording (G.711 mu-law, 8,000 samples a second, one byte each, mono).
//
// Each channel's record SortieAudio holds two block headers; a block written into the current
// header is queued on the channel's device, and the current index moves to the other header.
// The device plays the queued blocks in order and, when one has been played out, raises the
// channel's done flag with that header (one slot: two notices before the reader looks count as
// one). The output thread TH_Son paces itself on that flag; the sound count of the channel set
// the output was opened for (AUDIO_OUT_Init) moves with it.
//
// The device is an SDL audio device opened at 8,000 Hz mono with the output's first block (a
// device that is open plays silence without end); the mu-law bytes are expanded to 16-bit
// samples in the device's callback. Channel 16 never gets a device. Channels outside
// 0..16, or a channel whose device is not open, make every call return without effect
// (AUDIO_OUT_QueueNextBuffer then returns -1).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/audio/wave_file.h"

inline constexpr int kNbSortiesAudio = 17;
inline constexpr int kTailleBlocAudio = 16000;  // 2 s of sound
inline constexpr int kVoieTraceCapture = 99;    // trace number of the sound capture

// Header flags kept as the platform numbers them.
inline constexpr std::uint32_t WHDR_DONE = 0x1;
inline constexpr std::uint32_t WHDR_PREPARED = 0x2;
inline constexpr std::uint32_t WHDR_INQUEUE = 0x10;
inline constexpr std::uint32_t WOM_DONE = 957;

using TFormatSon = plat::audio::WaveFormatEx;  // the platform's wave format record

class TJeuVoies;

// mu-law, 1 channel, 8,000 samples a second, 8,000 bytes a second, block 1, 8 bits.
TFormatSon FormatSonMuLaw();

struct TEnteteSon {
  std::uint8_t* lpData = nullptr;
  std::uint32_t dwBufferLength = 0;
  std::uint32_t dwFlags = 0;
};

struct SortieAudio {
  std::atomic<std::uint8_t> Occupe{0};  // being opened, or closed
  TFormatSon Format{};
  std::uint32_t Peripherique = 0;  // device id; 0 until the first block and once closed
  std::uint8_t Ouverte = 0;        // the output is open (its device follows the first block)
  TEnteteSon Entetes[2];
  int EnteteCourant = 0;  // where the next block goes
  std::int32_t TailleTampon = 0;
  std::atomic<std::uint8_t> Termine{0};  // raised by the device when a block was played
  std::atomic<TEnteteSon*> EnteteTermine{nullptr};
  // The channel set whose sound thread a block played out wakes (given by AUDIO_OUT_Init).
  std::atomic<TJeuVoies*> Voies{nullptr};
};

// The outputs of the channels and the switches of the audio trace, in one object, `SonDirect`.
struct TSonDirect {
  SortieAudio SortiesAudio[kNbSortiesAudio];
  // The audio trace ".\Audio-%d.log". Off unless set (it is off in the programs);
  // AUDIO_OUT_TexteErreur gives the text written for a code.
  std::atomic<bool> TraceAudioActive{false};
  // Set before a channel is opened: its device stays paused and plays only through
  // AUDIO_OUT_Joue (tests drive the pace themselves).
  std::atomic<bool> SortieAudioManuelle{false};
};
extern TSonDirect SonDirect;

// Opens channel voie's output for the sound thread of that channel of voies.
void AUDIO_OUT_Init(TJeuVoies& voies, int voie, std::int32_t taille);
void AUDIO_OUT_Open(int voie, const TFormatSon& format);
void AUDIO_OUT_WriteBlock(int voie, const std::uint8_t* donnees, std::int32_t longueur);
int AUDIO_OUT_QueueNextBuffer(int voie);
// What the device does when a header has been played out (also called by the device's own
// callback): the finished header becomes the channel's done header and the done flag rises.
void AUDIO_OUT_Callback(int voie, std::uint32_t message, TEnteteSon* entete);
void AUDIO_OUT_Stop(int voie);
void AUDIO_OUT_Close(int voie);
bool AUDIO_OUT_Ouvert(int voie);  // the channel's device is open

// Bytes queued on the channel's device and not yet played (0 when closed).
std::int32_t AUDIO_OUT_EnAttente(int voie);
// Lets the device play n bytes at once, as its callback would (tests; the dummy driver plays
// in real time). Returns the bytes taken.
std::int32_t AUDIO_OUT_Joue(int voie, std::int32_t n);

// The audio trace (SonDirect.TraceAudioActive).
void AUDIO_OUT_Trace(int voie, std::string_view texte);
void AUDIO_OUT_TraceError(int voie, std::string_view operation, int code);
std::string AUDIO_OUT_TexteErreur(int code);
