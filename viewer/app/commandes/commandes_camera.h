// Camera commands from the main window: the tile icons that start or stop the recorder's
// recording of a camera ("Rec%d" / "NoRec%d"), save a picture ("Photo%d") and open the
// pan-tilt-zoom window ("P%d"), the single click on a tile picture that centres the camera on
// the clicked point, and the mouse wheel that zooms. None talks to the recorder: each queues
// its command in the tile's channel record, which the channel's transport thread sends.
//
// The handlers share the per-camera right check and write the history lines of the commands.
// Everything here runs on the main thread; the joystick thread only raises the zoom request
// that TimerZoom takes up.
#pragma once

#include <QObject>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <string>

#include "viewer/app/commandes/bmp_jpeg.h"
#include "viewer/core/delais_viewer.h"
#include "viewer/core/sous_verrou.h"

class QLabel;
class QWidget;
class TImageTuile;
class TJeuVoies;
class TVueTuiles;
struct TModeleSites;
struct TModulesFenetrePrincipale;
struct TProprietaires;

// ---- The selected tile and the pan-tilt-zoom window's tile ---------------------------------

struct TClicTuile {
  std::int32_t x = 0, y = 0;  // in the tile picture's pixels
};
// What the operator's pointer chose, as the program starts with it. The one object is
// `SelectionTuile` (SelectionTuile.TuileSelectionnee...); a test starts from a fresh one.
struct TSelectionTuile {
  // The tile the operator last clicked or pressed (-1: none). The pan-tilt-zoom click, the
  // photo, the talk menu, the joystick's zoom and the motion-display choice act on it.
  std::int32_t TuileSelectionnee = -1;
  TClicTuile ClicTuile;
  std::uint8_t AnnuleClicPtz = 0;       // a double-click cancels the pending click move
  std::int32_t VoiePtz = -1;            // the tile (channel) the pan-tilt-zoom window drives
  std::uint8_t FenetrePtzOuverte = 0;   // the window is open
  std::uint8_t DroitDefinirPreset = 0;  // the user may store presets
};
extern TSelectionTuile SelectionTuile;

// What the joystick thread shares with the main thread, as the program starts with it. The
// one object is `EtatJoystick`; a test starts from a fresh one (EtatJoystick = TEtatJoystick{}).
struct TEtatJoystick {
  // The main window's check box "cbFlagGestionJoystick" is ticked: the joystick thread polls.
  std::atomic<std::uint8_t> GestionJoystick{0};
  // Zoom direction (0 out, 1 in), of the wheel or the joystick, and the joystick's zoom
  // request for TimerZoom.
  std::atomic<std::int32_t> SensZoom{0};
  std::atomic<std::uint8_t> ZoomJoystickDemande{0};

  TEtatJoystick() = default;
  TEtatJoystick(const TEtatJoystick&) = delete;
  // Each value is copied alone (a test's fresh start, no thread running).
  TEtatJoystick& operator=(const TEtatJoystick& autre) {
    GestionJoystick = autre.GestionJoystick.load();
    SensZoom = autre.SensZoom.load();
    ZoomJoystickDemande = autre.ZoomJoystickDemande.load();
    return *this;
  }
};
extern TEtatJoystick EtatJoystick;

// ---- Rights and helpers ------------------------------------------------------------------

// Bytes of a per-camera right entry.
inline constexpr int kDroitPtz = 6;
inline constexpr int kDroitEnregistrement = 8;  // recording command and photo
inline constexpr int kDroitPresets = 9;         // definition of presets

// The logged-in user's right of that byte on the channel's camera: every right for an
// anonymous connection; none for a camera without an entry.
bool DroitCameraVoie(TJeuVoies& voies, const TModeleSites& sites, int voie, int octet);

// NomCameraVoie, the channel's camera name: viewer/core/sous_verrou.h.

// Height and width in pixels of the tile's picture control ("Image%d" of the channel's display
// slot + 1): 0, or -1 for a tile outside the layout or a control that does not exist.
std::int32_t TailleImageTuile(TJeuVoies& voies, const TModeleSites& sites, std::int32_t tuile,
                              std::int32_t& hauteur, std::int32_t& largeur);

// ConvertitBmpEnJpeg, the BMP to JPEG conversion of the photos: bmp_jpeg.h.

// ---- Commands ------------------------------------------------------------------------------
// Each acts on the channel set and the site model it is handed.

// Recording start (debut) or stop of the tile's camera; history "Commande d'enregistrement".
void CommandeEnregistrement(TJeuVoies& voies, const TModeleSites& sites, std::int32_t tuile,
                            bool debut);
// Saves the tile's picture as "<camera> dd-mm-yyyy hh-nn-ss.jpg"; history line.
void PhotoTuile(TJeuVoies& voies, const TModeleSites& sites, std::int32_t tuile);
// Opens the pan-tilt-zoom window on the tile, or points the open window at it.
void OuvrePtz(TJeuVoies& voies, const TModeleSites& sites, std::int32_t tuile);
// The tick of the click timer: the camera of the selected tile centres on ClicTuile.
void TimerPtzTimer(TJeuVoies& voies, const TModeleSites& sites);
// The tile's sound on or off: its icon "Son%d" (on) or "NoSon%d" (off) shows, and the channel's
// sound transport and output follow.
void BasculeSonTuile(TJeuVoies& voies, const TModeleSites& sites, TVueTuiles& tuiles,
                     std::int32_t tuile, bool allume);
// A wheel notch (up: zoom in), at most one zoom per TimerZoom period.
void MoletteZoom(TJeuVoies& voies, const TModeleSites& sites, bool haut);
void TimerZoomTimer(TJeuVoies& voies, const TModeleSites& sites);

// The main window's side: TimerPtz and TimerZoom, and the handlers wired to the tile icons,
// the tile pictures and the window's wheel, on the channel set and the site model of the
// owners it is handed (their wait table gives its timers' periods). The window, its tiles, its
// modules and those owners outlive it (it is the window's child).
class TCommandesCamera : public QObject {
  Q_OBJECT

 public:
  TCommandesCamera(QWidget& fenetre, TVueTuiles& tuiles, const TModulesFenetrePrincipale& modules,
                   const TProprietaires& proprietaires);
  ~TCommandesCamera() override;
  QWidget& Fenetre() const { return fenetre_; }
  TVueTuiles& VueTuiles() const { return tuiles_; }
  const TModulesFenetrePrincipale& Modules() const { return modules_; }
  TJeuVoies& Voies() const { return voies_; }
  const TModeleSites& Sites() const { return sites_; }
  QTimer TimerPtz;
  QTimer TimerZoom;
  // A single click on a tile picture at (x, y): the tile becomes the current one and, for a
  // camera that may be driven, TimerPtz starts; a double-click cancels it.
  void ClicImage(std::int32_t tuile, std::int32_t x, std::int32_t y);
  void DoubleClicImage();

 protected:
  bool eventFilter(QObject* objet, QEvent* evenement) override;

 private:
  QWidget& fenetre_;
  TVueTuiles& tuiles_;
  const TModulesFenetrePrincipale& modules_;
  TJeuVoies& voies_;
  const TModeleSites& sites_;
};

// Made once per main window (by the viewer's start-up through the window hook); null before.
TCommandesCamera* CommandesCamera(QObject& fenetre);
TCommandesCamera* InstalleCommandesCamera(const TProprietaires& proprietaires, QWidget& fenetre,
                                          TVueTuiles& tuiles,
                                          const TModulesFenetrePrincipale& modules);
// The commands the tile icons act on (the last installed), and their main window; null
// before.
TCommandesCamera* CommandesCamera();
QWidget* FenetreCommandes();
