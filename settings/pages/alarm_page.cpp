/*
 * Edits one alarm rule: what triggers it, when it applies, which actions follow and who receives
 * them. ChargeSaisie copies the rule from TableAlarmes into the controls and into working lists,
 * and the record stays untouched until Stocke writes everything back. Between the two, changes
 * lead to MajEtatSaisie, which compares the form with the record and shows or hides the OK and
 * Cancel buttons. ValideSaisie is the way to storage: it runs VerifieSaisie, asks if told to,
 * stores, and sorts the table again when the label changed. IndexAlarmePage ties the page to its
 * record and is looked up again by id on each load.
 */
#include "settings/pages/alarm_page.h"

#include <QCheckBox>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <cstring>
#include <exception>
#include <functional>
#include <utility>

#include "platform/dialogs/messagebox.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/controls/panel.h"
#include "suite/controls/qs_bouton.h"
#include "suite/folders.h"
#include "suite/records/record_file.h"
#include "suite/skins.h"
#include "suite/traces.h"
#include "settings/pages/page_texts.h"
#include "settings/pages/schedule_grid.h"
#include "settings/window/pickers.h"
#include "settings/window/reglage.h"
#include "settings/window/tree.h"

using plat::text::CopyField;
using plat::text::FieldText;
using plat::text::Format;
using plat::text::ToQString;
using namespace page_ui;

namespace {

// The accented letters are single bytes written as hex escapes. A literal is split wherever the
// next letter is itself a hex digit, because the escape would otherwise swallow it: in "\xE9"
// "cran" the c would be read as part of the number. Keep the splits when changing a text. The
// entries are not in ascending order, since 183 and 216 come last.
constexpr TTexteDefaut kLibellesAlarme[] = {
    {3, "D\xE9tection Mouvement"},
    {38, "Alarme FTP"},
    {65,
     "Alarme Plein \xE9"
     "cran"},
    {88, "Libell\xE9"},
    {98, "Ok"},
    {100, "Sortie"},
    {107, "Alarme p\xE9riph\xE9riques"},
    {109, "SnapShot (instantan\xE9)"},
    {113, "Alarme"},
    {115,
     "D\xE9"
     "faut vid\xE9o"},
    {121,
     "T\xE9l\xE9"
     "alarme (option)"},
    {124, "Consigne"},
    {142, "Bip sonore (haut-parleur PC)"},
    {143,
     "Ecran pr\xE9"
     "d\xE9"
     "fini"},
    {144, "Transmission via FTP"},
    {152, "Envoi Mail"},
    {200, "Ajouter"},
    {206,
     "T\xE9l\xE9"
     "Alarme IP (module externe)"},
    {211, "Alarme syst\xE8me"},
    {221, "Supprimer"},
    {238, "Annuler"},
    {240, "Preset"},
    {278, "D\xE9tection Objet suspect"},
    {280, "D\xE9tection Sens interdit"},
    {291, "P\xE9riph\xE9rique"},
    {292,
     "Entr\xE9"
     "e"},
    {305, "Depuis Toutes les cam\xE9ras"},
    {306, "Depuis celles de la liste"},
    {307, "Alarmes cam\xE9ras"},
    {310, "Depuis tous les p\xE9riph\xE9riques"},
    {311, "Depuis ceux de la liste"},
    {312, "Action(s) \xE0 effectuer"},
    {313, "Envoi SMS"},
    {314, "Vers tous les destinataires"},
    {315, "Vers ceux la liste"},
    {316, "Lacunes"},
    {372, "Hauts-parleurs PC"},
    {183, "Inactivit\xE9"},
    {216, "Fichier de consignes"},
};

// Messages have their own numbering, separate from the labels: 38 is the FTP alarm caption in the
// table above and the missing-fields message here. LibellePage goes with the first table and
// MessagePage with this one, so a number moved from one call to the other picks a different text.
constexpr TTexteDefaut kMessagesAlarme[] = {
    {7, "Annuler"},
    {16, "Erreur de lecture des param\xE8tres"},
    {17, "Erreur"},
    {21, "Erreur pendant l'enregistrement des param\xE8tres"},
    {29, "Abandonner les modifications ?"},
    {32, "Modifications"},
    {33, "Enregistrer les modifications ?"},
    {38, "Veuillez renseigner les champs suivants :"},
    {45, "Doublon :"},
    {47, "Ce libell\xE9 est d\xE9j\xE0 utilis\xE9 par une autre cam\xE9ra"},
    {82, "Vider la liste des cam\xE9ras ?"},
    {83,
     "Vider la liste des entr\xE9"
     "es ?"},
    {84, "Vider la liste des destinataires ?"},
    {85,
     "Aucun d\xE9"
     "clencheur n'est choisi"},
    {86, "Aucune action n'est choisie"},
    {87, "La liste des cam\xE9ras est vide"},
    {88,
     "La liste des entr\xE9"
     "es est vide"},
    {89, "Le planning est vide"},
    {90, "ne peuvent pas \xEAtre choisis ensemble"},
    {91, "La liste des destinataires est vide"},
};

// Lives as long as the program, so the page can register its address in the constructor and
// TextesPageEnvoiAlarme can hand out the same pointer.
constexpr TTextesPage kTextesAlarme = TextesPage("alarm rule", kLibellesAlarme, kMessagesAlarme);

// Offsets in pixels from the top left corner of the main window to the place where the
// instruction-file picker opens.
constexpr int kDecalagePickerFichierX = 450;
constexpr int kDecalagePickerYAlarme = 140;

// Builds a read-only list: whole rows are selected, one at a time, and cells cannot be edited in
// place. It starts with one row, the same size ChangementsPortee goes back to when it empties a
// list.
QTableWidget* NouvelleGrille(QWidget* parent, const char* nom, int colonnes) {
  auto* g = new QTableWidget(1, colonnes, parent);
  g->setObjectName(nom);
  g->horizontalHeader()->hide();
  g->verticalHeader()->hide();
  g->verticalHeader()->setDefaultSectionSize(15);
  // The minimum is lowered together with the default, because a header does not let its sections
  // go below its minimum size and the style's own value may exceed 15 pixels.
  g->verticalHeader()->setMinimumSectionSize(15);
  g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  g->setSelectionBehavior(QAbstractItemView::SelectRows);
  g->setSelectionMode(QAbstractItemView::SingleSelection);
  g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QFont police = g->font();
  police.setPixelSize(11);
  g->setFont(police);
  return g;
}

TPanel* PanelPlat(QWidget* parent, const char* nom) {
  TPanel* p = NouveauPanel(parent, nom);
  p->SetBevelOuter(TPanel::bvNone);
  return p;
}

}  // namespace

const TTextesPage* TextesPageEnvoiAlarme() {
  return &kTextesAlarme;
}

// The constructor stops at building the controls. Skin, text limits and translated captions come
// with FormCreate, and the rule's values with ChargeSaisie. The callback is kept because the file
// picker needs it each time it is opened.
TFormEnvoiAlarme::TFormEnvoiAlarme(QWidget* owner, TOuvreEnregistreurSon ecouteMessage)
    : TPageSaisie(owner), ecouteMessage_(std::move(ecouteMessage)) {
  EnregistreTextesPage(&kTextesAlarme);
  setObjectName("FormEnvoiAlarme");
  CreeControles();
}

// Creates the widgets group by group, then lays the groups out, and connects the check boxes,
// radios and label field last, so that setting them up does not run the modified-state check
// through their signals. The French captions given here are starting values; AppliqueLangue writes
// over them for the chosen language.
void TFormEnvoiAlarme::CreeControles() {
  SetCaption("Alarme");
  FixeTexte(LabelForm, "Alarme");
  QWidget* p = PanelSaisie;

  LabelLibelle = NouveauLabel(p, "LabelLibelle", "Libell\xE9");
  EditLibelle = NouvelEdit(p, "EditLibelle");
  EditLibelle->setFixedWidth(200);

  // One line is enough because a rule has a single week. That is why the rest of the page works
  // with PlanningEdite[0] and no other index.
  TConfigPlanning config;
  config.NbLignes = 1;
  config.HauteurLigne = 10;
  config.PremierTag = 0;
  config.BullesEntreeSortie = true;
  Editeur = new TEditeurPlanning(p, config);
  PlanningEdite = Editeur->PlanningEdite;
  // The rule's week holds no kinds of recording to tell apart, so the colour is the same whatever
  // the line, day, quarter or value.
  Editeur->CouleurValeur = [](int, int, int, std::uint8_t) { return kCouleurPlanningDefaut; };
  Editeur->MajEtatSaisie = [this] { MajEtatSaisie(); };

  // --- Camera triggers and their scope ---
  PanelAlarmesCameras = NouveauPanel(p, "PanelAlarmesCameras");
  {
    auto* g = new QGridLayout(PanelAlarmesCameras);
    g->setContentsMargins(8, 6, 8, 6);
    g->setVerticalSpacing(3);
    QWidget* q = PanelAlarmesCameras;
    LabelAlarmesCameras = NouveauLabel(q, "LabelAlarmesCameras", "Alarmes cam\xE9ras");
    QFont gras = LabelAlarmesCameras->font();
    gras.setBold(true);
    LabelAlarmesCameras->setFont(gras);
    cbSurAlarmeMvt = NouvelleCase(q, "cbSurAlarmeMvt", "D\xE9tection Mouvement");
    cbSurAlarmeObjet = NouvelleCase(q, "cbSurAlarmeObjet", "D\xE9tection Objet suspect");
    cbSurAlarmeSens = NouvelleCase(q, "cbSurAlarmeSens", "D\xE9tection Sens interdit");
    cbSurDefautVideo = NouvelleCase(q, "cbSurDefautVideo",
                                    "D\xE9"
                                    "faut vid\xE9o");
    cbSurInactivite = NouvelleCase(q, "cbSurInactivite", "Inactivit\xE9");
    cbSurAlarmeFtp = NouvelleCase(q, "cbSurAlarmeFtp", "Alarme FTP");
    // Qt makes radio buttons exclusive among those sharing a parent. Giving the pair its own flat
    // panel keeps it independent of the device and recipient pairs; with one common parent,
    // choosing a scope for cameras would clear the choice made for recipients.
    PanelCamGeneral = PanelPlat(q, "PanelCamGeneral");
    auto* v = new QVBoxLayout(PanelCamGeneral);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(1);
    rbCamGeneralOn =
        NouveauRadio(PanelCamGeneral, "rbCamGeneralOn", "Depuis Toutes les cam\xE9ras");
    rbCamGeneralOff = NouveauRadio(PanelCamGeneral, "rbCamGeneralOff", "Depuis celles de la liste");
    v->addWidget(rbCamGeneralOn);
    v->addWidget(rbCamGeneralOff);
    GridCameras = NouvelleGrille(q, "GridCameras", 3);
    GridCameras->setFixedSize(226, 110);
    BtnCamAjt = NouveauBouton(q, "BtnCamAjt", "+", 24, 22);
    BtnCamSuppr = NouveauBouton(q, "BtnCamSuppr", "-", 24, 22);
    g->addWidget(LabelAlarmesCameras, 0, 0, 1, 2);
    g->addWidget(cbSurAlarmeMvt, 1, 0);
    g->addWidget(cbSurAlarmeObjet, 2, 0);
    g->addWidget(cbSurAlarmeSens, 3, 0);
    g->addWidget(cbSurDefautVideo, 1, 1);
    g->addWidget(cbSurInactivite, 2, 1);
    g->addWidget(cbSurAlarmeFtp, 3, 1);
    g->addWidget(PanelCamGeneral, 4, 0, 1, 2);
    auto* h = new QHBoxLayout;
    h->addWidget(GridCameras);
    auto* b = new QVBoxLayout;
    b->addWidget(BtnCamAjt);
    b->addWidget(BtnCamSuppr);
    b->addStretch(1);
    h->addLayout(b);
    h->addStretch(1);
    g->addLayout(h, 5, 0, 1, 2);
  }

  // --- Device inputs, system alarm ---
  PanelAlarmesPeriphs = NouveauPanel(p, "PanelAlarmesPeriphs");
  {
    auto* g = new QGridLayout(PanelAlarmesPeriphs);
    g->setContentsMargins(8, 6, 8, 6);
    g->setVerticalSpacing(3);
    QWidget* q = PanelAlarmesPeriphs;
    cbSurAlarmeIo = NouvelleCase(q, "cbSurAlarmeIo", "Alarme p\xE9riph\xE9riques");
    PanelIoGeneral = PanelPlat(q, "PanelIoGeneral");
    auto* v = new QVBoxLayout(PanelIoGeneral);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(1);
    rbIoGeneralOn =
        NouveauRadio(PanelIoGeneral, "rbIoGeneralOn", "Depuis tous les p\xE9riph\xE9riques");
    rbIoGeneralOff = NouveauRadio(PanelIoGeneral, "rbIoGeneralOff", "Depuis ceux de la liste");
    v->addWidget(rbIoGeneralOn);
    v->addWidget(rbIoGeneralOff);
    GridPeriphs = NouvelleGrille(q, "GridPeriphs", 4);
    GridPeriphs->setFixedSize(326, 92);
    BtnPeriphAjt = NouveauBouton(q, "BtnPeriphAjt", "+", 24, 22);
    BtnPeriphSuppr = NouveauBouton(q, "BtnPeriphSuppr", "-", 24, 22);
    g->addWidget(cbSurAlarmeIo, 0, 0);
    g->addWidget(PanelIoGeneral, 1, 0);
    auto* h = new QHBoxLayout;
    h->addWidget(GridPeriphs);
    auto* b = new QVBoxLayout;
    b->addWidget(BtnPeriphAjt);
    b->addWidget(BtnPeriphSuppr);
    b->addStretch(1);
    h->addLayout(b);
    h->addStretch(1);
    g->addLayout(h, 2, 0);
  }
  PanelAlarmeSysteme = NouveauPanel(p, "PanelAlarmeSysteme");
  {
    auto* g = new QGridLayout(PanelAlarmeSysteme);
    g->setContentsMargins(8, 6, 8, 6);
    g->setVerticalSpacing(3);
    QWidget* q = PanelAlarmeSysteme;
    cbSurAlarmeSysteme = NouvelleCase(q, "cbSurAlarmeSysteme", "Alarme syst\xE8me");
    LabelConsignes = NouveauLabel(q, "LabelConsignes", "Fichier de consignes");
    EditFichierConsignes = NouvelEdit(q, "EditFichierConsignes");
    // The name cannot be typed: it comes from the record or from the picker opened by the button
    // beside it.
    EditFichierConsignes->setReadOnly(true);
    BtnMsgAudioAlarmeSys = NouveauBouton(q, "BtnMsgAudioAlarmeSys", "...", 26, 22);
    g->addWidget(cbSurAlarmeSysteme, 0, 0, 1, 2);
    g->addWidget(LabelConsignes, 1, 0, 1, 2);
    g->addWidget(EditFichierConsignes, 2, 0);
    g->addWidget(BtnMsgAudioAlarmeSys, 2, 1);
  }

  // --- Actions and recipients ---
  PanelActions = NouveauPanel(p, "PanelActions");
  {
    auto* g = new QGridLayout(PanelActions);
    g->setContentsMargins(8, 6, 8, 6);
    g->setVerticalSpacing(3);
    QWidget* q = PanelActions;
    LabelActions = NouveauLabel(q, "LabelActions", "Action(s) \xE0 effectuer");
    QFont gras = LabelActions->font();
    gras.setBold(true);
    LabelActions->setFont(gras);
    cbEnvoiMail = NouvelleCase(q, "cbEnvoiMail", "Envoi Mail");
    cbEnvoiSms = NouvelleCase(q, "cbEnvoiSms", "Envoi SMS");
    cbBipSonore = NouvelleCase(q, "cbBipSonore", "Bip sonore (haut-parleur PC)");
    cbMonitoringPleinEcran = NouvelleCase(q, "cbMonitoringPleinEcran",
                                          "Alarme Plein \xE9"
                                          "cran");
    cbMonitoringPlan = NouvelleCase(q, "cbMonitoringPlan",
                                    "Ecran pr\xE9"
                                    "d\xE9"
                                    "fini");
    cbPresetCamera = NouvelleCase(q, "cbPresetCamera", "Preset Cam\xE9ra");
    cbSortieIo = NouvelleCase(q, "cbSortieIo", "Sortie p\xE9riph\xE9rique");
    cbMsgVocalTel = NouvelleCase(q, "cbMsgVocalTel",
                                 "T\xE9l\xE9"
                                 "alarme (option)");
    cbPrendreInstantane = NouvelleCase(q, "cbPrendreInstantane", "SnapShot (instantan\xE9)");
    cbEnvoiFtp = NouvelleCase(q, "cbEnvoiFtp", "Transmission via FTP");
    // The installer cannot tick this box here, yet it still takes part in everything else:
    // ChargeSaisie shows the stored value, Stocke writes it back and VerifieSaisie counts it as an
    // action.
    cbEnvoiFtp->setEnabled(false);
    cbMsgHpPc = NouvelleCase(q, "cbMsgHpPc", "Hauts-parleurs PC");
    cbConsigne = NouvelleCase(q, "cbConsigne", "Consigne");
    cbTaIp = NouvelleCase(q, "cbTaIp",
                          "T\xE9l\xE9"
                          "Alarme IP (module externe)");
    g->addWidget(LabelActions, 0, 0, 1, 3);
    // The order of this array is the order on screen, filled from left to right over two columns
    // below the heading in row 0. Index 6, the camera preset, lands in row 1 + 6 / 2 = 4, column
    // 0; index 12, the last, in row 7, column 0. The loop bound must follow the number of entries.
    QCheckBox* actions[] = {
        cbEnvoiMail,         cbEnvoiSms,     cbBipSonore, cbMsgHpPc,     cbMonitoringPleinEcran,
        cbMonitoringPlan,    cbPresetCamera, cbSortieIo,  cbMsgVocalTel, cbTaIp,
        cbPrendreInstantane, cbEnvoiFtp,     cbConsigne};
    for (int i = 0; i < 13; ++i) g->addWidget(actions[i], 1 + i / 2, i % 2);
    PanelDestGeneral = PanelPlat(q, "PanelDestGeneral");
    auto* v = new QVBoxLayout(PanelDestGeneral);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(1);
    rbDestGeneralOn =
        NouveauRadio(PanelDestGeneral, "rbDestGeneralOn", "Vers tous les destinataires");
    rbDestGeneralOff = NouveauRadio(PanelDestGeneral, "rbDestGeneralOff", "Vers ceux la liste");
    v->addWidget(rbDestGeneralOn);
    v->addWidget(rbDestGeneralOff);
    GridDestinataires = NouvelleGrille(q, "GridDestinataires", 3);
    GridDestinataires->setFixedSize(226, 92);
    BtnDestAjt = NouveauBouton(q, "BtnDestAjt", "+", 24, 22);
    BtnDestSuppr = NouveauBouton(q, "BtnDestSuppr", "-", 24, 22);
    auto* droite = new QVBoxLayout;
    droite->addWidget(PanelDestGeneral);
    auto* h = new QHBoxLayout;
    h->addWidget(GridDestinataires);
    auto* b = new QVBoxLayout;
    b->addWidget(BtnDestAjt);
    b->addWidget(BtnDestSuppr);
    b->addStretch(1);
    h->addLayout(b);
    droite->addLayout(h);
    droite->addStretch(1);
    // The recipients take the third column beside the actions, over eight rows: the heading and
    // the seven rows that thirteen boxes need.
    g->addLayout(droite, 0, 2, 8, 1);
    g->setColumnStretch(3, 1);
  }

  // Hidden buttons of the buttons panel.
  ButtonAjouter = NouveauBouton(PanelBoutons, "ButtonAjouter", "Ajouter", 80, 25);
  // This button and its neighbours are made but hidden straight away. Their handlers are still
  // connected below and pass the work on to the schedule editor.
  ButtonSuppr = NouveauBouton(PanelBoutons, "ButtonSuppr", "Supprimer", 80, 25);
  ButtonLacunes = NouveauBouton(PanelBoutons, "ButtonLacunes", "Lacunes", 80, 25);
  for (TQSBouton* b : {ButtonAjouter, ButtonSuppr, ButtonLacunes}) b->hide();
  // Hands the editor the buttons that depend on a selection; FormCreate then switches them off
  // through ActiveBoutonsSelection, as nothing is selected yet.
  Editeur->BoutonsSelection = {ButtonAjouter, ButtonSuppr};

  auto* colonne = new QVBoxLayout(p);
  colonne->setContentsMargins(10, 8, 10, 8);
  colonne->setSpacing(8);
  auto* ligneLibelle = new QHBoxLayout;
  ligneLibelle->addWidget(LabelLibelle);
  ligneLibelle->addWidget(EditLibelle);
  ligneLibelle->addStretch(1);
  colonne->addLayout(ligneLibelle);
  colonne->addWidget(Editeur, 0, Qt::AlignLeft);
  auto* sources = new QHBoxLayout;
  sources->setSpacing(8);
  sources->addWidget(PanelAlarmesCameras);
  auto* milieu = new QVBoxLayout;
  milieu->setSpacing(8);
  milieu->addWidget(PanelAlarmesPeriphs);
  milieu->addWidget(PanelAlarmeSysteme);
  sources->addLayout(milieu);
  sources->addStretch(1);
  colonne->addLayout(sources);
  auto* actions = new QHBoxLayout;
  actions->addWidget(PanelActions);
  actions->addStretch(1);
  colonne->addLayout(actions);
  colonne->addStretch(1);

  // --- Events ---
  auto maj = [this] { MajEtatSaisie(); };
  for (QCheckBox* c : {cbSurAlarmeMvt,   cbSurAlarmeObjet,    cbSurAlarmeSens,
                       cbSurDefautVideo, cbSurInactivite,     cbSurAlarmeFtp,
                       cbSurAlarmeIo,    cbSurAlarmeSysteme,  cbEnvoiMail,
                       cbEnvoiSms,       cbBipSonore,         cbMonitoringPleinEcran,
                       cbMonitoringPlan, cbPresetCamera,      cbSortieIo,
                       cbMsgVocalTel,    cbPrendreInstantane, cbEnvoiFtp,
                       cbMsgHpPc,        cbConsigne,          cbTaIp}) {
    connect(c, &QCheckBox::toggled, this, maj);
  }
  // The radios answer the installer's clicks; the page's own changes start no new run.
  for (QRadioButton* r : {rbCamGeneralOn, rbCamGeneralOff, rbIoGeneralOn, rbIoGeneralOff,
                          rbDestGeneralOn, rbDestGeneralOff}) {
    connect(r, &QRadioButton::clicked, this, maj);
  }
  connect(EditLibelle, &QLineEdit::textChanged, this, maj);
  ButtonOk->OnClick = [this](QWidget*) { ButtonOkClick(); };
  ButtonCancel->OnClick = [this](QWidget*) { ButtonCancelClick(); };
  ButtonAjouter->OnClick = [this](QWidget*) { Editeur->ButtonAjouterClick(); };
  ButtonSuppr->OnClick = [this](QWidget*) { Editeur->ButtonSupprClick(); };
  // The view of the gaps lasts as long as the mouse button is held, hence the pair of press and
  // release handlers in place of a click.
  ButtonLacunes->OnMouseDown = [this](QWidget*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
    Editeur->DebutVueLacunes();
  };
  ButtonLacunes->OnMouseUp = [this](QWidget*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
    Editeur->FinVueLacunes();
  };
  BtnMsgAudioAlarmeSys->OnClick = [this](QWidget*) { BtnMsgAudioAlarmeSysClick(); };
  BtnCamAjt->OnClick = [this](QWidget*) { BtnCamAjtClick(); };
  BtnCamSuppr->OnClick = [this](QWidget*) { BtnCamSupprClick(); };
  BtnPeriphAjt->OnClick = [this](QWidget*) { BtnPeriphAjtClick(); };
  BtnPeriphSuppr->OnClick = [this](QWidget*) { BtnPeriphSupprClick(); };
  BtnDestAjt->OnClick = [this](QWidget*) { BtnDestAjtClick(); };
  BtnDestSuppr->OnClick = [this](QWidget*) { BtnDestSupprClick(); };
}

// Prepares the page before a rule is loaded, so the three lists start out empty. The order of the
// styling matters: the skin is applied first, since the panels and small buttons below copy the
// look that PanelAlarmesCameras and ButtonOk have at that moment.
void TFormEnvoiAlarme::FormCreate() {
  NbCamerasListe = NbEntreesListe = NbDestinatairesListe = 0;
  Editeur->VueLacunes = 0;
  // Same length as the limit Stocke gives to CopyField for the label, so what the installer can
  // type is what gets stored. Change both together.
  EditLibelle->setMaxLength(20);
  Editeur->ActiveBoutonsSelection(false);
  AppliqueSkinFormulaireOnglets(this, PanelTitre, LabelForm, PanelFenetreSaisie, PanelBoutons,
                                PanelAlarmesCameras);
  // All six panels are flattened, but just the three framed ones then receive the style of the
  // camera panel. The panels around the radio pairs stay flat, so that they do not show as boxes
  // inside a box.
  for (TPanel* p : {PanelAlarmesPeriphs, PanelAlarmeSysteme, PanelActions, PanelCamGeneral,
                    PanelIoGeneral, PanelDestGeneral}) {
    AplatitPanel(p);
  }
  for (TPanel* p : {PanelAlarmesPeriphs, PanelActions, PanelAlarmeSysteme}) {
    CopieStylePanel(PanelAlarmesCameras, p);
  }
  for (TQSBouton* b :
       {BtnCamAjt, BtnCamSuppr, BtnPeriphAjt, BtnPeriphSuppr, BtnDestAjt, BtnDestSuppr,
        BtnMsgAudioAlarmeSys, Editeur->BtnPaint, Editeur->BtnErase, Editeur->BtnCheck}) {
    CopieStyleBouton(ButtonOk, b);
  }
  AppliqueLangue();
  RemplitGrilleCameras();
  RemplitGrillePeriphs();
  RemplitGrilleDestinataires();
}

// Puts the captions of the current language on the controls that already exist. It changes no
// value of the rule. The schedule editor needs its own call after its captions are set, because
// its layout depends on their size.
void TFormEnvoiAlarme::AppliqueLangue() {
  AppliqueTextes({
      {cbSurInactivite, 183},
      {LabelConsignes, 216},
  });
  SetCaption(LibellePage(113));
  FixeTexte(LabelForm, LibellePage(113));
  FixeTexte(LabelLibelle, LibellePage(88));
  Editeur->MenuGridAjouter->setText(ToQString(LibellePage(18)));
  Editeur->MenuGridSupprimer->setText(ToQString(LibellePage(19)));
  FixeTexte(Editeur->LabelAppliquer, LibellePage(227));
  FixeTexte(Editeur->cbTousJours, LibellePage(213));
  // The week is laid out around its captions in the new language.
  Editeur->AppliqueLangue();
  // Pairs each check box with its label id, so a new box needs one entry here. cbSortieIo is left
  // out because its caption is put together from two texts below, and cbSurInactivite because it
  // is set in the first call of this method.
  const std::pair<QCheckBox*, int> cases[] = {
      {cbSurAlarmeMvt, 3},     {cbSurAlarmeObjet, 278}, {cbSurAlarmeSens, 280},
      {cbSurDefautVideo, 115}, {cbSurAlarmeFtp, 38},    {cbSurAlarmeSysteme, 211},
      {cbSurAlarmeIo, 107},    {cbEnvoiMail, 152},      {cbEnvoiSms, 313},
      {cbBipSonore, 142},      {cbMonitoringPlan, 143}, {cbMonitoringPleinEcran, 65},
      {cbPresetCamera, 240},   {cbMsgVocalTel, 121},    {cbPrendreInstantane, 109},
      {cbEnvoiFtp, 144},       {cbMsgHpPc, 372},        {cbConsigne, 124},
      {cbTaIp, 206},
  };
  for (const auto& [c, n] : cases) FixeTexte(c, LibellePage(n));
  // Joins the texts 291 and 100; with the French defaults this reads "Périphérique (Sortie)".
  FixeTexte(cbSortieIo, LibellePage(291) + " (" + LibellePage(100) + ")");
  FixeTexte(LabelAlarmesCameras, LibellePage(307));
  FixeTexte(LabelActions, LibellePage(312));
  const std::pair<QRadioButton*, int> radios[] = {
      {rbCamGeneralOn, 305}, {rbCamGeneralOff, 306}, {rbIoGeneralOn, 310},
      {rbIoGeneralOff, 311}, {rbDestGeneralOn, 314}, {rbDestGeneralOff, 315},
  };
  for (const auto& [r, n] : radios) FixeTexte(r, LibellePage(n));
  ButtonAjouter->SetCaption(LibellePage(200));
  ButtonSuppr->SetCaption(LibellePage(221));
  ButtonOk->SetCaption(LibellePage(98));
  ButtonCancel->SetCaption(LibellePage(238));
  ButtonLacunes->SetCaption(LibellePage(316));
  Editeur->BtnPaint->SetHint(LibellePage(18));
  Editeur->BtnErase->SetHint(LibellePage(19));
  Editeur->BtnCheck->SetHint(LibellePage(217));
}

// --- Loading ---------------------------------------------------------------------------

bool TFormEnvoiAlarme::ChargeSaisie() {
  // Also serves as the undo of ButtonCancelClick and as the reload after a sort, so it must reset
  // everything the page keeps about the previous state. Returns false if reading threw an
  // exception. A rule that is not found is no error: the controls keep their content and the
  // result is true.
  bool resultat = true;
  PanelFenetreSaisie->setEnabled(false);
  // The position in the table is not stable, since sorting by label moves records; the id is what
  // identifies the rule. An index beyond the count becomes -1, and the tests in the other methods
  // treat a negative index as no rule at all.
  IndexAlarmePage = IndexAlarme(static_cast<std::uint32_t>(IdAlarme));
  if (IndexAlarmePage >= TableAlarmes.NbAlarmes) IndexAlarmePage = -1;
  LibelleModifie = 0;
  NbCamerasListe = NbEntreesListe = NbDestinatairesListe = 0;
  if (IndexAlarmePage >= 0) {
    try {
      const TParamAlarme& a = TableAlarmes.ParamAlarmes[IndexAlarmePage];
      // The week and the three lists are copied by value, so edits work on the page's copies. That
      // is what makes Cancel possible and gives MajEtatSaisie an untouched record to compare with.
      PlanningEdite[0] = a.PlanningActif;
      std::memcpy(EntreesListe, a.EntreesListe, sizeof EntreesListe);
      std::memcpy(CamerasListe, a.CamerasListe, sizeof CamerasListe);
      std::memcpy(DestinatairesListe, a.DestinatairesListe, sizeof DestinatairesListe);
      // Bubbles and selections belong to the week shown before. They are cleared before the
      // repaint, which is needed because the new week was written straight into the data and not
      // drawn through the editor.
      Editeur->CacheBulles();
      Editeur->EffaceSelections();
      Editeur->Repeint();

      EditLibelle->setText(ToQString(FieldText(a.Libelle)));
      FixeTexte(LabelVoieNom, FieldText(a.Libelle));
      const std::pair<QCheckBox*, std::uint8_t> cases[] = {
          {cbSurAlarmeMvt, a.SurAlarmeMvt},
          {cbSurAlarmeObjet, a.SurAlarmeObjet},
          {cbSurAlarmeSens, a.SurAlarmeSens},
          {cbSurDefautVideo, a.SurDefautVideo},
          {cbSurInactivite, a.SurInactivite},
          {cbSurAlarmeFtp, a.SurAlarmeFtp},
          {cbSurAlarmeIo, a.SurAlarmeIo},
          {cbSurAlarmeSysteme, a.SurAlarmeSysteme},
          {cbEnvoiMail, a.EnvoiMail},
          {cbEnvoiSms, a.EnvoiSms},
          {cbBipSonore, a.BipSonore},
          {cbMonitoringPleinEcran, a.MonitoringPleinEcran},
          {cbMonitoringPlan, a.MonitoringPlan},
          {cbPresetCamera, a.PresetCamera},
          {cbSortieIo, a.SortieIo},
          {cbMsgVocalTel, a.MsgVocalTel},
          {cbPrendreInstantane, a.PrendreInstantane},
          {cbEnvoiFtp, a.EnvoiFtp},
          {cbMsgHpPc, a.MsgHpPc},
          {cbConsigne, a.Consigne},
          {cbTaIp, a.TaIp},
      };
      // Any non-zero byte counts as ticked. Stocke writes back 0 or 1, so a stored 2 is shown as
      // ticked and becomes 1 at the next save.
      for (const auto& [c, v] : cases) c->setChecked(v != 0);
      (a.CamGeneral != 0 ? rbCamGeneralOn : rbCamGeneralOff)->setChecked(true);
      (a.IoGeneral != 0 ? rbIoGeneralOn : rbIoGeneralOff)->setChecked(true);
      (a.DestGeneral != 0 ? rbDestGeneralOn : rbDestGeneralOff)->setChecked(true);
      EditFichierConsignes->setText(ToQString(FieldText(a.FichierConsignes)));
      RemplitGrilleCameras();
      RemplitGrillePeriphs();
      RemplitGrilleDestinataires();
    } catch (const std::exception&) {
      plat::dialogs::ShowMessage(MessagePage(16), MessagePage(17), plat::dialogs::MB_OK);
      resultat = false;
    }
  }
  PanelFenetreSaisie->setEnabled(true);
  // Comes last, once all controls hold the rule's values; comparing a half-loaded form would
  // report differences that are not edits.
  MajEtatSaisie();
  return resultat;
}

// --- Modified state --------------------------------------------------------------------

bool TFormEnvoiAlarme::ChangementsPortee() {
  // Applies one rule to the cameras, the device inputs and the recipients alike: choosing "all"
  // empties the list, after a confirmation if it holds something. Describing a scope as data keeps
  // the three from drifting apart. Returns false when the installer declined, in which case a
  // radio has been moved and the caller must start again.
  struct TPortee {
    QRadioButton* Tous;
    QRadioButton* Liste;
    int Message;
    std::function<bool()> NonVide;
    std::function<void()> Vide;
    QTableWidget* Grille;
    TQSBouton* Ajout;
    TQSBouton* Retrait;
  };
  // Emptying a scope means three things that belong together: the array is zeroed, its count goes
  // to 0 and the grid shrinks to one row. The array matters as much as the count, because
  // MajEtatSaisie compares every slot with the record.
  const TPortee portees[] = {
      {rbCamGeneralOn, rbCamGeneralOff, 82, [this] { return NbCamerasListe > 0; },
       [this] {
         std::memset(CamerasListe, 0, sizeof CamerasListe);
         NbCamerasListe = 0;
         GridCameras->setRowCount(1);
       },
       GridCameras, BtnCamAjt, BtnCamSuppr},
      {rbIoGeneralOn, rbIoGeneralOff, 83, [this] { return NbEntreesListe > 0; },
       [this] {
         std::memset(EntreesListe, 0, sizeof EntreesListe);
         NbEntreesListe = 0;
         GridPeriphs->setRowCount(1);
       },
       GridPeriphs, BtnPeriphAjt, BtnPeriphSuppr},
      {rbDestGeneralOn, rbDestGeneralOff, 84, [this] { return NbDestinatairesListe > 0; },
       [this] {
         std::memset(DestinatairesListe, 0, sizeof DestinatairesListe);
         NbDestinatairesListe = 0;
         GridDestinataires->setRowCount(1);
       },
       GridDestinataires, BtnDestAjt, BtnDestSuppr},
  };
  for (const TPortee& p : portees) {
    // An empty list is given up without a question, as there is nothing to lose.
    if (p.Tous->isChecked() && p.NonVide()) {
      if (!ConfirmeOuiNon(MessagePage(p.Message).c_str(), MessagePage(7).c_str())) {
        // Checking the list radio unchecks its partner, as the two are exclusive. The next run
        // therefore no longer finds "all" chosen for this scope and does not ask the same question
        // again.
        p.Liste->setChecked(true);
        return false;
      }
      p.Vide();
    }
  }
  // Done in a second loop, after all questions are settled, so the grids and their buttons follow
  // the final position of the radios. A list can be edited just while its own radio is chosen.
  for (const TPortee& p : portees) {
    const bool liste = p.Liste->isChecked();
    p.Grille->setEnabled(liste);
    p.Ajout->SetEnabled(liste);
    p.Retrait->SetEnabled(liste);
  }
  return true;
}

void TFormEnvoiAlarme::MajEtatSaisie() {
  // The flag stops nested runs. Code called from here can change controls, and the confirmation is
  // a dialog during which further signals may arrive; each would otherwise start another check,
  // and perhaps another question, in the middle of this one.
  if (!Saisie() || majEnCours_) return;
  bool relance = false;
  {
    majEnCours_ = true;
    // Clears the flag when the block is left, by exception too. Were it to stay set, the page
    // would never again notice a change.
    struct Fin {
      bool& drapeau;
      ~Fin() { drapeau = false; }
    } fin{majEnCours_};
    if (!ChangementsPortee()) {
      // The list radio was put back: the new run sees it.
      relance = true;
    } else {
      // The state is worked out afresh by comparing with the record, not remembered from past
      // edits. Ticking a box and unticking it again therefore makes the buttons disappear.
      bool modifie = false;
      // Tracked apart from the other changes because a new label can move the rule in the sorted
      // table, which ValideSaisie has to handle.
      LibelleModifie = 0;
      if (IndexAlarmePage >= 0 && IndexAlarmePage < TableAlarmes.NbAlarmes) {
        const TParamAlarme& a = TableAlarmes.ParamAlarmes[IndexAlarmePage];
        modifie = std::memcmp(&PlanningEdite[0], &a.PlanningActif, sizeof(TPlanningSemaine)) != 0;
        // Slots are compared position by position over the full array, so the same cameras in
        // another order count as a change, and a removed camera shows up without looking at the
        // count.
        for (int i = 0; i < kNbMaxCamerasAlarme; ++i) {
          if (CamerasListe[i] != a.CamerasListe[i]) modifie = true;
        }
        for (int i = 0; i < kNbMaxEntreesAlarme; ++i) {
          if (EntreesListe[i].IdPeripherique != a.EntreesListe[i].IdPeripherique ||
              EntreesListe[i].NumEntree != a.EntreesListe[i].NumEntree) {
            modifie = true;
          }
        }
        for (int i = 0; i < kNbMaxDestinatairesAlarme; ++i) {
          if (DestinatairesListe[i] != a.DestinatairesListe[i]) modifie = true;
        }
        // The text is compared as typed: a space added at the end already counts as a change.
        // Trimming waits until VerifieSaisie, so that it does not disturb someone who is still
        // typing.
        if (Texte(EditLibelle) != FieldText(a.Libelle)) {
          modifie = true;
          LibelleModifie = 1;
        }
        // For the scopes the "all" radio alone is enough, because its partner always shows the
        // opposite.
        const std::pair<const QAbstractButton*, std::uint8_t> drapeaux[] = {
            {cbSurAlarmeMvt, a.SurAlarmeMvt},
            {cbSurAlarmeObjet, a.SurAlarmeObjet},
            {cbSurAlarmeSens, a.SurAlarmeSens},
            {cbSurDefautVideo, a.SurDefautVideo},
            {cbSurInactivite, a.SurInactivite},
            {cbSurAlarmeFtp, a.SurAlarmeFtp},
            {cbSurAlarmeIo, a.SurAlarmeIo},
            {cbSurAlarmeSysteme, a.SurAlarmeSysteme},
            {rbCamGeneralOn, a.CamGeneral},
            {rbIoGeneralOn, a.IoGeneral},
            {rbDestGeneralOn, a.DestGeneral},
            {cbEnvoiMail, a.EnvoiMail},
            {cbEnvoiSms, a.EnvoiSms},
            {cbBipSonore, a.BipSonore},
            {cbMonitoringPleinEcran, a.MonitoringPleinEcran},
            {cbMonitoringPlan, a.MonitoringPlan},
            {cbPresetCamera, a.PresetCamera},
            {cbSortieIo, a.SortieIo},
            {cbMsgVocalTel, a.MsgVocalTel},
            {cbPrendreInstantane, a.PrendreInstantane},
            {cbEnvoiFtp, a.EnvoiFtp},
            {cbMsgHpPc, a.MsgHpPc},
            {cbConsigne, a.Consigne},
            {cbTaIp, a.TaIp},
        };
        for (const auto& [c, v] : drapeaux) {
          // Compares truth values, not bytes: a stored 2 against a ticked box is no difference.
          if (c->isChecked() != (v != 0)) modifie = true;
        }
        if (Texte(EditFichierConsignes) != FieldText(a.FichierConsignes)) modifie = true;
      }
      // Without a valid rule nothing was compared, so Modifie becomes 0 and both buttons are
      // hidden.
      Modifie = modifie ? 1 : 0;
      ButtonOk->setVisible(Modifie != 0);
      ButtonCancel->setVisible(Modifie != 0);
    }
  }
  // Must stay outside the block above: inside it the flag is still set and this call would return
  // at once. The recursion ends, since each refusal moves one of the three scopes to its list and
  // that scope asks no more.
  if (relance) MajEtatSaisie();
}

// --- Checks ----------------------------------------------------------------------------

bool TFormEnvoiAlarme::VerifieSaisie() {
  // Checks run one after the other and the first failure ends them, so the installer sees one
  // message at a time. The helper shows the message and returns false, which lets each check
  // refuse in a single statement.
  auto refuse = [](const std::string& texte) {
    plat::dialogs::ShowMessage(texte, MessagePage(17), plat::dialogs::MB_OK);
    return false;
  };
  const bool camera = cbSurAlarmeMvt->isChecked() || cbSurAlarmeObjet->isChecked() ||
                      cbSurAlarmeSens->isChecked() || cbSurDefautVideo->isChecked() ||
                      cbSurInactivite->isChecked() || cbSurAlarmeFtp->isChecked();
  // A rule needs something to set it off: one of the six camera events, a device input or the
  // system alarm.
  if (!camera && !cbSurAlarmeIo->isChecked() && !cbSurAlarmeSysteme->isChecked()) {
    return refuse(MessagePage(85));
  }
  bool action = false;
  for (const QCheckBox* c : {cbEnvoiMail, cbEnvoiSms, cbBipSonore, cbMonitoringPleinEcran,
                             cbMonitoringPlan, cbPresetCamera, cbSortieIo, cbMsgVocalTel,
                             cbPrendreInstantane, cbEnvoiFtp, cbMsgHpPc, cbConsigne, cbTaIp}) {
    action = action || c->isChecked();
  }
  if (!action) return refuse(MessagePage(86));
  if (camera && !cbSurAlarmeIo->isChecked() && rbCamGeneralOff->isChecked() &&
      NbCamerasListe == 0) {
    return refuse(MessagePage(87));
  }
  if (cbSurAlarmeIo->isChecked() && rbIoGeneralOff->isChecked() && NbEntreesListe == 0) {
    return refuse(MessagePage(88));
  }
  // One quarter of an hour set on any day is enough. Both loop conditions test the flag, so the
  // search stops at the first one found.
  bool planning = false;
  for (int j = 0; j < kNbJoursPlanning && !planning; ++j) {
    for (int q = 0; q < kNbQuartsJour && !planning; ++q) {
      planning = PlanningEdite[0].Quarts[j][q] != 0;
    }
  }
  if (!planning) return refuse(MessagePage(89));
  // The two full-screen reactions exclude each other. The message takes the names from the
  // captions on the form, so it matches what the installer reads in the current language.
  if (cbMonitoringPlan->isChecked() && cbMonitoringPleinEcran->isChecked()) {
    return refuse(Texte(cbMonitoringPlan) + " et " + Texte(cbMonitoringPleinEcran) + "\r\n" +
                  MessagePage(90) + "\r\n");
  }
  // Lists the actions that need a target. A rule that just beeps or takes a snapshot passes with
  // an empty recipient list; the same rule with mail added is refused until a recipient is entered
  // or "all" is chosen.
  const bool versDestinataire = cbEnvoiMail->isChecked() || cbEnvoiSms->isChecked() ||
                                cbPresetCamera->isChecked() || cbSortieIo->isChecked() ||
                                cbMsgVocalTel->isChecked() || cbEnvoiFtp->isChecked();
  if (rbDestGeneralOff->isChecked() && NbDestinatairesListe == 0 && versDestinataire) {
    return refuse(MessagePage(91));
  }
  const std::string libelle = plat::text::Trim(Texte(EditLibelle));
  // The trimmed label goes back into the field because Stocke reads the field and not this
  // variable. Changing the text also fires textChanged, which brings Modifie and LibelleModifie up
  // to date: "Porte " becomes "Porte", and if that is the stored label it no longer counts as
  // renamed.
  if (libelle != Texte(EditLibelle)) EditLibelle->setText(ToQString(libelle));
  // Keeps the loop inside the table even when the count is out of range: a negative count gives 0
  // and one that is too large gives kNbMaxAlarmes.
  const int nb =
      TableAlarmes.NbAlarmes < 0 ? 0 : std::min<int>(TableAlarmes.NbAlarmes, kNbMaxAlarmes);
  // The rule being edited is skipped, as it would otherwise clash with its own stored label and
  // could not be saved unless renamed.
  for (int i = 0; i < nb; ++i) {
    if (i != IndexAlarmePage &&
        plat::text::CompareAsciiFold(FieldText(TableAlarmes.ParamAlarmes[i].Libelle), libelle) ==
            0) {
      return refuse(MessagePage(45) + "\r\n\r\n" + MessagePage(47));
    }
  }
  // Tested on the trimmed text, so a label made of spaces is refused as well.
  if (libelle.empty()) {
    return refuse(MessagePage(38) + "\r\n\r\n" + Texte(LabelLibelle) + "\r\n");
  }
  return true;
}

// --- Storing ---------------------------------------------------------------------------

bool TFormEnvoiAlarme::ValideSaisie(bool bDemande) {
  // Returning true means there is nothing left that holds the caller back: no changes, no rule,
  // edits stored or edits given up. False means a check refused the entry or storing threw an
  // exception.
  if (Modifie == 0) return true;
  if (IndexAlarmePage < 0 || IndexAlarmePage >= TableAlarmes.NbAlarmes) return true;
  // The checks come before the question, so an invalid form is refused even if the installer would
  // have answered no.
  if (!VerifieSaisie()) return false;
  if (bDemande && !ConfirmeOuiNon(MessagePage(33).c_str(), MessagePage(32).c_str())) {
    // Declining drops the mark and not the edits: the controls keep what was typed, but the record
    // stays as it was and a later call finds nothing to store.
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
  if (LibelleModifie != 0) {
    // The table is sorted by label: the rule is found again by its id.
    TriAlarmes();
    ChargeSaisie();
    // The tree lists rules elsewhere in the window, so it is told through its timer; the window
    // pointer may be null, hence the test.
    if (FormReglage != nullptr) ArbreReglage(FormReglage)->TimerArbre->start();
  } else if (resultat) {
    // The record now holds the edits: the validate-all pass of the window must not find the
    // page modified still.
    MajEtatSaisie();
  }
  ConfigModifiee = true;
  return resultat;
}

// Counterpart of ChargeSaisie: a field added to one must be added to the other and to the
// comparison in MajEtatSaisie. It checks nothing itself and relies on ValideSaisie for a valid
// index and accepted values. It changes the table in memory; ButtonOkClick asks the window to save
// afterwards.
void TFormEnvoiAlarme::Stocke() {
  TParamAlarme& a = TableAlarmes.ParamAlarmes[IndexAlarmePage];
  CopyField(a.Libelle, Texte(EditLibelle), 20);
  auto drapeau = [](const QAbstractButton* c) -> std::uint8_t { return c->isChecked() ? 1 : 0; };
  a.SurAlarmeMvt = drapeau(cbSurAlarmeMvt);
  a.SurAlarmeObjet = drapeau(cbSurAlarmeObjet);
  a.SurAlarmeSens = drapeau(cbSurAlarmeSens);
  a.SurDefautVideo = drapeau(cbSurDefautVideo);
  a.SurInactivite = drapeau(cbSurInactivite);
  a.SurAlarmeFtp = drapeau(cbSurAlarmeFtp);
  a.SurAlarmeIo = drapeau(cbSurAlarmeIo);
  a.SurAlarmeSysteme = drapeau(cbSurAlarmeSysteme);
  a.CamGeneral = drapeau(rbCamGeneralOn);
  a.IoGeneral = drapeau(rbIoGeneralOn);
  a.DestGeneral = drapeau(rbDestGeneralOn);
  a.EnvoiMail = drapeau(cbEnvoiMail);
  a.EnvoiSms = drapeau(cbEnvoiSms);
  a.BipSonore = drapeau(cbBipSonore);
  a.MonitoringPleinEcran = drapeau(cbMonitoringPleinEcran);
  a.MonitoringPlan = drapeau(cbMonitoringPlan);
  a.PresetCamera = drapeau(cbPresetCamera);
  a.SortieIo = drapeau(cbSortieIo);
  a.MsgVocalTel = drapeau(cbMsgVocalTel);
  a.PrendreInstantane = drapeau(cbPrendreInstantane);
  a.EnvoiFtp = drapeau(cbEnvoiFtp);
  a.MsgHpPc = drapeau(cbMsgHpPc);
  a.Consigne = drapeau(cbConsigne);
  a.TaIp = drapeau(cbTaIp);
  // Counts and arrays are stored together and the arrays are copied whole, so unused slots match
  // as well and the next comparison finds no difference.
  a.NbCamerasListe = NbCamerasListe;
  a.NbEntreesListe = NbEntreesListe;
  a.NbDestinatairesListe = NbDestinatairesListe;
  CopyField(a.FichierConsignes, Texte(EditFichierConsignes), 30);
  a.PlanningActif = PlanningEdite[0];
  std::memcpy(a.EntreesListe, EntreesListe, sizeof EntreesListe);
  std::memcpy(a.CamerasListe, CamerasListe, sizeof CamerasListe);
  std::memcpy(a.DestinatairesListe, DestinatairesListe, sizeof DestinatairesListe);
}

// --- Buttons and window ----------------------------------------------------------------

void TFormEnvoiAlarme::ButtonOkClick() {
  // Takes the focus away from the field being edited before its value is read.
  setFocus();
  // The save is requested when ValideSaisie succeeds; after a refusal the page stays open with the
  // edits and its buttons, ready to be corrected.
  if (ValideSaisie(false) && FormReglage != nullptr) FormReglage->SauveTempo();
  MajEtatSaisie();
}

void TFormEnvoiAlarme::ButtonCancelClick() {
  // Going back to the stored rule is a plain reload, which overwrites the working copies as well
  // as the controls. Answering no leaves the edits alone.
  if (ConfirmeOuiNon(MessagePage(29).c_str(), MessagePage(7).c_str())) ChargeSaisie();
}

void TFormEnvoiAlarme::BtnMsgAudioAlarmeSysClick() {
  // A QPointer becomes null when its object is deleted. As the picker disposes of itself, the
  // choice is read after the dialog just if the object still exists; a plain pointer could not
  // tell.
  QPointer<TFormListeFic> fichiers = plat::NewForm<TFormListeFic>(this, ecouteMessage_);
  const QWidget* fenetre = FenetrePrincipale();
  fichiers->PosX = fenetre->x() + kDecalagePickerFichierX;
  fichiers->PosY = fenetre->y() + kDecalagePickerYAlarme;
  // Everything that decides what the list shows is set before RemplitListe fills it: the
  // instruction folder, text files as the mask, and adding files switched off.
  fichiers->AutoriseAjout(false);
  fichiers->Repertoire = Dossiers.RepConsignes;
  fichiers->Masques = "*.txt";
  fichiers->RemplitListe();
  fichiers->ShowModal();  // frees itself once closed
  if (fichiers != nullptr && !fichiers->FichierChoisi.empty()) {
    EditFichierConsignes->setText(ToQString(fichiers->FichierChoisi));
  }
  // The read-only file field is not connected to the common handler, so the new name has to be
  // reported by hand for the OK button to appear.
  MajEtatSaisie();
}

void TFormEnvoiAlarme::FormClose(plat::CloseAction& action) {
  // Closing destroys the page rather than hiding it, so pointers to it do not outlast the close.
  action = plat::CloseAction::Free;
}

void TFormEnvoiAlarme::FormResize() {
  if (Editeur->AjusteLargeur(ZoneSaisie->viewport()->width() - 10)) {
    SetCaption(Format("Largeur cellule %d, Largeur Form %d", Editeur->LargeurCellule, width()));
  }
  // The two hidden buttons are kept level with ButtonOk; their horizontal position is left as it
  // is.
  ButtonAjouter->move(ButtonAjouter->x(), ButtonOk->y());
  ButtonSuppr->move(ButtonSuppr->x(), ButtonOk->y());
}
