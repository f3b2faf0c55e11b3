/*
 * Asks whether to use the accelerated display and records the answer. Both buttons lead to
 * Choisit, which sets ModeDirectX for the running program, writes the answer to a file if the box
 * is ticked, and closes the dialog.
 */
#include "viewer/app/choix_directx.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "settings/common/controls/qs_bouton.h"
#include "viewer/app/lecteur_principale.h"
#include "viewer/app/viewer_modes.h"

// The mode is stored as decimal text: 1 becomes the character "1", not a byte of value 1.
bool EcritChoixDirectX(int mode) {
  return EcritFichierOctets(CheminChoixDirectX(), plat::text::Format("%d", mode));
}

TDChoixDirectX::TDChoixDirectX(QWidget* owner) : plat::Form(owner) {
  SetCaption("Enregistreur Vid\xE9o");
  setObjectName("DChoixDirectX");
  auto* colonne = new QVBoxLayout(this);
  LabelQuestion = new QLabel(
      plat::text::ToQString("Voulez-vous utiliser l'affichage acc\xE9l\xE9r\xE9 (DirectX) ?"),
      this);
  LabelQuestion->setObjectName("LabelQuestion");
  colonne->addWidget(LabelQuestion);
  CaseNePlusDemander = new QCheckBox(plat::text::ToQString("Ne plus me poser la question"), this);
  CaseNePlusDemander->setObjectName("CaseNePlusDemander");
  colonne->addWidget(CaseNePlusDemander);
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
  ligne->addStretch();
  ligne->addWidget(BoutonOui);
  ligne->addWidget(BoutonNon);
  ligne->addStretch();
  colonne->addLayout(ligne);
}

// ModeDirectX is set first and does not depend on the file, so the answer holds for this run even
// without the box ticked.
void TDChoixDirectX::Choisit(int mode) {
  ModeDirectX = static_cast<std::uint8_t>(mode);
  if (CaseNePlusDemander->isChecked()) EcritChoixDirectX(mode);
  // The result ends a modal dialog; one shown without a modal loop has to be closed explicitly.
  SetModalResult(plat::mrOk);
  if (!Modal()) Close();
}

void TDChoixDirectX::BoutonOuiClick(QWidget*) {
  Choisit(1);
}

void TDChoixDirectX::BoutonNonClick(QWidget*) {
  Choisit(0);
}
