// Texts of the language tables as the settings pages show them. The language file is
// installation content and may lack some of the ids the pages use: such an id reads as the
// page's own French text instead of an empty caption or box.
//
// Each page module keeps the French texts of the ids it uses in a table of its own and
// registers it (EnregistreTextesPage, idempotent) before it shows anything. One id means one
// text for every page: TextesPagesEnConflit lists the ids two tables give different texts.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

class QWidget;

struct TTexteDefaut {
  int Id;
  const char* Texte;
};

struct TTextesPage {
  const char* Module;  // for the conflict report
  const TTexteDefaut* Libelles;
  std::size_t NbLibelles;
  const TTexteDefaut* Messages;
  std::size_t NbMessages;
};

// Builds a table from two arrays of TTexteDefaut.
template <std::size_t L, std::size_t M>
constexpr TTextesPage TextesPage(const char* module, const TTexteDefaut (&libelles)[L],
                                 const TTexteDefaut (&messages)[M]) {
  return {module, libelles, L, messages, M};
}

// Adds a module's table (kept by pointer: give a static table). Registering it again does
// nothing.
void EnregistreTextesPage(const TTextesPage* textes);

// Label n (0..399) and message n (0..149) of the current language: the pages number texts by
// their place in the tables, so label n is Libelles[n], the language file's label id n + 1
// (the window's own code counts file ids and reads entry id - 1). The built-in text of the
// registered tables when the language table holds none for that place (empty for a place no
// registered page uses).
std::string LibellePage(int n);
std::string MessagePage(int n);

// "L<n>" / "M<n>" with the two modules, for every id two registered tables give different
// texts.
std::vector<std::string> TextesPagesEnConflit();

// A control and the language text it shows: label n, or message n when Message is set (the
// places LibellePage and MessagePage take).
struct TTexteControle {
  QWidget* Controle;
  int Numero;
  bool Message = false;
};
// Each control takes its text in the current language.
void AppliqueTextes(std::initializer_list<TTexteControle> textes);
// The text a control shows, whatever its kind: a label's or a button's text, a group's
// title, a gradient button's caption, a tab page's title (the tab of a page of a tab
// control).
void FixeTexteLangue(QWidget* controle, const std::string& texte);
