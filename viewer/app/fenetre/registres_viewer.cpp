/*
 * Keeps one process-wide table of thread factories and window creators, indexed by enum value, and
 * the pointer to the main window. Features fill the table, the start-up reads it later; a slot
 * left unset gives an empty callable, and a second registration replaces the first.
 */
#include "viewer/app/fenetre/registres_viewer.h"

#include <utility>

#include "suite/etat_processus.h"

TLecteurPrincipale* LecteurPrincipale = nullptr;
static const TInscriptionEtat InscriptionLecteurPrincipale{LecteurPrincipale};

namespace {

// What the features registered: the start-up's object, empty until they install.
struct TRegistres {
  TFabriqueThreadViewer Fabriques[kNbTypesThreadViewer];
  TCreateurFenetre CreateursFenetres[kNbFenetresDemarrage] = {};
};
TRegistres Registres;
static const TInscriptionEtat InscriptionRegistres{Registres,
                                                   [](TRegistres&) { VideRegistresViewer(); }};

int Indice(TThreadViewer type) {
  return static_cast<int>(type);
}

}  // namespace

void EnregistreFabriqueThreadViewer(TThreadViewer type, const TFabriqueThreadViewer& fabrique) {
  Registres.Fabriques[Indice(type)] = fabrique;
}

// The reference points into the table itself, so a later registration or emptying changes what its
// holder sees.
const TFabriqueThreadViewer& FabriqueThreadViewer(TThreadViewer type) {
  return Registres.Fabriques[Indice(type)];
}

void EnregistreCreateurFenetre(TFenetreDemarrage fenetre, TCreateurFenetre createur) {
  Registres.CreateursFenetres[static_cast<int>(fenetre)] = std::move(createur);
}

TCreateurFenetre CreateurFenetre(TFenetreDemarrage fenetre) {
  return Registres.CreateursFenetres[static_cast<int>(fenetre)];
}

void VideRegistresViewer() {
  Registres = TRegistres{};
}
