// The monitoring screen page: one predefined screen of the monitoring record, a named
// mosaic layout whose cells show recorder channels (cameras) or one map. The page edits the
// name, picks the layout among thirteen (radio buttons with a picture each), previews the
// layout as cell panels, and fills the cells by menu, double click or drag and drop between
// cells. The cell rules (a camera leaves the other cells that showed it, a screen shows at
// most one map) are those of the record module.
//
// Layout codes 0..11 are the first twelve layouts and 14 the thirteenth (the viewer's own
// numbering; 12 and 13 are not offered). A layout with fewer cells hides the others without
// emptying them.
//
// The page follows the settings page protocol (ChargeSaisie, ValideSaisie, MajEtatSaisie,
// Modifie, FormMonitoring / FormMonitoringOuverte). Everything runs on the main thread.
#pragma once

#include <QLabel>
#include <cstdint>
#include <functional>
#include <string>

#include "suite/records/monitoring.h"
#include "settings/pages/page_frame.h"

class QAction;
class QLineEdit;
class QMenu;
class QRadioButton;
struct TTextesPage;

class TFormMonitoring;

inline constexpr int kNbCodesDisposition = 15;
inline constexpr int kNbBoutonsDisposition = 13;

// The French texts of the language ids the page uses.
const TTextesPage* TextesPageMonitoring();

// The layout texts indexed by layout code (empty for 12 and 13): the cells in order, each
// "x,y,w,h" in fractions of the preview's width and height, cells separated by ";".
const std::string& TexteDisposition(int code);
// Layout code of radio button n (1..13) and back (-1: none).
int CodeBoutonDisposition(int n);
int BoutonCodeDisposition(int code);

// The rectangle of cell n of a layout in a w x h preview, as the page lays it out (thirds
// are widened so that three of them fill the area); false past the layout's last cell.
bool RectangleCellule(int code, int n, int w, int h, QRect& rectangle);

// A cell panel of the preview ("Panel1".."Panel16", Tag 1..16): its mouse goes to the page.
class TPanelCellule : public QLabel {
  Q_OBJECT

 public:
  TPanelCellule(QWidget* parent, int tag);
  const int Tag;
  std::function<void(TPanelCellule*, QMouseEvent*)> OnMouseDown;
  std::function<void(TPanelCellule*, QMouseEvent*)> OnMouseMove;
  std::function<void(TPanelCellule*, QMouseEvent*)> OnMouseUp;
  std::function<void(TPanelCellule*)> OnDblClick;
  void FixeCouleur(QColor couleur);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
};

class TFormMonitoring : public TPageSaisie {
  Q_OBJECT

 public:
  explicit TFormMonitoring(QWidget* owner);

  static constexpr int kLargeurMosaique = 500;
  static constexpr int kHauteurMosaique = 328;

  // --- Controls (object names are the control names) ---
  QLabel* LabelLibelle;
  QLineEdit* EditLibelle;  // 20 characters
  TPanel* PanelDisposition;
  QLabel* LabelPanelDisposition;
  QRadioButton* rbDispo[kNbBoutonsDisposition];  // "rbDispo01".."rbDispo13"
  QLabel* ImageDispo[kNbBoutonsDisposition];     // "ImageDispo01".."ImageDispo12", "Image1"
  QWidget* PanelMosaique;                        // grey preview area
  TPanelCellule* Cellules[kNbCellulesEcran];     // "Panel1".."Panel16"
  QMenu* PopupMenuCases;
  QAction* MenuAjtCam;
  QAction* MenuAjtPlan;
  QAction* MenuSupprimer;

  // --- Page state ---
  std::int32_t IdMonitoring = 0;  // site: the monitoring record's id, set by the dispatcher
  std::int32_t IdEcran = 0;       // set by the dispatcher
  int IndexSite = -1;
  int IndexEcranPage = -1;
  std::uint8_t Modifie = 0;
  std::uint8_t LibelleModifie = 0;
  std::int32_t Disposition = 0;
  TCelluleEcran CasesSaisie[kNbCellulesEcran] = {};
  int CaseSelectionnee = -1;
  bool GlisserArme = false;
  bool GlisserEnCours = false;
  bool DoubleClic = false;
  QPoint DebutGlisser;

  bool ChargeSaisie();
  bool ValideSaisie(bool bDemande);
  void MajEtatSaisie();
  bool ControleSaisie();
  void DessineMosaique();
  void AjouteCamera();
  void AjoutePlan();
  void SupprimeCase();
  // Exchanges the selected cell with cell index (both 0..15, different).
  void EchangeCases(int index);
  void ChoisitDisposition(int bouton);  // radio 1..13
  void ButtonOkClick();
  void ButtonCancelClick();
  void AppliqueLangue();

 protected:
  void FormCreate() override;
  void FormClose(plat::CloseAction& action) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void CellMouseDown(TPanelCellule* cellule, QMouseEvent* event);
  void CellMouseMove(TPanelCellule* cellule, QMouseEvent* event);
  void CellMouseUp(TPanelCellule* cellule, QMouseEvent* event);
  void CellDblClick(TPanelCellule* cellule);
  void Selectionne(int index);
  QPoint PositionPicker() const;
};
