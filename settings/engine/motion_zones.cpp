/*
 * Filters the blobs of a motion analysis through the camera's zones and, when at least one is
 * kept, writes the decoded picture to the camera's file. The zones belong to the acquisition
 * object, so they are copied while the camera lock is held and tested after its release. The same
 * step publishes the blob marks under that lock. The alarm delay spaces the writes, and a step
 * that keeps no blob clears the acquisition's motion flag.
 */
#include "settings/engine/motion_zones.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "suite/folders.h"
#include "suite/text_helpers.h"
#include "settings/engine/engine_globals.h"
#include "settings/engine/picture_header.h"
#include "settings/engine/th_analyse.h"
#include "settings/engine/th_recup_video.h"

// Sums signed crossings of the edges that pass the pixel on its larger-x side: +1 for an edge
// going to larger y, -1 for one going back. For the square (0,0), (10,0), (10,10), (0,10) and
// pixel (5,5), px and py are 11; only the edge from (10,0) to (10,10) counts, with cote 180, so
// the sum is 1 and the pixel is inside.
bool PointDansPolygone(const TPointImage* points, int nb, std::int32_t x, std::int32_t y) {
  if (points == nullptr || nb < 3) return false;
  // Coordinates doubled, so that the pixel centre (2x + 1, 2y + 1) never lies on a vertex row.
  const std::int64_t px = 2 * static_cast<std::int64_t>(x) + 1;
  const std::int64_t py = 2 * static_cast<std::int64_t>(y) + 1;
  int enroulement = 0;
  for (int i = 0; i < nb; ++i) {
    const TPointImage& a = points[i];
    const TPointImage& b = points[(i + 1) % nb];
    const std::int64_t ax = 2 * static_cast<std::int64_t>(a.X);
    const std::int64_t ay = 2 * static_cast<std::int64_t>(a.Y);
    const std::int64_t bx = 2 * static_cast<std::int64_t>(b.X);
    const std::int64_t by = 2 * static_cast<std::int64_t>(b.Y);
    const std::int64_t cote = (bx - ax) * (py - ay) - (px - ax) * (by - ay);
    if (ay <= py) {
      if (by > py && cote > 0) ++enroulement;
    } else if (by <= py && cote < 0) {
      --enroulement;
    }
  }
  return enroulement != 0;
}

bool PointDansZones(const TZonesMouvement& zones, std::int32_t x, std::int32_t y,
                    std::int32_t hauteur, std::int32_t largeur) {
  if (!zones.ZonesActives) return true;
  for (int z = 0; z < kNbZones; ++z) {
    if (!zones.ZoneActive[z]) continue;
    // The count is bounded before use because it indexes arrays of kNbMaxPointsZone entries.
    const int nb = std::clamp(zones.NbPointsZone[z], 0, kNbMaxPointsZone);
    TPointImage pixels[kNbMaxPointsZone];
    for (int k = 0; k < nb; ++k) {
      // The 64-bit product cannot overflow; 33 percent of a width of 352 gives 11616 / 100 = 116.
      pixels[k].X = static_cast<std::int32_t>(static_cast<std::int64_t>(zones.PointsZone[z][k].X) *
                                              largeur / 100);
      pixels[k].Y = static_cast<std::int32_t>(static_cast<std::int64_t>(zones.PointsZone[z][k].Y) *
                                              hauteur / 100);
    }
    if (nb < 3) continue;  // no region can be built
    if (PointDansPolygone(pixels, nb, x, y)) return !zones.ZoneExclusion;
  }
  // No active zone holds the point: it is dropped in inclusion mode, even if no zone was usable,
  // and kept in exclusion mode.
  return zones.ZoneExclusion;
}

std::string CheminImageMouvement(const std::string& repDonnees, const char* nomCamera) {
  // The longest result is 200 + 3 + 30 + 4 = 237 characters, which fits with its terminating zero.
  char chemin[300];
  // The label is cleaned as a file name: a separator in it must not lead outside the folder.
  std::snprintf(chemin, sizeof chemin, "%.200s/__%.30s.bmp", repDonnees.c_str(),
                NomFichierValide(nomCamera != nullptr ? nomCamera : "").c_str());
  return chemin;
}

namespace {

TZonesMouvement CopieZones(const TH_RecupVideo& acq) {
  TZonesMouvement z;
  for (int i = 0; i < kNbZones; ++i) {
    z.NbPointsZone[i] = acq.NbPointsZone[i];
    z.ZoneActive[i] = acq.ZoneActive[i] != 0;
    for (int k = 0; k < kNbMaxPointsZone; ++k) z.PointsZone[i][k] = acq.PointsZone[i][k];
  }
  z.ZoneExclusion = acq.ZoneExclusion != 0;
  z.ZonesActives = acq.ZonesActives != 0;
  return z;
}

}  // namespace

bool TH_analyse::PointDansZones(std::int32_t x, std::int32_t y, std::int32_t hauteur,
                                std::int32_t largeur) {
  TH_RecupVideo* acq = Acquisition();
  if (acq == nullptr) return true;
  TZonesMouvement zones;
  // Without the lock the zones cannot be read, so the point is kept.
  if (VerrouCamera(NoCamera) != 0) return true;
  zones = CopieZones(*acq);
  LibereCamera(NoCamera);
  return ::PointDansZones(zones, x, y, hauteur, largeur);
}

void TH_analyse::EtapeMouvement(const TBlobs& blobs, std::int32_t hauteur, std::int32_t largeur) {
  TH_RecupVideo* acq = Acquisition();
  if (acq == nullptr) return;
  const int nb = std::clamp(blobs.Nombre, 0, kNbMaxBlobs);
  TZonesMouvement zones;
  bool zonesLues = false;
  if (VerrouCamera(NoCamera) == 0) {
    // Every blob is shown, those outside the regions too.
    ReperesDetection.Nombre = nb;
    ReperesDetection.Hauteur = hauteur;
    ReperesDetection.Largeur = largeur;
    for (int i = 0; i < nb; ++i) {
      ReperesDetection.X[i] = blobs.X[i];
      ReperesDetection.Y[i] = blobs.Y[i];
    }
    zones = CopieZones(*acq);
    zonesLues = true;
    LibereCamera(NoCamera);
  }
  if (!zonesLues) return;

  int gardes = 0;
  for (int i = 0; i < nb; ++i) {
    if (::PointDansZones(zones, blobs.X[i], blobs.Y[i], hauteur, largeur)) ++gardes;
  }

  if (gardes > 0) {
    const std::int32_t maintenant = MaintenantSecondes();
    const std::int32_t ecoule = maintenant - DerniereAlarme;
    // A clock set back counts as elapsed, so that the file is not held back until it catches up.
    if (ecoule >= DelaisMoteur.DelaisAnalyse.DelaiAlarme || ecoule < 0) {
      if (Reglages.Compression == kCompressionMjpeg) {
        ConstruitEnteteBMP(ImageDecodee.get(), hauteur, largeur);
      }
      const std::string chemin = CheminImageMouvement(Dossiers.RepDonnees, Reglages.NomCamera);
      if (std::FILE* f = std::fopen(chemin.c_str(), "w+b")) {
        if (TailleDecodee > 0) {
          std::fwrite(ImageDecodee.get(), 1, static_cast<std::size_t>(TailleDecodee), f);
        }
        std::fclose(f);
      }
      // Set even when the file could not be opened, so the next try waits for the delay again.
      DerniereAlarme = maintenant;
    }
  } else {
    // Also reached with an empty blob list.
    acq->MouvementDetecte = 0;
  }
}
