// Deferred folder actions: the folder operations that deleting a camera or changing its
// storage folder calls for ("RemoveDir\t<folder>", "RenameDir\t<old>\t<new>", one a line,
// LF) are left as text for the recording service, which owns the recordings. Lines go to a
// pending list ("~filemanager.txt"); saving the configuration commits it to the list the
// service reads ("filemanager.txt"); at start and after a send the pending list is rebuilt
// from the committed one. Both files lie in the data folder.
//
// Rebuild and commit drop every "RemoveDir" line (verb in any case) whose folder is, exactly,
// the storage folder of a camera of the current table: that folder is in use again.
#pragma once

#include <string>

// Local paths of the pending and the committed list.
std::string CheminActionsDiffereesTemp();
std::string CheminActionsDifferees();

// Appends the line and LF to the pending list (created when missing).
bool AjouteActionDifferee(const std::string& ligne);
// Deletes the pending list (a missing file is no error).
void SupprimeActionsDiffereesTemp();
// Rebuilds the pending list from the committed one; without a committed list none is left.
bool RestaureActionsDifferees();
// Replaces the committed list with the pending one (filtered) and deletes the pending list;
// without a pending list the committed list is left as it is.
bool ValideActionsDifferees();
