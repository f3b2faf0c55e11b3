// The start-up load of the settings program: the folders found or made, the INI file read
// (and written back when the window closes), the users file's clear passwords scrambled. The
// values it fills live in folders.h.
#pragma once

// Sets the start values, finds the folders beside the program and makes the missing data
// folders, converts the users file's passwords and reads the INI file; false when the
// DEVICES folder is missing (after its fatal message).
bool InitialiseRepertoires();
// Reads the look file, then the INI file's values; false (after an error box) when the INI
// file cannot be read.
bool LitFichierIni();
// Writes the language, NetIO path and window placement into the INI file.
bool EcritFichierIni();
// The machine's own address (AdresseIpPoste).
void AdresseIpLocale();
// Start-up conversion of user records whose password is still in clear (marker byte 0).
void ConvertitMotsDePasse();
