/*
 * Registers with the viewer's thread factory table how to make each kind of playback thread.
 * InstalleLectureViewer binds every kind to the owners, readers and wait tables it is handed; the
 * two helpers wrap these in a creation function, one of them also noting the new thread by tile in
 * ThreadsLecture. No thread is made here: the creation functions run later, so what they hold by
 * reference must still exist then.
 */
#include "viewer/app/magneto_fenetre/lecture_viewer.h"

#include <utility>

#include "viewer/app/fenetre/registres_viewer.h"
#include "viewer/app/magneto_fenetre/caisses_viewer.h"
#include "viewer/live/tile_set.h"
#include "viewer/playback/th_magneto_son.h"

namespace {

// A kind whose threads the module keeps in its table (by tile), made with the owners they are
// handed, what they reach and their wait table (read when each thread is made).
template <class T, class M, class D, class... Proprietaires>
void EnregistreAvecTable(TThreadViewer type, T* (&table)[kNbTuilesMax], M modules,
                         const D& attentes, Proprietaires&... proprietaires) {
  // The modules are moved into the closure, which keeps its own copy, while the table, the owners
  // and the waits are held by reference and must outlive the registration.
  auto cree = [&table, &proprietaires..., modules = std::move(modules), &attentes](
                  bool suspendu, int tuile) -> plat::Thread* {
    table[tuile] = plat::NewThread<T>(suspendu, tuile, proprietaires..., modules, attentes);
    return table[tuile];
  };
  // The second function empties the tile's entry, so that the table does not keep the address of a
  // thread that is gone.
  EnregistreFabriqueThreadViewer(
      type, {std::move(cree), [&table](int tuile) { table[tuile] = nullptr; }});
}

// A kind the module does not keep.
template <class T, class M, class D, class... Proprietaires>
void EnregistreSansTable(TThreadViewer type, M modules, const D& attentes,
                         Proprietaires&... proprietaires) {
  auto cree = [&proprietaires..., modules = std::move(modules), &attentes](
                  bool suspendu, int tuile) -> plat::Thread* {
    return plat::NewThread<T>(suspendu, tuile, proprietaires..., modules, attentes);
  };
  EnregistreFabriqueThreadViewer(type, {std::move(cree), nullptr});
}

}  // namespace

void InstalleLectureViewer(const TLectureViewer& lecture) {
  const TProprietaires& p = lecture.Proprietaires;
  const TDelaisViewer& delais = p.Delais;
  EnregistreAvecTable(TThreadViewer::MagnetoVoie, ThreadsLecture.ThMagneto, lecture.Magneto,
                      delais.DelaisMagnetoVoieDefaut, p.Voies, p.Lecture, p.JeuTuiles, p.Sites,
                      delais);
  EnregistreAvecTable(TThreadViewer::MagnetoADSLReduit, ThreadsLecture.ThReduit, lecture.Reduit,
                      delais.DelaisReduitDefaut, p.Voies, p.Lecture);
  EnregistreSansTable<ThMagnetoSon>(TThreadViewer::MagnetoSon, lecture.Lecture,
                                    delais.DelaisMagnetoSonDefaut, p.Voies, p.Lecture, p.Sites,
                                    delais);
  // The recorded sound plays through the tile's sound output.
  if (FabriqueThreadViewer(TThreadViewer::Son).Cree == nullptr) {
    // Registered only when the kind has no creation function yet, so a sound output installed
    // earlier stays in place. This makes the order of the installations matter.
    EnregistreFabriqueThreadViewer(
        TThreadViewer::Son,
        {[&voies = p.Voies, &attentes = delais.DelaisSonSortie, son = lecture.Son](
             bool suspendu, int tuile) -> plat::Thread* {
           return plat::NewThread<TH_Son>(suspendu, tuile, voies, attentes, son);
         },
         nullptr});
  }
  InstalleCaissesViewer(p, lecture.Lecture);
}
