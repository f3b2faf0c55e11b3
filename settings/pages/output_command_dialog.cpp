/*
 * Lets the user pick one output of a configured device, choose a steady or pulsed command and set
 * the pulse length. The constructor builds the controls; FormCreate then fills the list, widens
 * the duration range and loads CommandeSortie, in that order because the preselection searches the
 * filled list. Each list row carries its device id and output number as tab-separated fields,
 * which IndexListe and ButtonOkClick read back. Ok writes the choice to CommandeSortie, while the
 * cancel button, Escape and reject all go through ButtonAnnulerClick, which zeroes the device id.
 */
#include "settings/pages/output_command_dialog.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "platform/dialogs/messagebox.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/controls/panel.h"
#include "suite/controls/qs_bouton.h"
#include "suite/records/device.h"
#include "suite/skins.h"
#include "settings/pages/page_texts.h"
#include "settings/pages/page_widgets.h"
#include "settings/window/small_dialogs.h"

using plat::text::FieldText;
using plat::text::Format;
using namespace page_widgets;

TCommandeSortie CommandeSortie;

namespace {

constexpr int kLargeurCommande = 485;
// With the type panel the fixed heights add up to 34 + 94 + 90 + 40 = 258 of these 264 pixels;
// without it, to 168 of the 175 below. The stretch in the column takes the rest.
constexpr int kHauteurCommande = 264;
constexpr int kHauteurSansType = 175;

// The ids are the ones passed to LibellePage in AppliqueLangue and RemplitListe. Accented letters
// are single-byte hex escapes: a digit or a letter from a to f right after one would be read as
// part of it, so such a text needs a split literal.
constexpr TTexteDefaut kLibellesCommande[] = {
    {85, "Mod\xE8le"}, {87, "Adresse IP"},          {100, "Sortie"},   {237, "Ok"},
    {238, "Annuler"},  {291, "P\xE9riph\xE9rique"}, {322, "Commande"}, {337, "Type de commande"},
    {338, "Stable"},   {339, "Impulsionnelle"},
};
constexpr TTexteDefaut kMessagesCommande[] = {
    {17, "Erreur"},
    {38, "Veuillez renseigner les champs suivants :"},
};
constexpr TTextesPage kTextesCommande =
    TextesPage("dlg_commande", kLibellesCommande, kMessagesCommande);

}  // namespace

const TTextesPage* TextesDlgCommande() {
  return &kTextesCommande;
}

// The label is padded to 20 characters but not cut, and the number is right-aligned on 3: "Porte",
// "Sortie" and 3 give "Porte", 15 spaces, then ", Sortie   3".
std::string TexteEntreePeripherique(const std::string& libelle, const std::string& mot,
                                    int numero) {
  return Format("%-20s, %s %3d", libelle.c_str(), mot.c_str(), numero);
}

// The shown text is field 1, the device id field 2 and the number field 3, the positions
// CodeEntree is asked for. A tab inside the text would shift them. The id is cast because %d
// expects a signed int.
std::string LigneEntreePeripherique(const std::string& texte, std::uint32_t idPeripherique,
                                    int numero) {
  return Format("%-*s \t%d\t%d", 100, texte.c_str(), static_cast<int>(idPeripherique), numero);
}

namespace dialogue_peripherique {

// The widgets belong to the dialog through their parents; the returned structure only holds
// pointers to them and owns nothing.
TCadre CreeCadre(plat::Form* dialogue, int largeur, int hauteur, const char* titre) {
  dialogue->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  dialogue->resize(largeur, hauteur);

  TCadre c;
  auto* cadre = new QVBoxLayout(dialogue);
  cadre->setContentsMargins(0, 0, 0, 0);
  c.PanelFenetreSaisie = NouveauPanel(dialogue, "PanelFenetreSaisie");
  cadre->addWidget(c.PanelFenetreSaisie);
  c.Colonne = new QVBoxLayout(c.PanelFenetreSaisie);
  c.Colonne->setContentsMargins(0, 0, 0, 0);
  c.Colonne->setSpacing(0);

  c.PanelTitre = NouveauPanel(c.PanelFenetreSaisie, "PanelTitre");
  c.PanelTitre->setFixedHeight(34);
  auto* ligneTitre = new QHBoxLayout(c.PanelTitre);
  ligneTitre->setContentsMargins(10, 2, 10, 2);
  c.LabelForm = NouveauLabel(c.PanelTitre, "LabelForm", titre);
  PoliceTitre(c.LabelForm);
  ligneTitre->addWidget(c.LabelForm, 1);
  c.Colonne->addWidget(c.PanelTitre);
  return c;
}

TPanel* CreeBoutons(plat::Form* dialogue, const TCadre& cadre, TQSBouton** ok,
                    TQSBouton** annuler) {
  TPanel* panel = NouveauPanel(cadre.PanelFenetreSaisie, "PanelBoutons");
  panel->setFixedHeight(40);
  *ok = NouveauBouton(panel, "ButtonOk", "Ok", 80, 25);
  *annuler = NouveauBouton(panel, "ButtonAnnuler", "Annuler", 80, 25);
  // The panel has no layout, so its buttons get their place only when the dialog's event filter
  // sees the panel resized.
  panel->installEventFilter(dialogue);
  cadre.Colonne->addWidget(panel);
  return panel;
}

// The address and the model are read only because they are looked up from the chosen device by
// MontrePeripherique and are not part of the result.
TChamps CreeChamps(QWidget* saisie, QGridLayout* g, const char* texteCde) {
  TChamps c;
  c.LabelCde = NouveauLabel(saisie, "LabelCde", texteCde);
  c.LstPeriphs = NouvelleListe(saisie, "LstPeriphs");
  c.LabelAdresseIp = NouveauLabel(saisie, "LabelAdresseIp", "Adresse IP");
  c.EditAdresseIp = NouvelEdit(saisie, "EditAdresseIp");
  c.EditAdresseIp->setReadOnly(true);
  c.LabelModele = NouveauLabel(saisie, "LabelModele", "Mod\xE8le");
  c.EditModele = NouvelEdit(saisie, "EditModele");
  c.EditModele->setReadOnly(true);
  g->addWidget(c.LabelCde, 0, 0);
  g->addWidget(c.LstPeriphs, 0, 1);
  g->addWidget(c.LabelAdresseIp, 1, 0);
  g->addWidget(c.EditAdresseIp, 1, 1);
  g->addWidget(c.LabelModele, 2, 0);
  g->addWidget(c.EditModele, 2, 1);
  return c;
}

void RemplitListe(QComboBox* liste, const std::string& mot, bool sorties) {
  // Clearing the list, adding its first row and resetting the index would each emit
  // currentIndexChanged and run the dialog's handler on a half-filled list.
  const QSignalBlocker bloque(liste);
  liste->clear();
  // The count is held between 0 and the table's capacity, so the loop stays inside
  // ParamPeripheriques even when the stored count is out of range.
  const int nb = TablePeripheriques.NbPeripheriques < 0 ? 0
                 : TablePeripheriques.NbPeripheriques > kNbMaxPeripheriques
                     ? kNbMaxPeripheriques
                     : TablePeripheriques.NbPeripheriques;
  for (int p = 0; p < nb; ++p) {
    const TParamPeripherique& d = TablePeripheriques.ParamPeripheriques[p];
    const std::int32_t nombre = sorties ? d.NbSorties : d.NbEntrees;
    // Numbers start at 1: a device with 2 outputs gives rows 1 and 2, and one with none gives no
    // row.
    for (int k = 1; k <= nombre; ++k) {
      const std::string texte = TexteEntreePeripherique(FieldText(d.Libelle), mot, k);
      AjouteEntree(liste, LigneEntreePeripherique(texte, d.IdPeripherique, k), texte, false);
    }
  }
  // Qt selects the first row added to an empty combo box. Going back to -1 forces a real choice,
  // which ControleSaisie tests for.
  liste->setCurrentIndex(-1);
}

// Both fields must match, since a device has one row for each of its inputs or outputs and the id
// alone would stop at its first.
int IndexListe(const QComboBox* liste, std::int32_t idPeripherique, std::int32_t numero) {
  for (int i = 0; i < liste->count(); ++i) {
    if (CodeEntree(liste, i, 2, 0) == idPeripherique && CodeEntree(liste, i, 3, 0) == numero) {
      return i;
    }
  }
  return 0;
}

// The result reaches the caller only in the modal case; otherwise it is dropped and the form just
// closes.
void Termine(plat::Form* dialogue, int resultat) {
  if (dialogue->Modal()) {
    dialogue->SetModalResult(resultat);
  } else {
    dialogue->Close();
  }
}

}  // namespace dialogue_peripherique

TFormDlgCommande::TFormDlgCommande(QWidget* owner) : plat::Form(owner) {
  EnregistreTextesPage(&kTextesCommande);
  setObjectName("FormDlgCommande");
  const dialogue_peripherique::TCadre cadre =
      dialogue_peripherique::CreeCadre(this, kLargeurCommande, kHauteurCommande, "Commande");
  PanelFenetreSaisie = cadre.PanelFenetreSaisie;
  PanelTitre = cadre.PanelTitre;
  LabelForm = cadre.LabelForm;
  QVBoxLayout* colonne = cadre.Colonne;

  auto* saisie = new QWidget(PanelFenetreSaisie);
  saisie->setFixedHeight(94);
  auto* g = new QGridLayout(saisie);
  g->setContentsMargins(12, 8, 12, 4);
  g->setHorizontalSpacing(8);
  g->setVerticalSpacing(5);
  g->setColumnStretch(1, 1);
  const dialogue_peripherique::TChamps champs =
      dialogue_peripherique::CreeChamps(saisie, g, "P\xE9riph\xE9rique, Sortie / Ip");
  LabelCde = champs.LabelCde;
  LstPeriphs = champs.LstPeriphs;
  LabelAdresseIp = champs.LabelAdresseIp;
  EditAdresseIp = champs.EditAdresseIp;
  LabelModele = champs.LabelModele;
  EditModele = champs.EditModele;
  colonne->addWidget(saisie);

  PanelType = NouveauPanel(PanelFenetreSaisie, "PanelType");
  // 264 - 175 + 1 gives 90 pixels, so the panel's height follows the two form heights.
  PanelType->setFixedHeight(kHauteurCommande - kHauteurSansType + 1);
  auto* t = new QGridLayout(PanelType);
  t->setContentsMargins(12, 6, 12, 6);
  t->setHorizontalSpacing(8);
  LabelType = NouveauLabel(PanelType, "LabelType", "Type de commande");
  RbStable = NouveauRadio(PanelType, "RbStable", "Stable");
  RbImpulsion = NouveauRadio(PanelType, "RbImpulsion", "Impulsionnelle");
  SpinDuree = NouveauSpin(PanelType, "SpinDuree", 2, 250, kLargeurSpinWidgets);
  Label1 = NouveauLabel(PanelType, "Label1", "s");
  t->addWidget(LabelType, 0, 0, 1, 4);
  t->addWidget(RbStable, 1, 0);
  t->addWidget(RbImpulsion, 1, 1);
  t->addWidget(SpinDuree, 1, 2);
  t->addWidget(Label1, 1, 3);
  t->setColumnStretch(4, 1);
  colonne->addWidget(PanelType);
  colonne->addStretch(1);

  PanelBoutons = dialogue_peripherique::CreeBoutons(this, cadre, &ButtonOk, &ButtonAnnuler);

  // This signal also fires when code changes the index, which is why the filling and the
  // preselection block it.
  connect(LstPeriphs, &QComboBox::currentIndexChanged, this, [this] { LstPeriphsChange(); });
  // clicked comes only from the user, not from setChecked, so code that sets the radio buttons
  // must call AppliqueType itself.
  connect(RbStable, &QRadioButton::clicked, this, [this] { AppliqueType(); });
  connect(RbImpulsion, &QRadioButton::clicked, this, [this] { AppliqueType(); });
  ButtonOk->OnClick = [this](QWidget*) { ButtonOkClick(); };
  ButtonAnnuler->OnClick = [this](QWidget*) { ButtonAnnulerClick(); };
  // Keys are seen by the dialog before its controls.
  for (QWidget* w : {static_cast<QWidget*>(LstPeriphs), static_cast<QWidget*>(EditAdresseIp),
                     static_cast<QWidget*>(EditModele), static_cast<QWidget*>(SpinDuree),
                     static_cast<QWidget*>(RbStable), static_cast<QWidget*>(RbImpulsion)}) {
    w->installEventFilter(this);
  }
}

void TFormDlgCommande::FormCreate() {
  RemplitListe();
  RbImpulsion->setChecked(true);
  RbStable->setChecked(false);
  // Pulses last up to 255 s (one byte at the recorder), not the form's 250.
  SpinDuree->setRange(2, 255);
  SpinDuree->setValue(SpinDuree->minimum());
  AppliqueType();
  AppliqueSkinFormulaireOnglets(this, PanelTitre, LabelForm, PanelFenetreSaisie, PanelBoutons,
                                PanelType);
  AppliqueLangue();
  // Comes after the list is filled, to find the row, and after setRange, because a stored duration
  // of 255 would be cut to 250 by the range given in the constructor.
  ChargeSaisie();
}

// Replaces the constructor's French texts by those of the current language. The list rows hold the
// word for an output in their own text, so they change only through RemplitListe.
void TFormDlgCommande::AppliqueLangue() {
  // The window's title is its title band's, for the window list of the desktop.
  SetCaption(LibellePage(322));
  FixeTexte(LabelForm, LibellePage(322));
  FixeTexte(LabelCde, LibellePage(291) + "," + LibellePage(100));
  FixeTexte(LabelAdresseIp, LibellePage(87));
  FixeTexte(LabelModele, LibellePage(85));
  FixeTexte(LabelType, LibellePage(337));
  RbStable->setText(plat::text::ToQString(LibellePage(338)));
  RbImpulsion->setText(plat::text::ToQString(LibellePage(339)));
  ButtonOk->SetCaption(LibellePage(237));
  ButtonAnnuler->SetCaption(LibellePage(238));
}

void TFormDlgCommande::RemplitListe() {
  dialogue_peripherique::RemplitListe(LstPeriphs, LibellePage(100), true);
}

int TFormDlgCommande::IndexListe(std::int32_t idPeripherique, std::int32_t numero) const {
  return dialogue_peripherique::IndexListe(LstPeriphs, idPeripherique, numero);
}

void MontrePeripherique(std::int32_t id, QLineEdit* adresse, QLineEdit* modele) {
  // The sign is tested before the cast: -1 would otherwise become the id 4294967295.
  const int p = id > 0 ? IndexPeripherique(static_cast<std::uint32_t>(id)) : -1;
  if (p < 0) {
    adresse->clear();
    modele->clear();
    return;
  }
  const TParamPeripherique& d = TablePeripheriques.ParamPeripheriques[p];
  FixeTexte(adresse, FieldText(d.AdresseIp));
  // The model number comes from the device record, so it is checked against the table before
  // indexing; an unknown one shows an empty name.
  const std::int32_t m = d.Modele;
  FixeTexte(modele, m >= 0 && m < kNbModelesPeripheriques ? ModelesPeripheriques[m].Nom : "");
}

// With no device given, the defaults set by FormCreate stay: no row chosen, a pulse, and the
// shortest duration.
void TFormDlgCommande::ChargeSaisie() {
  if (CommandeSortie.IdPeripherique <= 0) return;
  {
    const QSignalBlocker bloque(LstPeriphs);
    LstPeriphs->setCurrentIndex(
        IndexListe(CommandeSortie.IdPeripherique, CommandeSortie.NumSortie));
  }
  // Called directly because the blocked signal did not run LstPeriphsChange.
  MontrePeripherique(CommandeSortie.IdPeripherique, EditAdresseIp, EditModele);
  RbStable->setChecked(CommandeSortie.Stable != 0);
  RbImpulsion->setChecked(CommandeSortie.Stable == 0);
  SpinDuree->setValue(CommandeSortie.Duree);
  AppliqueType();
}

void TFormDlgCommande::AppliqueType() {
  SpinDuree->setEnabled(RbImpulsion->isChecked());
}

void TFormDlgCommande::LstPeriphsChange() {
  const int i = LstPeriphs->currentIndex();
  if (i < 0) return;
  MontrePeripherique(CodeEntree(LstPeriphs, i, 2, 0), EditAdresseIp, EditModele);
}

// Gathers the missing fields first, so that one message names them all, and returns true only when
// there are none.
bool TFormDlgCommande::ControleSaisie() {
  std::string erreurs;
  if (LstPeriphs->currentIndex() < 0) erreurs += "Le p\xE9riph\xE9rique et la sortie\r\n";
  if (!RbStable->isChecked() && !RbImpulsion->isChecked()) erreurs += "Le type de commande\r\n";
  if (erreurs.empty()) return true;
  plat::dialogs::ShowMessage(MessagePage(38) + "\r\n\r\n" + erreurs, MessagePage(17),
                             plat::dialogs::MB_OK);
  return false;
}

void TFormDlgCommande::ButtonOkClick() {
  // Taking the focus away from the spin box makes it interpret a number still being typed before
  // value() is read below.
  setFocus();
  if (!ControleSaisie()) return;
  const int i = LstPeriphs->currentIndex();
  // CommandeSortie is written only after the check has passed, so a refused entry leaves it as it
  // was and the dialog open.
  CommandeSortie.IdPeripherique = CodeEntree(LstPeriphs, i, 2, 0);
  CommandeSortie.NumSortie = CodeEntree(LstPeriphs, i, 3, 0);
  CommandeSortie.Stable = RbStable->isChecked() ? 1 : 0;
  CommandeSortie.Duree = SpinDuree->value();
  dialogue_peripherique::Termine(this, plat::mrOk);
}

void TFormDlgCommande::ButtonAnnulerClick() {
  CommandeSortie.IdPeripherique = 0;
  dialogue_peripherique::Termine(this, plat::mrCancel);
}

// Goes through the cancel handler so that the device id is also zeroed when the dialog is rejected
// without the button.
void TFormDlgCommande::reject() {
  ButtonAnnulerClick();
}

// AfficheType is read here and not in the constructor, because the caller sets it between creating
// the dialog and showing it.
void TFormDlgCommande::FormShow() {
  if (!AfficheType) {
    PanelType->hide();
    LabelType->hide();
  }
  // isHidden reports an explicit hide. isVisible would not do, being false for each control as
  // long as the form itself is not on screen.
  if (PanelType->isHidden()) {
    // The layout's minimum still counts the panel until it is recomputed.
    layout()->activate();
    resize(width(), kHauteurSansType);
  }
  // Comes after the resize, once the form has its final size.
  PlaceSelonPosition(this, PosX, PosY);
}

bool TFormDlgCommande::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int touche = static_cast<QKeyEvent*>(event)->key();
    if (touche == Qt::Key_Escape) {
      ButtonAnnulerClick();
      return true;
    }
    // Return and keypad Enter confirm from the list, the edits, the spin box and the radio
    // buttons. Returning true keeps the key from the control, which would otherwise act on it too.
    if ((touche == Qt::Key_Return || touche == Qt::Key_Enter) && watched != PanelBoutons) {
      ButtonOkClick();
      return true;
    }
  } else if (event->type() == QEvent::Resize && watched == PanelBoutons) {
    PlaceBoutonsOkAnnuler(PanelBoutons, ButtonOk, ButtonAnnuler);
  }
  return plat::Form::eventFilter(watched, event);
}
