/*
 * Defines the viewer's shared delay object and registers it through TInscriptionEtat.
 */
#include "viewer/core/delais_viewer.h"

#include "suite/etat_processus.h"

TDelaisViewer DelaisViewer;
static const TInscriptionEtat InscriptionDelaisViewer{DelaisViewer};
