/*
 * Defines the one Etat object that the viewer's files share.
 */
#include "viewer/app/etat_lecteur.h"

TEtatLecteur Etat;
