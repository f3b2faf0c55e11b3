// What the recipient, holiday and alarm-transmission pages share: the frame of a settings
// page (title panel, input panel in a scroll area, buttons panel with Ok and Annuler at its
// right end), the small control factories, the coded list lines and the key filters of the
// address and code edits.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "platform/forms/form.h"

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QRadioButton;
class QCheckBox;
class QScrollArea;
class QSpinBox;
class QWidget;
class TPanel;
class TQSBouton;

namespace pages_alarmes {

// Code page 1252 text of a control.
std::string Texte(const QLineEdit* edit);
std::string Texte(const QLabel* label);

// A coded list line: the shown text padded to 100 characters, a blank, then each code after
// a TAB ("%-*s \t%d\t%d" or "%-*s \t%d").
std::string LigneCodee(const std::string& texte, std::int32_t code1);
std::string LigneCodee(const std::string& texte, std::int32_t code1, std::int32_t code2);
// Adds the line to the list: the shown text is the line before its first TAB without its
// trailing blanks (the padding only pushed the codes out of sight); the line itself is the
// entry's data, from which the codes are read back.
void AjouteLigneCodee(QComboBox* liste, const std::string& ligne);
// The line of entry index (empty outside the list).
std::string LigneListe(const QComboBox* liste, int index);
// Field n (from 1) of the line split at TAB as an integer, 0 when empty or not a number.
std::int32_t CodeLigne(const std::string& ligne, int n);

// Keys an edit accepts. Character keys other than the given ones are dropped; backspace,
// delete and keys that type nothing (arrows, Home...) always pass.
enum class TFiltreTouches {
  ChiffresPoint,             // digits and "."
  ChiffresPointEtoileDiese,  // digits, ".", "*" and "#"
};
// Installs the filter on the edit (it lives as long as the edit).
void FiltreTouches(QLineEdit* edit, TFiltreTouches filtre);
// Whether a typed character passes (tests and the filter).
bool ToucheAcceptee(TFiltreTouches filtre, const std::string& texte);

// Factories: the object name is the control name.
QLabel* NouveauLabel(QWidget* parent, const char* nom, const char* texte);
QLineEdit* NouvelEdit(QWidget* parent, const char* nom, int longueurMax);
QComboBox* NouvelleListe(QWidget* parent, const char* nom, int largeurCaracteres = 0);
// An integer spin edit whose text cannot be typed (spin buttons and arrow keys only).
QSpinBox* NouveauSpin(QWidget* parent, const char* nom, int mini, int maxi);
QCheckBox* NouvelleCase(QWidget* parent, const char* nom, const char* texte);
QRadioButton* NouveauRadio(QWidget* parent, const char* nom, const char* texte);
TQSBouton* NouveauBouton(QWidget* parent, const char* nom, const char* texte, int largeur,
                         int hauteur = 24);
TPanel* NouveauPanel(QWidget* parent, const char* nom);
// A sub-panel with a bold title label on top and a grid below (column 1 stretches).
TPanel* NouveauSousPanel(QWidget* parent, const char* nom, const char* nomTitre, const char* titre,
                         QLabel** labelTitre, QGridLayout** grille);
// Controls side by side on one line (the first one stretches when etire).
QWidget* Ligne(QWidget* parent, std::initializer_list<QWidget*> controles, bool etire = true);
// A row of the grid: the label in column 0 (none: the control spans both columns).
void AjouteLigne(QGridLayout* grille, QWidget* label, QWidget* controle);

// The frame of a settings page embedded in the main window's page panel.
class TPageAlarmes : public plat::Form {
  Q_OBJECT

 public:
  TPageAlarmes(QWidget* owner, const char* nom, const char* titre);

  TPanel* PanelFenetreSaisie;  // the input panel: disabled while the page fills itself
  TPanel* PanelTitre;
  QLabel* LabelForm;
  QScrollArea* ZoneSaisie;
  QWidget* PanelSaisie;  // receives the page's controls
  TPanel* PanelBoutons;
  TQSBouton* ButtonOk;
  TQSBouton* ButtonCancel;

  // Ok at the panel's width - 2 x (Ok width + 5), Annuler at width - (Ok width + 5).
  void PanelBoutonsResize();

 protected:
  void FormShow() override;
  void FormClose(plat::CloseAction& action) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

  // The input panel is enabled: the change handlers act only then.
  bool Saisie() const;
  // Ok and Annuler shown exactly while the page is modified.
  void MontreBoutons(bool modifie);
};

}  // namespace pages_alarmes
