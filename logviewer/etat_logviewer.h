// The history viewer's state: its settings, its language and the look of its windows, in one
// object whose member defaults are the values the program starts with. The program's start-up
// (WinMainLogViewer) makes it and hands it to the search window, which gives it to its about
// box and writes its report with it; a test makes a fresh one. Everything in it is read and
// written on the main thread.
#pragma once

#include "logviewer/config.h"
#include "logviewer/langue.h"
#include "logviewer/skin.h"

namespace logviewer {

struct TEtatLogViewer {
  // The window's place read from the settings file and written back at close.
  TConfigLogViewer Config;
  // The language in force (also read from the settings file) and its tables.
  TLangueLogViewer Langue;
  // The skin of the settings file and the look file the viewer writes.
  TSkinLogViewer Skin;
  TLookLogViewer Look;
};

}  // namespace logviewer
