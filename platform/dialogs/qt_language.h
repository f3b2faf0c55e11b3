// Qt's own texts in a program's language: the buttons of message boxes and input dialogs, the
// file dialogs (with file_dialogs.h, their lists too), the month and day names of the date
// pickers. A program calls this right after its application object exists and before it
// makes a window, and again whenever its user changes the language.
#pragma once

#include <string>

namespace plat::dialogs {

// The locale of the language ("fr", "en", "de") becomes the default one, and Qt's
// translations of it are installed when the machine has them (English needs none). False when
// a translation was wanted and could not be loaded (Qt's texts then stay English).
bool InstallQtLanguage(const std::string& language);

}  // namespace plat::dialogs
