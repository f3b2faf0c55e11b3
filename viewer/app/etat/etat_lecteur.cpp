#include "viewer/app/etat/etat_lecteur.h"

TEtatLecteur Etat;
