// Entry point of the settings program: the application object, then the program's start-up,
// message loop and end. The raw command line is the arguments joined by blanks.
#include <QApplication>
#include <string>
#include <utility>
#include <vector>

#include "settings/engine/preview_link.h"
#include "settings/pages/camera_discovery.h"
#include "settings/pages/pages.h"
#include "settings/window/reglage.h"
#include "settings/window/winmain.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  std::vector<std::string> arguments;
  std::string ligne;
  for (int i = 1; i < argc; ++i) {
    arguments.emplace_back(argv[i]);
    if (!ligne.empty()) ligne += ' ';
    ligne += argv[i];
  }
  InstalleFabriquesApercu();
  const TServicesPages pages = ServicesPagesProgramme();
  InstallePagesReglage(pages);
  ParametreRechercheEnvironnement();
  PingCameraApercu = PingIcmpApercu;
  TModulesReglage modules = ModulesReglagePages(ModulesReglageProgramme(), pages);
  modules.RechercheCamerasDemarrage = [recherche = pages.Recherche](TFormReglage* fenetre) {
    RechercheCamerasComplete(fenetre, recherche);
  };
  return WinMain(ligne, arguments, std::move(modules));
}
