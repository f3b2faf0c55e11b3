// The preset tour page of a pan-tilt-zoom camera: one of the camera's four tours, which visits
// its presets 1..16 in turn and stays on each for a dwell time in seconds (0 leaves the preset
// out of the tour). The page edits the sixteen dwell times of one tour, each captioned with
// the camera's name for that preset.
//
// The page follows the settings page protocol (ChargeSaisie, ValideSaisie, MajEtatSaisie,
// Modifie, FormRonde / FormRondeOuverte). The dispatcher sets the camera id and the tour
// index (0..3) before each load; one page object serves every tour node. Its Ok asks for
// confirmation like the validation of all pages does.
#pragma once

#include <cstdint>
#include <string>

#include "settings/pages/page_frame.h"

class QLabel;
class QSpinBox;
struct TTextesPage;

class TFormRonde;

inline constexpr int kNbPresetsRonde = 16;
inline constexpr int kNbRondes = 4;

// The French texts of the language ids the tour page uses.
const TTextesPage* TextesPageRonde();

class TFormRonde : public TPageSaisie {
  Q_OBJECT

 public:
  explicit TFormRonde(QWidget* owner);

  // --- Controls (object names are the control names) ---
  QLabel* LabelRonde;  // "(<Ronde> n)"
  QLabel* LabelAide;
  // "LabelPreset1".."LabelPreset16" and "EditPreset1".."EditPreset16" are found by name.

  // --- Page state ---
  std::int32_t IdCamera = 0;     // set by the dispatcher
  std::int32_t NumeroRonde = 0;  // tour index 0..3, set by the dispatcher
  int IndexCam = -1;
  std::uint8_t Modifie = 0;

  bool ChargeSaisie();
  bool ValideSaisie(bool bDemande);
  void MajEtatSaisie();
  // Brings every spin edit into 0..255; false when a spin edit is missing (after the box).
  bool ControleSaisie();
  void ButtonOkClick();
  void ButtonCancelClick();
  void AppliqueLangue();

  // The spin edit of preset p (1..16), null when the page has none of that name.
  QSpinBox* EditPreset(int p) const;
  QLabel* LabelPreset(int p) const;

 protected:
  void FormCreate() override;
  void FormClose(plat::CloseAction& action) override;

 private:
  // The stored dwell time of preset p (1..16) in the page's tour.
  std::uint8_t& Pause(int p) const;
  int Ronde() const;
};
