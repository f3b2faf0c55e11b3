/*
 * Edits one I/O device record in the settings window: address, port, model, input and output
 * counts, temperature thresholds and the normal state and messages of its inputs. FormCreate fills
 * the lists and builds the input rows, ChargeSaisie copies the record whose id is IdFiche from
 * TablePeripheriques into the controls, and edits end in MajEtatSaisie, which compares the
 * controls with that record and shows Ok and Cancel when they differ. Ok runs ValideSaisie, which
 * checks with ControleSaisie and writes with Stocke. PanelFenetreSaisie's enabled state is the
 * shared guard: while it is disabled, code is filling the controls and the change handlers stop
 * early.
 */
#include "settings/pages/device_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>
#include <exception>
#include <utility>

#include "platform/dialogs/messagebox.h"
#include "platform/paths/paths.h"
#include "platform/process/started.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/controls/panel.h"
#include "suite/controls/qs_bouton.h"
#include "suite/folders.h"
#include "suite/records/alarm.h"
#include "suite/records/camera.h"
#include "suite/records/channels.h"
#include "suite/records/device.h"
#include "suite/records/map.h"
#include "suite/records/recipient.h"
#include "suite/skins.h"
#include "suite/text_helpers.h"
#include "suite/traces.h"
#include "settings/pages/input_action_dialog.h"
#include "settings/pages/page_texts.h"
#include "settings/pages/page_widgets.h"
#include "settings/window/pickers.h"
#include "settings/window/reglage.h"
#include "settings/window/tree.h"

using plat::text::CopyField;
using plat::text::FieldText;
using plat::text::Format;
using plat::text::FromQString;
using plat::text::ToQString;
using namespace page_widgets;

// Indexed by model code. AppliqueModele enables the port field and the shortcut button when the
// entry is 1, except that camera-hosted models keep the port locked. The index is checked against
// kNbModelesPeripheriques, not against this table's length, so a new model needs its entry here.
const std::uint8_t AccesWebModelePeripherique[10] = {1, 1, 1, 0, 1, 1, 1, 1, 1, 1};

// For these models the address and port are taken from a camera instead of being typed. The answer
// also decides whether a camera is mandatory, which total ControleSaisie accepts and which port
// BtnShortcutClick uses, so a model added here changes all of these.
bool ModeleHebergeParCamera(std::int32_t modele) {
  return modele == 4 || modele == 7 || modele == 8 || modele == 9;
}

// Builds the services with which the page leaves its own window. The constructor takes them as a
// value, so a caller can pass others in place of these.
TServicesPagePeriphIO ServicesPagePeriphIOParDefaut(TOuvreEnregistreurSon ecouteMessage) {
  // A tool or opener that cannot be started is named in a box; the page goes on.
  return {
      .OuvreOutilNetIO =
          [](const std::string& programme, const std::string& adresse) {
            // The program path goes through plat::paths::Local first, and the address is handed
            // over as a separate argument, not joined into one command string.
            plat::process::StartReported({plat::paths::Local(programme), adresse}, "Erreur");
          },
      .OuvreNavigateur = [](const std::string& url) { plat::process::OpenReported(url, "Erreur"); },
      .EcouteMessage = std::move(ecouteMessage)};
}

namespace {

// The row height is also the vertical step of the rows: row i starts at 25 * i + 5, so row 0 is at
// 5 and row 2 at 55.
constexpr int kHauteurTitrePeriph = 34;
constexpr int kHauteurBoutonsPeriph = 40;
constexpr int kHauteurLigneEntree = 25;
// Right end of a row with the design widths: the message button starts at 765, is 22 wide and is
// followed by a margin of 8, which gives 795. PlaceLignes arrives at the same figure when no text
// needs more room.
constexpr int kLargeurLignes = 795;
// Pickers and dialogs of the page, from the main window's corner.
constexpr int kCamX = 650;
// Offsets added to the main window's position, so that the pickers follow it when it is moved.
constexpr int kCamY = 140;
constexpr int kFicX = 600;
constexpr int kFicY = 140;
constexpr int kActX = 220;
constexpr int kActY = 120;

// Default texts by number, in code page 1252. Some literals are cut right after an escape because
// the next letter is also a hexadecimal digit: without the cut, the "e" after \xE9 would be read
// as part of the escape.
constexpr TTexteDefaut kLibellesPeriph[] = {
    {62, "Ferm\xE9"},
    {63, "Ouvert"},
    {293,
     "Entr\xE9"
     "e"},
    {283, "P\xE9riph\xE9riques"},
    {88, "Libell\xE9"},
    {85, "Mod\xE8le"},
    {87, "Adresse IP"},
    {45, "Port Web"},
    {186, "Distant (derri\xE8re un routeur)"},
    {195, "Adresse IP (lan)"},
    {196,
     "Entr\xE9"
     "e(s)"},
    {198, "Sortie(s)"},
    {0, "Cam\xE9ra"},
    {207, "Seuils de temp\xE9rature en degr\xE9s "},
    {208, "Seuil 1"},
    {209, "Seuil 2"},
    {119, "Etat normal"},
    {120, "Msg texte"},
    {69, "Msg audio"},
};
// Messages are numbered apart from the labels: 45 is the duplicate heading here and the web port
// label above. MessagePage reads this list and LibellePage the other.
constexpr TTexteDefaut kMessagesPeriph[] = {
    {7, "Annuler"},
    {17, "Erreur"},
    {21, "Erreur pendant l'enregistrement des param\xE8tres"},
    {24, "Erreur pendant le chargement des param\xE8tres"},
    {29, "Abandonner les modifications ?"},
    {32, "Modifications"},
    {33, "Enregistrer les modifications ?"},
    {38, "Veuillez renseigner les champs suivants :"},
    {45, "Doublon :"},
    {47, "Ce libell\xE9 est d\xE9j\xE0 utilis\xE9 par une autre cam\xE9ra"},
};
// The page's key with its two lists. The constructor registers this object by address, so it has
// to live as long as the program, which a namespace constant does.
constexpr TTextesPage kTextesPeriph = TextesPage("periph_io", kLibellesPeriph, kMessagesPeriph);

using page_ui::Borne;

// The decimal integer at the start of the text (its first 9 characters), 0 when there is none.
std::int32_t EntierDebut(const std::string& texte) {
  // Nine characters keep the result inside 32 bits: the largest is 999999999, below 2147483647.
  // "12abc" gives 12, "-5" gives -5 and "abc" gives 0.
  const std::string debut = texte.substr(0, 9);
  return static_cast<std::int32_t>(std::strtol(debut.c_str(), nullptr, 10));
}

// The reference window for placing pickers: the settings window when it exists, otherwise the
// top-level window that holds the page.
const QWidget* FenetrePrincipale(const QWidget* page) {
  return FormReglage != nullptr ? static_cast<const QWidget*>(FormReglage) : page->window();
}

// Reads back the zero-based row number that CreeLignes stores in the "Tag" property of the row's
// controls. A control without the property would give 0, a valid row, so callers must test for the
// property first.
int Ligne(const QObject* controle) {
  return controle->property("Tag").toInt();
}

}  // namespace

const TTextesPage* TextesPagePeriphIO() {
  return &kTextesPeriph;
}

// Registers the texts, then builds the fixed controls. The input rows do not exist yet at this
// point; FormCreate adds them, which is why AppliqueLangue and PlaceLignes test for missing rows.
TFormPeriphIO::TFormPeriphIO(QWidget* owner, TServicesPagePeriphIO services)
    : plat::Form(owner), services_(std::move(services)) {
  EnregistreTextesPage(&kTextesPeriph);
  setObjectName("FormPeriphIO");
  CreeControles();
}

TFormPeriphIO::~TFormPeriphIO() = default;

// Builds the controls and the layout with built-in French texts, which AppliqueLangue replaces
// later. Signals are connected at the end, once the controls that the handlers touch have been
// created.
void TFormPeriphIO::CreeControles() {
  SetCaption("P\xE9riph\xE9rique I/O");
  resize(820, 560);

  PanelFenetreSaisie = NouveauPanel(this, "PanelFenetreSaisie");
  auto* colonne = new QVBoxLayout(PanelFenetreSaisie);
  colonne->setContentsMargins(0, 0, 0, 0);
  colonne->setSpacing(0);

  PanelTitre = NouveauPanel(PanelFenetreSaisie, "PanelTitre");
  PanelTitre->setFixedHeight(kHauteurTitrePeriph);
  auto* titre = new QHBoxLayout(PanelTitre);
  titre->setContentsMargins(10, 2, 10, 2);
  LabelForm = NouveauLabel(PanelTitre, "LabelForm", "P\xE9riph\xE9rique I/O");
  PoliceTitre(LabelForm);
  titre->addWidget(LabelForm, 1);
  colonne->addWidget(PanelTitre);

  // --- Device fields, two columns ---
  auto* champs = new QWidget(PanelFenetreSaisie);
  champs->setObjectName("PanelChamps");
  auto* g = new QGridLayout(champs);
  g->setContentsMargins(10, 8, 10, 6);
  g->setHorizontalSpacing(8);
  g->setVerticalSpacing(5);
  g->setColumnStretch(1, 1);
  g->setColumnStretch(4, 1);
  g->setColumnMinimumWidth(2, 16);
  // Puts several controls side by side in one grid cell. The first one takes the spare width and
  // the others keep their own, so an address field grows while the button after it stays the same
  // size.
  auto ligne = [champs](std::initializer_list<QWidget*> controles) {
    auto* w = new QWidget(champs);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(4);
    bool premier = true;
    for (QWidget* c : controles) {
      // The controls were created on the field panel; they move into the small row widget so that
      // its layout may manage them.
      c->setParent(w);
      h->addWidget(c, premier ? 1 : 0);
      premier = false;
    }
    return w;
  };
  LabelLibelle = NouveauLabel(champs, "LabelLibelle", "Libell\xE9");
  EditLibelle = NouvelEdit(champs, "EditLibelle");
  LabelModele = NouveauLabel(champs, "LabelModele", "Mod\xE8le");
  LstModeles = NouvelleListe(champs, "LstModeles");
  LabelAdresseIp = NouveauLabel(champs, "LabelAdresseIp", "Adresse IP");
  EditIp = NouvelEdit(champs, "EditIp");
  BtnShortcut = NouveauBouton(champs, "BtnShortcut", "", 22, 22);
  BtnShortcut->SetHint("Configuration");
  LabelHttpPort = NouveauLabel(champs, "LabelHttpPort", "Port http");
  BMSpinEditHttpPort = NouveauSpin(champs, "BMSpinEditHttpPort", 1, 65535, kLargeurSpinWidgets);
  cbDistant = NouvelleCase(champs, "cbDistant", "Distant (derri\xE8re un routeur)");
  LabelAdresseIpBis = NouveauLabel(champs, "LabelAdresseIpBis", "Adresse IP (lan)");
  EditIpBis = NouvelEdit(champs, "EditIpBis");
  LabelInputs = NouveauLabel(champs, "LabelInputs",
                             "Entr\xE9"
                             "e(s)");
  BMSpinEditEntrees = NouveauSpin(champs, "BMSpinEditEntrees", 0, 136, kLargeurSpinWidgets);
  LabelOutputs = NouveauLabel(champs, "LabelOutputs", "Sortie(s)");
  BMSpinEditSorties = NouveauSpin(champs, "BMSpinEditSorties", 1, 132, kLargeurSpinWidgets);
  LabelLibelleCam = NouveauLabel(champs, "LabelLibelleCam", "Cam\xE9ra");
  EditLibelleCam = NouvelEdit(champs, "EditLibelleCam");
  EditLibelleCam->setReadOnly(true);
  BtnSelCam = NouveauBouton(champs, "BtnSelCam", "...", 26, 22);
  GroupeTemp = NouveauGroupe(champs, "GroupeTemp", "Seuils de temp\xE9rature en degr\xE9s ");
  {
    auto* h = new QHBoxLayout(GroupeTemp);
    h->setContentsMargins(8, 2, 8, 4);
    h->setSpacing(6);
    LabelSeuil1 = NouveauLabel(GroupeTemp, "LabelSeuil1", "Seuil 1");
    SeuilTemp1 = NouvelEdit(GroupeTemp, "SeuilTemp1");
    LabelSeuil2 = NouveauLabel(GroupeTemp, "LabelSeuil2", "Seuil 2");
    SeuilTemp2 = NouvelEdit(GroupeTemp, "SeuilTemp2");
    for (QLineEdit* e : {SeuilTemp1, SeuilTemp2}) {
      // Four characters hold a sign and three digits. EntierDebut turns the text into a number
      // when it is stored.
      e->setMaxLength(4);
      e->setFixedWidth(50);
    }
    h->addWidget(LabelSeuil1);
    h->addWidget(SeuilTemp1);
    h->addSpacing(10);
    h->addWidget(LabelSeuil2);
    h->addWidget(SeuilTemp2);
    h->addStretch(1);
  }
  // Shown by AppliqueModele for the camera-hosted models only.
  GroupeTemp->hide();

  auto* portLigne = ligne({BMSpinEditHttpPort});
  // Undoes the widening that the row helper gives to its first control: the spin box gets stretch
  // 0 and the empty space after it takes the rest.
  static_cast<QHBoxLayout*>(portLigne->layout())->addStretch(1);
  static_cast<QHBoxLayout*>(portLigne->layout())->setStretch(0, 0);
  auto* comptes = new QWidget(champs);
  {
    auto* h = new QHBoxLayout(comptes);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(6);
    // The casts give the list one element type. A braced list mixing spin boxes and labels has no
    // common type to deduce, and the loop would not compile.
    for (QWidget* c :
         {static_cast<QWidget*>(BMSpinEditEntrees), static_cast<QWidget*>(LabelOutputs),
          static_cast<QWidget*>(BMSpinEditSorties)}) {
      c->setParent(comptes);
      h->addWidget(c);
    }
    h->addStretch(1);
  }
  g->addWidget(LabelLibelle, 0, 0);
  g->addWidget(EditLibelle, 0, 1);
  g->addWidget(LabelModele, 0, 3);
  g->addWidget(LstModeles, 0, 4);
  g->addWidget(LabelAdresseIp, 1, 0);
  g->addWidget(ligne({EditIp, BtnShortcut}), 1, 1);
  g->addWidget(LabelHttpPort, 1, 3);
  g->addWidget(portLigne, 1, 4);
  g->addWidget(cbDistant, 2, 0, 1, 2);
  g->addWidget(LabelAdresseIpBis, 2, 3);
  g->addWidget(EditIpBis, 2, 4);
  g->addWidget(LabelInputs, 3, 0);
  g->addWidget(comptes, 3, 1);
  g->addWidget(LabelLibelleCam, 3, 3);
  g->addWidget(ligne({EditLibelleCam, BtnSelCam}), 3, 4);
  g->addWidget(GroupeTemp, 4, 3, 1, 2);
  colonne->addWidget(champs);

  // --- Input rows ---
  ScrollBoxEntrees = new QScrollArea(PanelFenetreSaisie);
  ScrollBoxEntrees->setObjectName("ScrollBoxEntrees");
  // The page sets the size of the rows' panel itself: PlaceLignes gives its width and
  // AppliqueModele its height. A resizable area would override both.
  ScrollBoxEntrees->setWidgetResizable(false);
  PanelEntrees = new QWidget;
  PanelEntrees->setObjectName("PanelEntrees");
  PanelEntrees->resize(kLargeurLignes, kHauteurLigneEntree * kNbLignes + 5);
  ScrollBoxEntrees->setWidget(PanelEntrees);
  colonne->addWidget(ScrollBoxEntrees, 1);

  // These two labels are never shown. They only hold the pictures that CreeLignes copies onto the
  // buttons of each row.
  ImageBtnAct = NouveauLabel(PanelFenetreSaisie, "ImageBtnAct", "");
  ImageBtnAct->setPixmap(style()->standardIcon(QStyle::SP_FileDialogDetailedView).pixmap(16, 16));
  ImageBtnAct->hide();
  ImageBtnMsg = NouveauLabel(PanelFenetreSaisie, "ImageBtnMsg", "");
  ImageBtnMsg->setPixmap(style()->standardIcon(QStyle::SP_MediaVolume).pixmap(16, 16));
  ImageBtnMsg->hide();
  BtnShortcut->SetImage(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(16, 16).toImage());
  BtnShortcut->SetImageLeft(3);
  BtnShortcut->SetImageTop(3);

  PanelBoutons = NouveauPanel(PanelFenetreSaisie, "PanelBoutons");
  PanelBoutons->setFixedHeight(kHauteurBoutonsPeriph);
  ButtonOk = NouveauBouton(PanelBoutons, "ButtonOk", "Ok", 80, 25);
  ButtonCancel = NouveauBouton(PanelBoutons, "ButtonCancel", "Annuler", 80, 25);
  // Both stay hidden until MajEtatSaisie finds a difference with the stored record.
  ButtonOk->hide();
  ButtonCancel->hide();
  // The filter lets the page place the two buttons again whenever this panel is resized.
  PanelBoutons->installEventFilter(this);
  colonne->addWidget(PanelBoutons);

  EditIp->installEventFilter(this);
  EditIpBis->installEventFilter(this);

  // Shared by the plain fields, whose change has no effect on other controls. It takes no
  // argument, so Qt drops the text or value that the signals carry.
  auto maj = [this] { MajEtatSaisie(); };
  for (QLineEdit* e : {EditLibelle, EditIp, EditIpBis, SeuilTemp1, SeuilTemp2}) {
    connect(e, &QLineEdit::textChanged, this, maj);
  }
  connect(BMSpinEditHttpPort, &QSpinBox::valueChanged, this, maj);
  // The counts also decide how many rows are shown, so they have a handler of their own instead of
  // the shared one.
  connect(BMSpinEditEntrees, &QSpinBox::valueChanged, this, [this] { CompteChange(); });
  connect(BMSpinEditSorties, &QSpinBox::valueChanged, this, [this] { CompteChange(); });
  connect(LstModeles, &QComboBox::currentIndexChanged, this, [this] { LstModelesChange(); });
  // Uses clicked and not toggled: clicked is not sent when code calls setChecked. Loading a record
  // therefore does not run cbDistantClick, and ChargeSaisie calls AppliqueDistant itself.
  connect(cbDistant, &QCheckBox::clicked, this, [this] { cbDistantClick(); });
  ButtonOk->OnClick = [this](QWidget*) { ButtonOkClick(); };
  ButtonCancel->OnClick = [this](QWidget*) { ButtonCancelClick(); };
  BtnSelCam->OnClick = [this](QWidget*) { BtnSelCamClick(); };
  BtnShortcut->OnClick = [this](QWidget*) { BtnShortcutClick(); };
}

// Creates the controls of all kNbLignes rows once. Later count changes only show or hide them, so
// the texts of a hidden row are kept. LibellePage is needed here, so the page's texts must be
// registered before.
void TFormPeriphIO::CreeLignes() {
  const QImage imageAct = ImageBtnAct->pixmap().toImage();
  const QImage imageMsg = ImageBtnMsg->pixmap().toImage();
  const std::string etat0 = LibellePage(62);
  const std::string etat1 = LibellePage(63);
  for (int i = 0; i < kNbLignes; ++i) {
    TLigneEntree& l = Lignes[i];
    const int top = kHauteurLigneEntree * i + 5;
    // Object names carry a one-based number of three digits: row 0 gives "DynEditMsgEntree001".
    // The event filter recognises the message fields by that prefix.
    const std::string n = Format("%03d", i + 1);
    auto nom = [&n](const char* prefixe) { return std::string(prefixe) + n; };
    auto place = [i, top](QWidget* w, int left, int largeur, int hauteur) {
      // The link from a control back to its row; eventFilter relies on it through Ligne.
      w->setProperty("Tag", i);
      w->setGeometry(left, top, largeur, hauteur);
    };
    QWidget* p = PanelEntrees;
    l.DynLabelEntree = NouveauLabel(p, nom("DynLabelEntree").c_str(),
                                    LibellePage(293) + " " + std::to_string(i + 1));
    place(l.DynLabelEntree, 0, 58, 21);
    l.DynBtnActEntree = NouveauBouton(p, nom("DynBtnActEntree").c_str(), "", 22, 22);
    place(l.DynBtnActEntree, 60, 22, 22);
    l.DynBtnActEntree->SetImage(imageAct);
    l.DynBtnActEntree->SetImageLeft(3);
    l.DynBtnActEntree->SetImageTop(3);
    CopieStyleBouton(ButtonOk, l.DynBtnActEntree);
    l.DynLabelEtatIn = NouveauLabel(p, nom("DynLabelEtatIn").c_str(), "Etat normal");
    l.DynLabelEtatIn->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    place(l.DynLabelEtatIn, 85, 80, 21);
    l.DynEtatIn = NouvelleListe(p, nom("DynEtatIn").c_str());
    // The entry is the text padded to 100 characters, a tab, then the state code. CodeEntree asks
    // for field 2, the part after the tab, so the tab has to stay in the format.
    AjouteEntree(l.DynEtatIn, Format("%-*s \t%d", 100, etat0.c_str(), 0), etat0, false);
    AjouteEntree(l.DynEtatIn, Format("%-*s \t%d", 100, etat1.c_str(), 1), etat1, false);
    place(l.DynEtatIn, 170, 90, 22);
    l.DynLabelTxtEntree = NouveauLabel(p, nom("DynLabelTxtEntree").c_str(), "Msg texte");
    l.DynLabelTxtEntree->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    place(l.DynLabelTxtEntree, 265, 70, 21);
    l.DynEditTxtEntree = NouvelEdit(p, nom("DynEditTxtEntree").c_str());
    l.DynEditTxtEntree->setMaxLength(80);
    place(l.DynEditTxtEntree, 340, 170, 22);
    l.DynLabelMsgEntree = NouveauLabel(p, nom("DynLabelMsgEntree").c_str(), "Msg audio");
    l.DynLabelMsgEntree->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    place(l.DynLabelMsgEntree, 515, 70, 21);
    l.DynEditMsgEntree = NouvelEdit(p, nom("DynEditMsgEntree").c_str());
    l.DynEditMsgEntree->setMaxLength(30);
    // The file name comes from the picker. Since typing is refused, the Delete key is handled in
    // eventFilter to empty the field.
    l.DynEditMsgEntree->setReadOnly(true);
    place(l.DynEditMsgEntree, 590, 170, 22);
    l.DynBtnMsgEntree = NouveauBouton(p, nom("DynBtnMsgEntree").c_str(), "", 22, 22);
    place(l.DynBtnMsgEntree, 765, 22, 22);
    l.DynBtnMsgEntree->SetImage(imageMsg);
    l.DynBtnMsgEntree->SetImageLeft(3);
    l.DynBtnMsgEntree->SetImageTop(3);
    CopieStyleBouton(ButtonOk, l.DynBtnMsgEntree);

    // Connected after the list is filled. The first item added to an empty combo box changes its
    // current index, and the handler could then walk over rows that are not built yet.
    connect(l.DynEtatIn, &QComboBox::currentIndexChanged, this, [this] { EtatEntreeChange(); });
    connect(l.DynEditTxtEntree, &QLineEdit::textChanged, this, [this] { MajEtatSaisie(); });
    l.DynEditMsgEntree->installEventFilter(this);
    // The row number is captured by value, because the loop variable is gone by the time the
    // button is clicked.
    l.DynBtnActEntree->OnClick = [this, i](QWidget*) { BtnActEntreeClick(i); };
    l.DynBtnMsgEntree->OnClick = [this, i](QWidget*) { BtnMsgEntreeClick(i); };
  }
}

// The order matters: the skin comes before the buttons that copy ButtonOk's style, the lists
// before the rows, and the rows before their placing. The scroll area is hidden meanwhile, so the
// rows are not painted while they are being added.
void TFormPeriphIO::FormCreate() {
  ScrollBoxEntrees->hide();
  AppliqueSkinFormulaire(this, PanelTitre, LabelForm, PanelFenetreSaisie, PanelBoutons);
  for (TQSBouton* b : {BtnShortcut, BtnSelCam}) CopieStyleBouton(ButtonOk, b);
  // Disabled with its field while the device is not remote: still readable on the panel.
  page_ui::TexteInactifLisible(LabelAdresseIpBis, 0x505050);
  InitControles();
  CreeLignes();
  PlaceLignes();
  ScrollBoxEntrees->show();
}

// Fills the model list and sets the input limits. It runs before the rows exist, so the list's
// signals are blocked: LstModelesChange would otherwise reach AppliqueModele, which goes through
// the rows.
void TFormPeriphIO::InitControles() {
  const QSignalBlocker bloque(LstModeles);
  LstModeles->clear();
  for (int k = 0; k < kNbModelesPeripheriques; ++k) {
    const char* nom = ModelesPeripheriques[k].Nom;
    // Same entry form as the state lists: the name, a tab, then the model code k, which
    // IndexModele and ModeleChoisi read back as field 2. The code is the position in
    // ModelesPeripheriques.
    AjouteEntree(LstModeles, Format("%-100s\t%d", nom, k), nom, true);
  }
  // No model is chosen until a record is loaded.
  LstModeles->setCurrentIndex(-1);
  EditLibelle->setMaxLength(20);
  EditIp->setMaxLength(15);
  EditIpBis->setMaxLength(39);
  BMSpinEditHttpPort->setRange(1, 65535);
}

// Puts the current language's texts on the controls, then places the rows again because translated
// labels may need other widths.
void TFormPeriphIO::AppliqueLangue() {
  AppliqueTextes({
      {LabelForm, 283},
      {LabelLibelle, 88},
      {LabelModele, 85},
      {LabelAdresseIp, 87},
      {LabelHttpPort, 45},
      {cbDistant, 186},
      {LabelAdresseIpBis, 195},
      {LabelInputs, 196},
      {LabelOutputs, 198},
      {LabelLibelleCam, 0},
      {GroupeTemp, 207},
      {LabelSeuil1, 208},
      {LabelSeuil2, 209},
  });
  SetCaption(LibellePage(283));
  const std::string etat0 = LibellePage(62);
  const std::string etat1 = LibellePage(63);
  for (int i = 0; i < kNbLignes; ++i) {
    TLigneEntree& l = Lignes[i];
    // The rows may not be built yet when the language is applied; FormCreate then creates them
    // with the current texts.
    if (l.DynLabelEntree == nullptr) continue;
    FixeTexte(l.DynLabelEntree, LibellePage(293) + " " + std::to_string(i + 1));
    // The row's number is in its input label: the other labels of the row stay short.
    AppliqueTextes(
        {{l.DynLabelEtatIn, 119}, {l.DynLabelTxtEntree, 120}, {l.DynLabelMsgEntree, 69}});
    // Item 0 is the state with code 0 and item 1 the one with code 1, in the order CreeLignes
    // added them. Swapping them would show the wrong word for a stored state.
    l.DynEtatIn->setItemText(0, ToQString(etat0));
    l.DynEtatIn->setItemText(1, ToQString(etat1));
  }
  PlaceLignes();
}

// Lays the rows out from left to right with common column widths, so that the columns line up.
// With the minimum widths a row is 58+2, 22+3, 80+5, 90+5, 70+5, 170+5, 70+5, 170+5 and 22+8, in
// all 795.
void TFormPeriphIO::PlaceLignes() {
  if (Lignes[0].DynLabelEntree == nullptr) return;
  // The widths of the design, or the texts' own when they need more.
  auto largeur = [](const QLabel* l, const QString& texte, int minimum) {
    return std::max(minimum, l->fontMetrics().horizontalAdvance(texte) + 6);
  };
  // Measured on the last row only: it has the highest number, hence the longest input label, and
  // the other labels carry the same text in each row.
  const TLigneEntree& dernier = Lignes[kNbLignes - 1];
  const int entree = largeur(dernier.DynLabelEntree, dernier.DynLabelEntree->text(), 58);
  const int etat = largeur(dernier.DynLabelEtatIn, dernier.DynLabelEtatIn->text(), 80);
  const int texte = largeur(dernier.DynLabelTxtEntree, dernier.DynLabelTxtEntree->text(), 70);
  const int audio = largeur(dernier.DynLabelMsgEntree, dernier.DynLabelMsgEntree->text(), 70);
  // The state list as wide as its longer item.
  const int liste = std::max(90, dernier.DynEtatIn->sizeHint().width());
  for (int i = 0; i < kNbLignes; ++i) {
    TLigneEntree& l = Lignes[i];
    const int top = kHauteurLigneEntree * i + 5;
    int x = 0;
    auto place = [&](QWidget* w, int w0, int h, int ecart) {
      w->setGeometry(x, top, w0, h);
      // x moves on past the control and its gap, so the calls below must stay in the order in
      // which the controls appear on screen.
      x += w0 + ecart;
    };
    place(l.DynLabelEntree, entree, 21, 2);
    place(l.DynBtnActEntree, 22, 22, 3);
    place(l.DynLabelEtatIn, etat, 21, 5);
    place(l.DynEtatIn, liste, 22, 5);
    place(l.DynLabelTxtEntree, texte, 21, 5);
    place(l.DynEditTxtEntree, 170, 22, 5);
    place(l.DynLabelMsgEntree, audio, 21, 5);
    place(l.DynEditMsgEntree, 170, 22, 5);
    place(l.DynBtnMsgEntree, 22, 22, 8);
    // After the last control x is the full row width. It is the same for each row, and
    // AppliqueModele uses it when it resizes the panel.
    LargeurLignes = x;
  }
  PanelEntrees->resize(LargeurLignes, PanelEntrees->height());
}

void TFormPeriphIO::FormShow() {
  page_ui::OccupePanneauPages(this, true);
}

// The page is freed when it closes, so no pointer to it may be used afterwards.
void TFormPeriphIO::FormClose(plat::CloseAction& action) {
  action = plat::CloseAction::Free;
}

void TFormPeriphIO::resizeEvent(QResizeEvent* event) {
  plat::Form::resizeEvent(event);
  PlaceFenetreSaisie(this, PanelTitre, LabelForm, PanelFenetreSaisie, PanelBoutons);
}

void TFormPeriphIO::PanelBoutonsResize() {
  PlaceBoutonsOkAnnuler(PanelBoutons, ButtonOk, ButtonCancel);
}

// Returning true swallows the event. Whatever is not handled here goes on to the base form.
bool TFormPeriphIO::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress: {
      auto* touche = static_cast<QKeyEvent*>(event);
      if (watched == EditIp || watched == EditIpBis) {
        // Digits, "." and backspace only; moving and deleting keys carry no text.
        const QString texte = touche->text();
        if (!texte.isEmpty() && touche->key() != Qt::Key_Backspace) {
          const QChar c = texte.at(0);
          // Combinations such as Ctrl+C carry an unprintable character and pass, so the clipboard
          // keys keep working.
          if (c.isPrint() && !(c >= QLatin1Char('0') && c <= QLatin1Char('9')) &&
              c != QLatin1Char('.')) {
            return true;
          }
        }
      } else if (watched->property("Tag").isValid() &&
                 watched->objectName().startsWith(QStringLiteral("DynEditMsgEntree"))) {
        if (touche->key() == Qt::Key_Delete) {
          // Clearing the field is the way to remove an audio message, as the file picker's empty
          // result leaves the field alone.
          Lignes[Ligne(watched)].DynEditMsgEntree->clear();
          MajEtatSaisie();
          return true;
        }
      }
      break;
    }
    case QEvent::Resize:
      if (watched == PanelBoutons) {
        PanelBoutonsResize();
      } else if (watched == parentWidget() && !isWindow()) {
        // Inside another widget the page covers the whole of it and follows its size; as a window
        // of its own it keeps the size it was given.
        setGeometry(parentWidget()->rect());
      }
      break;
    default:
      break;
  }
  return plat::Form::eventFilter(watched, event);
}

// True while the user, and not the code, is changing the controls. The state is taken relative to
// the page, so disabling the page itself or one of its parents does not make it false.
bool TFormPeriphIO::Saisie() const {
  return PanelFenetreSaisie->isEnabledTo(const_cast<TFormPeriphIO*>(this));
}

// --- Lists ---------------------------------------------------------------------------------

int TFormPeriphIO::IndexModele(std::int32_t modele) const {
  // Searches by the stored code instead of assuming that list position and code are equal. With no
  // match the result is -1, which leaves the combo box without a choice.
  for (int i = 0; i < LstModeles->count(); ++i) {
    if (CodeEntree(LstModeles, i, 2, -1) == modele) return i;
  }
  return -1;
}

// The chosen model's code, with 0 as the fallback when the list has no choice. Callers still check
// the range before using it as an index.
std::int32_t TFormPeriphIO::ModeleChoisi() const {
  return CodeEntree(LstModeles, LstModeles->currentIndex(), 2, 0);
}

// The fallback is 1, so a row whose list has no choice is compared and stored as state 1.
std::int32_t TFormPeriphIO::EtatLigne(int ligne) const {
  const QComboBox* liste = Lignes[ligne].DynEtatIn;
  return CodeEntree(liste, liste->currentIndex(), 2, 1);
}

// --- Loading -------------------------------------------------------------------------------

bool TFormPeriphIO::ChargeSaisie() {
  bool resultat = false;
  PanelFenetreSaisie->setEnabled(false);
  // Starts again from the stored label. This flag is cleared nowhere else on the page.
  LibelleModifie = false;
  IndexFiche = IndexPeripherique(static_cast<std::uint32_t>(IdFiche));
  // An index at or beyond the count means that there is no record; -1 is the page's single mark
  // for that.
  if (IndexFiche >= TablePeripheriques.NbPeripheriques) IndexFiche = -1;
  if (IndexFiche != -1) {
    try {
      const TParamPeripherique& d = TablePeripheriques.ParamPeripheriques[IndexFiche];
      EditIp->setText(ToQString(FieldText(d.AdresseIp)));
      cbDistant->setChecked(d.Distant != 0);
      EditIpBis->setText(ToQString(FieldText(d.AdresseIpLan)));
      SeuilTemp1->setText(ToQString(Format("%d", static_cast<int>(d.SeuilTemp1))));
      SeuilTemp2->setText(ToQString(Format("%d", static_cast<int>(d.SeuilTemp2))));
      BMSpinEditHttpPort->setValue(d.PortHttp);
      EditLibelle->setText(ToQString(FieldText(d.Libelle)));

      // The counts show as stored before the model's range applies.
      BMSpinEditEntrees->setRange(0, 136);
      BMSpinEditSorties->setRange(0, 132);
      BMSpinEditEntrees->setValue(d.NbEntrees);
      BMSpinEditSorties->setValue(d.NbSorties);
      // Runs LstModelesChange at once, but with the panel disabled only the visibility and
      // enabling of the fields change; the ranges wait for the call at the end.
      LstModeles->setCurrentIndex(IndexModele(d.Modele));

      // With a known camera, its current address and port replace those of the record. If a hosted
      // device was stored with port 80 and its camera now uses 8080, the field shows 8080 and the
      // comparison in MajEtatSaisie reports a modification.
      CameraHote = d.IdCamera;
      const int c = IndexCamera(CameraHote);
      if (c >= 0) {
        const TParamCamera& camera = TableCameras.ParamCameras[c];
        EditIp->setText(ToQString(FieldText(camera.AdresseIp)));
        BMSpinEditHttpPort->setValue(camera.PortHttp);
        EditLibelleCam->setText(ToQString(FieldText(camera.Libelle)));
      }

      for (int i = 0; i < kNbLignes; ++i) {
        TLigneEntree& l = Lignes[i];
        // Stays -1 when no item has the stored code, and the list then shows no choice.
        int choix = -1;
        for (int k = 0; k < l.DynEtatIn->count() && choix < 0; ++k) {
          if (CodeEntree(l.DynEtatIn, k, 2, 1) == d.Entrees[i].EtatNormal) choix = k;
        }
        l.DynEtatIn->setCurrentIndex(choix);
        l.DynEditTxtEntree->setText(ToQString(FieldText(d.MsgTexteEntrees[i])));
        l.DynEditMsgEntree->setText(ToQString(FieldText(d.MsgAudioEntrees[i])));
      }
      resultat = true;
    } catch (const std::exception&) {
      plat::dialogs::ShowMessage(MessagePage(24), MessagePage(17), plat::dialogs::MB_OK);
      resultat = false;
    }
  }
  PanelFenetreSaisie->setEnabled(true);
  // In this order, the model first settles the ranges, the enabled fields and the shown rows; the
  // comparison comes last, so it sees the values that result.
  AppliqueModele();
  AppliqueDistant();
  MajEtatSaisie();
  return resultat;
}

// --- Model, counts and rows ----------------------------------------------------------------

void TFormPeriphIO::AppliqueModele() {
  const bool etaitActif = Saisie();
  PanelFenetreSaisie->setEnabled(false);
  const std::int32_t m = ModeleChoisi();
  const TModelePeripherique& modele =
      ModelesPeripheriques[m >= 0 && m < kNbModelesPeripheriques ? m : 0];
  const bool web = AccesWebModelePeripherique[m >= 0 && m < kNbModelesPeripheriques ? m : 0] == 1;

  GroupeTemp->hide();
  // Address and port follow the camera here, so they are locked. The projector model also offers a
  // camera but has no temperature thresholds, and ControleSaisie does not demand a camera for it.
  if (ModeleHebergeParCamera(m) || m == kModeleProjecteur) {
    LabelLibelleCam->show();
    EditLibelleCam->show();
    BtnSelCam->show();
    EditIp->setEnabled(false);
    BMSpinEditHttpPort->setEnabled(false);
    if (m != kModeleProjecteur) GroupeTemp->show();
  } else {
    LabelLibelleCam->hide();
    EditLibelleCam->hide();
    BtnSelCam->hide();
    EditIp->setEnabled(true);
    // Leaving a hosted model drops the link to the camera, so no forgotten camera id is stored
    // with the device. The address already in the field remains and can be edited.
    CameraHote = 0;
    EditLibelleCam->clear();
    BMSpinEditHttpPort->setEnabled(web);
  }
  if (!etaitActif) return;  // loading: ChargeSaisie calls again once the panel is enabled

  ScrollBoxEntrees->setUpdatesEnabled(false);
  BMSpinEditEntrees->setEnabled(false);
  BMSpinEditSorties->setEnabled(false);
  BMSpinEditEntrees->setRange(0, 136);
  BMSpinEditEntrees->setSingleStep(1);
  BMSpinEditSorties->setRange(1, 132);
  BMSpinEditSorties->setSingleStep(1);
  // The spin boxes clamp their value to the new range: 16 inputs become 8 when the model allows no
  // more than 8. The rows below must therefore be counted after this.
  BMSpinEditEntrees->setRange(modele.EntreesMin, modele.EntreesMax);
  BMSpinEditEntrees->setSingleStep(modele.EntreesPas);
  BMSpinEditSorties->setRange(modele.SortiesMin, modele.SortiesMax);
  BMSpinEditSorties->setSingleStep(modele.SortiesPas);
  // When the model has a single possible count, the box shows it but cannot be changed.
  BMSpinEditEntrees->setEnabled(modele.EntreesMin < modele.EntreesMax);
  BMSpinEditSorties->setEnabled(modele.SortiesMin < modele.SortiesMax);
  BtnShortcut->SetEnabled(web);

  const int n = BMSpinEditEntrees->value();
  for (int i = 0; i < kNbLignes; ++i) {
    TLigneEntree& l = Lignes[i];
    // Row numbers start at 0 and inputs at 1: with n = 4, rows 0 to 3 are shown.
    const bool visible = i + 1 <= n;
    for (QWidget* w :
         {static_cast<QWidget*>(l.DynLabelEntree), static_cast<QWidget*>(l.DynLabelEtatIn),
          static_cast<QWidget*>(l.DynEtatIn), static_cast<QWidget*>(l.DynLabelTxtEntree),
          static_cast<QWidget*>(l.DynEditTxtEntree), static_cast<QWidget*>(l.DynLabelMsgEntree),
          static_cast<QWidget*>(l.DynEditMsgEntree), static_cast<QWidget*>(l.DynBtnMsgEntree)}) {
      // Only touches controls whose state really changes, which spares work over all the rows.
      // isHidden tells the control's own setting, whereas isVisible would also be false while the
      // scroll area is hidden.
      if (w->isHidden() == visible) w->setVisible(visible);
    }
    // The action button appears only for a shown input that some alarm uses, since there is
    // nothing to list otherwise.
    const bool action =
        visible && EntreeUtiliseeParAlarme(static_cast<std::uint32_t>(IdFiche), i + 1);
    if (l.DynBtnActEntree->isHidden() == action) l.DynBtnActEntree->setVisible(action);
  }
  // The scroll box holds the shown rows only.
  PanelEntrees->resize(std::max(LargeurLignes, kLargeurLignes), kHauteurLigneEntree * n + 5);
  ScrollBoxEntrees->setUpdatesEnabled(true);
  PanelFenetreSaisie->setEnabled(etaitActif);
}

void TFormPeriphIO::AjusteNombres() {
  // During loading the stored counts must stay as they are, so nothing is adjusted.
  if (!Saisie()) return;
  const std::int32_t m = ModeleChoisi();
  const TModelePeripherique& modele =
      ModelesPeripheriques[m >= 0 && m < kNbModelesPeripheriques ? m : 0];
  const int n = BMSpinEditEntrees->value();
  // The test for 0 protects the remainder from a division by zero. Setting the value runs
  // CompteChange, which brings the rows up to date.
  if (modele.EntreesPas != 0 && n % modele.EntreesPas != modele.EntreesMin) {
    BMSpinEditEntrees->setValue(modele.EntreesMin);
  }
  const int o = BMSpinEditSorties->value();
  if (modele.SortiesPas != 0 && o % modele.SortiesPas != modele.SortiesMin) {
    BMSpinEditSorties->setValue(modele.SortiesMin);
  }
}

// Only enables or disables the LAN address, without emptying it; that is left to cbDistantClick,
// so loading can call this one without losing the stored address.
void TFormPeriphIO::AppliqueDistant() {
  EditIpBis->setEnabled(cbDistant->isChecked());
  LabelAdresseIpBis->setEnabled(cbDistant->isChecked());
}

void TFormPeriphIO::LstModelesChange() {
  // Has to come first: it applies the new model's ranges and enables the panel again, which
  // AjusteNombres requires.
  AppliqueModele();
  AjusteNombres();
  MajEtatSaisie();
}

void TFormPeriphIO::cbDistantClick() {
  AppliqueDistant();
  // A device that is no longer remote has no separate LAN address, so the old one is removed
  // instead of being stored unseen.
  if (!cbDistant->isChecked()) EditIpBis->clear();
  MajEtatSaisie();
}

void TFormPeriphIO::CompteChange() {
  // Stops the recursion: the range changes made by AppliqueModele come back here while the panel
  // is disabled.
  if (!Saisie()) return;
  AppliqueModele();
  MajEtatSaisie();
}

void TFormPeriphIO::EtatEntreeChange() {
  AppliqueModele();
  MajEtatSaisie();
}

// --- Modified state ------------------------------------------------------------------------

void TFormPeriphIO::MajEtatSaisie() {
  if (!Saisie()) return;
  bool modifie = false;
  if (IndexFiche >= 0 && IndexFiche < TablePeripheriques.NbPeripheriques) {
    const TParamPeripherique& d = TablePeripheriques.ParamPeripheriques[IndexFiche];
    if (Texte(EditLibelle) != FieldText(d.Libelle)) {
      modifie = true;
      // Kept apart from Modifie because ValideSaisie needs it after Stocke, when the record
      // already holds the new label. It stays set until the next ChargeSaisie.
      LibelleModifie = true;
    }
    modifie = modifie || CameraHote != d.IdCamera || Texte(EditIp) != FieldText(d.AdresseIp) ||
              cbDistant->isChecked() != (d.Distant != 0) ||
              Texte(EditIpBis) != FieldText(d.AdresseIpLan) ||
              Texte(SeuilTemp1) != Format("%d", static_cast<int>(d.SeuilTemp1)) ||
              Texte(SeuilTemp2) != Format("%d", static_cast<int>(d.SeuilTemp2)) ||
              BMSpinEditHttpPort->value() != d.PortHttp || ModeleChoisi() != d.Modele ||
              BMSpinEditEntrees->value() != d.NbEntrees ||
              BMSpinEditSorties->value() != d.NbSorties;
    // Goes through the hidden rows too, because Stocke writes them as well. The loop ends at the
    // first difference.
    for (int i = 0; i < kNbLignes && !modifie; ++i) {
      const TLigneEntree& l = Lignes[i];
      modifie = EtatLigne(i) != d.Entrees[i].EtatNormal ||
                Texte(l.DynEditTxtEntree) != FieldText(d.MsgTexteEntrees[i]) ||
                Texte(l.DynEditMsgEntree) != FieldText(d.MsgAudioEntrees[i]);
    }
  }
  Modifie = modifie ? 1 : 0;
  ButtonOk->setVisible(Modifie != 0);
  ButtonCancel->setVisible(Modifie != 0);
}

// --- Checks --------------------------------------------------------------------------------

bool TFormPeriphIO::ControleSaisie() {
  std::string erreurs;
  bool conflit = false;
  bool limiteOuReferences = false;
  const int n = BMSpinEditEntrees->value();
  const int o = BMSpinEditSorties->value();
  const std::int32_t m = ModeleChoisi();
  const auto id = static_cast<std::uint32_t>(IdFiche);

  const std::string libelle = plat::text::Trim(Texte(EditLibelle));
  if (libelle != Texte(EditLibelle)) EditLibelle->setText(ToQString(libelle));
  const std::string ip = Texte(EditIp);
  const std::string ipLan = Texte(EditIpBis);

  // Borne keeps the stored count within the size of the array. The loops below do the same for the
  // other tables.
  const int nb = Borne(TablePeripheriques.NbPeripheriques, kNbMaxPeripheriques);
  for (int j = 0; j < nb && !conflit; ++j) {
    // The record being edited would otherwise be in conflict with itself.
    if (j == IndexFiche) continue;
    const TParamPeripherique& autre = TablePeripheriques.ParamPeripheriques[j];
    const std::string nom = FieldText(autre.Libelle);
    // Each refusal ends its own line, so that the lines after it stay apart.
    if (plat::text::CompareAsciiFold(nom, libelle) == 0) {
      erreurs += MessagePage(47) + "\r\n";
      // Also selects the duplicate heading at the end and skips the test for an empty label.
      conflit = true;
    } else if (!cbDistant->isChecked()) {
      // A device that is not remote must have an address of its own. Remote devices may share the
      // router's address, provided that both the LAN address and the port differ from those of the
      // other record: with ports 8080 and 8081 and two LAN addresses they are accepted, with 8080
      // twice they are refused.
      if (MemeAdresseIp(ip, FieldText(autre.AdresseIp))) {
        erreurs += "Adresse IP " + ip +
                   " d\xE9j\xE0 utilis\xE9"
                   "e par '" +
                   nom + "'...\r\n";
        conflit = true;
      }
    } else if (MemeAdresseIp(ip, FieldText(autre.AdresseIp)) &&
               MemeAdresseIp(ipLan, FieldText(autre.AdresseIpLan))) {
      erreurs += "Adresses routeur " + ip + ", locale (lan) " + ipLan +
                 ") d\xE9j\xE0 utilis\xE9"
                 "es par '" +
                 nom + "'...\r\n";
      conflit = true;
    } else if (MemeAdresseIp(ip, FieldText(autre.AdresseIp)) &&
               autre.PortHttp == BMSpinEditHttpPort->value()) {
      erreurs += "Adresse et port http " + ip + ", " + std::to_string(BMSpinEditHttpPort->value()) +
                 " d\xE9j\xE0 utilis\xE9s par '" + nom + "'...\r\n";
      conflit = true;
    }
  }

  if (ModeleHebergeParCamera(m) && CameraHote == 0) erreurs += "Il manque la cam\xE9ra\r\n";

  const TModelePeripherique& modele =
      ModelesPeripheriques[m >= 0 && m < kNbModelesPeripheriques ? m : 0];
  // Hosted models may reach both maxima together; the others share one total. With inputs 0 to 8
  // and outputs 1 to 4, the total is min(0, 1) + max(8, 4) = 8 for an ordinary model, so 8 inputs
  // and 1 output are refused, while a hosted model could have 12.
  const int limite = ModeleHebergeParCamera(m) ? modele.EntreesMax + modele.SortiesMax
                                               : std::min(modele.EntreesMin, modele.SortiesMin) +
                                                     std::max(modele.EntreesMax, modele.SortiesMax);
  if (n + o > limite) {
    erreurs +=
        "le nombre total d'entr\xE9"
        "es/sorties ne peut exc\xE9"
        "der " +
        std::to_string(limite) + "\r\n";
    limiteOuReferences = true;
  }

  // References beyond the new counts.
  std::string alarmes, cameras, etats, commandes, destinataires;
  // Looks for whatever would be left pointing at an input or output that no longer exists. Numbers
  // start at 1: with n = 4, a use of input 4 is fine and one of input 5 is listed.
  for (int a = 0; a < Borne(TableAlarmes.NbAlarmes, kNbMaxAlarmes); ++a) {
    const TParamAlarme& r = TableAlarmes.ParamAlarmes[a];
    // Only alarms with SurAlarmeIo set and IoGeneral at zero have their input list examined.
    if (r.SurAlarmeIo == 0 || r.IoGeneral != 0) continue;
    for (const TEntreeAlarme& e : r.EntreesListe) {
      if (e.IdPeripherique == id && e.NumEntree > n) {
        alarmes += FieldText(r.Libelle) +
                   ", entr\xE9"
                   "e " +
                   std::to_string(e.NumEntree) + "\r\n";
      }
    }
  }
  for (int c = 0; c < Borne(TableCameras.NbCameras, kNbMaxCameras); ++c) {
    const TParamCamera& camera = TableCameras.ParamCameras[c];
    if (camera.PeriphAlarme == id && camera.EntreeAlarme > n) {
      cameras += FieldText(camera.Libelle) +
                 ", entr\xE9"
                 "e " +
                 std::to_string(camera.EntreeAlarme) + "\r\n";
    }
  }
  for (int p = 0; p < Borne(TablePlans.NbPlans, kNbMaxPlans); ++p) {
    const TParamPlan& plan = TablePlans.ParamPlans[p];
    for (int k = 0; k < Borne(plan.NbEtats, kNbMaxIconesEtats); ++k) {
      const TIconeEtat& e = plan.Etats[k];
      if (e.IdPeripherique == id && e.NumEntree > n) {
        etats += FieldText(plan.Libelle) +
                 ", entr\xE9"
                 "e " +
                 std::to_string(e.NumEntree) + "\r\n";
      }
    }
    for (int k = 0; k < Borne(plan.NbCommandes, kNbMaxIconesCommandes); ++k) {
      const TIconeCommande& c = plan.Commandes[k];
      // Commands and recipients refer to outputs, so they are compared with the output count o and
      // not with n.
      if (c.IdPeripherique == id && c.NumSortie > o) {
        commandes += FieldText(plan.Libelle) + ", sortie " + std::to_string(c.NumSortie) + "\r\n";
      }
    }
  }
  for (int r = 0; r < Borne(TableDestinataires.NbDestinataires, kNbMaxDestinataires); ++r) {
    const TParamDestinataire& dest = TableDestinataires.ParamDestinataires[r];
    if (dest.PeriphSortie == id && dest.NoSortie > o) {
      destinataires +=
          FieldText(dest.Libelle) + ", sortie " + std::to_string(dest.NoSortie) + "\r\n";
    }
  }

  // Missing fields are named by the text of their own label, so the message follows the current
  // language.
  if (!conflit && libelle.empty()) erreurs += Texte(LabelLibelle) + "\r\n";
  if (cbDistant->isChecked() && plat::text::Trim(ipLan).empty()) {
    erreurs += Texte(LabelAdresseIpBis) + "\r\n";
  }

  // Each heading is paired with a pointer to its list, and empty lists are passed over below. The
  // pointers refer to local strings, which outlive this array's use.
  const std::pair<const char*, const std::string*> listes[] = {
      {"Des actions (alarmes) utilisent des N\xB0 d'entr\xE9"
       "es sup\xE9rieurs au nombre disponible:\r\n",
       &alarmes},
      {"Des cam\xE9ras enregistrent sur alarme depuis des N\xB0 d'entr\xE9"
       "es sup\xE9rieurs au nombre disponible:\r\n",
       &cameras},
      {"Des plans (\xE9tats) utilisent des N\xB0 d'entr\xE9"
       "es sup\xE9rieurs au nombre disponible:\r\n",
       &etats},
      {"Des plans (commandes) utilisent des N\xB0 de sorties sup\xE9rieurs au nombre "
       "disponible:\r\n",
       &commandes},
      {"Des destinataires utilisent des N\xB0 de sorties sup\xE9rieurs au nombre disponible:\r\n",
       &destinataires},
  };
  for (const auto& [titre, liste] : listes) {
    if (liste->empty()) continue;
    // A blank line sets the section apart from whatever was written before it.
    if (!erreurs.empty()) erreurs += "\r\n";
    erreurs += titre + *liste;
    limiteOuReferences = true;
  }

  if (erreurs.empty()) return true;
  // The heading depends on what was found: duplicates have their own, and the request to fill in
  // fields is used only if no limit or reference problem is in the text, as it would not describe
  // those.
  if (conflit) {
    erreurs = MessagePage(45) + "\r\n\r\n" + erreurs;
  } else if (!limiteOuReferences) {
    erreurs = MessagePage(38) + "\r\n\r\n" + erreurs;
  }
  plat::dialogs::ShowMessage(erreurs, MessagePage(17), plat::dialogs::MB_OK);
  return false;
}

// --- Storing -------------------------------------------------------------------------------

bool TFormPeriphIO::ValideSaisie(bool bDemande) {
  if (Modifie == 0) return true;
  if (IndexFiche < 0 || IndexFiche >= TablePeripheriques.NbPeripheriques) return true;
  // Comes before the question, so the user is only asked about values that can be stored.
  if (!ControleSaisie()) return false;
  if (bDemande && !ConfirmeOuiNon(MessagePage(33).c_str(), MessagePage(32).c_str())) {
    // Declining clears the mark but not the fields; the table keeps its former values.
    Modifie = 0;
    return true;
  }
  bool resultat = true;
  try {
    Stocke();
  } catch (const std::exception&) {
    plat::dialogs::ShowMessage(MessagePage(21), MessagePage(17), plat::dialogs::MB_OK);
    resultat = false;
  }
  // Set after a failure as well, because Stocke writes field by field and may have changed part of
  // the record before it threw.
  ConfigModifiee = true;
  if (LibelleModifie) {
    // The table is sorted by label: the record is found again by its id.
    TriPeripheriques();
    // After the sort IndexFiche may designate another device. This call finds the record by
    // IdFiche, and also clears LibelleModifie.
    ChargeSaisie();
    // The tree shows the labels, so it is refreshed too, through its timer and not directly from
    // here.
    if (FormReglage != nullptr) ArbreReglage(FormReglage)->TimerArbre->start();
  }
  if (!resultat) return false;
  // The controls now equal the record, so this normally hides Ok and Cancel.
  MajEtatSaisie();
  return true;
}

// Copies the controls into the record without any check: IndexFiche must be valid and
// ControleSaisie passed, which ValideSaisie sees to.
void TFormPeriphIO::Stocke() {
  TParamPeripherique& d = TablePeripheriques.ParamPeripheriques[IndexFiche];
  // The last argument is the length limit of the field's text, so a longer text cannot run past
  // the record's field.
  CopyField(d.AdresseIp, Texte(EditIp), 39);
  d.PortHttp = BMSpinEditHttpPort->value();
  CopyField(d.Libelle, Texte(EditLibelle), 20);
  d.Modele = ModeleChoisi();
  d.NbEntrees = BMSpinEditEntrees->value();
  d.NbSorties = BMSpinEditSorties->value();
  d.IdCamera = CameraHote;
  d.Distant = cbDistant->isChecked() ? 1 : 0;
  CopyField(d.AdresseIpLan, Texte(EditIpBis), 39);
  // Text that does not start with a number is stored as 0.
  d.SeuilTemp1 = EntierDebut(Texte(SeuilTemp1));
  d.SeuilTemp2 = EntierDebut(Texte(SeuilTemp2));
  for (int i = 0; i < kNbLignes; ++i) {
    const TLigneEntree& l = Lignes[i];
    // Inputs are numbered from 1 here, rows from 0. Rows beyond the input count are written too,
    // so their texts are still there if the count is raised again.
    StockeEntreePeripherique(d, i + 1, EtatLigne(i), Texte(l.DynEditMsgEntree),
                             Texte(l.DynEditTxtEntree));
  }
  // The cameras recording on this device's alarms follow its address and input polarity.
  ReporteEntreesCameras(IndexFiche);
}

// --- Buttons -------------------------------------------------------------------------------

void TFormPeriphIO::ButtonOkClick() {
  // Takes the focus away from the control being edited, so a spin box settles a half-typed number
  // before its value is read.
  setFocus();
  // Validation runs without the question, as the click on Ok already answers it. The save is
  // requested only when the record was accepted.
  if (ValideSaisie(false) && FormReglage != nullptr) FormReglage->SauveTempo();
  MajEtatSaisie();
}

void TFormPeriphIO::ButtonCancelClick() {
  if (!ConfirmeOuiNon(MessagePage(29).c_str(), MessagePage(7).c_str())) return;
  // Reading the record again is what undoes the edits, since the table is not touched before Ok.
  // Answering no leaves the fields as they are.
  ChargeSaisie();
}

void TFormPeriphIO::BtnSelCamClick() {
  // The picker is configured before it is shown and frees itself on closing, so its answer is read
  // from the global ObjetsSelectionnes and not from the picker.
  QPointer<TFormListeCams> picker = plat::NewForm<TFormListeCams>(this);
  const QWidget* fenetre = FenetrePrincipale(this);
  picker->FormAppelant = this;
  picker->AfficheVoies = false;
  picker->AfficheCameras = true;
  picker->MultiSelection = false;
  picker->PosX = fenetre->x() + kCamX;
  picker->PosY = fenetre->y() + kCamY;
  picker->ShowModal();  // frees itself once closed
  const std::int32_t choisie = ObjetsSelectionnes[0].IdCamera;
  // Without a usable id, or with one that is no longer in the table, the page keeps its present
  // camera.
  if (choisie <= 0) return;
  const int c = IndexCamera(static_cast<std::uint32_t>(choisie));
  if (c < 0) return;
  const TParamCamera& camera = TableCameras.ParamCameras[c];
  // Set before the texts, because each setText runs MajEtatSaisie, which compares this id as well.
  CameraHote = static_cast<std::uint32_t>(choisie);
  EditIp->setText(ToQString(FieldText(camera.AdresseIp)));
  BMSpinEditHttpPort->setValue(camera.PortHttp);
  EditLibelleCam->setText(ToQString(FieldText(camera.Libelle)));
  MajEtatSaisie();
}

// Opens the device's own configuration: the external tool for the NetIO2 model, the browser for
// the others. It uses the address on the page, even if it has not been stored yet. Errors thrown
// on the way end in a message box.
void TFormPeriphIO::BtnShortcutClick() {
  try {
    const std::int32_t m = ModeleChoisi();
    if (m == kModeleNetIO2) {
      services_.OuvreOutilNetIO(Dossiers.CheminNetIO, Texte(EditIp));
      return;
    }
    // Stays 80 when a hosted model has no known camera.
    int port = 80;
    if (ModeleHebergeParCamera(m)) {
      const int c = IndexCamera(CameraHote);
      if (c >= 0) port = TableCameras.ParamCameras[c].PortHttp;
    } else if (BMSpinEditHttpPort->value() != 80) {
      port = BMSpinEditHttpPort->value();
    }
    std::string adresse = Texte(EditIp);
    // 80 is the default port of HTTP and is left out; with 8080 the address is followed by
    // ":8080".
    if (port != 80) adresse += ":" + std::to_string(port);
    if (!adresse.empty()) {
      services_.OuvreNavigateur("http://" + adresse);
    }
  } catch (const std::exception& e) {
    SignaleMessage(e.what(), "Erreur", plat::dialogs::MB_OK, false);
  }
}

void TFormPeriphIO::BtnMsgEntreeClick(int ligne) {
  // The row number is used as an array index below, so anything outside 0 to kNbLignes - 1 is
  // ignored.
  if (ligne < 0 || ligne >= kNbLignes) return;
  // The picker frees itself, so a guarded pointer is used: it turns null once the object is gone,
  // and the result is read only while the object still exists.
  QPointer<TFormListeFic> fichiers = plat::NewForm<TFormListeFic>(this, services_.EcouteMessage);
  const QWidget* fenetre = FenetrePrincipale(this);
  fichiers->PosX = fenetre->x() + kFicX;
  fichiers->PosY = fenetre->y() + kFicY;
  fichiers->AutoriseAjout(true);
  fichiers->Repertoire = Dossiers.RepMessages;
  fichiers->Masques = "*.wav";
  // Called once the folder and the mask are set, since the list is filled from them.
  fichiers->RemplitListe();
  fichiers->ShowModal();  // frees itself once closed
  if (fichiers != nullptr && !fichiers->FichierChoisi.empty()) {
    Lignes[ligne].DynEditMsgEntree->setText(ToQString(fichiers->FichierChoisi));
    MajEtatSaisie();
  }
}

// Opens the dialog for the actions tied to one input. Nothing on this page changes afterwards, and
// the plain pointer must not be used after ShowModal.
void TFormPeriphIO::BtnActEntreeClick(int ligne) {
  if (ligne < 0 || ligne >= kNbLignes) return;
  TFormDlgInputAction* dialogue = plat::NewForm<TFormDlgInputAction>(this);
  const QWidget* fenetre = FenetrePrincipale(this);
  dialogue->IdPeriphAction = static_cast<std::uint32_t>(IdFiche);
  // The alarms number inputs from 1, so row 0 is input 1. Device and input have to be set before
  // ChargeActions, which loads the actions for them.
  dialogue->NumEntreeAction = ligne + 1;
  dialogue->PosX = fenetre->x() + kActX;
  dialogue->PosY = fenetre->y() + kActY;
  dialogue->ChargeActions();
  dialogue->ShowModal();  // frees itself once closed
}
