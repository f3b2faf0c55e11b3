// The look of the main window: the colours, the background picture and the button gradients
// of the look file "redirorurazur.lck" (lines 1 to 10), applied at start and again after the
// operator changed the look in the look dialog (the hidden menu command "Modification de
// l'aspect du redirorurazur", Ctrl+Shift+F1, for a named user with the system-tools right).
#pragma once

#include <cstdint>
#include <string>

class TLecteurPrincipale;
class TQSBouton;

// A button in the look's gradient under the mouse (highlighted) or its normal gradient.
void ColoreBoutonSelection(TQSBouton* bouton, bool surbrillance);

// The colour of the text drawn on the button bar for a banner colour (0x00BBGGRR): 0x00FFFF
// for 0x3D5653, otherwise each byte c becomes 255 when 0, 2c when 1..127, 255 when 128 (a
// byte never carries into the next) and c / 2 above.
std::int32_t CouleurContraste(std::int32_t bandeau);

// A JPEG background picture of the data folder (the third character from the end of its name
// 'j' or 'J', more than 3 characters, a plain file name) is copied as a BMP of the same name
// ending in "bmp", which the look then names. The name to use afterwards: the BMP's, or the
// name unchanged when there is nothing to convert or the conversion failed.
std::string ConvertitFondJpeg(const std::string& logo);

// Reads lines 1 to 10 of the look file (a missing file keeps the values) and applies them.
void AppliqueLook(TLecteurPrincipale& f);
void Relooking1Click(TLecteurPrincipale& f);
