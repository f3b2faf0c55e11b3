// The wrong-way detection page of a camera: detection on or off, sensitivity and threshold
// of the crossing detection, and up to four doors drawn on the live preview, each a virtual
// barrier of two points and a third point on the side towards which crossing is forbidden.
//
// While the page is open the preview analysis runs the wrong-way analysis only, with the
// page's sliders and doors pushed at every change. The page paints its doors over the
// preview, with the objects the analysis follows (objects 1 to 4 in the doors' colours,
// further ones in black), and shows its red indicator while the analysis reports a
// crossing. While no door is being drawn, a checked door with fewer than 3 points is
// dropped from the working copy.
//
// The page follows the settings page protocol (ChargeSaisie, ValideSaisie, MajEtatSaisie,
// Modifie, FormCirculation / FormCirculationOuverte); every activation reloads it.
#pragma once

#include <cstdint>

#include "settings/engine/th_analyse.h"
#include "settings/pages/contour_drawing.h"

class QCheckBox;
struct TTextesPage;

// The French texts of the language ids the wrong-way page uses.
const TTextesPage* TextesPageCirculation();

class TFormCirculation : public TFormContours {
  Q_OBJECT

 public:
  explicit TFormCirculation(QWidget* owner);
  ~TFormCirculation() override;

  // --- Controls (object names are the control names) ---
  QLabel* LabelLibelle = nullptr;  // the camera's label
  TPanel* Panel1 = nullptr;        // holds ImageFeedback
  QCheckBox* cbAlSensInterdit = nullptr;
  TPanel* PanelAsterisque = nullptr;
  QLabel* LabelAide = nullptr;

  // --- Page protocol ---
  bool ChargeSaisie() override;
  bool ValideSaisie(bool bDemande) override;
  void MajEtatSaisie() override;
  void AppliqueParametresAnalyse();
  void AppliqueLangue();

  void cbAlSensInterditClick();
  void PotarChange();
  void AfficheModeTrace() override;
  void EffaceRegions() override;

  // Results of the last overlay step: the followed objects (pixels of the displayed picture)
  // and the crossing flag.
  int NbSuivis = 0;
  QPoint Suivis[kNbMaxBlobs];
  bool SensInterdit = false;

 protected:
  void FormCreate() override;
  void FormDestroy() override;
  void FormActivate() override;
  void LitResultats() override;
  void PeintResultats(QPainter& peintre, QSize taille) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreeControles();
  bool Stocke() override;
  // The doors of the working copy into the preview analysis (under the data lock, which the
  // caller holds): the in-use flags, and the count and points of each checked door.
  void CopiePortes(TH_RecupVideo& acq) const;
};
