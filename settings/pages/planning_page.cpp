/*
 * Builds and runs the page that edits one camera's weekly recording schedule in quarter-hour
 * cells. ChargeSaisie merges the camera's seven stored weeks into three grid rows (permanent,
 * alarm, detection kind) and keeps a reference copy; the user then works on the widgets and on the
 * grid editor's buffer, while the camera table stays untouched. MajEtatSaisie compares both with
 * the record and the reference to show or hide the buttons. ValideSaisie checks the input, and
 * Stocke splits the three rows back into the seven weeks, for one camera or for all of them.
 * FormCreate has to fill the lists before a camera is loaded, because loading selects entries in
 * them.
 */
#include "settings/pages/planning_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cstring>
#include <exception>

#include "platform/dialogs/messagebox.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/controls/panel.h"
#include "suite/controls/qs_bouton.h"
#include "suite/records/device.h"
#include "suite/records/record_file.h"
#include "suite/skins.h"
#include "suite/text_helpers.h"
#include "suite/traces.h"
#include "settings/pages/page_texts.h"
#include "settings/pages/schedule_grid.h"
#include "settings/window/reglage.h"

using plat::text::CopyField;
using plat::text::FieldText;
using plat::text::Format;
using plat::text::ToQString;
using namespace page_ui;

namespace {

// Permanent recording has two colours: the second marks the first cell of a run of equal values,
// see the CouleurValeur hook.
constexpr TColor kCouleurPermanent = 0x00FF8080;
constexpr TColor kCouleurDebutPermanent = 0x00FFFF80;
constexpr TColor kCouleurAlarme = 0x000000FF;
constexpr TColor kCouleurMouvement = 0x0000FFFF;
constexpr TColor kCouleurObjet = 0x0000FF00;
constexpr TColor kCouleurSens = 0x00FF00FF;

// Takes the detection code held in row 2 of the grids, which is the index in LstTraitement plus
// one. Any other value, 0 included, falls back to the permanent colour.
TColor CouleurDetection(int valeur) {
  switch (valeur) {
    case 1:
      return kCouleurMouvement;
    case 2:
      return kCouleurObjet;
    case 3:
      return kCouleurSens;
    default:
      return kCouleurPermanent;
  }
}

// The texts are CP1252 bytes. Some are cut into two literals because a hex escape takes in every
// hex digit after it: without the cut, the "f" of "fixe" would become part of \xE9.
constexpr TTexteDefaut kLibellesPlanning[] = {
    {3, "D\xE9tection Mouvement"},
    {10, "Aucun"},
    {58, "Alarme si"},
    {62, "Ferm\xE9"},
    {63, "Ouvert"},
    {106, "D\xE9tection logicielle"},
    {214, "Enr. permanent"},
    {215, "Alarmes externes"},
    {278, "D\xE9tection Objet suspect"},
    {280, "D\xE9tection Sens interdit"},
    {292,
     "Entr\xE9"
     "e"},
    {199, "Planning"},
    {213, "Tous les jours"},
    {107, "Alarme p\xE9riph\xE9riques"},
    {38, "Alarme FTP"},
    {218, "Pr\xE9" "fixe FTP"},
    {219, "Dur\xE9" "e enr. post alarme"},
    {220, "Min"},
    {222, "Vitesse enr. Permanent"},
    {223, "Vitesse enr. sur Alarmes"},
    {229, "Im/s"},
};

// Messages are numbered apart from the labels: 38 is "Alarme FTP" above and the heading of the
// missing-fields message here. LibellePage reads the first table's ids, MessagePage this one's.
constexpr TTexteDefaut kMessagesPlanning[] = {
    {7, "Annuler"},
    {17, "Erreur"},
    {21, "Erreur pendant l'enregistrement des param\xE8tres"},
    {24, "Erreur pendant le chargement des param\xE8tres"},
    {29, "Abandonner les modifications ?"},
    {32, "Modifications"},
    {33, "Enregistrer les modifications ?"},
    {38, "Veuillez renseigner les champs suivants :"},
    {45, "Doublon :"},
    {56,
     "Des p\xE9riodes d'enregistrement sur alarme p\xE9riph\xE9rique sont d\xE9"
     "finies mais aucun p\xE9riph\xE9rique n'est choisi"},
    {105,
     "Pr\xE9"
     "fixe FTP d\xE9j\xE0 utilis\xE9 par la cam\xE9ra"},
};

constexpr TTextesPage kTextesPlanning =
    TextesPage("planning", kLibellesPlanning, kMessagesPlanning);

// Compares whole structures byte for byte. This works because the reference is made by memcpy from
// the edited rows, so equal schedules are equal in every byte.
bool Differe(const TPlanningSemaine& a, const TPlanningSemaine& b) {
  return std::memcmp(&a, &b, sizeof a) != 0;
}

}  // namespace

// The address is that of a constant with static storage, so callers may keep it for the life of
// the program.
const TTextesPage* TextesPagePlanning() {
  return &kTextesPlanning;
}

TFormPlanning::TFormPlanning(QWidget* owner) : TPageSaisie(owner) {
  EnregistreTextesPage(&kTextesPlanning);
  setObjectName("FormPlanning");
  CreeControles();
}

// Builds every widget once and wires the events. The French literals are starting texts;
// AppliqueLangue, called from FormCreate, replaces those of the controls it names.
void TFormPlanning::CreeControles() {
  SetCaption("Plannings");
  FixeTexte(LabelForm, "Planning");

  TConfigPlanning config;
  // Three rows is also the count written into the memset of ChargeSaisie and the comparison loop
  // of MajEtatSaisie; the three places must change together.
  config.NbLignes = 3;
  config.HauteurLigne = 10;
  config.PremierTag = 1;
  config.BullesEntreeSortie = true;
  Editeur = new TEditeurPlanning(PanelSaisie, config);
  // A pointer to the editor's own rows, not a copy. What the page writes through it is what the
  // editor draws, but only after a Repeint.
  PlanningEdite = Editeur->PlanningEdite;
  BulleInfoVitesse = NouveauLabel(Editeur, "BulleInfoVitesse", "");
  BulleInfoVitesse->setAutoFillBackground(true);
  BulleInfoVitesse->setPalette(Editeur->Status->palette());
  BulleInfoVitesse->setFrameShape(QFrame::Box);
  BulleInfoVitesse->setContentsMargins(2, 0, 2, 0);
  BulleInfoVitesse->hide();
  // The editor gets the label to manage, while the page fills and shows it in BulleValeur.
  Editeur->BulleValeur = BulleInfoVitesse;

  // --- Legend ---
  PanelLegende = new QGroupBox(PanelSaisie);
  PanelLegende->setObjectName("PanelLegende");
  {
    auto* g = new QGridLayout(PanelLegende);
    g->setContentsMargins(8, 6, 8, 6);
    g->setVerticalSpacing(4);
    ShapePermanent = new TShapeLegende(PanelLegende, "ShapePermanent", kCouleurPermanent);
    ShapeAlarme = new TShapeLegende(PanelLegende, "ShapeAlarme", kCouleurAlarme);
    ShapeMouvement = new TShapeLegende(PanelLegende, "ShapeMouvement", kCouleurMouvement);
    ShapeObjet = new TShapeLegende(PanelLegende, "ShapeObjet", kCouleurObjet);
    ShapeCirculation = new TShapeLegende(PanelLegende, "ShapeCirculation", kCouleurSens);
    LabelPermanent = NouveauLabel(PanelLegende, "LabelPermanent", "Enr. permanent");
    LabelAlarmesExternes = NouveauLabel(PanelLegende, "LabelAlarmesExternes", "Alarmes externes");
    LabelDetectMvt = NouveauLabel(PanelLegende, "LabelDetectMvt", "D\xE9tection Mouvement");
    LabelDetectObjet = NouveauLabel(PanelLegende, "LabelDetectObjet", "D\xE9tection Objet suspect");
    LabelDetectSens = NouveauLabel(PanelLegende, "LabelDetectSens", "D\xE9tection Sens interdit");
    // Pairs each colour swatch with its text, so that both land on the same grid row.
    const std::pair<TShapeLegende*, QLabel*> lignes[] = {
        {ShapePermanent, LabelPermanent},    {ShapeAlarme, LabelAlarmesExternes},
        {ShapeMouvement, LabelDetectMvt},    {ShapeObjet, LabelDetectObjet},
        {ShapeCirculation, LabelDetectSens},
    };
    int r = 0;
    for (const auto& [forme, label] : lignes) {
      g->addWidget(forme, r, 0);
      g->addWidget(label, r, 1);
      ++r;
    }
    // After the loop r is 5, one row below the last entry; that empty row takes up the spare
    // height and keeps the legend packed at the top.
    g->setRowStretch(r, 1);
  }

  // --- Options: rate of the permanent recording, detection kind ---
  PanelOptions = new QGroupBox(PanelSaisie);
  PanelOptions->setObjectName("PanelOptions");
  {
    auto* g = new QGridLayout(PanelOptions);
    g->setContentsMargins(8, 6, 8, 6);
    g->setVerticalSpacing(4);
    LabelNbImages = NouveauLabel(PanelOptions, "LabelNbImages", "Vitesse enr. Permanent");
    SpinNbImages = NouveauSpin(PanelOptions, "SpinNbImages", 1, 25);
    g->addWidget(LabelNbImages, 0, 0, 1, 2);
    g->addWidget(SpinNbImages, 1, 0, 1, 2, Qt::AlignLeft);
    LabelDetectSoft = NouveauLabel(PanelOptions, "LabelDetectSoft", "D\xE9tection logicielle");
    LstTraitement = NouvelleListe(PanelOptions, "LstTraitement");
    ShapeTraitement = new TShapeLegende(PanelOptions, "ShapeTraitement", kCouleurMouvement);
    g->addWidget(LabelDetectSoft, 2, 0, 1, 2);
    g->addWidget(LstTraitement, 3, 0);
    g->addWidget(ShapeTraitement, 3, 1);
    g->setRowStretch(4, 1);
  }

  // --- Alarm sources ---
  PanelAlarme = new QGroupBox(PanelSaisie);
  PanelAlarme->setObjectName("PanelAlarme");
  {
    auto* g = new QGridLayout(PanelAlarme);
    g->setContentsMargins(8, 6, 8, 6);
    g->setVerticalSpacing(4);
    g->setHorizontalSpacing(6);
    cbExterne = NouvelleCase(PanelAlarme, "cbExterne", "Alarme p\xE9riph\xE9riques");
    LstPeriphs = NouvelleListe(PanelAlarme, "LstPeriphs");
    LstPeriphs->setMinimumContentsLength(24);
    // Entries are padded to 100 characters and followed by numeric codes. Sizing the box to its
    // contents would stretch the panel to that width, so it is sized from the 24 characters set
    // above.
    LstPeriphs->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    EditAlExtIp = NouvelEdit(PanelAlarme, "EditAlExtIp");
    // Not typed by the user: it shows the address of the chosen device, and Stocke saves this text
    // as the camera's alarm address.
    EditAlExtIp->setReadOnly(true);
    EditAlExtIn = NouvelEdit(PanelAlarme, "EditAlExtIn");
    // Only a hidden mirror of the input number; Stocke takes the number from EntreePeriph.
    EditAlExtIn->hide();
    EditSensIo = NouvelEdit(PanelAlarme, "EditSensIo");
    EditSensIo->setReadOnly(true);
    cbFtp = NouvelleCase(PanelAlarme, "cbFtp", "Alarme FTP");
    LabelPrefixeFtp = NouveauLabel(PanelAlarme, "LabelPrefixeFtp",
                                   "Pr\xE9"
                                   "fixe FTP");
    EditPrefixeFtp = NouvelEdit(PanelAlarme, "EditPrefixeFtp");
    cbTcp = NouvelleCase(PanelAlarme, "cbTcp", "Alarme TCP");
    // Hidden, yet still loaded, compared and stored, so the camera's AlarmeTcp value survives a
    // save from this page.
    cbTcp->hide();
    LabelDureeAlarme = NouveauLabel(PanelAlarme, "LabelDureeAlarme",
                                    "Dur\xE9"
                                    "e enr. post alarme");
    SpinDureeAlarme = NouveauSpin(PanelAlarme, "SpinDureeAlarme", 1, 999);
    LabelMinutes = NouveauLabel(PanelAlarme, "LabelMinutes", "Min");
    LabelVitesseAlarme =
        NouveauLabel(PanelAlarme, "LabelVitesseAlarme", "Vitesse enr. sur Alarmes");
    SpinVitesseAlarme = NouveauSpin(PanelAlarme, "SpinVitesseAlarme", 1, 25);
    LabelImagesSeconde = NouveauLabel(PanelAlarme, "LabelImagesSeconde", "Im/s");
    g->addWidget(cbExterne, 0, 0, 1, 3);
    g->addWidget(LstPeriphs, 1, 0, 1, 3);
    g->addWidget(EditAlExtIp, 2, 0);
    g->addWidget(EditSensIo, 2, 1, 1, 2);
    g->addWidget(cbFtp, 3, 0);
    g->addWidget(cbTcp, 3, 1, 1, 2);
    g->addWidget(LabelPrefixeFtp, 4, 0);
    g->addWidget(EditPrefixeFtp, 4, 1, 1, 2);
    g->addWidget(LabelDureeAlarme, 5, 0);
    g->addWidget(SpinDureeAlarme, 5, 1);
    g->addWidget(LabelMinutes, 5, 2);
    g->addWidget(LabelVitesseAlarme, 6, 0);
    g->addWidget(SpinVitesseAlarme, 6, 1);
    g->addWidget(LabelImagesSeconde, 6, 2);
  }

  // --- Time lapse ---
  PanelTimeLapse = new QGroupBox(PanelSaisie);
  PanelTimeLapse->setObjectName("PanelTimeLapse");
  {
    auto* g = new QGridLayout(PanelTimeLapse);
    g->setContentsMargins(8, 6, 8, 6);
    LabelNbPhotos = NouveauLabel(PanelTimeLapse, "LabelNbPhotos", "Nb. photos par 1/4 d'heure");
    SpinNbPhotos = NouveauSpin(PanelTimeLapse, "SpinNbPhotos", 1, 25);
    LabelTempoPhotos = NouveauLabel(PanelTimeLapse, "LabelTempoPhotos", "Tempo entre photos");
    SpinTempoPhotos = NouveauSpin(PanelTimeLapse, "SpinTempoPhotos", 1, 999);
    g->addWidget(LabelNbPhotos, 0, 0);
    g->addWidget(SpinNbPhotos, 0, 1);
    g->addWidget(LabelTempoPhotos, 1, 0);
    g->addWidget(SpinTempoPhotos, 1, 1);
    g->setRowStretch(2, 1);
  }
  PanelTimeLapse->hide();

  MemoAide = new QPlainTextEdit(PanelSaisie);
  MemoAide->setObjectName("MemoAide");
  MemoAide->hide();
  // Lets eventFilter stop the memo's key presses.
  MemoAide->installEventFilter(this);

  auto* colonne = new QVBoxLayout(PanelSaisie);
  colonne->setContentsMargins(10, 8, 10, 8);
  colonne->setSpacing(8);
  colonne->addWidget(Editeur, 0, Qt::AlignLeft);
  auto* bas = new QHBoxLayout;
  bas->setSpacing(8);
  bas->addWidget(PanelLegende);
  bas->addWidget(PanelOptions);
  bas->addWidget(PanelAlarme);
  bas->addWidget(PanelTimeLapse);
  bas->addStretch(1);
  colonne->addLayout(bas);
  colonne->addStretch(1);

  // Buttons panel: the apply-to-all box at its left, the hidden editor buttons.
  cbToutesCams = NouvelleCase(PanelBoutons, "cbToutesCams",
                              "Appliquer \xE0 toutes les cam\xE9ras lors de la sauvegarde");
  cbToutesCams->move(10, 11);
  cbToutesCams->adjustSize();
  // MajEtatSaisie shows it together with OK and Cancel, once something has changed.
  cbToutesCams->hide();
  ButtonAjouter = NouveauBouton(PanelBoutons, "ButtonAjouter", "Ajouter", 80, 25);
  ButtonSuppr = NouveauBouton(PanelBoutons, "ButtonSuppr", "Supprimer", 80, 25);
  ButtonLacunes = NouveauBouton(PanelBoutons, "ButtonLacunes", "Lacunes", 80, 25);
  for (TQSBouton* b : {ButtonAjouter, ButtonSuppr, ButtonLacunes}) b->hide();
  Editeur->BoutonsSelection = {ButtonAjouter, ButtonSuppr};

  // --- Editor hooks ---
  Editeur->CouleurValeur = [this](int ligne, int jour, int colonne, std::uint8_t v) -> TColor {
    switch (ligne) {
      case kLignePermanent:
        // With codec 0 the cells carry no rate worth telling apart, so a run has no start mark.
        if (Codec == 0) return kCouleurPermanent;
        // A cell starts a run when its value differs from the quarter-hour before it: 10, 10, 15
        // gives start, plain, start. The test on column 0 comes first so that column -1 is never
        // read; it also makes each day begin its own run, even if the previous day ended on the
        // same value.
        return colonne == 0 || Editeur->Valeur(ligne, jour, colonne - 1) != v
                   ? kCouleurDebutPermanent
                   : kCouleurPermanent;
      case kLigneAlarme:
        return kCouleurAlarme;
      default:
        return CouleurDetection(v);
    }
  };
  Editeur->TexteValeur = [this](int ligne, std::uint8_t v) -> std::string {
    // Only permanent recording with codec 1 has a rate to print in the cell; an empty string
    // stands for no text.
    if (ligne != kLignePermanent || Codec != 1) return {};
    return std::to_string(v);
  };
  // Gives the value a newly added period puts in its cells. 0 means an empty cell, so each row
  // needs a non-zero value: the rate for permanent recording, 1 for alarms, and 1 to 3 for
  // detection (the second list entry, index 1, gives 2).
  Editeur->ValeurAjout = [this](int ligne) -> std::uint8_t {
    switch (ligne) {
      case kLignePermanent:
        return static_cast<std::uint8_t>(SpinNbImages->value());
      case kLigneAlarme:
        return 1;
      default:
        return static_cast<std::uint8_t>(LstTraitement->currentIndex() + 1);
    }
  };
  Editeur->SuiviValeur = [this](TGrilleJour* g, int x, int y) { BulleValeur(g, x, y); };
  Editeur->MajEtatSaisie = [this] { MajEtatSaisie(); };

  // --- Events ---
  ButtonOk->OnClick = [this](QWidget*) { ButtonOkClick(); };
  ButtonCancel->OnClick = [this](QWidget*) { ButtonCancelClick(); };
  ButtonAjouter->OnClick = [this](QWidget*) { Editeur->ButtonAjouterClick(); };
  ButtonSuppr->OnClick = [this](QWidget*) { Editeur->ButtonSupprClick(); };
  // The view starts on press and ends on release, so it lasts only while the button is held; a
  // click handler could not do that.
  ButtonLacunes->OnMouseDown = [this](QWidget*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
    Editeur->DebutVueLacunes();
  };
  ButtonLacunes->OnMouseUp = [this](QWidget*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
    Editeur->FinVueLacunes();
  };
  // A click on a legend swatch picks that detection kind. QComboBox emits activated only for the
  // user's own choice, not for setCurrentIndex, so the three handlers must call
  // LstTraitementChange themselves.
  ShapeMouvement->OnMouseUp = [this] {
    LstTraitement->setCurrentIndex(0);
    LstTraitementChange();
  };
  ShapeObjet->OnMouseUp = [this] {
    LstTraitement->setCurrentIndex(1);
    LstTraitementChange();
  };
  ShapeCirculation->OnMouseUp = [this] {
    LstTraitement->setCurrentIndex(2);
    LstTraitementChange();
  };
  connect(LstTraitement, &QComboBox::activated, this, [this] { LstTraitementChange(); });
  connect(LstPeriphs, &QComboBox::activated, this, [this] { LstPeriphsChange(); });
  // Every control whose value MajEtatSaisie compares must lead to it, here or through its own
  // handler. SpinNbImages is left out on purpose of its role: it only supplies the rate of the
  // next period added and changes nothing by itself.
  auto maj = [this] { MajEtatSaisie(); };
  for (QCheckBox* c : {cbExterne, cbFtp, cbTcp}) connect(c, &QCheckBox::toggled, this, maj);
  connect(EditPrefixeFtp, &QLineEdit::textChanged, this, maj);
  for (QSpinBox* s : {SpinDureeAlarme, SpinVitesseAlarme, SpinTempoPhotos}) {
    connect(s, &QSpinBox::valueChanged, this, maj);
  }
}

void TFormPlanning::FormCreate() {
  AppliqueSkinFormulaire(this, PanelTitre, LabelForm, PanelFenetreSaisie, PanelBoutons);
  // The editor's three buttons copy ButtonOk as it stands once the form's skin has been applied,
  // so this loop comes after that call.
  for (TQSBouton* b : {Editeur->BtnPaint, Editeur->BtnErase, Editeur->BtnCheck}) {
    CopieStyleBouton(ButtonOk, b);
  }
  // Must come before LstTraitementChange: it fills LstTraitement and selects an entry. With the
  // list still empty the index would be -1 and no legend entry would be highlighted.
  AppliqueLangue();
  // The same 20 as the size given to CopyField for the prefix in Stocke.
  EditPrefixeFtp->setMaxLength(20);
  RemplitPeriphs();
  LstTraitementChange();
  // A starting rate for new periods. ChargeSaisie does not touch this box, so the last rate chosen
  // carries over from one camera to the next, whereas SpinVitesseAlarme is reloaded from each
  // camera.
  SpinNbImages->setValue(10);
  SpinVitesseAlarme->setValue(10);
  Editeur->CacheBulles();
  Editeur->ActiveBoutonsSelection(false);
}

void TFormPlanning::AppliqueLangue() {
  AppliqueTextes({
      {LabelNbImages, 222},
      {LabelVitesseAlarme, 223},
      {LabelImagesSeconde, 229},
  });
  AppliqueTextes({
      {LabelForm, 199},
      {Editeur->cbTousJours, 213},
      {Editeur->LabelAppliquer, 227},
      {cbExterne, 107},
      {cbFtp, 38},
      {LabelPrefixeFtp, 218},
      {LabelDureeAlarme, 219},
      {LabelMinutes, 220},
  });
  SetCaption(LibellePage(199));
  Editeur->AppliqueLangue();
  FixeTexte(LabelPermanent, LibellePage(214));
  FixeTexte(LabelAlarmesExternes, LibellePage(215));
  FixeTexte(LabelDetectSoft, LibellePage(106));
  FixeTexte(LabelDetectMvt, LibellePage(3));
  FixeTexte(LabelDetectObjet, LibellePage(278));
  FixeTexte(LabelDetectSens, LibellePage(280));
  // Refilling the list loses the selection, so the index is saved and put back; on the first call
  // it is -1 and becomes 0. The order 3, 278, 280 is fixed by the detection codes 1, 2, 3, since
  // the code is worked out as index plus one throughout the page.
  const QSignalBlocker bloque(LstTraitement);
  const int index = LstTraitement->currentIndex();
  LstTraitement->clear();
  for (int n : {3, 278, 280}) LstTraitement->addItem(ToQString(LibellePage(n)));
  LstTraitement->setCurrentIndex(index < 0 ? 0 : index);
}

// Makes one entry per input of each device. The visible text is padded to 100 characters, then
// come a tab, the device id, a tab and the input number, which CodeEntree reads back as columns 2
// and 3. A device with id 7 and two inputs gives entries coded 7/1 and 7/2.
void TFormPlanning::RemplitPeriphs() {
  const QSignalBlocker bloque(LstPeriphs);
  LstPeriphs->clear();
  const std::string aucun = Format("%-20s", LibellePage(10).c_str());
  // The "none" entry has id 0 and input 1. It is always entry 0, which ChargeSaisie falls back on
  // when the camera's device is not in the list.
  AjouteEntree(LstPeriphs, Format("%-*s \t%d\t%d", 100, aucun.c_str(), 0, 1));
  const std::string entree = LibellePage(292);
  // The counts come from the records, so both this one and the inputs per device are held between
  // 0 and the array size before they drive a loop.
  const int nb = TablePeripheriques.NbPeripheriques < 0
                     ? 0
                     : std::min<int>(TablePeripheriques.NbPeripheriques, kNbMaxPeripheriques);
  for (int p = 0; p < nb; ++p) {
    const TParamPeripherique& d = TablePeripheriques.ParamPeripheriques[p];
    const std::string libelle = FieldText(d.Libelle);
    const int entrees = d.NbEntrees;
    const int nbEntrees = entrees < 0 ? 0 : std::min(entrees, kNbMaxEntreesPeripherique);
    for (int n = 1; n <= nbEntrees; ++n) {
      const std::string texte = Format("%-20s, %s %3d", libelle.c_str(), entree.c_str(), n);
      AjouteEntree(LstPeriphs, Format("%-*s \t%d\t%d", 100, texte.c_str(),
                                      static_cast<int>(d.IdPeripherique), n));
    }
  }
  LstPeriphs->setCurrentIndex(0);
}

// Finds the entry coded with this device and input, or -1. The id was written as a signed int,
// hence the cast back to unsigned before comparing.
int TFormPlanning::IndexPeriph(std::uint32_t id, std::int32_t entree) const {
  for (int i = 0; i < LstPeriphs->count(); ++i) {
    if (static_cast<std::uint32_t>(CodeEntree(LstPeriphs, i, 2)) == id &&
        CodeEntree(LstPeriphs, i, 3) == entree) {
      return i;
    }
  }
  return -1;
}

// Copies the chosen entry into IdPeriph, EntreePeriph and SensPeriph, the values that Stocke
// saves, and refreshes the read-only fields. Both the user's choice and ChargeSaisie come through
// here.
void TFormPlanning::LstPeriphsChange() {
  const int i = LstPeriphs->currentIndex();
  if (i < 0) return;
  const auto id = static_cast<std::uint32_t>(CodeEntree(LstPeriphs, i, 2));
  const std::int32_t entree = CodeEntree(LstPeriphs, i, 3);
  const int p = IndexPeripherique(id);
  // The id is not in the device table: the values become 0 and 1, the codes of the "none" entry,
  // so IndexPeriph would find that entry again.
  if (p < 0) {
    IdPeriph = 0;
    EntreePeriph = 1;
    SensPeriph = 1;
    EditAlExtIp->clear();
    EditSensIo->clear();
  } else {
    const TParamPeripherique& d = TablePeripheriques.ParamPeripheriques[p];
    IdPeriph = id;
    EntreePeriph = entree;
    // The input number serves as an index less one, so it is checked against the table before
    // Entrees is read; outside the range the state counts as 0.
    const bool dansTable = entree >= 1 && entree <= kNbMaxEntreesPeripherique;
    SensPeriph = dansTable && d.Entrees[entree - 1].EtatNormal != 0 ? 1 : 0;
    EditAlExtIp->setText(ToQString(FieldText(d.AdresseIp)));
    EditAlExtIn->setText(QString::number(entree));
    // A non-zero normal state gives label 62 and zero gives 63, so in the built-in French the
    // field reads "Alarme si Fermé" or "Alarme si Ouvert".
    EditSensIo->setText(ToQString(LibellePage(58) + " " + LibellePage(SensPeriph != 0 ? 62 : 63)));
  }
  MajEtatSaisie();
}

// Makes the legend follow the list: the chosen kind gets a bold text and an outline of 3, the
// others go back to normal. The swatch beside the list takes the same colour through code i + 1.
void TFormPlanning::LstTraitementChange() {
  const int i = LstTraitement->currentIndex();
  QLabel* labels[] = {LabelDetectMvt, LabelDetectObjet, LabelDetectSens};
  TShapeLegende* formes[] = {ShapeMouvement, ShapeObjet, ShapeCirculation};
  for (int k = 0; k < 3; ++k) {
    QFont police = labels[k]->font();
    police.setBold(k == i);
    labels[k]->setFont(police);
    formes[k]->FixeLargeurTrait(k == i ? 3 : 1);
  }
  ShapeTraitement->FixeCouleur(CouleurDetection(i + 1));
}

// Codec 3 swaps the alarm panel for the time-lapse one. The rate controls, in both panels, show
// only for codec 1; any other codec keeps the alarm panel without them.
void TFormPlanning::AfficheCodec() {
  const bool timeLapse = Codec == 3;
  PanelTimeLapse->setVisible(timeLapse);
  PanelAlarme->setVisible(!timeLapse);
  const bool vitesse = Codec == 1;
  for (QWidget* w : std::initializer_list<QWidget*>{SpinNbImages, LabelNbImages, SpinVitesseAlarme,
                                                    LabelVitesseAlarme, LabelImagesSeconde}) {
    w->setVisible(vitesse);
  }
}

void TFormPlanning::BulleValeur(TGrilleJour* grille, int x, int y) {
  const int ligne = grille->LigneEn(y);
  const int colonne = grille->ColonneEn(x);
  // Reads the cell under the mouse from the editor's rows; the text depends on the row. A
  // permanent cell of 10 under codec 1 reads "Enr. permanent 10 im./sec".
  const std::uint8_t v = Editeur->Valeur(ligne, Editeur->Jour(grille), colonne);
  std::string texte;
  if (ligne == kLignePermanent) {
    texte = LibellePage(214);
    if (v != 0 && Codec == 1) texte += " " + std::to_string(v) + " im./sec";
  } else if (ligne == kLigneAlarme) {
    texte = LibellePage(215);
  } else {
    // Code v is entry v - 1 of the list. An empty cell, or a code past the list's end, gets the
    // general detection label instead of a bad index.
    texte = v >= 1 && v <= LstTraitement->count()
                ? plat::text::FromQString(LstTraitement->itemText(v - 1))
                : LibellePage(106);
  }
  FixeTexte(BulleInfoVitesse, texte);
  BulleInfoVitesse->show();
}

// --- Loading ---------------------------------------------------------------------------

bool TFormPlanning::ChargeSaisie() {
  bool resultat = true;
  // The input area is disabled while it is being filled. Each return below enables it again, and a
  // new early return must do the same.
  PanelFenetreSaisie->setEnabled(false);
  Modifie = 0;
  IndexCam = IndexCamera(static_cast<std::uint32_t>(IdCamera));
  if (IndexCam >= TableCameras.NbCameras) IndexCam = -1;
  // No camera to show counts as nothing to load, not as a failure.
  if (IndexCam < 0) {
    PanelFenetreSaisie->setEnabled(true);
    return true;
  }
  try {
    const TParamCamera& c = TableCameras.ParamCameras[IndexCam];
    Codec = c.Compression;
    FixeTexte(LabelVoieNom, FieldText(c.Libelle));
    {
      // These controls are wired to MajEtatSaisie. Without the blockers each assignment would
      // compare a half-filled page with the record.
      const QSignalBlocker b1(cbExterne), b2(cbFtp), b3(cbTcp), b4(EditPrefixeFtp);
      cbExterne->setChecked(c.AlarmeExterne != 0);
      cbFtp->setChecked(c.AlarmeFtp != 0);
      cbTcp->setChecked(c.AlarmeTcp != 0);
      EditPrefixeFtp->setText(ToQString(FieldText(c.PrefixeFtp)));
    }
    IdPeriph = c.PeriphAlarme;
    EntreePeriph = c.EntreeAlarme;
    SensPeriph = c.AlarmeSiFermee;
    EditSensIo->setText(ToQString(SensPeriph == 1 ? "Alarme si ferm\xE9"
                                                    "e"
                                                  : "Alarme si ouverte"));
    // An input number outside 1 to 8 becomes 1, so a stored 0 is looked up as input 1.
    if (EntreePeriph < 1 || EntreePeriph > 8) EntreePeriph = 1;
    const int item = IndexPeriph(IdPeriph, EntreePeriph);
    {
      const QSignalBlocker bloque(LstPeriphs);
      LstPeriphs->setCurrentIndex(item >= 0 ? item : 0);
    }
    // Called by hand because setCurrentIndex does not emit activated. It overwrites the address
    // field from the device table, so the camera's own stored address has to be set after it.
    LstPeriphsChange();
    EditAlExtIp->setText(ToQString(FieldText(c.AdresseAlarme)));
    EditAlExtIn->setText(QString::number(EntreePeriph));
    {
      const QSignalBlocker b1(SpinDureeAlarme), b2(SpinVitesseAlarme);
      SpinDureeAlarme->setValue(c.DureePostAlarme);
      SpinVitesseAlarme->setValue(c.VitesseAlarme);
    }
    AfficheCodec();

    // The three rows from the camera's seven weeks; one detection kind per quarter-hour,
    // the last one set wins.
    std::memset(PlanningEdite, 0, sizeof(TPlanningSemaine) * 3);
    for (int j = 0; j < kNbJoursPlanning; ++j) {
      for (int q = 0; q < kNbQuartsJour; ++q) {
        PlanningEdite[0].Quarts[j][q] = c.PlanningPermanent.Quarts[j][q];
        // Two stored alarm weeks share one row: a quarter-hour set in either shows as 1, and
        // Stocke writes the row back to both.
        PlanningEdite[1].Quarts[j][q] =
            c.PlanningAlarme.Quarts[j][q] != 0 || c.PlanningAlarme2.Quarts[j][q] != 0 ? 1 : 0;
        // With movement and wrong-way both set, d goes to 1 and then to 3. The row can hold only
        // that one kind, so a later save writes 0 for movement in that quarter-hour.
        std::uint8_t d = 0;
        if (c.PlanningMouvement.Quarts[j][q] != 0) d = 1;
        if (c.PlanningObjet.Quarts[j][q] != 0) d = 2;
        if (c.PlanningSens.Quarts[j][q] != 0) d = 3;
        PlanningEdite[2].Quarts[j][q] = d;
      }
    }
    // The size comes from PlanningReference, since PlanningEdite is a pointer and its sizeof would
    // not cover the rows.
    std::memcpy(PlanningReference, PlanningEdite, sizeof PlanningReference);
    // Selections made on the previous schedule mean nothing on this one, and the rows were written
    // directly, so the editor must be told to redraw.
    Editeur->EffaceSelections();
    Editeur->Repeint();
  } catch (const std::exception&) {
    plat::dialogs::ShowMessage(MessagePage(24), MessagePage(17), plat::dialogs::MB_OK);
    resultat = false;
  }
  PanelFenetreSaisie->setEnabled(true);
  MajEtatSaisie();
  return resultat;
}

// --- Modified state --------------------------------------------------------------------

void TFormPlanning::MajEtatSaisie() {
  // Recomputes the modified state from the values each time instead of setting a flag on each
  // edit. A rate moved from 10 to 12 and back to 10 therefore hides the buttons again.
  if (!Saisie()) return;
  bool modifie = false;
  if (IndexCam >= 0 && IndexCam < TableCameras.NbCameras) {
    const TParamCamera& c = TableCameras.ParamCameras[IndexCam];
    modifie = cbFtp->isChecked() != (c.AlarmeFtp != 0) ||
              cbTcp->isChecked() != (c.AlarmeTcp != 0) ||
              cbExterne->isChecked() != (c.AlarmeExterne != 0) || IdPeriph != c.PeriphAlarme ||
              EntreePeriph != c.EntreeAlarme || SpinVitesseAlarme->value() != c.VitesseAlarme ||
              SpinDureeAlarme->value() != c.DureePostAlarme ||
              Texte(EditPrefixeFtp) != FieldText(c.PrefixeFtp);
    for (int l = 0; l < 3 && !modifie; ++l) {
      // The rows are compared with the reference and not with the camera's weeks, because loading
      // merges those weeks: overlapping detections would look like a change the user never made.
      modifie = Differe(PlanningEdite[l], PlanningReference[l]);
    }
  }
  Modifie = modifie ? 1 : 0;
  ButtonOk->setVisible(Modifie != 0);
  ButtonCancel->setVisible(Modifie != 0);
  cbToutesCams->setVisible(Modifie != 0);
}

// --- Checks ----------------------------------------------------------------------------

bool TFormPlanning::ControleSaisie() {
  // The trimmed prefix is put back into the field, since Stocke reads the field and not this local
  // copy.
  const std::string prefixe = plat::text::Trim(Texte(EditPrefixeFtp));
  if (prefixe != Texte(EditPrefixeFtp)) EditPrefixeFtp->setText(ToQString(prefixe));
  std::string erreurs;
  bool doublon = false;

  bool alarmes = false;
  for (int j = 0; j < kNbJoursPlanning && !alarmes; ++j) {
    for (int q = 0; q < kNbQuartsJour && !alarmes; ++q) {
      alarmes = PlanningEdite[kLigneAlarme].Quarts[j][q] != 0;
    }
  }
  // A missing device matters only if alarm periods are drawn and the device alarm is ticked;
  // either one alone passes.
  if (alarmes && cbExterne->isChecked() && IdPeriph == 0) erreurs = MessagePage(56) + "\r\n";

  if (cbFtp->isChecked() && !prefixe.empty()) {
    const int nb =
        TableCameras.NbCameras < 0 ? 0 : std::min<int>(TableCameras.NbCameras, kNbMaxCameras);
    // Looks for another camera using the same prefix with its FTP alarm on, ignoring case: "CAM1"
    // clashes with "cam1". The search stops at the first clash, so one camera is named.
    for (int i = 0; i < nb; ++i) {
      if (i == IndexCam) continue;
      const TParamCamera& autre = TableCameras.ParamCameras[i];
      const std::string sien = FieldText(autre.PrefixeFtp);
      if (autre.AlarmeFtp != 0 && !sien.empty() && plat::text::EqualsNoCase(sien, prefixe)) {
        erreurs += MessagePage(105) + ": " + FieldText(autre.Libelle) + "\r\n";
        doublon = true;
        break;
      }
    }
  }
  if (erreurs.empty()) return true;
  // The heading is the duplicate one as soon as a prefix clashes, even if the missing-device line
  // is also listed.
  plat::dialogs::ShowMessage(MessagePage(doublon ? 45 : 38) + "\r\n\r\n" + erreurs, "Erreur",
                             plat::dialogs::MB_OK);
  return false;
}

// --- Storing ---------------------------------------------------------------------------

bool TFormPlanning::ValideSaisie(bool bDemande) {
  // Returns true when the caller may go on: nothing to store, stored, or the user declined. False
  // means the check or the storing failed. The check runs before the question, so the user is
  // never asked to save input that would then be refused.
  if (Modifie == 0) return true;
  if (IndexCam < 0 || IndexCam >= TableCameras.NbCameras) return true;
  if (!ControleSaisie()) return false;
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
  } else {
    // The stored rows become the new reference. Without this, MajEtatSaisie would still find them
    // different and leave the buttons on show.
    std::memcpy(PlanningReference, PlanningEdite, sizeof PlanningReference);
  }
  MajEtatSaisie();
  ConfigModifiee = true;
  return resultat;
}

bool TFormPlanning::Stocke() {
  const int nb =
      TableCameras.NbCameras < 0 ? 0 : std::min<int>(TableCameras.NbCameras, kNbMaxCameras);
  // With the box ticked, the range covers the whole table, 0 to 2 for three cameras; otherwise it
  // is the current camera alone. ValideSaisie has already checked IndexCam.
  const int premier = cbToutesCams->isChecked() ? 0 : IndexCam;
  const int dernier = cbToutesCams->isChecked() ? nb - 1 : IndexCam;
  for (int i = premier; i <= dernier; ++i) {
    TParamCamera& c = TableCameras.ParamCameras[i];
    c.AlarmeExterne = cbExterne->isChecked() ? 1 : 0;
    c.AlarmeFtp = cbFtp->isChecked() ? 1 : 0;
    c.AlarmeTcp = cbTcp->isChecked() ? 1 : 0;
    c.PeriphAlarme = IdPeriph;
    c.EntreeAlarme = static_cast<std::uint8_t>(EntreePeriph);
    c.AlarmeSiFermee = SensPeriph;
    CopyField(c.AdresseAlarme, Texte(EditAlExtIp), 40);
    c.DureePostAlarme = SpinDureeAlarme->value();
    c.VitesseAlarme = SpinVitesseAlarme->value();
    for (int j = 0; j < kNbJoursPlanning; ++j) {
      for (int q = 0; q < kNbQuartsJour; ++q) {
        c.PlanningPermanent.Quarts[j][q] = PlanningEdite[0].Quarts[j][q];
        c.PlanningAlarme.Quarts[j][q] = PlanningEdite[1].Quarts[j][q];
        c.PlanningAlarme2.Quarts[j][q] = PlanningEdite[1].Quarts[j][q];
        // Splits the single detection code back into three weeks, each holding its own code or 0:
        // d = 2 gives 0, 2, 0. Writing the zeros matters, as it clears a kind the user has
        // replaced.
        const std::uint8_t d = PlanningEdite[2].Quarts[j][q];
        c.PlanningMouvement.Quarts[j][q] = d == 1 ? 1 : 0;
        c.PlanningObjet.Quarts[j][q] = d == 2 ? 2 : 0;
        c.PlanningSens.Quarts[j][q] = d == 3 ? 3 : 0;
      }
    }
  }
  // The prefix names this camera's files alone.
  CopyField(TableCameras.ParamCameras[IndexCam].PrefixeFtp, Texte(EditPrefixeFtp), 20);
  return true;
}

// --- Buttons and window ----------------------------------------------------------------

void TFormPlanning::ButtonOkClick() {
  // Takes the focus from the field being edited, so that its input is finished before the values
  // are read.
  setFocus();
  // The main window saves only after the camera table was updated successfully. ValideSaisie gets
  // false because the click on OK already answers the question it would ask.
  if (ValideSaisie(false) && FormReglage != nullptr) FormReglage->SauveTempo();
  MajEtatSaisie();
}

void TFormPlanning::ButtonCancelClick() {
  // Reloading is enough to undo everything, since the edits live in the widgets and the editor's
  // rows until Stocke runs.
  if (ConfirmeOuiNon(MessagePage(29).c_str(), MessagePage(7).c_str())) ChargeSaisie();
}

void TFormPlanning::FormActivate() {
  Editeur->EffaceSelections();
  Editeur->Repeint();
}

void TFormPlanning::FormShow() {
  TPageSaisie::FormShow();
  FormActivate();
}

void TFormPlanning::FormClose(plat::CloseAction& action) {
  action = plat::CloseAction::Free;
}

// Fits the cells to the visible width of the scroll area. The caption is rewritten only when
// AjusteLargeur returns true.
void TFormPlanning::FormResize() {
  // The grids stand 10 pixels inside the scrolled panel.
  if (Editeur->AjusteLargeur(ZoneSaisie->viewport()->width() - 10)) {
    SetCaption(Format("Largeur cellule %d, Largeur Form %d", Editeur->LargeurCellule, width()));
  }
}

bool TFormPlanning::eventFilter(QObject* watched, QEvent* event) {
  // The help memo takes no typing.
  if (watched == MemoAide && event->type() == QEvent::KeyPress) return true;
  // Every other event goes on to the base page, which may be filtering objects of its own.
  return TPageSaisie::eventFilter(watched, event);
}
