#include "settings/pages/page_texts.h"

#include <cstring>
#include <mutex>

#include "settings/window/language.h"

namespace {

// Pages are built and shown in the main thread, but registering from a test thread must not
// race: the list is tiny, a lock costs nothing here.
std::mutex gVerrou;
std::vector<const TTextesPage*> gTables;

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

std::string Texte(const std::string* table, int taille, bool libelle, int n) {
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
  return Texte(Libelles, kNbLibelles, true, n);
}

std::string MessagePage(int n) {
  return Texte(Messages, kNbMessages, false, n);
}

std::vector<std::string> TextesPagesEnConflit() {
  std::lock_guard<std::mutex> l(gVerrou);
  std::vector<std::string> conflits;
  for (std::size_t a = 0; a < gTables.size(); ++a) {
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
