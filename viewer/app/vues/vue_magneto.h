// What the playback panel needs of the main window's playback commands: the place it lays its
// own controls in, and the window's buttons it places among them (the step back, the search
// steps, the film marks), as the window gives it (TLecteurPrincipale implements it; a test
// gives a fake one). Their captions, hints, clicks and states go through the buttons' view
// (vue_boutons.h); the commands are shown and sized as a part of the window (vue_parties.h).
// Main thread only. This header knows no feature and no widget class.
#pragma once

#include "viewer/app/vues/vue_boutons.h"

class QRect;
class QWidget;

class TVueCommandesMagneto {
 public:
  // The playback commands' panel: the playback panel's controls are made its children.
  virtual QWidget* CadreCommandesMagneto() const = 0;
  // One of the window's buttons moved among the playback commands (the panel becomes its
  // parent), at that place of the panel.
  virtual void PlaceBoutonCommandes(TBoutonVue bouton, const QRect& place) = 0;

 protected:
  ~TVueCommandesMagneto() = default;
};
