// The elements of a tile in one table: its picture, its title bar and the title bar's icons,
// each with the name of its controls, its picture and its place on the bar. The main window
// makes, draws and places its tiles' icons from it, its views tell the elements apart with it,
// and the mosaic places the icons again with it after each layout. A new icon is its element
// here and its row in kElementsTuile (with its drawing in the window when its picture is a new
// one); who shows it and what its click does stay with its feature.
//
// No widget and no feature: the views (viewer/app/vues/vue_tuiles.h) and the mosaic include it.
#pragma once

#include <iterator>
#include <string_view>

// The elements of a tile: its picture, its title bar and the title bar's icons (alarm marks,
// recording on and off, sound on and off, photo, pan-tilt-zoom, the overlay label).
enum class TElementTuile {
  Aucun,
  Image,
  Titre,
  Alarme,
  NoAlarme,
  Rec,
  NoRec,
  Son,
  NoSon,
  Photo,
  Ptz,
  Incrustation,
};

// What a title bar icon shows: a picture the window draws for tile 1 and copies to the other
// tiles (16 x 16), or a caption (24 x 16). Aucune: the element is no icon (the picture, the bar).
enum class TImageElement {
  Aucune,
  Alarme,              // motion and outside alarms
  AlarmeMineure,       // the lesser alarms (objects, wrong way)
  Enregistrement,      // recording
  SansEnregistrement,  // not recording
  Son,                 // the sound plays
  SansSon,             // the sound may be switched on
  Photo,
  Legende,  // the row's caption
};

struct TDescriptionElementTuile {
  TElementTuile Element;
  // The object names of the element's controls: tile n's (1..16) is Nom followed by n.
  const char* Nom;
  TImageElement Image;
  const char* Legende;  // the caption of an icon that shows one, else null
  // An icon's left edge lies this many pixels left of its title bar's right edge; 0 for what is
  // not on the bar.
  int Decalage;
};

// Every element but Aucun, in the order of the enum. The icons are made in this order: a later
// one lies above an earlier one at the same place.
inline constexpr TDescriptionElementTuile kElementsTuile[] = {
    {TElementTuile::Image, "Image", TImageElement::Aucune, nullptr, 0},
    {TElementTuile::Titre, "Titre", TImageElement::Aucune, nullptr, 0},
    {TElementTuile::Alarme, "Alarme", TImageElement::Alarme, nullptr, 38},
    {TElementTuile::NoAlarme, "NoAlarme", TImageElement::AlarmeMineure, nullptr, 38},
    {TElementTuile::Rec, "Rec", TImageElement::Enregistrement, nullptr, 22},
    {TElementTuile::NoRec, "NoRec", TImageElement::SansEnregistrement, nullptr, 22},
    {TElementTuile::Son, "Son", TImageElement::Son, nullptr, 54},
    {TElementTuile::NoSon, "NoSon", TImageElement::SansSon, nullptr, 54},
    {TElementTuile::Photo, "Photo", TImageElement::Photo, nullptr, 70},
    {TElementTuile::Ptz, "P", TImageElement::Legende, "PTZ", 94},
    {TElementTuile::Incrustation, "L", TImageElement::Legende, "Inf", 121},
};
inline constexpr int kNbElementsTuile = static_cast<int>(std::size(kElementsTuile));

// The title bar's height and its icons' (an icon is centred in the bar's height).
inline constexpr int kHauteurTitreTuile = 18;
inline constexpr int kHauteurIconeTuile = 16;

// An element's row in kElementsTuile (the index of its controls in a table of them); -1 for
// Aucun or a value outside the enum.
constexpr int IndexElementTuile(TElementTuile element) {
  const int i = static_cast<int>(element) - 1;
  return i >= 0 && i < kNbElementsTuile ? i : -1;
}

// The element whose controls are named nom followed by the tile's number; Aucun when none is.
constexpr TElementTuile ElementDuNom(std::string_view nom) {
  for (const TDescriptionElementTuile& d : kElementsTuile) {
    if (nom == d.Nom) return d.Element;
  }
  return TElementTuile::Aucun;
}

// The element is an icon of the title bar.
constexpr bool EstIconeTuile(const TDescriptionElementTuile& d) {
  return d.Image != TImageElement::Aucune;
}

namespace elements_tuile_detail {
constexpr bool RangsDansLOrdre() {
  for (int i = 0; i < kNbElementsTuile; ++i) {
    if (IndexElementTuile(kElementsTuile[i].Element) != i) return false;
  }
  return true;
}
}  // namespace elements_tuile_detail
static_assert(elements_tuile_detail::RangsDansLOrdre(),
              "kElementsTuile lists the elements in the order of TElementTuile");
