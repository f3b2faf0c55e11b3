/*
 * Takes copies of shared playback values under the global lock, and numbers each channel's
 * playback starts with atomic counters that need no lock.
 */
#include "viewer/playback/environnement_lecture.h"

#include "viewer/core/locks.h"

EnvironnementLecture EnvironnementLectureParDefaut() {
  return {};
}

bool CopieCurseurMagneto(const TLectureMagneto& lecture, TCurseurMagneto& curseur) {
  // Zero means the lock was taken; otherwise curseur keeps what the caller had in it.
  if (VerrouGlobal() != 0) return false;
  curseur = lecture.CurseurMagneto;
  LibereGlobal();
  return true;
}

bool ArretGeneralDemande() {
  if (VerrouGlobal() != 0) return false;
  const bool arret = ArretGeneral != 0;
  LibereGlobal();
  return arret;
}

namespace {
std::atomic<std::uint32_t> Demarrages[kNbVoies];
}  // namespace

void NoteDemarrageLecture(int voie) {
  if (voie >= 0 && voie < kNbVoies) Demarrages[voie].fetch_add(1);
}

std::uint32_t DemarrageLecture(int voie) {
  return voie >= 0 && voie < kNbVoies ? Demarrages[voie].load() : 0;
}
