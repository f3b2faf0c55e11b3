// Sound output thread of one channel: moves the sound bytes that the live sound transport or
// the recorded-sound thread leave in the channel record (TamponSon / RemplissageSon) into its
// own buffer and plays them through the channel's double-buffered output (audio_out.h), one
// block whenever the device has played one out.
//
// One thread per tile (channels 0..15) in the viewer, one on channel 0 in the stand-alone
// player. The thread owns the channel's output from its constructor to its destructor.
//
// Between passes the thread sleeps on its channel's sound count (channel_events.h): the
// channel's sound bytes, the sound wish and the output's played-out notices move it; the
// channel's pictures do not.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/thread/thread.h"
#include "suite/requis.h"
#include "viewer/core/delais_viewer.h"
#include "viewer/live/audio_out.h"

// The program-wide values a pass reads: live mode (the main window shows live video) and the
// "Live Temps R\xE9el" choice, through the reader the thread's maker gives (the viewer's
// start-up reads its own values; the player gives EnvironnementSonParDefaut).
struct EnvironnementSon {
  bool ModeLive = false;
  bool SonTempsReel = false;
};
using LecteurEnvironnementSon = TRequis<EnvironnementSon()>;
// Playback mode without real time: what the player runs with.
EnvironnementSon EnvironnementSonParDefaut();

class TJeuVoies;

class TH_Son : public plat::Thread {
 public:
  static constexpr std::int32_t kTaille = 16000;
  static constexpr std::int32_t kBlocLive = 1600;       // 200 ms taken per pass in live mode
  static constexpr std::int32_t kBlocTempsReel = 1000;  // 125 ms blocks in real-time mode

  // voies: the channel set whose record voie holds the sound to play (the viewer's start-up's
  // or the player's); delais: its waits. The owners come first, as the playback module's
  // factories hand them, then the reader of the program's values.
  TH_Son(bool suspendu, int voie, TJeuVoies& voies, const DelaisSon& delais,
         LecteurEnvironnementSon environnement);
  ~TH_Son() override;

  int Voie() const { return voie_; }
  // What a pass reads of the program's values now.
  EnvironnementSon Environnement() const { return environnement_(); }
  std::int32_t Tenus() const { return tenus_; }  // bytes held (for tests, between passes)
  const std::uint8_t* Tampon() const { return tampon_.get(); }

  // The steps of a pass, public for the tests.
  // Moves the channel's bytes into the thread's buffer (under the channel lock).
  void Recupere(const EnvironnementSon& env);
  void EcritBloc(const EnvironnementSon& env);
  void Amorce(const EnvironnementSon& env);
  void EcritSiTermine(TEnteteSon* entete, const EnvironnementSon& env);
  // One whole pass after the thread's start-up wait; false when the thread ends.
  bool Passe();

 protected:
  void Execute() override;

 private:
  bool ArretDemande();

  const int voie_;
  TJeuVoies& voies_;
  const LecteurEnvironnementSon environnement_;
  const DelaisSon delais_;
  std::unique_ptr<std::uint8_t[]> tampon_;
  std::int32_t tenus_ = 0;
  bool demarre_ = false;
  bool ecrit_ = false;  // the last pass wrote to the output: room was made, look again
};
