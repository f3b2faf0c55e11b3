// Qt's own texts in a program's language: the buttons of message boxes and input dialogs, the
// file dialogs, the month and day names of the date pickers. A program whose interface is in
// one language calls this once, right after its application object exists and before it
// makes a window.
#pragma once

#include <string>

namespace plat::dialogs {

// The locale of the language ("fr", "en", "de") becomes the default one, and Qt's
// translations of it are installed when the machine has them (English needs none). False when
// a translation was wanted and could not be loaded (Qt's texts then stay English).
bool InstallQtLanguage(const std::string& language);

}  // namespace plat::dialogs
