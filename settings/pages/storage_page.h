// The storage page of the settings program (tree node RECORDER/STOCKAGE): the storage fields
// of the recorder record: the storage root folder, the free-disk alert threshold, the default
// number of days recordings are kept, the FTP pooling folder, the forced export folder, an
// annual closure period (counted as Sundays by the recording service) and two options other
// pages read (on-the-fly MP4 encoding, simplified MP4 motion detection).
//
// The page follows the settings page protocol (ChargeSaisie, ValideSaisie, MajEtatSaisie,
// Modifie); folders are kept in lower case. A folder that does not exist is accepted as
// typed: the page neither creates nor checks it.
//
// Everything runs on the main thread; the record is edited in place.
#pragma once

#include <cstdint>
#include <string>

#include "platform/datetime/datetime.h"
#include "settings/pages/recorder_pages_common.h"

struct TTextesPage;

class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;

class TFormStockage;

const TTextesPage* TextesPageStockage();

class TFormStockage : public TPageEnregistreurBase {
  Q_OBJECT

 public:
  TFormStockage(QWidget* owner, TServicesPagesEnregistreur services);
  ~TFormStockage() override;

  // --- Controls (object names are the control names) ---
  QGroupBox* GroupeStockage;
  QLabel* LabelRep;
  QLineEdit* EditRep;
  TQSBouton* BtnSelRep;
  QLabel* LabelDisqueMin;
  TSpinEdit* SpinDisqueMin;
  QLabel* LabelJoursStockDefaut;
  TSpinEdit* SpinJoursStockDefaut;
  QLabel* LabelAsterisque;  // "(*)"
  QLabel* LabelLoi;         // the legal note on the days kept
  QCheckBox* cbEncodeVolee;
  QCheckBox* cbDetectionSimplifiee;

  QGroupBox* GroupeFtp;
  QLabel* LabelRepPoolingFtp;
  QLineEdit* EditRepPoolingFtp;
  TQSBouton* QSBouton1;

  QGroupBox* GroupeExport;
  QCheckBox* cbForceRepExport;
  QLineEdit* EditRepExport;
  TQSBouton* QSBouton2;

  QGroupBox* GroupeFermeture;
  QCheckBox* cbFermetureAnnuelle;
  QLabel* LabelDu;
  QDateEdit* DateDeb;
  QLabel* LabelAu;
  QDateEdit* DateFin;
  QLabel* LabelDimanches;

  // --- Page state ---
  std::int32_t IdEnregistreur = 0;  // set by the dispatcher
  int IndexEnreg = -1;
  std::uint8_t Modifie = 0;
  // The pickers' date-times: the day shown and the time of day it was given with (a picked
  // day keeps the time).
  plat::dt::TDateTime ValeurDateDeb = 0;
  plat::dt::TDateTime ValeurDateFin = 0;
  // The dates the pickers showed at load (today's for a record without a closure period):
  // what the pickers are compared with while the record holds no period.
  plat::dt::TDateTime DateDebChargee = 0;
  plat::dt::TDateTime DateFinChargee = 0;

  // --- Page protocol ---
  bool ChargeSaisie();
  bool ValideSaisie(bool bDemande);
  void MajEtatSaisie();
  void ButtonOkClick();
  void ButtonCancelClick();
  void AppliqueLangue();

  // The three folder choices.
  void BtnSelRepClick();
  void QSBouton1Click();
  void QSBouton2Click();
  // Gives a picker a date-time (shown as its day).
  void FixeDate(QDateEdit* picker, plat::dt::TDateTime valeur);

 protected:
  void FormCreate() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TServicesPagesEnregistreur services_;
  void CreeControles();
  void ChoisitRepertoire(QLineEdit* edit);
  void DateChoisie(QDateEdit* picker);
};
