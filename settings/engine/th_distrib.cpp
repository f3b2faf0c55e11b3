/*
 * Moves the bytes of one slot from its fresh-frame buffer to the inputs of its consumers on a
 * timed loop. Execute sleeps, looks the acquisition object up again, takes the slot lock and calls
 * DistribueImagesFraiches, which tries the two copies independently. Each copy is all or nothing,
 * and the fresh buffer is emptied whether or not they fitted, so a slow consumer loses whole
 * batches and does not hold back the acquisition.
 */
#include "settings/engine/th_distrib.h"

#include <algorithm>
#include <cstring>

#include "settings/engine/engine_globals.h"
#include "settings/engine/th_recup_video.h"

std::atomic<AccesEntreeSimplifiee> EntreeAnaSimplifiee{nullptr};

void DistribueImagesFraiches(TH_RecupVideo& o, std::int32_t slot) {
  if (o.Defaut) return;  // the fresh frames wait until the fault clears
  const std::int32_t fraiches = std::min(o.TailleImageFraiche, o.CapaciteAllouee());
  const std::uint8_t* source = o.ImageFraiche.get();
  if (fraiches > 0 && source != nullptr) {
    if (o.BufferAnalyse != nullptr && o.TailleBufferAnalyse >= 0) {
      const std::int64_t borne = std::min<std::int64_t>(
          4 * static_cast<std::int64_t>(o.CapaciteImage), kTailleBufferAnalyse);
      // With CapaciteImage at 1000 and the input's own capacity larger, the limit is 4000: 3000
      // waiting bytes accept 999 more, but not 1000.
      if (static_cast<std::int64_t>(o.TailleBufferAnalyse) + fraiches < borne) {
        std::memcpy(o.BufferAnalyse + o.TailleBufferAnalyse, source,
                    static_cast<std::size_t>(fraiches));
        o.TailleBufferAnalyse += fraiches;
        ++o.NbImagesAnalyse;
      }
    }
    TEntreeSimplifiee entree;
    const AccesEntreeSimplifiee acces = EntreeAnaSimplifiee.load();
    if (o.AnalyseMouvement && o.DetectionSimplifiee && acces != nullptr && acces(slot, entree) &&
        entree.Buffer != nullptr && entree.Taille != nullptr && *entree.Taille >= 0 &&
        static_cast<std::int64_t>(*entree.Taille) + fraiches < kTailleEntreeSimplifiee) {
      std::memcpy(entree.Buffer + *entree.Taille, source, static_cast<std::size_t>(fraiches));
      *entree.Taille += fraiches;
    }
  }
  // A negative count made the copy above skip this batch; from 0 the next batch can be appended.
  if (o.TailleBufferAnalyse < 0) o.TailleBufferAnalyse = 0;
  o.TailleImageFraiche = 0;
}

TH_Distrib::TH_Distrib(bool createSuspended, bool modeReglage, std::int32_t slot)
    : plat::Thread(createSuspended), ModeReglage(modeReglage), NoCamera(slot) {}

TH_Distrib::~TH_Distrib() {
  // The thread is joined here because Execute still reads NoCamera, a member of this object.
  Terminate();
  WaitFor();
}

void TH_Distrib::Execute() {
  if (SleepOrTerminated(DelaisMoteur.DelaisDistrib.Demarrage)) return;
  while (!Terminated()) {
    bool termine = false;
    const int nbPas = DelaisMoteur.DelaisDistrib.NbPas;
    for (int k = 0; k < nbPas && !termine; ++k)
      termine = SleepOrTerminated(DelaisMoteur.DelaisDistrib.Pas);
    if (termine) break;
    if (LitFinApplication()) break;
    const std::int32_t slot = NoCamera;
    if (slot < 0 || slot >= ThreadsMoteur.NbRecupVideo || slot >= kNbMaxRecupVideo) break;
    TH_RecupVideo* objet = ThreadsMoteur.TabRecupVideo[slot];
    if (objet == nullptr) break;
    if (VerrouCamera(slot) != 0) continue;  // the fresh frames wait for the next cycle
    try {
      DistribueImagesFraiches(*objet, slot);
    } catch (...) {
      // Swallowed: the lock is released below and the loop goes on.
    }
    LibereCamera(slot);
  }
}
