/*
 * Defines Etat ahead of the static object that takes it at start-up.
 */
#include "viewer/app/etat/etat_lecteur.h"

#include "suite/etat_processus.h"

TEtatLecteur Etat;
static const TInscriptionEtat InscriptionEtat{Etat};
