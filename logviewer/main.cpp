// kp9_logviewer: filters and prints the event history of the installation.
#include <QApplication>
#include <exception>

#include "logviewer/requeteur.h"
#include "platform/dialogs/messagebox.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  try {
    const char* titre = "KP9 Consultation historique";
    QApplication::setApplicationName(titre);
    plat::dialogs::SetApplicationTitle(titre);
    auto* fenetre = plat::NewForm<logviewer::TFormRequeteur>(nullptr);
    fenetre->Show();
    return QApplication::exec();
  } catch (const std::exception& e) {
    plat::dialogs::ShowErrorBox(e.what());
    return 1;
  }
}
