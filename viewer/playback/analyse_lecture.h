// Settings of the motion analysis of recorded pictures, shared between the search dialog's
// motion-analysis page (which writes them, on the main thread) and the playback thread of the
// analysed channel (which reads them before each analysis).
//
// SensibiliteDetection and SeuilDetection are read and written under VerrouGlobal; the flags
// and the rectangle are single values written by the main thread and read by the playback
// thread as they are (a stale value only delays the effect by one picture).
#pragma once

#include <cstdint>

// The rectangle drawn on the one-camera layout: X1, Y1 the press point, X2, Y2 the current
// point (in the order the mouse gave them), in picture pixels; the same corners in control
// pixels.
struct TZoneSelection {
  std::int32_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  std::int32_t EcranX1 = 0, EcranY1 = 0, EcranX2 = 0, EcranY2 = 0;
};

// The analysis settings and the rectangle, as the program starts with them. One per process
// (EtatAnalyse); a test starts from a fresh one (EtatAnalyse = TAnalyseLecture{}).
struct TAnalyseLecture {
  // A search runs: the playback thread of the analysed channel runs the detector.
  std::uint8_t AnalyseLecture = 0;
  // A rectangle is drawn on the picture: only the areas inside it count.
  std::uint8_t FiltreZone = 0;
  // A rectangle selection is in force (set while a search runs and by the tiles' rectangle).
  std::uint8_t SelectionFaite = 0;
  // The mouse button is held on the picture.
  std::uint8_t SelectionEnCours = 0;
  // 1..100 and 1..250 (50 and 20 at the dialog's creation).
  std::int32_t SensibiliteDetection = 50;
  std::int32_t SeuilDetection = 20;
  TZoneSelection ZoneSelection;
};
extern TAnalyseLecture EtatAnalyse;

// Removes from the detected areas (count n, positions x[], y[]) those outside the rectangle
// (x1 <= x <= x2 and y1 <= y <= y2, the corners taken in either order), the following ones
// moving up; returns the new count.
std::int32_t FiltreZoneDetections(const TZoneSelection& zone, std::int32_t n, std::int32_t x[10],
                                  std::int32_t y[10]);
