// The output-command dialog: the choice of one output of the configured input/output devices,
// with its command type (held steady, or a pulse) and the pulse length. The map page uses it
// for its output-command icons and the scheduled-output page for its list of outputs.
//
// The dialog exchanges its values through the program-wide Cde... values below: the caller
// writes them, creates the dialog with itself as owner (plat::NewForm), sets its position
// (and whether the command type is offered), shows it modally and reads them back. Ok writes
// them all; Annuler sets CdeIdPeripherique to 0 and leaves the others as the caller wrote
// them; a caller treats a returned device id below 1 as a cancel. Closing only ends the modal
// display and hides the dialog: its owner frees it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/forms/form.h"

struct TTextesPage;

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QVBoxLayout;
class TPanel;
class TQSBouton;

// The dialog's values, in and out, in one object whose member defaults are the values the
// program starts with; a test starts from a fresh one. Main thread only.
struct TCommandeSortie {
  // Device id: in, the command to preselect (0 or below: none); out, the chosen device, 0
  // after Annuler.
  std::int32_t IdPeripherique = 0;
  std::int32_t NumSortie = 1;  // output number, from 1
  std::uint8_t Stable = 0;     // 1 held steady, 0 pulse
  std::int32_t Duree = 2;      // pulse length in seconds, 2..255
};
extern TCommandeSortie CommandeSortie;

// The French texts of the language ids the dialog uses (registered by its constructor).
const TTextesPage* TextesDlgCommande();

// The line of a device list entry ("%-*s \t%d\t%d", width 100, of the shown text, the device
// id and the number) and the shown text ("%-20s, %s %3d" of the label, the word and the
// number). Shared by the output-command and input-state dialogs.
std::string TexteEntreePeripherique(const std::string& libelle, const std::string& mot, int numero);
std::string LigneEntreePeripherique(const std::string& texte, std::uint32_t idPeripherique,
                                    int numero);

// Shows the device's address and its model's name in the two boxes, or empties both when no
// device has that id.
void MontrePeripherique(std::int32_t idPeripherique, QLineEdit* adresse, QLineEdit* modele);

// What the output-command and input-state dialogs share.
namespace dialogue_peripherique {

// The frame of the dialog without a border, down to its title: the input panel filling the
// form, its title panel with the title label. The dialog adds its own controls to colonne
// next, then the buttons panel.
struct TCadre {
  TPanel* PanelFenetreSaisie = nullptr;
  TPanel* PanelTitre = nullptr;
  QLabel* LabelForm = nullptr;
  QVBoxLayout* Colonne = nullptr;
};
TCadre CreeCadre(plat::Form* dialogue, int largeur, int hauteur, const char* titre);
// The buttons panel with Ok and Annuler, added last to the column; the dialog places the
// buttons when the panel is resized (it watches it).
TPanel* CreeBoutons(plat::Form* dialogue, const TCadre& cadre, TQSBouton** ok, TQSBouton** annuler);

// The device rows of the grid: the list label, the list, the device's address and model (both
// read only), in rows 0 to 2.
struct TChamps {
  QLabel* LabelCde = nullptr;
  QComboBox* LstPeriphs = nullptr;
  QLabel* LabelAdresseIp = nullptr;
  QLineEdit* EditAdresseIp = nullptr;
  QLabel* LabelModele = nullptr;
  QLineEdit* EditModele = nullptr;
};
TChamps CreeChamps(QWidget* saisie, QGridLayout* grille, const char* texteCde);

// Fills the list with one entry per input (sorties false) or output of every configured
// device, mot being the word of the shown text; nothing chosen.
void RemplitListe(QComboBox* liste, const std::string& mot, bool sorties);
// Position of the first entry carrying that device and number, 0 when none does.
int IndexListe(const QComboBox* liste, std::int32_t idPeripherique, std::int32_t numero);
// Ends the dialog with that result: the modal display, or the form when not modal.
void Termine(plat::Form* dialogue, int resultat);

}  // namespace dialogue_peripherique

class TFormDlgCommande : public plat::Form {
  Q_OBJECT

 public:
  explicit TFormDlgCommande(QWidget* owner);

  // --- Given by the caller before the modal display ---
  std::int32_t PosX = 0;
  std::int32_t PosY = 0;
  // Whether the command-type panel is offered (the scheduled-output page hides it and
  // checks RbStable itself).
  bool AfficheType = true;

  // --- Controls (object names are the control names) ---
  TPanel* PanelFenetreSaisie;
  TPanel* PanelTitre;
  QLabel* LabelForm;
  QLabel* LabelCde;
  QComboBox* LstPeriphs;  // not sorted; each entry's line carries device id and output
  QLabel* LabelAdresseIp;
  QLineEdit* EditAdresseIp;  // read only
  QLabel* LabelModele;
  QLineEdit* EditModele;  // read only
  TPanel* PanelType;
  QLabel* LabelType;
  QRadioButton* RbStable;
  QRadioButton* RbImpulsion;
  QSpinBox* SpinDuree;  // 2..255
  QLabel* Label1;       // "s"
  TPanel* PanelBoutons;
  TQSBouton* ButtonOk;
  TQSBouton* ButtonAnnuler;

  void RemplitListe();
  void ChargeSaisie();
  bool ControleSaisie();
  // Position of the first entry carrying that device and output, 0 when none does.
  int IndexListe(std::int32_t idPeripherique, std::int32_t numero) const;
  void AppliqueType();
  void LstPeriphsChange();
  void ButtonOkClick();
  void ButtonAnnulerClick();
  void AppliqueLangue();

 protected:
  void FormCreate() override;
  void FormShow() override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void reject() override;  // Escape: Annuler
};
