/*
 * Loads and saves the viewer's language, window placement and grid column widths in an INI file.
 * Every call opens the file anew and keeps nothing between calls. Standard exceptions do not leave
 * these functions: they are shown in an error box and the result is 0 instead of 1.
 */
#include "logviewer/config.h"

#include <exception>

#include "platform/dialogs/messagebox.h"
#include "platform/ini/inifile.h"
#include "platform/paths/paths.h"
#include "platform/text/format.h"

namespace logviewer {

namespace {

constexpr int kPositionMin = -4;

std::string Cle(int colonne) {
  return plat::text::Format("ColWidth%d", colonne);
}

}  // namespace

// Same path as the program, with the extension replaced, so renaming the program changes the file
// it uses.
std::string FichierIniLogViewer() {
  return plat::paths::ChangeFileExt(plat::paths::ProgramFile(), ".INI");
}

// The values passed in serve as defaults for the window fields. Each field is assigned as it is
// read, so after a failure the earlier ones are already changed and the later ones are untouched.
int ChargeConfigLogViewer(TConfigLogViewer& c, std::string& langue) {
  try {
    plat::IniFile ini(FichierIniLogViewer());
    langue = ini.ReadString("Interface", "Language", "Francais");
    c.Left = ini.ReadInteger("Resize", "Left", c.Left);
    // Applies to the default as well as to a stored value: -200 becomes -4, while -4 and above are
    // kept.
    if (c.Left < kPositionMin) c.Left = kPositionMin;
    c.Top = ini.ReadInteger("Resize", "Top", c.Top);
    if (c.Top < kPositionMin) c.Top = kPositionMin;
    c.Width = ini.ReadInteger("Resize", "Width", c.Width);
    c.Height = ini.ReadInteger("Resize", "Height", c.Height);
    c.WindowState = ini.ReadInteger("Resize", "WindowState", c.WindowState);
    return 1;
  } catch (const std::exception& e) {
    plat::dialogs::ShowErrorBox(e.what());
    return 0;
  }
}

int SauveConfigLogViewer(const TConfigLogViewer& c, const std::string& langue) {
  try {
    plat::IniFile ini(FichierIniLogViewer());
    ini.WriteString("Interface", "Language", langue);
    ini.WriteInteger("Resize", "Top", c.Top);
    ini.WriteInteger("Resize", "Left", c.Left);
    ini.WriteInteger("Resize", "Width", c.Width);
    ini.WriteInteger("Resize", "Height", c.Height);
    ini.WriteInteger("Resize", "WindowState", c.WindowState);
    return 1;
  } catch (const std::exception& e) {
    plat::dialogs::ShowErrorBox(e.what());
    return 0;
  }
}

// Columns are numbered from 1 to 7, as in their keys; element 0 is neither read nor written.
int ChargeLargeursGrille(int largeurs[8]) {
  try {
    plat::IniFile ini(FichierIniLogViewer());
    for (int i = 1; i <= 7; ++i) {
      int l = ini.ReadInteger("Grid", Cle(i), largeurs[i]);
      // Widths from 0 to 49 are raised to 50, so 30 becomes 50. Negative values pass unchanged.
      if (l >= 0 && l < 50) l = 50;
      largeurs[i] = l;
    }
    return 1;
  } catch (const std::exception& e) {
    plat::dialogs::ShowErrorBox(e.what());
    return 0;
  }
}

int SauveLargeursGrille(const int largeurs[8]) {
  try {
    plat::IniFile ini(FichierIniLogViewer());
    for (int i = 1; i <= 7; ++i) ini.WriteInteger("Grid", Cle(i), largeurs[i]);
    return 1;
  } catch (const std::exception& e) {
    plat::dialogs::ShowErrorBox(e.what());
    return 0;
  }
}

}  // namespace logviewer
