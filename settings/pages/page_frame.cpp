/*
 * Supplies the building blocks of the settings pages: functions that create named controls, move
 * text between std::string and Qt, and store coded lines behind combo box rows, plus the common
 * page frame. CreeCadrePage builds a title band, a scrolling input area and a button band;
 * TPageSaisie wraps that frame in a form. Showing an embedded page makes it fill its parent panel
 * and watch that panel's resizes, and each resize of the page then places the frame again. The Ok
 * and cancel buttons have no layout and are moved by hand when their band is resized.
 */
#include "settings/pages/page_frame.h"

#include <QColor>
#include <QPalette>

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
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
#include "suite/controls/panel.h"
#include "suite/controls/qs_bouton.h"
#include "suite/skins.h"
#include "suite/text_helpers.h"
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
  // Without this, Qt guesses the format, and a text containing something like "<b>" would be drawn
  // as rich text.
  label->setTextFormat(Qt::PlainText);
  return label;
}

// Changes the colour for the disabled state only. The colour holds red in its low byte: 0x00C08040
// gives red 0x40, green 0x80 and blue 0xC0. A null widget is ignored.
void TexteInactifLisible(QWidget* legende, std::int32_t couleur) {
  if (legende == nullptr) return;
  QPalette palette = legende->palette();
  palette.setColor(QPalette::Disabled, QPalette::WindowText,
                   QColor(couleur & 0xFF, (couleur >> 8) & 0xFF, (couleur >> 16) & 0xFF));
  legende->setPalette(palette);
}

QLineEdit* NouvelEdit(QWidget* parent, const char* nom) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(nom);
  return edit;
}

// A limit of 0 or less leaves Qt's own maximum length in place.
QLineEdit* NouvelEdit(QWidget* parent, const char* nom, int longueurMax) {
  QLineEdit* edit = NouvelEdit(parent, nom);
  if (longueurMax > 0) edit->setMaxLength(longueurMax);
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

QComboBox* NouvelleListe(QWidget* parent, const char* nom, int largeurCaracteres, int visibles) {
  auto* c = new QComboBox(parent);
  c->setObjectName(nom);
  // Given a width in characters, the box keeps it whatever its rows contain; with 0 it follows
  // Qt's default sizing, which depends on the contents.
  if (largeurCaracteres > 0) {
    c->setMinimumContentsLength(largeurCaracteres);
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  }
  c->setMaxVisibleItems(visibles);
  return c;
}

namespace {

template <class T>
T* NouveauSpinDe(QWidget* parent, const char* nom, int mini, int maxi, int largeurMin) {
  auto* s = new T(parent);
  s->setObjectName(nom);
  s->setRange(mini, maxi);
  // A positive width replaces any minimum the spin class set in its constructor, such as the 72
  // pixels of TSpinEdit; 0 keeps it.
  if (largeurMin > 0) s->setMinimumWidth(largeurMin);
  return s;
}

}  // namespace

// Creates the box for typed numbers, where an entry above the maximum is brought down to it.
// NouveauSpinEdit creates the one stepped only by its buttons and arrow keys.
QSpinBox* NouveauSpin(QWidget* parent, const char* nom, int mini, int maxi, int largeurMin) {
  return NouveauSpinDe<TSpinSaisie>(parent, nom, mini, maxi, largeurMin);
}

TSpinEdit* NouveauSpinEdit(QWidget* parent, const char* nom, int mini, int maxi, int largeurMin) {
  return NouveauSpinDe<TSpinEdit>(parent, nom, mini, maxi, largeurMin);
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

QGroupBox* NouveauGroupe(QWidget* parent, const char* nom, const std::string& titre) {
  auto* g = new QGroupBox(ToQString(titre), parent);
  g->setObjectName(nom);
  return g;
}

void PoliceTitre(QLabel* label) {
  QFont police("Arial");
  // The size is in pixels because the title band has a fixed pixel height; a size in points would
  // vary with the screen's resolution.
  police.setPixelSize(19);
  label->setFont(police);
}

QGridLayout* GrilleGroupe(QGroupBox* groupe) {
  auto* g = new QGridLayout(groupe);
  g->setContentsMargins(8, 6, 8, 8);
  g->setHorizontalSpacing(8);
  g->setVerticalSpacing(5);
  // Column 1, where AjouteLigne puts a labelled control, takes the extra width; the labels in
  // column 0 keep their natural width.
  g->setColumnStretch(1, 1);
  return g;
}

// The controls become children of the new row, so hiding or disabling the row acts on all of them.
// With etire the first control takes the spare width; otherwise a stretch at the end packs them to
// the left. No pointer in the list may be null.
QWidget* Ligne(QWidget* parent, std::initializer_list<QWidget*> controles, bool etire,
               int espacement) {
  auto* w = new QWidget(parent);
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(espacement);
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
  // Qt counts one row even in an empty grid, so the first line goes to row 1 and row 0 stays empty
  // without taking space. A control without a label spans both columns.
  const int ligne = grille->rowCount();
  if (label != nullptr) grille->addWidget(label, ligne, 0);
  grille->addWidget(controle, ligne, label != nullptr ? 1 : 0, 1, label != nullptr ? 1 : 2);
}

void OccupePanneauPages(QWidget* page, bool maximise) {
  QWidget* panneau = page->parentWidget();
  if (!page->isWindow() && panneau != nullptr) {
    page->setGeometry(panneau->rect());
    // This runs each time the page is shown; removing the filter first keeps a single
    // registration. The filter lets the page follow later resizes of the panel.
    panneau->removeEventFilter(page);
    panneau->installEventFilter(page);
  } else if (maximise) {
    page->setWindowState(page->windowState() | Qt::WindowMaximized);
  }
}

// Right-aligns the pair with 5 pixels after each button. In a 400 by 40 panel with 80 by 25
// buttons, Ok goes to x = 400 - 170 = 230 and the other to 315, both at y = 7. Both buttons are
// taken to be as wide as Ok.
void PlaceBoutonsOkAnnuler(TPanel* panel, TQSBouton* ok, TQSBouton* annuler) {
  const int l = panel->width();
  const int haut = (panel->height() - ok->height()) / 2;
  ok->move(l - 2 * (ok->width() + 5), haut);
  annuler->move(l - (ok->width() + 5), haut);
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

void FixeTexte(QLineEdit* edit, const std::string& texte) {
  const QString q = ToQString(texte);
  // Setting the same text again would still move the cursor and lose the selection and the undo
  // history.
  if (edit->text() != q) edit->setText(q);
}

void FixeTexte(QCheckBox* c, const std::string& texte) {
  c->setText(ToQString(texte));
}

void FixeTexte(QRadioButton* c, const std::string& texte) {
  c->setText(ToQString(texte));
}

// Shows only the trimmed first field and keeps the whole line as the row's data: "Porte  \t12\t3"
// shows "Porte", and CodeEntree finds 12 in field 2 and 3 in field 3.
void AjouteEntree(QComboBox* liste, const std::string& ligne) {
  const std::string affiche = plat::text::Trim(ExtraitChamp(ligne, "\t", 1));
  liste->addItem(ToQString(affiche), ToQString(ligne));
}

void AjouteEntree(QComboBox* liste, const std::string& ligne, const std::string& affiche,
                  bool triee) {
  int position = liste->count();
  if (triee) {
    // Sorted by the line (the label comes first), capitals and small letters alike.
    for (int i = 0; i < liste->count(); ++i) {
      // Inserts before the first row that is strictly greater, so equal lines keep their order of
      // arrival. This needs a list already sorted: "Bravo" goes to position 1 between "Alpha" and
      // "delta".
      if (plat::text::CompareNoCase(LigneEntree(liste, i), ligne) > 0) {
        position = i;
        break;
      }
    }
  }
  liste->insertItem(position, ToQString(affiche), ToQString(ligne));
}

// Returns an empty line for an index outside the list, including the -1 of a combo box with
// nothing chosen.
std::string LigneEntree(const QComboBox* liste, int index) {
  if (index < 0 || index >= liste->count()) return {};
  return FromQString(liste->itemData(index).toString());
}

int CodeEntree(const QComboBox* liste, int index, int n) {
  return TexteVersEntier(ExtraitChamp(LigneEntree(liste, index), "\t", n));
}

// Limits a stored count to what its array can hold: with a capacity of 8, -3 gives 0 and 12 gives
// 8.
int Borne(int nombre, int capacite) {
  return nombre < 0 ? 0 : nombre > capacite ? capacite : nombre;
}

// A text shorter than n comes back whole; starting at position 0, substr cannot throw for being
// out of range.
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

// Paints everything black, then the colour inset by the line width, which leaves a black border.
// On the 22 by 14 shape a width of 1 leaves 20 by 12 of colour, and a width of 7 or more leaves
// none.
void TShapeLegende::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  const int t = LargeurTrait;
  p.fillRect(rect().adjusted(t, t, -t, -t), ColorToQColor(Couleur));
}

void TShapeLegende::mouseReleaseEvent(QMouseEvent*) {
  if (OnMouseUp) OnMouseUp();
}

TSpinEdit::TSpinEdit(QWidget* parent) : QSpinBox(parent) {
  // The buttons and the arrow keys still step it: only the typing goes.
  lineEdit()->setReadOnly(true);
  setMinimumWidth(72);
}

TSpinSaisie::TSpinSaisie(QWidget* parent) : QSpinBox(parent) {}

// Tells a whole number that is merely too large from text that is wrong. With a maximum of 255,
// "300" gives true, while "25", "-300" and "30a" give false. The prefix, suffix and outer spaces
// are removed first, as the edited text includes them.
bool TSpinSaisie::AuDelaDuMaximum(const QString& text) const {
  QString nombre = text;
  if (!prefix().isEmpty() && nombre.startsWith(prefix())) nombre.remove(0, prefix().size());
  if (!suffix().isEmpty() && nombre.endsWith(suffix())) nombre.chop(suffix().size());
  nombre = nombre.trimmed();
  // 18 digits always fit in a qlonglong, so the conversion below cannot overflow.
  if (nombre.isEmpty() || nombre.size() > 18) return false;
  for (const QChar c : nombre) {
    if (!c.isDigit()) return false;
  }
  bool ok = false;
  const qlonglong valeur = nombre.toLongLong(&ok);
  return ok && valeur > maximum();
}

// QSpinBox calls a number above the maximum invalid, which blocks the keystroke: typing 300 with a
// maximum of 255 would stop at 30. Answering Intermediate lets the digit in and leaves the
// correction to fixup.
QValidator::State TSpinSaisie::validate(QString& text, int& pos) const {
  const QValidator::State etat = QSpinBox::validate(text, pos);
  if (etat == QValidator::Invalid && AuDelaDuMaximum(text)) return QValidator::Intermediate;
  return etat;
}

void TSpinSaisie::fixup(QString& text) const {
  QSpinBox::fixup(text);
  // Qt calls this when the entry ends on an unacceptable text. Putting the maximum here makes 300
  // become 255 instead of returning to the previous value. The prefix and suffix are put back
  // because the text is the whole content of the edit.
  if (AuDelaDuMaximum(text)) text = prefix() + QString::number(maximum()) + suffix();
}

// Does not place PanelFenetreSaisie inside the page; the page must do so itself. LabelVoieNom
// exists only when a name is given for it, so code using it must allow for null.
TCadrePage CreeCadrePage(QWidget* page, const char* titre, const char* nomLibelle) {
  TCadrePage c;
  c.PanelFenetreSaisie = NouveauPanel(page, "PanelFenetreSaisie");
  auto* colonne = new QVBoxLayout(c.PanelFenetreSaisie);
  colonne->setContentsMargins(0, 0, 0, 0);
  colonne->setSpacing(0);

  c.PanelTitre = NouveauPanel(c.PanelFenetreSaisie, "PanelTitre");
  c.PanelTitre->setFixedHeight(kHauteurTitre);
  auto* ligneTitre = new QHBoxLayout(c.PanelTitre);
  ligneTitre->setContentsMargins(10, 2, 10, 2);
  c.LabelForm = NouveauLabel(c.PanelTitre, "LabelForm", titre);
  if (nomLibelle != nullptr) c.LabelVoieNom = NouveauLabel(c.PanelTitre, nomLibelle, "");
  QFont police("Arial");
  police.setPixelSize(19);
  c.LabelForm->setFont(police);
  if (c.LabelVoieNom != nullptr) {
    // The title label already has its own copy of the font, so only the name label turns bold.
    police.setBold(true);
    c.LabelVoieNom->setFont(police);
    ligneTitre->addWidget(c.LabelForm);
    ligneTitre->addSpacing(12);
    ligneTitre->addWidget(c.LabelVoieNom, 1);
  } else {
    ligneTitre->addWidget(c.LabelForm, 1);
  }
  colonne->addWidget(c.PanelTitre);

  c.ZoneSaisie = new QScrollArea(c.PanelFenetreSaisie);
  c.ZoneSaisie->setObjectName("ZoneSaisie");
  c.ZoneSaisie->setFrameShape(QFrame::NoFrame);
  c.ZoneSaisie->setWidgetResizable(true);
  c.PanelSaisie = new QWidget;
  c.PanelSaisie->setObjectName("PanelSaisie");
  // The scroll area takes ownership of the panel here. It also turns on the panel's background
  // filling, so that must be switched off afterwards, as done below, for the page's background to
  // show through.
  c.ZoneSaisie->setWidget(c.PanelSaisie);
  c.ZoneSaisie->viewport()->setAutoFillBackground(false);
  c.PanelSaisie->setAutoFillBackground(false);
  {
    // The light grey of the style's disabled texts vanishes on the page's grey: a control
    // a model does not offer (its check box, its label) stays readable, greyed.
    QPalette palette = c.PanelSaisie->palette();
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
      palette.setColor(QPalette::Disabled, role, QColor(0x70, 0x70, 0x70));
    }
    c.PanelSaisie->setPalette(palette);
  }
  colonne->addWidget(c.ZoneSaisie, 1);

  c.PanelBoutons = NouveauPanel(c.PanelFenetreSaisie, "PanelBoutons");
  c.PanelBoutons->setFixedHeight(kHauteurBoutons);
  c.ButtonOk = NouveauBouton(c.PanelBoutons, "ButtonOk", "Ok", kLargeurOk, kHauteurOk);
  c.ButtonCancel = NouveauBouton(c.PanelBoutons, "ButtonCancel", "Annuler", kLargeurOk, kHauteurOk);
  // Both stay hidden until MontreBoutons is told that something has changed.
  c.ButtonOk->hide();
  c.ButtonCancel->hide();
  colonne->addWidget(c.PanelBoutons);
  return c;
}

// For a page that keeps the frame without deriving from TPageSaisie; it must be called whenever
// the button band changes size.
void PlaceBoutonsPage(const TCadrePage& c) {
  PlaceBoutonsOkAnnuler(c.PanelBoutons, c.ButtonOk, c.ButtonCancel);
}

TPageSaisie::TPageSaisie(QWidget* owner) : TPageSaisie(owner, "", "LabelVoieNom", true) {
  resize(820, 560);
}

TPageSaisie::TPageSaisie(QWidget* owner, const char* titre, const char* nomLibelle, bool maximise)
    : plat::Form(owner), maximise_(maximise) {
  const TCadrePage c = CreeCadrePage(this, titre, nomLibelle);
  PanelFenetreSaisie = c.PanelFenetreSaisie;
  PanelTitre = c.PanelTitre;
  LabelForm = c.LabelForm;
  LabelVoieNom = c.LabelVoieNom;
  ZoneSaisie = c.ZoneSaisie;
  PanelSaisie = c.PanelSaisie;
  PanelBoutons = c.PanelBoutons;
  ButtonOk = c.ButtonOk;
  ButtonCancel = c.ButtonCancel;
  // Installed last, once the members that eventFilter compares and moves are set.
  PanelBoutons->installEventFilter(this);
}

// Asks whether the input panel is enabled within the page, ignoring the state of the page itself
// and its parents. A page disabled from outside therefore still counts as being in input.
bool TPageSaisie::Saisie() const {
  return PanelFenetreSaisie->isEnabledTo(const_cast<TPageSaisie*>(this));
}

void TPageSaisie::MontreBoutons(bool modifie) {
  ButtonOk->setVisible(modifie);
  ButtonCancel->setVisible(modifie);
}

QWidget* TPageSaisie::FenetrePrincipale() {
  // Without the settings window, the page's own top-level window stands in for it.
  return FormReglage != nullptr ? static_cast<QWidget*>(FormReglage) : window();
}

void TPageSaisie::PanelBoutonsResize() {
  PlaceBoutonsOkAnnuler(PanelBoutons, ButtonOk, ButtonCancel);
}

void TPageSaisie::FormShow() {
  // The whole page panel when embedded, the screen otherwise (when maximised).
  page_ui::OccupePanneauPages(this, maximise_);
}

void TPageSaisie::resizeEvent(QResizeEvent* event) {
  plat::Form::resizeEvent(event);
  PlaceFenetreSaisie(this, PanelTitre, LabelForm, PanelFenetreSaisie, PanelBoutons);
  // Runs last, when the frame's panels already have their new places.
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
  // The resize events are passed on and not consumed, so the watched panels still handle them as
  // usual.
  return plat::Form::eventFilter(watched, event);
}
