// Entry point of the viewer: the application object, then the start-up, message loop and
// tail. The command line is the arguments joined by blanks, searched as one text.
#include <QApplication>
#include <string>

#include "viewer/app/application_viewer.h"
#include "viewer/app/premiere_connexion.h"
#include "viewer/app/viewer_start.h"

int main(int argc, char** argv) {
  TApplicationViewer application(argc, argv);
  std::string ligne;
  for (int i = 1; i < argc; ++i) {
    if (!ligne.empty()) ligne += ' ';
    ligne += argv[i];
  }
  InstalleFabriquesViewer();
  InstalleSessionViewer();
  return WinMainViewer(ligne);
}
