/*
 * Shows one camera's network values in a small form and hands them back through the program-wide
 * SaisieIpCamera. The constructor only builds the controls; FormCreate then copies
 * SaisieIpCamera.Param into the boxes, so the caller has to fill Param before the form is created.
 * Valider copies the boxes back and sets Valide, while Annuler leaves Param as it was given and
 * clears Valide. The caller therefore tests Valide before it uses Param.
 */
#include "settings/pages/ip_camera_dialog.h"

#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/controls/panel.h"
#include "suite/controls/qs_bouton.h"
#include "suite/skins.h"
#include "suite/text_helpers.h"
#include "settings/pages/page_frame.h"

using plat::text::CopyField;
using plat::text::FieldText;
using plat::text::Format;
using plat::text::FromQString;
using plat::text::ToQString;

TSaisieIpCamera SaisieIpCamera;

namespace {

// The parent owns the returned box and frees it, so callers keep a plain pointer.
QLineEdit* Boite(QWidget* parent, const char* nom, int longueur, bool lectureSeule) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(nom);
  e->setMaxLength(longueur);
  e->setReadOnly(lectureSeule);
  e->setFixedWidth(170);
  return e;
}

}  // namespace

TDParamIpCamera::TDParamIpCamera(QWidget* owner) : plat::Form(owner) {
  setObjectName("DParamIpCamera");
  SetCaption("Param\xE9trage ip d'une cam\xE9ra");
  QFont police("Arial");
  police.setPixelSize(12);
  setFont(police);
  setFixedSize(330, 250);

  auto* fond = new QVBoxLayout(this);
  fond->setContentsMargins(0, 0, 0, 0);
  PanelFond = new TPanel(this);
  PanelFond->setObjectName("PanelFond");
  fond->addWidget(PanelFond);
  auto* colonne = new QVBoxLayout(PanelFond);
  colonne->setContentsMargins(16, 14, 16, 12);
  auto* grille = new QGridLayout;
  grille->setHorizontalSpacing(12);
  grille->setVerticalSpacing(6);

  // Label and Edit hold the addresses of the form's member pointers, so that the loop below can
  // create each control and store it in its member.
  struct TLigne {
    QLabel** Label;
    const char* NomLabel;
    const char* Texte;
    QLineEdit** Edit;
    const char* NomEdit;
    int Longueur;
    bool LectureSeule;
  };
  // The order of the lines is the order on screen. A limit of 20 characters fits the 21-byte
  // fields of TParamIpCamera with their closing zero, and 5 characters hold the highest port,
  // 65535.
  const TLigne lignes[] = {
      {&LabelMac, "LabelMac", "Adresse MAC", &EditMac, "EditMac", 20, true},
      {&LabelLibelle, "LabelLibelle", "Libell\xE9", &EditLibelle, "EditLibelle", 20, true},
      {&LabelAdresseIp, "LabelAdresseIp", "Adresse ip", &EditAdresseIp, "EditAdresseIp", 20, false},
      {&LabelMasque, "LabelMasque", "Masque r\xE9seau", &EditMasque, "EditMasque", 20, true},
      {&LabelPasserelle, "LabelPasserelle", "Passerelle", &EditPasserelle, "EditPasserelle", 20,
       true},
      {&LabelPort, "LabelPort", "Port Http", &EditPort, "EditPort", 5, true},
  };
  int r = 0;
  for (const TLigne& l : lignes) {
    *l.Label = new QLabel(ToQString(l.Texte), PanelFond);
    (*l.Label)->setObjectName(l.NomLabel);
    *l.Edit = Boite(PanelFond, l.NomEdit, l.Longueur, l.LectureSeule);
    grille->addWidget(*l.Label, r, 0);
    grille->addWidget(*l.Edit, r, 1);
    ++r;
  }
  colonne->addLayout(grille);
  colonne->addStretch(1);

  auto* boutons = new QHBoxLayout;
  boutons->addStretch(1);
  BoutonOK = page_ui::NouveauBouton(PanelFond, "BoutonOK", "Valider", 90, 25);
  BoutonFermer = page_ui::NouveauBouton(PanelFond, "BoutonFermer", "Annuler", 90, 25);
  boutons->addWidget(BoutonOK);
  boutons->addSpacing(8);
  boutons->addWidget(BoutonFermer);
  colonne->addLayout(boutons);

  for (TQSBouton* b : {BoutonOK, BoutonFermer}) AppliqueSkinBouton(b);
  BoutonOK->OnClick = [this](QWidget*) { BoutonOKClick(); };
  BoutonFermer->OnClick = [this](QWidget*) { BoutonFermerClick(); };
}

TDParamIpCamera::~TDParamIpCamera() = default;

// Reads SaisieIpCamera once: a change made to it after this call does not reach the boxes.
void TDParamIpCamera::FormCreate() {
  CouleurFond(this, SkinCouleurs.FormBackgroundColor);
  PanelFond->SetColor(SkinCouleurs.PanelBackgroundColor);
  EditMac->setText(ToQString(FieldText(SaisieIpCamera.Param.Mac)));
  EditLibelle->setText(ToQString(FieldText(SaisieIpCamera.Param.Libelle)));
  EditAdresseIp->setText(ToQString(FieldText(SaisieIpCamera.Param.AdresseIp)));
  EditMasque->setText(ToQString(FieldText(SaisieIpCamera.Param.Masque)));
  EditPasserelle->setText(ToQString(FieldText(SaisieIpCamera.Param.Passerelle)));
  EditPort->setText(ToQString(Format("%d", static_cast<int>(SaisieIpCamera.Param.PortHttp))));
}

// Mac is not copied back: its box is read only and Param still holds the value the caller gave.
// The other read-only boxes return the text that FormCreate put there.
void TDParamIpCamera::BoutonOKClick() {
  CopyField(SaisieIpCamera.Param.Libelle, FromQString(EditLibelle->text()), 20);
  CopyField(SaisieIpCamera.Param.AdresseIp, FromQString(EditAdresseIp->text()), 20);
  CopyField(SaisieIpCamera.Param.Masque, FromQString(EditMasque->text()), 20);
  CopyField(SaisieIpCamera.Param.Passerelle, FromQString(EditPasserelle->text()), 20);
  SaisieIpCamera.Param.PortHttp = TexteVersEntier(FromQString(EditPort->text()));
  SaisieIpCamera.Valide = true;
  SetModalResult(plat::mrOk);
  // The modal result ends a modal display; a form shown without one has to be closed here.
  if (!Modal()) Close();
}

// Param is not written, so an address typed before Annuler is dropped with the form.
void TDParamIpCamera::BoutonFermerClick() {
  SaisieIpCamera.Valide = false;
  SetModalResult(plat::mrCancel);
  if (!Modal()) Close();
}
