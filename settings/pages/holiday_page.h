// The public holidays page of the settings program: the whole holiday table at once, 20
// dates of a day and a month without a year, so that each one recurs every year. On these
// dates the recording service applies the Sunday row of the weekly schedules.
//
// The page follows the settings page protocol: the dispatcher creates it once in the main
// window's page panel and loads it (ChargeSaisie; the page needs no record id); every change
// recomputes the modified state (MajEtatSaisie), which shows Ok and Annuler; ValideSaisie
// refuses impossible dates (30 February, 31 April...), asks when told to, and stores the 20
// entries. Everything runs on the main thread.
#pragma once

#include <cstdint>

#include "settings/pages/alarm_pages_common.h"

struct TTextesPage;
class QComboBox;
class QLabel;

class TFormFerie;

// The French texts of the language ids the holiday page uses (registered by its constructor).
const TTextesPage* TextesPageFerie();

inline constexpr int kNbLignesFeries = 20;

class TFormFerie : public pages_alarmes::TPageAlarmes {
  Q_OBJECT

 public:
  explicit TFormFerie(QWidget* owner);

  // --- Controls (object names are the control names; entry n is index n - 1) ---
  QLabel* LabelFeries;
  QLabel* LabelFerie[kNbLignesFeries];       // "LabelFerie1".."LabelFerie20"
  QComboBox* ComboBoxJour[kNbLignesFeries];  // "ComboBoxJour1".. : "1".."31"
  QComboBox* ComboBoxMois[kNbLignesFeries];  // "ComboBoxMois1".. : no date, then the months

  std::uint8_t Modifie = 0;

  // --- Page protocol ---
  bool ChargeSaisie();
  bool ValideSaisie(bool bDemande);
  void MajEtatSaisie();
  bool VerifieSaisie();
  void ButtonOkClick();
  void ButtonCancelClick();
  // Language texts: caption, title, explanation, row titles, month names.
  void AppliqueLangue();

 protected:
  void FormCreate() override;

 private:
  void RemplitMois(QComboBox* liste);
};
