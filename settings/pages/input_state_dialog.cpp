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
#include "settings/common/controls/panel.h"
#include "settings/common/controls/qs_bouton.h"
#include "settings/common/records/device.h"
#include "settings/common/skins.h"
#include "settings/pages/output_command_dialog.h"
#include "settings/pages/page_texts.h"
#include "settings/pages/page_widgets.h"
#include "settings/window/small_dialogs.h"

using plat::text::FieldText;
using namespace page_widgets;

std::int32_t EtatIdPeripherique = 0;
std::int32_t EtatNumEntree = 1;

namespace {

constexpr int kLargeur = 488;
constexpr int kHauteur = 281;

constexpr TTexteDefaut kLibelles[] = {
    {85, "Mod\xE8le"},
    {87, "Adresse IP"},
    {237, "Ok"},
    {238, "Annuler"},
    {291, "P\xE9riph\xE9rique"},
    {292,
     "Entr\xE9"
     "e"},
};
constexpr TTexteDefaut kMessages[] = {
    {17, "Erreur"},
    {38, "Veuillez renseigner les champs suivants :"},
};
constexpr TTextesPage kTextes = TextesPage("dlg_etat", kLibelles, kMessages);

}  // namespace

const TTextesPage* TextesDlgEtat() {
  return &kTextes;
}

TFormDlgEtat::TFormDlgEtat(QWidget* owner) : plat::Form(owner) {
  EnregistreTextesPage(&kTextes);
  setObjectName("FormDlgEtat");
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  resize(kLargeur, kHauteur);

  auto* cadre = new QVBoxLayout(this);
  cadre->setContentsMargins(0, 0, 0, 0);
  PanelFenetreSaisie = NouveauPanel(this, "PanelFenetreSaisie");
  cadre->addWidget(PanelFenetreSaisie);
  auto* colonne = new QVBoxLayout(PanelFenetreSaisie);
  colonne->setContentsMargins(0, 0, 0, 0);
  colonne->setSpacing(0);

  PanelTitre = NouveauPanel(PanelFenetreSaisie, "PanelTitre");
  PanelTitre->setFixedHeight(34);
  auto* titre = new QHBoxLayout(PanelTitre);
  titre->setContentsMargins(10, 2, 10, 2);
  LabelForm = NouveauLabel(PanelTitre, "LabelForm", "Etat");
  PoliceTitre(LabelForm);
  titre->addWidget(LabelForm, 1);
  colonne->addWidget(PanelTitre);

  auto* saisie = new QWidget(PanelFenetreSaisie);
  auto* g = new QGridLayout(saisie);
  g->setContentsMargins(12, 14, 12, 8);
  g->setHorizontalSpacing(8);
  g->setVerticalSpacing(10);
  g->setColumnStretch(1, 1);
  LabelCde = NouveauLabel(saisie, "LabelCde",
                          "P\xE9riph\xE9rique, Entr\xE9"
                          "e/ Ip");
  LstPeriphs = NouvelleListe(saisie, "LstPeriphs");
  LabelAdresseIp = NouveauLabel(saisie, "LabelAdresseIp", "Adresse IP");
  EditAdresseIp = NouvelEdit(saisie, "EditAdresseIp");
  EditAdresseIp->setReadOnly(true);
  LabelModele = NouveauLabel(saisie, "LabelModele", "Mod\xE8le");
  EditModele = NouvelEdit(saisie, "EditModele");
  EditModele->setReadOnly(true);
  g->addWidget(LabelCde, 0, 0);
  g->addWidget(LstPeriphs, 0, 1);
  g->addWidget(LabelAdresseIp, 1, 0);
  g->addWidget(EditAdresseIp, 1, 1);
  g->addWidget(LabelModele, 2, 0);
  g->addWidget(EditModele, 2, 1);
  g->setRowStretch(3, 1);
  colonne->addWidget(saisie, 1);

  PanelBoutons = NouveauPanel(PanelFenetreSaisie, "PanelBoutons");
  PanelBoutons->setFixedHeight(40);
  ButtonOk = NouveauBouton(PanelBoutons, "ButtonOk", "Ok", 80, 25);
  ButtonAnnuler = NouveauBouton(PanelBoutons, "ButtonAnnuler", "Annuler", 80, 25);
  PanelBoutons->installEventFilter(this);
  colonne->addWidget(PanelBoutons);

  connect(LstPeriphs, &QComboBox::currentIndexChanged, this, [this] { LstPeriphsChange(); });
  ButtonOk->OnClick = [this](QWidget*) { ButtonOkClick(); };
  ButtonAnnuler->OnClick = [this](QWidget*) { ButtonAnnulerClick(); };
  for (QWidget* w : {static_cast<QWidget*>(LstPeriphs), static_cast<QWidget*>(EditAdresseIp),
                     static_cast<QWidget*>(EditModele)}) {
    w->installEventFilter(this);
  }
}

void TFormDlgEtat::FormCreate() {
  RemplitListe();
  AppliqueSkinFormulaire(this, PanelTitre, LabelForm, PanelFenetreSaisie, PanelBoutons);
  AppliqueLangue();
  ChargeSaisie();
}

void TFormDlgEtat::AppliqueLangue() {
  // The title keeps its design text.
  FixeTexte(LabelCde, LibellePage(291) + "," + LibellePage(292));
  FixeTexte(LabelAdresseIp, LibellePage(87));
  FixeTexte(LabelModele, LibellePage(85));
  ButtonOk->SetCaption(LibellePage(237));
  ButtonAnnuler->SetCaption(LibellePage(238));
}

void TFormDlgEtat::RemplitListe() {
  const QSignalBlocker bloque(LstPeriphs);
  LstPeriphs->clear();
  const std::string mot = LibellePage(292);
  const int nb = NbPeripheriques < 0                     ? 0
                 : NbPeripheriques > kNbMaxPeripheriques ? kNbMaxPeripheriques
                                                         : NbPeripheriques;
  for (int p = 0; p < nb; ++p) {
    const TParamPeripherique& d = ParamPeripheriques[p];
    const std::int32_t entrees = d.NbEntrees;
    for (int k = 1; k <= entrees; ++k) {
      const std::string texte = TexteEntreePeripherique(FieldText(d.Libelle), mot, k);
      AjouteEntree(LstPeriphs, LigneEntreePeripherique(texte, d.IdPeripherique, k), texte, false);
    }
  }
  LstPeriphs->setCurrentIndex(-1);
}

int TFormDlgEtat::IndexListe(std::int32_t idPeripherique, std::int32_t numero) const {
  for (int i = 0; i < LstPeriphs->count(); ++i) {
    if (CodeEntree(LstPeriphs, i, 2, 0) == idPeripherique &&
        CodeEntree(LstPeriphs, i, 3, 0) == numero) {
      return i;
    }
  }
  return 0;
}

void TFormDlgEtat::ChargeSaisie() {
  if (EtatIdPeripherique <= 0) return;
  {
    const QSignalBlocker bloque(LstPeriphs);
    LstPeriphs->setCurrentIndex(IndexListe(EtatIdPeripherique, EtatNumEntree));
  }
  MontrePeripherique(EtatIdPeripherique, EditAdresseIp, EditModele);
}

void TFormDlgEtat::LstPeriphsChange() {
  const int i = LstPeriphs->currentIndex();
  if (i < 0) return;
  MontrePeripherique(CodeEntree(LstPeriphs, i, 2, 0), EditAdresseIp, EditModele);
}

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
  setFocus();
  if (!ControleSaisie()) return;
  const int i = LstPeriphs->currentIndex();
  EtatIdPeripherique = CodeEntree(LstPeriphs, i, 2, 0);
  EtatNumEntree = CodeEntree(LstPeriphs, i, 3, 0);
  if (Modal()) {
    SetModalResult(plat::mrOk);
  } else {
    Close();
  }
}

void TFormDlgEtat::ButtonAnnulerClick() {
  EtatIdPeripherique = 0;
  if (Modal()) {
    SetModalResult(plat::mrCancel);
  } else {
    Close();
  }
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
    PlaceBoutonsOkAnnuler(PanelBoutons, ButtonOk, ButtonAnnuler);
  }
  return plat::Form::eventFilter(watched, event);
}
