/*
 * Builds a read-only window that shows which alarm rules one device input triggers, and the
 * details of one rule at a time. The constructor lays out the controls. ChargeActions then scans
 * the alarm table with RegleSurEntree, puts the matching rules in ComboBoxActions and calls
 * AfficheAction, which copies the selected rule into the fields, the check boxes and the recipient
 * grid. The list and the two step buttons all lead back to AfficheAction, followed by MajBoutons.
 * The week strips hold no data: they read Planning and LargeurCellule when painted, so a change to
 * either needs a repaint. The caller must set the device, the input and the position before
 * loading and showing.
 */
#include "settings/pages/input_action_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QResizeEvent>
#include <QTableWidget>
#include <QVBoxLayout>
#include <functional>

#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/controls/panel.h"
#include "suite/controls/qs_bouton.h"
#include "suite/records/alarm.h"
#include "suite/records/device.h"
#include "suite/records/recipient.h"
#include "suite/skins.h"
#include "settings/pages/page_texts.h"
#include "settings/pages/page_widgets.h"
#include "settings/window/small_dialogs.h"

using plat::text::FieldText;
using plat::text::Format;
using plat::text::ToQString;
using namespace page_widgets;

namespace {

// At this width the cells are 7 pixels wide: resizeEvent needs 36 + 8 * 96 + 6 = 810 pixels for
// that size, the smallest it tries. A narrower window would match none of its sizes.
constexpr int kLargeurActionEntree = 813;
constexpr int kHauteurActionEntree = 489;
// The 36 pixels on the left of the strips hold the day captions, which resizeEvent makes 34 pixels
// wide.
constexpr int kGaucheGrillesAction = 36;         // Grille1.Left in the dialog
constexpr int kHauteurJour = 11;                 // row height 10 and its grid line
// These colours are stored as 0x00BBGGRR, red in the low byte, and must go through Couleur before
// Qt can use them.
constexpr std::int32_t kCouleurFond = 16771304;  // 0x00FFE8E8
constexpr std::int32_t kCouleurActive = 0x00FF8080;
constexpr std::int32_t kCouleurSelection = 0x00800000;

// Accented letters are single cp1252 bytes written as hex escapes. The literal is split after \xE9
// because a following "e" is itself a hex digit and would be read as part of the escape; the same
// holds before "c" or "d", but not before "r".
constexpr TTexteDefaut kLibellesActionEntree[] = {
    {29,
     "Entr\xE9"
     "e"},
    {58, "Alarme si"},
};
constexpr TTexteDefaut kMessagesActionEntree[] = {{17, "Erreur"}};
// The constructor registers this table by address, so it has to stay at namespace scope and
// outlive the dialogs.
constexpr TTextesPage kTextesActionEntree =
    TextesPage("dlg_input_action", kLibellesActionEntree, kMessagesActionEntree);

// Takes the bytes from low to high as red, green and blue. For example 0x00FF8080 gives red 0x80,
// green 0x80 and blue 0xFF, a light blue; passing the number straight to QColor would swap red and
// blue.
QColor Couleur(std::int32_t c) {
  return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// A painted strip of 96 quarter-hour cells (one day) or the hour header.
class TBandeau : public QWidget {
 public:
  // The drawing is handed in as a function, so one class serves both the header and the seven
  // days. The function is kept for the widget's life and must capture only what lives as long:
  // here the dialog that owns the strip, and a day number by value.
  TBandeau(QWidget* parent, std::function<void(QPainter&, const QRect&)> peint)
      : QWidget(parent), peint_(std::move(peint)) {}

 protected:
  // Coordinates given to the function are local to the strip, with 0,0 at its top left corner.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    peint_(p, rect());
  }

 private:
  std::function<void(QPainter&, const QRect&)> peint_;
};

}  // namespace

const TTextesPage* TextesDlgInputAction() {
  return &kTextesActionEntree;
}

// The tests go from the broadest to the narrowest: without the input trigger the list is not
// looked at, and a general rule matches whatever the list holds. Otherwise device and input must
// both match in the same entry: an entry for device 5, input 3 does not match device 5, input 2.
bool RegleSurEntree(const TParamAlarme& regle, std::uint32_t idPeripherique, std::int32_t entree) {
  if (regle.SurAlarmeIo == 0) return false;
  if (regle.IoGeneral != 0) return true;
  for (const TEntreeAlarme& e : regle.EntreesListe) {
    if (e.IdPeripherique == idPeripherique && e.NumEntree == entree) return true;
  }
  return false;
}

// Only builds and wires the controls; the caller's fields are not read here, since they are set
// after construction. The schedule, check boxes and recipients stay blank until ChargeActions
// runs.
TFormDlgInputAction::TFormDlgInputAction(QWidget* owner) : plat::Form(owner) {
  EnregistreTextesPage(&kTextesActionEntree);
  setObjectName("FormDlgInputAction");
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  // Qt holds back the resize event of a hidden widget until it is shown, so resizeEvent does not
  // run at this point, when the strips it places do not exist yet.
  resize(kLargeurActionEntree, kHauteurActionEntree);

  auto* cadre = new QVBoxLayout(this);
  cadre->setContentsMargins(0, 0, 0, 0);
  PanelFenetreSaisie = NouveauPanel(this, "PanelFenetreSaisie");
  cadre->addWidget(PanelFenetreSaisie);
  auto* colonne = new QVBoxLayout(PanelFenetreSaisie);
  colonne->setContentsMargins(0, 0, 0, 0);
  colonne->setSpacing(4);

  PanelTitre = NouveauPanel(PanelFenetreSaisie, "PanelTitre");
  PanelTitre->setFixedHeight(34);
  auto* titre = new QHBoxLayout(PanelTitre);
  titre->setContentsMargins(10, 2, 10, 2);
  LabelForm = NouveauLabel(PanelTitre, "LabelForm",
                           "Action(s) de l'entr\xE9"
                           "e");
  PoliceTitre(LabelForm);
  titre->addWidget(LabelForm, 1);
  colonne->addWidget(PanelTitre);

  // --- Rule label and rule list ---
  auto* haut = new QWidget(PanelFenetreSaisie);
  auto* h = new QHBoxLayout(haut);
  h->setContentsMargins(10, 2, 10, 2);
  h->setSpacing(6);
  LabelLibelle = NouveauLabel(haut, "LabelLibelle", "Libell\xE9");
  EditLibelle = NouvelEdit(haut, "EditLibelle");
  EditLibelle->setReadOnly(true);
  EditLibelle->setFixedWidth(220);
  h->addWidget(LabelLibelle);
  h->addWidget(EditLibelle);
  h->addSpacing(20);
  PanelRecherche = NouveauPanel(haut, "PanelRecherche");
  {
    auto* r = new QHBoxLayout(PanelRecherche);
    r->setContentsMargins(4, 2, 4, 2);
    LabelRechercher = NouveauLabel(PanelRecherche, "LabelRechercher", "Rechercher");
    ComboBoxActions = NouvelleListe(PanelRecherche, "ComboBoxActions");
    ComboBoxActions->setMinimumWidth(240);
    r->addWidget(LabelRechercher);
    r->addWidget(ComboBoxActions, 1);
  }
  h->addWidget(PanelRecherche, 1);
  // With one rule the list is hidden: the label's edit stays beside its caption.
  h->addStretch(0);
  colonne->addWidget(haut);

  // --- Week ---
  PanelPlaning = NouveauPanel(PanelFenetreSaisie, "PanelPlaning");
  // Room for the 32 pixel header, seven rows of 11 pixels and 8 pixels of margin: 117 in all. The
  // strips are in no layout; resizeEvent places them, and its offsets must stay in step with this
  // height.
  PanelPlaning->setFixedHeight(32 + 7 * kHauteurJour + 8);
  Entete = new TBandeau(PanelPlaning, [this](QPainter& p, const QRect& r) {
    p.fillRect(r, Qt::black);
    p.setPen(Qt::white);
    QFont police = p.font();
    police.setPixelSize(10);
    p.setFont(police);
    // Four cells, each with its one pixel grid line: 32 pixels an hour when cells are 7 wide. The
    // half-hour mark then falls 16 pixels after the hour, and the shorter quarter marks at 8 and
    // 24.
    const int w = 4 * (LargeurCellule + 1);  // one hour
    for (int c = 0; c < 24; ++c) {
      const int gauche = c * w;
      // Hour 0 gets no figure: figures start 5 pixels left of their boundary, so this one would be
      // cut by the strip's edge.
      if (c != 0)
        p.drawText(gauche - 5, 0, 20, 14, Qt::AlignLeft | Qt::AlignTop, QString::number(c));
      p.drawLine(gauche + w / 2, 20, gauche + w / 2, 40);
      p.drawLine(gauche + w / 4, 25, gauche + w / 4, 40);
      p.drawLine(gauche + w - w / 4, 25, gauche + w - w / 4, 40);
    }
  });
  Entete->setObjectName("Entete");
  const char* jours[7] = {"Lun", "Mar", "Mer", "Jeu", "Ven", "Sam", "Dim F\xE9ri\xE9"};
  for (int j = 0; j < 7; ++j) {
    // The day is captured by value, so each strip keeps its own row of Planning after the loop
    // variable is gone.
    Grilles[j] = new TBandeau(PanelPlaning, [this, j](QPainter& p, const QRect& r) {
      p.fillRect(r, QColor(0x80, 0x80, 0x80));
      for (int q = 0; q < 96; ++q) {
        // The cell leaves out one pixel on the right and one at the bottom, where the grey fill
        // shows through as the grid lines.
        const QRect cellule(q * (LargeurCellule + 1), 0, LargeurCellule, r.height() - 1);
        p.fillRect(cellule, Couleur(CouleurCellule(j, q, false)));
      }
    });
    Grilles[j]->setObjectName(QStringLiteral("Grille%1").arg(j + 1));
    Grilles[j]->setProperty("Tag", j);
    std::string jour = jours[j];
    if (j == 6) jour = "Dim F\xE9r.";
    LabelsJours[j] = NouveauLabel(PanelPlaning, Format("LabelJour%d", j + 1).c_str(), jour);
    QFont petite = LabelsJours[j]->font();
    petite.setPixelSize(8);
    LabelsJours[j]->setFont(petite);
  }
  // Disabling the panel disables its children too, so the strips receive no mouse or keyboard
  // input.
  PanelPlaning->setEnabled(false);
  colonne->addWidget(PanelPlaning);

  // --- Actions and recipients ---
  auto* bas = new QWidget(PanelFenetreSaisie);
  auto* hb = new QHBoxLayout(bas);
  hb->setContentsMargins(10, 0, 10, 0);
  hb->setSpacing(10);
  PanelMedia = NouveauPanel(bas, "PanelMedia");
  {
    auto* g = new QGridLayout(PanelMedia);
    g->setContentsMargins(6, 4, 6, 4);
    g->setVerticalSpacing(2);
    LabelActions = NouveauLabel(PanelMedia, "LabelActions", "Action(s) \xE0 effectuer");
    g->addWidget(LabelActions, 0, 0, 1, 2);
    // Pairs each member pointer with its object name and text, so that one loop creates the boxes
    // and fills the members. The order here decides the place on screen.
    struct {
      QCheckBox** cb;
      const char* nom;
      const char* texte;
    } cases[] = {
        {&cbEnvoiMail, "cbEnvoiMail", "Envoi Mail"},
        {&cbEnvoiSms, "cbEnvoiSms", "Envoi SMS"},
        {&cbBipSonore, "cbBipSonore", "Bip sonore (haut-parleur PC)"},
        {&cbMonitoringPlan, "cbMonitoringPlan", "Alarme PC Plan"},
        {&cbMonitoringPleinEcran, "cbMonitoringPleinEcran",
         "Alarme Plein \xE9"
         "cran"},
        {&cbPresetCamera, "cbPresetCamera", "Preset Cam\xE9ra"},
        {&cbSortieIo, "cbSortieIo", "Sortie p\xE9riph\xE9rique"},
        {&cbMsgVocalTel, "cbMsgVocalTel",
         "T\xE9l\xE9"
         "alarme (option)"},
        {&cbPrendreInstantane, "cbPrendreInstantane", "SnapShot (instantan\xE9)"},
        {&cbEnvoiFtp, "cbEnvoiFtp", "Transmission via FTP"},
        {&cbMsgHpPc, "cbMsgHpPc", "Hauts-parleurs PC"},
        {&cbConsigne, "cbConsigne", "Consigne"},
    };
    int k = 0;
    for (auto& c : cases) {
      *c.cb = NouvelleCase(PanelMedia, c.nom, c.texte);
      // Fills two columns of six from top to bottom, below the title in row 0. The eighth box, k =
      // 7, lands in row 2 of the second column. A thirteenth would open a third column.
      g->addWidget(*c.cb, 1 + k % 6, k / 6);
      ++k;
    }
    // Disabled on its own as well as through PanelMedia: enabling the panel again would not enable
    // this box.
    cbEnvoiFtp->setEnabled(false);
    g->setRowStretch(7, 1);
  }
  PanelMedia->setEnabled(false);
  hb->addWidget(PanelMedia, 1);
  PanelDest = NouveauPanel(bas, "PanelDest");
  {
    auto* v = new QVBoxLayout(PanelDest);
    v->setContentsMargins(6, 4, 6, 4);
    Panel1 = NouveauPanel(PanelDest, "Panel1");
    auto* r = new QHBoxLayout(Panel1);
    r->setContentsMargins(4, 2, 4, 2);
    rbDestGeneralOn = NouveauRadio(Panel1, "rbDestGeneralOn", "Vers tous les destinataires");
    rbDestGeneralOff = NouveauRadio(Panel1, "rbDestGeneralOff", "Vers ceux la liste");
    r->addWidget(rbDestGeneralOn);
    r->addWidget(rbDestGeneralOff);
    // Only the radio buttons are disabled, not the whole of PanelDest, so a long recipient list
    // can still be scrolled.
    Panel1->setEnabled(false);
    v->addWidget(Panel1);
    GridDestinataires = new QTableWidget(PanelDest);
    GridDestinataires->setObjectName("GridDestinataires");
    v->addWidget(GridDestinataires, 1);
  }
  hb->addWidget(PanelDest, 1);
  colonne->addWidget(bas, 1);

  PanelAide = NouveauPanel(PanelFenetreSaisie, "PanelAide");
  PanelAide->hide();

  PanelBoutons = NouveauPanel(PanelFenetreSaisie, "PanelBoutons");
  PanelBoutons->setFixedHeight(40);
  {
    auto* b = new QHBoxLayout(PanelBoutons);
    b->setContentsMargins(10, 7, 10, 7);
    b->setSpacing(8);
    BtnPrecedent = NouveauBouton(PanelBoutons, "BtnPrecedent",
                                 "Pr\xE9"
                                 "c\xE9"
                                 "dente",
                                 90, 25);
    BtnSuivant = NouveauBouton(PanelBoutons, "BtnSuivant", "Suivante", 90, 25);
    ButtonCancel = NouveauBouton(PanelBoutons, "ButtonCancel", "Fermer", 80, 25);
    b->addStretch(1);
    b->addWidget(BtnPrecedent);
    b->addWidget(BtnSuivant);
    b->addSpacing(20);
    b->addWidget(ButtonCancel);
  }
  colonne->addWidget(PanelBoutons);

  // The activated signal comes only from a choice made by the user, not from setCurrentIndex. That
  // is why ChargeActions and the step buttons call AfficheAction themselves.
  connect(ComboBoxActions, &QComboBox::activated, this, [this] {
    AfficheAction();
    MajBoutons();
  });
  BtnPrecedent->OnClick = [this](QWidget*) { BtnPrecedentClick(); };
  BtnSuivant->OnClick = [this](QWidget*) { BtnSuivantClick(); };
  ButtonCancel->OnClick = [this](QWidget*) { ButtonCancelClick(); };
  // Key presses go first to the control with the focus; the filter lets eventFilter see Escape
  // before the list does.
  ComboBoxActions->installEventFilter(this);
}

void TFormDlgInputAction::FormCreate() {
  AppliqueSkinFormulaire(this, PanelTitre, LabelForm, PanelFenetreSaisie, PanelBoutons);
  CopieStyleBouton(ButtonCancel, BtnPrecedent);
  CopieStyleBouton(ButtonCancel, BtnSuivant);
  PanelMedia->show();
  PanelPlaning->show();
  PanelDest->show();
  for (TPanel* p : {PanelMedia, PanelRecherche, PanelPlaning, PanelDest}) AplatitPanel(p);
  // The week's panel is disabled (nothing is edited here): its day captions still read as
  // captions.
  for (QLabel* jour : LabelsJours) page_ui::TexteInactifLisible(jour, 0x000000);
}

// PosX and PosY are read at this moment, so the caller has to set them before showing the dialog.
void TFormDlgInputAction::FormShow() {
  PlaceSelonPosition(this, PosX, PosY);
}

void TFormDlgInputAction::FormClose(plat::CloseAction& action) {
  action = plat::CloseAction::Free;
}

// Picks the widest cell, from 10 down to 7 pixels, for which the captions, the 96 cells with their
// grid lines and 6 spare pixels fit. The widths needed are 1098, 1002, 906 and 810, so a window of
// 950 gets cells of 8. Below 810 nothing fits and LargeurCellule keeps its last value.
void TFormDlgInputAction::resizeEvent(QResizeEvent* event) {
  plat::Form::resizeEvent(event);
  const int largeur = width();
  for (int w = 10; w >= 7; --w) {
    if (kGaucheGrillesAction + (w + 1) * 96 + 6 <= largeur) {
      LargeurCellule = w;
      SetCaption(Format("Largeur cellule %d, Largeur Form %d", w, largeur));
      break;
    }
  }
  const int largeurGrilles = 96 * (LargeurCellule + 1) + 3;
  Entete->setGeometry(kGaucheGrillesAction, 2, largeurGrilles, 32);
  for (int j = 0; j < 7; ++j) {
    // Rows begin 2 pixels under the header: the first at 36, the last at 36 + 6 * 11 = 102.
    const int top = 2 + 32 + 2 + j * kHauteurJour;
    Grilles[j]->setGeometry(kGaucheGrillesAction, top, largeurGrilles, kHauteurJour);
    LabelsJours[j]->setGeometry(1, top - 1, kGaucheGrillesAction - 2, kHauteurJour + 1);
  }
}

// The range test comes before Planning is indexed, so a day outside 0 to 6 or a quarter outside 0
// to 95 gives the background colour instead of a read past the array. A selected cell is answered
// first, whatever its position.
std::int32_t TFormDlgInputAction::CouleurCellule(int jour, int quart, bool selectionnee) const {
  if (selectionnee) return kCouleurSelection;
  if (jour < 0 || jour > 6 || quart < 0 || quart > 95) return kCouleurFond;
  return Planning.Quarts[jour][quart] != 0 ? kCouleurActive : kCouleurFond;
}

// Reads IdPeriphAction and NumEntreeAction, which must be set beforehand. With the French texts,
// input 3 of a device labelled "Porte" gives the title "Alarme si Porte, Entrée 3"; if the device
// is not in the table, its label is left empty.
void TFormDlgInputAction::ChargeActions() {
  const int p = IndexPeripherique(IdPeriphAction);
  const std::string libelle =
      p >= 0 ? FieldText(TablePeripheriques.ParamPeripheriques[p].Libelle) : std::string();
  // A blank keeps the word apart from the device's label.
  FixeTexte(LabelForm, LibellePage(58) + " " + libelle + ", " + LibellePage(29) + " " +
                           std::to_string(NumEntreeAction));
  // This text remains when no rule matches, because AfficheAction leaves the edit alone if nothing
  // is selected. The panels hidden below then stay hidden as well.
  FixeTexte(EditLibelle, "(pas d'action)");
  PanelRecherche->hide();
  PanelPlaning->hide();
  PanelMedia->hide();
  PanelDest->hide();
  ComboBoxActions->clear();
  // The stored count is brought into 0 to kNbMaxAlarmes before it bounds the loop, so a wrong
  // count cannot lead past the end of ParamAlarmes.
  const int nb = TableAlarmes.NbAlarmes < 0               ? 0
                 : TableAlarmes.NbAlarmes > kNbMaxAlarmes ? kNbMaxAlarmes
                                                          : TableAlarmes.NbAlarmes;
  for (int a = 0; a < nb; ++a) {
    const TParamAlarme& r = TableAlarmes.ParamAlarmes[a];
    if (!RegleSurEntree(r, IdPeriphAction, NumEntreeAction)) continue;
    const std::string nom = FieldText(r.Libelle);
    // Each entry carries the rule's id after the tab, and AfficheAction reads it back as field 2.
    // The two must keep the same format. The id is used rather than the position in the list,
    // since rules that do not match are skipped.
    AjouteEntree(ComboBoxActions, Format("%-100s\t%d", nom.c_str(), static_cast<int>(r.IdAlarme)),
                 nom, false);
  }
  if (ComboBoxActions->count() > 0) {
    ComboBoxActions->setCurrentIndex(0);
    PanelPlaning->show();
    PanelMedia->show();
    PanelDest->show();
    // Stepping only makes sense with several rules. The first one is selected, so Précédente
    // starts disabled and Suivante enabled, the state MajBoutons would compute for index 0.
    if (ComboBoxActions->count() > 1) {
      PanelRecherche->show();
      BtnPrecedent->SetEnabled(false);
      BtnSuivant->SetEnabled(true);
    } else {
      PanelRecherche->hide();
      BtnPrecedent->hide();
      BtnSuivant->hide();
    }
  }
  AfficheAction();
}

// Goes from the list entry to the rule's id, then to its index in the table. When no entry is
// selected or the id is not found, the fields keep what they showed; the recipient grid is rebuilt
// in each case from Destinataires.
void TFormDlgInputAction::AfficheAction() {
  const int i = ComboBoxActions->currentIndex();
  if (i >= 0) {
    IdAlarmeAffichee = static_cast<std::uint32_t>(CodeEntree(ComboBoxActions, i, 2, 0));
    IndexAlarmeAffichee = IndexAlarme(IdAlarmeAffichee);
    if (IndexAlarmeAffichee >= 0) {
      const TParamAlarme& r = TableAlarmes.ParamAlarmes[IndexAlarmeAffichee];
      FixeTexte(EditLibelle, FieldText(r.Libelle));
      // The schedule and the recipients are copied before EffaceSelections and
      // RemplitDestinataires run, as the repaint and the grid read these copies and not the rule.
      Planning = r.PlanningActif;
      for (int k = 0; k < 20; ++k) Destinataires[k] = r.DestinatairesListe[k];
      EffaceSelections();
      update();
      cbEnvoiMail->setChecked(r.EnvoiMail != 0);
      cbEnvoiSms->setChecked(r.EnvoiSms != 0);
      cbBipSonore->setChecked(r.BipSonore != 0);
      cbMonitoringPleinEcran->setChecked(r.MonitoringPleinEcran != 0);
      cbMonitoringPlan->setChecked(r.MonitoringPlan != 0);
      cbPresetCamera->setChecked(r.PresetCamera != 0);
      cbSortieIo->setChecked(r.SortieIo != 0);
      cbMsgVocalTel->setChecked(r.MsgVocalTel != 0);
      cbPrendreInstantane->setChecked(r.PrendreInstantane != 0);
      cbEnvoiFtp->setChecked(r.EnvoiFtp != 0);
      cbMsgHpPc->setChecked(r.MsgHpPc != 0);
      cbConsigne->setChecked(r.Consigne != 0);
      rbDestGeneralOn->setChecked(r.DestGeneral != 0);
      // Both buttons are set because Qt ignores unchecking the checked button of an exclusive
      // pair: going from "all" to "the list" takes effect through this second call.
      rbDestGeneralOff->setChecked(r.DestGeneral == 0);
    }
  }
  RemplitDestinataires();
}

// Rebuilds the grid from nothing for each rule. Row 0 holds the titles and recipients are appended
// after it, which counts on PrepareGrille leaving just that row.
void TFormDlgInputAction::RemplitDestinataires() {
  QTableWidget* g = GridDestinataires;
  g->clear();
  PrepareGrille(g, 3, 15);
  g->setColumnWidth(0, 20);
  g->setColumnWidth(1, 200);
  g->setColumnWidth(2, 20);
  // The id stays in the row but is not shown.
  g->setColumnHidden(2, true);
  FixeCellule(g, 0, 0, "");
  FixeCellule(g, 0, 1, "Libell\xE9");
  FixeCellule(g, 0, 2, "ID");
  NbLignesDestinataires = 0;
  for (std::uint32_t id : Destinataires) {
    // An id without a record is dropped before the row is added, so no empty row appears and the
    // numbering has no gaps.
    if (IndexDestinataire(id) < 0) continue;
    g->setRowCount(g->rowCount() + 1);
    AjouteDestinataire(g->rowCount() - 1, id);
  }
  // The title row is fixed (grey, not selectable) once the grid holds a recipient.
  const bool fixe = g->rowCount() >= 2;
  g->setProperty("LigneFixe", fixe);
  for (int c = 0; c < 3; ++c) {
    QTableWidgetItem* item = g->item(0, c);
    if (item == nullptr) continue;
    item->setBackground(fixe ? QColor(0xD4, 0xD0, 0xC8) : QColor(Qt::white));
    item->setFlags(fixe ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  }
}

// The row must already exist. Since titles take row 0, the row index serves as the number shown:
// the first recipient reads 1. The lookup is repeated here because its result indexes the table.
void TFormDlgInputAction::AjouteDestinataire(int ligne, std::uint32_t idDestinataire) {
  const int d = IndexDestinataire(idDestinataire);
  if (d < 0) return;
  ++NbLignesDestinataires;
  FixeCellule(GridDestinataires, ligne, 0, std::to_string(ligne));
  FixeCellule(GridDestinataires, ligne, 1,
              FieldText(TableDestinataires.ParamDestinataires[d].Libelle));
  FixeCellule(GridDestinataires, ligne, 2, std::to_string(idDestinataire));
}

// With three rules, index 0 enables only Suivante, 1 enables both and 2 only Précédente. An empty
// list has index -1 and count - 1 = -1, so both are disabled.
void TFormDlgInputAction::MajBoutons() {
  const int i = ComboBoxActions->currentIndex();
  BtnPrecedent->SetEnabled(i >= 1);
  BtnSuivant->SetEnabled(i < ComboBoxActions->count() - 1);
}

void TFormDlgInputAction::EffaceSelections() {
  // The day grids sit in a disabled panel: nothing can be selected; they are only repainted.
  for (int j = 1; j <= 7; ++j) {
    // The strips are found by the object names the constructor gives them; if those names change,
    // this repaint silently stops.
    if (QWidget* g = findChild<QWidget*>(QStringLiteral("Grille%1").arg(j))) g->update();
  }
}

// At the first rule the index does not move and the same rule is simply shown again. MajBoutons
// comes last, as it reads the new index.
void TFormDlgInputAction::BtnPrecedentClick() {
  const int i = ComboBoxActions->currentIndex();
  if (i > 0) ComboBoxActions->setCurrentIndex(i - 1);
  AfficheAction();
  MajBoutons();
}

void TFormDlgInputAction::BtnSuivantClick() {
  const int i = ComboBoxActions->currentIndex();
  if (i < ComboBoxActions->count() - 1) ComboBoxActions->setCurrentIndex(i + 1);
  AfficheAction();
  MajBoutons();
}

void TFormDlgInputAction::ButtonCancelClick() {
  Close();
}

void TFormDlgInputAction::ButtonOkClick() {
  Close();
}

void TFormDlgInputAction::reject() {
  Close();
}

// Returning true swallows Escape, so the list does not handle it as well; other events go on to
// the base class.
bool TFormDlgInputAction::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    Close();
    return true;
  }
  return plat::Form::eventFilter(watched, event);
}
