// The thumbnail window "Vignette": a small borderless window beside the pointer with the
// picture of the camera or map chosen in the camera tree, live from the preview channel 16
// for a camera, which the operator drags onto a tile to put the camera there.
//
// The roads:
//  - the tree selection asks for a thumbnail (OuvreVignette: offset from the main window, a
//    picture, whether it is a map); TimerVignette (250 ms) places and shows the window and
//    broadcasts OrvaleKp9WM_NEW_VIGNETTE;
//  - every 200 ms the display timer's step (viewer/app/demarrage/timer_affichage.h) takes the
//    preview channel's newest decoded picture, copied under the channel lock, and posts
//    OrvaleKp9WM_NEW_VIGNETTE to the window titled "Vignette" alone;
//  - the window redraws on OrvaleKp9WM_NEW_VIGNETTE (at most once per 200 ms, never while it
//    is dragged) and hides on OrvaleKp9WM_FIN_DE_VIGNETTE (FermeVignette broadcasts it);
//  - releasing the mouse broadcasts OrvaleKp9WM_LACHE_VIGNETTE with the window's centre and
//    hides the window; the main window's dispatcher drops the camera on the tile there.
// Each viewer's thumbnail listens to the broadcasts of every viewer of the workstation.
#pragma once

#include <QImage>
#include <QPoint>
#include <QTimer>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/forms/form.h"
#include "viewer/core/delais_viewer.h"
#include "viewer/live/tile_set.h"

class FenetreMessages;
class QFrame;
class QLabel;
class TJeuVoies;
class TLecteurPrincipale;

// The pending request: offsets from the main window's top left, the picture (a BMP file
// image) and whether the picture is to be read from EtatVignette.CheminImageVignette (a map).
struct TDemandeVignette {
  std::int32_t DecalageHorizontal = 0;
  std::int32_t DecalageVertical = 0;
  const std::uint8_t* Image = nullptr;
  std::int32_t Longueur = 0;
  std::uint8_t ImageFichier = 0;
};
// The thumbnail shown: screen position and picture.
struct TVignetteCourante {
  std::int32_t Haut = 0;
  std::int32_t Gauche = 0;
  const std::uint8_t* Image = nullptr;
  std::int32_t Longueur = 0;
  std::uint8_t ImageFichier = 0;
};
class TVignette;
// The thumbnail's state, in one object, `EtatVignette`: the pending request, the thumbnail
// shown, and the window (made at start-up by CreeVignette, owned by the main window; it
// forgets itself when it goes).
struct TEtatVignette {
  TDemandeVignette DemandeVignette;
  TVignetteCourante VignetteCourante;
  std::uint8_t VignetteAffichee = 0;  // the window is shown
  std::string CheminImageVignette;    // local path of the map picture of a map thumbnail
  TVignette* Vignette = nullptr;
};
extern TEtatVignette EtatVignette;

class TVignette : public plat::Form {
  Q_OBJECT

 public:
  // voies: the channel set whose preview channel it shows; delais: its wait tables.
  TVignette(QWidget* owner, TJeuVoies& voies, const TDelaisViewer& delais);
  ~TVignette() override;

  QFrame* Panel1;
  QLabel* Image1;
  QLabel* LabelPasImage;  // "Pas de vignette"
  QTimer Timer1;
  FenetreMessages* ApplicationEvents1 = nullptr;

  void AfficheVignette();
  bool ApplicationEvents1Message(std::uint32_t msg, std::uint32_t wParam, std::int32_t lParam);
  void Timer1Timer();
  bool Glissement() const { return glissement_; }
  void AnnuleGlissement() { glissement_ = false; }
  // Pictures drawn since the window was made (tests).
  int NbAffichages() const { return nbAffichages_; }

 protected:
  void FormCreate() override;
  void FormClose(plat::CloseAction& action) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Screen positions of the pointer.
  void Image1MouseDown(const QPoint& ecran);
  void Image1MouseMove(const QPoint& ecran);
  void Image1MouseUp();

  TJeuVoies& voies_;
  const TDelaisViewer& delais_;
  QImage travail_;  // the work bitmap
  bool glissement_ = false;
  QPoint appui_;  // the pointer in the window at the press
  std::int64_t derniereMaj_ = 0;
  int nbAffichages_ = 0;
};

// Start-up: the thumbnail window, owned by the main window (LecteurPrincipale), on that channel
// set with those wait tables.
void CreeVignette(TJeuVoies& voies, const TDelaisViewer& delais);

// ---- Main window side --------------------------------------------------------------------------

// The preview channel of that set stops and the thumbnail hides (OrvaleKp9WM_FIN_DE_VIGNETTE
// broadcast).
void FermeVignette(TJeuVoies& voies);
// The tiles-changed notice's listener for the thumbnail: the tiles passing to live or to
// playback close it.
void SuitTuilesVignette(TJeuVoies& voies, const TChangementTuiles& changement);
// Stores the request and starts TimerVignette.
void OuvreVignette(std::int32_t gauche, std::int32_t haut, const std::uint8_t* image,
                   std::int32_t longueur, bool plan);
inline void DemandeAffichageVignette(std::int32_t gauche, std::int32_t haut,
                                     const std::uint8_t* image, std::int32_t longueur, bool plan) {
  OuvreVignette(gauche, haut, image, longueur, plan);
}
void TimerVignetteTimer(TLecteurPrincipale& fenetre);
// The display step: the preview channel's newest picture for the thumbnail, when it is live.
// True when a picture was handed over.
bool TransmetImageVignette(TJeuVoies& voies);
// Starts TimerVignette of the installed main window (at that window's wait).
void DemarreTimerVignette();
