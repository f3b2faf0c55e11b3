// Display thread of the settings preview: every period it hands one display step to the main
// thread and waits for it. The step takes the pictures the analysis published (and clears
// their ready flags) under the data lock, then draws them, outside the lock, into the open
// camera-related page (preview_link.h); it also shows the frame rate and takes the camera
// thumbnail. Only the main thread touches the pages' controls.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/thread/thread.h"
#include "suite/records/camera.h"
#include "settings/engine/engine_delays.h"
#include "settings/engine/engine_threads.h"

class TH_AffichageReglage : public plat::Thread {
 public:
  // Create with plat::NewThread<TH_AffichageReglage>(createSuspended[, periodeMs]).
  explicit TH_AffichageReglage(bool createSuspended, int periodeMs = 40);
  ~TH_AffichageReglage() override;

  // One display step (main thread).
  void AfficheImage();
  // Seconds since the last preview picture (100 when the clock went back).
  std::int32_t DureeConnexion();
  // Frames per second of the preview, averaged over the last three seconds.
  std::int32_t ImagesParSeconde();
  // Clears the acquisition object's picture counter under the data lock.
  void RazCompteurs();
  // Restarts the no-picture timer.
  void RazChrono() { HeureDerniereImage = 0; }

  // Whole seconds of the calendar clock at the last picture; 0 = not set (main thread).
  std::int32_t HeureDerniereImage = 0;
  // The preview is connected (written by the preview link under the data lock).
  std::atomic<bool> AffichageActif{false};

 protected:
  void Execute() override;

 private:
  int periodeMs_;
};

// Clocks of the display (whole seconds of the calendar, elapsed milliseconds); tests replace
// them.
extern std::int32_t (*HorlogeSecondesAffichage)();
extern std::int64_t (*HorlogeMsAffichage)();
// Clears the frame-rate measurement (start of a test).
void RazMesureFps();

// Factory of the start-up's thread set: creates the display thread running / deletes it.
void CreeAffichageReglage(const TParamCamera& camera, std::int32_t slot);
void DetruitAffichageReglage(std::int32_t slot);
