// The camera pan-tilt-zoom schedule page ("Planning de rondes"): one weekly timetable of a
// camera in which each quarter-hour names the position the recording service holds: one of
// the camera's 16 presets (values 1..16), one of its 4 preset tours (17..20), or nothing.
//
// The page follows the settings page protocol; the weekly editor is TEditeurPlanning with
// one row of 15 pixels per day. Everything runs on the main thread.
#pragma once

#include <cstdint>
#include <string>

#include "suite/records/camera.h"
#include "settings/pages/page_frame.h"

class QComboBox;
class QLabel;
class TEditeurPlanning;
class TGrilleJour;
struct TTextesPage;

class TFormPlanningPtz;

const TTextesPage* TextesPagePlanningPtz();

// Colour of a cell value (0x00BBGGRR; 0 = the grid's background).
std::int32_t CouleurPlanningPtz(std::uint8_t valeur);

class TFormPlanningPtz : public TPageSaisie {
  Q_OBJECT

 public:
  explicit TFormPlanningPtz(QWidget* owner);

  // --- Controls (object names are the control names) ---
  TEditeurPlanning* Editeur;  // its selection panel is "PanelSelection2"
  TPanel* PanelSelection;     // the preset or tour to write
  QLabel* LabelNbImage;
  QComboBox* NbImage;
  QLabel* Preset;  // value bubble

  // --- Page state ---
  std::int32_t IdCamera = 0;  // set by the dispatcher
  int IndexCam = -1;
  TPlanningSemaine* PlanningEdite;  // the editor's row
  std::string TextesCellules[20];   // "1".."16", then "1".."4"
  std::uint8_t Modifie = 0;

  bool ChargeSaisie();
  bool ValideSaisie(bool bDemande);
  void MajEtatSaisie();
  bool ControleSaisie() { return true; }
  void ButtonOkClick();
  void ButtonCancelClick();
  void AppliqueLangue();
  void FormActivate();

 protected:
  void FormCreate() override;
  void FormShow() override;
  void FormClose(plat::CloseAction& action) override;
  void FormResize() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void RemplitChoix();
  void BulleValeur(TGrilleJour* grille, int x, int y);
};
