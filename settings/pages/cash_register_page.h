// The cash-register page: one register record (label, register code, model, automatic
// opening of the ticket window) and the cameras that show its tickets, within the model's
// camera limit and at most 5 registers per camera. Codes are unique; labels are unique
// without regard to case; registers of different models on one recorder are confirmed.
#pragma once

#include "settings/pages/linked_cameras_page.h"

struct TTextesPage;

class QCheckBox;
class QComboBox;
class QSpinBox;
class TFormCaisse;

// The French texts of the language ids the page uses (registered by its constructor).
const TTextesPage* TextesPageCaisse();

class TFormCaisse : public TFormCamerasLiees {
 public:
  explicit TFormCaisse(QWidget* owner);

  QLabel* LabelNumero;
  QSpinBox* SpinNumero;  // 1..999999
  QLabel* LabelModeles;
  QComboBox* LstModeles;  // sorted; each entry carries its model code
  QCheckBox* cbFlagOuverture;

  void Initialise();
  int IndexModele(std::int32_t modele) const;
  // The selected model's code, 0 when none is selected.
  std::int32_t ModeleChoisi() const;
  // min(10, cameras per register of the selected model).
  int LimiteCameras() const;
  void LstModelesChange();
  void AppliqueLangue() override;

 protected:
  int IndexRecord(std::uint32_t id) const override;
  int NbRecords() const override;
  std::string LibelleRecord(int index) const override;
  std::uint32_t CameraRecord(int index, int k) const override;
  void ChargeChamps(int index) override;
  bool ChampsModifies(int index) const override;
  bool AjouteCameraChoisie(std::uint32_t idCamera) override;
  bool ValideControles() override;
  void StockeChamps(int index) override;
  void StockeCameras(int index, const std::uint32_t (&ids)[kNbMaxCamerasListe],
                     int nombre) override;
  void Trie() override;
  void MajNote() override;
};
