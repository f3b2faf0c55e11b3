// Settings of the motion analysis of recorded pictures, shared between the search dialog's
// motion-analysis page (which writes them, on the main thread) and the playback thread of the
// analysed channel (which reads them before each analysis).
//
// SensibiliteDetection and SeuilDetection are read and written under VerrouGlobal; the flags
// and the rectangle are single values written by the main thread and read by the playback
// thread as they are (a stale value only delays the effect by one picture).
#pragma once

#include <cstdint>

// A search runs: the playback thread of the analysed channel runs the detector.
extern std::uint8_t AnalyseLecture;
// A rectangle is drawn on the picture: only the areas inside it count.
extern std::uint8_t FiltreZone;
// A rectangle selection is in force (set while a search runs and by the tiles' rectangle).
extern std::uint8_t SelectionFaite;
// The mouse button is held on the picture.
extern std::uint8_t SelectionEnCours;
// 1..100 and 1..250 (50 and 20 at the dialog's creation).
extern std::int32_t SensibiliteDetection;
extern std::int32_t SeuilDetection;

// The rectangle drawn on the one-camera layout: X1, Y1 the press point, X2, Y2 the current
// point (in the order the mouse gave them), in picture pixels; the same corners in control
// pixels.
struct TZoneSelection {
  std::int32_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  std::int32_t EcranX1 = 0, EcranY1 = 0, EcranX2 = 0, EcranY2 = 0;
};
extern TZoneSelection ZoneSelection;

// Removes from the detected areas (count n, positions x[], y[]) those outside the rectangle
// (x1 <= x <= x2 and y1 <= y <= y2, the corners taken in either order), the following ones
// moving up; returns the new count.
std::int32_t FiltreZoneDetections(const TZoneSelection& zone, std::int32_t n, std::int32_t x[10],
                                  std::int32_t y[10]);
