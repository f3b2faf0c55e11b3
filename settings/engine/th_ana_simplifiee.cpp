/*
 * Runs one camera slot's motion detection on a thread of its own, judging movement from the coded
 * size of predicted pictures without decoding them. Bytes reach BufferEntree under the slot lock;
 * each cycle PrendEntree moves them to BufferTravail, ExtraitTailleImage measures one picture at a
 * time and EtapeImage turns its size into a count and an alarm. Seuil follows a ring of recent
 * sizes. CreeAnaSimplifiee must run before AccesEntree finds the slot, and DetruitAnaSimplifiee
 * withdraws the entry before ending the thread.
 */
#include "settings/engine/th_ana_simplifiee.h"

#include <cstring>
#include <limits>

#include "settings/engine/engine_globals.h"
#include "settings/engine/th_distrib.h"

namespace {

// The distribution thread's access to the input of a slot (called with the slot lock held).
bool AccesEntree(std::int32_t slot, TEntreeSimplifiee& entree) {
  if (slot < 0 || slot >= kNbMaxRecupVideo) return false;
  Th_ana_simplifiee* ana = ThreadsMoteur.TabAnaSimplifiee[slot];
  if (ana == nullptr) return false;
  // The caller gets raw addresses inside the object. They hold only while the slot lock is kept,
  // since DetruitAnaSimplifiee clears the entry under that lock before deleting the object.
  entree.Buffer = ana->BufferEntree.get();
  entree.Taille = &ana->TailleEntree;
  return true;
}

}  // namespace

Th_ana_simplifiee::Th_ana_simplifiee(bool createSuspended, std::int32_t slot, std::int32_t idCamera,
                                     bool modeReglage)
    : plat::Thread(createSuspended),
      NoCamera(slot),
      NumeroCamera(idCamera),
      ModeReglage(modeReglage),
      BufferEntree(new std::uint8_t[kTailleBufferAnaSimplifiee]),
      BufferTravail(new std::uint8_t[kTailleBufferAnaSimplifiee]) {}

Th_ana_simplifiee::~Th_ana_simplifiee() {
  // The loop uses the buffers and counters, so it must have ended before the members are
  // destroyed.
  Terminate();
  WaitFor();
}

TH_RecupVideo* Th_ana_simplifiee::Acquisition() const {
  if (NoCamera < 0 || NoCamera >= ThreadsMoteur.NbRecupVideo || NoCamera >= kNbMaxRecupVideo)
    return nullptr;
  return ThreadsMoteur.TabRecupVideo[NoCamera];
}

void Th_ana_simplifiee::RemetCompteurs() {
  // Zeroing NbImages restarts the warm-up in EtapeImage; the size history and Seuil keep their
  // values.
  NbImages = 0;
  NbExces = 0;
  Alarme = false;
}

bool Th_ana_simplifiee::PrendEntree() {
  if (VerrouCamera(NoCamera) != 0) return false;
  if (TH_RecupVideo* o = Acquisition()) {
    // The pages change these under the same lock.
    CompressionLue = o->Compression;
    SensibiliteLue = o->SensibiliteMouvement;
    SeuilMouvementLu = o->SeuilMouvement;
  }
  if (TailleEntree > 0) {
    // The sum is taken in 64 bits and must stay strictly below the capacity: 16000000 bytes held
    // plus 777216 new ones make exactly 16777216 and are refused.
    if (TailleTravail >= 0 && TailleEntree <= kTailleBufferAnaSimplifiee &&
        static_cast<std::int64_t>(TailleEntree) + TailleTravail < kTailleBufferAnaSimplifiee) {
      std::memcpy(BufferTravail.get() + TailleTravail, BufferEntree.get(),
                  static_cast<std::size_t>(TailleEntree));
      TailleTravail += TailleEntree;
    } else {
      TailleTravail = 0;  // the new input goes with it; parsing restarts on the next one
    }
  }
  if (TailleEntree != 0) TailleEntree = 0;
  LibereCamera(NoCamera);
  return true;
}

bool Th_ana_simplifiee::ExtraitTailleImage(std::int32_t& taille, std::int32_t& consomme) {
  const std::uint8_t* b = BufferTravail.get();
  std::int32_t debut = -1;
  std::int32_t fin = -1;
  // b[i + 4] is read at most at TailleTravail - 1.
  if (CompressionLue == kCompressionMp4) {
    for (std::int32_t i = 0; i < TailleTravail - 4; ++i) {
      if (b[i] != 0 || b[i + 1] != 0 || b[i + 2] != 1) continue;
      if (b[i + 3] == 0xB0 && debut == -1) {
        i += 400;  // the visual object sequence header is not examined
      } else if (b[i + 3] == 0xB6) {
        // A measured picture ends at the next picture start of either kind, so an intra picture
        // closes the one before it without being measured.
        if (debut >= 0) {
          fin = i - 1;
          break;
        }
        if ((b[i + 4] >> 6) != 0) debut = i;  // intra pictures are not measured
      }
    }
  } else if (CompressionLue == kCompressionH264) {
    for (std::int32_t i = 0; i < TailleTravail - 4; ++i) {
      if (b[i] != 0 || b[i + 1] != 0 || b[i + 2] != 1) continue;
      if (debut >= 0) {
        fin = i - 1;
        break;
      }
      if ((b[i + 3] & 0x0F) != 7) debut = i;  // sequence parameter sets are not measured
    }
  }

  consomme = 0;
  taille = 0;
  // With starts at 10 and 500, debut is 10, fin 499, taille 489 and consomme 499, so the next
  // start code stays in the buffer. With no second start, consomme is 10 and taille 0: the leading
  // bytes go and the unfinished picture waits for more input.
  if (debut >= 0) {
    consomme = debut;
    if (fin >= 0) {
      consomme = fin;
      taille = fin - debut;
    }
  }
  if (consomme < 1 || taille < 1) return false;

  HistoriqueTailles[IndiceHistorique] = taille;
  IndiceHistorique = IndiceHistorique >= kNbTaillesHistorique - 1 ? 0 : IndiceHistorique + 1;
  std::int64_t somme = 0;
  for (std::int32_t t : HistoriqueTailles) somme += t;
  // The divisor is fixed, so unfilled entries count as zero and the average is too low until the
  // ring is full; EtapeImage's warm-up covers that time. An average of 2000 with sensitivity 50
  // gives a threshold of 3000.
  const std::int64_t moyenne = somme / kNbTaillesHistorique;
  // Wide arithmetic: a large sensitivity cannot overflow; the result is bounded to 32 bits.
  std::int64_t seuil = moyenne * SensibiliteLue / 100 + moyenne;
  if (seuil > std::numeric_limits<std::int32_t>::max())
    seuil = std::numeric_limits<std::int32_t>::max();
  if (seuil < std::numeric_limits<std::int32_t>::min())
    seuil = std::numeric_limits<std::int32_t>::min();
  Seuil = static_cast<std::int32_t>(seuil);
  return true;
}

void Th_ana_simplifiee::EtapeImage(std::int32_t taille) {
  DerniereTaille = taille;
  NouvelleTaille = true;
  // The first 101 pictures are published but not judged.
  if (NbImages <= kNbImagesPreparation) {
    ++NbImages;
    return;
  }
  TH_RecupVideo* o = Acquisition();
  if (taille < Seuil) {
    NbExces = 0;
    Alarme = false;
    if (o != nullptr) o->MouvementDetecte = 0;
    return;
  }
  ++NbExces;
  // With a limit of 3, the first two pictures in a row at or above Seuil keep the alarm off and
  // the third raises it. One smaller picture restarts the count.
  if (NbExces < SeuilMouvementLu) {
    if (o != nullptr) o->MouvementDetecte = 0;
    Alarme = false;
  } else {
    Alarme = true;
  }
}

bool Th_ana_simplifiee::AnalyseTravail() {
  for (;;) {
    if (LitFinApplication() || Terminated()) return false;
    std::int32_t taille = 0;
    std::int32_t consomme = 0;
    const bool trouve = ExtraitTailleImage(taille, consomme);
    // Bytes are removed even when no picture was measured, which drops whatever precedes an
    // unfinished one. The ranges overlap, hence memmove.
    if (consomme > 0) {
      if (consomme >= TailleTravail) {
        TailleTravail = 0;
      } else {
        std::memmove(BufferTravail.get(), BufferTravail.get() + consomme,
                     static_cast<std::size_t>(TailleTravail - consomme));
        TailleTravail -= consomme;
      }
      if (taille > 0) EtapeImage(taille);
    }
    if (!trouve) return true;
    if (SleepOrTerminated(DelaisMoteur.DelaisAnaSimplifiee.Image)) return false;
  }
}

void Th_ana_simplifiee::Execute() {
  if (SleepOrTerminated(DelaisMoteur.DelaisAnaSimplifiee.Demarrage)) return;
  RemetCompteurs();
  while (!Terminated()) {
    if (SleepOrTerminated(DelaisMoteur.DelaisAnaSimplifiee.Cycle)) return;
    if (LitFinApplication()) return;
    TH_RecupVideo* o = Acquisition();
    if (o == nullptr || !o->DetectionSimplifiee) continue;
    PrendEntree();  // a lock not obtained leaves the input for a later cycle
    if (TailleTravail < 1) continue;
    if (!AnalyseTravail()) return;
  }
}

void CreeAnaSimplifiee(const TParamCamera& camera, std::int32_t slot) {
  if (slot < 0 || slot >= kNbMaxRecupVideo) return;
  auto* th = plat::NewThread<Th_ana_simplifiee>(false, slot, camera.IdCamera, true);
  const bool verrou = VerrouCamera(slot) == 0;
  ThreadsMoteur.TabAnaSimplifiee[slot] = th;
  if (verrou) LibereCamera(slot);
  EntreeAnaSimplifiee = &AccesEntree;
}

void DetruitAnaSimplifiee(std::int32_t slot) {
  if (slot < 0 || slot >= kNbMaxRecupVideo) return;
  Th_ana_simplifiee* th = ThreadsMoteur.TabAnaSimplifiee[slot];
  const bool verrou = VerrouCamera(slot) == 0;
  ThreadsMoteur.TabAnaSimplifiee[slot] = nullptr;
  if (verrou) LibereCamera(slot);
  // The destructor waits for the loop, which takes this same lock in PrendEntree, so the lock is
  // released first. An empty slot gives a null pointer, which delete ignores.
  delete th;
}
