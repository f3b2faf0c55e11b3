// Grabs the whole screen of the X display named by DISPLAY into a PNG file: the process-level
// viewer test looks at the running program's window through it, as an operator would.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  QGuiApplication application(argc, argv);
  QScreen* ecran = QGuiApplication::primaryScreen();
  if (ecran == nullptr) return 1;
  return ecran->grabWindow(0).save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
