// The viewer's registered window messages.
//
// The viewer, the stand-alone player and the programs outside the system (the dispatcher and
// the recording service) talk through named window messages that each program registers on
// the message bus under the same names. EnregistreMessagesFenetre, run once at start before
// any window exists, registers the 31 names below in their fixed order and keeps each id in
// the member of the same name of IdsMessages (0 until then, and 0 for a name the bus refused).
// The settings program registers only "OrvaleKp9WM_ZOROVIDI_GETFOCUS", on its own.
//
// Parameters are 32-bit values on every side: a handler gets wParam as an unsigned and
// lParam as a signed 32-bit value, whatever width the poster used, and reads only the fields
// its message carries (the decoders below). Unless a message says otherwise both are 0.
//
// Posting: every message goes to HWND_BROADCAST, so that every listening window of every
// program gets it; the one exception is the display timer's OrvaleKp9WM_NEW_VIGNETTE, posted
// to the window titled "Vignette" alone, and only when it exists. Posting never blocks for
// long and needs no lock; it may be done from any thread.
//
// Handling: each window that listens owns a FenetreMessages, whose TableMessages maps the
// registered ids it takes to their handlers. Handlers run on the main thread; a message the
// window has no handler for, or whose handler declines it, is not marked as handled. What a
// handler does belongs to the window that adds it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/msgbus/msgbus.h"

// Ids of the registered messages, in registration order (0 until registered, and for a name
// the bus refused). One per process, IdsMessages.
struct TIdsMessagesFenetre {
  std::uint32_t OrvaleKp9WM_ARRET_URGENT = 0;
  std::uint32_t OrvaleKp9WM_MAG_MESURES = 0;
  std::uint32_t OrvaleKp9WM_NEW_MESURES = 0;
  std::uint32_t OrvaleKp9WM_NEW_CLAVIER = 0;
  std::uint32_t OrvaleKp9WM_MAG_CLAVIER = 0;
  std::uint32_t OrvaleKp9WM_FIN_DE_CAISSES = 0;
  std::uint32_t OrvaleKp9WM_NEW_CAISSES = 0;
  std::uint32_t OrvaleKp9WM_FIN_DE_FILM = 0;
  std::uint32_t OrvaleKp9WM_LANCE_LECTEUR = 0;
  std::uint32_t OrvaleKp9WM_LANCE_REDIRORURAZUR = 0;
  std::uint32_t OrvaleKp9WM_NEW_BMP = 0;
  std::uint32_t OrvaleKp9WM_FIN_DE_ENREG = 0;
  std::uint32_t OrvaleKp9WM_NEW_INDICE_PTZ = 0;
  std::uint32_t OrvaleKp9WM_FIN_DE_VIGNETTE = 0;
  std::uint32_t OrvaleKp9WM_NEW_VIGNETTE = 0;
  std::uint32_t OrvaleKp9WM_LACHE_VIGNETTE = 0;
  std::uint32_t OrvaleKp9WM_FIN_DE_VISU = 0;
  std::uint32_t OrvaleKp9WM_MOVE_ZOOM = 0;
  std::uint32_t OrvaleKp9WM_INFO_ENREG = 0;
  std::uint32_t OrvaleKp9WM_INFO_ALARME = 0;
  std::uint32_t OrvaleKp9WM_REDEMARRE_VISU = 0;
  std::uint32_t OrvaleKp9WM_DISPATCH_AL = 0;
  std::uint32_t OrvaleKp9WM_DISPATCH_FIN = 0;
  std::uint32_t OrvaleKp9WM_MY_HWND = 0;
  std::uint32_t OrvaleKp9WM_FERME_PTZ = 0;
  std::uint32_t OrvaleKp9WM_RELOAD = 0;
  std::uint32_t OrvaleKp9WM_DISPLAY = 0;
  std::uint32_t OrvaleKp9WM_MAG_CAISSES = 0;
  std::uint32_t OrvaleKp9WM_NEW_OMC = 0;
  std::uint32_t OrvaleKp9WM_MAG_OMC = 0;
  std::uint32_t OrvaleKp9WM_ARRET_DEMANDE = 0;
};
extern TIdsMessagesFenetre IdsMessages;

struct MessageFenetre {
  const char* nom;
  std::uint32_t TIdsMessagesFenetre::*id;
};
inline constexpr int kNbMessagesFenetre = 31;
// Every name with the member that keeps its id, in registration order. FIN_DE_FILM,
// LANCE_LECTEUR, LANCE_REDIRORURAZUR, NEW_BMP, MOVE_ZOOM, REDEMARRE_VISU and DISPLAY are
// registered and never posted or handled by any program of the system.
extern const std::array<MessageFenetre, kNbMessagesFenetre> MessagesFenetre;

// Registers every name and keeps the ids; calling it again gives the same ids.
void EnregistreMessagesFenetre();
// The same registration under the viewer's start-up name.
inline void EnregistreMessagesRedirorurazur() {
  EnregistreMessagesFenetre();
}

// ---- Posting ----------------------------------------------------------------------------

// Title of the thumbnail window, the one target of a direct post.
inline constexpr const char* kTitreVignette = "Vignette";

// Posts msg with its two 32-bit parameters to HWND_BROADCAST; the number of windows that got
// it. An id of 0 (a message not registered) is posted to nobody: 0.
int PosteMessageFenetre(std::uint32_t msg, std::uint32_t wParam = 0, std::int32_t lParam = 0);
// The display timer's OrvaleKp9WM_NEW_VIGNETTE: to the window titled "Vignette" only, with
// the picture-from-file flag as wParam; false (and nothing posted) when no such window
// listens or the message is not registered.
bool PosteNouvelleVignetteAffichage(bool imageFichier);
// The main window's announcement once its window exists: OrvaleKp9WM_MY_HWND with its handle.
int AnnonceFenetrePrincipale(plat::msg::WindowHandle fenetre);
// The main window's close: OrvaleKp9WM_FIN_DE_ENREG in local-monitoring mode, then
// OrvaleKp9WM_DISPATCH_FIN always.
void AnnonceFinViewer(bool surveillanceLocale);

// ---- What the messages carry ------------------------------------------------------------

// The 32-bit parameter values of a message received from the bus (the bus carries 64 bits;
// only the low 32 count).
inline std::uint32_t ParamW(std::uintptr_t wparam) {
  return static_cast<std::uint32_t>(wparam);
}
inline std::int32_t ParamL(std::intptr_t lparam) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(lparam));
}

// OrvaleKp9WM_DISPATCH_AL: the low 16 bits of wParam are the event type; in MULTI mode a
// value of 1000 or more is 1000 x (site index + 1) + type, read from the whole wParam (the
// 66th site and later need more than 16 bits). lParam is the camera. The site is not checked
// against the site count here.
struct ParamsDispatchAl {
  std::int32_t site = -1;  // -1: the single recorder (no site in the value)
  std::int32_t type = 0;
  std::int32_t camera = 0;
};
ParamsDispatchAl LitDispatchAl(std::uint32_t wParam, std::int32_t lParam, bool modeMulti);

// OrvaleKp9WM_INFO_ENREG: wParam the camera id; lParam's high 16 bits non-zero when the rate
// is valid, its low 16 bits the recording rate in pictures per second.
struct ParamsInfoEnreg {
  std::int32_t idCamera = 0;
  bool valide = false;
  std::int32_t cadence = 0;
};
ParamsInfoEnreg LitInfoEnreg(std::uint32_t wParam, std::int32_t lParam);
std::int32_t LParamInfoEnreg(bool valide, std::uint16_t cadence);

// OrvaleKp9WM_INFO_ALARME: wParam the camera id, lParam non-zero for alarm on.
struct ParamsInfoAlarme {
  std::int32_t idCamera = 0;
  bool alarme = false;
};
ParamsInfoAlarme LitInfoAlarme(std::uint32_t wParam, std::int32_t lParam);

// OrvaleKp9WM_LACHE_VIGNETTE: the screen point of the thumbnail window's centre (x in wParam,
// y in lParam); both signed, a screen left of or above the first one has negative points.
struct PointEcran {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const PointEcran&) const = default;
};
PointEcran LitLacheVignette(std::uint32_t wParam, std::int32_t lParam);
int PosteLacheVignette(PointEcran centre);

// The thumbnail window drops a NEW_VIGNETTE that arrives within this time of the previous one
// it took (a millisecond clock since start).
inline constexpr std::int64_t kIntervalleVignetteMs = 200;

// ---- Handling ---------------------------------------------------------------------------

// A handler: the two 32-bit parameters; true when the message is taken (handled).
using TraitementMessage = std::function<bool(std::uint32_t wParam, std::int32_t lParam)>;

// The messages one window takes, by registered id.
class TableMessages {
 public:
  // Adds (or replaces) the handler of a registered id; false for id 0, which is no message
  // (the names are registered before any window adds its handlers).
  bool Ajoute(std::uint32_t id, TraitementMessage traitement);
  void Retire(std::uint32_t id);
  bool Contient(std::uint32_t id) const;
  // Runs the handler of msg; false when the table has none or the handler declined it.
  bool Traite(std::uint32_t msg, std::uint32_t wParam, std::int32_t lParam) const;

 private:
  std::map<std::uint32_t, TraitementMessage> traitements_;
};

// A window's listening end: a window on the message bus, with the given title, whose
// messages go through its table on the main thread. Create and destroy on the main thread.
class FenetreMessages {
 public:
  explicit FenetreMessages(const std::string& titre, QObject* parent = nullptr);
  FenetreMessages(const FenetreMessages&) = delete;
  FenetreMessages& operator=(const FenetreMessages&) = delete;

  TableMessages& Table() { return table_; }
  // 0 when the window could not listen.
  plat::msg::WindowHandle Handle() const { return fenetre_->Handle(); }
  plat::msg::MessageWindow& Fenetre() { return *fenetre_; }

 private:
  TableMessages table_;
  std::unique_ptr<plat::msg::MessageWindow> fenetre_;
};
