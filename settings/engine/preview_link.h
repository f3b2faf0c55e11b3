// Preview link of the settings program: points the engine's preview slot at the camera the
// installer is editing (record checks, reachability, connection settings copied into the
// acquisition object), stops it again when another camera or page is chosen, and paints the
// grey picture and the centred messages of the open camera-related page.
//
// Every function runs in the main thread and blocks it (ping time-out, stop polls). The
// fields of the acquisition and analysis objects are written under the data lock; the
// analysis ready flags are cleared under the thread lock.
//
// The camera-related pages (camera, motion, wrong-way, suspicious-object and tracking) are
// built elsewhere: each one registers its picture targets below while it exists and sets its
// open flag; the helpers and the display step act only on pages whose flag is set.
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
extern TFormCamera* FormCamera;
extern TFormSensor* FormSensor;
extern TFormCirculation* FormCirculation;
extern TFormObjet* FormObjet;
extern TFormTracking* FormTracking;
extern std::uint8_t FormCameraOuverte;
extern std::uint8_t FormSensorOuverte;
extern std::uint8_t FormCirculationOuverte;
extern std::uint8_t FormObjetOuverte;
extern std::uint8_t FormTrackingOuverte;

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

// --- Link state ---
// The next ChangeCamera reconnects even when the camera did not change.
extern bool ReconnexionDemandee;

// Texts of the current language (message n 1..150, label n 1..400); the window installs the
// readers of its language tables. Empty texts until then.
extern std::string (*MessageLangueApercu)(int n);
extern std::string (*LibelleLangueApercu)(int n);

// Reachability check before a connection: one ICMP echo to the address with the time-out;
// true when an answer came back. It may throw (counted as no answer). The default treats
// every camera as answering; the program installs PingIcmpApercu.
extern bool (*PingCameraApercu)(const std::string& adresse, int timeOutMs);
// The echo reply handler of the main window: EtatPing := 2 for a reply (status not 0), else 3.
void PingDeviceEchoReply(int status);
// The ICMP echo, its outcome handed to PingDeviceEchoReply. Where this machine allows no
// ICMP socket, the journal says so once and every camera counts as answering. An unattended
// run (KP9_RECHERCHE_ADRESSE set: tests) sends only to that address, the others answering.
bool PingIcmpApercu(const std::string& adresse, int timeOutMs);

// Waits of the link in milliseconds; tests shorten them.
struct TDelaisApercu {
  int AttenteConnexion = 100;    // after a connection
  int AttenteArret = 1;          // after asking the acquisition to stop
  int PeriodeArret = 250;        // between two stop polls
  int NbPollsArret = 80;         // stop polls before giving up
  int AttenteRedemarrage = 500;  // between the stop and the connection of a restart
};
extern TDelaisApercu DelaisApercu;

// Points the preview slot at the camera; true when the acquisition was started on it. The
// window (may be null) shows the hourglass while the camera is checked.
bool ConnecteCamera(QWidget* fenetre, std::int32_t idCamera);
// Stops the preview slot; false only when the id is not in the camera table.
bool DeconnecteCamera(QWidget* fenetre, std::int32_t idCamera);
// Switches the preview from camera courante to camera voulue; on success courante becomes
// voulue; affichee always receives voulue.
bool ChangeCamera(QWidget* fenetre, std::int32_t& courante, const std::int32_t& voulue,
                  std::int32_t& affichee);
// Stops and reconnects the same camera.
bool RedemarreCamera(QWidget* fenetre, std::int32_t idCamera);

// Grey picture on the preview image of the open page (nothing when none is open).
void AfficheGrisApercu();
// Grey picture with the text centred in white.
void AfficheMessageApercu(const std::string& texte);

// Signed angle in radians from (x1 - xo, y1 - yo) to (x2 - xo, y2 - yo), strictly between
// -pi and pi, picture coordinates (y downwards); 0 for opposite or null vectors.
double AngleVecteurs(std::int32_t x1, std::int32_t y1, std::int32_t xo, std::int32_t yo,
                     std::int32_t x2, std::int32_t y2);
// cx + trunc(cos(angle) * r) and cy + trunc(sin(angle) * r).
std::int32_t PolaireX(std::int32_t cx, std::int32_t r, double angle);
std::int32_t PolaireY(std::int32_t cy, std::int32_t r, double angle);
