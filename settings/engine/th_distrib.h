// The distribution thread (the slot lock it takes, VerrouCamera, is in engine_globals.h).
//
// TH_Distrib empties the fresh-frame buffer of its slot at a fixed pace and appends the bytes,
// unframed, to the analysis input and (when the slot's motion analysis and simplified
// detection are both on) to the simplified analysis's input; consumers find picture
// boundaries themselves.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/thread/thread.h"
#include "settings/engine/engine_delays.h"
#include "settings/engine/engine_globals.h"
#include "settings/engine/engine_threads.h"

class TH_RecupVideo;

// Capacity of the simplified analysis's input.
inline constexpr std::int32_t kTailleEntreeSimplifiee = 16777216;

// Input of the simplified analysis of a slot: its buffer (kTailleEntreeSimplifiee bytes) and
// its fill count, both guarded by the slot lock.
struct TEntreeSimplifiee {
  std::uint8_t* Buffer = nullptr;
  std::int32_t* Taille = nullptr;
};
// Installed by the simplified analysis: false when the slot has no simplified-analysis object.
// Called with the slot lock held.
using AccesEntreeSimplifiee = bool (*)(std::int32_t slot, TEntreeSimplifiee& entree);
extern std::atomic<AccesEntreeSimplifiee> EntreeAnaSimplifiee;

// The work of one cycle on a slot whose acquisition object is given, to be called with the
// slot lock held: nothing while the camera is in fault; otherwise the fresh bytes go to the
// analysis input (when it exists and the total stays strictly below 4 x CapaciteImage, bounded
// by the input's capacity) and to the simplified input (when both switches are on and the
// total stays strictly below its capacity); a negative analysis count is reset to 0 and the
// fresh-frame buffer is emptied.
void DistribueImagesFraiches(TH_RecupVideo& objet, std::int32_t slot);

class TH_Distrib : public plat::Thread {
 public:
  // Create with plat::NewThread<TH_Distrib>(createSuspended, modeReglage, slot).
  TH_Distrib(bool createSuspended, bool modeReglage, std::int32_t slot);
  ~TH_Distrib() override;

  bool ModeReglage = true;
  std::int32_t NoCamera = 0;

 protected:
  void Execute() override;
};
