/*
 * Edits the settings of one recorder: its name and address, ports, alarm server, client options,
 * web quality, zoom and journal. ChargeSaisie finds the record from IdEnregistreur and copies it
 * into the controls; their change signals run MajEtatSaisie, which compares them with the record
 * and sets Modifie. ValideSaisie then checks with VerifieSaisie, writes with Stocke and loads the
 * record again, so the controls show what was stored. The controls are the working copy, so a
 * setting has to be handled alike in loading, comparing and storing. Lowering the channel count
 * also frees channels and withdraws their cameras.
 */
#include "settings/pages/recorder_page.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <utility>

#include "platform/dialogs/messagebox.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/controls/panel.h"
#include "suite/controls/qs_bouton.h"
#include "suite/controls/qs_slide.h"
#include "suite/folders.h"
#include "suite/records/camera.h"
#include "suite/records/channels.h"
#include "suite/records/recorder.h"
#include "suite/skins.h"
#include "suite/traces.h"
#include "settings/pages/page_steps.h"
#include "settings/pages/page_texts.h"
#include "settings/window/reglage.h"
#include "settings/window/tree.h"

using plat::text::CopyField;
using plat::text::FieldText;
using plat::text::ToQString;
using namespace pages_enregistreur;

namespace {

// The range of usable TCP and UDP port numbers; 0 is left out because it names no port to listen
// on or send to.
constexpr int kPortMin = 1;
constexpr int kPortMax = 65535;
// How many camera names the question about a lower channel count lists before it is cut short with
// "(...)".
constexpr int kNbLibellesReduction = 20;

// French texts of the language ids this page uses, for a language file that lacks them.
constexpr TTexteDefaut kLibellesRecord[] = {
    {2, "Enregistreur"},
    {24, "Voies"},
    {45, "Port Web"},
    {87, "Adresse IP"},
    {88, "Libell\xE9"},
    {98, "Ok"},
    {132,
     "D\xE9"
     "connexion auto clients ADSL"},
    {133, "Autoriser connexion anonyme"},
    {238, "Annuler"},
    {241, "Adresse serveur d'alarmes"},
    {242, "Port serveur d'alarmes"},
    {243, "Port Alarme Net IO entrantes"},
    {244, "Port Alarme Cam\xE9ra"},
    {245, "Port Alarme Config"},
    {246, "Port envoi alarme monitoring"},
    {259, "Port redistribution vid\xE9o"},
    {371, "Port Caisses"},
    {380, "Port Contr\xF4le d'acc\xE8s"},
    {385, "Taille max journal"},
    {386, "Ko"},
    {40, "Ports"},
    {42, "(suivant \xE9galement utilis\xE9)"},
    {46, "Port points de mesures"},
    {47, "Clients"},
    {48,
     "Interdire clients non h\xE9"
     "berg\xE9s"},
    {54, "Encoder en MP4 pour clients ADSL"},
    {55, "Alarmes"},
    {56, "Ne pas enregistrer l'audio"},
    {57, "Charger les minutes enti\xE8res pour les magn\xE9tos distants"},
    {59, "Journaliser les d\xE9tections"},
    {61, "Autoriser l'administration \xE0 distance"},
    {67,
     "limit\xE9"
     "e"},
    {68, "Qualit\xE9 MJPEG pour connexions Web"},
    {70, "Bonne"},
    {71, "Faible"},
    {72, "Zoom des cam\xE9ras Axis"},
    {74,
     "Pr\xE9"
     "cis"},
    {75, "Rapide"},
    {77, "Journal"},
    {78, "Fichier g\xE9n\xE9ral multi-orvale"},
    {203, "Moyenne"},
};

// Some literals are cut right after an accented letter because the next letter (the "e" of "es",
// the "c" of "crans") is a hexadecimal digit and would be read as part of the escape.
constexpr TTexteDefaut kMessagesRecord[] = {
    {7, "Annuler"},
    {17, "Erreur"},
    {21, "Erreur pendant l'enregistrement des param\xE8tres"},
    {24, "Erreur pendant le chargement des param\xE8tres"},
    {29, "Abandonner les modifications ?"},
    {32, "Modifications"},
    {33, "Enregistrer les modifications ?"},
    {38, "Veuillez renseigner les champs suivants :"},
    {80,
     "Les cam\xE9ras des voies supprim\xE9"
     "es seront retir\xE9"
     "es des \xE9"
     "crans, plans, alarmes, destinataires, caisses, contr\xF4les d'acc\xE8s et points de "
     "mesures. Confirmez-vous ?"},
};

constexpr TTextesPage kTextesRecord = TextesPage("record", kLibellesRecord, kMessagesRecord);

// The slider's thumb: a small raised grip (the slider itself draws nothing else).
QImage ImagePoignee() {
  QImage image(11, 20, QImage::Format_ARGB32);
  // A new QImage has undefined pixels, so it is cleared before anything is drawn on it.
  image.fill(Qt::transparent);
  QPainter p(&image);
  QLinearGradient degrade(0, 0, 11, 0);
  degrade.setColorAt(0, QColor(0xF0, 0xF0, 0xF0));
  degrade.setColorAt(1, QColor(0x90, 0x90, 0x90));
  p.setPen(QColor(0x40, 0x40, 0x40));
  p.setBrush(degrade);
  // A one pixel outline extends one pixel beyond the given size, so 10 by 19 fills the whole 11 by
  // 20 image.
  p.drawRect(0, 0, 10, 19);
  return image;
}

// The slider over its track.
QWidget* PotarSurPiste(QWidget* parent, TQSSlide* potar, int largeur) {
  // Builds a fixed-size holder with a sunken track and puts the slider over it. The caller adds
  // the returned holder to its layout, not the slider.
  auto* support = new QWidget(parent);
  support->setFixedSize(largeur, 20);
  auto* piste = new QFrame(support);
  piste->setFrameShape(QFrame::Panel);
  piste->setFrameShadow(QFrame::Sunken);
  // The track is inset by 4 pixels at each end and centred in height: for a width of 200 it is 192
  // wide, and (20 - 4) / 2 puts it at 8 from the top.
  piste->setGeometry(4, 8, largeur - 8, 4);
  // The slider is created without a parent; from here on the holder owns it.
  potar->setParent(support);
  potar->SetKind(sbHorizontal);
  potar->SetThumb(ImagePoignee());
  potar->setGeometry(0, 0, largeur, 20);
  potar->raise();
  return support;
}

// Digits, "." and backspace: what the address edits take.
bool CaractereAdresse(const QKeyEvent* touche) {
  // Tested before the text, because these two keys can carry a control character that the digit
  // test below would refuse.
  if (touche->key() == Qt::Key_Backspace || touche->key() == Qt::Key_Delete) return true;
  const QString texte = touche->text();
  if (texte.isEmpty()) return true;  // navigation keys carry no character
  if (texte.size() != 1) return false;
  const QChar c = texte.at(0);
  // Checks single characters and not the address as a whole: "1" and "." pass, "a" and "," do not,
  // while "1..2" can still be typed.
  return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.');
}

// The stored channel count, within the channel table (by value: the field is packed).
int NbVoiesStockees(const TParamEnregistreur& e) {
  const int nb = e.NbVoies;
  // Keeps loops over Voies inside the array whatever the record holds: -1 counts as 0, and 130 as
  // 100.
  return nb < 0 ? 0 : nb > kNbMaxVoies ? kNbMaxVoies : nb;
}

bool Coche(const QCheckBox* c) {
  return c->isChecked();
}

// The record keeps its options as bytes; a checked box is written as exactly 1.
std::uint8_t Octet(bool b) {
  return b ? 1 : 0;
}

}  // namespace

const TTextesPage* TextesPageRecord() {
  return &kTextesRecord;
}

// Makes sure the chosen path ends in ".csv", in any case: "cams.CSV" stays as it is, "cams"
// becomes "cams.csv" and "cams.txt" becomes "cams.txt.csv".
std::string CheminFichierGeneralChoisi(const std::string& chemin) {
  std::string resultat = chemin.substr(0, 200);
  // At least five characters, so that something stands before the extension; the size is tested
  // first, which keeps the index and substr within the text.
  const bool csv = resultat.size() >= 5 && resultat[resultat.size() - 4] == '.' &&
                   plat::text::EqualsNoCase(resultat.substr(resultat.size() - 3), "csv");
  if (!csv) resultat += ".csv";
  return resultat;
}

// Takes over the services given by the owner; the page uses them to open the file dialog in
// BtnSelRepClick.
TFormRecord::TFormRecord(QWidget* owner, TServicesPagesEnregistreur services)
    : TPageEnregistreurBase(owner), services_(std::move(services)) {
  EnregistreTextesPage(&kTextesRecord);
  setObjectName("FormRecord");
  CreeControles();
}

TFormRecord::~TFormRecord() = default;

// Builds the groups first, then places them, and connects the events last, so that the starting
// values set here do not run MajEtatSaisie.
void TFormRecord::CreeControles() {
  SetCaption("Enregistreur");
  LabelForm->setText(ToQString("Enregistreur"));
  QWidget* p = PanelSaisie;

  // A port: its label, its spin and the protocol it is used with.
  auto port = [](QGridLayout* g, QWidget* q, QLabel*& label, const char* nomLabel,
                 const char* texte, TSpinEdit*& spin, const char* nomSpin,
                 std::initializer_list<const char*> marques) {
    // The label and spin parameters are references to the page's member pointers, so one call both
    // creates the controls and fills the members.
    label = NouveauLabel(q, nomLabel, texte);
    spin = NouveauSpinEdit(q, nomSpin, kPortMin, kPortMax);
    auto* ligne = new QWidget(q);
    auto* h = new QHBoxLayout(ligne);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(6);
    h->addWidget(spin);
    // The protocol marks are plain texts for the reader; nothing is stored from them.
    for (const char* m : marques) h->addWidget(new QLabel(ToQString(m), ligne));
    h->addStretch(1);
    AjouteLigne(g, label, ligne);
  };

  // --- Identity ---
  GroupeEnregistreur = NouveauGroupe(p, "GroupeEnregistreur", "Enregistreur");
  {
    QGridLayout* g = GrilleGroupe(GroupeEnregistreur);
    QWidget* q = GroupeEnregistreur;
    LabelLibelle = NouveauLabel(q, "LabelLibelle", "Libell\xE9");
    EditLibelle = NouvelEdit(q, "EditLibelle", 20);
    AjouteLigne(g, LabelLibelle, EditLibelle);
    LabelAdresseIp = NouveauLabel(q, "LabelAdresseIp", "Adresse serveur");
    // Fifteen characters hold the longest dotted IPv4 address, such as 255.255.255.255.
    EditAdresseIp = NouvelEdit(q, "EditAdresseIp", 15);
    AjouteLigne(g, LabelAdresseIp, EditAdresseIp);
    LabelNbVoies = NouveauLabel(q, "LabelNbVoies", "Nombre de voies");
    // At least one channel and at most the size of the channel table, so Stocke cannot write a
    // count that Voies has no room for.
    SpinNbVoies = NouveauSpinEdit(q, "SpinNbVoies", 1, kNbMaxVoies);
    SpinNbVoies->setFocusPolicy(Qt::ClickFocus);  // not a tab stop
    AjouteLigne(g, LabelNbVoies, LigneEnregistreur(q, {SpinNbVoies}, false));
  }

  // --- Ports of the recording service ---
  GroupePorts = NouveauGroupe(p, "GroupePorts", "Ports");
  {
    QGridLayout* g = GrilleGroupe(GroupePorts);
    QWidget* q = GroupePorts;
    port(g, q, LabelServeurWebPort, "LabelServeurWebPort", "Port Web", SpinServeurWebPort,
         "SpinServeurWebPort", {"TCP/IP"});
    // The next port is taken as well: said under the web port.
    LabelServeurWebPortSuivant = NouveauLabel(q, "LabelServeurWebPortSuivant",
                                              "(suivant \xE9"
                                              "galement utilis\xE9)");
    // Placed in the second column of the first row still free, right below the web port just
    // added.
    g->addWidget(LabelServeurWebPortSuivant, g->rowCount(), 1);
    port(g, q, LabelRedistVideoPort, "LabelRedistVideoPort", "Port redistribution vid\xE9o",
         SpinRedistVideoPort, "SpinRedistVideoPort", {"TCP/IP"});
    port(g, q, LabelEnvoiAlameMonitoringPort, "LabelEnvoiAlameMonitoringPort",
         "Port envoi alarme monitoring", SpinEnvoiAlameMonitoringPort,
         "SpinEnvoiAlameMonitoringPort", {"UDP"});
    port(g, q, LabelCashRegPortLeo, "LabelCashRegPortLeo", "Port Caisses LEO2", SpinPortCaissesLeo,
         "SpinPortCaissesLeo", {"TCP/IP"});
    port(g, q, LabelCashRegPortOmc, "LabelCashRegPortOmc", "Port Caisses OMC", SpinPortCaissesOmc,
         "SpinPortCaissesOmc", {"TCP/IP"});
    port(g, q, LabelPortControleAcces, "LabelPortControleAcces", "Port Contr\xF4le d'acc\xE8s",
         SpinPortAxc, "SpinPortAxc", {"UDP"});
    port(g, q, LabelPortMesure, "LabelPortMesure", "Port points de mesures", SpinPortMesure,
         "SpinPortMesure", {"UDP"});
  }

  // --- Alarm-management server ---
  GroupeAlarmes = NouveauGroupe(p, "GroupeAlarmes", "Alarmes");
  {
    QGridLayout* g = GrilleGroupe(GroupeAlarmes);
    QWidget* q = GroupeAlarmes;
    LabelAlarmeGestionIp = NouveauLabel(q, "LabelAlarmeGestionIp", "Adresse serveur d'alarmes");
    EditAlarmeGestionIp = NouvelEdit(q, "EditAlarmeGestionIp", 15);
    AjouteLigne(g, LabelAlarmeGestionIp, EditAlarmeGestionIp);
    port(g, q, LabelAlarmeGestionPort, "LabelAlarmeGestionPort", "Port serveur d'alarmes",
         SpinAlarmeGestionPort, "SpinAlarmeGestionPort", {"UDP"});
    port(g, q, LabelAlarmeNetIoPort, "LabelAlarmeNetIoPort", "Port Alarme Net IO entrantes",
         SpinAlarmeNetIoPort, "SpinAlarmeNetIoPort", {"UDP"});
    port(g, q, LabelAlarmeCameraPort, "LabelAlarmeCameraPort", "Port Alarme Cam\xE9ra",
         SpinAlarmeCameraPort, "SpinAlarmeCameraPort", {"TCP/IP"});
    port(g, q, LabelAlarmeConfigPort, "LabelAlarmeConfigPort", "Port Alarme Config",
         SpinAlarmeConfigPort, "SpinAlarmeConfigPort", {"UDP"});
  }

  // --- Options of remote and slow-link clients ---
  GroupeClients = NouveauGroupe(p, "GroupeClients", "Clients");
  {
    auto* v = new QGridLayout(GroupeClients);
    v->setContentsMargins(8, 6, 8, 8);
    v->setHorizontalSpacing(16);
    v->setVerticalSpacing(4);
    QWidget* q = GroupeClients;
    cbDeconAutoClientsAdsl = NouvelleCase(q, "cbDeconAutoClientsAdsl",
                                          "D\xE9"
                                          "connexion auto clients ADSL");
    cbAccesAnonyme = NouvelleCase(q, "cbAccesAnonyme", "Autoriser connexion anonyme");
    cbInterdireNonHeberges = NouvelleCase(q, "cbInterdireNonHeberges",
                                          "Interdire clients non h\xE9"
                                          "berg\xE9s");
    cbEncodageMP4Adsl = NouvelleCase(q, "cbEncodageMP4Adsl", "Encoder en MP4 pour clients ADSL");
    cbNoEnregAudio = NouvelleCase(q, "cbNoEnregAudio", "Ne pas enregistrer l'audio");
    cbAdmDistance = NouvelleCase(q, "cbAdmDistance", "Autoriser l'administration \xE0 distance");
    cbAdmDistanceLimitee = NouvelleCase(q, "cbAdmDistanceLimitee",
                                        "limit\xE9"
                                        "e");
    cbTrfMinuteDistant = NouvelleCase(q, "cbTrfMinuteDistant",
                                      "Charger les minutes enti\xE8res pour les magn\xE9tos "
                                      "distants");
    cbJournaliserDetections =
        NouvelleCase(q, "cbJournaliserDetections", "Journaliser les d\xE9tections");
    // Two columns; the longest caption takes the whole width.
    v->addWidget(cbDeconAutoClientsAdsl, 0, 0);
    v->addWidget(cbEncodageMP4Adsl, 0, 1);
    v->addWidget(cbAccesAnonyme, 1, 0);
    v->addWidget(cbNoEnregAudio, 1, 1);
    v->addWidget(cbInterdireNonHeberges, 2, 0);
    v->addWidget(cbJournaliserDetections, 2, 1);
    // The two boxes share a row because the second one qualifies the first and is shown only while
    // the first is checked.
    v->addWidget(LigneEnregistreur(q, {cbAdmDistance, cbAdmDistanceLimitee}, false), 3, 0, 1, 2);
    v->addWidget(cbTrfMinuteDistant, 4, 0, 1, 2);
    v->setColumnStretch(0, 1);
    v->setColumnStretch(1, 1);
  }

  // --- Web quality (one choice in two bytes) ---
  GroupeQualiteWeb = NouveauGroupe(p, "GroupeQualiteWeb", "Qualit\xE9 MJPEG pour connexions Web ");
  {
    auto* h = new QHBoxLayout(GroupeQualiteWeb);
    h->setContentsMargins(8, 6, 8, 8);
    rbQualiteBonne = NouveauRadio(GroupeQualiteWeb, "rbQualiteBonne", "Bonne");
    rbQualiteMoyenne = NouveauRadio(GroupeQualiteWeb, "rbQualiteMoyenne", "Moyenne");
    rbQualiteFaible = NouveauRadio(GroupeQualiteWeb, "rbQualiteFaible", "Faible");
    // The three radios exclude each other through their common parent. One is checked from the
    // start, so the group always has a choice.
    rbQualiteFaible->setChecked(true);
    h->addWidget(rbQualiteBonne);
    h->addWidget(rbQualiteMoyenne);
    h->addWidget(rbQualiteFaible);
    h->addStretch(1);
  }

  // --- Zoom of the Axis cameras ---
  GroupeZoomAxis = NouveauGroupe(p, "GroupeZoomAxis", "Zoom des cam\xE9ras Axis ");
  {
    auto* h = new QHBoxLayout(GroupeZoomAxis);
    h->setContentsMargins(8, 6, 8, 8);
    h->setSpacing(8);
    LabelPrecis = NouveauLabel(GroupeZoomAxis, "LabelPrecis",
                               "Pr\xE9"
                               "cis");
    // Created without a parent, which PotarSurPiste gives it together with its track.
    PotarCompressionStreaming = new TQSSlide;
    PotarCompressionStreaming->setObjectName("PotarCompressionStreaming");
    QWidget* potar = PotarSurPiste(GroupeZoomAxis, PotarCompressionStreaming, 200);
    PotarCompressionStreaming->SetMin(0);
    // Positions go from 0 to 2000; the position, rounded to a whole number, is what the record
    // keeps.
    PotarCompressionStreaming->SetMax(2000);
    PotarCompressionStreaming->SetStep(500);
    LabelRapide = NouveauLabel(GroupeZoomAxis, "LabelRapide", "Rapide");
    h->addWidget(LabelPrecis);
    h->addWidget(potar);
    h->addWidget(LabelRapide);
    h->addStretch(1);
  }

  // --- Journal and the general camera file ---
  GroupeJournal = NouveauGroupe(p, "GroupeJournal", "Journal");
  {
    QGridLayout* g = GrilleGroupe(GroupeJournal);
    QWidget* q = GroupeJournal;
    LabelJournalMaxKo = NouveauLabel(q, "LabelJournalMaxKo", "Taille max journal");
    SpinJournalMaxKo = NouveauSpinEdit(q, "SpinJournalMaxKo", 100, 100000);
    LabelKo = NouveauLabel(q, "LabelKo", "Ko");
    AjouteLigne(g, LabelJournalMaxKo, LigneEnregistreur(q, {SpinJournalMaxKo, LabelKo}, false));
    LabelFicGeneral = NouveauLabel(q, "LabelFicGeneral", "Fichier g\xE9n\xE9ral multi-orvale");
    // The caption gets a row of its own with an empty widget beside it, so that the path and its
    // button can use the next row.
    AjouteLigne(g, LabelFicGeneral, new QWidget(q));
    EditFicGeneral = NouvelEdit(q, "EditFicGeneral", 200);
    BtnSelRep = NouveauBouton(q, "BtnSelRep", "...", 26, 22);
    AjouteLigne(g, nullptr, LigneEnregistreur(q, {EditFicGeneral, BtnSelRep}, true));
  }

  // Two columns of groups, the client options across the whole width below them.
  auto* page = new QVBoxLayout(PanelSaisie);
  page->setContentsMargins(10, 8, 10, 8);
  page->setSpacing(8);
  auto* colonnes = new QHBoxLayout;
  colonnes->setSpacing(10);
  auto* gauche = new QVBoxLayout;
  gauche->setSpacing(8);
  gauche->addWidget(GroupeEnregistreur);
  gauche->addWidget(GroupePorts);
  gauche->addWidget(GroupeJournal);
  gauche->addStretch(1);
  auto* droite = new QVBoxLayout;
  droite->setSpacing(8);
  droite->addWidget(GroupeAlarmes);
  droite->addWidget(GroupeQualiteWeb);
  droite->addWidget(GroupeZoomAxis);
  droite->addStretch(1);
  colonnes->addLayout(gauche, 1);
  colonnes->addLayout(droite, 1);
  page->addLayout(colonnes);
  page->addWidget(GroupeClients);
  page->addStretch(1);

  // Only the two address edits are filtered; the label and the file path take other characters.
  EditAdresseIp->installEventFilter(this);
  EditAlarmeGestionIp->installEventFilter(this);

  // --- Events ---
  auto maj = [this] { MajEtatSaisie(); };
  // These signals also fire when ChargeSaisie fills the controls. The states computed from a
  // half-filled page do not last, since loading ends with a computation of its own.
  for (QLineEdit* e : {EditLibelle, EditAdresseIp, EditAlarmeGestionIp, EditFicGeneral}) {
    connect(e, &QLineEdit::textChanged, this, maj);
  }
  for (TSpinEdit* s :
       {SpinNbVoies, SpinServeurWebPort, SpinRedistVideoPort, SpinEnvoiAlameMonitoringPort,
        SpinPortCaissesLeo, SpinPortCaissesOmc, SpinPortAxc, SpinPortMesure, SpinAlarmeGestionPort,
        SpinAlarmeNetIoPort, SpinAlarmeCameraPort, SpinAlarmeConfigPort, SpinJournalMaxKo}) {
    connect(s, &QSpinBox::valueChanged, this, maj);
  }
  // cbAdmDistance is missing here on purpose: its own handler below also shows or hides the box
  // beside it before it updates the state.
  for (QCheckBox* c :
       {cbDeconAutoClientsAdsl, cbAccesAnonyme, cbInterdireNonHeberges, cbEncodageMP4Adsl,
        cbNoEnregAudio, cbAdmDistanceLimitee, cbTrfMinuteDistant, cbJournaliserDetections}) {
    connect(c, &QCheckBox::toggled, this, maj);
  }
  connect(cbAdmDistance, &QCheckBox::toggled, this, [this] { cbAdmDistanceClick(); });
  for (QRadioButton* r : {rbQualiteBonne, rbQualiteMoyenne, rbQualiteFaible}) {
    // Changing the choice fires twice, once for the radio released and once for the one checked;
    // the later call sees the final state.
    connect(r, &QRadioButton::toggled, this, maj);
  }
  PotarCompressionStreaming->OnChange = [this](QWidget*) { MajEtatSaisie(); };
  PotarCompressionStreaming->OnChanged = [this](QWidget*) { MajEtatSaisie(); };

  ButtonOk->OnClick = [this](QWidget*) { ButtonOkClick(); };
  ButtonCancel->OnClick = [this](QWidget*) { ButtonCancelClick(); };
  BtnSelRep->OnClick = [this](QWidget*) { BtnSelRepClick(); };
}

void TFormRecord::FormCreate() {
  AppliqueSkinPage();
  // The browse button lies inside the page and takes its look from Ok, so this comes after the
  // skin has been applied.
  CopieStyleBouton(ButtonOk, BtnSelRep);
}

bool TFormRecord::eventFilter(QObject* watched, QEvent* event) {
  // Returning true swallows the key press, so a refused character never reaches the edit. Texts
  // set by code, as in ChargeSaisie, send no key press and are not filtered.
  if (event->type() == QEvent::KeyPress &&
      (watched == EditAdresseIp || watched == EditAlarmeGestionIp) &&
      !CaractereAdresse(static_cast<QKeyEvent*>(event))) {
    return true;  // dropped
  }
  return TPageEnregistreurBase::eventFilter(watched, event);
}

void TFormRecord::AppliqueLangue() {
  // Replaces the captions CreeControles gave in French. Texts that need more than a plain
  // replacement, such as the cash register ports, are composed further down.
  AppliqueTextes({
      {GroupeEnregistreur, 2},
      {GroupePorts, 40},
      {LabelServeurWebPortSuivant, 42},
      {LabelPortMesure, 46},
      {GroupeAlarmes, 55},
      {GroupeClients, 47},
      {cbInterdireNonHeberges, 48},
      {cbEncodageMP4Adsl, 54},
      {cbNoEnregAudio, 56},
      {cbTrfMinuteDistant, 57},
      {cbJournaliserDetections, 59},
      {cbAdmDistance, 61},
      {cbAdmDistanceLimitee, 67},
      {GroupeQualiteWeb, 68},
      {rbQualiteBonne, 70},
      {rbQualiteMoyenne, 203},
      {rbQualiteFaible, 71},
      {GroupeZoomAxis, 72},
      {LabelPrecis, 74},
      {LabelRapide, 75},
      {GroupeJournal, 77},
      {LabelFicGeneral, 78},
  });
  const std::string titre = LibellePage(2);
  SetCaption(titre);
  LabelForm->setText(ToQString(titre));
  // A local table of label and text id pairs, so that adding a label takes one more entry and no
  // further call.
  const struct {
    QLabel* label;
    int id;
  } labels[] = {
      {LabelLibelle, 88},           {LabelAdresseIp, 87},
      {LabelNbVoies, 24},           {LabelServeurWebPort, 45},
      {LabelRedistVideoPort, 259},  {LabelEnvoiAlameMonitoringPort, 246},
      {LabelAlarmeGestionIp, 241},  {LabelAlarmeGestionPort, 242},
      {LabelAlarmeNetIoPort, 243},  {LabelAlarmeCameraPort, 244},
      {LabelAlarmeConfigPort, 245}, {LabelPortControleAcces, 380},
      {LabelJournalMaxKo, 385},     {LabelKo, 386},
  };
  for (const auto& l : labels) l.label->setText(ToQString(LibellePage(l.id)));
  // One text serves both cash register ports and only the ending differs: "Port Caisses" becomes
  // "Port Caisses LEO 2" and "Port Caisses OMC".
  LabelCashRegPortLeo->setText(ToQString(LibellePage(371) + " LEO 2"));
  LabelCashRegPortOmc->setText(ToQString(LibellePage(371) + " OMC"));
  cbDeconAutoClientsAdsl->setText(ToQString(LibellePage(132)));
  cbAccesAnonyme->setText(ToQString(LibellePage(133)));
  ButtonOk->SetCaption(LibellePage(98));
  ButtonCancel->SetCaption(LibellePage(238));
}

// --- Loading ---------------------------------------------------------------------------

bool TFormRecord::ChargeSaisie() {
  // Copies the record into the controls, dropping what was typed. False, after an error box, when
  // the recorder is not found.
  bool resultat = true;
  PanelFenetreSaisie->setEnabled(false);
  try {
    // The position is looked up from the id at each load instead of being kept, so it fits the
    // table as it stands now.
    IndexEnreg = IndexEnregistreur(static_cast<std::uint32_t>(IdEnregistreur));
    if (IndexEnreg < 0 || IndexEnreg >= TableEnregistreurs.NbEnregistreurs) {
      // Thrown so that a missing recorder takes the same way out as any other loading error,
      // through the catch below.
      throw std::out_of_range("recorder record not found");
    }
    const TParamEnregistreur& e = TableEnregistreurs.ParamEnregistreurs[IndexEnreg];
    EditAdresseIp->setText(ToQString(FieldText(e.AdresseIp)));
    EditLibelle->setText(ToQString(FieldText(e.Libelle)));
    EditFicGeneral->setText(ToQString(FieldText(e.FicGeneral)));
    SpinNbVoies->setValue(e.NbVoies);
    SpinServeurWebPort->setValue(e.ServeurWebPort);
    SpinRedistVideoPort->setValue(e.RedistVideoPort);
    SpinEnvoiAlameMonitoringPort->setValue(e.EnvoiAlarmeMonitoringPort);
    EditAlarmeGestionIp->setText(ToQString(FieldText(e.AlarmeGestionIp)));
    SpinAlarmeGestionPort->setValue(e.AlarmeGestionPort);
    SpinAlarmeNetIoPort->setValue(e.AlarmeNetIoPort);
    SpinAlarmeCameraPort->setValue(e.AlarmeCameraPort);
    SpinAlarmeConfigPort->setValue(e.AlarmeConfigPort);
    SpinPortCaissesLeo->setValue(e.PortCaissesLeo);
    SpinPortCaissesOmc->setValue(e.PortCaissesOmc);
    cbDeconAutoClientsAdsl->setChecked(e.DeconAutoClientsAdsl != 0);
    cbAccesAnonyme->setChecked(e.AccesAnonyme != 0);
    cbInterdireNonHeberges->setChecked(e.InterdireNonHeberges != 0);
    // Two bytes hold three choices: the first set means good, otherwise the second set means
    // medium, and neither means low. Should both be set, good wins.
    if (e.QualiteMaxWeb != 0) {
      rbQualiteBonne->setChecked(true);
    } else if (e.QualiteMoyWeb != 0) {
      rbQualiteMoyenne->setChecked(true);
    } else {
      rbQualiteFaible->setChecked(true);
    }
    cbEncodageMP4Adsl->setChecked(e.EncodageMP4Adsl != 0);
    cbNoEnregAudio->setChecked(e.NoEnregAudio != 0);
    cbAdmDistance->setChecked(e.AdmDistance != 0);
    cbAdmDistanceLimitee->setChecked(e.AdmDistanceLimitee != 0);
    // Set here as well as in the click handler: when the box already had the loaded value,
    // setChecked emits no signal and the handler does not run.
    cbAdmDistanceLimitee->setVisible(cbAdmDistance->isChecked());
    cbTrfMinuteDistant->setChecked(e.TrfMinuteDistant != 0);
    cbJournaliserDetections->setChecked(e.JournaliserDetections != 0);
    SpinPortAxc->setValue(e.PortAxc);
    SpinPortMesure->setValue(e.PortMesure);
    SpinJournalMaxKo->setValue(e.JournalMaxKo);
    PotarCompressionStreaming->SetPosition(e.CompressionStreaming);
  } catch (const std::exception&) {
    plat::dialogs::ShowMessage(MessagePage(24), MessagePage(17), plat::dialogs::MB_OK);
    resultat = false;
  }
  PanelFenetreSaisie->setEnabled(true);
  // The computation that counts: it runs once all the controls hold the record's values, and also
  // after an error.
  MajEtatSaisie();
  return resultat;
}

// --- Modified state --------------------------------------------------------------------

void TFormRecord::MajEtatSaisie() {
  // Compares the controls with the stored record rather than noting that something was touched:
  // changing a port from 80 to 81 and back to 80 makes Ok and Annuler go away again.
  if (!Saisie()) return;
  bool modifie = false;
  if (IndexEnreg >= 0 && IndexEnreg < TableEnregistreurs.NbEnregistreurs) {
    const TParamEnregistreur& e = TableEnregistreurs.ParamEnregistreurs[IndexEnreg];
    auto octet = [](const QAbstractButton* b, std::uint8_t valeur) {
      // Compared as yes or no, because a stored byte may be any non-zero value: 255 and a checked
      // box are equal.
      return b->isChecked() != (valeur != 0);
    };
    // Each setting that Stocke writes needs its test here, or changing it alone would never be
    // stored, as ValideSaisie stops when Modifie is 0. The low quality radio needs none: choosing
    // it unchecks one of the two that are tested. The slider is rounded as in Stocke, so 1499.6
    // against a stored 1500 is no change.
    modifie = SpinNbVoies->value() != e.NbVoies || Texte(EditLibelle) != FieldText(e.Libelle) ||
              Texte(EditFicGeneral) != FieldText(e.FicGeneral) ||
              Texte(EditAdresseIp) != FieldText(e.AdresseIp) ||
              Texte(EditAlarmeGestionIp) != FieldText(e.AlarmeGestionIp) ||
              SpinServeurWebPort->value() != e.ServeurWebPort ||
              SpinRedistVideoPort->value() != e.RedistVideoPort ||
              SpinEnvoiAlameMonitoringPort->value() != e.EnvoiAlarmeMonitoringPort ||
              SpinAlarmeGestionPort->value() != e.AlarmeGestionPort ||
              SpinAlarmeNetIoPort->value() != e.AlarmeNetIoPort ||
              SpinAlarmeCameraPort->value() != e.AlarmeCameraPort ||
              SpinAlarmeConfigPort->value() != e.AlarmeConfigPort ||
              SpinPortCaissesLeo->value() != e.PortCaissesLeo ||
              SpinPortCaissesOmc->value() != e.PortCaissesOmc ||
              SpinPortAxc->value() != e.PortAxc || SpinPortMesure->value() != e.PortMesure ||
              octet(cbDeconAutoClientsAdsl, e.DeconAutoClientsAdsl) ||
              octet(cbAccesAnonyme, e.AccesAnonyme) ||
              octet(cbInterdireNonHeberges, e.InterdireNonHeberges) ||
              octet(rbQualiteBonne, e.QualiteMaxWeb) || octet(rbQualiteMoyenne, e.QualiteMoyWeb) ||
              octet(cbEncodageMP4Adsl, e.EncodageMP4Adsl) ||
              octet(cbNoEnregAudio, e.NoEnregAudio) || octet(cbAdmDistance, e.AdmDistance) ||
              octet(cbAdmDistanceLimitee, e.AdmDistanceLimitee) ||
              octet(cbTrfMinuteDistant, e.TrfMinuteDistant) ||
              octet(cbJournaliserDetections, e.JournaliserDetections) ||
              SpinJournalMaxKo->value() != e.JournalMaxKo ||
              std::lround(PotarCompressionStreaming->Position()) != e.CompressionStreaming;
  }
  Modifie = Octet(modifie);
  MontreBoutons(modifie);
}

// --- Checks ----------------------------------------------------------------------------

bool TFormRecord::VerifieSaisie() {
  // Says whether the page may be stored, after telling the user why not or asking for consent. It
  // changes no record. The index check here is also what lets Stocke use IndexEnreg without
  // testing it.
  if (IndexEnreg < 0 || IndexEnreg >= TableEnregistreurs.NbEnregistreurs) return false;
  if (RefusePointVirgule({{LabelLibelle, EditLibelle}, {LabelAdresseIp, EditAdresseIp}})) {
    return false;
  }
  const TParamEnregistreur& e = TableEnregistreurs.ParamEnregistreurs[IndexEnreg];

  // 1. Cameras on the channels that a lower count frees.
  NbCamerasLiberees = 0;
  std::string liste;
  const int nouveau = SpinNbVoies->value();
  const int stocke = NbVoiesStockees(e);
  // Channels are numbered from 1 and entries from 0: going from 16 channels to 12 visits entries
  // 12 to 15, which are channels 13 to 16. An equal or higher count visits none.
  for (int v = nouveau; v < stocke; ++v) {
    const std::uint32_t id = e.Voies[v];
    if (id == 0) continue;
    const int index = IndexCamera(id);
    // An id whose camera no longer exists has no name to show and is neither counted nor listed.
    if (index < 0) continue;
    ++NbCamerasLiberees;
    // With 25 cameras concerned, the list holds 20 names and a single "(...)", added at the 21st;
    // the counter still goes on to 25.
    if (NbCamerasLiberees <= kNbLibellesReduction) {
      liste += FieldText(TableCameras.ParamCameras[index].Libelle) + "\r\n";
    } else if (NbCamerasLiberees == kNbLibellesReduction + 1) {
      liste += "(...)\r\n";
    }
  }
  // The question is asked only when a camera is concerned. Each name brings a line end, so a
  // camera with an empty name still makes the list non-empty.
  if (!liste.empty() &&
      plat::dialogs::ShowMessage(MessagePage(80) + "\r\n" + liste, "Downgrade",
                                 plat::dialogs::MB_YESNO) != plat::dialogs::IDYES) {
    return false;
  }

  // 2. Both addresses are needed.
  std::string manquants;
  // Both addresses are looked at before the box appears, so the user sees all that is missing at
  // once. Only emptiness is tested, not the form of the address.
  if (Texte(EditAdresseIp).empty()) manquants += Texte(LabelAdresseIp) + "\r\n";
  if (Texte(EditAlarmeGestionIp).empty()) manquants += Texte(LabelAlarmeGestionIp) + "\r\n";
  if (!manquants.empty()) {
    plat::dialogs::ShowMessage(MessagePage(38) + "\r\n\r\n" + manquants, MessagePage(17),
                               plat::dialogs::MB_OK);
    return false;
  }
  return true;
}

// --- Storing ---------------------------------------------------------------------------

bool TFormRecord::ValideSaisie(bool bDemande) {
  // True lets the caller go on: nothing to store, changes declined, or stored. False means that a
  // check refused the page or that storing failed.
  if (Modifie == 0) return true;
  // The checks come before the question, so the user is never asked to store a page that would
  // then be refused.
  if (!VerifieSaisie()) return false;
  if (bDemande && !ConfirmeOuiNon(MessagePage(33).c_str(), MessagePage(32).c_str())) {
    // The record keeps its old values, and the cleared flag stops a second call from asking again.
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
  // Run after success and failure alike: the controls then show what the record really holds,
  // including a text shortened when it was copied.
  ChargeSaisie();
  if (FormReglage != nullptr) {
    // The recorder's name may have changed, so the tree is built again with this page's node given
    // as the place to return to.
    ArbreReglage(FormReglage)->ReconstruitArbre("RECORDER", IdEnregistreur, "SETUP");
  }
  // Set after a failure too, because Stocke may have written some of the fields before it stopped.
  ConfigModifiee = true;
  return resultat;
}

void TFormRecord::Stocke() {
  // Writes all the controls into the record in place. It has no checks of its own and must come
  // after VerifieSaisie, which makes sure of IndexEnreg and of the user's consent to free
  // channels.
  TParamEnregistreur& e = TableEnregistreurs.ParamEnregistreurs[IndexEnreg];

  // Channels above the new count are freed; their cameras leave every other table.
  const int nouveau = SpinNbVoies->value();
  // Read before NbVoies is overwritten below; afterwards the old count would be lost and no
  // channel would be freed.
  const int stocke = NbVoiesStockees(e);
  if (nouveau < stocke) {
    for (int v = nouveau; v < stocke; ++v) {
      // Going from 16 channels to 12 clears entries 12 to 15, so raising the count again later
      // shows these channels as free.
      if (e.Voies[v] != 0) e.Voies[v] = 0;
    }
    // Comes after the clearing, which is what leaves these cameras without a channel. It is
    // skipped when the count stays the same or grows.
    RetireCamerasSansVoie();
  }

  e.NbVoies = nouveau;
  CopyField(e.Libelle, Texte(EditLibelle), 21);
  CopyField(e.FicGeneral, Texte(EditFicGeneral), 200);
  CopyField(e.AdresseIp, Texte(EditAdresseIp), 39);
  e.ServeurWebPort = SpinServeurWebPort->value();
  e.RedistVideoPort = SpinRedistVideoPort->value();
  e.EnvoiAlarmeMonitoringPort = SpinEnvoiAlameMonitoringPort->value();
  CopyField(e.AlarmeGestionIp, Texte(EditAlarmeGestionIp), 39);
  e.AlarmeGestionPort = SpinAlarmeGestionPort->value();
  e.AlarmeNetIoPort = SpinAlarmeNetIoPort->value();
  e.AlarmeCameraPort = SpinAlarmeCameraPort->value();
  e.AlarmeConfigPort = SpinAlarmeConfigPort->value();
  e.PortCaissesLeo = SpinPortCaissesLeo->value();
  e.PortCaissesOmc = SpinPortCaissesOmc->value();
  e.DeconAutoClientsAdsl = Octet(Coche(cbDeconAutoClientsAdsl));
  e.AccesAnonyme = Octet(Coche(cbAccesAnonyme));
  e.InterdireNonHeberges = Octet(Coche(cbInterdireNonHeberges));
  // Low quality has no byte of its own: it is stored as 0 in both this field and the next, which
  // is how ChargeSaisie recognises it.
  e.QualiteMaxWeb = Octet(rbQualiteBonne->isChecked());
  e.QualiteMoyWeb = Octet(rbQualiteMoyenne->isChecked());
  e.EncodageMP4Adsl = Octet(Coche(cbEncodageMP4Adsl));
  e.NoEnregAudio = Octet(Coche(cbNoEnregAudio));
  e.AdmDistance = Octet(Coche(cbAdmDistance));
  // Stored even while its box is hidden, so the choice is still there when remote administration
  // is allowed again.
  e.AdmDistanceLimitee = Octet(Coche(cbAdmDistanceLimitee));
  e.TrfMinuteDistant = Octet(Coche(cbTrfMinuteDistant));
  e.JournaliserDetections = Octet(Coche(cbJournaliserDetections));
  e.PortAxc = SpinPortAxc->value();
  e.PortMesure = SpinPortMesure->value();
  e.JournalMaxKo = SpinJournalMaxKo->value();
  // The slider gives a fractional position; it is rounded just as in MajEtatSaisie, so a page just
  // stored compares as unchanged.
  e.CompressionStreaming =
      static_cast<std::int32_t>(std::lround(PotarCompressionStreaming->Position()));
}

// --- Buttons ---------------------------------------------------------------------------

void TFormRecord::ButtonOkClick() {
  // Takes the focus away from the control being typed in, so that a spin box settles a half-typed
  // number before the values are read.
  setFocus();
  // The save is asked for only when the record has been written; a refused check or an error skips
  // it.
  if (ValideSaisie(false) && FormReglage != nullptr) FormReglage->SauveTempo();
  MajEtatSaisie();
}

void TFormRecord::ButtonCancelClick() {
  if (plat::dialogs::ShowMessage(MessagePage(29), MessagePage(7), plat::dialogs::MB_YESNO) ==
      plat::dialogs::IDYES) {
    // Loading the record again undoes what was typed and recomputes the state of the buttons.
    ChargeSaisie();
  }
}

void TFormRecord::cbAdmDistanceClick() {
  // The second box is hidden but keeps its check mark: switching remote administration off and on
  // again brings back the earlier choice.
  cbAdmDistanceLimitee->setVisible(cbAdmDistance->isChecked());
  MajEtatSaisie();
}

void TFormRecord::BtnSelRepClick() {
  std::string choisi;
  if (!services_.ChoisitFichier(this, "S\xE9parateurs point-virgules (*.csv)|*.csv", choisi)) {
    // Leaving the dialog without a choice keeps the path already in the edit.
    return;
  }
  // Setting the text fires textChanged, which updates the modified state, so no call is needed
  // here.
  EditFicGeneral->setText(ToQString(CheminFichierGeneralChoisi(choisi)));
}
