/*
 * Detects a blob crossing a door's barrier in the forbidden direction. The analysis reaches
 * EtapePortes through a pointer; it recomputes the barrier lines when the settings or the picture
 * size have changed, publishes the blobs as markers and has TestePortes compare the blob nearest
 * to each examined door with the two positions kept from earlier pictures. A crossing goes to the
 * history and sets the alarm state. Settings are copied under the camera lock, so that the
 * geometry is worked out without holding it.
 */
#include "settings/engine/doors.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "suite/history.h"
#include "settings/engine/engine_globals.h"
#include "settings/engine/th_analyse.h"
#include "settings/engine/th_recup_video.h"

namespace {

// Holds the camera lock for a scope. Taking it can fail, so a caller must test Tenu() before
// touching shared data; the destructor releases only a lock that was obtained.
class Verrou {
 public:
  explicit Verrou(std::int32_t slot) : slot_(slot), tenu_(VerrouCamera(slot) == 0) {}
  ~Verrou() {
    if (tenu_) LibereCamera(slot_);
  }
  Verrou(const Verrou&) = delete;
  Verrou& operator=(const Verrou&) = delete;
  bool Tenu() const { return tenu_; }

 private:
  std::int32_t slot_;
  bool tenu_;
};

// Door settings that the page writes under the data lock, copied for one call.
struct TReglagesPortes {
  bool AnalyseSensInterdit = false;
  bool PorteActive[kNbPortes] = {};
  std::int32_t TypePorte[kNbPortes] = {};
  TPointImage PointsPorte[kNbPortes][3] = {};
  char NomCamera[31] = {};

  // Type 3 is the one door type handled here; the global switch and the door's own flag must be on
  // as well.
  bool Examinee(int d) const { return AnalyseSensInterdit && PorteActive[d] && TypePorte[d] == 3; }
};

bool LitReglages(TH_analyse& a, TH_RecupVideo& acq, TReglagesPortes& r) {
  Verrou verrou(a.NoCamera);
  // On failure r keeps its defaults, and the callers then leave lines and tracks as they are.
  if (!verrou.Tenu()) return false;
  r.AnalyseSensInterdit = acq.AnalyseSensInterdit != 0;
  for (int d = 0; d < kNbPortes; ++d) {
    r.PorteActive[d] = acq.PorteActive[d] != 0;
    r.TypePorte[d] = acq.TypePorte[d];
    for (int k = 0; k < 3; ++k) r.PointsPorte[d][k] = acq.PointsPorte[d][k];
  }
  // Copies 30 bytes at most, so the last byte stays zero from the initialiser and the name is
  // always terminated.
  std::memcpy(r.NomCamera, acq.NomCamera, sizeof r.NomCamera - 1);
  return true;
}

// Percent to reduced pixels, truncating; wide enough for any stored value.
std::int32_t Echelle(std::int32_t pourcent, std::int32_t cote) {
  // The product is formed in 64 bits so that it cannot overflow before the division: 33 % of 352
  // gives 11616 / 100 = 116.
  const std::int64_t v = static_cast<std::int64_t>(pourcent) * cote / 100;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

bool Entre(std::int32_t v, std::int32_t bas, std::int32_t haut) {
  return v >= bas && v <= haut;
}

TH_analyse::TBasePortes Base(const TReglagesPortes& r, std::int32_t hauteur, std::int32_t largeur) {
  TH_analyse::TBasePortes b;
  b.Hauteur = hauteur;
  b.Largeur = largeur;
  for (int d = 0; d < kNbPortes; ++d) {
    b.Examinee[d] = r.Examinee(d);
    if (!b.Examinee[d]) continue;
    for (int k = 0; k < 3; ++k) b.Points[d][k] = r.PointsPorte[d][k];
  }
  return b;
}

// The third point counts as much as the two barrier points, since it decides which side is
// forbidden.
bool MemeBase(const TH_analyse::TBasePortes& a, const TH_analyse::TBasePortes& b) {
  if (a.Hauteur != b.Hauteur || a.Largeur != b.Largeur) return false;
  for (int d = 0; d < kNbPortes; ++d) {
    if (a.Examinee[d] != b.Examinee[d]) return false;
    for (int k = 0; k < 3; ++k)
      if (a.Points[d][k].X != b.Points[d][k].X || a.Points[d][k].Y != b.Points[d][k].Y)
        return false;
  }
  return true;
}

void CalculeDepuis(TH_RecupVideo& acq, const TReglagesPortes& r, std::int32_t hauteur,
                   std::int32_t largeur) {
  for (int d = 0; d < kNbPortes; ++d) {
    // Positions followed against the old line mean nothing for the new one, so each computation
    // starts the tracks again from zero.
    acq.XCourant[d] = acq.YCourant[d] = acq.XPrecedent[d] = acq.YPrecedent[d] = 0;
    acq.PentePorte[d] = 0.0;
    acq.OrdonneePorte[d] = 0.0;
    if (!r.Examinee(d)) {
      acq.ModePorte[d] = 0;
      continue;
    }
    const std::int32_t x0 = Echelle(r.PointsPorte[d][0].X, largeur);
    const std::int32_t y0 = Echelle(r.PointsPorte[d][0].Y, hauteur);
    const std::int32_t x1 = Echelle(r.PointsPorte[d][1].X, largeur);
    const std::int32_t y1 = Echelle(r.PointsPorte[d][1].Y, hauteur);
    const std::int32_t x2 = Echelle(r.PointsPorte[d][2].X, largeur);
    const std::int32_t y2 = Echelle(r.PointsPorte[d][2].Y, hauteur);
    // The test is on scaled pixels, not on percentages: 50 % and 51 % of a width of 40 both give
    // 20. Such a barrier would otherwise divide by zero below.
    if (x0 == x1) {
      // Vertical barrier: no slope, the line is x = x0.
      acq.PentePorte[d] = x0;
      // Mode 1 forbids passing towards greater X, mode 2 towards smaller X. A third point exactly
      // on the line gives mode 2.
      acq.ModePorte[d] = x2 > x0 ? 1 : 2;
    } else {
      // Points (20,40) and (60,80) give slope 1 and ordinate 20. A third point at (40,100) lies
      // beyond the line's Y of 60, hence mode 3; otherwise mode 4.
      const double pente = static_cast<double>(y0 - y1) / static_cast<double>(x0 - x1);
      const double ordonnee = y0 - x0 * pente;
      acq.PentePorte[d] = pente;
      acq.OrdonneePorte[d] = ordonnee;
      acq.ModePorte[d] = y2 > pente * x2 + ordonnee ? 3 : 4;
    }
  }
}

}  // namespace

void CalculePortes(TH_analyse& a, std::int32_t hauteur, std::int32_t largeur) {
  TH_RecupVideo* acq = a.Acquisition();
  if (acq == nullptr) return;
  TReglagesPortes r;
  if (!LitReglages(a, *acq, r)) return;
  CalculeDepuis(*acq, r, hauteur, largeur);
  a.BasePortes = Base(r, hauteur, largeur);
}

// Measures to the endless line, not to the door's segment; the caller checks the extent
// afterwards. In modes 1 and 2 pente holds the barrier's X, so the distance is horizontal. With
// slope 1 and ordinate 20, blob (40,70) is at 10 / 1.414, about 7.07. The first of equally near
// blobs wins, and (0,0) means that none was found.
TPointImage BlobLePlusProche(std::int32_t mode, double pente, double ordonnee, std::int32_t nbBlobs,
                             const std::int32_t* x, const std::int32_t* y) {
  TPointImage resultat{0, 0};
  if (x == nullptr || y == nullptr) return resultat;
  const std::int32_t n = std::clamp(nbBlobs, 0, kNbMaxBlobs);
  double meilleure = 100000.0;
  for (std::int32_t i = 0; i < n; ++i) {
    const double distance = mode == 1 || mode == 2 ? std::fabs(x[i] - pente)
                                                   : std::fabs(pente * x[i] - y[i] + ordonnee) /
                                                         std::sqrt(pente * pente + 1.0);
    if (distance < meilleure) {
      meilleure = distance;
      resultat = {x[i], y[i]};
    }
  }
  return resultat;
}

bool TestePortes(TH_analyse& a, const std::int32_t* x, const std::int32_t* y, std::int32_t nbBlobs,
                 std::int32_t hauteur, std::int32_t largeur) {
  TH_RecupVideo* acq = a.Acquisition();
  if (acq == nullptr) return false;
  TReglagesPortes r;
  if (!LitReglages(a, *acq, r)) return false;
  {
    Verrou verrou(a.NoCamera);
    if (verrou.Tenu()) {
      // The blob markers that EtapePortes has just stored give way to the positions followed at
      // the doors.
      a.ReperesDetection.Nombre = 0;
      a.ReperesDetection.Hauteur = hauteur;
      a.ReperesDetection.Largeur = largeur;
    }
  }
  for (int d = 0; d < kNbPortes; ++d) {
    if (!r.Examinee(d)) continue;
    const std::int32_t bx0 = Echelle(r.PointsPorte[d][0].X, largeur);
    const std::int32_t by0 = Echelle(r.PointsPorte[d][0].Y, hauteur);
    const std::int32_t bx1 = Echelle(r.PointsPorte[d][1].X, largeur);
    const std::int32_t by1 = Echelle(r.PointsPorte[d][1].Y, hauteur);
    const std::int32_t xmin = std::min(bx0, bx1);
    const std::int32_t xmax = std::max(bx0, bx1);
    const std::int32_t ymin = std::min(by0, by1);
    const std::int32_t ymax = std::max(by0, by1);

    const std::int32_t mode = acq->ModePorte[d];
    const double a1 = acq->PentePorte[d];
    const double b1 = acq->OrdonneePorte[d];
    const TPointImage n = BlobLePlusProche(mode, a1, b1, nbBlobs, x, y);
    const TPointImage c{acq->XCourant[d], acq->YCourant[d]};
    const TPointImage p{acq->XPrecedent[d], acq->YPrecedent[d]};
    {
      Verrou verrou(a.NoCamera);
      TReperes& rep = a.ReperesDetection;
      // Three markers are added per door, so the count goes 0, 3, 6, 9: a door is accepted at 6
      // and fills indexes 6 to 8, and later doors add none.
      if (verrou.Tenu() && rep.Nombre >= 0 && rep.Nombre < 7) {
        for (const TPointImage& q : {n, c, p}) {
          rep.X[rep.Nombre] = q.X;
          rep.Y[rep.Nombre] = q.Y;
          ++rep.Nombre;
        }
      }
    }
    auto ligne = [&](std::int32_t vx) { return a1 * vx + b1; };
    bool passage = false;
    // p, c and n are the older, last and new positions. A passage needs p and c in order towards
    // the barrier, c not yet past it and n strictly beyond, all three within the door's extent
    // along the other axis. In mode 1 with the barrier at X = 50, the X values 40, 45, 55 pass.
    switch (mode) {
      case 1:
        passage = Entre(c.Y, ymin, ymax) && Entre(p.Y, ymin, ymax) && Entre(n.Y, ymin, ymax) &&
                  p.X <= c.X && c.X <= a1 && a1 < n.X;
        break;
      case 2:
        passage = Entre(c.Y, ymin, ymax) && Entre(p.Y, ymin, ymax) && Entre(n.Y, ymin, ymax) &&
                  p.X >= c.X && c.X >= a1 && a1 > n.X;
        break;
      // Sloping barriers compare Y with the line's height at each blob's own X. With slope 1 and
      // ordinate 20, (38,50), (40,55), (42,70) is a passage: 55 is under 60 and 70 is over 62.
      case 3:
        passage = Entre(c.X, xmin, xmax) && Entre(p.X, xmin, xmax) && Entre(n.X, xmin, xmax) &&
                  p.Y <= c.Y && c.Y <= ligne(c.X) && n.Y > ligne(n.X);
        break;
      case 4:
        passage = Entre(c.X, xmin, xmax) && Entre(p.X, xmin, xmax) && Entre(n.X, xmin, xmax) &&
                  p.Y >= c.Y && c.Y >= ligne(c.X) && n.Y < ligne(n.X);
        break;
      default:
        break;
    }
    // (0,0) stands for no blob, so the track is kept until one is found. c and p are copies taken
    // before this shift, and the shift comes before the return below, so a reported crossing is
    // already part of the track.
    if (n.X != 0 || n.Y != 0) {
      acq->XPrecedent[d] = c.X;
      acq->YPrecedent[d] = c.Y;
      acq->XCourant[d] = n.X;
      acq->YCourant[d] = n.Y;
    }
    if (passage) {
      char libelle[40];
      std::snprintf(libelle, sizeof libelle, "Sens interdit porte %d", d + 1);
      EcritHistorique(libelle, 'E', "", 1, r.NomCamera, "");
      // The first crossing ends the call; the doors after it are neither tested nor moved on for
      // this picture.
      return true;
    }
  }
  return false;
}

void EtapePortes(TH_analyse& a, const TBlobs& blobs, std::int32_t hauteur, std::int32_t largeur) {
  if (hauteur > 0 && largeur > 0) {
    // The lines follow the doors as they are now: the page's edits, another camera's doors or
    // another picture size make them be computed again (which restarts the following).
    TH_RecupVideo* acq = a.Acquisition();
    TReglagesPortes r;
    if (acq != nullptr && LitReglages(a, *acq, r)) {
      const TH_analyse::TBasePortes base = Base(r, hauteur, largeur);
      // The flag is tested first because BasePortes means nothing until a first computation.
      // Recomputing only on a change matters, as it clears the tracks that a crossing is judged
      // from.
      if (!a.PortesCalculees || !MemeBase(base, a.BasePortes)) {
        CalculeDepuis(*acq, r, hauteur, largeur);
        a.BasePortes = base;
        a.PortesCalculees = true;
      }
    }
  }
  const std::int32_t n = std::clamp(blobs.Nombre, 0, kNbMaxBlobs);
  {
    Verrou verrou(a.NoCamera);
    if (verrou.Tenu()) {
      // Stored even when it is zero, so that markers of an earlier picture do not remain.
      a.ReperesDetection.Nombre = n;
      if (n > 0) {
        a.ReperesDetection.Hauteur = hauteur;
        a.ReperesDetection.Largeur = largeur;
        for (std::int32_t i = 0; i < n; ++i) {
          a.ReperesDetection.X[i] = blobs.X[i];
          a.ReperesDetection.Y[i] = blobs.Y[i];
        }
      }
    }
  }
  // Without blobs the doors are not tested, and their tracks wait unchanged for the next picture
  // that has some.
  if (n <= 0) return;
  const bool passage = TestePortes(a, blobs.X, blobs.Y, n, hauteur, largeur);
  {
    Verrou verrou(a.NoCamera);
    if (verrou.Tenu()) a.SensInterdit = passage;
  }
  if (passage) {
    const std::int32_t maintenant = MaintenantSecondes();
    // Crossings less than two seconds after the recorded time do not move it: at seconds 100, 101
    // and 102 it becomes 100, stays 100, then becomes 102.
    const std::int32_t ecoule = maintenant - a.DerniereAlarme;
    // A clock set back must not hold the alarm time back for good.
    if (ecoule >= 2 || ecoule < 0) a.DerniereAlarme = maintenant;
  }
}

void InstallePortes() {
  EtapesAnalyse.EtapePortes = &EtapePortes;
}
