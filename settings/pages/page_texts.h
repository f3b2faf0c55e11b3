// Texts of the language tables as the settings pages show them. The language file is
// installation content and may lack some of the ids the pages use: such an id reads as the
// page's own French text instead of an empty caption or box.
#pragma once

#include <string>

// Label n (1..400) and message n (1..150) of the current language; the built-in text when
// the table holds none for that id (empty for an id the pages do not use).
std::string LibellePage(int n);
std::string MessagePage(int n);
