/*
 * Builds the always-on-top instruction window and shows a text file in it. CreeConsigne makes the
 * one instance, which is then reused: AfficheConsigne loads a file, centres the window on its
 * owner and brings it to the front. The button and the close box both end in hide(), so the memo
 * keeps its lines until the next successful load.
 */
#include "viewer/app/alarmes/consigne.h"

#include <QVBoxLayout>

#include "platform/forms/memo.h"
#include "suite/controls/panel.h"
#include "suite/controls/qs_bouton.h"
#include "suite/etat_processus.h"
#include "suite/look.h"
#include "viewer/app/fenetre/lecteur_principale.h"
#include "viewer/app/fenetre/registres_viewer.h"

TDConsigne* DConsigne = nullptr;
static const TInscriptionEtat InscriptionDConsigne{DConsigne};

TDConsigne::TDConsigne(QWidget* owner) : plat::Form(owner) {
  setObjectName("DConsigne");
  SetCaption("Consignes ");
  setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  resize(506, 343);
  auto* pile = new QVBoxLayout(this);
  pile->setContentsMargins(4, 4, 4, 4);
  Memo1 = new plat::Memo(this);
  Memo1->setObjectName("Memo1");
  Memo1->setReadOnly(true);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  pile->addWidget(Memo1, 1);
  BoutonAcquitter = new TQSBouton(this);
  BoutonAcquitter->setObjectName("BoutonAcquitter");
  BoutonAcquitter->SetCaption("Acquitter");
  BoutonAcquitter->setFixedSize(110, 32);
  // The low byte is red: 0x0000FF is pure red.
  BoutonAcquitter->SetColorFrom(0x000080);  // maroon to red
  BoutonAcquitter->SetColorTo(0x0000FF);
  BoutonAcquitter->SetFontColor(0xFFFFFF);
  BoutonAcquitter->OnClick = [this](QWidget*) { BoutonAcquitterClick(); };
  pile->addWidget(BoutonAcquitter, 0, Qt::AlignRight);
}

// Clears the global pointer with the window, so CreeConsigne can make a new one.
TDConsigne::~TDConsigne() {
  if (DConsigne == this) DConsigne = nullptr;
}

void TDConsigne::FormCreate() {
  setAutoFillBackground(true);
  CouleurFond(this, LookCommun.LookCouleurFond);
}

void TDConsigne::FormCloseQuery(bool& canClose) {
  // The window lives to the end of the program: closing it only hides it.
  canClose = false;
  hide();
}

bool TDConsigne::AfficheConsigne(const std::string& cheminLocal) {
  // The lines are replaced whole; a file that cannot be read leaves them as they were.
  if (!Memo1->LoadFromFile(cheminLocal)) return false;
  if (QWidget* principale = Owner()) {
    // Centred on the main window.
    const QRect r = principale->geometry();
    // With an owner of 1000 x 800 at (0, 0), the centre is (499, 399); a window of 506 x 343 then
    // goes to (246, 228).
    move(r.center() - QPoint(width() / 2, height() / 2));
  }
  show();
  raise();
  return true;
}

void TDConsigne::BoutonAcquitterClick() {
  hide();
}

// LecteurPrincipale must be set beforehand, as it becomes the owner. A second call does nothing.
void CreeConsigne() {
  if (DConsigne != nullptr) return;
  DConsigne = plat::NewForm<TDConsigne>(LecteurPrincipale);
}
