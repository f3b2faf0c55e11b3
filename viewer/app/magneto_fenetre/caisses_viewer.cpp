#include "viewer/app/magneto_fenetre/caisses_viewer.h"

#include "viewer/app/fenetre/registres_viewer.h"
#include "viewer/core/locks.h"
#include "viewer/playback/caisses_leo.h"
#include "viewer/playback/caisses_omc.h"
#include "viewer/playback/th_comparer.h"

namespace {

void OublieComparer(int cote) {
  EtatComparaison.ThreadsComparer[cote] = nullptr;
}

}  // namespace

void CaissesEnDirect() {
  CaissesLEOEnDirect();
  EffaceTicketsOMC();
}

void InstalleCaissesViewer(TJeuVoies& voies, TLectureMagneto& curseur,
                           const LecteurEnvironnementLecture& lecture) {
  EnregistreFabriqueThreadViewer(
      TThreadViewer::MagnetoCaisse,
      {[&voies, &curseur, lecture](bool suspendu, int tuile) -> plat::Thread* {
         return plat::NewThread<ThMagnetoCaisse>(suspendu, tuile, voies, curseur, ModeleSites,
                                                 DelaisViewer, lecture);
       },
       nullptr});
  EnregistreFabriqueThreadViewer(
      TThreadViewer::MagnetoCaisseOMC,
      {[&voies, &curseur, lecture](bool suspendu, int tuile) -> plat::Thread* {
         return plat::NewThread<ThMagnetoCaisseOMC>(suspendu, tuile, voies, curseur, ModeleSites,
                                                    DelaisViewer, lecture, TirageAleatoireOMC);
       },
       nullptr});
  EnregistreFabriqueThreadViewer(TThreadViewer::Comparer,
                                 {[&voies](bool suspendu, int cote) -> plat::Thread* {
                                    EtatComparaison.ThreadsComparer[cote] =
                                        plat::NewThread<Th_Comparer>(suspendu, cote, voies);
                                    return EtatComparaison.ThreadsComparer[cote];
                                  },
                                  OublieComparer});
}

void CaissesEnLecture() {
  CaissesLEOEnLecture();
  EffaceTicketsOMC();
}
