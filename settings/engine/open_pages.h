// The settings program's open pages: for each page class the main window opens one at a
// time, the page made last and its open flag, 1 from the moment the page dispatcher made it
// to its FormDestroy. The dispatcher keeps the entry of every page kind registered with it
// (settings/window/page_dispatcher.h), so no page writes its own; the preview link and display
// step, the language pass, the tree and the dispatcher read them. An entry starts closed, as
// the program does; a test starts from a fresh object (PagesOuvertes = TPagesOuvertes{}).
// Main thread only.
#pragma once

#include <cstdint>
#include <map>

namespace plat {
class Form;
}
class TFormSkinGen;

// The key of a page class: an address of its own, known where the class is only declared.
using TClePage = const void*;
template <class T>
inline char kClePage = 0;
template <class T>
TClePage ClePage() {
  return &kClePage<T>;
}

// One page class's entry.
struct TPageOuverte {
  plat::Form* Page = nullptr;  // the page made last; null once it is gone
  std::uint8_t Ouverte = 0;    // 1 while that page exists
};

class TPagesOuvertes {
 public:
  // The entry of a page class (closed until the dispatcher makes the page).
  TPageOuverte& Entree(TClePage cle) { return pages_[cle]; }
  template <class T>
  TPageOuverte& Entree() {
    return Entree(ClePage<T>());
  }
  // Whether the page of that class is open.
  bool Ouverte(TClePage cle) const;
  template <class T>
  bool Ouverte() const {
    return Ouverte(ClePage<T>());
  }
  // The page of that class while it is open, else null.
  plat::Form* Page(TClePage cle) const;
  template <class T>
  T* Page() const {
    return static_cast<T*>(Page(ClePage<T>()));
  }
  // The dispatcher made the page: open, and the one named, until the page's FormDestroy
  // closes the entry (Ferme). A test that makes a page itself opens it the same way.
  void Ouvre(TClePage cle, plat::Form* page);
  // Closed, and the page forgotten when it is still the one named.
  void Ferme(TClePage cle, const plat::Form* page);

  // The window's own boxes, which it makes itself (settings/window): the skin editor (null
  // when none) and the about box (set while one exists; its creator keeps the only
  // reference).
  TFormSkinGen* FormSkinGen = nullptr;
  bool FormSkinGenOuverte = false;
  bool FormAProposDeOuverte = false;

 private:
  std::map<TClePage, TPageOuverte> pages_;
};

extern TPagesOuvertes PagesOuvertes;
