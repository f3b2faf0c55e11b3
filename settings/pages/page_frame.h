// What the settings pages share: the frame every settings page shows (title panel with the
// page title and the record's label, a scrolling input panel, the buttons panel with Ok and
// Annuler at its right end), the page's placement in the main window's page panel, a spin
// edit that cannot be typed into, and the small control builders and coded list entries.
//
// A page derived from TPageSaisie builds its own controls into PanelSaisie and keeps the
// page protocol (ChargeSaisie, ValideSaisie, MajEtatSaisie, Modifie) itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include <QSpinBox>
#include <QWidget>
#include <initializer_list>

#include "platform/forms/form.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QScrollArea;
class QWidget;
class TPanel;
class TQSBouton;

// Integer spin edit without decimals whose text cannot be typed: only its buttons and the
// arrow keys change it.
class TSpinEdit : public QSpinBox {
 public:
  explicit TSpinEdit(QWidget* parent = nullptr);
};

// Integer spin edit typed into freely: a number typed past its maximum ("65536" in a port)
// shows as typed and becomes the maximum once the field is left or Enter is pressed, where a
// plain spin box would drop the keystroke and keep "6553" without a sign.
class TSpinSaisie : public QSpinBox {
 public:
  explicit TSpinSaisie(QWidget* parent = nullptr);

 protected:
  QValidator::State validate(QString& text, int& pos) const override;
  void fixup(QString& text) const override;

 private:
  // The typed text's number when it is one past the maximum.
  bool AuDelaDuMaximum(const QString& text) const;
};

// The frame every settings page shows: the input panel filling the page, its title panel
// (page title and, when nomLibelle is given, the record's label in bold), a scrolling input
// area and the buttons panel with Ok and Annuler (hidden until the page is modified). The
// page installs its own event filter on PanelBoutons.
struct TCadrePage {
  TPanel* PanelFenetreSaisie = nullptr;
  TPanel* PanelTitre = nullptr;
  QLabel* LabelForm = nullptr;
  QLabel* LabelVoieNom = nullptr;
  QScrollArea* ZoneSaisie = nullptr;
  QWidget* PanelSaisie = nullptr;
  TPanel* PanelBoutons = nullptr;
  TQSBouton* ButtonOk = nullptr;
  TQSBouton* ButtonCancel = nullptr;
};
TCadrePage CreeCadrePage(QWidget* page, const char* titre, const char* nomLibelle);
// Ok at the panel width - 2 x (Ok width + 5), Annuler at the panel width - (Ok width + 5).
void PlaceBoutonsPage(const TCadrePage& cadre);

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
  // The frame with that title and, when nomLibelle is given, the record's label; shown as a
  // window, the page is maximised when maximise is set.
  TPageSaisie(QWidget* owner, const char* titre, const char* nomLibelle, bool maximise);

  // The input panel is enabled: change handlers act only then.
  bool Saisie() const;
  // Ok and Annuler shown exactly while the page is modified.
  void MontreBoutons(bool modifie);
  // The main window, where the pickers are placed from (the page's window when none).
  QWidget* FenetrePrincipale();

  void FormShow() override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // The page's width changed (the schedule grids follow it).
  virtual void FormResize() {}

 private:
  bool maximise_ = true;
};

namespace page_ui {

QLabel* NouveauLabel(QWidget* parent, const char* nom, const std::string& texte);
QLineEdit* NouvelEdit(QWidget* parent, const char* nom);
// With a maximum length (none when longueurMax is 0 or less).
QLineEdit* NouvelEdit(QWidget* parent, const char* nom, int longueurMax);
QCheckBox* NouvelleCase(QWidget* parent, const char* nom, const std::string& texte);
QRadioButton* NouveauRadio(QWidget* parent, const char* nom, const std::string& texte);
// A drop-down list that scrolls past visibles items; largeurCaracteres > 0 makes it at least
// that many characters wide.
QComboBox* NouvelleListe(QWidget* parent, const char* nom, int largeurCaracteres = 0,
                         int visibles = 10);
// A spin edit of mini..maxi typed into freely (a TSpinSaisie), at least largeurMin pixels wide
// (0: its own width).
QSpinBox* NouveauSpin(QWidget* parent, const char* nom, int mini, int maxi, int largeurMin = 64);
// The same as a TSpinEdit, which takes no typing.
TSpinEdit* NouveauSpinEdit(QWidget* parent, const char* nom, int mini, int maxi,
                           int largeurMin = 0);
TQSBouton* NouveauBouton(QWidget* parent, const char* nom, const std::string& texte, int largeur,
                         int hauteur = 24);
TPanel* NouveauPanel(QWidget* parent, const char* nom);
QGroupBox* NouveauGroupe(QWidget* parent, const char* nom, const std::string& titre);
// The title font of the pages and dialogs.
void PoliceTitre(QLabel* label);
// A caption shown in a disabled panel, or disabled with its field, stays readable on the
// panels' grey: its disabled text takes this colour (0x00BBGGRR) instead of the style's pale
// grey, which the panels' own colour hides.
void TexteInactifLisible(QWidget* legende, std::int32_t couleur);
// A grid of label / control rows in a group.
QGridLayout* GrilleGroupe(QGroupBox* groupe);
// Controls side by side on one line (the first one stretched when etire), espacement pixels
// apart.
QWidget* Ligne(QWidget* parent, std::initializer_list<QWidget*> controles, bool etire,
               int espacement);
// A row of the grid: the label in column 0 (none: the control spans both columns).
void AjouteLigne(QGridLayout* grille, QWidget* label, QWidget* controle);
// A page embedded in the main window's page panel fills it and watches it (its event filter
// follows the panel's size); a page shown as a window is maximised when maximise is set.
void OccupePanneauPages(QWidget* page, bool maximise);
// Ok at the panel width - 2 x (Ok width + 5), the other at the width - (Ok width + 5),
// centred in height.
void PlaceBoutonsOkAnnuler(TPanel* panel, TQSBouton* ok, TQSBouton* annuler);

// Code page 1252 text of a control.
std::string Texte(const QLineEdit* edit);
std::string Texte(const QLabel* label);
std::string Texte(const QCheckBox* c);
std::string Texte(const QRadioButton* c);
void FixeTexte(QLabel* label, const std::string& texte);
// The edit's text, set only when it differs (no change signal otherwise).
void FixeTexte(QLineEdit* edit, const std::string& texte);
void FixeTexte(QCheckBox* c, const std::string& texte);
void FixeTexte(QRadioButton* c, const std::string& texte);

// Coded list entries: the line with its TAB-separated codes is the item's data, the text
// before the first TAB (trimmed) is what the list shows.
void AjouteEntree(QComboBox* liste, const std::string& ligne);
// The shown text given: appended (or, sorted, placed by the line without regard to case).
void AjouteEntree(QComboBox* liste, const std::string& ligne, const std::string& affiche,
                  bool triee);
std::string LigneEntree(const QComboBox* liste, int index);
// Field n (from 1) of the line at TAB, as an integer (TexteVersEntier: 0 when not a number).
int CodeEntree(const QComboBox* liste, int index, int n);

// A count of a table or a record taken within 0..capacity (by value: record fields are
// packed and may lie at odd offsets).
int Borne(int nombre, int capacite);

// The first n characters of a text.
std::string Debut(const std::string& texte, std::size_t n);

}  // namespace page_ui
