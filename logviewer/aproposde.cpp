/*
 * Builds a fixed-size, frameless box of three stacked panels: a title, a grid of captions with
 * their values, and an Ok button. The constructor creates the widgets with provisional texts;
 * FormCreate then applies the skin, the texts of the current language and the program's version
 * information. FormShow centres the box on its owner. The language, skin and look come from the
 * state object passed in, which is kept by reference and must outlive the box.
 */
#include "logviewer/aproposde.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "logviewer/etat_logviewer.h"
#include "platform/text/cp1252.h"
#include "suite/controls/qs_bouton.h"
#include "suite/version/version_information.h"

namespace logviewer {

namespace {

using plat::text::ToQString;

// The parent given here owns the label and deletes it, so the form's label pointers need no
// cleanup.
QLabel* NouveauLabel(QWidget* parent, const char* nom, const std::string& texte) {
  auto* l = new QLabel(ToQString(texte), parent);
  l->setObjectName(nom);
  return l;
}

void Texte(QLabel* l, const std::string& cp1252) {
  l->setText(ToQString(cp1252));
}

}  // namespace

TFormAProposDe::TFormAProposDe(QWidget* owner, const TEtatLogViewer& etat)
    : plat::Form(owner), etat_(etat) {
  setObjectName("FormAProposDe");
  // With no window frame there is no system title bar; PanelTitre and LabelForm show the title
  // instead.
  setWindowFlag(Qt::FramelessWindowHint, true);
  SetCaption("About");
  setFixedSize(523, 292);
  QFont police("Arial");
  police.setPointSize(9);
  setFont(police);

  auto* principal = new QVBoxLayout(this);
  principal->setContentsMargins(0, 0, 0, 0);
  principal->setSpacing(0);

  PanelTitre = new TPanel(this);
  PanelTitre->setObjectName("PanelTitre");
  // The fixed heights leave the middle panel the rest of the form: 292 - 40 - 45 = 207 pixels.
  PanelTitre->setFixedHeight(40);
  auto* titre = new QHBoxLayout(PanelTitre);
  titre->setContentsMargins(12, 0, 12, 0);
  LabelForm = NouveauLabel(PanelTitre, "LabelForm", "About");
  QFont grand = LabelForm->font();
  grand.setPointSize(12);
  grand.setBold(true);
  LabelForm->setFont(grand);
  titre->addWidget(LabelForm);
  principal->addWidget(PanelTitre);

  PanelFenetreSaisie = new TPanel(this);
  PanelFenetreSaisie->setObjectName("PanelFenetreSaisie");
  auto* grille = new QGridLayout(PanelFenetreSaisie);
  grille->setContentsMargins(24, 16, 24, 16);
  grille->setHorizontalSpacing(16);
  grille->setVerticalSpacing(12);
  LabelLogiciel = NouveauLabel(PanelFenetreSaisie, "LabelLogiciel", "Description :");
  LabelNoVersion = NouveauLabel(PanelFenetreSaisie, "LabelNoVersion", "Version logicielle :");
  LabelFileVersion = NouveauLabel(PanelFenetreSaisie, "LabelFileVersion", "Version logicielle :");
  LabelOrganisation = NouveauLabel(PanelFenetreSaisie, "LabelOrganisation", "Organisation :");
  LabelNomInterne = NouveauLabel(PanelFenetreSaisie, "LabelNomInterne", "Nom interne :");
  // Hidden together with its value. Both labels still exist and keep their grid row, so FormCreate
  // can fill the value like the others.
  LabelNomInterne->setVisible(false);
  LabelInfoLogiciel = NouveauLabel(PanelFenetreSaisie, "LabelInfoLogiciel", "");
  LabelInfoNoVersion = NouveauLabel(PanelFenetreSaisie, "LabelInfoNoVersion", "");
  LabelInfoFileVersion = NouveauLabel(PanelFenetreSaisie, "LabelInfoFileVersion", "");
  LabelInfoOrganisation = NouveauLabel(PanelFenetreSaisie, "LabelInfoOrganisation", "");
  LabelInfoNomInterne = NouveauLabel(PanelFenetreSaisie, "LabelInfoNomInterne", "");
  LabelInfoNomInterne->setVisible(false);  // read, but shown no more than its caption
  // One row per pair, caption then value. The loop's bound of 5 and the stretched row 5 below, the
  // first empty one, must follow any pair added or removed.
  QLabel* rangs[][2] = {{LabelLogiciel, LabelInfoLogiciel},
                        {LabelNoVersion, LabelInfoNoVersion},
                        {LabelFileVersion, LabelInfoFileVersion},
                        {LabelOrganisation, LabelInfoOrganisation},
                        {LabelNomInterne, LabelInfoNomInterne}};
  for (int i = 0; i < 5; ++i) {
    grille->addWidget(rangs[i][0], i, 0, Qt::AlignRight);
    grille->addWidget(rangs[i][1], i, 1);
  }
  grille->setColumnStretch(1, 1);
  grille->setRowStretch(5, 1);  // the rows stay together at the top
  principal->addWidget(PanelFenetreSaisie, 1);

  PanelBoutons = new TPanel(this);
  PanelBoutons->setObjectName("PanelBoutons");
  PanelBoutons->setFixedHeight(45);
  auto* boutons = new QHBoxLayout(PanelBoutons);
  boutons->setContentsMargins(12, 0, 12, 0);
  ButtonOk = new TQSBouton(PanelBoutons);
  ButtonOk->setObjectName("ButtonOk");
  ButtonOk->setFixedSize(80, 25);
  ButtonOk->SetCaption("Ok");
  // The button is a descendant of this form, so the captured pointer is valid whenever a click
  // arrives.
  ButtonOk->OnClick = [this](QWidget*) { ButtonOkClick(); };
  boutons->addStretch(1);
  boutons->addWidget(ButtonOk);
  principal->addWidget(PanelBoutons);
}

// Each text is looked up by number, with a default wording beside it. The constructor's captions
// are replaced here, so a wording changed only there would not last.
void TFormAProposDe::FormCreate() {
  AppliqueSkinFormulaire(etat_.Skin, this, PanelTitre, LabelForm, PanelFenetreSaisie, PanelBoutons);
  const TLangueLogViewer& l = etat_.Langue;
  SetCaption(l.Libelle(249, "About"));
  // Takes the title back from the window, so the drawn title and the window's own caption stay the
  // same.
  LabelForm->setText(windowTitle());
  Texte(LabelLogiciel, l.Libelle(250, "Description :"));
  Texte(LabelNoVersion, l.Libelle(251, "Version logicielle :"));
  Texte(LabelFileVersion, l.Libelle(248, "Version logicielle :"));
  Texte(LabelInfoFileVersion, l.Libelle(248, "Version logicielle :"));
  Texte(LabelOrganisation, l.Libelle(252, "Organisation :"));
  ButtonOk->SetCaption(l.Libelle(12, "Ok"));

  const TVersionInformation version;
  Texte(LabelInfoLogiciel, version.ProductName);
  Texte(LabelInfoNoVersion, version.ProductVersion);
  Texte(LabelInfoFileVersion, version.FileVersion);
  Texte(LabelInfoOrganisation, version.CompanyName);
  Texte(LabelInfoNomInterne, version.InternalName);
  // A name in the look replaces the product name and hides the organisation row, while the version
  // rows stay. This must come after the version texts are set, or the product name would overwrite
  // it.
  if (!etat_.Look.Nom.empty()) {
    Texte(LabelInfoLogiciel, etat_.Look.Nom);
    LabelOrganisation->setVisible(false);
    LabelInfoOrganisation->setVisible(false);
  }
}

// Without an owner the position is left as it is.
void TFormAProposDe::FormShow() {
  if (QWidget* proprietaire = Owner()) {
    const QRect cadre = proprietaire->frameGeometry();
    // Half the box's size is taken off the centre. For an owner frame of 1000 x 800 at the origin,
    // the centre is (499, 399) and the box goes to (499 - 261, 399 - 146) = (238, 253).
    move(cadre.center() - QPoint(width() / 2, height() / 2));
  }
}

void TFormAProposDe::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    // Qt reports the keypad's Enter as a key of its own, so both are listed.
    case Qt::Key_Enter:
      event->accept();
      Close();
      return;
    case Qt::Key_Escape:
      // Returning here keeps the key from the base class, whose handling applies to the keys not
      // listed.
      event->accept();  // Escape leaves the box open
      return;
    default:
      plat::Form::keyPressEvent(event);
  }
}

}  // namespace logviewer
