// The camera page of the settings program: one camera record (identity, model and stream,
// address and credentials, ports, storage folder and days kept, pan-tilt-zoom and sound
// options, double stream and on-the-fly encoding, preset names, zone), the recorder channel
// that holds the camera, the camera's thumbnail and reference picture files (kept in step
// with its label), and the address and web port of the input/output devices the camera
// hosts.
//
// The page follows the settings page protocol: the dispatcher creates it once, hands it the
// camera id (IdCamera) and calls ChargeSaisie; ValideSaisie checks and stores; MajEtatSaisie
// recomputes the modified state from the controls and the record and shows Ok and Annuler
// while something differs. The controls that depend on the camera model (sound, pan-tilt-
// zoom, codecs, double stream, on-the-fly encoding, thermal ports, inputs) follow the
// capabilities of the model chosen in the list, read from its driver file.
//
// While the page is open the preview shows the camera: the page switches the preview's
// analyses off when it loads, asks for a reconnection when a connection setting differs
// from the record (the preview restarts after Ok) and lends the preview display its picture,
// its thumbnail image and its thumbnail flags.
//
// Everything runs on the main thread; the record tables are edited in place without the
// data lock, which is taken only around the writes into the preview engine.
#pragma once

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
class QTableWidget;
class QWidget;
class TPanel;
class TQSBouton;

// The six values camera discovery hands over for one chosen camera.
struct TCameraDecouverte {
  std::string AdresseIp;
  std::int32_t PortHttp = 0;
  std::string Login;
  std::string MotDePasse;
  std::int32_t Modele = 0;       // model index (catalogue line)
  std::int32_t Compression = 0;  // 0 MPEG-4, 1 motion JPEG, 2 H.264
};

// What the page asks of the rest of the program, given when it is made.
struct TServicesPageCamera {
  // Camera discovery in page mode, shown modally with the page as owner; true and the chosen
  // camera when one was chosen. Empty while the program has no discovery dialog: the search
  // button is then hidden.
  std::function<bool(QWidget* page, TCameraDecouverte& camera)> RechercheCameras;
  // The folder-selection dialog (it offers to create a folder): the start folder (empty: none)
  // in, true and the chosen folder on OK.
  TRequis<bool(QWidget* page, const std::string& depart, std::string& choisi)> ChoisitRepertoire;
  // Stops and reconnects the preview of the camera.
  TRequis<bool(QWidget* fenetre, std::int32_t idCamera)> RedemarreCamera;
  // The sound recorder: plays an audio message file of the MESSAGES folder (name, folder),
  // records a new one from the message picker.
  TOuvreEnregistreurSon EcouteMessage;
};
// The program's: Qt's folder dialog, the preview link, the sound recorder given; no discovery
// (the pages' services add it).
TServicesPageCamera ServicesPageCameraParDefaut(TOuvreEnregistreurSon ecouteMessage);

// Characters a label may not hold (they are not allowed in a file name).
inline constexpr const char* kCaracteresInterditsLibelle = "\\/:*?'\"<>|";

// The French texts of the language ids the camera page uses (registered by its constructor).
const TTextesPage* TextesPageCamera();

class TFormCamera : public plat::Form {
  Q_OBJECT

 public:
  TFormCamera(QWidget* owner, TServicesPageCamera services);
  ~TFormCamera() override;

  // --- Controls (object names are the control names) ---
  TPanel* PanelFenetreSaisie;
  TPanel* PanelTitre;
  QLabel* LabelForm;
  QLabel* LabelVoieNom;  // the camera's label as loaded
  QScrollArea* ZoneSaisie;
  QWidget* PanelSaisie;
  TPanel* PanelBoutons;
  TQSBouton* ButtonOk;
  TQSBouton* ButtonCancel;

  QGroupBox* GroupeIdentification;
  QLabel* LabelLibelle;
  QLineEdit* EditLibelle;
  QCheckBox* cbActive;
  QCheckBox* cbDistante;
  QLabel* LabelFamillesCam;
  QComboBox* LstFamillesCam;
  QLabel* LabelEnregistreur;
  QLineEdit* EditLibelleVoie;  // read only
  TQSBouton* BtnSelVoie;
  QLabel* ImageWarningVoie;

  QGroupBox* GroupeConnexion;
  QLabel* LabelModeles;
  QComboBox* LstModeles;  // sorted by label; each entry carries its model index
  QLabel* LabelEntree;
  QComboBox* ComboBoxEntree;
  QLabel* LabelCompression;
  QComboBox* cbCompression;  // each entry carries its codec
  QLabel* ImageWarningCodec;
  QLabel* LabelAdresseIp;
  QLineEdit* EditAdresseIp;
  QLabel* LabelUser;
  QLineEdit* EditUser;
  QLabel* LabelMdp;
  QLineEdit* EditMdp;
  QLabel* LabelHttpPort;
  QSpinBox* SpinHttpPort;
  QLabel* LabelRtspPort;
  QSpinBox* SpinRtspPort;
  QLabel* LabelPortRtspUnicast;
  QSpinBox* SpinRtspPortUnicast;
  QLabel* LabelPortTemperature;
  QSpinBox* spinPortTemperature;
  TQSBouton* BoutonRechercheCameras;

  QGroupBox* GroupeFlux;
  QCheckBox* cbDoubleFlux;
  QLabel* LabelFpsFixe;
  QSpinBox* SpinFpsFixe;
  QCheckBox* cbEncodageVolee;
  QComboBox* ComboBoxQualiteEncodage;

  QGroupBox* GroupeStockage;
  QLabel* LabelCheminStockage;
  QLineEdit* EditCheminStockage;
  TQSBouton* BtnSelRep;
  QLabel* ImageWarningStockage;
  QLabel* LabelDaysEnr;
  QSpinBox* SpinDaysEnr;

  QGroupBox* GroupeOptions;
  QCheckBox* cbPtz;
  QCheckBox* cbAudio;
  QComboBox* cbAmpliSon;
  QCheckBox* cbAudioLocal;
  QLabel* LabelMsgAudio;
  QLineEdit* EditMsgAudio;
  TQSBouton* BtnSelAlarme;
  TQSBouton* BtnPlayAlarme;

  QGroupBox* GroupeApercu;
  QLabel* Image;          // the live preview
  QLabel* ImageVignette;  // 120 x 90
  TQSBouton* BtnVignette;
  QCheckBox* cbVignetteDynamique;
  TQSBouton* BtnConnecte;    // hidden
  QLabel* LabelStatVitesse;  // hidden

  QGroupBox* GroupePresets;
  QLabel* LabelGridPresets;
  QTableWidget* GridNomsPresets;  // 16 rows: number, name

  // --- Page state ---
  std::int32_t IdCamera = 0;  // set by the dispatcher
  int IndexCam = -1;
  std::uint8_t Modifie = 0;
  bool Retrier = false;  // the label or the pan-tilt-zoom flag differs from the record
  std::int32_t IdEnregistreur = 1;
  int IndexEnreg = -1;
  std::int32_t Voie = 0;  // chosen channel from 1, 0 = none
  std::int32_t IdEnregistreurCharge = 0;
  std::int32_t VoieChargee = 0;
  std::string AncienLibelle;  // the label before its latest change
  // Local paths of the pictures in the data folder.
  std::string CheminVignette;        // "<label as typed>.bmp"
  std::string CheminVignetteCharge;  // "<label>.bmp" as loaded or stored
  std::string CheminVignetteBak;     // "<label>.bak" as loaded
  std::string CheminReference;       // "<label>.ref" when it existed at load, else empty
  bool VignetteModifiee = false;
  bool PasDeVignette = false;
  bool DemandeVignette = false;

  // Capabilities of the model last applied.
  bool ModeleAudio = false;
  bool ModelePtz = false;
  bool ModeleMp4 = false;
  bool ModeleMjpeg = false;
  bool ModeleH264 = false;
  bool ModeleThermique = false;
  std::int32_t NbVoiesModele = 1;

  // --- Page protocol ---
  bool ChargeSaisie();
  bool ValideSaisie(bool bDemande);
  void MajEtatSaisie();
  // The checks run first by ValideSaisie (boxes included); false when storing must not go on.
  bool ControleSaisie();
  void ButtonOkClick();
  void ButtonCancelClick();
  // Texts of the language tables that the page shows (quality list, input caption, channel).
  void AppliqueLangue();

  // --- Lists, model capabilities, channel, folders, thumbnail ---
  void InitControles();
  void ChargeModeles();
  void ChargeCompressions();
  void ChargeZones();
  void AppliqueModele();
  int IndexModele(std::int32_t modele) const;
  std::int32_t ModeleChoisi() const;
  std::string DriverChoisi() const;
  std::string DriverModele(int i) const;
  int IndexCompression(std::int32_t compression) const;
  std::int32_t CompressionChoisie() const;
  void TexteVoie();
  void MajRepStockage();
  void MajCheminVignette();
  bool ChargeVignette();

  void cbCompressionChange();
  void cbAudioClick();
  void cbDoubleFluxClick();
  void cbDistanteClick();
  void EditLibelleChange();
  void EditAdresseIpChange();
  void BtnSelVoieClick();
  void BtnSelRepClick();
  void BtnSelAlarmeClick();
  void BtnPlayAlarmeClick();
  void BtnVignetteClick();
  void BoutonRechercheCamerasClick();
  // Fills the page from a camera found by discovery.
  void ImporteCamera(const TCameraDecouverte& camera);

  void PanelBoutonsResize();

 protected:
  void FormCreate() override;
  void FormShow() override;
  void FormClose(plat::CloseAction& action) override;
  void FormDestroy() override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TServicesPageCamera services_;
  void CreeControles();
  // The input panel is enabled: the change handlers act only then.
  bool Saisie() const;
  bool Stocke();
  int IndexEnregistreurPage();

  bool majEnCours_ = false;
};
