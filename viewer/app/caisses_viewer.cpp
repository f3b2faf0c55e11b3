/*
 * Gives the viewer's thread registry the functions that create the ticket and comparison threads,
 * and passes the switches between live and playback on to the LEO and OMC ticket code.
 */
#include "viewer/app/caisses_viewer.h"

#include "viewer/app/registres_viewer.h"
#include "viewer/core/locks.h"
#include "viewer/playback/caisses_leo.h"
#include "viewer/playback/caisses_omc.h"
#include "viewer/playback/th_comparer.h"

namespace {

plat::Thread* CreeCaisse(bool suspendu, int tuile) {
  return plat::NewThread<ThMagnetoCaisse>(suspendu, tuile);
}
plat::Thread* CreeCaisseOMC(bool suspendu, int tuile) {
  return plat::NewThread<ThMagnetoCaisseOMC>(suspendu, tuile);
}
// The thread is also kept in ThreadsComparer, so cote must be a valid index there. OublieComparer
// empties the same slot without deleting the thread.
plat::Thread* CreeComparer(bool suspendu, int cote) {
  ThreadsComparer[cote] = plat::NewThread<Th_Comparer>(suspendu, cote);
  return ThreadsComparer[cote];
}
void OublieComparer(int cote) {
  ThreadsComparer[cote] = nullptr;
}

}  // namespace

void CaissesEnDirect() {
  CaissesLEOEnDirect();
  EffaceTicketsOMC();
}

void InstalleCaissesViewer() {
  EnregistreFabriqueThreadViewer(TThreadViewer::MagnetoCaisse, {CreeCaisse, nullptr});
  EnregistreFabriqueThreadViewer(TThreadViewer::MagnetoCaisseOMC, {CreeCaisseOMC, nullptr});
  EnregistreFabriqueThreadViewer(TThreadViewer::Comparer, {CreeComparer, OublieComparer});
}

void CaissesEnLecture() {
  CaissesLEOEnLecture();
  EffaceTicketsOMC();
}
