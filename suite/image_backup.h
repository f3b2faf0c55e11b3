// Backup of the cameras' picture files (thumbnail "<label>.bmp", reference image
// "<label>.ref", beside the record files) in the backup folder RepBackupImages, so that
// closing the settings window without saving can bring back the pictures of the last saved
// configuration. The list file "index.lst" of the backup folder names the pictures it holds,
// one a line (LF).
//
// A picture's name is always made by NomImageCamera: the label goes through the program's
// file-name cleaning (NomFichierValide), so that a separator in a label, alone or in a "..",
// can never name a file outside the data and backup folders. Names read back from the list
// go through the same cleaning before anything is copied.
#pragma once

#include <string>
#include <string_view>

// File name of a camera picture: the label, cleaned as a file name, then the extension
// (".bmp" thumbnail, ".ref" reference image). Every piece of code that creates, copies,
// renames or deletes a camera's picture builds its name here.
std::string NomImageCamera(std::string_view libelle, std::string_view extension);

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
