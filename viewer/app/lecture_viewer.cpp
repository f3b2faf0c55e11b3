/*
 * Supplies the playback threads with what they take from the viewer: factories that build them and
 * snapshots of the settings they read. InstalleLectureViewer stores the two module sets first,
 * then registers the factories, two of which pass those sets to the threads they make. It also
 * plugs in the snapshot functions, each of which fills a new structure from the globals and
 * returns it by value. Flags become booleans by comparison with zero, and some values are read
 * atomically or under the global lock.
 */
#include "viewer/app/lecture_viewer.h"

#include <atomic>
#include <optional>
#include <utility>

#include "viewer/app/caisses_viewer.h"
#include "viewer/app/comparaison.h"
#include "viewer/app/lecteur_principale.h"
#include "viewer/app/panneau_magneto.h"
#include "viewer/app/statistiques.h"
#include "viewer/app/timer_affichage.h"
#include "viewer/app/viewer_modes.h"
#include "viewer/app/registres_viewer.h"
#include "viewer/core/locks.h"
#include "viewer/core/overlay_data.h"
#include "viewer/core/site_model.h"
#include "viewer/live/mosaic.h"
#include "viewer/live/th_affichage.h"
#include "viewer/live/th_son.h"
#include "viewer/playback/environnement_lecture.h"
#include "viewer/playback/th_magneto_adsl_reduit.h"
#include "viewer/playback/th_magneto_son.h"
#include "viewer/playback/th_comparer.h"
#include "viewer/playback/th_magneto_voie.h"

namespace {

// Reads a global in one piece while another thread may be writing it, provided that the writers
// use atomic access too. The relaxed order promises nothing about other variables, so two values
// read this way may come from different moments.
template <class T>
T Lit(T& valeur) {
  return std::atomic_ref<T>(valeur).load(std::memory_order_relaxed);
}

// Given by the start-up (InstalleLectureViewer), before any thread is made.
std::optional<TModulesMagnetoVoie> ModulesMagneto;
std::optional<TModulesReduit> ModulesReduit;

// The module set is dereferenced without a test, so it must be stored before the first call. The
// new thread also stays in ThMagneto[tuile] until OublieMagneto clears the entry.
plat::Thread* CreeMagneto(bool suspendu, int tuile) {
  ThMagneto[tuile] = plat::NewThread<ThMagnetoVoie>(suspendu, tuile, *ModulesMagneto);
  return ThMagneto[tuile];
}
// Clears the entry only; the thread object is not deleted here.
void OublieMagneto(int tuile) {
  ThMagneto[tuile] = nullptr;
}
plat::Thread* CreeReduit(bool suspendu, int tuile) {
  ThReduit[tuile] = plat::NewThread<TH_MagnetoADSLReduit>(suspendu, tuile, *ModulesReduit);
  return ThReduit[tuile];
}
void OublieReduit(int tuile) {
  ThReduit[tuile] = nullptr;
}
plat::Thread* CreeMagnetoSon(bool suspendu, int tuile) {
  return plat::NewThread<ThMagnetoSon>(suspendu, tuile);
}
plat::Thread* CreeSon(bool suspendu, int tuile) {
  return plat::NewThread<TH_Son>(suspendu, tuile);
}

EnvironnementMagnetoVoie EnvironnementMagnetoVoieViewer() {
  EnvironnementMagnetoVoie env;
  env.ModeLive = Lit(Etat.ModeLive) != 0;
  env.ModeDirectX = ModeDirectX != 0;
  env.ModeMulti = ModeMulti != 0;
  env.ModeZones = ModeZones != 0;
  env.LectureLocale = LectureLocale != 0;
  env.TransfertMinuteEntiere = TransfertMinutes != 0;
  env.ModeADSL = Etat.ModeADSL != 0;
  env.ModeDebug = ModeDebug != 0;
  env.NbTuiles = Lit(NbTuiles);
  env.CodeMosaique = Lit(CodeMosaique);
  return env;
}

EnvironnementReduit EnvironnementReduitViewer() {
  EnvironnementReduit env;
  env.ModeLive = Lit(Etat.ModeLive) != 0;
  env.ModeADSL = Etat.ModeADSL != 0;
  env.ModeMulti = ModeMulti != 0;
  env.ModeZones = ModeZones != 0;
  env.AdresseEnregistreur = AdresseEnregistreur;
  env.PortVideo = PortVideo;
  if (VerrouGlobal() == 0) {
    // When the lock is not obtained, Qualite is left as the structure was created.
    env.Qualite = Etat.FluiditeMjpeg;
    LibereGlobal();
  }
  return env;
}

EnvironnementLecture EnvironnementLectureViewer() {
  EnvironnementLecture env;
  env.LectureLocale = LectureLocale != 0;
  // A channel lent to the comparison follows its side: a film, or the side's own cursor.
  if (VerrouGlobal() == 0) {
    // Both sides are copied under one hold of the lock, so no other holder can change one side
    // between the two copies.
    for (int cote = 0; cote < 2; ++cote) {
      env.FilmCote[cote] = FilmComparaison[cote] != 0;
      env.SecondeFilm[cote] = PositionSonComparaison[cote];
      env.CurseurCote[cote] = CurseurComparaison[cote];
    }
    LibereGlobal();
  }
  return env;
}

EnvironnementSon EnvironnementSonViewer() {
  EnvironnementSon env;
  env.ModeLive = Lit(Etat.ModeLive) != 0;
  return env;
}

}  // namespace

void InstalleLectureViewer(TModulesMagnetoVoie magneto, TModulesReduit reduit) {
  ModulesMagneto.emplace(std::move(magneto));
  ModulesReduit.emplace(std::move(reduit));
  EnregistreFabriqueThreadViewer(TThreadViewer::MagnetoVoie, {CreeMagneto, OublieMagneto});
  EnregistreFabriqueThreadViewer(TThreadViewer::MagnetoADSLReduit, {CreeReduit, OublieReduit});
  EnregistreFabriqueThreadViewer(TThreadViewer::MagnetoSon, {CreeMagnetoSon, nullptr});
  // The recorded sound plays through the tile's sound output.
  if (FabriqueThreadViewer(TThreadViewer::Son).Cree == nullptr) {
    // A sound factory registered earlier is kept along with its environment reader; the two are
    // set together, and only when there is none.
    EnregistreFabriqueThreadViewer(TThreadViewer::Son, {CreeSon, nullptr});
    LectureEnvironnementSon = EnvironnementSonViewer;
  }
  LectureEnvironnementMagnetoVoie = EnvironnementMagnetoVoieViewer;
  LectureEnvironnementReduit = EnvironnementReduitViewer;
  LectureEnvironnementLecture = EnvironnementLectureViewer;
  InstalleCaissesViewer();
}
