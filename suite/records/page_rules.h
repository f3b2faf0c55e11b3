// What a settings page rule decided about one edit of a record, and the box the page shows
// for it. The rules themselves live with their record kinds (holiday dates, map icons,
// register and camera limits, scheduled outputs, screen cells); the pages call them and show
// the box, so the rules are reachable without any window.
#pragma once

#include <string>

template <typename R>
struct TVerdict {
  R Resultat{};
  // Text of the box the page shows (code page 1252, exact); empty when the page shows none or
  // when the text is one of the page's language-file messages (the result tells which).
  std::string Texte;
  // Caption of that box; empty when the page takes its caption from its language file.
  std::string Titre;
};

// Resultat: the edit is accepted.
using TVerdictSaisie = TVerdict<bool>;
