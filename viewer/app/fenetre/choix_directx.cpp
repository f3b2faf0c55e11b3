/*
 * Asks whether pictures go through DirectX or plain bitmaps and records the answer. The
 * constructor builds the question, the two buttons and the tick box, FormCreate colours and
 * centres the form, and both button handlers end in Choisit with 1 or 0. Choisit is the one place
 * that sets the mode, optionally writes it to disk and closes the form.
 */
#include "viewer/app/fenetre/choix_directx.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/controls/panel.h"
#include "suite/controls/qs_bouton.h"
#include "suite/look.h"
#include "viewer/app/fenetre/lecteur_principale.h"
#include "viewer/app/session/viewer_modes.h"

bool EcritChoixDirectX(int mode) {
  return EcritFichierOctets(CheminChoixDirectX(), plat::text::Format("%d", mode));
}

TDChoixDirectX::TDChoixDirectX(QWidget* owner) : plat::Form(owner) {
  SetCaption("Redirorurazur");
  setObjectName("DChoixDirectX");
  auto* colonne = new QVBoxLayout(this);
  LabelQuestion = new QLabel(plat::text::ToQString("Souhaitez-vous utiliser DirectX ?\r\n\r\n"
                                                   "Attention le driver de la carte graphique \r\n"
                                                   "doit \xEAtre \xE0 jour."),
                             this);
  LabelQuestion->setObjectName("LabelQuestion");
  QPalette bleu = LabelQuestion->palette();
  bleu.setColor(QPalette::WindowText, Qt::blue);
  LabelQuestion->setPalette(bleu);
  colonne->addWidget(LabelQuestion);
  auto* ligne = new QHBoxLayout;
  BoutonOui = new TQSBouton(this);
  BoutonOui->setObjectName("BoutonOui");
  BoutonOui->SetCaption("OUI");
  BoutonOui->setFixedSize(90, 30);
  BoutonNon = new TQSBouton(this);
  BoutonNon->setObjectName("BoutonNon");
  BoutonNon->SetCaption("NON");
  BoutonNon->setFixedSize(90, 30);
  AppliqueCouleursBouton(BoutonOui);
  AppliqueCouleursBouton(BoutonNon);
  BoutonOui->OnClick = [this](QWidget* s) { BoutonOuiClick(s); };
  BoutonNon->OnClick = [this](QWidget* s) { BoutonNonClick(s); };
  // "NON" at the left, "OUI" at the right.
  ligne->addWidget(BoutonNon);
  ligne->addStretch();
  ligne->addWidget(BoutonOui);
  colonne->addLayout(ligne);
  CaseNePlusDemander = new QCheckBox(plat::text::ToQString("Ne plus me poser la question"), this);
  CaseNePlusDemander->setObjectName("CaseNePlusDemander");
  colonne->addWidget(CaseNePlusDemander);
}

void TDChoixDirectX::FormCreate() {
  setAutoFillBackground(true);
  CouleurFond(this, LookCommun.LookCouleurFond);
  if (QWidget* principale = Owner()) {
    // The size has to be settled first, since the centring below uses width and height.
    adjustSize();
    move(principale->geometry().center() - QPoint(width() / 2, height() / 2));
  }
}

// The mode in memory changes whether or not the box is ticked, and a failed write is ignored, so
// the answer holds for this run in both cases. "OUI" with the box ticked sets 1 and writes "1".
void TDChoixDirectX::Choisit(int mode) {
  EtatIncrustations.ModeDirectX = static_cast<std::uint8_t>(mode);
  if (CaseNePlusDemander->isChecked()) EcritChoixDirectX(mode);
  SetModalResult(plat::mrOk);
  // Without a modal loop to end, the form is closed explicitly.
  if (!Modal()) Close();
}

void TDChoixDirectX::BoutonOuiClick(QWidget*) {
  Choisit(1);
}

void TDChoixDirectX::BoutonNonClick(QWidget*) {
  Choisit(0);
}
