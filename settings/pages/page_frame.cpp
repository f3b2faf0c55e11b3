#include "settings/pages/page_frame.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "settings/common/controls/panel.h"
#include "settings/common/controls/qs_bouton.h"
#include "settings/common/skins.h"
#include "settings/common/text_helpers.h"
#include "settings/window/reglage.h"

using plat::text::FromQString;
using plat::text::ToQString;

namespace {

constexpr int kHauteurTitre = 34;
constexpr int kHauteurBoutons = 40;
constexpr int kLargeurOk = 80;
constexpr int kHauteurOk = 25;

}  // namespace

namespace page_ui {

QLabel* NouveauLabel(QWidget* parent, const char* nom, const std::string& texte) {
  auto* label = new QLabel(ToQString(texte), parent);
  label->setObjectName(nom);
  label->setTextFormat(Qt::PlainText);
  return label;
}

QLineEdit* NouvelEdit(QWidget* parent, const char* nom) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(nom);
  return edit;
}

QCheckBox* NouvelleCase(QWidget* parent, const char* nom, const std::string& texte) {
  auto* c = new QCheckBox(ToQString(texte), parent);
  c->setObjectName(nom);
  return c;
}

QRadioButton* NouveauRadio(QWidget* parent, const char* nom, const std::string& texte) {
  auto* r = new QRadioButton(ToQString(texte), parent);
  r->setObjectName(nom);
  return r;
}

QComboBox* NouvelleListe(QWidget* parent, const char* nom) {
  auto* c = new QComboBox(parent);
  c->setObjectName(nom);
  return c;
}

QSpinBox* NouveauSpin(QWidget* parent, const char* nom, int mini, int maxi) {
  auto* s = new QSpinBox(parent);
  s->setObjectName(nom);
  s->setRange(mini, maxi);
  s->setMinimumWidth(64);
  return s;
}

TQSBouton* NouveauBouton(QWidget* parent, const char* nom, const std::string& texte, int largeur,
                         int hauteur) {
  auto* b = new TQSBouton(parent);
  b->setObjectName(nom);
  b->SetCaption(texte);
  b->setFixedSize(largeur, hauteur);
  return b;
}

TPanel* NouveauPanel(QWidget* parent, const char* nom) {
  auto* p = new TPanel(parent);
  p->setObjectName(nom);
  return p;
}

std::string Texte(const QLineEdit* edit) {
  return FromQString(edit->text());
}

std::string Texte(const QLabel* label) {
  return FromQString(label->text());
}

std::string Texte(const QCheckBox* c) {
  return FromQString(c->text());
}

std::string Texte(const QRadioButton* c) {
  return FromQString(c->text());
}

void FixeTexte(QLabel* label, const std::string& texte) {
  label->setText(ToQString(texte));
}

void FixeTexte(QCheckBox* c, const std::string& texte) {
  c->setText(ToQString(texte));
}

void FixeTexte(QRadioButton* c, const std::string& texte) {
  c->setText(ToQString(texte));
}

void AjouteEntree(QComboBox* liste, const std::string& ligne) {
  const std::string affiche = plat::text::Trim(ExtraitChamp(ligne, "\t", 1));
  liste->addItem(ToQString(affiche), ToQString(ligne));
}

std::string LigneEntree(const QComboBox* liste, int index) {
  if (index < 0 || index >= liste->count()) return {};
  return FromQString(liste->itemData(index).toString());
}

int CodeEntree(const QComboBox* liste, int index, int n) {
  return TexteVersEntier(ExtraitChamp(LigneEntree(liste, index), "\t", n));
}

std::string Debut(const std::string& texte, std::size_t n) {
  return texte.substr(0, n);
}

}  // namespace page_ui

using namespace page_ui;

TShapeLegende::TShapeLegende(QWidget* parent, const char* nom, std::int32_t couleur)
    : QWidget(parent), Couleur(couleur) {
  setObjectName(nom);
  setFixedSize(22, 14);
}

void TShapeLegende::FixeCouleur(std::int32_t couleur) {
  Couleur = couleur;
  update();
}

void TShapeLegende::FixeLargeurTrait(int largeur) {
  LargeurTrait = largeur;
  update();
}

void TShapeLegende::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  const int t = LargeurTrait;
  p.fillRect(rect().adjusted(t, t, -t, -t), ColorToQColor(Couleur));
}

void TShapeLegende::mouseReleaseEvent(QMouseEvent*) {
  if (OnMouseUp) OnMouseUp();
}

TPageSaisie::TPageSaisie(QWidget* owner) : plat::Form(owner) {
  PanelFenetreSaisie = NouveauPanel(this, "PanelFenetreSaisie");
  auto* colonne = new QVBoxLayout(PanelFenetreSaisie);
  colonne->setContentsMargins(0, 0, 0, 0);
  colonne->setSpacing(0);

  PanelTitre = NouveauPanel(PanelFenetreSaisie, "PanelTitre");
  PanelTitre->setFixedHeight(kHauteurTitre);
  auto* titre = new QHBoxLayout(PanelTitre);
  titre->setContentsMargins(10, 2, 10, 2);
  LabelForm = NouveauLabel(PanelTitre, "LabelForm", "");
  LabelVoieNom = NouveauLabel(PanelTitre, "LabelVoieNom", "");
  QFont police("Arial");
  police.setPixelSize(19);
  LabelForm->setFont(police);
  police.setBold(true);
  LabelVoieNom->setFont(police);
  titre->addWidget(LabelForm);
  titre->addSpacing(12);
  titre->addWidget(LabelVoieNom, 1);
  colonne->addWidget(PanelTitre);

  ZoneSaisie = new QScrollArea(PanelFenetreSaisie);
  ZoneSaisie->setObjectName("ZoneSaisie");
  ZoneSaisie->setFrameShape(QFrame::NoFrame);
  ZoneSaisie->setWidgetResizable(true);
  PanelSaisie = new QWidget;
  PanelSaisie->setObjectName("PanelSaisie");
  ZoneSaisie->setWidget(PanelSaisie);
  ZoneSaisie->viewport()->setAutoFillBackground(false);
  PanelSaisie->setAutoFillBackground(false);
  colonne->addWidget(ZoneSaisie, 1);

  PanelBoutons = NouveauPanel(PanelFenetreSaisie, "PanelBoutons");
  PanelBoutons->setFixedHeight(kHauteurBoutons);
  ButtonOk = NouveauBouton(PanelBoutons, "ButtonOk", "Ok", kLargeurOk, kHauteurOk);
  ButtonCancel = NouveauBouton(PanelBoutons, "ButtonCancel", "Annuler", kLargeurOk, kHauteurOk);
  ButtonOk->hide();
  ButtonCancel->hide();
  PanelBoutons->installEventFilter(this);
  colonne->addWidget(PanelBoutons);
  resize(820, 560);
}

bool TPageSaisie::Saisie() const {
  return PanelFenetreSaisie->isEnabledTo(const_cast<TPageSaisie*>(this));
}

QWidget* TPageSaisie::FenetrePrincipale() {
  return FormReglage != nullptr ? static_cast<QWidget*>(FormReglage) : window();
}

void TPageSaisie::PanelBoutonsResize() {
  const int l = PanelBoutons->width();
  const int haut = (PanelBoutons->height() - ButtonOk->height()) / 2;
  ButtonOk->move(l - 2 * (ButtonOk->width() + 5), haut);
  ButtonCancel->move(l - (ButtonOk->width() + 5), haut);
}

void TPageSaisie::FormShow() {
  // The whole page panel when embedded, the screen otherwise.
  if (!isWindow() && parentWidget() != nullptr) {
    setGeometry(parentWidget()->rect());
    parentWidget()->removeEventFilter(this);
    parentWidget()->installEventFilter(this);
  } else {
    setWindowState(windowState() | Qt::WindowMaximized);
  }
}

void TPageSaisie::resizeEvent(QResizeEvent* event) {
  plat::Form::resizeEvent(event);
  PlaceFenetreSaisie(this, PanelTitre, LabelForm, PanelFenetreSaisie, PanelBoutons);
  FormResize();
}

bool TPageSaisie::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize) {
    if (watched == PanelBoutons) {
      PanelBoutonsResize();
    } else if (watched == parentWidget() && !isWindow()) {
      setGeometry(parentWidget()->rect());
    }
  }
  return plat::Form::eventFilter(watched, event);
}
