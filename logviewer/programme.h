// The history viewer's program entry: the application's title, the one search window, the
// message loop. The program ends when that window closes, whichever way it is closed.
#pragma once

namespace logviewer {

extern const char* const kTitreApplication;  // "KP9 Consultation historique"

// Runs the program in the current application object; the exit code of the message loop.
int WinMainLogViewer();

}  // namespace logviewer
