/*
 * Builds and runs a modal box that shows version details and closes on Ok, Enter or Escape. The
 * constructor lays out three stacked panels with built-in captions and empty value labels;
 * FormCreate then applies the skin, swaps in the captions of the language file if one was read,
 * and fills the values. The look settings come last because they replace values and colours set
 * just before. PagesOuvertes.FormAProposDeOuverte is the state shared with the rest of the
 * program: raised in FormCreate, dropped in FormDestroy and again in the destructor.
 * AfficheAProposDe drives the whole life of the box.
 */
#include "settings/window/about.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <string>

#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/controls/panel.h"
#include "suite/controls/qs_bouton.h"
#include "suite/look.h"
#include "suite/records/recorder.h"
#include "suite/skins.h"
#include "settings/engine/open_pages.h"
#include "settings/window/language.h"
#include "suite/version/version_information.h"

using plat::text::ToQString;

namespace {

// Labels are numbered from 1 and the table from 0, so L(250) reads Libelles[249]. Nothing checks
// the range: n must lie between 1 and kNbLibelles.
const std::string& L(int n) {
  return Libelles[n - 1];
}

QLabel* NouveauLabel(QWidget* parent, const char* nom, const std::string& texte) {
  auto* l = new QLabel(parent);
  l->setObjectName(nom);
  l->setTextFormat(Qt::PlainText);  // version texts are shown as they are, never as markup
  l->setText(ToQString(texte));
  return l;
}

void Texte(QLabel* l, const std::string& cp1252) {
  l->setText(ToQString(cp1252));
}

}  // namespace

// The captions given here are the fallback: they stay on screen when no language file was read,
// since FormCreate replaces them only if FichierLangueLu is set.
TFormAProposDe::TFormAProposDe(QWidget* owner) : plat::Form(owner) {
  setObjectName("FormAProposDe");
  setWindowFlag(Qt::FramelessWindowHint, true);
  SetCaption("A propos de...");
  setFixedSize(523, 292);

  auto* principal = new QVBoxLayout(this);
  principal->setContentsMargins(0, 0, 0, 0);
  principal->setSpacing(0);

  PanelTitre = new TPanel(this);
  PanelTitre->setObjectName("PanelTitre");
  PanelTitre->setFixedHeight(40);
  auto* titre = new QHBoxLayout(PanelTitre);
  titre->setContentsMargins(12, 0, 12, 0);
  LabelForm = NouveauLabel(PanelTitre, "LabelForm", "About");
  QFont grand("Arial");
  grand.setPixelSize(19);
  LabelForm->setFont(grand);
  titre->addWidget(LabelForm);
  principal->addWidget(PanelTitre);

  PanelFenetreSaisie = new TPanel(this);
  PanelFenetreSaisie->setObjectName("PanelFenetreSaisie");
  auto* grille = new QGridLayout(PanelFenetreSaisie);
  grille->setContentsMargins(24, 16, 24, 16);
  grille->setHorizontalSpacing(16);
  LabelLogiciel = NouveauLabel(PanelFenetreSaisie, "LabelLogiciel", "Description :");
  LabelNoVersion = NouveauLabel(PanelFenetreSaisie, "LabelNoVersion", "Version logicielle :");
  LabelFileVersion = NouveauLabel(PanelFenetreSaisie, "LabelFileVersion", "Version logicielle :");
  LabelOrganisation = NouveauLabel(PanelFenetreSaisie, "LabelOrganisation", "Organisation :");
  LabelVersionEnregistreur =
      NouveauLabel(PanelFenetreSaisie, "LabelVersionEnregistreur", "Version enregistreur :");
  LabelInfoLogiciel = NouveauLabel(PanelFenetreSaisie, "LabelInfoLogiciel", "");
  LabelInfoNoVersion = NouveauLabel(PanelFenetreSaisie, "LabelInfoNoVersion", "");
  LabelInfoFileVersion = NouveauLabel(PanelFenetreSaisie, "LabelInfoFileVersion", "");
  LabelInfoOrganisation = NouveauLabel(PanelFenetreSaisie, "LabelInfoOrganisation", "");
  LabelInfoVersionEnregistreur =
      NouveauLabel(PanelFenetreSaisie, "LabelInfoVersionEnregistreur", "");
  Label2 = NouveauLabel(PanelFenetreSaisie, "Label2", "");
  Label2->setVisible(false);
  // Each pair is one grid row, caption then value. The loop below runs to 5, so its bound must
  // change with the number of pairs.
  QLabel* rangs[][2] = {{LabelLogiciel, LabelInfoLogiciel},
                        {LabelNoVersion, LabelInfoNoVersion},
                        {LabelFileVersion, LabelInfoFileVersion},
                        {LabelOrganisation, LabelInfoOrganisation},
                        {LabelVersionEnregistreur, LabelInfoVersionEnregistreur}};
  for (int i = 0; i < 5; ++i) {
    grille->addWidget(rangs[i][0], i, 0, Qt::AlignRight);
    grille->addWidget(rangs[i][1], i, 1);
  }
  // Spare width goes to the value column, which keeps the right-aligned captions next to their
  // values.
  grille->setColumnStretch(1, 1);
  // Only this panel stretches: between the 40-pixel title and the 45-pixel button bar it gets 292
  // - 40 - 45 = 207 pixels.
  principal->addWidget(PanelFenetreSaisie, 1);

  PanelBoutons = new TPanel(this);
  PanelBoutons->setObjectName("PanelBoutons");
  PanelBoutons->setFixedHeight(45);
  auto* boutons = new QHBoxLayout(PanelBoutons);
  boutons->setContentsMargins(12, 0, 12, 0);
  ButtonOk = new TQSBouton(PanelBoutons);
  ButtonOk->setObjectName("ButtonOk");
  ButtonOk->setFixedSize(100, 25);
  ButtonOk->SetCaption("Ok");
  ButtonOk->OnClick = [this](QWidget*) { ButtonOkClick(); };
  boutons->addStretch(1);
  boutons->addWidget(ButtonOk);
  principal->addWidget(PanelBoutons);
}

// Repeats the reset of FormDestroy, so that the flag also drops when the form is deleted by
// another path; doing it twice is harmless.
TFormAProposDe::~TFormAProposDe() {
  PagesOuvertes.FormAProposDeOuverte = false;
}

void TFormAProposDe::FormCreate() {
  PagesOuvertes.FormAProposDeOuverte = true;
  AppliqueSkinFormulaire(this, PanelTitre, LabelForm, PanelFenetreSaisie, PanelBoutons);
  if (FichierLangueLu) {
    SetCaption(L(250));
    Texte(LabelForm, L(250));
    Texte(LabelLogiciel, L(251));
    Texte(LabelNoVersion, L(252));
    Texte(LabelFileVersion, L(249));
    Texte(LabelOrganisation, L(253));
    // A caption of the box's own, read like the others (its French when the file lacks it).
    Texte(LabelVersionEnregistreur, LibelleOuFrancais(254, "Version enregistreur :"));
    ButtonOk->SetCaption(L(152));
  }

  const TVersionInformation version;
  Texte(LabelInfoLogiciel, version.ProductName);
  Texte(LabelInfoNoVersion, version.ProductVersion);
  Texte(LabelInfoFileVersion, version.FileVersion);
  Texte(LabelInfoOrganisation, version.CompanyName);
  // The stored text, bounded by its field even when the record holds no terminating zero.
  Texte(LabelInfoVersionEnregistreur,
        plat::text::FieldText(TableEnregistreurs.ParamEnregistreurs[0].VersionEnregistreur));

  // Runs after AppliqueSkinFormulaire, so the look's background colour has the last word on the
  // form and the central panel.
  CouleurFond(this, LookCommun.LookCouleurFond);
  PanelFenetreSaisie->SetColor(LookCommun.LookCouleurFond);
  // Must follow the version texts above: the look's name overwrites the ProductName already put in
  // LabelInfoLogiciel. With an empty name the version block's texts stay.
  if (!LookCommun.LookNom.empty()) {
    LabelOrganisation->setVisible(false);
    LabelInfoOrganisation->setVisible(false);
    Texte(LabelInfoLogiciel, LookCommun.LookNom);
  }
}

void TFormAProposDe::FormShow() {
  if (QWidget* proprietaire = Owner()) {
    // For an owner frame of 1000 x 700 at (0, 0), the centre is (499, 349); less half of 523 x
    // 292, that is (261, 146), the box lands at (238, 203). Without an owner the position is left
    // alone.
    const QRect cadre = proprietaire->frameGeometry();
    move(cadre.center() - QPoint(width() / 2, height() / 2));
  }
}

void TFormAProposDe::FormDestroy() {
  PagesOuvertes.FormAProposDeOuverte = false;
}

void TFormAProposDe::ButtonOkClick() {
  Close();
}

bool TFormAProposDe::FormKeyPress(char key) {
  if (key != 13 && key != 27) return false;
  Close();
  return true;
}

void TFormAProposDe::keyPressEvent(QKeyEvent* event) {
  const int k = event->key();
  // Both Enter keys map to 13 and Escape to 27; 0 marks a key that is left to the base class.
  const char key = (k == Qt::Key_Return || k == Qt::Key_Enter) ? 13 : k == Qt::Key_Escape ? 27 : 0;
  if (key != 0 && FormKeyPress(key)) {
    event->accept();
    return;
  }
  plat::Form::keyPressEvent(event);
}

void AfficheAProposDe(QWidget* owner) {
  // The pointer turns null if the form is deleted while ShowModal runs, so the test below prevents
  // a second deletion.
  QPointer<TFormAProposDe> boite = plat::NewForm<TFormAProposDe>(owner);
  boite->ShowModal();
  if (!boite.isNull()) plat::DestroyForm(boite.data());
}
