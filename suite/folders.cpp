#include "suite/folders.h"

#include <string>

#include "platform/paths/paths.h"

TDossiers Dossiers;

std::string CheminFichierIni() {
  return plat::paths::ChangeFileExt(plat::paths::ProgramFile(), ".INI");
}
