// The recorder channels page of the settings program (tree node RECORDER/VOIES): a grid of
// the recorder's channels (as many as its channel count, at most 100) where the installer
// puts a camera on a channel (double click: the camera picker), takes it off (Delete, after
// two questions when screens, maps, alarm rules or recipients use it) and switches each
// assigned camera's active flag (space or a click on the "Active" cell). A camera sits on
// at most one channel: giving it a channel empties the one it had.
//
// The page works on a copy of the channel table (TableVoies) and writes it, with the active
// flags of the camera records, only when it validates; the cameras then left without a
// channel are removed from screens, maps, alarm rules, recipients, cash registers, access
// controls and measuring points (their camera records stay). The channel count itself is
// set on the recorder page.
//
// Everything runs on the main thread; the record tables are edited in place.
#pragma once

#include <cstdint>
#include <string>

#include "settings/pages/recorder_pages_common.h"

struct TTextesPage;

class QLabel;
class QTableWidget;

class TFormRecordVoies;

const TTextesPage* TextesPageRecordVoies();

// One channel of the working copy.
struct TVoiePage {
  std::uint32_t IdCamera = 0;  // 0 = free
  std::uint8_t Active = 0;     // the camera's active flag
};

// Columns of the grid. Its header is the grid's fixed first row; channel k + 1 is in grid
// row k (below the header).
enum TColonneVoies : int {
  kColVoieNumero = 0,
  kColVoieLibelle = 1,
  kColVoieActive = 2,
  kColVoieAdresse = 3,
  kColVoieStockage = 4,
  kColVoieIdCamera = 5,  // hidden
  kNbColonnesVoies = 6,
};

class TFormRecordVoies : public TPageEnregistreurBase {
  Q_OBJECT

 public:
  explicit TFormRecordVoies(QWidget* owner);
  ~TFormRecordVoies() override;

  // --- Controls (object names are the control names) ---
  QLabel* LabelListe;
  QTableWidget* GridVoies;
  QLabel* LabelAide;
  TQSBouton* BtnModifier;  // hidden; runs the assignment like a double click

  // --- Page state ---
  std::int32_t IdEnregistreur = 0;  // set by the dispatcher
  int IndexEnreg = -1;
  std::uint8_t Modifie = 0;
  TVoiePage TableVoies[100];

  // --- Page protocol ---
  bool ChargeSaisie();
  bool ValideSaisie(bool bDemande);
  void MajEtatSaisie();
  void ButtonOkClick();
  void ButtonCancelClick();
  void AppliqueLangue();

  // --- Grid ---
  void RemplitGrille();
  // Writes channel k + 1 (grid row k) with that camera (0: an empty channel).
  void AfficheVoie(int k, std::uint32_t idCamera);
  // Rebuilds TableVoies from the grid; false (after the box) on an error.
  bool LitGrille();
  // Puts the camera chosen in the picker on the selected channel.
  void Affectation();
  // Takes the camera off the selected channel (Delete key).
  void Desaffectation();
  // Space or a click on an "Active" cell of a channel holding a camera.
  void BasculeActive(int ligne, int colonne);

 protected:
  void FormCreate() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreeControles();
  int NbLignes() const;
};
