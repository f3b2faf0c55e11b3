/*
 * Turns the blob list of one analysis pass into camera requests and carries the tracking from one
 * pass to the next. InstalleTracking hooks EtapeAnalyse into the analysis steps; that adapter
 * finds the acquisition object and does nothing when there is none. EtapeTracking then follows one
 * of two paths, blobs present or blobs gone, and its memory between passes is TrackingEnCours,
 * DebutTracking and NiveauZoom.
 */
#include "settings/engine/tracking.h"

#include <algorithm>
#include <cstdint>

#include "settings/engine/engine_globals.h"
#include "settings/engine/ptz_requests.h"
#include "settings/engine/th_recup_video.h"

namespace {

// The sender builds nothing for family 0 or a code beyond the last family.
bool FamillePtzValide(std::int32_t famille) {
  return famille >= 1 && famille <= kPtzIvs;
}

void EtapeAnalyse(TH_analyse& a, const TBlobs& blobs, std::int32_t hauteur, std::int32_t largeur) {
  TH_RecupVideo* acq = a.Acquisition();
  if (acq != nullptr) EtapeTracking(*acq, blobs, hauteur, largeur);
}

}  // namespace

std::int32_t BlobLePlusCentral(const TBlobs& blobs, std::int32_t hauteur, std::int32_t largeur) {
  const std::int64_t cx = largeur / 2;
  const std::int64_t cy = hauteur / 2;
  // The search starts from the corner distance and needs a strictly smaller one. For 320 x 240 the
  // start is 160² + 120² = 40000, and a blob at (200, 150) wins with 40² + 30² = 2500.
  std::int64_t meilleure = cx * cx + cy * cy;
  std::int32_t indice = 0;
  const std::int32_t nombre = std::clamp(blobs.Nombre, 0, kNbMaxBlobs);
  for (std::int32_t i = 0; i < nombre; ++i) {
    const std::int64_t dx = std::int64_t{blobs.X[i]} - cx;
    const std::int64_t dy = std::int64_t{blobs.Y[i]} - cy;
    const std::int64_t d = dx * dx + dy * dy;
    if (d < meilleure) {
      meilleure = d;
      indice = i;
    }
  }
  return indice;
}

void EtapeTracking(TH_RecupVideo& acq, const TBlobs& blobs, std::int32_t hauteur,
                   std::int32_t largeur) {
  if (!acq.Tracking) return;
  const std::int32_t nombre = std::clamp(blobs.Nombre, 0, kNbMaxBlobs);

  if (nombre > 0) {
    // The model fields and the tracking settings are written under the data lock.
    const bool tenu = VerrouCamera(acq.NoCamera) == 0;
    // The family is judged with the lock held; leaving here keeps the analysis unpaused.
    if (tenu && !FamillePtzValide(acq.FamillePtz)) {
      LibereCamera(acq.NoCamera);
      return;
    }
    const std::int32_t i = BlobLePlusCentral(blobs, hauteur, largeur);
    const std::int32_t maintenant = MaintenantSecondes();
    acq.DebutPause = maintenant;
    acq.PauseTracking = 1;
    acq.TrackingEnCours = 1;
    acq.DebutTracking = maintenant;
    if (!tenu) return;  // the hints stay set; the requests wait for the next blob
    acq.CibleX = blobs.X[i];
    acq.CibleY = blobs.Y[i];
    acq.CibleHauteur = hauteur;
    acq.CibleLargeur = largeur;
    acq.DemandeCible = 1;
    // Zoom rises by two and falls by one: with ZoomTracking 3, two passes with blobs give 2 then
    // 4. After the quiet period four passes bring it back to 0 and a fifth posts the preset.
    if (acq.NiveauZoom < acq.ZoomTracking) {
      acq.DemandeZoomPlus = 1;
      acq.NiveauZoom += 2;
    }
    LibereCamera(acq.NoCamera);
    return;
  }

  if (!acq.TrackingEnCours) return;
  if (VerrouCamera(acq.NoCamera) != 0) return;
  if (!FamillePtzValide(acq.FamillePtz)) {
    LibereCamera(acq.NoCamera);
    return;
  }
  const std::int32_t maintenant = MaintenantSecondes();
  const std::int64_t ecoule = std::int64_t{maintenant} - acq.DebutTracking;
  if (ecoule < 0) {
    // The calendar clock went back: the quiet period starts again from now.
    acq.DebutTracking = maintenant;
  } else if (ecoule > acq.DureeTracking) {
    if (acq.NiveauZoom > 0) {
      acq.DemandeZoomMoins = 1;
      acq.NiveauZoom -= 1;
    } else {
      acq.TrackingEnCours = 0;
      acq.IndicePreset = 1;
      acq.DelaiRetourPreset = 0;
      acq.DemandePreset = 1;
    }
  }
  LibereCamera(acq.NoCamera);
}

void InstalleTracking() {
  EtapesAnalyse.EtapeTracking = &EtapeAnalyse;
}
