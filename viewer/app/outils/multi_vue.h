// The multi-view windows: on the one-camera layout the operator draws zones on the picture,
// and each zone opens one of these windows, which shows that part of the picture enlarged and
// follows the live picture. Sixteen are made at start outside DirectX mode and live to the end;
// a window is in use while it is shown, and its close box only hides it.
//
// The live display redraws the visible windows bound to its channel after each picture it
// draws (TModulesAffichage.AfficheMultiVues); the display settings of the user keep each
// window's place and zone from one session to the next.
#pragma once

#include <QImage>
#include <cstdint>

#include "platform/forms/form.h"

class QLabel;
struct TReglageMultiVue;

class TDMultiVue : public plat::Form {
  Q_OBJECT

 public:
  explicit TDMultiVue(QWidget* owner);

  QLabel* Image1;  // fills the window and stretches the zone into it
  // The zone in pixels of the main window's first tile picture: left, right, top, bottom.
  std::int32_t ImageX1 = 0, ImageX2 = 0, ImageY1 = 0, ImageY2 = 0;
  // The same zone in pixels of the tile control.
  std::int32_t EcranX1 = 0, EcranX2 = 0, EcranY1 = 0, EcranY2 = 0;
  // Display slot recorded when the zone was opened: the windows of that channel follow it.
  std::int32_t Emplacement = 0;
  char NomCamera[31] = "";

 protected:
  void FormCreate() override;
  void FormCloseQuery(bool& canClose) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QImage zone_;
  friend void AfficheMultiVue(TDMultiVue& fenetre);
};

inline constexpr int kNbMultiVues = 16;
// The 16 windows (null outside DirectX mode's absence: none in DirectX mode).
extern TDMultiVue* FenetresMultiVue[kNbMultiVues];

// Copies the window's zone of the main window's first tile picture into the window. Nothing
// when the zone is empty or lies outside the picture.
void AfficheMultiVue(TDMultiVue& fenetre);
// The visible windows bound to a channel.
void AfficheMultiVues(int voie);
// Hides the 16 windows.
void MasqueMultiVues();

// Makes the 16 windows (once; owned by the main window).
void CreeMultiVues();
// Window k's placement and zone for the display settings: read before a save, applied after
// a load.
void LitFenetreMultiVue(int k, TReglageMultiVue& reglage);
void AppliqueFenetreMultiVue(int k, const TReglageMultiVue& reglage);
// A multi-view window of the channel is shown: it cuts its zone out of the camera's own
// picture, so the display thread makes that channel's pictures at full size.
bool MultiVueDeLaVoie(int voie);
