#include "settings/pages/recorder_pages_common.h"

#include <QCheckBox>
#include <QEvent>
#include <QFileDialog>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include "platform/paths/paths.h"
#include "platform/text/cp1252.h"
#include "settings/common/controls/panel.h"
#include "settings/common/controls/qs_bouton.h"
#include "settings/common/skins.h"

using plat::text::FromQString;
using plat::text::ToQString;

TServicesPagesEnregistreur ServicesPagesEnregistreur = ServicesPagesEnregistreurParDefaut();

TServicesPagesEnregistreur ServicesPagesEnregistreurParDefaut() {
  TServicesPagesEnregistreur s;
  s.ChoisitFichier = [](QWidget* page, const std::string& filtre, std::string& choisi) {
    // "Description (*.ext)|*.ext": Qt wants the description with its pattern only.
    const std::string description = filtre.substr(0, filtre.find('|'));
    const QString fichier =
        QFileDialog::getOpenFileName(page, QString(), QString(), ToQString(description));
    if (fichier.isEmpty()) return false;
    choisi = FromQString(fichier);
    return true;
  };
  s.ChoisitRepertoire = [](QWidget* page, const std::string& depart, std::string& choisi) {
    // Qt's folder dialog offers a "new folder" button, which asks for the name.
    const QString dossier = QFileDialog::getExistingDirectory(
        page, QString(), depart.empty() ? QString() : ToQString(plat::paths::Local(depart)));
    if (dossier.isEmpty()) return false;
    choisi = FromQString(dossier);
    return true;
  };
  return s;
}

// --- Spin edit -------------------------------------------------------------------------

namespace {

constexpr int kHauteurTitre = 34;
constexpr int kHauteurBoutons = 40;
constexpr int kLargeurOk = 80;
constexpr int kHauteurOk = 25;

}  // namespace

TSpinEdit::TSpinEdit(QWidget* parent) : QSpinBox(parent) {
  // The buttons and the arrow keys still step it: only the typing goes.
  lineEdit()->setReadOnly(true);
  setMinimumWidth(72);
}

// --- Page frame ------------------------------------------------------------------------

using namespace pages_enregistreur;

TPageEnregistreurBase::TPageEnregistreurBase(QWidget* owner) : plat::Form(owner) {
  resize(770, 520);
  PanelFenetreSaisie = new TPanel(this);
  PanelFenetreSaisie->setObjectName("PanelFenetreSaisie");
  auto* colonne = new QVBoxLayout(PanelFenetreSaisie);
  colonne->setContentsMargins(0, 0, 0, 0);
  colonne->setSpacing(0);

  PanelTitre = new TPanel(PanelFenetreSaisie);
  PanelTitre->setObjectName("PanelTitre");
  PanelTitre->setFixedHeight(kHauteurTitre);
  auto* titre = new QHBoxLayout(PanelTitre);
  titre->setContentsMargins(10, 2, 10, 2);
  LabelForm = NouveauLabel(PanelTitre, "LabelForm", "");
  QFont police("Arial");
  police.setPixelSize(19);
  LabelForm->setFont(police);
  titre->addWidget(LabelForm, 1);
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

  PanelBoutons = new TPanel(PanelFenetreSaisie);
  PanelBoutons->setObjectName("PanelBoutons");
  PanelBoutons->setFixedHeight(kHauteurBoutons);
  ButtonOk = NouveauBouton(PanelBoutons, "ButtonOk", "Ok", kLargeurOk, kHauteurOk);
  ButtonCancel = NouveauBouton(PanelBoutons, "ButtonCancel", "Annuler", kLargeurOk, kHauteurOk);
  ButtonOk->hide();
  ButtonCancel->hide();
  PanelBoutons->installEventFilter(this);
  colonne->addWidget(PanelBoutons);
}

TPageEnregistreurBase::~TPageEnregistreurBase() = default;

void TPageEnregistreurBase::AppliqueSkinPage() {
  AppliqueSkinFormulaire(this, PanelTitre, LabelForm, PanelFenetreSaisie, PanelBoutons);
}

void TPageEnregistreurBase::FormShow() {
  // The whole page panel when embedded, the screen otherwise.
  if (!isWindow() && parentWidget() != nullptr) {
    setGeometry(parentWidget()->rect());
    parentWidget()->removeEventFilter(this);
    parentWidget()->installEventFilter(this);
  } else {
    setWindowState(windowState() | Qt::WindowMaximized);
  }
}

void TPageEnregistreurBase::FormClose(plat::CloseAction& action) {
  action = plat::CloseAction::Free;
}

void TPageEnregistreurBase::resizeEvent(QResizeEvent* event) {
  plat::Form::resizeEvent(event);
  PlaceFenetreSaisie(this, PanelTitre, LabelForm, PanelFenetreSaisie, PanelBoutons);
}

void TPageEnregistreurBase::PanelBoutonsResize() {
  const int l = PanelBoutons->width();
  const int haut = (PanelBoutons->height() - ButtonOk->height()) / 2;
  ButtonOk->move(l - 2 * (ButtonOk->width() + 5), haut);
  ButtonCancel->move(l - (ButtonOk->width() + 5), haut);
}

bool TPageEnregistreurBase::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize) {
    if (watched == PanelBoutons) {
      PanelBoutonsResize();
    } else if (watched == parentWidget() && !isWindow()) {
      setGeometry(parentWidget()->rect());
    }
  }
  return plat::Form::eventFilter(watched, event);
}

bool TPageEnregistreurBase::Saisie() const {
  return PanelFenetreSaisie->isEnabledTo(const_cast<TPageEnregistreurBase*>(this));
}

void TPageEnregistreurBase::MontreBoutons(bool visibles) {
  ButtonOk->setVisible(visibles);
  ButtonCancel->setVisible(visibles);
}

// --- Builders --------------------------------------------------------------------------

namespace pages_enregistreur {

std::string Texte(const QLineEdit* edit) {
  return FromQString(edit->text());
}

std::string Texte(const QLabel* label) {
  return FromQString(label->text());
}

QLabel* NouveauLabel(QWidget* parent, const char* nom, const char* texte) {
  auto* label = new QLabel(ToQString(texte), parent);
  label->setObjectName(nom);
  label->setTextFormat(Qt::PlainText);
  return label;
}

QLineEdit* NouvelEdit(QWidget* parent, const char* nom, int longueurMax) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(nom);
  edit->setMaxLength(longueurMax);
  return edit;
}

QCheckBox* NouvelleCase(QWidget* parent, const char* nom, const char* texte) {
  auto* c = new QCheckBox(ToQString(texte), parent);
  c->setObjectName(nom);
  return c;
}

QRadioButton* NouvelleRadio(QWidget* parent, const char* nom, const char* texte) {
  auto* r = new QRadioButton(ToQString(texte), parent);
  r->setObjectName(nom);
  return r;
}

TSpinEdit* NouveauSpin(QWidget* parent, const char* nom, int min, int max) {
  auto* s = new TSpinEdit(parent);
  s->setObjectName(nom);
  s->setRange(min, max);
  return s;
}

TQSBouton* NouveauBouton(QWidget* parent, const char* nom, const char* texte, int largeur,
                         int hauteur) {
  auto* b = new TQSBouton(parent);
  b->setObjectName(nom);
  b->SetCaption(texte);
  b->setFixedSize(largeur, hauteur);
  return b;
}

QGroupBox* NouveauGroupe(QWidget* parent, const char* nom, const char* titre) {
  auto* g = new QGroupBox(ToQString(titre), parent);
  g->setObjectName(nom);
  return g;
}

QGridLayout* GrilleGroupe(QGroupBox* groupe) {
  auto* g = new QGridLayout(groupe);
  g->setContentsMargins(8, 6, 8, 8);
  g->setHorizontalSpacing(8);
  g->setVerticalSpacing(5);
  g->setColumnStretch(1, 1);
  return g;
}

QWidget* Ligne(QWidget* parent, std::initializer_list<QWidget*> controles, bool etire) {
  auto* w = new QWidget(parent);
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(6);
  bool premier = true;
  for (QWidget* c : controles) {
    c->setParent(w);
    h->addWidget(c, premier && etire ? 1 : 0);
    premier = false;
  }
  if (!etire) h->addStretch(1);
  return w;
}

void AjouteLigne(QGridLayout* grille, QWidget* label, QWidget* controle) {
  const int ligne = grille->rowCount();
  if (label != nullptr) grille->addWidget(label, ligne, 0);
  grille->addWidget(controle, ligne, label != nullptr ? 1 : 0, 1, label != nullptr ? 1 : 2);
}

}  // namespace pages_enregistreur
