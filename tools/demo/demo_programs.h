// The programs of the suite that run from a demo installation folder: the demo's peers stay
// up as long as one of them runs, whoever started it (a viewer that started the settings
// program and ended, the history viewer it opened).
#pragma once

#include <string>
#include <vector>

namespace demo {

// The suite's programs by file name: Zorovidi, Redirorurazur, kp9_logviewer, LecteurKP9.
const std::vector<std::string>& SuitePrograms();

// Whether a process of this machine runs one of them from the folder: its executable is the
// folder's file of that name (a program replaced on disk while it runs still counts). Processes
// of other users, and ended ones not yet reaped, do not.
bool SuiteProgramRuns(const std::string& folder);

}  // namespace demo
