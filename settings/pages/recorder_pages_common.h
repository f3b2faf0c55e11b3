// What the three recorder pages (recorder, its channels, its storage) share: the page frame
// (title panel, input panel in a scroll area, buttons panel with Ok and Annuler placed from
// the right), the file and folder dialogs they open (replaceable, so that tests answer
// them), a spin edit whose text cannot be typed, and small control builders.
//
// Everything runs on the main thread.
#pragma once

#include <QSpinBox>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

#include "platform/forms/form.h"

class QCheckBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QScrollArea;
class QWidget;
class TPanel;
class TQSBouton;

// The dialogs the recorder pages open. Replaceable (tests replace them).
struct TServicesPagesEnregistreur {
  // Open-file dialog with a filter in the platform's form ("Description (*.ext)|*.ext"):
  // true and the chosen path on OK.
  std::function<bool(QWidget* page, const std::string& filtre, std::string& choisi)> ChoisitFichier;
  // Folder-selection dialog offering to create a folder: the start folder (empty: none) in,
  // true and the chosen folder on OK.
  std::function<bool(QWidget* page, const std::string& depart, std::string& choisi)>
      ChoisitRepertoire;
};
extern TServicesPagesEnregistreur ServicesPagesEnregistreur;
TServicesPagesEnregistreur ServicesPagesEnregistreurParDefaut();

// Integer spin edit without decimals whose text cannot be typed: only its buttons and the
// arrow keys change it.
class TSpinEdit : public QSpinBox {
 public:
  explicit TSpinEdit(QWidget* parent = nullptr);
};

// Frame of a recorder page. The derived page builds its controls into PanelSaisie and
// calls AppliqueSkinPage from its FormCreate.
class TPageEnregistreurBase : public plat::Form {
  Q_OBJECT

 public:
  explicit TPageEnregistreurBase(QWidget* owner);
  ~TPageEnregistreurBase() override;

  TPanel* PanelFenetreSaisie;
  TPanel* PanelTitre;
  QLabel* LabelForm;
  QScrollArea* ZoneSaisie;
  QWidget* PanelSaisie;
  TPanel* PanelBoutons;
  TQSBouton* ButtonOk;
  TQSBouton* ButtonCancel;

  // Ok at width - 2 x (Ok width + 5), Annuler at width - (Ok width + 5).
  void PanelBoutonsResize();

 protected:
  void FormShow() override;
  void FormClose(plat::CloseAction& action) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

  void AppliqueSkinPage();
  // The input panel is enabled (the page is not loading).
  bool Saisie() const;
  void MontreBoutons(bool visibles);
};

namespace pages_enregistreur {

std::string Texte(const QLineEdit* edit);
std::string Texte(const QLabel* label);

QLabel* NouveauLabel(QWidget* parent, const char* nom, const char* texte);
QLineEdit* NouvelEdit(QWidget* parent, const char* nom, int longueurMax);
QCheckBox* NouvelleCase(QWidget* parent, const char* nom, const char* texte);
QRadioButton* NouvelleRadio(QWidget* parent, const char* nom, const char* texte);
TSpinEdit* NouveauSpin(QWidget* parent, const char* nom, int min, int max);
TQSBouton* NouveauBouton(QWidget* parent, const char* nom, const char* texte, int largeur,
                         int hauteur);
QGroupBox* NouveauGroupe(QWidget* parent, const char* nom, const char* titre);
// A grid of label / control rows in a group.
QGridLayout* GrilleGroupe(QGroupBox* groupe);
// Controls side by side on one line (the first one stretched when etire).
QWidget* Ligne(QWidget* parent, std::initializer_list<QWidget*> controles, bool etire);
void AjouteLigne(QGridLayout* grille, QWidget* label, QWidget* controle);

}  // namespace pages_enregistreur
