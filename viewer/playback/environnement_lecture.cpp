#include "viewer/playback/environnement_lecture.h"

#include "viewer/core/locks.h"

EnvironnementLecture EnvironnementLectureParDefaut() {
  return {};
}
std::atomic<LecteurEnvironnementLecture> LectureEnvironnementLecture{
    &EnvironnementLectureParDefaut};

bool CopieCurseurMagneto(TCurseurMagneto& curseur) {
  if (VerrouGlobal() != 0) return false;
  curseur = CurseurMagneto;
  LibereGlobal();
  return true;
}

bool ArretGeneralDemande() {
  if (VerrouGlobal() != 0) return false;
  const bool arret = ArretGeneral != 0;
  LibereGlobal();
  return arret;
}
