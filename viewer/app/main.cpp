// Entry point of the viewer: the application object, then the start-up, message loop and
// tail. The command line is the arguments joined by blanks, searched as one text.
#include <malloc.h>

#include <QApplication>
#include <string>

#include "platform/dialogs/qt_language.h"
#include "viewer/app/demarrage/application_viewer.h"
#include "viewer/app/demarrage/viewer_start.h"
#include "viewer/live/messages_codec.h"

int main(int argc, char** argv) {
  // Picture-sized blocks (decoded pictures, codec frames and their chroma planes, the codec's
  // per-picture tables and context, tile pictures, work buffers) get pages of their own that
  // go back to the system when freed. Left to itself, the allocator raises this threshold
  // after the first large block freed and keeps every later one in per-thread heaps, where a
  // viewer of sixteen tiles holds tens of megabytes it no longer uses; at 512 KB the chroma
  // planes and tables of each decoder (a few hundred KB each) still filled its own heap with
  // gaps. Blocks of that size are made when a stream starts, and for the parameter sets a
  // camera repeats with each key picture (a mapping a second per camera: nothing to speak of).
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  TApplicationViewer application(argc, argv);
  // The viewer speaks French: so do Qt's own buttons, file dialogs and date pickers, whatever
  // the machine's language.
  plat::dialogs::InstallQtLanguage("fr");
  std::string ligne;
  for (int i = 1; i < argc; ++i) {
    if (!ligne.empty()) ligne += ' ';
    ligne += argv[i];
  }
  // The codec libraries' messages go to the decoding and playback logs (DEBUG), never to
  // the terminal.
  InstalleJournalCodec();
  InstalleViewer();
  return WinMainViewer(ligne);
}
