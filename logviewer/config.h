// Settings of the history viewer: the program file's path with ".INI".
//   [Interface] Language        current language, written back at close
//   [Resize] Left, Top           window position (each at least -4)
//   [Resize] Width, Height, WindowState   read at start, written at close, not applied
//   [Grid] ColWidth1..ColWidth7  grid column widths (0..49 becomes 50, negative = hidden)
#pragma once

#include <string>

namespace logviewer {

struct TConfigLogViewer {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  int WindowState = 0;  // 0 normal, 1 minimised, 2 maximised
};

std::string FichierIniLogViewer();

// The language (langue, "Francais" by default), then Left, Top, Width, Height and WindowState
// of the configuration, each defaulting to its current value. 1; 0 after the error box when
// the file cannot be read.
int ChargeConfigLogViewer(TConfigLogViewer& config, std::string& langue);
// Writes Language, Top, Left, Width, Height and WindowState. 1; 0 after the error box.
int SauveConfigLogViewer(const TConfigLogViewer& config, const std::string& langue);
// Widths of grid columns 1..7 (index 1..7 of the array); the values in the array are the
// defaults and receive the stored ones.
int ChargeLargeursGrille(int largeurs[8]);
int SauveLargeursGrille(const int largeurs[8]);

}  // namespace logviewer
