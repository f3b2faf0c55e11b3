// The settings program's debug trace, journal and message reporting.
//
// Both files lie beside the program file and are named after it: the trace with ".txt"
// (written only in debug mode), the journal with ".log" (always written; when it reaches
// TailleMaxJournal thousand bytes it becomes the single ".001" backup). A line is the
// default date-time text, a blank, the text and CR LF. Every call opens, writes and closes
// its file. All functions run on the main thread.
#pragma once

#include <cstdint>
#include <string>

namespace plat {
class Memo;
}

// Debug trace on ("modedebug.txt" present at start); never cleared.
extern bool ModeDebugZorovidi;
// Journal size limit in thousands of bytes (1000 from start-up).
extern std::int32_t TailleMaxJournal;
// The main window's message and journal memos, empty until the main window exists.
extern plat::Memo* PtrMemoMessages;
extern plat::Memo* PtrMemoJournal;

// Paths of the trace, the journal and its backup (the program path with ".txt", ".log",
// ".001", cut to 255 characters).
std::string CheminTrace();
std::string CheminJournal();
std::string CheminJournalSauvegarde();

bool EcritTrace(const char* texte);
bool EcritTraceAnsi(const std::string& texte);
bool EcritJournal(const char* texte);
bool EcritJournalAnsi(const std::string& texte);

// "(errno N: <message>\n)".
std::string TexteErrno(int numero);

// Reports a text: with a box (modal, flags = the platform's style bits) or silently into the
// message memo and the journal; the debug trace receives every report.
void SignaleMessage(const char* texte, const char* titre, int flags, bool afficheBoite);
void SignaleMessageAnsi(const std::string& texte, const std::string& titre, int flags,
                        bool afficheBoite);
// The same with " (errno ...)" appended when numero is not 0.
void SignaleErreurErrno(int numero, const char* texte, const char* titre, int flags,
                        bool afficheBoite);

// Modal Yes/No box; true only on Yes.
bool ConfirmeOuiNon(const char* texte, const char* titre);
