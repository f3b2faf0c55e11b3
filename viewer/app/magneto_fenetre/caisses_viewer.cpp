/*
 * Registers the viewer's thread factories for the two ticket players and the comparison player,
 * and switches the ticket windows between live and playback. A factory builds its thread only when
 * called, so it keeps references to the start-up's owners, which must outlive it; the reader is
 * held by copy. In both switches the LEO windows change display, while the OMC side just has its
 * tickets emptied.
 */
#include "viewer/app/magneto_fenetre/caisses_viewer.h"

#include "viewer/app/fenetre/registres_viewer.h"
#include "viewer/core/locks.h"
#include "viewer/live/proprietaires.h"
#include "viewer/playback/caisses_leo.h"
#include "viewer/playback/caisses_omc.h"
#include "viewer/playback/th_comparer.h"

namespace {

// Registered beside the Comparer factory; it empties the slot that factory filled, so
// EtatComparaison holds no pointer for that side.
void OublieComparer(int cote) {
  EtatComparaison.ThreadsComparer[cote] = nullptr;
}

}  // namespace

void CaissesEnDirect() {
  CaissesLEOEnDirect();
  EffaceTicketsOMC();
}

void InstalleCaissesViewer(const TProprietaires& proprietaires,
                           const LecteurEnvironnementLecture& lecture) {
  // Capturing these references binds the lambdas to the owners' own fields, so they stay valid
  // after this function returns.
  TJeuVoies& voies = proprietaires.Voies;
  TLectureMagneto& curseur = proprietaires.Lecture;
  const TModeleSites& sites = proprietaires.Sites;
  const TDelaisViewer& delais = proprietaires.Delais;
  EnregistreFabriqueThreadViewer(
      TThreadViewer::MagnetoCaisse,
      {[&voies, &curseur, &sites, &delais, lecture](bool suspendu, int tuile) -> plat::Thread* {
         return plat::NewThread<ThMagnetoCaisse>(suspendu, tuile, voies, curseur, sites, delais,
                                                 lecture, delais.DelaisMagnetoCaisseDefaut);
       },
       nullptr});
  EnregistreFabriqueThreadViewer(
      TThreadViewer::MagnetoCaisseOMC,
      {[&voies, &curseur, &sites, &delais, lecture](bool suspendu, int tuile) -> plat::Thread* {
         return plat::NewThread<ThMagnetoCaisseOMC>(suspendu, tuile, voies, curseur, sites, delais,
                                                    lecture, TirageAleatoireOMC,
                                                    delais.DelaisMagnetoCaisseOMCDefaut);
       },
       nullptr});
  EnregistreFabriqueThreadViewer(TThreadViewer::Comparer,
                                 {[&voies, &delais](bool suspendu, int cote) -> plat::Thread* {
                                    // The pointer is stored before being returned, so the slot is
                                    // filled by the time the caller gets the thread.
                                    EtatComparaison.ThreadsComparer[cote] =
                                        plat::NewThread<Th_Comparer>(suspendu, cote, voies,
                                                                     delais.DelaisComparerDefaut);
                                    return EtatComparaison.ThreadsComparer[cote];
                                  },
                                  OublieComparer});
}

void CaissesEnLecture() {
  CaissesLEOEnLecture();
  EffaceTicketsOMC();
}
