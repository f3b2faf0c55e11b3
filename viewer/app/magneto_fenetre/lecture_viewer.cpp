#include "viewer/app/magneto_fenetre/lecture_viewer.h"

#include <utility>

#include "viewer/app/magneto_fenetre/caisses_viewer.h"
#include "viewer/app/fenetre/registres_viewer.h"
#include "viewer/playback/th_magneto_son.h"

namespace {

// A kind whose threads the module keeps in its table (by tile), made with what they reach.
template <class T, class M>
void EnregistreAvecTable(TThreadViewer type, T* (&table)[kNbTuilesMax], M modules) {
  EnregistreFabriqueThreadViewer(
      type, {[&table, modules = std::move(modules)](bool suspendu, int tuile) -> plat::Thread* {
               table[tuile] = plat::NewThread<T>(suspendu, tuile, modules);
               return table[tuile];
             },
             [&table](int tuile) { table[tuile] = nullptr; }});
}

// A kind the module does not keep.
template <class T, class M>
void EnregistreSansTable(TThreadViewer type, M modules) {
  EnregistreFabriqueThreadViewer(
      type, {[modules = std::move(modules)](bool suspendu, int tuile) -> plat::Thread* {
               return plat::NewThread<T>(suspendu, tuile, modules);
             },
             nullptr});
}

}  // namespace

void InstalleLectureViewer(const TLectureViewer& lecture) {
  EnregistreAvecTable(TThreadViewer::MagnetoVoie, ThreadsLecture.ThMagneto, lecture.Magneto);
  EnregistreAvecTable(TThreadViewer::MagnetoADSLReduit, ThreadsLecture.ThReduit, lecture.Reduit);
  EnregistreSansTable<ThMagnetoSon>(TThreadViewer::MagnetoSon, lecture.Lecture);
  // The recorded sound plays through the tile's sound output.
  if (FabriqueThreadViewer(TThreadViewer::Son).Cree == nullptr) {
    EnregistreSansTable<TH_Son>(TThreadViewer::Son, lecture.Son);
  }
  InstalleCaissesViewer(lecture.Lecture);
}
