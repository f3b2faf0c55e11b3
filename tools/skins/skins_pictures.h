// The pictures of the viewer's Skins folder, drawn by the suite itself: plain pictograms on a
// dark slate ground, without text (so that every machine draws the same pixels).
//
//   logo.bmp         the tile's default picture: an empty tile, a minute that cannot be had
//   load.jpg         a remote playback minute is being asked for
//   badstream.jpg    the live decoder met a stream it cannot follow
//   noconnect.jpg    a live camera is being connected
//   dejaconnect.jpg  over a slow link, the camera is already shown on another tile
//   defaut.jpg       the recorder reports a fault of the camera
//
// The map icons (ModeleEtor*, ModelPoussoir*, camera_*.bmp) are not among them: the viewer
// draws its own, with a transparent ground that a picture file could not keep.
#pragma once

#include <QImage>
#include <string>
#include <vector>

namespace skins {

// The file names, in the order above.
std::vector<std::string> PictureNames();
// The picture of a file name (null for a name that is not one of them), 640 x 480.
QImage DrawPicture(const std::string& name);
// Writes every picture into folder (made when missing): BMP for ".bmp", JPEG for ".jpg".
// A file already there is kept, unless replace is set. False, with the reason, when a
// picture could not be written.
bool WritePictures(const std::string& folder, bool replace, std::string& error);

}  // namespace skins
