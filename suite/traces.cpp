/*
 * Reports messages to the user and keeps two text files, a trace and a journal, named after the
 * program file. SignaleMessage and SignaleErreurErrno both end in SignaleMessageAnsi, which either
 * shows a box or feeds the message memo and the journal, then passes the text to the trace in both
 * cases. The trace is written only while ModeDebugZorovidi is set, whereas the journal is always
 * written and is moved to a backup once it reaches TailleMaxJournal. Each line opens and closes
 * its file, so no handle stays open between calls.
 */
#include "suite/traces.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "platform/datetime/datetime.h"
#include "platform/dialogs/messagebox.h"
#include "platform/forms/memo.h"
#include "platform/paths/paths.h"

bool ModeDebugZorovidi = false;
// Counted in thousands of bytes; zero or less turns the change of journal off.
std::int32_t TailleMaxJournal = 0;
// Both memos are optional and not owned here; a pointer must go back to null before its memo is
// destroyed.
plat::Memo* PtrMemoMessages = nullptr;
plat::Memo* PtrMemoJournal = nullptr;

namespace {

constexpr std::size_t kLongueurMaxChemin = 255;

std::string CheminProgrammeAvecExtension(const char* extension) {
  std::string chemin = plat::paths::ChangeFileExt(plat::paths::ProgramFile(), extension);
  if (chemin.size() > kLongueurMaxChemin) chemin.resize(kLongueurMaxChemin);
  return chemin;
}

// Date-time, blank, text, CR LF: the line of both the trace and the journal.
std::string Ligne(const std::string& texte) {
  return plat::dt::DateTimeToStr(plat::dt::Now()) + " " + texte + "\r\n";
}

bool Ecrit(std::FILE* fichier, const std::string& ligne) {
  return std::fwrite(ligne.data(), 1, ligne.size(), fichier) == ligne.size();
}

}  // namespace

std::string CheminTrace() {
  return CheminProgrammeAvecExtension(".txt");
}
std::string CheminJournal() {
  return CheminProgrammeAvecExtension(".log");
}
std::string CheminJournalSauvegarde() {
  return CheminProgrammeAvecExtension(".001");
}

bool EcritTraceAnsi(const std::string& texte) {
  if (!ModeDebugZorovidi) return true;
  std::FILE* fichier = std::fopen(plat::paths::Local(CheminTrace()).c_str(), "ab");
  if (fichier == nullptr) {
    std::fputs("Impossible d'ouvrir le fichier trace.\n", stderr);
    return false;
  }
  Ecrit(fichier, Ligne(texte));
  std::fclose(fichier);
  return true;
}

bool EcritTrace(const char* texte) {
  // Building a std::string from a null pointer is undefined, so the pointer versions turn null
  // into an empty text first.
  return EcritTraceAnsi(texte != nullptr ? texte : "");
}

bool EcritJournalAnsi(const std::string& texte) {
  const std::string chemin = plat::paths::Local(CheminJournal());
  std::FILE* fichier = std::fopen(chemin.c_str(), "ab");
  if (fichier == nullptr) {
    std::fputs("Cannot open input file.\n", stderr);
    return false;
  }
  bool reouvertureRatee = false;
  // In append mode the starting position is left to the C library, so the seek is needed for ftell
  // to give the size.
  std::fseek(fichier, 0, SEEK_END);
  const long taille = std::ftell(fichier);
  // The size is tested before the new line is added: with a limit of 2, a journal of 1999 bytes
  // still takes the line and one of 2000 is moved away first.
  if (TailleMaxJournal > 0 && taille >= static_cast<long>(TailleMaxJournal) * 1000) {
    // One backup generation: the full journal replaces the previous ".001". A failed delete
    // or rename is ignored and the journal goes on under its own name.
    std::fclose(fichier);
    const std::string sauvegarde = plat::paths::Local(CheminJournalSauvegarde());
    // The old backup goes first because standard C does not define what rename does when the new
    // name exists.
    std::remove(sauvegarde.c_str());
    std::rename(chemin.c_str(), sauvegarde.c_str());
    fichier = std::fopen(chemin.c_str(), "ab");
    if (fichier == nullptr) {
      std::fputs("Cannot open input file.\n", stderr);
      reouvertureRatee = true;
    }
  }
  if (!reouvertureRatee) {
    Ecrit(fichier, Ligne(texte));
    std::fclose(fichier);
  }
  // The memo gets the bare text without date, and gets it even when the journal could not be
  // reopened after the move.
  if (PtrMemoJournal != nullptr) PtrMemoJournal->AddLine(texte);
  return !reouvertureRatee;
}

bool EcritJournal(const char* texte) {
  return EcritJournalAnsi(texte != nullptr ? texte : "");
}

std::string TexteErrno(int numero) {
  // This glibc call returns null for a number it does not know.
  const char* message = strerrordesc_np(numero);
  return "(errno " + std::to_string(numero) + ": " +
         (message != nullptr ? message : "Unknown error") + "\n)";
}

void SignaleMessageAnsi(const std::string& texte, const std::string& titre, int flags,
                        bool afficheBoite) {
  if (!afficheBoite) {
    if (PtrMemoMessages != nullptr) PtrMemoMessages->AddLine(texte);
    EcritJournalAnsi(texte);
  } else {
    const unsigned style = static_cast<unsigned>(flags);
    try {
      plat::dialogs::ApplicationMessageBox(texte, titre, style);
    } catch (const std::exception&) {
      // Second way to show the box, so a failure of the first does not lose the message.
      plat::dialogs::PlainMessageBox(texte, titre, style);
    }
  }
  EcritTraceAnsi(texte + "(" + titre + ")");
}

void SignaleMessage(const char* texte, const char* titre, int flags, bool afficheBoite) {
  SignaleMessageAnsi(texte != nullptr ? texte : "", titre != nullptr ? titre : "", flags,
                     afficheBoite);
}

void SignaleErreurErrno(int numero, const char* texte, const char* titre, int flags,
                        bool afficheBoite) {
  std::string complet = texte != nullptr ? texte : "";
  // Zero means there is no system error to describe, and the text goes out alone.
  if (numero != 0) {
    try {
      // The right side is built in full before it is appended, so an exception in TexteErrno
      // leaves the text intact.
      complet += " " + TexteErrno(numero);
    } catch (const std::exception&) {
      // The report goes out without its error part.
    }
  }
  SignaleMessageAnsi(complet, titre != nullptr ? titre : "", flags, afficheBoite);
}

bool ConfirmeOuiNon(const char* texte, const char* titre) {
  const std::string t = texte != nullptr ? texte : "";
  const std::string c = titre != nullptr ? titre : "";
  int reponse;
  try {
    reponse = plat::dialogs::ApplicationMessageBox(t, c, plat::dialogs::MB_YESNO);
  } catch (const std::exception&) {
    reponse = plat::dialogs::PlainMessageBox(t, c, plat::dialogs::MB_YESNO);
  }
  // Any answer other than Yes counts as a refusal.
  return reponse == plat::dialogs::IDYES;
}
