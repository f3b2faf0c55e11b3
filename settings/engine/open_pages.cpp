/*
 * Tracks which page of each class is open; opening a page also ties its destruction to the closing
 * of its entry, and the two const lookups create no entry.
 */
#include "settings/engine/open_pages.h"

#include "platform/forms/form.h"

TPagesOuvertes PagesOuvertes;

bool TPagesOuvertes::Ouverte(TClePage cle) const {
  const auto e = pages_.find(cle);
  return e != pages_.end() && e->second.Ouverte == 1;
}

plat::Form* TPagesOuvertes::Page(TClePage cle) const {
  const auto e = pages_.find(cle);
  return e != pages_.end() && e->second.Ouverte == 1 ? e->second.Page : nullptr;
}

void TPagesOuvertes::Ouvre(TClePage cle, plat::Form* page) {
  TPageOuverte& e = pages_[cle];
  e.Page = page;
  e.Ouverte = 1;
  // The page is also the connection's context, so Qt drops the connection with it.
  QObject::connect(page, &plat::Form::FormDestroyed, page, [this, cle, page] { Ferme(cle, page); });
}

void TPagesOuvertes::Ferme(TClePage cle, const plat::Form* page) {
  TPageOuverte& e = pages_[cle];
  e.Ouverte = 0;
  if (e.Page == page) e.Page = nullptr;
}
