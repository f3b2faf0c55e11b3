// Journal and trace of the history viewer, and its error reporting.
#pragma once

#include <string>

namespace logviewer {

// Trace switch: off in this program.
inline constexpr bool kTraceActive = false;
// Size limit of the journal in thousands of bytes; 0 in this program, so the journal never
// rotates.
inline constexpr int kTailleMaxJournalKo = 0;

// Journal: the program file's path with ".log"; lines "%s\t%s\t%s\n" of the short date,
// the long time and the text. 1, or 0 (and a line on the standard error) when it fails.
int EcritLogLogViewer(const std::string& texte);
// Trace: the program file's path with ".txt", same lines, only while kTraceActive. 1, or 0
// when the trace cannot be opened.
int EcritTraceLogViewer(const std::string& texte);
// With afficheBoite, a message box (the plain box when the application's one cannot be
// shown); without, a journal line. In both cases a trace line "texte(titre)".
void SignaleErreurLogViewer(const std::string& texte, const std::string& titre, unsigned flags,
                            bool afficheBoite);

}  // namespace logviewer
