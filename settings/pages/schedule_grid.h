// The weekly quarter-hour schedule editor of the settings pages: seven day grids (Monday to
// Sunday, the Sunday row also governing public holidays) of 96 quarter-hours each, with one
// to three rows per day, the hour header above them, the selection panel (fill, erase, gap
// view, "Tous les jours"), the grids' pop-up menu and the hover bubbles.
//
// The installer drags a range of quarter-hours (and rows) on one day grid, then fills it with
// the page's current value or erases it, on that day or on all seven. Each cell holds one
// byte of PlanningEdite[row].Quarts[day][quarter]; 0 means nothing, the other values are the
// page's (images per second, detection kinds, presets and tours, output on...). The page
// tells the editor how a value is painted and labelled, what Add writes, and is told after
// every change so that it recomputes its modified state.
//
// Used by the camera recording and detection schedule page, the camera pan-tilt-zoom
// schedule page and the alarm-rule page; any page that edits a TPlanningSemaine can embed it:
//   auto* e = new TEditeurPlanning(parent, {/*NbLignes*/ 1, /*HauteurLigne*/ 10, /*PremierTag*/
//   0}); e->CouleurValeur = ...; e->ValeurAjout = ...; e->MajEtatSaisie = [this] { MajEtatSaisie();
//   }; and from the page's resize: e->AjusteLargeur(width()).
// Everything runs in the main thread.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "suite/controls/qs_bouton.h"  // TColor
#include "suite/records/camera.h"      // TPlanningSemaine

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class TPanel;
class TQSBouton;
class TEditeurPlanning;
struct TTextesPage;

inline constexpr int kNbJoursPlanning = 7;
inline constexpr int kNbQuartsJour = 96;
inline constexpr int kNbMaxLignesPlanning = 3;

// Shared colours (0x00BBGGRR).
inline constexpr TColor kCouleurFondPlanning = 16771304;         // pale lavender: value 0
inline constexpr TColor kCouleurSelectionPlanning = 0x00800000;  // navy
inline constexpr TColor kCouleurLacuneVide = 0x00FF0000;         // gap view: nothing set
inline constexpr TColor kCouleurLacunePleine = 0x00FFFFFF;       // gap view: set
inline constexpr TColor kCouleurBullePlanning = 8454143;         // light yellow
inline constexpr TColor kCouleurPlanningDefaut = 0x00FF8080;     // light blue

// The French texts of the language ids the editor uses (day names, holiday word, hints).
const TTextesPage* TextesEditeurPlanning();

// A selected range of a day grid: columns (quarter-hours) Left..Right, rows Top..Bottom;
// Top = -1 when nothing is selected.
struct TSelectionGrille {
  int Left = -1;
  int Top = -1;
  int Right = -1;
  int Bottom = -1;
  bool Vide() const { return Top < 0; }
};

// One day: NbLignes rows of 96 cells, each LargeurCellule pixels wide with a one-pixel line
// after it. Object names "Grille1".."Grille7".
class TGrilleJour : public QWidget {
  Q_OBJECT

 public:
  TGrilleJour(TEditeurPlanning* editeur, int tag, int nbLignes, int hauteurLigne);

  int Tag;
  const int NbLignes;
  const int HauteurLigne;
  int LargeurCellule = 7;
  TSelectionGrille Selection;

  // Cell (column, row) under a point of the grid, clamped into the grid.
  int ColonneEn(int x) const;
  int LigneEn(int y) const;
  QRect RectCellule(int colonne, int ligne) const;
  bool Selectionnee(int colonne, int ligne) const;
  int LargeurTotale() const { return kNbQuartsJour * (LargeurCellule + 1) + 3; }
  int HauteurTotale() const { return NbLignes * (HauteurLigne + 1) + 3; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void Etend(int colonne, int ligne);

  TEditeurPlanning* editeur_;
  int ancreColonne_ = -1;
  int ancreLigne_ = -1;
};

// The hour header: 24 hour columns of four cells, the hour numbers at the hour boundaries and
// ticks at the quarter, half and three-quarter hours, on black.
class TEnteteHeures : public QWidget {
  Q_OBJECT

 public:
  explicit TEnteteHeures(QWidget* parent);
  int LargeurColonne = 32;  // 4 x (cell width + 1)
  static constexpr int kHauteurLigne = 32;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

struct TConfigPlanning {
  int NbLignes = 1;       // rows per day grid (1..3)
  int HauteurLigne = 10;  // pixels
  int PremierTag = 0;     // tag of Grille1; the day of a grid is its tag minus this
  // The mouse entering a grid shows the bubbles, leaving it hides them (otherwise the page
  // hides them itself).
  bool BullesEntreeSortie = true;
};

class TEditeurPlanning : public QWidget {
  Q_OBJECT

 public:
  TEditeurPlanning(QWidget* parent, const TConfigPlanning& config);

  const TConfigPlanning Config;

  // --- Controls (object names are the control names) ---
  QLabel* LabelJour[kNbJoursPlanning];    // "LabelJour1".."LabelJour7"
  TGrilleJour* Grille[kNbJoursPlanning];  // "Grille1".."Grille7"
  TEnteteHeures* Entete;
  TPanel* PanelSelection;  // "PanelSelection2" on the pan-tilt-zoom page
  QLabel* LabelAppliquer;
  TQSBouton* BtnPaint;
  TQSBouton* BtnErase;
  TQSBouton* BtnCheck;  // held down: gap view
  QCheckBox* cbTousJours;
  QMenu* PopupMenuGrid;
  QAction* MenuGridAjouter;
  QAction* MenuGridSupprimer;
  QLabel* Status;  // time bubble
  // The page's value bubble (BulleInfoVitesse, Preset), placed under Status; none by default.
  QLabel* BulleValeur = nullptr;

  // --- State ---
  TPlanningSemaine PlanningEdite[kNbMaxLignesPlanning] = {};
  std::string GrilleActive;  // "Grille1".."Grille7", empty until a grid is pressed
  std::uint8_t SelectionEnCours = 0;
  int LargeurCellule = 7;
  std::uint8_t VueLacunes = 0;

  // --- What the page decides ---
  // Colour of a non-zero value (the cell's neighbours can be read with Valeur); empty: light
  // blue.
  std::function<TColor(int ligne, int jour, int colonne, std::uint8_t valeur)> CouleurValeur;
  // Text written in the first cell of a run of a non-zero value; empty or "" : none.
  std::function<std::string(int ligne, std::uint8_t valeur)> TexteValeur;
  // Value written by Add in a row; empty: 1.
  std::function<std::uint8_t(int ligne)> ValeurAjout;
  // The page's value bubble for the cell under the cursor (not while dragging).
  std::function<void(TGrilleJour* grille, int x, int y)> SuiviValeur;
  // Run after every change of PlanningEdite.
  std::function<void()> MajEtatSaisie;
  // Enabled and disabled with BtnPaint and BtnErase (the page's hidden Add/Erase buttons).
  std::vector<TQSBouton*> BoutonsSelection;

  // --- Operations ---
  int Jour(const TGrilleJour* grille) const { return grille->Tag - Config.PremierTag; }
  std::uint8_t Valeur(int ligne, int jour, int colonne) const;
  TGrilleJour* GrilleNommee(const std::string& nom) const;
  // Empties the selection of every grid, repaints them, disables the selection buttons.
  void EffaceSelections();
  // The same for the grid named by GrilleActive alone.
  void EffaceSelectionPrecedente();
  void ActiveBoutonsSelection(bool actif);
  bool BoutonsSelectionActifs() const { return boutonsActifs_; }
  // Writes the value (Add: the page's value by row; Erase: 0) into every selected cell, on
  // the selected grid's day or, with "Tous les jours", on all seven; nothing without an active
  // grid or a selection.
  void AppliqueSelection(bool ajout);
  void ButtonAjouterClick() { AppliqueSelection(true); }
  void ButtonSupprClick() { AppliqueSelection(false); }
  // Gap view while the button is held down.
  void DebutVueLacunes();
  void FinVueLacunes();
  // "%02dH%02d" of the quarter-hour starting at pixel column x of a grid.
  std::string TexteQuartHeure(int x) const;
  void MontreBulles();
  void CacheBulles();
  void SuiviSouris(TGrilleJour* grille, Qt::KeyboardModifiers shift, int y, int x);
  // Cell width for a page width: the widest of 10..7 for which Grille1's left + (w + 1) x 96
  // + 6 fits, else the widest of 6..4 that fits; true when one fits (otherwise the width
  // stays). Lays out the header, the grids and the selection panel.
  bool AjusteLargeur(int largeurPage);
  // Colour a cell is painted with (gap view, value, selection) and the text written in it.
  QColor CouleurCellule(const TGrilleJour* grille, int ligne, int colonne) const;
  std::string TexteCellule(const TGrilleJour* grille, int ligne, int colonne) const;
  // Day labels and the selection buttons' hints from the language tables.
  void AppliqueLangue();
  void Repeint();
  // Sets one grid's selection (as a drag does) and repaints it.
  void Selectionne(TGrilleJour* grille, const TSelectionGrille& selection);

  // Mouse on a grid (called by the grids).
  void GrilleMouseDown(TGrilleJour* grille);
  void GrilleMouseUp(TGrilleJour* grille);
  void GrilleEntree(TGrilleJour* grille);
  void GrilleSortie(TGrilleJour* grille);
  void MenuGrille(TGrilleJour* grille, const QPoint& global);
  // A grid drew a selected cell.
  void CelluleSelectionDessinee() { ActiveBoutonsSelection(true); }

 private:
  void Dispose();

  bool boutonsActifs_ = true;
};
