// LecteurKP9: the stand-alone film player.
#include <QApplication>
#include <chrono>
#include <exception>
#include <string>
#include <thread>

#include "platform/dialogs/messagebox.h"
#include "platform/dialogs/qt_language.h"
#include "platform/paths/paths.h"
#include "player/lecteur_demarrage.h"

int main(int argc, char** argv) {
  // The whole command line after the program name is the film path, taken as it is.
  std::string ligne;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) ligne += ' ';
    ligne += argv[i];
  }
  QApplication application(argc, argv);
  // The player speaks French: so do Qt's own dialogs (the film's open and save dialogs, their
  // buttons and lists), whatever the machine's language.
  plat::dialogs::InstallQtLanguage("fr");
  try {
    return WinMainLecteur(ligne);
  } catch (const std::exception& e) {
    plat::dialogs::ShowErrorBox(e.what());
    return 1;
  }
}
