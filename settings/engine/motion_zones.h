// Motion zones of the previewed camera and the analysis's motion step.
//
// A zone is an outline of up to 20 points in percent of the picture (x of its width, y of its
// height, from the top), scaled to pixels of the reduced picture with truncating integer
// arithmetic and filled with the winding rule; a blob centre (x, y) stands for the pixel whose
// centre is (x + 0.5, y + 0.5), so a centre on a left or top edge is inside and one on a
// right or bottom edge outside. A zone of fewer than three points takes no part.
//
// With ZonesActives clear every blob is kept. Otherwise the active zones are visited in order:
// in inclusion mode a blob inside one of them is kept and every other blob dropped; in
// exclusion mode a blob inside one of them is dropped and every other blob kept.
#pragma once

#include <cstdint>
#include <string>

#include "suite/records/camera.h"

inline constexpr int kNbZones = 4;
inline constexpr int kNbMaxPointsZone = 20;

// Zone fields of the acquisition object, copied for one step.
struct TZonesMouvement {
  std::int32_t NbPointsZone[kNbZones] = {};
  TPointImage PointsZone[kNbZones][kNbMaxPointsZone] = {};
  bool ZoneExclusion = false;
  bool ZoneActive[kNbZones] = {};
  bool ZonesActives = false;
};

// True when the blob centre (pixels of a picture of that height and width) is kept.
bool PointDansZones(const TZonesMouvement& zones, std::int32_t x, std::int32_t y,
                    std::int32_t hauteur, std::int32_t largeur);

// Winding-rule test of the pixel (x, y) against a polygon of nb points in pixels (false for
// fewer than three points).
bool PointDansPolygone(const TPointImage* points, int nb, std::int32_t x, std::int32_t y);

// Local path of the motion picture file of a camera: "<data folder>/__<name>.bmp" (at most 200
// characters of the folder and 30 of the name).
std::string CheminImageMouvement(const std::string& repDonnees, const char* nomCamera);
