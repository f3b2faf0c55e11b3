/*
 * Gives the settings pages their texts, taking the language table first and the registered French
 * tables second. Pages register their tables, then ask for a text by number through LibellePage or
 * MessagePage, or hand AppliqueTextes a list of controls to caption. The list of registered tables
 * is shared by all pages and guarded by one lock; it holds pointers, so a registered table must
 * live as long as the program uses texts.
 */
#include "settings/pages/page_texts.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QStackedWidget>
#include <QTabWidget>
#include <cstring>
#include <mutex>

#include "platform/text/cp1252.h"
#include "suite/controls/qs_bouton.h"
#include "settings/window/language.h"

namespace {

// Pages are built and shown in the main thread, but registering from a test thread must not
// race: the list is tiny, a lock costs nothing here.
std::mutex gVerrou;
// Registration order matters: Defaut takes the first table that holds an id. Tables are added but
// never removed.
std::vector<const TTextesPage*> gTables;

// Returns the table's own pointer, still used after the lock is released, which is why the texts
// must be static. The lock is not recursive, so this must not be called with gVerrou held.
const char* Defaut(bool libelle, int n) {
  std::lock_guard<std::mutex> l(gVerrou);
  for (const TTextesPage* t : gTables) {
    const TTexteDefaut* d = libelle ? t->Libelles : t->Messages;
    const std::size_t nb = libelle ? t->NbLibelles : t->NbMessages;
    for (std::size_t i = 0; i < nb; ++i) {
      if (d[i].Id == n) return d[i].Texte;
    }
  }
  return nullptr;
}

// An entry that is present but empty counts as lacking. For example, message 120 reads
// Messages[120], the file's id 121; if that is empty, the registered tables are searched for 120,
// not 121. A negative or too large n skips the table and goes straight to that search.
std::string TexteDeTable(const std::string* table, int taille, bool libelle, int n) {
  // The pages name a text by its place in the table (0-based): the file's id n + 1.
  if (n >= 0 && n < taille && !table[n].empty()) return table[n];
  const char* d = Defaut(libelle, n);
  return d != nullptr ? d : std::string();
}

}  // namespace

void EnregistreTextesPage(const TTextesPage* textes) {
  if (textes == nullptr) return;
  std::lock_guard<std::mutex> l(gVerrou);
  for (const TTextesPage* t : gTables) {
    if (t == textes) return;
  }
  gTables.push_back(textes);
}

std::string LibellePage(int n) {
  return TexteDeTable(Libelles, kNbLibelles, true, n);
}

std::string MessagePage(int n) {
  return TexteDeTable(Messages, kNbMessages, false, n);
}

std::vector<std::string> TextesPagesEnConflit() {
  std::lock_guard<std::mutex> l(gVerrou);
  std::vector<std::string> conflits;
  for (std::size_t a = 0; a < gTables.size(); ++a) {
    // Starting at a + 1 compares each pair of tables once and never a table with itself.
    for (std::size_t b = a + 1; b < gTables.size(); ++b) {
      for (int sorte = 0; sorte < 2; ++sorte) {
        const TTextesPage& ta = *gTables[a];
        const TTextesPage& tb = *gTables[b];
        const TTexteDefaut* da = sorte == 0 ? ta.Libelles : ta.Messages;
        const TTexteDefaut* db = sorte == 0 ? tb.Libelles : tb.Messages;
        const std::size_t na = sorte == 0 ? ta.NbLibelles : ta.NbMessages;
        const std::size_t nb = sorte == 0 ? tb.NbLibelles : tb.NbMessages;
        for (std::size_t i = 0; i < na; ++i) {
          for (std::size_t j = 0; j < nb; ++j) {
            // The comparison is byte for byte, so a difference in case, spacing or accent encoding
            // is also a conflict. Two tables "a" and "b" that differ on message 17 give "M17 a /
            // b".
            if (da[i].Id == db[j].Id && std::strcmp(da[i].Texte, db[j].Texte) != 0) {
              conflits.push_back((sorte == 0 ? "L" : "M") + std::to_string(da[i].Id) + " " +
                                 ta.Module + " / " + tb.Module);
            }
          }
        }
      }
    }
  }
  return conflits;
}

// The control's own kind is tried before the tab case, so a label or group box used directly as a
// tab page changes its own text and not the tab's. A control of no handled kind is left as it is.
void FixeTexteLangue(QWidget* controle, const std::string& texte) {
  if (controle == nullptr) return;
  const QString q = plat::text::ToQString(texte);
  if (auto* l = qobject_cast<QLabel*>(controle)) {
    l->setText(q);
  } else if (auto* b = qobject_cast<QAbstractButton*>(controle)) {
    b->setText(q);
  } else if (auto* g = qobject_cast<QGroupBox*>(controle)) {
    g->setTitle(q);
  } else if (auto* t = dynamic_cast<TQSBouton*>(controle)) {
    t->SetCaption(texte);
  } else if (controle->parentWidget() != nullptr &&
             qobject_cast<QStackedWidget*>(controle->parentWidget()) != nullptr) {
    // A page of a tab control: its tab shows the text.
    if (auto* onglets = qobject_cast<QTabWidget*>(controle->parentWidget()->parentWidget())) {
      // QTabWidget keeps its pages in an inner QStackedWidget, hence the tab control is the page's
      // grandparent. indexOf gives -1 for a widget that is not one of its pages.
      const int i = onglets->indexOf(controle);
      if (i >= 0) onglets->setTabText(i, q);
    }
  }
}

void AppliqueTextes(std::initializer_list<TTexteControle> textes) {
  for (const TTexteControle& t : textes) {
    FixeTexteLangue(t.Controle, t.Message ? MessagePage(t.Numero) : LibellePage(t.Numero));
  }
}
