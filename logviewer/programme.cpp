#include "logviewer/programme.h"

#include <QApplication>

#include "logviewer/requeteur.h"
#include "platform/dialogs/messagebox.h"

namespace logviewer {

const char* const kTitreApplication = "KP9 Consultation historique";

int WinMainLogViewer() {
  QApplication::setApplicationName(kTitreApplication);
  plat::dialogs::SetApplicationTitle(kTitreApplication);
  auto* fenetre = plat::NewForm<TFormRequeteur>(nullptr);
  // "Fermer", "Quitter" and the close box all free the window (its close action); a hidden
  // window alone would leave the process running with nothing on screen, and every start
  // from the viewer would add one.
  QObject::connect(fenetre, &QObject::destroyed, qApp, [] { QCoreApplication::quit(); });
  fenetre->Show();
  return QApplication::exec();
}

}  // namespace logviewer
