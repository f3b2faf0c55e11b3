// Simplified motion detection of one engine slot: measures the coded size of the predicted
// pictures of the raw stream (no decoding) and raises an alarm when enough consecutive pictures
// reach a threshold derived from the average of the last 100 sizes.
//
// The distribution thread appends the stream bytes to BufferEntree under the slot lock (through
// EntreeAnaSimplifiee, installed by the factory below). The loop moves them to its own work
// buffer, cuts it at start codes and publishes the last size, the threshold and the alarm for
// the motion page, which polls them from the main thread without a lock (atomic words; no
// consistency between them is promised).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/thread/thread.h"
#include "suite/records/camera.h"
#include "settings/engine/engine_delays.h"
#include "settings/engine/th_recup_video.h"

// Capacity of the input and of the work buffer.
inline constexpr std::int32_t kTailleBufferAnaSimplifiee = 16777216;
// Number of sizes the average is taken over.
inline constexpr int kNbTaillesHistorique = 100;
// Pictures that only fill the history after the loop starts (NbImages counts up to this + 1).
inline constexpr std::int32_t kNbImagesPreparation = 100;

class Th_ana_simplifiee : public plat::Thread {
 public:
  // Create with plat::NewThread<Th_ana_simplifiee>(createSuspended, slot, idCamera, modeReglage).
  Th_ana_simplifiee(bool createSuspended, std::int32_t slot, std::int32_t idCamera,
                    bool modeReglage);
  ~Th_ana_simplifiee() override;

  // Finds the next complete picture of the work buffer: taille is its size (0 when none),
  // consomme the bytes before the next unparsed part. True when a picture was measured; the
  // history and Seuil are then updated. Uses the codec and sensitivity last taken from the
  // acquisition object (CompressionLue, SensibiliteLue).
  bool ExtraitTailleImage(std::int32_t& taille, std::int32_t& consomme);
  // The picture step for a measured size: publication, warm-up, exceedance count and alarm.
  void EtapeImage(std::int32_t taille);
  // Moves the waiting input to the work buffer under the slot lock and takes the acquisition
  // object's codec, sensitivity and alarm count with it; false when the lock was not obtained.
  bool PrendEntree();
  // Cuts the work buffer into pictures until none is complete; false when the program stops.
  bool AnalyseTravail();
  // Counters reset by the loop when it begins.
  void RemetCompteurs();

  const std::int32_t NoCamera;
  const std::int32_t NumeroCamera;
  const bool ModeReglage;

  // Input (slot lock).
  std::unique_ptr<std::uint8_t[]> BufferEntree;
  std::int32_t TailleEntree = 0;
  // Work buffer, history and counters: this thread only.
  std::unique_ptr<std::uint8_t[]> BufferTravail;
  std::int32_t TailleTravail = 0;
  std::int32_t HistoriqueTailles[kNbTaillesHistorique] = {};
  std::int32_t IndiceHistorique = 0;
  std::int32_t NbImages = 0;
  std::int32_t NbExces = 0;
  // Settings of the acquisition object, copied under the slot lock with each input.
  std::int32_t CompressionLue = kCompressionMp4;
  std::int32_t SensibiliteLue = 1;
  std::int32_t SeuilMouvementLu = 0;

  // Published to the motion page.
  std::atomic<std::int32_t> Seuil{0};
  std::atomic<std::int32_t> DerniereTaille{0};
  std::atomic<bool> NouvelleTaille{false};
  std::atomic<bool> Alarme{false};

 protected:
  void Execute() override;

 private:
  TH_RecupVideo* Acquisition() const;
};

// Start-up factory: creates the running object of the slot (camera id from the record,
// settings mode), stores it in TabAnaSimplifiee and installs EntreeAnaSimplifiee.
void CreeAnaSimplifiee(const TParamCamera& camera, std::int32_t slot);
// Removes the slot's entry (under the slot lock), then ends and deletes the thread.
void DetruitAnaSimplifiee(std::int32_t slot);
