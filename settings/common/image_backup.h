// Backup of the cameras' picture files (thumbnail "<label>.bmp", reference image
// "<label>.ref", beside the record files) in the backup folder RepBackupImages, so that
// closing the settings window without saving can bring back the pictures of the last saved
// configuration. The list file "index.lst" of the backup folder names the pictures it holds,
// one a line (LF).
//
// A label holding a path separator ('/' or '\') would name a file outside the data and
// backup folders: such a camera's pictures are not backed up, and such a name in the list is
// not restored.
#pragma once

#include <string>

// Local path of the list file.
std::string CheminListeBackupImages();

// Deletes the ".bmp", ".ref" and ".lst" files (extension in any case) of the backup folder.
void VideBackupImages();
// Empties the backup folder (created when missing) and copies into it every existing picture
// of the cameras of the table, listing each copied file.
bool SauveBackupImages();
// Copies every listed picture of the backup folder back into the data folder; a missing or
// failed one is traced and skipped.
bool RestaureBackupImages();
