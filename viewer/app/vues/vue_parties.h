// What the features need of the main window's parts around and under the tiles (the left
// column with the camera tree, the option panels and the alarm panel; the button bar; the
// playback commands; the detection options; the mosaic's area), as the window gives it
// (TLecteurPrincipale implements it; a test gives a fake one). The modes and the full screen
// show and hide them. Main thread only. This header knows no feature and no widget class.
#pragma once

class QRect;

enum class TPartieVue {
  ColonneGauche,     // the tree, the option panels and the alarm panel
  Arbre,             // the camera tree
  Alarmes,           // the alarm panel (alarm list and statistics)
  BarreBoutons,      // the button bar
  CommandesMagneto,  // the playback commands, under the tiles
  Detection,         // the detection options' panel
  Mosaique,          // the mosaic's area, holding the tiles
};

class TVueParties {
 public:
  // The part is shown or hidden.
  virtual void MontrePartie(TPartieVue partie, bool visible) = 0;
  // The part takes that fixed height, in pixels (the window's layout follows).
  virtual void HauteurPartie(TPartieVue partie, int hauteur) = 0;
  // Where the part lies in the window (its geometry in the window's coordinates).
  virtual QRect RectanglePartie(TPartieVue partie) const = 0;

 protected:
  ~TVueParties() = default;
};
