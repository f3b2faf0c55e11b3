// The users page of the settings program: one user's login, password, nine global rights
// and the list of cameras the user may use, with six rights per camera. The viewer reads
// the record to decide what an operator may do; the login dialog and the main window's
// login read its login, password and administration right.
//
// The page follows the page protocol: the dispatcher creates it once in the main window's
// page panel, sets IdUtilisateur and loads it (ChargeSaisie); every change recomputes the
// modified state (MajEtatSaisie), which shows OK and Cancel; ValideSaisie checks, asks when
// told to, and stores into the record.
#pragma once

#include <QObject>
#include <cstdint>
#include <string>

#include "platform/forms/form.h"
#include "suite/records/user.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QTableWidget;
class TFormReglage;
class TPanel;
class TQSBouton;

class TFormUtilisateur;

// Grid columns: camera label, address, the six rights, the hidden camera id.
inline constexpr int kColonnesDroits = 9;
inline constexpr int kColonneIdDroits = 8;
inline constexpr int kHauteurLigneDroits = 15;
// The grid's column widths: camera label, address, each of the six rights.
inline constexpr int kLargeurLibelleDroits = 200;
inline constexpr int kLargeurAdresseDroits = 100;
inline constexpr int kLargeurDroit = 60;
// The check-box frame of a right: 13 pixels, 2 in from the cell's left; a right's column is
// never narrower than the frame and its margins.
inline constexpr int kRetraitCaseDroit = 2;
inline constexpr int kLargeurCaseDroit = 2 * kRetraitCaseDroit + 13 + 1;
// A title's margins in the grid: 3 pixels before its text, 2 after, and the grid line.
inline constexpr int kMargeTitreDroits = 3 + 2 + 1 + 2;

class TFormUtilisateur : public plat::Form {
  Q_OBJECT

 public:
  explicit TFormUtilisateur(QWidget* owner);

  // --- Controls (object names are the control names) ---
  TPanel* PanelFenetreSaisie;
  TPanel* PanelTitre;
  QLabel* LabelForm;
  TPanel* PanelLogin;
  QLabel* LabelPanelLogin;
  QLabel* LabelLogin;
  QLineEdit* EditLogin;
  QLabel* LabelMdp;
  QLineEdit* EditMdp;
  QCheckBox* cbQuit;
  QCheckBox* cbAdministrer;
  QCheckBox* cbAccesDistant;
  QCheckBox* cbMontrerAlarmes;
  QCheckBox* cbMasquerCommandes;
  QCheckBox* cbVerrouillerMosaiques;
  QCheckBox* cbHistorique;
  QCheckBox* cbLoginAutomatique;
  QCheckBox* cbMultiSites;
  TPanel* PanelDroits;
  QLabel* LabelPanelDroits;
  QTableWidget* GridDroits;
  TPanel* PanelBoutons;
  TQSBouton* ButtonOk;
  TQSBouton* ButtonCancel;
  TQSBouton* ButtonSelect;
  TQSBouton* ButtonSuppr;
  TQSBouton* ButtonSelectAll;
  TQSBouton* ButtonSupprAll;

  // --- Fields ---
  std::int32_t IdUtilisateur = 0;
  std::int32_t IndexUtilisateurPage = -1;
  std::uint8_t Modifie = 0;
  std::uint8_t LoginModifie = 0;
  TDroitCamera DroitsPage[kNbMaxDroitsCameras] = {};

  // --- Page protocol ---
  bool ChargeSaisie();
  bool ValideSaisie(bool bDemande);
  void MajEtatSaisie();
  bool Controles();

  void InitialiseGrille();
  // Fits the label and address columns to the grid so that the six rights stay in view.
  void AjusteColonnesDroits();
  bool RemplitLigne(int ligne);
  bool LitGrille();
  bool AjouteCameras();
  bool SupprimeLigne();

  // --- Handlers ---
  void ButtonOkClick();
  void ButtonCancelClick();
  void ButtonSelectClick();
  void ButtonSupprClick();
  void ButtonSelectAllClick();
  void ButtonSupprAllClick();
  void PanelBoutonsResize();
  void EditLoginChange();
  void EditMdpChange();
  // A typed character; false when it is refused (the double quote).
  bool EditLoginKeyPress(char key);
  bool EditMdpKeyPress(char key);
  void cbAdministrerClick();
  void cbClick();  // every other check box
  void GridDroitsClick();
  void GridDroitsKeyDown(int key);
  void GridDroitsKeyPress(char key);
  void GridDroitsMouseDown(int ligne, int colonne);

  // The current language's texts on the page's captions.
  void AppliqueLangue();

 protected:
  void FormCreate() override;
  void FormClose(plat::CloseAction& action) override;
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Place();
  // Cell (row, column) as an integer; false when it is not one.
  bool EntierCellule(int ligne, int colonne, std::int32_t& valeur) const;
  void Cellule(int ligne, int colonne, const std::string& texte);
  std::string TexteCellule(int ligne, int colonne) const;
  int NbLignesCameras() const;
  void AjouteLigneCamera(std::uint32_t idCamera);
  void BasculeDroit(int ligne, int colonne);
  bool DejaDansDroits(std::uint32_t idCamera) const;
  void NettoieSaisie(QLineEdit* edit);
  TFormReglage* Fenetre() const;
};

// Registers the page with the page dispatcher (user nodes); the program's
// InstallePagesReglage (settings/pages/pages.h) does, in its place among the settings pages.
void InstallePageUtilisateur();
