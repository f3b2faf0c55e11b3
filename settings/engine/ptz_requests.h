// Request texts of the pan-tilt-zoom families: for one operation of one family, the exact
// bytes that the sender writes on a fresh connection to the camera's HTTP port.
//
// Most families send "GET <path> HTTP/1.0" with Basic authorization and nothing else; the
// others add headers, use POST or PUT, carry a form or XML body, or write serial frames through
// the camera's serial request. Every family is described by rows of data (one per family and
// operation) in ptz_requests.cpp; the builder only interprets them.
//
// Values that come from outside the program (the model's preset paths, the address, the
// cookie line captured from the camera) are checked before they are put into a request: one
// that holds a control byte (CR, LF, any byte below 0x20, or 0x7F) or, for a path, a blank
// would let a header be injected, and the request is then not built at all.
#pragma once

#include <cstdint>
#include <string>

#include "settings/engine/model_catalogue.h"

class TH_RecupVideo;

// Operation codes.
inline constexpr int kPtzCentrer = 0;
inline constexpr int kPtzMouvement = 1;
inline constexpr int kPtzArret = 2;
inline constexpr int kPtzZoomPlus = 3;
inline constexpr int kPtzZoomMoins = 4;
inline constexpr int kPtzAllerPreset = 5;
inline constexpr int kPtzMemoPreset = 6;
inline constexpr int kPtzArretMouvement = 7;
inline constexpr int kPtzArretZoom = 8;
inline constexpr int kPtzEffacePreset = 10;

// Family codes of the model's "#PTZ:" line.
inline constexpr std::int32_t kPtzAxis = 1;
inline constexpr std::int32_t kPtz241QAxis = 2;
inline constexpr std::int32_t kPtzSonyRz25 = 3;
inline constexpr std::int32_t kPtzSonyRz30 = 4;
inline constexpr std::int32_t kPtzSonyRx550 = 5;
inline constexpr std::int32_t kPtzJvc = 6;
inline constexpr std::int32_t kPtzSanyo = 7;
inline constexpr std::int32_t kPtzPanaWv = 8;
inline constexpr std::int32_t kPtzPanaNw = 9;
inline constexpr std::int32_t kPtzVivotek = 10;
inline constexpr std::int32_t kPtzDigitus = 11;
inline constexpr std::int32_t kPtzZzzz = 12;
inline constexpr std::int32_t kPtzHikvision = 13;
inline constexpr std::int32_t kPtzTrendnet = 14;
inline constexpr std::int32_t kPtzVivotekPz7121 = 15;
inline constexpr std::int32_t kPtzDynserv1 = 16;
inline constexpr std::int32_t kPtzDynserv4 = 19;
inline constexpr std::int32_t kPtzDynlan690 = 20;
inline constexpr std::int32_t kPtzIvs = 21;

// What a request is built from: the camera's fields, copied by the sender under the camera
// lock. B64 is the encoded credential text ("%.20s:%.20s" of the login and the password).
struct TCameraPtz {
  std::int32_t Famille = 0;
  std::int32_t Voie = 0;         // camera record input + 1
  std::int32_t Compression = 0;  // 0 MPEG-4, 1 motion-JPEG, 2 H.264
  std::int32_t PortHttp = 0;
  std::string AdresseIp;     // at most 20 characters go into Host lines
  std::string LigneCookie;   // "Cookie: ..." or empty
  std::string CgiPreset[4];  // "#PELCO_13:" .. "#PELCO_16:" paths, empty when absent
  std::string B64;
  // False when the login or the password holds a line end: no request is built then.
  bool IdentifiantsSurs = true;
};

// State the builder keeps between requests (on the sender's thread only).
struct TEtatPtz {
  bool MouvementEnCours = false;  // a move was sent that needs operation 7
  bool ZoomEnCours = false;       // a zoom was sent that needs operation 8
  std::int8_t CodeArretPtz = 0;   // stop command of the last move of the command-number family
};

// A request ready to be written. Premiere, when not empty, is written first and the processor
// yielded once before Texte (the continuous-move stop written to the move resource). Nothing
// to send when both are empty.
struct TRequetePtz {
  std::string Premiere;
  std::string Texte;
  bool Vide() const { return Premiere.empty() && Texte.empty(); }
  std::size_t Longueur() const { return Premiere.size() + Texte.size(); }
};

// Builds the request of one operation: x, y the point (operation 0) or speeds (operation 1)
// in a picture of largeur x hauteur pixels, preset the preset number (index + 1). Sets or
// clears the state's move and zoom flags and stop command as the family needs. An empty
// request: the family has no such operation, the point is in the dead zone, the sizes or the
// preset are out of range, or a value put into the request was refused.
TRequetePtz ConstruitCommandePtz(const TCameraPtz& camera, TEtatPtz& etat, int operation,
                                 std::int32_t x, std::int32_t y, std::int32_t largeur,
                                 std::int32_t hauteur, std::int64_t preset);

// The same on an acquisition object: reads its fields (the caller holds the camera lock or is
// the only writer), encodes the credentials into its scratch buffer and keeps the state in its
// MouvementEnCours, ZoomEnCours and CodeArretPtz.
TRequetePtz ConstruitCommandePtz(TH_RecupVideo& objet, int operation, std::int32_t x,
                                 std::int32_t y, std::int32_t largeur, std::int32_t hauteur,
                                 std::int64_t preset);
// The camera fields of an acquisition object (credentials encoded into its scratch buffer).
TCameraPtz CameraPtz(TH_RecupVideo& objet);
