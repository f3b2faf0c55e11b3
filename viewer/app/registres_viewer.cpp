/*
 * Keeps two process-wide tables, indexed by enum value, where one part of the program registers
 * thread factories and window creators and another fetches them; a second registration for the
 * same value replaces the first.
 */
#include "viewer/app/registres_viewer.h"

TLecteurPrincipale* LecteurPrincipale = nullptr;

namespace {

TFabriqueThreadViewer Fabriques[kNbTypesThreadViewer];
TCreateurFenetre CreateursFenetres[kNbFenetresDemarrage] = {};

int Indice(TThreadViewer type) {
  return static_cast<int>(type);
}

}  // namespace

void EnregistreFabriqueThreadViewer(TThreadViewer type, const TFabriqueThreadViewer& fabrique) {
  Fabriques[Indice(type)] = fabrique;
}

const TFabriqueThreadViewer& FabriqueThreadViewer(TThreadViewer type) {
  return Fabriques[Indice(type)];
}

void EnregistreCreateurFenetre(TFenetreDemarrage fenetre, TCreateurFenetre createur) {
  CreateursFenetres[static_cast<int>(fenetre)] = createur;
}

TCreateurFenetre CreateurFenetre(TFenetreDemarrage fenetre) {
  return CreateursFenetres[static_cast<int>(fenetre)];
}
