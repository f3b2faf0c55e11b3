// The snapshot of a tile: the picture of the selected tile saved as a JPEG file, from the
// tile's pop-up menu ("Photo", the live picture, named after the camera and the time) and from
// the playback panel's photo button (the picture at the playback cursor, with a history line).
// The file name is asked each time: in an input box when the recorder record fixes the export
// folder, else in a save dialog opening on the program folder; a name that does not end in
// ".jpg" (any case) gets it.
#pragma once

#include <QImage>
#include <string>

class TLecteurPrincipale;
struct TDialoguesPhoto;

// The program's dialogs of the file name (the window's module Photo, given by the start-up).
TDialoguesPhoto DialoguesPhoto();

// ".jpg" appended unless the path has at least 5 characters and ends in '.' and j, p, g in
// either case.
std::string AvecExtensionJpg(const std::string& chemin);
// "%.30s %.40s.jpg" of a camera name and the date-time "dd-mm-yyyy hh-nn-ss".
std::string NomPhotoLive(const std::string& camera, double maintenant);

// Saves the selected tile's picture (SelectionTuile.TuileSelectionnee): nothing when the tile, its
// picture control or its picture is missing. With the history flag, the playback line is written.
// "La photo est enregistr\xE9e" once the file is written. True when written.
bool EnregistrePhoto(TLecteurPrincipale& f, const std::string& nomDefaut, bool historique);
// The live snapshot of a tile, for a session allowed to take photos of its camera.
void EnregistrePhotoLive(TLecteurPrincipale& f, int tuile);
// The playback panel's photo button: the picture at the cursor.
void BoutonPhotoClick(TLecteurPrincipale& f);
