/*
 * Edits one camera record of TableCameras in a form built by hand from Qt widgets. ChargeSaisie
 * finds the record from IdCamera and copies it into the widgets; MajEtatSaisie then compares
 * widgets and record after a change and derives Modifie, Retrier and the need to reconnect.
 * Storing runs from ButtonOkClick through ValideSaisie, where ControleSaisie must accept the input
 * before Stocke writes the tables in memory. The enabled state of PanelFenetreSaisie serves as the
 * lock that keeps change signals without effect during a load. The live preview shares widgets and
 * flags of the page by pointer, from FormCreate until FormDestroy.
 */
#include "settings/pages/camera_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSpinBox>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdlib>
#include <exception>
#include <utility>

#include "platform/dialogs/messagebox.h"
#include "platform/paths/paths.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/controls/panel.h"
#include "suite/controls/qs_bouton.h"
#include "suite/deferred_actions.h"
#include "suite/folders.h"
#include "suite/records/camera.h"
#include "suite/records/channels.h"
#include "suite/records/device.h"
#include "suite/records/record_file.h"
#include "suite/records/recorder.h"
#include "suite/skins.h"
#include "suite/text_helpers.h"
#include "suite/traces.h"
#include "settings/engine/engine_globals.h"
#include "settings/engine/model_catalogue.h"
#include "settings/engine/preview_link.h"
#include "settings/engine/th_recup_video.h"
#include "settings/pages/camera_page_internal.h"
#include "settings/pages/page_frame.h"
#include "settings/pages/page_steps.h"
#include "settings/pages/page_texts.h"
#include "settings/pages/recorder_pages_common.h"
#include "settings/window/reglage.h"
#include "settings/window/small_dialogs.h"
#include "settings/window/tree.h"

using plat::text::CopyField;
using plat::text::FieldText;
using plat::text::Format;
using plat::text::FromQString;
using plat::text::ToQString;

// RechercheCameras is left empty here, so a caller that wants a camera search has to supply that
// service itself. The restart goes through a lambda that forwards to the global function, and the
// listening service is taken over from the argument.
TServicesPageCamera ServicesPageCameraParDefaut(TOuvreEnregistreurSon ecouteMessage) {
  return {
      .RechercheCameras = {},
      .ChoisitRepertoire = ChoisitRepertoireQt,
      .RedemarreCamera = [](QWidget* fenetre,
                            std::int32_t idCamera) { return ::RedemarreCamera(fenetre, idCamera); },
      .EcouteMessage = std::move(ecouteMessage),
  };
}

namespace camera_page {

// The label is cut at 20 bytes, the same limit Stocke uses for the Libelle field, so the name
// built from the edit and the one built from the record agree. Label "Hall" with ".bmp" gives
// "<RepDonnees>\Hall.bmp" before the conversion to a local path. Two labels that share their first
// 20 bytes would share their files.
std::string CheminImageDonnees(const std::string& libelle, const char* extension) {
  return plat::paths::Local(
      Format("%.200s\\%.20s%s", Dossiers.RepDonnees.c_str(), libelle.c_str(), extension));
}

// QFile::copy refuses to overwrite, hence the removal of an existing target first. The result is
// false when that removal or the copy itself fails; a missing source therefore also gives false.
bool CopieFichier(const std::string& source, const std::string& cible) {
  const QString de = QString::fromLocal8Bit(plat::paths::Local(source).c_str());
  const QString vers = QString::fromLocal8Bit(plat::paths::Local(cible).c_str());
  if (QFile::exists(vers) && !QFile::remove(vers)) return false;
  return QFile::copy(de, vers);
}

// Takes field n of a tab-separated line and trims the blanks around it.
std::string ChampEntree(const std::string& ligne, int n) {
  return plat::text::Trim(ExtraitChamp(ligne, "\t", n));
}

// The default of -1 stands for a field that is not a number, which keeps a real 0 distinguishable
// from an unreadable entry.
int NombreEntree(const std::string& ligne, int n) {
  return TexteVersEntierDef(ChampEntree(ligne, n), -1);
}

}  // namespace camera_page

using namespace camera_page;

namespace {

using page_ui::AjouteLigne;
using page_ui::GrilleGroupe;
using page_ui::NouveauBouton;
using page_ui::NouveauGroupe;
using page_ui::NouveauLabel;
using page_ui::NouveauPanel;
using page_ui::NouveauSpin;
using page_ui::NouvelEdit;
using page_ui::NouvelleCase;
using page_ui::NouvelleListe;

// 120 by 90 has the same 4:3 ratio as the 176 by 132 preview image, so the same picture can be
// scaled into both without distortion.
constexpr int kLargeurVignette = 120;
constexpr int kHauteurVignette = 90;

// A warning icon with its hint, hidden.
QLabel* NouvelleAlerte(QWidget* parent, const char* nom) {
  // The explicit hide() matters: Qt would otherwise show the icon together with its parent.
  // MajEtatSaisie later turns the codec and storage icons on and off, and ControleSaisie reads the
  // state of the codec one.
  auto* label = new QLabel(parent);
  label->setObjectName(nom);
  label->setPixmap(parent->style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(16, 16));
  label->setFixedSize(18, 18);
  label->hide();
  return label;
}

// One control and what follows it on the same line.
QWidget* LigneCamera(QWidget* parent, std::initializer_list<QWidget*> controles,
                     bool etire = true) {
  return page_ui::Ligne(parent, controles, etire, 4);
}

// French texts of the language ids this page uses, for a language file that lacks them.
constexpr TTexteDefaut kLibellesCamera[] = {
    {9, "Voie"},
    {43, "Compression"},
    {53, "Stockage"},
    {202, "Basse"},
    {203, "Moyenne"},
    {204, "Haute"},
    {205, "Tr\xE8s haute"},
    {1, "Param\xE8tres"},
    {5, "Identification"},
    {88, "Libell\xE9"},
    {12, "Active"},
    {23, "Cam\xE9ra distante"},
    {25, "Zone"},
    {2, "Enregistreur"},
    {26, "Connexion"},
    {85, "Mod\xE8le"},
    {87, "Adresse IP"},
    {89, "Identifiant"},
    {90, "Mot de passe"},
    {45, "Port Web"},
    {28, "Port RTSP"},
    {30, "Port RTSP unicast"},
    {31, "Port Info Temp\xE9rature"},
    {36, "Flux"},
    {37, "Double-flux"},
    {39, "Vitesse fixe (dble-fux)"},
    {41,
     "Encodage \xE0 la vol\xE9"
     "e"},
    {112, "Aper\xE7u"},
    {114, "Vignette"},
    {117, "Vignette dynamique"},
    {125, "Reconnecter"},
    {126, "Enregistrement"},
    {127, "Jours \xE0 conserver"},
    {131, "Options"},
    {134, "Ptz"},
    {135, "Audio"},
    {136, "Audio local"},
    {137, "Message audio"},
    {140, "Libell\xE9s presets"},
    {397, "Recherche de cam\xE9ras"},
};

// Message ids are a separate numbering from the label ids above: 45 is "Port Web" as a label and
// "Doublon :" as a message, so MessagePage and LibellePage must not be swapped. Some literals are
// split after a \x escape because C++ would take a following letter such as "e" as one more
// hexadecimal digit.
constexpr TTexteDefaut kMessagesCamera[] = {
    {7, "Annuler"},
    {40,
     "La cam\xE9ra doit \xEAtre affect\xE9"
     "e \xE0 une voie de l'enregistreur pour pouvoir \xEAtre utilis\xE9"
     "e"},
    {41, "Le r\xE9pertoire de stockage a chang\xE9 : il sera renomm\xE9 \xE0 l'envoi"},
    {17, "Erreur"},
    {21, "Erreur pendant l'enregistrement des param\xE8tres"},
    {24, "Erreur pendant le chargement des param\xE8tres"},
    {29, "Abandonner les modifications ?"},
    {32, "Modifications"},
    {33, "Enregistrer les modifications ?"},
    {38, "Veuillez renseigner les champs suivants :"},
    {45, "Doublon :"},
    {47, "Ce libell\xE9 est d\xE9j\xE0 utilis\xE9 par une autre cam\xE9ra"},
    {48, "R\xE9pertoire de stockage d\xE9j\xE0 utilis\xE9 par la cam\xE9ra"},
    {50, "Aucune voie"},
    {100,
     "(*) La loi fran\xE7"
     "aise stipule que la conservation des enregistrements ne doit pas exc\xE9"
     "der 30 jours"},
    {102,
     "Le r\xE9pertoire de stockage a chang\xE9 : les enregistrements de la cam\xE9ra seront "
     "d\xE9plac\xE9s. Continuer ?"},
    {103, "Le flux de la cam\xE9ra a chang\xE9 (compression ou encodage). Continuer ?"},
};

constexpr TTextesPage kTextesCamera = TextesPage("camera", kLibellesCamera, kMessagesCamera);

}  // namespace

// The address stays valid for the whole run, since the table is a constant with static storage.
const TTextesPage* TextesPageCamera() {
  return &kTextesCamera;
}

// services_ is filled before the body runs, so the button handlers connected in CreeControles can
// use it. The texts given to the widgets there are French literals; AppliqueLangue later replaces
// them by id.
TFormCamera::TFormCamera(QWidget* owner, TServicesPageCamera services)
    : plat::Form(owner), services_(std::move(services)) {
  EnregistreTextesPage(&kTextesCamera);
  setObjectName("FormCamera");
  CreeControles();
}

TFormCamera::~TFormCamera() = default;

// Builds the frame, then the groups, then the two columns, and connects the signals last. That
// order keeps the list filling done here from reaching MajEtatSaisie, which reads nearly all of
// the widgets and needs them to exist.
void TFormCamera::CreeControles() {
  SetCaption("Cam\xE9ra");
  resize(820, 600);

  const TCadrePage c = CreeCadrePage(this, "Cam\xE9ra", "LabelVoieNom");
  PanelFenetreSaisie = c.PanelFenetreSaisie;
  PanelTitre = c.PanelTitre;
  LabelForm = c.LabelForm;
  LabelVoieNom = c.LabelVoieNom;
  ZoneSaisie = c.ZoneSaisie;
  PanelSaisie = c.PanelSaisie;
  PanelBoutons = c.PanelBoutons;
  ButtonOk = c.ButtonOk;
  ButtonCancel = c.ButtonCancel;
  // Lets eventFilter see the band's Resize events and put the OK and cancel buttons back in place.
  PanelBoutons->installEventFilter(this);

  QWidget* p = PanelSaisie;

  // --- Identification ---
  GroupeIdentification = NouveauGroupe(p, "GroupeIdentification", "Identification");
  {
    QGridLayout* g = GrilleGroupe(GroupeIdentification);
    QWidget* q = GroupeIdentification;
    LabelLibelle = NouveauLabel(q, "LabelLibelle", "Libell\xE9");
    EditLibelle = NouvelEdit(q, "EditLibelle");
    AjouteLigne(g, LabelLibelle, EditLibelle);
    cbActive = NouvelleCase(q, "cbActive", "Active");
    cbDistante = NouvelleCase(q, "cbDistante", "Cam\xE9ra distante");
    AjouteLigne(g, nullptr, LigneCamera(q, {cbActive, cbDistante}, false));
    LabelFamillesCam = NouveauLabel(q, "LabelFamillesCam", "Zone");
    LstFamillesCam = NouvelleListe(q, "LstFamillesCam");
    AjouteLigne(g, LabelFamillesCam, LstFamillesCam);
    LabelEnregistreur = NouveauLabel(q, "LabelEnregistreur", "Enregistreur");
    EditLibelleVoie = NouvelEdit(q, "EditLibelleVoie");
    // The text is display only. The choice itself lives in IdEnregistreur and Voie, which Stocke
    // writes to the recorder tables without reading this edit.
    EditLibelleVoie->setReadOnly(true);
    BtnSelVoie = NouveauBouton(q, "BtnSelVoie", "...", 26, 22);
    ImageWarningVoie = NouvelleAlerte(q, "ImageWarningVoie");
    AjouteLigne(g, LabelEnregistreur,
                LigneCamera(q, {EditLibelleVoie, BtnSelVoie, ImageWarningVoie}));
  }

  // --- Model, stream and connection ---
  GroupeConnexion = NouveauGroupe(p, "GroupeConnexion", "Connexion");
  {
    QGridLayout* g = GrilleGroupe(GroupeConnexion);
    QWidget* q = GroupeConnexion;
    LabelModeles = NouveauLabel(q, "LabelModeles", "Mod\xE8le");
    LstModeles = NouvelleListe(q, "LstModeles");
    LstModeles->setMaxVisibleItems(30);
    LstModeles->setMinimumContentsLength(18);
    // The width comes from the 18 characters set above and not from the longest entry, so a long
    // model name in the catalogue does not widen the whole column.
    LstModeles->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    AjouteLigne(g, LabelModeles, LstModeles);
    LabelEntree = NouveauLabel(q, "LabelEntree", "Voie");
    ComboBoxEntree = NouvelleListe(q, "ComboBoxEntree");
    // The entries show 1 to 4 but the record keeps the list index, 0 to 3: the second entry is
    // stored as Entree = 1.
    for (int i = 1; i <= 4; ++i)
      ComboBoxEntree->addItem(
          ToQString(Format("entr\xE9"
                           "e %d",
                           i)));
    AjouteLigne(g, LabelEntree, ComboBoxEntree);
    LabelCompression = NouveauLabel(q, "LabelCompression", "Compression");
    cbCompression = NouvelleListe(q, "cbCompression");
    ImageWarningCodec = NouvelleAlerte(q, "ImageWarningCodec");
    AjouteLigne(g, LabelCompression, LigneCamera(q, {cbCompression, ImageWarningCodec}));
    LabelAdresseIp = NouveauLabel(q, "LabelAdresseIp", "Adresse IP");
    EditAdresseIp = NouvelEdit(q, "EditAdresseIp");
    AjouteLigne(g, LabelAdresseIp, EditAdresseIp);
    LabelUser = NouveauLabel(q, "LabelUser", "Login");
    EditUser = NouvelEdit(q, "EditUser");
    AjouteLigne(g, LabelUser, EditUser);
    LabelMdp = NouveauLabel(q, "LabelMdp", "Mot de passe");
    EditMdp = NouvelEdit(q, "EditMdp");
    EditMdp->setEchoMode(QLineEdit::Password);
    AjouteLigne(g, LabelMdp, EditMdp);
    LabelHttpPort = NouveauLabel(q, "LabelHttpPort", "Port Http");
    SpinHttpPort = NouveauSpin(q, "SpinHttpPort", 0, 99, 80);
    AjouteLigne(g, LabelHttpPort, LigneCamera(q, {SpinHttpPort}, false));
    LabelRtspPort = NouveauLabel(q, "LabelRtspPort", "Port RTSP");
    SpinRtspPort = NouveauSpin(q, "SpinRtspPort", 0, 99, 80);
    AjouteLigne(g, LabelRtspPort, LigneCamera(q, {SpinRtspPort}, false));
    LabelPortRtspUnicast = NouveauLabel(q, "LabelPortRtspUnicast", "Port RTSP unicast");
    SpinRtspPortUnicast = NouveauSpin(q, "SpinRtspPortUnicast", 0, 99, 80);
    AjouteLigne(g, LabelPortRtspUnicast, LigneCamera(q, {SpinRtspPortUnicast}, false));
    LabelPortTemperature = NouveauLabel(q, "LabelPortTemperature", "Port Info Temp\xE9rature");
    spinPortTemperature = NouveauSpin(q, "spinPortTemperature", 0, 99, 80);
    AjouteLigne(g, LabelPortTemperature, LigneCamera(q, {spinPortTemperature}, false));
    BoutonRechercheCameras =
        NouveauBouton(q, "BoutonRechercheCameras", "Recherche de cam\xE9ras", 160, 24);
    AjouteLigne(g, nullptr, LigneCamera(q, {BoutonRechercheCameras}, false));
  }

  // --- Double stream and on-the-fly encoding ---
  GroupeFlux = NouveauGroupe(p, "GroupeFlux", "Flux");
  {
    QGridLayout* g = GrilleGroupe(GroupeFlux);
    QWidget* q = GroupeFlux;
    cbDoubleFlux = NouvelleCase(q, "cbDoubleFlux", "Double-flux");
    LabelFpsFixe = NouveauLabel(q, "LabelFpsFixe", "Vitesse fixe (dble-fux)");
    SpinFpsFixe = NouveauSpin(q, "SpinFpsFixe", 0, 99, 80);
    SpinFpsFixe->setMinimumWidth(60);
    AjouteLigne(g, cbDoubleFlux, LigneCamera(q, {LabelFpsFixe, SpinFpsFixe}, false));
    cbEncodageVolee = NouvelleCase(q, "cbEncodageVolee",
                                   "Encodage \xE0 la vol\xE9"
                                   "e");
    // Created without entries; AppliqueLangue fills it, because its texts depend on the language.
    ComboBoxQualiteEncodage = NouvelleListe(q, "ComboBoxQualiteEncodage");
    AjouteLigne(g, cbEncodageVolee, LigneCamera(q, {ComboBoxQualiteEncodage}, false));
  }

  // --- Preview and thumbnail ---
  GroupeApercu = NouveauGroupe(p, "GroupeApercu", "Aper\xE7u");
  {
    auto* h = new QHBoxLayout(GroupeApercu);
    h->setContentsMargins(8, 6, 8, 8);
    h->setSpacing(10);
    Image = NouveauLabel(GroupeApercu, "Image", "");
    Image->setFixedSize(176, 132);
    Image->setScaledContents(true);
    // A plain grey picture of the label's own size stands in the frame until something else is
    // drawn there.
    QPixmap gris(Image->size());
    gris.fill(QColor(0x80, 0x80, 0x80));
    Image->setPixmap(gris);
    h->addWidget(Image, 0, Qt::AlignTop);
    auto* droite = new QVBoxLayout;
    droite->setSpacing(5);
    ImageVignette = NouveauLabel(GroupeApercu, "ImageVignette", "");
    ImageVignette->setFixedSize(kLargeurVignette, kHauteurVignette);
    ImageVignette->setFrameShape(QFrame::Box);
    ImageVignette->setScaledContents(true);
    droite->addWidget(ImageVignette);
    BtnVignette = NouveauBouton(GroupeApercu, "BtnVignette", "Vignette", kLargeurVignette, 24);
    droite->addWidget(BtnVignette);
    cbVignetteDynamique = NouvelleCase(GroupeApercu, "cbVignetteDynamique", "Vignette dynamique");
    droite->addWidget(cbVignetteDynamique);
    BtnConnecte = NouveauBouton(GroupeApercu, "BtnConnecte", "Reconnecter", kLargeurVignette, 24);
    // Hidden from the start, and hidden again by MajEtatSaisie as soon as a connection setting
    // differs from the record. The preview receives a pointer to it in FormCreate.
    BtnConnecte->hide();
    droite->addWidget(BtnConnecte);
    LabelStatVitesse = NouveauLabel(GroupeApercu, "LabelStatVitesse", "");
    LabelStatVitesse->hide();
    droite->addWidget(LabelStatVitesse);
    droite->addStretch(1);
    h->addLayout(droite);
    h->addStretch(1);
  }

  // --- Storage ---
  GroupeStockage = NouveauGroupe(p, "GroupeStockage", "Enregistrement");
  {
    QGridLayout* g = GrilleGroupe(GroupeStockage);
    QWidget* q = GroupeStockage;
    LabelCheminStockage = NouveauLabel(q, "LabelCheminStockage", "Stockage");
    EditCheminStockage = NouvelEdit(q, "EditCheminStockage");
    BtnSelRep = NouveauBouton(q, "BtnSelRep", "...", 26, 22);
    ImageWarningStockage = NouvelleAlerte(q, "ImageWarningStockage");
    AjouteLigne(g, LabelCheminStockage,
                LigneCamera(q, {EditCheminStockage, BtnSelRep, ImageWarningStockage}));
    LabelDaysEnr = NouveauLabel(q, "LabelDaysEnr", "Jours \xE0 conserver");
    SpinDaysEnr = NouveauSpin(q, "SpinDaysEnr", 0, 99, 80);
    SpinDaysEnr->setMinimumWidth(60);
    AjouteLigne(g, LabelDaysEnr, LigneCamera(q, {SpinDaysEnr}, false));
  }

  // --- Pan-tilt-zoom and sound ---
  GroupeOptions = NouveauGroupe(p, "GroupeOptions", "Options");
  {
    QGridLayout* g = GrilleGroupe(GroupeOptions);
    QWidget* q = GroupeOptions;
    cbPtz = NouvelleCase(q, "cbPtz", "Ptz");
    AjouteLigne(g, nullptr, cbPtz);
    cbAudio = NouvelleCase(q, "cbAudio", "Audio");
    cbAmpliSon = NouvelleListe(q, "cbAmpliSon");
    // AmpliSon stores the index and not the factor: "x 3" is the third entry and is stored as 2.
    for (int i = 1; i <= 10; ++i) cbAmpliSon->addItem(ToQString(Format("x %d", i)));
    cbAudioLocal = NouvelleCase(q, "cbAudioLocal", "Audio local");
    AjouteLigne(g, nullptr, LigneCamera(q, {cbAudio, cbAmpliSon, cbAudioLocal}, false));
    LabelMsgAudio = NouveauLabel(q, "LabelMsgAudio", "Message audio");
    EditMsgAudio = NouvelEdit(q, "EditMsgAudio");
    BtnSelAlarme = NouveauBouton(q, "BtnSelAlarme", "...", 26, 22);
    BtnPlayAlarme = NouveauBouton(q, "BtnPlayAlarme", ">", 26, 22);
    AjouteLigne(g, LabelMsgAudio, LigneCamera(q, {EditMsgAudio, BtnSelAlarme, BtnPlayAlarme}));
  }

  // --- Preset names ---
  GroupePresets = NouveauGroupe(p, "GroupePresets", "");
  {
    auto* v = new QVBoxLayout(GroupePresets);
    v->setContentsMargins(8, 6, 8, 8);
    v->setSpacing(4);
    LabelGridPresets = NouveauLabel(GroupePresets, "LabelGridPresets", "Libell\xE9s presets");
    v->addWidget(LabelGridPresets);
    // The 16 rows match the 16 entries of NomsPresets that are loaded, compared and stored; column
    // 0 holds the number and column 1 the name. A new QTableWidget has no items, and ChargeSaisie
    // uses them without a null test, so they must be created before the first load.
    GridNomsPresets = new QTableWidget(16, 2, GroupePresets);
    GridNomsPresets->setObjectName("GridNomsPresets");
    v->addWidget(GridNomsPresets, 0, Qt::AlignLeft);
  }

  // Both columns have the same stretch of 1 and share the width; the stretch at the foot of each
  // keeps the groups packed at the top.
  auto* colonnes = new QHBoxLayout(PanelSaisie);
  colonnes->setContentsMargins(10, 8, 10, 8);
  colonnes->setSpacing(10);
  auto* gauche = new QVBoxLayout;
  gauche->setSpacing(8);
  gauche->addWidget(GroupeIdentification);
  gauche->addWidget(GroupeConnexion);
  gauche->addWidget(GroupeFlux);
  gauche->addStretch(1);
  auto* droite = new QVBoxLayout;
  droite->setSpacing(8);
  droite->addWidget(GroupeApercu);
  droite->addWidget(GroupeStockage);
  droite->addWidget(GroupeOptions);
  droite->addWidget(GroupePresets);
  droite->addStretch(1);
  colonnes->addLayout(gauche, 1);
  colonnes->addLayout(droite, 1);

  // These three edits have their input corrected in eventFilter: forbidden characters in the
  // label, the colon in the address, capitals in the storage path.
  EditLibelle->installEventFilter(this);
  EditAdresseIp->installEventFilter(this);
  EditCheminStockage->installEventFilter(this);

  // --- Events ---
  auto maj = [this] { MajEtatSaisie(); };
  // The label and the address have handlers of their own; the edits in the loop below go straight
  // to MajEtatSaisie.
  connect(EditLibelle, &QLineEdit::textChanged, this, [this] { EditLibelleChange(); });
  connect(EditAdresseIp, &QLineEdit::textChanged, this, [this] { EditAdresseIpChange(); });
  for (QLineEdit* e : {EditUser, EditMdp, EditCheminStockage, EditMsgAudio}) {
    connect(e, &QLineEdit::textChanged, this, maj);
  }
  for (QSpinBox* s : {SpinHttpPort, SpinRtspPort, SpinRtspPortUnicast, spinPortTemperature,
                      SpinDaysEnr, SpinFpsFixe}) {
    connect(s, &QSpinBox::valueChanged, this, maj);
  }
  for (QCheckBox* c : {cbActive, cbPtz, cbVignetteDynamique, cbAudioLocal}) {
    connect(c, &QCheckBox::toggled, this, maj);
  }
  connect(cbAudio, &QCheckBox::toggled, this, [this] { cbAudioClick(); });
  connect(cbDoubleFlux, &QCheckBox::toggled, this, [this] { cbDoubleFluxClick(); });
  // Shares the handler of cbDoubleFlux, so a change of either box runs the same update.
  connect(cbEncodageVolee, &QCheckBox::toggled, this, [this] { cbDoubleFluxClick(); });
  connect(cbDistante, &QCheckBox::toggled, this, [this] { cbDistanteClick(); });
  for (QComboBox* c : {LstModeles, cbCompression, ComboBoxEntree, LstFamillesCam, cbAmpliSon,
                       ComboBoxQualiteEncodage}) {
    // Unlike activated, this signal also fires when the code selects an entry. It does no harm
    // during a load, because MajEtatSaisie returns at once while Saisie() is false.
    connect(c, &QComboBox::currentIndexChanged, this, maj);
  }
  // The model and codec lists act on the installer's choice only (not on the page's own
  // selections while it loads or applies a model).
  connect(LstModeles, &QComboBox::activated, this, [this] { AppliqueModele(); });
  connect(cbCompression, &QComboBox::activated, this, [this] { cbCompressionChange(); });
  connect(GridNomsPresets, &QTableWidget::itemChanged, this, maj);

  ButtonOk->OnClick = [this](QWidget*) { ButtonOkClick(); };
  ButtonCancel->OnClick = [this](QWidget*) { ButtonCancelClick(); };
  BtnSelVoie->OnClick = [this](QWidget*) { BtnSelVoieClick(); };
  BtnSelRep->OnClick = [this](QWidget*) { BtnSelRepClick(); };
  BtnSelAlarme->OnClick = [this](QWidget*) { BtnSelAlarmeClick(); };
  BtnPlayAlarme->OnClick = [this](QWidget*) { BtnPlayAlarmeClick(); };
  BtnVignette->OnClick = [this](QWidget*) { BtnVignetteClick(); };
  BoutonRechercheCameras->OnClick = [this](QWidget*) { BoutonRechercheCamerasClick(); };
  // IdCamera and FormReglage are read at the click, so the button follows the camera loaded at
  // that moment. The result is ignored here; ReconnexionDemandee is lowered in ButtonOkClick.
  BtnConnecte->OnClick = [this](QWidget*) { services_.RedemarreCamera(FormReglage, IdCamera); };
}

// Finishes what the constructor began: look, list contents, starting values, then the registration
// with the preview. The registration comes last, so the widgets and flags it points to are already
// set up.
void TFormCamera::FormCreate() {
  AppliqueSkinFormulaire(this, PanelTitre, LabelForm, PanelFenetreSaisie, PanelBoutons);
  // These buttons copy the style ButtonOk has at this point, so this loop follows the call that
  // applies the skin to the form.
  for (TQSBouton* b : {BtnSelRep, BtnPlayAlarme, BtnSelAlarme, BtnVignette, BtnSelVoie,
                       BoutonRechercheCameras, BtnConnecte}) {
    CopieStyleBouton(ButtonOk, b);
  }
  InitControles();
  VignetteModifiee = false;
  // Recorder 1 is the starting choice until ChargeSaisie looks up where the camera is really
  // connected. IndexEnreg is derived from the id and has to be recomputed whenever the id changes.
  IdEnregistreur = 1;
  IndexEnreg = IndexEnregistreur(static_cast<std::uint32_t>(IdEnregistreur));

  // What the preview display draws into and reads while the page is open.
  TPageApercu apercu;
  apercu.Image = Image;
  apercu.ImageVignette = ImageVignette;
  apercu.BtnConnecte = BtnConnecte;
  apercu.ButtonOk = ButtonOk;
  apercu.LabelStatVitesse = LabelStatVitesse;
  // From here on the structure carries addresses of the page's own members, so both sides see the
  // same flags. They hold only as long as this object exists, which is why FormDestroy withdraws
  // the registration.
  apercu.DemandeVignette = &DemandeVignette;
  // PasDeVignette is set in ChargeSaisie: true when ChargeVignette found nothing to load for the
  // camera.
  apercu.VignetteAuto = &PasDeVignette;
  apercu.VignetteModifiee = &VignetteModifiee;
  apercu.CheminVignette = &CheminVignette;
  apercu.MajEtatSaisie = [this] { MajEtatSaisie(); };
  EnregistrePageApercu(TTypePageApercu::Camera, apercu);
}

void TFormCamera::FormShow() {
  // Maximised: the whole page panel when embedded, the screen otherwise.
  page_ui::OccupePanneauPages(this, true);
}

void TFormCamera::FormClose(plat::CloseAction& action) {
  action = plat::CloseAction::Free;
}

// Must run before the object goes away: the registration made in FormCreate holds raw pointers to
// its widgets and members, and they would dangle.
void TFormCamera::FormDestroy() {
  RetirePageApercu(TTypePageApercu::Camera);
}

void TFormCamera::resizeEvent(QResizeEvent* event) {
  plat::Form::resizeEvent(event);
  // Runs after the base class has handled the event, so the bands are placed using the new size.
  PlaceFenetreSaisie(this, PanelTitre, LabelForm, PanelFenetreSaisie, PanelBoutons);
}

void TFormCamera::PanelBoutonsResize() {
  page_ui::PlaceBoutonsOkAnnuler(PanelBoutons, ButtonOk, ButtonCancel);
}

// Returning true swallows the event. That happens for a forbidden character in the label and for a
// colon in the address; the other cases act on the event and still hand it to the base filter.
bool TFormCamera::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress: {
      auto* touche = static_cast<QKeyEvent*>(event);
      const std::string texte = FromQString(touche->text());
      // Keys that give no text, such as the arrows, have size 0 and pass through untouched. Text
      // pasted into the label does not arrive here as typed characters; MajEtatSaisie cleans it
      // with NomFichierValide.
      if (texte.size() == 1) {
        const std::string interdits = kCaracteresInterditsLibelle;
        if (watched == EditLibelle && interdits.find(texte[0]) != std::string::npos) {
          // A file-name character typed in the label becomes a blank.
          EditLibelle->insert(QStringLiteral(" "));
          return true;
        }
        // The key is dropped without a replacement, so "host:81" cannot be typed as an address;
        // the ports have fields of their own.
        if (watched == EditAdresseIp && texte[0] == ':') return true;
      }
      break;
    }
    case QEvent::FocusOut:
      // The path is put in lower case when the field is left, not while typing, which would
      // disturb the cursor. Stocke repeats the conversion, so the stored path does not depend on
      // this event.
      if (watched == EditCheminStockage) {
        const std::string minuscules = plat::text::LowerCase(Texte(EditCheminStockage));
        if (minuscules != Texte(EditCheminStockage)) {
          EditCheminStockage->setText(ToQString(minuscules));
        }
      }
      break;
    case QEvent::Resize:
      // An embedded page follows the size of its parent; a page that is a window of its own keeps
      // its geometry.
      if (watched == PanelBoutons) {
        PanelBoutonsResize();
      } else if (watched == parentWidget() && !isWindow()) {
        setGeometry(parentWidget()->rect());
      }
      break;
    default:
      break;
  }
  return plat::Form::eventFilter(watched, event);
}

// Tells whether the page accepts input. isEnabledTo leaves the form itself out of the test, so a
// form disabled from outside still counts as open for input; what matters is PanelFenetreSaisie,
// which ChargeSaisie disables while it fills the widgets.
bool TFormCamera::Saisie() const {
  return PanelFenetreSaisie->isEnabledTo(const_cast<TFormCamera*>(this));
}

// Besides returning the index, this corrects IdEnregistreur: an id below 1, as for a camera found
// on no recorder, becomes 1. IndexEnreg is refreshed on each call.
int TFormCamera::IndexEnregistreurPage() {
  if (IdEnregistreur < 1) IdEnregistreur = 1;
  IndexEnreg = IndexEnregistreur(static_cast<std::uint32_t>(IdEnregistreur));
  return IndexEnreg;
}

void TFormCamera::AppliqueLangue() {
  // Each pair ties a widget to a label id. The same ids are in kLibellesCamera, which gives the
  // French text when the language file has none.
  AppliqueTextes({
      {LabelForm, 1},
      {GroupeIdentification, 5},
      {LabelLibelle, 88},
      {cbActive, 12},
      {cbDistante, 23},
      {LabelFamillesCam, 25},
      {LabelEnregistreur, 2},
      {GroupeConnexion, 26},
      {LabelCompression, 43},
      {LabelModeles, 85},
      {LabelAdresseIp, 87},
      {LabelUser, 89},
      {LabelMdp, 90},
      {LabelHttpPort, 45},
      {LabelRtspPort, 28},
      {LabelPortRtspUnicast, 30},
      {LabelPortTemperature, 31},
      {GroupeFlux, 36},
      {cbDoubleFlux, 37},
      {LabelFpsFixe, 39},
      {cbEncodageVolee, 41},
      {GroupeApercu, 112},
      {BtnVignette, 114},
      {cbVignetteDynamique, 117},
      {BtnConnecte, 125},
      {GroupeStockage, 126},
      {LabelCheminStockage, 53},
      {LabelDaysEnr, 127},
      {GroupeOptions, 131},
      {cbPtz, 134},
      {cbAudio, 135},
      {cbAudioLocal, 136},
      {LabelMsgAudio, 137},
      {LabelGridPresets, 140},
      {BoutonRechercheCameras, 397},
  });
  SetCaption(LibellePage(1));
  {
    // clear() and addItem() change the current index, and each change would otherwise make
    // MajEtatSaisie compare a passing value with the record and report a modification.
    const QSignalBlocker bloque(ComboBoxQualiteEncodage);
    const int index = ComboBoxQualiteEncodage->currentIndex();
    ComboBoxQualiteEncodage->clear();
    // The order of the ids is the meaning of the stored index: 202 is index 0 and 205 is index 3,
    // so QualiteEncodage = 2 shows id 204, "Haute". Adding a text in the middle would change what
    // existing records mean.
    for (int n = 202; n <= 205; ++n) ComboBoxQualiteEncodage->addItem(ToQString(LibellePage(n)));
    // Adding to an empty list selects its first entry, so the former index is put back. On the
    // first call it is -1, and nothing is selected until a record is loaded.
    ComboBoxQualiteEncodage->setCurrentIndex(index);
  }
  LabelEntree->setText(ToQString(LibellePage(9)));
  ImageWarningStockage->setToolTip(ToQString(MessagePage(41)));
  LabelDaysEnr->setToolTip(ToQString(MessagePage(100)));
  SpinDaysEnr->setToolTip(ToQString(MessagePage(100)));
  TexteVoie();
}

// --- Loading ---------------------------------------------------------------------------

bool TFormCamera::ChargeSaisie() {
  // Becomes false only when an exception interrupts the load. An id that matches no camera leaves
  // the widgets as they were and still gives true, with IndexCam at -1.
  bool resultat = true;
  // Closes the gate tested by Saisie(). The setters below emit change signals, and without this
  // MajEtatSaisie would compare a half-filled page with the record.
  PanelFenetreSaisie->setEnabled(false);
  Modifie = 0;
  Retrier = false;
  DemandeVignette = false;
  LabelStatVitesse->clear();

  // The preview runs none of the detection analyses while the camera page is open.
  if (VerrouDonnees() == 0) {
    const std::int32_t slot = IndiceApercu;
    // The slot number and the thread pointer are both tested while the data lock is held, because
    // the slot may be out of range or have no acquisition running.
    if (slot >= 0 && slot < kNbMaxRecupVideo && ThreadsMoteur.TabRecupVideo[slot] != nullptr) {
      TH_RecupVideo* acq = ThreadsMoteur.TabRecupVideo[slot];
      acq->AnalyseMouvement = 0;
      acq->AnalyseObjet = 0;
      acq->AnalyseSensInterdit = 0;
      acq->Tracking = 0;
    }
    // Paired with the lock taken above, and reached only when it was obtained; otherwise the
    // analyses are left as they are.
    LibereDonnees();
  }

  // The index is looked up again at each load, because sorting the table by label moves records
  // while the id stays the same. Code below relies on -1 as the sole mark of "no record".
  IndexCam = IndexCamera(static_cast<std::uint32_t>(IdCamera));
  if (IndexCam >= TableCameras.NbCameras) IndexCam = -1;
  if (IndexCam != -1) {
    try {
      const TParamCamera& c = TableCameras.ParamCameras[IndexCam];
      cbActive->setChecked(c.Active != 0);
      cbDistante->setChecked(c.Distante != 0);
      // Called by hand because toggled is not emitted when the box already had that state, and the
      // dependent controls must still be brought into line. The same goes for cbAudioClick and
      // cbDoubleFluxClick below.
      cbDistanteClick();
      const std::string libelle = FieldText(c.Libelle);
      LabelVoieNom->setText(ToQString(libelle));
      EditLibelle->setText(ToQString(libelle));
      AncienLibelle = Texte(EditLibelle);
      EditAdresseIp->setText(ToQString(FieldText(c.AdresseIp)));
      EditUser->setText(ToQString(FieldText(c.Login)));
      EditMdp->setText(ToQString(FieldText(c.MotDePasse)));
      LstFamillesCam->setCurrentIndex(c.Zone);
      SpinHttpPort->setValue(c.PortHttp);
      SpinRtspPort->setValue(c.PortRtsp);
      SpinRtspPortUnicast->setValue(c.PortRtspUnicast);
      spinPortTemperature->setValue(c.PortTemperature);
      // Shown in lower case even if the record has capitals. MajEtatSaisie compares this field
      // without regard to case, so that alone does not count as a modification.
      EditCheminStockage->setText(ToQString(plat::text::LowerCase(FieldText(c.RepStockage))));
      EditMsgAudio->setText(ToQString(FieldText(c.MessageAudio)));

      LstModeles->setCurrentIndex(IndexModele(c.Modele));
      ComboBoxEntree->setCurrentIndex(c.Entree);
      // Selecting an entry from code does not emit activated, so the model's effects are applied
      // here explicitly. The stored compression is selected after this call, and
      // cbCompressionChange is then called for the same reason.
      AppliqueModele();
      cbCompression->setCurrentIndex(IndexCompression(c.Compression));
      cbCompressionChange();

      cbAudio->setChecked(c.Audio != 0);
      cbAudioClick();
      cbAmpliSon->setCurrentIndex(c.AmpliSon);
      cbPtz->setChecked(c.Ptz != 0);
      cbDoubleFlux->setChecked(c.DoubleFlux != 0);
      // isHidden() reports an explicit hide and is false for a control whose page is merely not on
      // screen yet, so the test also works before the page is shown. A box hidden for this camera
      // stays unticked whatever the record says.
      cbEncodageVolee->setChecked(!cbEncodageVolee->isHidden() && c.EncodageVolee == 1);
      ComboBoxQualiteEncodage->setCurrentIndex(c.QualiteEncodage);
      cbDoubleFluxClick();
      SpinFpsFixe->setValue(c.VitesseFixe);
      cbAudioLocal->setChecked(!cbAudioLocal->isHidden() && c.AudioLocal != 0);

      // The camera record does not hold its channel; the link is in the Voies table of the
      // recorders and has to be searched. Channels count from 1, and 0 means that there is none.
      std::uint32_t enregistreur = 0;
      std::int32_t voie = 0;
      RechercheVoieCamera(static_cast<std::uint32_t>(c.IdCamera), enregistreur, voie);
      IdEnregistreur = static_cast<std::int32_t>(enregistreur);
      Voie = voie;
      IndexEnregistreurPage();
      TexteVoie();
      // Taken after IndexEnregistreurPage, which may have raised the recorder from 0 to 1. With
      // the earlier value, a camera without a channel would look modified as soon as it was
      // loaded.
      IdEnregistreurCharge = IdEnregistreur;
      VoieChargee = Voie;

      SpinDaysEnr->setValue(c.JoursStock);
      cbVignetteDynamique->setChecked(c.VignetteDynamique != 0);

      // Thumbnail: shown, and saved aside so that Annuler can put it back.
      const std::string saisi = Texte(EditLibelle);
      // Thumbnail and backup are both named after the label. CheminVignetteCharge remembers the
      // name as loaded, so that Stocke can tell when a new label has moved the picture.
      CheminVignette = CheminImageDonnees(saisi, ".bmp");
      CheminVignetteCharge = CheminVignette;
      CheminVignetteBak = CheminImageDonnees(saisi, ".bak");
      VignetteModifiee = false;
      PasDeVignette = !ChargeVignette();
      // A backup left from before is deleted even when there is no thumbnail to copy; otherwise
      // cancelling could bring back an outdated picture.
      if (plat::paths::FileExists(CheminVignetteBak)) plat::paths::DeleteFile(CheminVignetteBak);
      if (plat::paths::FileExists(CheminVignette)) CopieFichier(CheminVignette, CheminVignetteBak);

      // Stays empty when the camera has no reference picture, and Stocke then skips the renaming.
      CheminReference.clear();
      if (!libelle.empty()) {
        const std::string reference = CheminImageDonnees(libelle, ".ref");
        if (plat::paths::FileExists(reference)) CheminReference = reference;
      }

      for (int r = 0; r < 16; ++r) {
        GridNomsPresets->item(r, 0)->setText(QString::number(r + 1));
        GridNomsPresets->item(r, 1)->setText(ToQString(FieldText(c.NomsPresets[r])));
      }
    } catch (const std::exception&) {
      plat::dialogs::ShowMessage(MessagePage(24), MessagePage(17), plat::dialogs::MB_OK);
      resultat = false;
    }
  }
  // The panel is opened again even after a failed load. The single call that follows then compares
  // everything at once and sets the OK and cancel buttons.
  PanelFenetreSaisie->setEnabled(true);
  MajEtatSaisie();
  return resultat;
}

// --- Modified state --------------------------------------------------------------------

void TFormCamera::MajEtatSaisie() {
  // The second test stops re-entry: correcting the label below fires textChanged, which can lead
  // back here.
  if (!Saisie() || majEnCours_) return;
  majEnCours_ = true;
  // The destructor lowers the flag on every way out, exceptions included; a flag left up would
  // stop all later updates.
  struct Fin {
    bool& drapeau;
    ~Fin() { drapeau = false; }
  } fin{majEnCours_};

  const std::string saisi = Texte(EditLibelle);
  // Covers pasted text, which the key filter does not correct. The label has to be usable as a
  // file name because the pictures are named after it.
  const std::string valide = NomFichierValide(saisi);
  if (valide != saisi) EditLibelle->setText(ToQString(valide));

  bool modifie = false;
  bool reconnecte = false;
  bool retrier = false;
  if (IndexCam >= 0 && IndexCam < TableCameras.NbCameras) {
    const TParamCamera& c = TableCameras.ParamCameras[IndexCam];
    // Returns whether the value differs and notes it in modifie; the second argument says whether
    // such a change needs the camera to be reconnected. An HTTP port changed from 80 to 81 sets
    // modifie and reconnecte, while another zone sets modifie alone.
    auto compare = [&](bool different, bool connexion) {
      if (!different) return false;
      modifie = true;
      if (connexion) reconnecte = true;
      return true;
    };
    compare(cbActive->isChecked() != (c.Active != 0), true);
    compare(cbDistante->isChecked() != (c.Distante != 0), true);
    // The table is sorted by label, so a new label means sorting again when the record is stored.
    if (compare(Texte(EditLibelle) != FieldText(c.Libelle), true)) retrier = true;
    compare(LstFamillesCam->currentIndex() != c.Zone, false);
    compare(Texte(EditAdresseIp) != FieldText(c.AdresseIp), true);
    compare(Texte(EditUser) != FieldText(c.Login), true);
    compare(Texte(EditMdp) != FieldText(c.MotDePasse), true);
    compare(ComboBoxEntree->currentIndex() != c.Entree, true);
    // The warning covers the codec and the on-the-fly encoding. If the codec already differs, the
    // second test is skipped, since the warning and the reconnection are settled; the plain
    // comparison of cbEncodageVolee further down still runs.
    bool alerteCodec = compare(CompressionChoisie() != c.Compression, true);
    if (!alerteCodec) {
      alerteCodec = compare(cbEncodageVolee->isChecked() != (c.EncodageVolee != 0), true);
    }
    ImageWarningCodec->setVisible(alerteCodec);
    ImageWarningStockage->setVisible(compare(
        !plat::text::EqualsNoCase(Texte(EditCheminStockage), FieldText(c.RepStockage)), false));
    compare(Texte(EditMsgAudio) != FieldText(c.MessageAudio), false);
    compare(ModeleChoisi() != c.Modele, true);
    compare(SpinHttpPort->value() != c.PortHttp, true);
    compare(SpinRtspPort->value() != c.PortRtsp, true);
    compare(SpinRtspPortUnicast->value() != c.PortRtspUnicast, true);
    compare(spinPortTemperature->value() != c.PortTemperature, false);
    compare(cbAudio->isChecked() != (c.Audio != 0), false);
    compare(cbDoubleFlux->isChecked() != (c.DoubleFlux != 0), false);
    // Takes the same route as a new label: ValideSaisie sorts, reloads the page and starts the
    // timer of the tree.
    if (compare(cbPtz->isChecked() != (c.Ptz != 0), false)) retrier = true;
    compare(cbEncodageVolee->isChecked() != (c.EncodageVolee != 0), false);
    compare(ComboBoxQualiteEncodage->currentIndex() != c.QualiteEncodage, false);
    compare(cbAudioLocal->isChecked() != (c.AudioLocal != 0), false);
    compare(cbAmpliSon->currentIndex() != c.AmpliSon, false);
    compare(SpinDaysEnr->value() != c.JoursStock, false);
    // Compared with the pair remembered at the last load or store, as the camera record has no
    // channel field to compare with.
    compare(IdEnregistreur != IdEnregistreurCharge || Voie != VoieChargee, false);
    compare(VignetteModifiee, false);
    compare(cbVignetteDynamique->isChecked() != (c.VignetteDynamique != 0), false);
    compare(SpinFpsFixe->value() != c.VitesseFixe, false);
    for (int r = 0; r < 16; ++r) {
      const QTableWidgetItem* item = GridNomsPresets->item(r, 1);
      const std::string nom = item != nullptr ? FromQString(item->text()) : std::string();
      // One differing name is enough to set modifie, so the remaining rows need not be read.
      if (compare(nom != FieldText(c.NomsPresets[r]), false)) break;
    }
  }
  Modifie = modifie ? 1 : 0;
  Retrier = retrier;
  // The request is raised here but not lowered when the old value is typed back. It lasts until
  // ButtonOkClick has had a restart accepted.
  if (reconnecte) {
    ReconnexionDemandee = true;
    BtnConnecte->hide();
  }
  // Both buttons are visible only while there is something to store or give up.
  ButtonOk->setVisible(Modifie != 0);
  ButtonCancel->setVisible(Modifie != 0);
}

// --- Checks ----------------------------------------------------------------------------

bool TFormCamera::ControleSaisie() {
  // A refusal ends the check here, before the list of errors is built.
  if (RefusePointVirgule({{LabelLibelle, EditLibelle},
                          {LabelAdresseIp, EditAdresseIp},
                          {LabelUser, EditUser},
                          {LabelMdp, EditMdp},
                          {LabelCheminStockage, EditCheminStockage}})) {
    return false;
  }
  // Collects one line per problem so that the user sees them in a single message. doublon also
  // selects the heading: 45 for a duplicate, 38 for missing fields.
  std::string erreurs;
  bool doublon = false;
  const std::string libelle = Texte(EditLibelle);
  const std::string stockage = Texte(EditCheminStockage);
  if (libelle.empty()) erreurs += Texte(LabelLibelle) + "\r\n";

  // The port spacing rule applies only if this camera is active and its unicast port field is
  // enabled.
  const bool thermique = cbActive->isChecked() && SpinRtspPortUnicast->isEnabled();
  const int nb = Borne(TableCameras.NbCameras, kNbMaxCameras);
  // Stops at the first duplicate, so at most one is reported at a time. The count is bounded by
  // the size of the table.
  for (int i = 0; i < nb && !doublon; ++i) {
    const TParamCamera& c = TableCameras.ParamCameras[i];
    if (i == IndexCam) continue;
    // Labels are compared with all other records, active or not, and "Hall" clashes with "HALL".
    // The storage folder is compared with active cameras only.
    if (plat::text::CompareAsciiFold(FieldText(c.Libelle), libelle) == 0) {
      erreurs += MessagePage(47) + "\r\n";
      doublon = true;
    } else if (c.Active != 0 && plat::text::EqualsNoCase(FieldText(c.RepStockage), stockage)) {
      erreurs += MessagePage(48) + ": " + FieldText(c.Libelle) + "\r\n";
      doublon = true;
    } else if (thermique && c.Active != 0) {
      const std::int32_t port = c.PortRtspUnicast;
      const long long ecart =
          static_cast<long long>(port) - static_cast<long long>(SpinRtspPortUnicast->value());
      // Two thermal cameras need unicast ports at least 2 apart: with 5000 taken, 5001 gives a gap
      // of 1 and is refused, while 5002 is accepted. The subtraction is done in long long so that
      // extreme values cannot overflow.
      if (std::llabs(ecart) < 2 && EstModeleThermovision(DriverModele(IndexModele(c.Modele)))) {
        erreurs += Format("doublon port rtsp unicast : %d", static_cast<int>(port)) + "\r\n";
        doublon = true;
      }
    }
  }

  // These fields are required of an active camera only; an inactive one can be stored with just a
  // label.
  if (cbActive->isChecked()) {
    if (Texte(EditAdresseIp).empty()) erreurs += Texte(LabelAdresseIp) + "\r\n";
    if (ComboBoxEntree->currentIndex() < 0) erreurs += LibellePage(9) + "\r\n";
    if (LstModeles->currentIndex() < 0) erreurs += Texte(LabelModeles) + "\r\n";
    if (cbCompression->currentIndex() < 0) erreurs += Texte(LabelCompression) + "\r\n";
    if (stockage.empty()) erreurs += Texte(LabelCheminStockage) + "\r\n";
  }

  if (!erreurs.empty()) {
    plat::dialogs::ShowMessage(MessagePage(doublon ? 45 : 38) + "\r\n\r\n" + erreurs,
                               MessagePage(17), plat::dialogs::MB_OK);
    return false;
  }
  const bool repertoireChange =
      IndexCam >= 0 && !plat::text::EqualsNoCase(
                           FieldText(TableCameras.ParamCameras[IndexCam].RepStockage), stockage);
  // The answer is returned directly, so when the folder has changed this is the one question
  // asked, even if the codec warning is showing as well.
  if (repertoireChange) {
    return plat::dialogs::ShowMessage(MessagePage(102), LibellePage(53), plat::dialogs::MB_YESNO) ==
           plat::dialogs::IDYES;
  }
  // The icon doubles as the record of a codec or encoding change made by MajEtatSaisie. isHidden()
  // is used because it does not depend on the page being on screen.
  if (!ImageWarningCodec->isHidden()) {
    return plat::dialogs::ShowMessage(MessagePage(103), LibellePage(43), plat::dialogs::MB_YESNO) ==
           plat::dialogs::IDYES;
  }
  return true;
}

// --- Storing ---------------------------------------------------------------------------

bool TFormCamera::ValideSaisie(bool bDemande) {
  // True means that the caller may go on, not that something was written: an unmodified page or
  // one without a record also gives true.
  if (Modifie == 0) return true;
  if (IndexCam < 0 || IndexCam >= TableCameras.NbCameras) return true;
  if (!ControleSaisie()) return false;
  // Saying no drops the modified mark and lets the caller continue; the record stays untouched and
  // the widgets keep what was typed. The input was checked before this question, so invalid
  // entries stop the caller without it being asked.
  if (bDemande && !ConfirmeOuiNon(MessagePage(33).c_str(), MessagePage(32).c_str())) {
    Modifie = 0;
    return true;
  }
  bool resultat = true;
  try {
    resultat = Stocke();
  } catch (const std::exception&) {
    resultat = false;
  }
  if (!resultat) {
    plat::dialogs::ShowMessage(MessagePage(21), MessagePage(17), plat::dialogs::MB_OK);
  }
  if (Retrier) {
    // The table is sorted by label: the record is found again by its id.
    TriCameras();
    // Sorting may have moved the record, which makes IndexCam out of date; the reload corrects it
    // and refills the page from the stored values.
    ChargeSaisie();
    // The tree is refreshed through its timer rather than by a direct call from here.
    if (FormReglage != nullptr) ArbreReglage(FormReglage)->TimerArbre->start();
    Retrier = false;
  }
  // Set even when storing failed, since Stocke may have written some fields before an exception
  // stopped it.
  ConfigModifiee = true;
  return resultat;
}

// Copies the widgets into the tables in memory; ButtonOkClick asks for the saving afterwards.
// IndexCam must already have been checked, as ValideSaisie does, because it is used here without a
// test. Failure is signalled by an exception, the normal return being true.
bool TFormCamera::Stocke() {
  TParamCamera& c = TableCameras.ParamCameras[IndexCam];
  const std::string stockage = plat::text::LowerCase(Texte(EditCheminStockage));
  if (stockage != Texte(EditCheminStockage)) EditCheminStockage->setText(ToQString(stockage));

  c.Active = cbActive->isChecked() ? 1 : 0;
  c.Distante = cbDistante->isChecked() ? 1 : 0;
  // The limit of 20 is also the one in CheminImageDonnees, which keeps the label and the file
  // names in step.
  CopyField(c.Libelle, Texte(EditLibelle), 20);
  CopyField(c.AdresseIp, Texte(EditAdresseIp), 39);
  CopyField(c.Login, Texte(EditUser), 20);
  CopyField(c.MotDePasse, Texte(EditMdp), 20);
  c.Zone = LstFamillesCam->currentIndex();
  c.Entree = ComboBoxEntree->currentIndex();
  c.Compression = CompressionChoisie();

  // The recording service moves the recordings when it next reads its pending actions.
  const std::string ancienRepertoire = FieldText(c.RepStockage);
  // Must come before the field is overwritten below, since the old folder is read from the record.
  // The action is a tab-separated text: from "cam1" to "cam2" it is "RenameDir", "cam1", "cam2". A
  // change of capitals alone queues nothing.
  if (!plat::text::EqualsNoCase(ancienRepertoire, stockage)) {
    AjouteActionDifferee("RenameDir\t" + ancienRepertoire + "\t" + stockage);
  }
  CopyField(c.RepStockage, stockage, 255);
  CopyField(c.MessageAudio, Texte(EditMsgAudio), 30);
  c.Modele = ModeleChoisi();
  c.PortHttp = SpinHttpPort->value();
  c.PortRtsp = SpinRtspPort->value();
  c.PortRtspUnicast = SpinRtspPortUnicast->value();
  c.PortTemperature = spinPortTemperature->value();
  c.Audio = cbAudio->isChecked() ? 1 : 0;
  c.Ptz = cbPtz->isChecked() ? 1 : 0;
  c.DoubleFlux = cbDoubleFlux->isChecked() ? 1 : 0;
  // An option hidden for the chosen model is stored as 0 even if its box is still ticked.
  // AudioLocal follows the same rule.
  c.EncodageVolee = cbEncodageVolee->isChecked() && !cbEncodageVolee->isHidden() ? 1 : 0;
  c.QualiteEncodage = ComboBoxQualiteEncodage->currentIndex();
  c.VitesseFixe = SpinFpsFixe->value();
  c.AudioLocal = cbAudioLocal->isChecked() && !cbAudioLocal->isHidden() ? 1 : 0;
  c.AmpliSon = cbAmpliSon->currentIndex();
  c.JoursStock = SpinDaysEnr->value();

  // Channel: the camera leaves every other channel; the chosen one receives it.
  const auto id = static_cast<std::uint32_t>(c.IdCamera);
  // Clears the camera's id from all channels but the chosen one. For camera 7 moved from recorder
  // 1 channel 3 to recorder 2 channel 1, this loop zeroes the first place and the block below
  // writes 7 into Voies[0] of recorder 2. With Voie at 0 no place is spared, and the camera ends
  // up without a channel.
  const int nbEnregistreurs = Borne(TableEnregistreurs.NbEnregistreurs, kNbMaxEnregistreurs);
  for (int r = 0; r < nbEnregistreurs; ++r) {
    TParamEnregistreur& e = TableEnregistreurs.ParamEnregistreurs[r];
    const int nbVoies = Borne(e.NbVoies, kNbMaxVoies);
    const bool choisi = e.IdEnregistreur == static_cast<std::uint32_t>(IdEnregistreur);
    for (int v = 0; v < nbVoies; ++v) {
      if (e.Voies[v] == id && !(choisi && v == Voie - 1)) e.Voies[v] = 0;
    }
  }
  if (IdEnregistreur >= 1 && Voie >= 1) {
    const int r = IndexEnregistreur(static_cast<std::uint32_t>(IdEnregistreur));
    if (r >= 0 && r < kNbMaxEnregistreurs) {
      TParamEnregistreur& e = TableEnregistreurs.ParamEnregistreurs[r];
      const int nbVoies = Borne(e.NbVoies, kNbMaxVoies);
      // Channels count from 1 and the array from 0. Another camera already on this channel is
      // replaced, and a channel beyond the recorder's count is not written.
      if (Voie <= nbVoies) e.Voies[Voie - 1] = id;
    }
  }
  // The stored pair becomes the new point of comparison; otherwise MajEtatSaisie would go on
  // reporting a modification.
  IdEnregistreurCharge = IdEnregistreur;
  VoieChargee = Voie;

  c.VignetteDynamique = cbVignetteDynamique->isChecked() ? 1 : 0;

  // Picture files follow the label. Names are compared as they are: the local file system
  // tells capitals from small letters, so a change of case alone renames the files too.
  MajCheminVignette();
  // When the label has changed, the picture under the former name is deleted so that it is not
  // left behind without a camera.
  if (CheminVignette != CheminVignetteCharge) {
    if (plat::paths::FileExists(CheminVignetteCharge)) {
      plat::paths::DeleteFile(CheminVignetteCharge);
    }
    CheminVignetteCharge = CheminVignette;
  }
  VignetteModifiee = false;
  // The stored thumbnail is the one Annuler goes back to from now on.
  if (plat::paths::FileExists(CheminVignetteBak)) plat::paths::DeleteFile(CheminVignetteBak);
  // The backup changes name with the label, so the file under the old name is removed above and
  // any file already under the new one below, before a fresh copy is made.
  CheminVignetteBak = CheminImageDonnees(Texte(EditLibelle), ".bak");
  if (plat::paths::FileExists(CheminVignetteBak)) plat::paths::DeleteFile(CheminVignetteBak);
  if (plat::paths::FileExists(CheminVignette)) CopieFichier(CheminVignette, CheminVignetteBak);
  if (!CheminReference.empty()) {
    const std::string nouvelle = CheminImageDonnees(FieldText(c.Libelle), ".ref");
    if (nouvelle != CheminReference && plat::paths::FileExists(CheminReference)) {
      // The rename needs the new name to be free, so a file already there is deleted first.
      // CheminReference changes only after a successful rename and therefore keeps naming the file
      // that really exists.
      const bool libre = !plat::paths::FileExists(nouvelle) || plat::paths::DeleteFile(nouvelle);
      if (libre && plat::paths::RenameFile(CheminReference, nouvelle)) CheminReference = nouvelle;
    }
  }

  for (int r = 0; r < 16; ++r) {
    const QTableWidgetItem* item = GridNomsPresets->item(r, 1);
    // A cell without an item is stored as an empty name, just as MajEtatSaisie compares it.
    CopyField(c.NomsPresets[r], item != nullptr ? FromQString(item->text()) : std::string(), 20);
  }

  // The devices the camera hosts are reached at the camera's address.
  const int nbPeripheriques = Borne(TablePeripheriques.NbPeripheriques, kNbMaxPeripheriques);
  for (int p = 0; p < nbPeripheriques; ++p) {
    TParamPeripherique& d = TablePeripheriques.ParamPeripheriques[p];
    if (d.IdCamera != id) continue;
    CopyField(d.AdresseIp, Texte(EditAdresseIp), 39);
    // The HTTP port goes with the address, so a device attached to this camera does not keep the
    // former port.
    d.PortHttp = SpinHttpPort->value();
  }
  Modifie = 0;
  return true;
}

// --- Buttons ---------------------------------------------------------------------------

void TFormCamera::ButtonOkClick() {
  // Takes the focus away from the field being edited, so its FocusOut handling, such as the
  // lower-casing of the storage path, is done before the values are checked.
  setFocus();
  // No question is asked, as pressing the button is already the consent; the notices of
  // ControleSaisie can still stop the store.
  if (ValideSaisie(false)) {
    if (FormReglage != nullptr) FormReglage->SauveTempo();
    // A stored connection change: the preview picks the new settings up.
    if (ReconnexionDemandee && services_.RedemarreCamera(FormReglage, IdCamera)) {
      ReconnexionDemandee = false;
    }
  }
  MajEtatSaisie();
}

// Goes back to the last stored state: the thumbnail from its backup, the fields from the table.
void TFormCamera::ButtonCancelClick() {
  if (!ConfirmeOuiNon(MessagePage(29).c_str(), MessagePage(7).c_str())) return;
  // The picture has to be restored before ChargeSaisie, which reads the thumbnail and makes a new
  // backup from it; in the other order the rejected picture would become the backup. Without a
  // backup, the present picture is left alone.
  if (plat::paths::FileExists(CheminVignetteBak)) {
    CopieFichier(CheminVignetteBak, CheminVignette);
    plat::paths::DeleteFile(CheminVignetteBak);
  }
  ChargeSaisie();
}
