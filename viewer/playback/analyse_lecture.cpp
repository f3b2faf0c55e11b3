#include "viewer/playback/analyse_lecture.h"

#include <algorithm>

#include "suite/etat_processus.h"

TAnalyseLecture EtatAnalyse;
static const TInscriptionEtat InscriptionEtatAnalyse{EtatAnalyse};

std::int32_t FiltreZoneDetections(const TZoneSelection& zone, std::int32_t n, std::int32_t x[10],
                                  std::int32_t y[10]) {
  // A rectangle dragged toward the left or the top keeps its place: its corners are ordered.
  const std::int32_t gauche = std::min(zone.X1, zone.X2), droite = std::max(zone.X1, zone.X2);
  const std::int32_t haut = std::min(zone.Y1, zone.Y2), bas = std::max(zone.Y1, zone.Y2);
  n = std::clamp(n, 0, 10);
  std::int32_t gardes = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    if (x[i] < gauche || x[i] > droite || y[i] < haut || y[i] > bas) continue;
    x[gardes] = x[i];
    y[gardes] = y[i];
    ++gardes;
  }
  return gardes;
}
