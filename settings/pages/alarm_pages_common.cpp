/*
 * Builds list lines that carry numeric codes behind their text, screens typed characters, and lays
 * out the panels and frame of a group of settings pages. A line makes a round trip: LigneCodee
 * formats it, AjouteLigneCodee shows its text and stores the whole line as item data, and
 * CodeLigne splits that data to recover a code. Key presses go from an event filter on the edit to
 * ToucheAcceptee, whose answer depends only on its arguments.
 */
#include "settings/pages/alarm_pages_common.h"

#include <QComboBox>
#include <QEvent>
#include <QFont>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/controls/panel.h"
#include "suite/text_helpers.h"

using plat::text::Format;
using plat::text::FromQString;
using plat::text::ToQString;

namespace pages_alarmes {

namespace {

// Drops the character keys the edit does not accept.
class FiltreEdit : public QObject {
 public:
  FiltreEdit(QObject* parent, TFiltreTouches filtre) : QObject(parent), filtre_(filtre) {}

 protected:
  // Returning true stops the event, so a refused key never reaches the edit. Events other than key
  // presses go straight to the base class.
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

std::string LigneCodee(const std::string& texte, std::int32_t code1) {
  return Format("%-*s \t%d", 100, texte.c_str(), static_cast<int>(code1));
}

// Field 1 is the text, so the codes start at field 2: for "Porte", 7, 3, CodeLigne returns 7 for n
// = 2 and 3 for n = 3. A TAB inside the text would shift these fields.
std::string LigneCodee(const std::string& texte, std::int32_t code1, std::int32_t code2) {
  return Format("%-*s \t%d\t%d", 100, texte.c_str(), static_cast<int>(code1),
                static_cast<int>(code2));
}

void AjouteLigneCodee(QComboBox* liste, const std::string& ligne) {
  // If the line has no TAB, find returns npos and substr keeps the whole line.
  std::string affiche = ligne.substr(0, ligne.find('\t'));
  while (!affiche.empty() && affiche.back() == ' ') affiche.pop_back();
  liste->addItem(ToQString(affiche), ToQString(ligne));
}

std::int32_t CodeLigne(const std::string& ligne, int n) {
  return TexteVersEntier(ExtraitChamp(ligne, "\t", n));
}

bool ToucheAcceptee(TFiltreTouches filtre, const std::string& texte) {
  if (texte.empty()) return true;  // arrows, Home, End...: nothing typed
  // Must follow the empty test and precede the read of texte[0]: from here on exactly one byte is
  // judged.
  if (texte.size() != 1) return false;
  const char c = texte[0];
  if (c == '\b' || c == '\x7f') return true;
  if ((c >= '0' && c <= '9') || c == '.') return true;
  return filtre == TFiltreTouches::ChiffresPointEtoileDiese && (c == '*' || c == '#');
}

void FiltreTouches(QLineEdit* edit, TFiltreTouches filtre) {
  edit->installEventFilter(new FiltreEdit(edit, filtre));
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
  // Either output pointer may be null when the caller does not need that object. The grid is
  // returned empty, for the caller to fill.
  if (labelTitre != nullptr) *labelTitre = l;
  if (grille != nullptr) *grille = g;
  return p;
}

QWidget* Ligne(QWidget* parent, std::initializer_list<QWidget*> controles, bool etire) {
  return page_ui::Ligne(parent, controles, etire, 4);
}

// --- Page frame ------------------------------------------------------------------------

TPageAlarmes::TPageAlarmes(QWidget* owner, const char* nom, const char* titre)
    : TPageSaisie(owner, titre, nullptr, false) {
  setObjectName(nom);
  SetCaption(titre);
  QFont police("Arial");
  // A size in pixels, unlike one in points, does not vary with the screen's resolution setting.
  police.setPixelSize(12);
  setFont(police);
  resize(770, 520);
}

void TPageAlarmes::FormClose(plat::CloseAction& action) {
  // Closing the page frees it, so a pointer to it must not be used afterwards.
  action = plat::CloseAction::Free;
}

}  // namespace pages_alarmes
