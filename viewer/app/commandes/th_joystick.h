// Joystick control: one thread polls the joystick attached to the operator's PC and turns the
// stick into continuous moves and stops, the throttle into zooms, and the buttons into presets,
// the choice of the tile it drives, the one-camera view and the recording command, for the
// pan-tilt-zoom cameras shown on the tiles. It works only while the main window's check box
// "cbFlagGestionJoystick" has set GestionJoystick; the label "P%d" of the tile it drives is
// highlighted.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/joystick/joystick.h"
#include "platform/thread/thread.h"
#include "suite/requis.h"
#include "viewer/core/delais_viewer.h"
#include "viewer/live/tile_set.h"

class QWidget;
class TJeuVoies;
class TVueOptions;
class TVueTuiles;
struct TModeleSites;

// The check box's flag that lets the thread work is EtatJoystick.GestionJoystick
// (viewer/app/commandes/commandes_camera.h).

// The tiles-changed notice's listener for the thread (main thread): live, a layout applied or a
// tile's camera taken off sets the tile set's MosaiqueModifiee; the thread, seeing it, lists its
// tiles again.
void SuitTuilesJoystick(TTuiles& tuiles, const TChangementTuiles& changement);

// Axis value -50..+50 of a position (0 in the dead zone of magnitude below 5).
std::int32_t ValeurAxe(std::uint32_t position, std::uint32_t minimum, std::uint32_t maximum);
// Zone value of an axis value (+-40 fast, +-20 slow, 0); rapide tells a fast move.
std::int32_t ZoneAxe(std::int32_t valeur, bool& rapide);

// What the thread reaches outside the channel records (each runs on the main thread), given
// by the start-up that makes the thread.
struct TModulesJoystick {
  TRequis<void(int tuile)> BasculeUneCamera;  // button 9: one-camera view of the tile and back
};

// The thread reads the channel set, the tile set's flag and the site model it is handed.
class TH_Joystick : public plat::Thread {
 public:
  TH_Joystick(bool suspendu, TJeuVoies& voies, TTuiles& tuiles, const TModeleSites& sites,
              TModulesJoystick modules, const DelaisJoystick& delais);
  ~TH_Joystick() override;

  std::atomic<bool> Connecte{false};
  std::uint32_t IdJoystick = 0;
  std::int32_t TuilesJoystick[16] = {};
  std::int32_t NbTuiles = 0;
  std::int32_t IndexTuile = 0;
  bool EnMouvement[16] = {};
  bool MouvementRapide[16] = {};

  std::int32_t CherchePeripheriqueJoystick();
  void ListeTuilesJoystick();
  void TuileJoystickPrecedente();
  void TuileJoystickSuivante();
  void PresetJoystick(int bouton);
  // The tile the joystick drives, -1 with an empty list (readable from the main thread).
  std::int32_t TuileJoystick() const { return tuile_; }

 protected:
  void Execute() override;

 private:
  using Horloge = std::int64_t;
  static Horloge Maintenant();
  void Marque();
  void CorrigeIndex();
  void Bouton(int bouton, std::int32_t tuile);
  void Mouvement(std::int32_t tuile, std::int32_t x, std::int32_t y);

  TJeuVoies& voies_;
  TTuiles& tuiles_;
  const TModeleSites& sites_;
  const TModulesJoystick modules_;
  const DelaisJoystick delais_;
  plat::joy::JOYCAPS caps_{};
  plat::joy::JOYINFOEX info_{};
  std::uint32_t boutonsPrecedents_ = 0;
  Horloge dernierMouvement_ = 0;
  Horloge dernierZoom_[2] = {0, 0};
  bool zoomFait_[2] = {false, false};
  bool mouvementFait_ = false;
  std::atomic<std::int32_t> tuile_{-1};
};

// Main window: the labels "P%d", the joystick's one bold red on white when connected.
void MarqueTuilesJoystick(TVueTuiles& tuiles, std::int32_t tuile, bool connecte);
// Recording off when the tile records and no manual stop is pending, else on.
void BasculeEnregistrementJoystick(TJeuVoies& voies, const TModeleSites& sites, std::int32_t tuile);
// The check box "cbFlagGestionJoystick" of the main window (made when the window has none).
void InstalleJoystickFenetre(QWidget& fenetre, TVueOptions& options);
// First connection: without any pan-tilt-zoom camera in the camera files the box is unchecked
// and hidden and GestionJoystick cleared.
void OffreJoystick(const TModeleSites& sites, QWidget& fenetre);
