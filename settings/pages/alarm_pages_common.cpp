#include "settings/pages/alarm_pages_common.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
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

using plat::text::Format;
using plat::text::FromQString;
using plat::text::ToQString;

namespace pages_alarmes {

namespace {

constexpr int kHauteurTitre = 34;
constexpr int kHauteurBoutons = 40;
constexpr int kLargeurOk = 80;
constexpr int kHauteurOk = 25;

// Drops the character keys the edit does not accept.
class FiltreEdit : public QObject {
 public:
  FiltreEdit(QObject* parent, TFiltreTouches filtre) : QObject(parent), filtre_(filtre) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      const auto* touche = static_cast<QKeyEvent*>(event);
      if (!ToucheAcceptee(filtre_, FromQString(touche->text()))) return true;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  TFiltreTouches filtre_;
};

}  // namespace

std::string Texte(const QLineEdit* edit) {
  return FromQString(edit->text());
}

std::string Texte(const QLabel* label) {
  return FromQString(label->text());
}

std::string LigneCodee(const std::string& texte, std::int32_t code1) {
  return Format("%-*s \t%d", 100, texte.c_str(), static_cast<int>(code1));
}

std::string LigneCodee(const std::string& texte, std::int32_t code1, std::int32_t code2) {
  return Format("%-*s \t%d\t%d", 100, texte.c_str(), static_cast<int>(code1),
                static_cast<int>(code2));
}

void AjouteLigneCodee(QComboBox* liste, const std::string& ligne) {
  std::string affiche = ligne.substr(0, ligne.find('\t'));
  while (!affiche.empty() && affiche.back() == ' ') affiche.pop_back();
  liste->addItem(ToQString(affiche), ToQString(ligne));
}

std::string LigneListe(const QComboBox* liste, int index) {
  if (index < 0 || index >= liste->count()) return {};
  return FromQString(liste->itemData(index).toString());
}

std::int32_t CodeLigne(const std::string& ligne, int n) {
  return TexteVersEntier(ExtraitChamp(ligne, "\t", n));
}

bool ToucheAcceptee(TFiltreTouches filtre, const std::string& texte) {
  if (texte.empty()) return true;  // arrows, Home, End...: nothing typed
  if (texte.size() != 1) return false;
  const char c = texte[0];
  if (c == '\b' || c == '\x7f') return true;
  if ((c >= '0' && c <= '9') || c == '.') return true;
  return filtre == TFiltreTouches::ChiffresPointEtoileDiese && (c == '*' || c == '#');
}

void FiltreTouches(QLineEdit* edit, TFiltreTouches filtre) {
  edit->installEventFilter(new FiltreEdit(edit, filtre));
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
  if (longueurMax > 0) edit->setMaxLength(longueurMax);
  return edit;
}

QComboBox* NouvelleListe(QWidget* parent, const char* nom, int largeurCaracteres) {
  auto* liste = new QComboBox(parent);
  liste->setObjectName(nom);
  liste->setEditable(false);
  if (largeurCaracteres > 0) {
    liste->setMinimumContentsLength(largeurCaracteres);
    liste->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  }
  liste->setMaxVisibleItems(20);
  return liste;
}

QSpinBox* NouveauSpin(QWidget* parent, const char* nom, int mini, int maxi) {
  auto* spin = new QSpinBox(parent);
  spin->setObjectName(nom);
  spin->setRange(mini, maxi);
  spin->setMinimumWidth(80);
  // The value changes through the buttons and the arrow keys only.
  if (auto* edit = spin->findChild<QLineEdit*>()) edit->setReadOnly(true);
  return spin;
}

QCheckBox* NouvelleCase(QWidget* parent, const char* nom, const char* texte) {
  auto* c = new QCheckBox(ToQString(texte), parent);
  c->setObjectName(nom);
  return c;
}

QRadioButton* NouveauRadio(QWidget* parent, const char* nom, const char* texte) {
  auto* r = new QRadioButton(ToQString(texte), parent);
  r->setObjectName(nom);
  return r;
}

TQSBouton* NouveauBouton(QWidget* parent, const char* nom, const char* texte, int largeur,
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

TPanel* NouveauSousPanel(QWidget* parent, const char* nom, const char* nomTitre, const char* titre,
                         QLabel** labelTitre, QGridLayout** grille) {
  TPanel* p = NouveauPanel(parent, nom);
  p->SetBevelOuter(TPanel::bvNone);
  p->SetBorderStyle(TPanel::bsSingle);
  auto* colonne = new QVBoxLayout(p);
  colonne->setContentsMargins(8, 5, 8, 8);
  colonne->setSpacing(5);
  QLabel* l = NouveauLabel(p, nomTitre, titre);
  QFont gras = l->font();
  gras.setBold(true);
  l->setFont(gras);
  colonne->addWidget(l);
  auto* g = new QGridLayout;
  g->setContentsMargins(0, 0, 0, 0);
  g->setHorizontalSpacing(8);
  g->setVerticalSpacing(5);
  g->setColumnStretch(1, 1);
  g->setColumnMinimumWidth(0, 110);  // the sub-panels of one page align their controls
  colonne->addLayout(g);
  if (labelTitre != nullptr) *labelTitre = l;
  if (grille != nullptr) *grille = g;
  return p;
}

QWidget* Ligne(QWidget* parent, std::initializer_list<QWidget*> controles, bool etire) {
  auto* w = new QWidget(parent);
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(4);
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

// --- Page frame ------------------------------------------------------------------------

TPageAlarmes::TPageAlarmes(QWidget* owner, const char* nom, const char* titre) : plat::Form(owner) {
  setObjectName(nom);
  SetCaption(titre);
  QFont police("Arial");
  police.setPixelSize(12);
  setFont(police);
  resize(770, 520);

  PanelFenetreSaisie = NouveauPanel(this, "PanelFenetreSaisie");
  auto* colonne = new QVBoxLayout(PanelFenetreSaisie);
  colonne->setContentsMargins(0, 0, 0, 0);
  colonne->setSpacing(0);

  PanelTitre = NouveauPanel(PanelFenetreSaisie, "PanelTitre");
  PanelTitre->setFixedHeight(kHauteurTitre);
  auto* ligneTitre = new QHBoxLayout(PanelTitre);
  ligneTitre->setContentsMargins(10, 2, 10, 2);
  LabelForm = NouveauLabel(PanelTitre, "LabelForm", titre);
  QFont grand("Arial");
  grand.setPixelSize(19);
  LabelForm->setFont(grand);
  ligneTitre->addWidget(LabelForm, 1);
  colonne->addWidget(PanelTitre);

  ZoneSaisie = new QScrollArea(PanelFenetreSaisie);
  ZoneSaisie->setObjectName("ZoneSaisie");
  ZoneSaisie->setFrameShape(QFrame::NoFrame);
  ZoneSaisie->setWidgetResizable(true);
  PanelSaisie = new QWidget;
  PanelSaisie->setObjectName("PanelSaisie");
  PanelSaisie->setAutoFillBackground(false);
  ZoneSaisie->setWidget(PanelSaisie);
  ZoneSaisie->viewport()->setAutoFillBackground(false);
  colonne->addWidget(ZoneSaisie, 1);

  PanelBoutons = NouveauPanel(PanelFenetreSaisie, "PanelBoutons");
  PanelBoutons->setFixedHeight(kHauteurBoutons);
  ButtonOk = NouveauBouton(PanelBoutons, "ButtonOk", "Ok", kLargeurOk, kHauteurOk);
  ButtonCancel = NouveauBouton(PanelBoutons, "ButtonCancel", "Annuler", kLargeurOk, kHauteurOk);
  ButtonOk->hide();
  ButtonCancel->hide();
  PanelBoutons->installEventFilter(this);
  colonne->addWidget(PanelBoutons);
}

void TPageAlarmes::PanelBoutonsResize() {
  const int l = PanelBoutons->width();
  const int haut = (PanelBoutons->height() - ButtonOk->height()) / 2;
  ButtonOk->move(l - 2 * (ButtonOk->width() + 5), haut);
  ButtonCancel->move(l - (ButtonOk->width() + 5), haut);
}

void TPageAlarmes::FormShow() {
  // The whole page panel when embedded.
  if (!isWindow() && parentWidget() != nullptr) {
    setGeometry(parentWidget()->rect());
    parentWidget()->removeEventFilter(this);
    parentWidget()->installEventFilter(this);
  }
}

void TPageAlarmes::FormClose(plat::CloseAction& action) {
  action = plat::CloseAction::Free;
}

void TPageAlarmes::resizeEvent(QResizeEvent* event) {
  plat::Form::resizeEvent(event);
  PlaceFenetreSaisie(this, PanelTitre, LabelForm, PanelFenetreSaisie, PanelBoutons);
}

bool TPageAlarmes::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize) {
    if (watched == PanelBoutons) {
      PanelBoutonsResize();
    } else if (watched == parentWidget() && !isWindow()) {
      setGeometry(parentWidget()->rect());
    }
  }
  return plat::Form::eventFilter(watched, event);
}

bool TPageAlarmes::Saisie() const {
  return PanelFenetreSaisie->isEnabledTo(const_cast<TPageAlarmes*>(this));
}

void TPageAlarmes::MontreBoutons(bool modifie) {
  ButtonOk->setVisible(modifie);
  ButtonCancel->setVisible(modifie);
}

}  // namespace pages_alarmes
