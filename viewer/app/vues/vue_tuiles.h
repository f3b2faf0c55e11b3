// What the features need of the main window's tiles and of their pop-up menu, as the window
// gives it (TLecteurPrincipale implements it; a test gives a fake one).
//
// A tile is known by its index 0..15. Its elements are the picture, the title bar and the
// title bar's icons (TElementTuile and their table, viewer/live/tile_elements.h); a feature
// shows or hides them, watches their mouse events and asks which element an object that sent
// an event is, without reaching the widgets themselves. Main thread only. This header knows no
// feature and no widget class.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "viewer/live/tile_elements.h"

class QAction;
class QImage;
class QObject;
class QPoint;
class QRect;
class QWidget;
class TImageTuile;

// The pictures of a map tile's icons: a camera at rest and in alarm, an input's state on and
// off, a push button's on and off.
enum class TModeleIcone { Camera, CameraAlarme, EtatOn, EtatOff, PoussoirOn, PoussoirOff };

class TVueTuiles {
 public:
  // The tile's picture (the control a display path draws into); null outside 0..15.
  virtual TImageTuile* ImageDeTuile(int tuile) const = 0;
  // Shows or hides that element of the tile (nothing outside 0..15).
  virtual void MontreElement(int tuile, TElementTuile element, bool visible) = 0;
  // The mouse events of that element of every tile go to filtre first (QObject's event
  // filter).
  virtual void SurveilleElement(TElementTuile element, QObject* filtre) = 0;
  // The element that objet is, and its tile; Aucun (tile -1) when it is no tile's element.
  virtual TElementTuile ElementDe(const QObject* objet, int& tuile) const = 0;
  // The tile's title bar takes that colour (0x00BBGGRR); its text emptied.
  virtual void CouleurTitre(int tuile, std::int32_t couleur) = 0;
  virtual void VideTitre(int tuile) = 0;
  // The tile's overlay label names the overlay family it shows ("LEO", "OMC", "AXC", "MES").
  virtual void LibelleIncrustation(int tuile, const std::string& famille) = 0;
  // The tile's frame, in which a feature lays its own controls over the picture; null
  // outside 0..15.
  virtual QWidget* CadreTuile(int tuile) const = 0;
  // Where the tile really lies on the screen, bars and frame included; false while it is
  // hidden (or outside 0..15).
  virtual bool RectangleEcranTuile(int tuile, QRect& rectangle) const = 0;
  // A pointing hand over that element of every tile (the operator may click it).
  virtual void MainSurElement(TElementTuile element) = 0;
  // The pan-tilt-zoom icon of the tile driven by the joystick stands out (bold red on white);
  // the others are plain.
  virtual void MarquePtzJoystick(int tuile, bool marque) = 0;
  // The skin's picture of that map icon, as the window read it at its creation (a null
  // picture when the skin has none).
  virtual QImage ImageSkin(TModeleIcone modele) const = 0;

  // The tiles' pop-up menu, opened at a point of the screen.
  virtual void OuvreMenuTuile(const QPoint& global) = 0;
  // Its talk entry: checked or not, its caption (code page 1252), and what choosing it does
  // (its own check mark is left as it was: the handler decides it).
  virtual bool ParlerCoche() const = 0;
  virtual void CocheParler(bool coche) = 0;
  virtual void LibelleParler(const std::string& libelle) = 0;
  virtual void QuandParler(QObject* contexte, std::function<void()> choix) = 0;
  // The talk entry may be chosen or is greyed.
  virtual void ActiveParler(bool actif) = 0;
  // Its camera choice entry: its caption (code page 1252) and what choosing it does.
  virtual void LibelleChoixCamera(const std::string& libelle) = 0;
  virtual void QuandChoixCamera(QObject* contexte, std::function<void()> choix) = 0;
  // A feature's own entry added at the menu's end (after a separator when asked), named as
  // given, with a caption in code page 1252; the menu owns it.
  virtual QAction* AjouteEntreeMenuTuile(const char* nom, const std::string& libelle,
                                         bool separateurAvant) = 0;

 protected:
  ~TVueTuiles() = default;
};
