// Preview link of the settings program: points the engine's preview slot at the camera the
// installer is editing (record checks, reachability, connection settings copied into the
// acquisition object) and stops it again when another camera or page is chosen.
//
// Every function runs in the main thread and blocks it (ping time-out, stop polls). The
// fields of the acquisition and analysis objects are written under the data lock; the
// analysis ready flags are cleared under the thread lock.
//
// The camera-related pages it acts on register themselves in preview_pages.h.
#pragma once

#include <cstdint>
#include <string>

#include "settings/engine/engine_delays.h"
#include "settings/engine/preview_pages.h"

class QWidget;

// --- Link state ---
// The next ChangeCamera reconnects even when the camera did not change.
extern bool ReconnexionDemandee;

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

// Signed angle in radians from (x1 - xo, y1 - yo) to (x2 - xo, y2 - yo), strictly between
// -pi and pi, picture coordinates (y downwards); 0 for opposite or null vectors.
double AngleVecteurs(std::int32_t x1, std::int32_t y1, std::int32_t xo, std::int32_t yo,
                     std::int32_t x2, std::int32_t y2);
// cx + trunc(cos(angle) * r) and cy + trunc(sin(angle) * r).
std::int32_t PolaireX(std::int32_t cx, std::int32_t r, double angle);
std::int32_t PolaireY(std::int32_t cy, std::int32_t r, double angle);
