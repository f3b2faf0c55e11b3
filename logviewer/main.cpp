// kp9_logviewer: filters and prints the event history of the installation.
#include <QApplication>
#include <exception>

#include "logviewer/programme.h"
#include "platform/dialogs/messagebox.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  try {
    return logviewer::WinMainLogViewer();
  } catch (const std::exception& e) {
    plat::dialogs::ShowErrorBox(e.what());
    return 1;
  }
}
