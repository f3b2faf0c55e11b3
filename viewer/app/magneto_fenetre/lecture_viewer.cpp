#include "viewer/app/magneto_fenetre/lecture_viewer.h"

#include <utility>

#include "viewer/app/fenetre/registres_viewer.h"
#include "viewer/app/magneto_fenetre/caisses_viewer.h"
#include "viewer/live/tile_set.h"
#include "viewer/playback/th_magneto_son.h"

namespace {

// A kind whose threads the module keeps in its table (by tile), made with the owners they are
// handed and what they reach.
template <class T, class M, class... Proprietaires>
void EnregistreAvecTable(TThreadViewer type, T* (&table)[kNbTuilesMax], M modules,
                         Proprietaires&... proprietaires) {
  auto cree = [&table, &proprietaires..., modules = std::move(modules)](
                  bool suspendu, int tuile) -> plat::Thread* {
    table[tuile] = plat::NewThread<T>(suspendu, tuile, proprietaires..., modules);
    return table[tuile];
  };
  EnregistreFabriqueThreadViewer(
      type, {std::move(cree), [&table](int tuile) { table[tuile] = nullptr; }});
}

// A kind the module does not keep.
template <class T, class M, class... Proprietaires>
void EnregistreSansTable(TThreadViewer type, M modules, Proprietaires&... proprietaires) {
  auto cree = [&proprietaires..., modules = std::move(modules)](bool suspendu,
                                                                int tuile) -> plat::Thread* {
    return plat::NewThread<T>(suspendu, tuile, proprietaires..., modules);
  };
  EnregistreFabriqueThreadViewer(type, {std::move(cree), nullptr});
}

}  // namespace

void InstalleLectureViewer(const TLectureViewer& lecture) {
  EnregistreAvecTable(TThreadViewer::MagnetoVoie, ThreadsLecture.ThMagneto, lecture.Magneto,
                      lecture.Voies, lecture.Curseur, Tuiles, ModeleSites, DelaisViewer);
  EnregistreAvecTable(TThreadViewer::MagnetoADSLReduit, ThreadsLecture.ThReduit, lecture.Reduit,
                      lecture.Voies, lecture.Curseur);
  EnregistreSansTable<ThMagnetoSon>(TThreadViewer::MagnetoSon, lecture.Lecture, lecture.Voies,
                                    lecture.Curseur, ModeleSites, DelaisViewer);
  // The recorded sound plays through the tile's sound output.
  if (FabriqueThreadViewer(TThreadViewer::Son).Cree == nullptr) {
    EnregistreSansTable<TH_Son>(TThreadViewer::Son, lecture.Son, lecture.Voies,
                                DelaisViewer.DelaisSonSortie);
  }
  InstalleCaissesViewer(lecture.Voies, lecture.Curseur, lecture.Lecture);
}
