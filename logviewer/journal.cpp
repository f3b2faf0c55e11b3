/*
 * Appends dated lines to text files named after the program file, and routes errors to them.
 * SignaleErreurLogViewer chooses between a message box and the journal, then hands the text to the
 * trace, which returns at once while its switch is off. Each write opens, appends and closes its
 * file, so no handle is kept between calls.
 */
#include "logviewer/journal.h"

#include <cstdio>

#include "platform/datetime/datetime.h"
#include "platform/dialogs/messagebox.h"
#include "platform/paths/paths.h"

namespace logviewer {

namespace {

std::string Ligne(const std::string& texte) {
  // One clock reading serves both fields, so a line written at midnight cannot pair one day's date
  // with the next day's time.
  const plat::dt::TDateTime maintenant = plat::dt::Now();
  return plat::dt::FormatDateTime("dd/mm/yyyy", maintenant) + "\t" +
         plat::dt::FormatDateTime("hh:nn:ss", maintenant) + "\t" + texte + "\n";
}

bool Ecrit(std::FILE* f, const std::string& ligne) {
  return std::fwrite(ligne.data(), 1, ligne.size(), f) == ligne.size();
}

}  // namespace

int EcritLogLogViewer(const std::string& texte) {
  namespace paths = plat::paths;
  const std::string chemin = paths::ChangeFileExt(paths::ProgramFile(), ".log");
  std::FILE* f = std::fopen(paths::Local(chemin).c_str(), "ab");
  if (f == nullptr) {
    std::fputs("Cannot open input file.\n", stderr);
    return 0;
  }
  // A limit of 0 skips the size test; a limit of 5 would rotate the journal at 5000 bytes.
  if (kTailleMaxJournalKo > 0 && std::ftell(f) >= static_cast<long>(kTailleMaxJournalKo) * 1000) {
    std::fclose(f);
    const std::string ancien = paths::ChangeFileExt(paths::ProgramFile(), ".001");
    // The previous ".001" is deleted first to free the name, so one old journal at most is kept.
    paths::DeleteFile(ancien);
    paths::RenameFile(chemin, ancien);
    f = std::fopen(paths::Local(chemin).c_str(), "ab");
    if (f == nullptr) {
      std::fputs("Cannot open input file.\n", stderr);
      return 0;
    }
  }
  const bool ok = Ecrit(f, Ligne(texte));
  // fclose comes first in the test, so the file is closed even after a short write, and buffered
  // bytes that fail at closing also give 0.
  return (std::fclose(f) == 0 && ok) ? 1 : 0;
}

int EcritTraceLogViewer(const std::string& texte) {
  if (!kTraceActive) return 1;
  namespace paths = plat::paths;
  const std::string chemin = paths::ChangeFileExt(paths::ProgramFile(), ".txt");
  std::FILE* f = std::fopen(paths::Local(chemin).c_str(), "ab");
  if (f == nullptr) {
    std::fputs("Impossible d'ouvrir le fichier trace.\n", stderr);
    return 0;
  }
  Ecrit(f, Ligne(texte));
  std::fclose(f);
  return 1;
}

void SignaleErreurLogViewer(const std::string& texte, const std::string& titre, unsigned flags,
                            bool afficheBoite) {
  if (afficheBoite) {
    plat::dialogs::ShowMessage(texte, titre, flags);
  } else {
    EcritLogLogViewer(texte);
  }
  EcritTraceLogViewer(texte + "(" + titre + ")");
}

}  // namespace logviewer
