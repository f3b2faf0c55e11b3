#include "logviewer/programme.h"

#include <QApplication>
#include <QPointer>

#include "logviewer/etat_logviewer.h"
#include "logviewer/requeteur.h"
#include "platform/dialogs/messagebox.h"

namespace logviewer {

const char* const kTitreApplication = "KP9 Consultation historique";

int WinMainLogViewer() {
  QApplication::setApplicationName(kTitreApplication);
  plat::dialogs::SetApplicationTitle(kTitreApplication);
  // The program's state, which the window is given and which outlives it.
  TEtatLogViewer etat;
  QPointer<TFormRequeteur> fenetre = plat::NewForm<TFormRequeteur>(nullptr, etat);
  // "Fermer", "Quitter" and the close box all free the window (its close action); a hidden
  // window alone would leave the process running with nothing on screen, and every start
  // from the viewer would add one.
  QObject::connect(fenetre, &QObject::destroyed, qApp, [] { QCoreApplication::quit(); });
  fenetre->Show();
  const int code = QApplication::exec();
  // A loop ended another way leaves the window: it goes before the state it works on.
  if (fenetre != nullptr) plat::DestroyForm(fenetre);
  return code;
}

}  // namespace logviewer
