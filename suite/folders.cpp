/*
 * Defines the process-wide start values, inscribed for renewal with the other state, and derives
 * the INI path.
 */
#include "suite/folders.h"

#include <string>

#include "platform/paths/paths.h"
#include "suite/etat_processus.h"

TDossiers Dossiers;
static const TInscriptionEtat InscriptionDossiers{Dossiers};

std::string CheminFichierIni() {
  return plat::paths::ChangeFileExt(plat::paths::ProgramFile(), ".INI");
}
