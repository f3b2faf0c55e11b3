#include "viewer/app/caisses_viewer.h"

#include <functional>
#include <utility>

#include "viewer/app/comparaison.h"
#include "viewer/app/incrustations.h"
#include "viewer/app/lecteur_principale.h"
#include "viewer/app/panneau_magneto.h"
#include "viewer/app/registres_viewer.h"
#include "viewer/core/locks.h"
#include "viewer/core/overlay_data.h"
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
plat::Thread* CreeComparer(bool suspendu, int cote) {
  ThreadsComparer[cote] = plat::NewThread<Th_Comparer>(suspendu, cote);
  return ThreadsComparer[cote];
}
void OublieComparer(int cote) {
  ThreadsComparer[cote] = nullptr;
}

TCreateurFenetres CreateurPrecedent = nullptr;

// The ticket windows of the LEO and OMC families; the other families go to the creator
// installed before.
void CreeFenetres(TFenetresIncrustation genre, int nombre) {
  if (genre == TFenetresIncrustation::Caisses) {
    CreeFenetresLEO(LecteurPrincipale);
  } else if (genre == TFenetresIncrustation::CaissesOMC) {
    CreeFenetresOMC(LecteurPrincipale);
  } else if (CreateurPrecedent != nullptr) {
    CreateurPrecedent(genre, nombre);
  }
}

// A hook of the panel, with what was there before run first.
void Enchaine(std::function<void()>& hook, std::function<void()> suite) {
  std::function<void()> avant = std::move(hook);
  hook = [avant, suite] {
    if (avant) avant();
    suite();
  };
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
  if (CreationFenetresIncrustation != &CreeFenetres) {
    CreateurPrecedent = CreationFenetresIncrustation;
    CreationFenetresIncrustation = &CreeFenetres;
  }
  Enchaine(ModulesPanneauMagneto.IncrustationsEnLecture, [] {
    CaissesLEOEnLecture();
    EffaceTicketsOMC();
  });
  Enchaine(ModulesPanneauMagneto.VideIncrustationsPlay, [] { VideCaissesLEOLecture(); });
  Enchaine(ModulesPanneauMagneto.EffaceTicketsOMC, [] { EffaceTicketsOMC(); });
  ModulesPanneauMagneto.TicketVisible = [] { return CaisseLEOVisible(); };
  // The overlay label of a tile shows the ticket windows of its registers.
  ModulesIncrustation.MontreCaisseLEO = &MontreCaisseLEO;
  ModulesIncrustation.MontreCaisseOMC = &MontreCaisseOMC;
  ModulesIncrustation.TitreCaisseOMC = &TitreCaisseOMC;
  ModulesIncrustation.OpaciteCaissesLEO = &OpaciteCaissesLEO;
  ModulesIncrustation.CaissesEnDirect = &CaissesEnDirect;
  InstalleComparaison();
}
