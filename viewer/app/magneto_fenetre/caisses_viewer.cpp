#include "viewer/app/magneto_fenetre/caisses_viewer.h"

#include "viewer/app/fenetre/registres_viewer.h"
#include "viewer/core/locks.h"
#include "viewer/playback/caisses_leo.h"
#include "viewer/playback/caisses_omc.h"
#include "viewer/playback/th_comparer.h"

namespace {

plat::Thread* CreeComparer(bool suspendu, int cote) {
  EtatComparaison.ThreadsComparer[cote] = plat::NewThread<Th_Comparer>(suspendu, cote);
  return EtatComparaison.ThreadsComparer[cote];
}
void OublieComparer(int cote) {
  EtatComparaison.ThreadsComparer[cote] = nullptr;
}

}  // namespace

void CaissesEnDirect() {
  CaissesLEOEnDirect();
  EffaceTicketsOMC();
}

void InstalleCaissesViewer(const LecteurEnvironnementLecture& lecture) {
  EnregistreFabriqueThreadViewer(TThreadViewer::MagnetoCaisse,
                                 {[lecture](bool suspendu, int tuile) -> plat::Thread* {
                                    return plat::NewThread<ThMagnetoCaisse>(suspendu, tuile,
                                                                            lecture);
                                  },
                                  nullptr});
  EnregistreFabriqueThreadViewer(TThreadViewer::MagnetoCaisseOMC,
                                 {[lecture](bool suspendu, int tuile) -> plat::Thread* {
                                    return plat::NewThread<ThMagnetoCaisseOMC>(
                                        suspendu, tuile, lecture, TirageAleatoireOMC);
                                  },
                                  nullptr});
  EnregistreFabriqueThreadViewer(TThreadViewer::Comparer, {CreeComparer, OublieComparer});
}

void CaissesEnLecture() {
  CaissesLEOEnLecture();
  EffaceTicketsOMC();
}
