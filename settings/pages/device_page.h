// The input/output device page of the settings program: one device record (a network box of
// contact inputs and switched outputs, the inputs and outputs of a camera, an access
// terminal, a projector, a thermal camera): label, model, address (direct or behind a
// router), web port, host camera of the camera-hosted models, temperature thresholds, input
// and output counts within the model's range, and for every input its normal contact state,
// its text message and its audio message.
//
// The page refuses counts that would leave alarm rules, cameras, maps or recipients pointing
// at inputs or outputs that no longer exist, and copies the device's address and input
// polarity into the cameras that record on this device's alarms. It opens the device's own
// configuration (the NetIO tool, or its web page), picks the host camera and the audio
// messages, and shows which alarm rules an input triggers.
//
// The page follows the settings page protocol: the dispatcher creates it once, hands it the
// device id (IdFiche) and calls ChargeSaisie; ValideSaisie checks and stores; MajEtatSaisie
// recomputes the modified state and shows Ok and Annuler while something differs. Everything
// runs on the main thread; the record tables are edited in place without a lock.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/forms/form.h"
#include "suite/requis.h"
#include "settings/window/small_dialogs.h"

struct TTextesPage;

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QSpinBox;
class QWidget;
class TPanel;
class TQSBouton;
class TFormPeriphIO;

// Whether each device model has a web configuration (the web port and the configuration
// shortcut are offered), by model index.
extern const std::uint8_t AccesWebModelePeripherique[10];
// The camera-hosted models take their address and web port from a camera.
bool ModeleHebergeParCamera(std::int32_t modele);
inline constexpr std::int32_t kModeleProjecteur = 6;
inline constexpr std::int32_t kModeleNetIO2 = 0;

// The outside programs the page starts, given when it is made.
struct TServicesPagePeriphIO {
  // The NetIO configuration tool (its path from the INI file) with the device address.
  TRequis<void(const std::string& programme, const std::string& adresse)> OuvreOutilNetIO;
  // The web browser on an address ("http://..."), shown normally.
  TRequis<void(const std::string& url)> OuvreNavigateur;
  // The sound recorder of the input messages' picker.
  TOuvreEnregistreurSon EcouteMessage;
};
// The program's: started through plat::process, a program that cannot start named in a box;
// the sound recorder given.
TServicesPagePeriphIO ServicesPagePeriphIOParDefaut(TOuvreEnregistreurSon ecouteMessage);

// The French texts of the language ids the page uses (registered by its constructor).
const TTextesPage* TextesPagePeriphIO();

class TFormPeriphIO : public plat::Form {
  Q_OBJECT

 public:
  static constexpr int kNbLignes = 136;

  TFormPeriphIO(QWidget* owner, TServicesPagePeriphIO services);
  ~TFormPeriphIO() override;

  // --- Controls (object names are the control names) ---
  TPanel* PanelFenetreSaisie;
  TPanel* PanelTitre;
  QLabel* LabelForm;
  TPanel* PanelBoutons;
  TQSBouton* ButtonOk;
  TQSBouton* ButtonCancel;

  QLabel* LabelLibelle;
  QLineEdit* EditLibelle;
  QLabel* LabelModele;
  QComboBox* LstModeles;  // sorted by name; each entry carries its model index
  QLabel* LabelAdresseIp;
  QLineEdit* EditIp;
  TQSBouton* BtnShortcut;  // 22 x 22
  QCheckBox* cbDistant;
  QLabel* LabelAdresseIpBis;
  QLineEdit* EditIpBis;
  QLabel* LabelHttpPort;
  QSpinBox* BMSpinEditHttpPort;
  QLabel* LabelInputs;
  QSpinBox* BMSpinEditEntrees;
  QLabel* LabelOutputs;
  QSpinBox* BMSpinEditSorties;
  QLabel* LabelLibelleCam;
  QLineEdit* EditLibelleCam;  // read only
  TQSBouton* BtnSelCam;
  QGroupBox* GroupeTemp;
  QLabel* LabelSeuil1;
  QLineEdit* SeuilTemp1;
  QLabel* LabelSeuil2;
  QLineEdit* SeuilTemp2;
  QScrollArea* ScrollBoxEntrees;
  QWidget* PanelEntrees;  // the scroll box's content, holding the rows
  QLabel* ImageBtnAct;    // hidden pictures of the row buttons
  QLabel* ImageBtnMsg;

  // One row per input (row i for input i + 1); each control carries i in its "Tag" property.
  struct TLigneEntree {
    QLabel* DynLabelEntree;
    TQSBouton* DynBtnActEntree;
    QLabel* DynLabelEtatIn;
    QComboBox* DynEtatIn;
    QLabel* DynLabelTxtEntree;
    QLineEdit* DynEditTxtEntree;
    QLabel* DynLabelMsgEntree;
    QLineEdit* DynEditMsgEntree;  // read only
    TQSBouton* DynBtnMsgEntree;
  };
  std::array<TLigneEntree, kNbLignes> Lignes{};

  // --- Page state ---
  std::int32_t IdFiche = 0;  // set by the dispatcher
  int IndexFiche = -1;
  std::uint8_t Modifie = 0;
  bool LibelleModifie = false;
  std::uint32_t CameraHote = 0;  // host camera chosen on the page

  // --- Page protocol ---
  bool ChargeSaisie();
  bool ValideSaisie(bool bDemande);
  void MajEtatSaisie();
  bool ControleSaisie();
  void ButtonOkClick();
  void ButtonCancelClick();
  void AppliqueLangue();

  void InitControles();
  void AppliqueModele();
  void AjusteNombres();
  void AppliqueDistant();
  int IndexModele(std::int32_t modele) const;
  std::int32_t ModeleChoisi() const;
  // The normal-state code of a row's list (1 when nothing is selected).
  std::int32_t EtatLigne(int ligne) const;

  void LstModelesChange();
  void cbDistantClick();
  void CompteChange();
  void EtatEntreeChange();
  void BtnSelCamClick();
  void BtnShortcutClick();
  void BtnMsgEntreeClick(int ligne);
  void BtnActEntreeClick(int ligne);
  void PanelBoutonsResize();

 protected:
  void FormCreate() override;
  void FormShow() override;
  void FormClose(plat::CloseAction& action) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TServicesPagePeriphIO services_;
  void CreeControles();
  void CreeLignes();
  // Lays the input rows out so that each label shows its whole text in the current
  // language (the row's number included), the other controls after them.
  void PlaceLignes();
  int LargeurLignes = 0;
  // The input panel is enabled: the change handlers act only then.
  bool Saisie() const;
  void Stocke();
};
