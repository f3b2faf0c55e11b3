// The camera-related pages the settings preview draws into (camera, motion, wrong-way,
// suspicious-object and tracking): each page registers its picture targets while it exists;
// the preview link and the display step act only on pages whose open flag is set
// (open_pages.h). Also the language readers they share and the grey picture with its messages.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class QAbstractButton;
class QLabel;
class QWidget;

// --- Open camera-related pages ---
class TFormCamera;
class TFormSensor;
class TFormCirculation;
class TFormObjet;
class TFormTracking;

enum class TTypePageApercu { Camera, Sensor, Circulation, Objet, Tracking };
inline constexpr int kNbPagesApercu = 5;

// What the preview draws into on one page; a null control is skipped. Pointers to the page's
// fields stay valid while the page is registered.
struct TPageApercu {
  QLabel* Image = nullptr;          // every page: the live picture
  QLabel* ImageFeedback = nullptr;  // motion, wrong-way, tracking: the motion view
  // Camera page.
  QLabel* ImageVignette = nullptr;
  QWidget* BtnConnecte = nullptr;
  QWidget* ButtonOk = nullptr;
  QLabel* LabelStatVitesse = nullptr;
  bool* DemandeVignette = nullptr;
  bool* VignetteAuto = nullptr;
  bool* VignetteModifiee = nullptr;
  const std::string* CheminVignette = nullptr;  // local path of the thumbnail file
  std::function<void()> MajEtatSaisie;
  // Suspicious-object page.
  QAbstractButton* rbVisuNormale = nullptr;
  QAbstractButton* rbVisuMontrer = nullptr;
};
// A page registers its targets when it is created and withdraws them when it is destroyed.
void EnregistrePageApercu(TTypePageApercu type, const TPageApercu& page);
void RetirePageApercu(TTypePageApercu type);
// The registered targets of a page whose open flag is set, else null.
TPageApercu* PageApercuOuverte(TTypePageApercu type);
// The open page whose Image is the preview image (camera, motion, wrong-way, object,
// tracking: the last open one wins), else null.
QLabel* ImageApercuOuverte();

// Texts of the current language (message n 1..150, label n 1..400); the window installs the
// readers of its language tables. Empty texts until then.
extern std::string (*MessageLangueApercu)(int n);
extern std::string (*LibelleLangueApercu)(int n);

// Grey picture on the preview image of the open page (nothing when none is open).
void AfficheGrisApercu();
// Grey picture with the text centred in white.
void AfficheMessageApercu(const std::string& texte);
