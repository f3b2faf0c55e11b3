// The scheduled-output page: one scheduled-output record, a named weekly timetable and the
// list of device outputs that the recording service sets during the quarter-hours set in it.
// The weekly editor is TEditeurPlanning with one row per day (10 pixels, a set quarter-hour
// painted light blue); outputs are chosen with the output-command dialog, its command type
// hidden: outputs added or changed here are held outputs. Pulse outputs already in a record
// keep their mode until changed.
//
// The page edits a working copy of the record's schedule and list; the list rules (room,
// duplicates, packing) are those of the record module. Every listed slot is one row (row n
// shows slot n - 1); a slot whose device no longer exists shows an empty label and output 0
// and stays in the record until removed.
//
// The page follows the settings page protocol (ChargeSaisie, ValideSaisie, MajEtatSaisie,
// Modifie, FormTelecommande / FormTelecommandeOuverte). Everything runs on the main thread.
#pragma once

#include <cstdint>

#include "suite/records/telecommande.h"
#include "settings/pages/page_frame.h"

class QLabel;
class QLineEdit;
class QTableWidget;
class TEditeurPlanning;
struct TPlanningSemaine;
struct TTextesPage;

class TFormTelecommande;

// The French texts of the language ids the page uses.
const TTextesPage* TextesPageTelecommande();

class TFormTelecommande : public TPageSaisie {
  Q_OBJECT

 public:
  explicit TFormTelecommande(QWidget* owner);

  // --- Controls (object names are the control names) ---
  QLabel* LabelLibelle;
  QLineEdit* EditLibelle;  // 20 characters
  TEditeurPlanning* Editeur;
  TPanel* PanelSorties;
  QTableWidget* GridPeriphs;  // header row 0, then one row per listed slot
  TQSBouton* BtnPeriphAjt;
  TQSBouton* BtnPeriphSuppr;

  // --- Page state ---
  std::int32_t IdTelecommande = 0;  // set by the dispatcher
  int IndexTelecommandePage = -1;
  TPlanningSemaine* PlanningEdite;  // the editor's row
  TParamTelecommande Copie{};       // working copy of the list (and the untouched rest)
  int NbSortiesListe = 0;
  std::uint8_t Modifie = 0;
  std::uint8_t LibelleModifie = 0;

  bool ChargeSaisie();
  bool ValideSaisie(bool bDemande);
  void MajEtatSaisie();
  bool ControleSaisie();
  void RemplitSorties();
  void BtnPeriphAjtClick();
  void BtnPeriphSupprClick();
  // Row n (from 1) of the list double-clicked: its output changed through the dialog.
  void GridPeriphsDblClickCell(int ligne);
  void ButtonOkClick();
  void ButtonCancelClick();
  void AppliqueLangue();

 protected:
  void FormCreate() override;
  void FormShow() override;
  void FormClose(plat::CloseAction& action) override;
  void FormResize() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void AfficheSortie(int ligne);
  // Shows the output dialog with the held type, left of the main window by decalageX;
  // false when it was cancelled.
  bool ChoisitSortie(int decalageX);
};
