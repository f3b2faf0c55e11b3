// Entry point of the viewer: the application object, then the start-up, message loop and
// tail. The command line is the arguments joined by blanks, searched as one text.
#include <malloc.h>

#include <QApplication>
#include <string>

#include "viewer/app/application_viewer.h"
#include "viewer/app/premiere_connexion.h"
#include "viewer/app/viewer_start.h"

int main(int argc, char** argv) {
  // Picture-sized blocks (decoded pictures, codec frames, tile pictures, work buffers) get
  // pages of their own that go back to the system when freed. Left to itself, the allocator
  // raises this threshold after the first large block freed and keeps every later one in
  // per-thread heaps, where a viewer of sixteen tiles holds tens of megabytes it no longer
  // uses.
  mallopt(M_MMAP_THRESHOLD, 512 * 1024);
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
