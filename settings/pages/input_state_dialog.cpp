/*
 * Lets the user pick one device input from a list and hands the choice back through the global
 * EtatEntree. FormCreate fills the list, applies skin and texts, then selects the pair already in
 * EtatEntree; a later change of selection refreshes the address and model fields. Ok checks that
 * something is selected and stores the pair, while Annuler, Escape and reject set the device id to
 * 0. The frame, fields, buttons and list contents come from the dialogue_peripherique helpers.
 */
#include "settings/pages/input_state_dialog.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "platform/dialogs/messagebox.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/controls/panel.h"
#include "suite/controls/qs_bouton.h"
#include "suite/records/device.h"
#include "suite/skins.h"
#include "settings/pages/output_command_dialog.h"
#include "settings/pages/page_texts.h"
#include "settings/pages/page_widgets.h"
#include "settings/window/small_dialogs.h"

using plat::text::FieldText;
using namespace page_widgets;

// Serves as both input and result: set it before the dialog is created, as FormCreate reads it,
// and read it after closing. An id of 0 or less means no input chosen. As there is only one, two
// such dialogs open together would overwrite each other's choice.
TEtatEntree EtatEntree;

namespace {

constexpr int kLargeurEtatEntree = 488;
constexpr int kHauteurEtatEntree = 281;

constexpr TTexteDefaut kLibellesEtatEntree[] = {
    {85, "Mod\xE8le"},
    {87, "Adresse IP"},
    {237, "Ok"},
    {238, "Annuler"},
    {291, "P\xE9riph\xE9rique"},
    {292,
     "Entr\xE9"
     "e"},
};
constexpr TTexteDefaut kMessagesEtatEntree[] = {
    {17, "Erreur"},
    {38, "Veuillez renseigner les champs suivants :"},
};
constexpr TTextesPage kTextesEtatEntree =
    TextesPage("dlg_etat", kLibellesEtatEntree, kMessagesEtatEntree);

}  // namespace

const TTextesPage* TextesDlgEtat() {
  return &kTextesEtatEntree;
}

TFormDlgEtat::TFormDlgEtat(QWidget* owner) : plat::Form(owner) {
  EnregistreTextesPage(&kTextesEtatEntree);
  setObjectName("FormDlgEtat");
  const dialogue_peripherique::TCadre cadre =
      dialogue_peripherique::CreeCadre(this, kLargeurEtatEntree, kHauteurEtatEntree, "Etat");
  PanelFenetreSaisie = cadre.PanelFenetreSaisie;
  PanelTitre = cadre.PanelTitre;
  LabelForm = cadre.LabelForm;
  QVBoxLayout* colonne = cadre.Colonne;

  auto* saisie = new QWidget(PanelFenetreSaisie);
  auto* g = new QGridLayout(saisie);
  g->setContentsMargins(12, 14, 12, 8);
  g->setHorizontalSpacing(8);
  g->setVerticalSpacing(10);
  g->setColumnStretch(1, 1);
  const dialogue_peripherique::TChamps champs =
      dialogue_peripherique::CreeChamps(saisie, g,
                                        "P\xE9riph\xE9rique, Entr\xE9"
                                        "e/ Ip");
  LabelCde = champs.LabelCde;
  LstPeriphs = champs.LstPeriphs;
  LabelAdresseIp = champs.LabelAdresseIp;
  EditAdresseIp = champs.EditAdresseIp;
  LabelModele = champs.LabelModele;
  EditModele = champs.EditModele;
  g->setRowStretch(3, 1);
  colonne->addWidget(saisie, 1);

  PanelBoutons = dialogue_peripherique::CreeBoutons(this, cadre, &ButtonOk, &ButtonAnnuler);

  connect(LstPeriphs, &QComboBox::currentIndexChanged, this, [this] { LstPeriphsChange(); });
  ButtonOk->OnClick = [this](QWidget*) { ButtonOkClick(); };
  ButtonAnnuler->OnClick = [this](QWidget*) { ButtonAnnulerClick(); };
  // Keys reach the focused control first, so each control that can hold the focus here needs the
  // filter for Escape to cancel.
  for (QWidget* w : {static_cast<QWidget*>(LstPeriphs), static_cast<QWidget*>(EditAdresseIp),
                     static_cast<QWidget*>(EditModele)}) {
    w->installEventFilter(this);
  }
}

// The list must be filled before ChargeSaisie, which looks up the stored pair in it.
void TFormDlgEtat::FormCreate() {
  RemplitListe();
  AppliqueSkinFormulaire(this, PanelTitre, LabelForm, PanelFenetreSaisie, PanelBoutons);
  AppliqueLangue();
  ChargeSaisie();
}

void TFormDlgEtat::AppliqueLangue() {
  // The title keeps its design text; the window's title is the same.
  SetCaption(plat::text::FromQString(LabelForm->text()));
  FixeTexte(LabelCde, LibellePage(291) + "," + LibellePage(292));
  FixeTexte(LabelAdresseIp, LibellePage(87));
  FixeTexte(LabelModele, LibellePage(85));
  ButtonOk->SetCaption(LibellePage(237));
  ButtonAnnuler->SetCaption(LibellePage(238));
}

void TFormDlgEtat::RemplitListe() {
  dialogue_peripherique::RemplitListe(LstPeriphs, LibellePage(292), false);
}

int TFormDlgEtat::IndexListe(std::int32_t idPeripherique, std::int32_t numero) const {
  return dialogue_peripherique::IndexListe(LstPeriphs, idPeripherique, numero);
}

void TFormDlgEtat::ChargeSaisie() {
  if (EtatEntree.IdPeripherique <= 0) return;
  {
    // Signals are blocked so that selecting the entry does not run LstPeriphsChange; the call
    // after this block fills the fields from the stored device id.
    const QSignalBlocker bloque(LstPeriphs);
    LstPeriphs->setCurrentIndex(IndexListe(EtatEntree.IdPeripherique, EtatEntree.NumEntree));
  }
  MontrePeripherique(EtatEntree.IdPeripherique, EditAdresseIp, EditModele);
}

// Without a selection the fields are left as they are. Field 2 of an entry is the device id and
// field 3 the input number, as ButtonOkClick reads them.
void TFormDlgEtat::LstPeriphsChange() {
  const int i = LstPeriphs->currentIndex();
  if (i < 0) return;
  MontrePeripherique(CodeEntree(LstPeriphs, i, 2, 0), EditAdresseIp, EditModele);
}

// Collects the missing items as text, one per line; an empty text means the form is valid. A
// further check only has to append its own line.
bool TFormDlgEtat::ControleSaisie() {
  std::string erreurs;
  if (LstPeriphs->currentIndex() < 0)
    erreurs +=
        "Le p\xE9riph\xE9rique et l'entr\xE9"
        "e\r\n";
  if (erreurs.empty()) return true;
  plat::dialogs::ShowMessage(MessagePage(38) + "\r\n\r\n" + erreurs, MessagePage(17),
                             plat::dialogs::MB_OK);
  return false;
}

void TFormDlgEtat::ButtonOkClick() {
  // Takes the focus away from the control in use, so that its focus-out handling runs before the
  // check.
  setFocus();
  // On a refusal the dialog stays open and EtatEntree is untouched.
  if (!ControleSaisie()) return;
  const int i = LstPeriphs->currentIndex();
  EtatEntree.IdPeripherique = CodeEntree(LstPeriphs, i, 2, 0);
  EtatEntree.NumEntree = CodeEntree(LstPeriphs, i, 3, 0);
  dialogue_peripherique::Termine(this, plat::mrOk);
}

// Clearing the id discards the earlier choice too, so a caller that needs it must keep its own
// copy. NumEntree is not reset and means nothing while the id is 0.
void TFormDlgEtat::ButtonAnnulerClick() {
  EtatEntree.IdPeripherique = 0;
  dialogue_peripherique::Termine(this, plat::mrCancel);
}

void TFormDlgEtat::reject() {
  ButtonAnnulerClick();
}

void TFormDlgEtat::FormShow() {
  PlaceSelonPosition(this, PosX, PosY);
}

bool TFormDlgEtat::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    // Escape anywhere cancels; Enter has no shortcut here.
    if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
      ButtonAnnulerClick();
      return true;
    }
  } else if (event->type() == QEvent::Resize && watched == PanelBoutons) {
    // The two buttons are positioned by code, so they must be placed again when their panel
    // changes size. The event is not consumed and continues to the base class.
    PlaceBoutonsOkAnnuler(PanelBoutons, ButtonOk, ButtonAnnuler);
  }
  return plat::Form::eventFilter(watched, event);
}
