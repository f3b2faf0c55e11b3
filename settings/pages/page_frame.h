// What the schedule and alarm-rule pages share: the frame every settings page shows (title
// panel with the page title and the record's label, a scrolling input panel, the buttons
// panel with Ok and Annuler at its right end), the page's placement in the main window's page
// panel, and the small control builders of those pages.
//
// A page derived from TPageSaisie builds its own controls into PanelSaisie and keeps the
// page protocol (ChargeSaisie, ValideSaisie, MajEtatSaisie, Modifie) itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include <QWidget>

#include "platform/forms/form.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QScrollArea;
class QSpinBox;
class QWidget;
class TPanel;
class TQSBouton;

// A legend shape: a rectangle filled with a colour, drawn with a pen of 1 or 3 pixels; a
// mouse release on it runs OnMouseUp.
class TShapeLegende : public QWidget {
  Q_OBJECT

 public:
  TShapeLegende(QWidget* parent, const char* nom, std::int32_t couleur);
  std::int32_t Couleur;
  int LargeurTrait = 1;
  void FixeCouleur(std::int32_t couleur);
  void FixeLargeurTrait(int largeur);
  std::function<void()> OnMouseUp;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
};

class TPageSaisie : public plat::Form {
  Q_OBJECT

 public:
  explicit TPageSaisie(QWidget* owner);

  // --- Frame controls (object names are the control names) ---
  TPanel* PanelFenetreSaisie;  // disabled while the page loads
  TPanel* PanelTitre;
  QLabel* LabelForm;
  QLabel* LabelVoieNom;  // the record's label as loaded (empty on pages without one)
  QScrollArea* ZoneSaisie;
  QWidget* PanelSaisie;  // the page's own controls
  TPanel* PanelBoutons;
  TQSBouton* ButtonOk;  // shown only while the page is modified
  TQSBouton* ButtonCancel;

  // Ok at the panel width - 2 x (Ok width + 5), Annuler at the width - (Ok width + 5).
  void PanelBoutonsResize();

 protected:
  // The input panel is enabled: change handlers act only then.
  bool Saisie() const;
  // The main window, where the pickers are placed from (the page's window when none).
  QWidget* FenetrePrincipale();

  void FormShow() override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // The page's width changed (the schedule grids follow it).
  virtual void FormResize() {}
};

namespace page_ui {

QLabel* NouveauLabel(QWidget* parent, const char* nom, const std::string& texte);
QLineEdit* NouvelEdit(QWidget* parent, const char* nom);
QCheckBox* NouvelleCase(QWidget* parent, const char* nom, const std::string& texte);
QRadioButton* NouveauRadio(QWidget* parent, const char* nom, const std::string& texte);
QComboBox* NouvelleListe(QWidget* parent, const char* nom);
QSpinBox* NouveauSpin(QWidget* parent, const char* nom, int mini, int maxi);
TQSBouton* NouveauBouton(QWidget* parent, const char* nom, const std::string& texte, int largeur,
                         int hauteur);
TPanel* NouveauPanel(QWidget* parent, const char* nom);

// Code page 1252 text of a control.
std::string Texte(const QLineEdit* edit);
std::string Texte(const QLabel* label);
std::string Texte(const QCheckBox* c);
std::string Texte(const QRadioButton* c);
void FixeTexte(QLabel* label, const std::string& texte);
void FixeTexte(QCheckBox* c, const std::string& texte);
void FixeTexte(QRadioButton* c, const std::string& texte);

// Coded list entries: the line with its TAB-separated codes is the item's data, the text
// before the first TAB (trimmed) is what the list shows.
void AjouteEntree(QComboBox* liste, const std::string& ligne);
std::string LigneEntree(const QComboBox* liste, int index);
// Field n (from 1) of the line at TAB, as an integer (TexteVersEntier: 0 when not a number).
int CodeEntree(const QComboBox* liste, int index, int n);

// The first n characters of a text.
std::string Debut(const std::string& texte, std::size_t n);

}  // namespace page_ui
