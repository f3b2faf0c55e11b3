/*
 * Builds the HTTP text of a pan-tilt-zoom command from tables, without opening a connection.
 * ConstruitCommandePtz finds the row of the camera's family and operation in kLignes, checks the
 * input against it, works out the path (through a direction table for some moves), then puts path
 * and body into one of the header templates. It ends by updating the movement state, which later
 * decides whether a stop is needed. A refused command gives an empty request and leaves that state
 * alone. CameraPtz makes the copy of the camera's fields on which the builder works, and the last
 * function joins the two for a caller that has the acquisition object.
 */
#include "settings/engine/ptz_requests.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "settings/engine/base64.h"
#include "settings/engine/th_recup_video.h"

namespace {

// --- Directions ---

// Where a point lies from the picture centre (or where speeds point).
enum Dir { kHautGauche, kHaut, kHautDroite, kGauche, kDroite, kBasGauche, kBas, kBasDroite };

// Path of each direction, and the stop command a move in that direction needs (-1: none).
struct TDirectionsPtz {
  // Both arrays follow the order of Dir, which is used directly as the index; a path in the wrong
  // place would send the camera the wrong way.
  const char* chemin[8];
  std::int8_t arret[8];
};

// Families without diagonals test the horizontal direction first: a point up and left moves
// left. Their tables repeat the horizontal paths in the diagonal slots.
#define SANS_DIAGONALES(g, d, h, b) \
  { g, h, d, g, d, g, b, d }

// In this family the left column goes with a positive pan and the top row with a negative tilt, so
// the signs are not those of picture coordinates.
const TDirectionsPtz kDirJvc = {
    {"/api/param?camera.motion.pan=+10.00&camera.motion.tilt=-10.00",
     "/api/param?camera.motion.tilt=-10.00",
     "/api/param?camera.motion.pan=-10.00&camera.motion.tilt=-10.00",
     "/api/param?camera.motion.pan=+10.00", "/api/param?camera.motion.pan=-10.00",
     "/api/param?camera.motion.pan=+10.00&camera.motion.tilt=+10.00",
     "/api/param?camera.motion.tilt=+10.00",
     "/api/param?camera.motion.pan=-10.00&camera.motion.tilt=+10.00"},
    {-1, -1, -1, -1, -1, -1, -1, -1}};

// A point both to a side and up or down sends the tilt alone.
const TDirectionsPtz kDirPanaNw = {
    {"/nphControlCamera?Direction=TiltUp", "/nphControlCamera?Direction=TiltUp",
     "/nphControlCamera?Direction=TiltUp", "/nphControlCamera?Direction=PanLeft",
     "/nphControlCamera?Direction=PanRight", "/nphControlCamera?Direction=TiltDown",
     "/nphControlCamera?Direction=TiltDown", "/nphControlCamera?Direction=TiltDown"},
    {-1, -1, -1, -1, -1, -1, -1, -1}};

// The command number is the value of Dir plus 1, row by row from the top left: up-left is 0 and
// sends 1, down-right is 7 and sends 8.
const TDirectionsPtz kDirSanyo = {
    {"/cgi-bin/opecmd.cgi?ope=51&cmd=1", "/cgi-bin/opecmd.cgi?ope=51&cmd=2",
     "/cgi-bin/opecmd.cgi?ope=51&cmd=3", "/cgi-bin/opecmd.cgi?ope=51&cmd=4",
     "/cgi-bin/opecmd.cgi?ope=51&cmd=5", "/cgi-bin/opecmd.cgi?ope=51&cmd=6",
     "/cgi-bin/opecmd.cgi?ope=51&cmd=7", "/cgi-bin/opecmd.cgi?ope=51&cmd=8"},
    {-1, -1, -1, -1, -1, -1, -1, -1}};

// The -1 entries mean that a move leaves CodeArretPtz as it was. The diagonal slots hold the
// horizontal move, so a point up and right sends right.
const TDirectionsPtz kDirVivotek = {
    SANS_DIAGONALES("/cgi-bin/camctrl.cgi?move=left", "/cgi-bin/camctrl.cgi?move=right",
                    "/cgi-bin/camctrl.cgi?move=up", "/cgi-bin/camctrl.cgi?move=down"),
    {-1, -1, -1, -1, -1, -1, -1, -1}};

// Command numbers of the move (left 4, right 6, up 0, down 2) and of its stop.
const TDirectionsPtz kDirZzzz = {
    SANS_DIAGONALES("/decoder_control.cgi?command=4", "/decoder_control.cgi?command=6",
                    "/decoder_control.cgi?command=0", "/decoder_control.cgi?command=2"),
    SANS_DIAGONALES(5, 5, 1, 3)};

// Direction paths go through Remplit like the fixed ones, so {ch} is replaced here too; the first
// family of the run writes CH=0 and the second CH=1.
const TDirectionsPtz kDirDynserv = {
    SANS_DIAGONALES("/SetPTZ.cgi?Dir=Left&CH={ch}", "/SetPTZ.cgi?Dir=Right&CH={ch}",
                    "/SetPTZ.cgi?Dir=Up&CH={ch}", "/SetPTZ.cgi?Dir=Down&CH={ch}"),
    {-1, -1, -1, -1, -1, -1, -1, -1}};

// This family's stop is a fixed path, the row of operation 2 in kLignes, so no stop number has to
// be remembered from the move.
const TDirectionsPtz kDirDynlan = {SANS_DIAGONALES("/httpapi/SendPTZ?action=sendptz&PTZ_MOVE=left",
                                                   "/httpapi/SendPTZ?action=sendptz&PTZ_MOVE=right",
                                                   "/httpapi/SendPTZ?action=sendptz&PTZ_MOVE=up",
                                                   "/httpapi/SendPTZ?action=sendptz&PTZ_MOVE=down"),
                                   {-1, -1, -1, -1, -1, -1, -1, -1}};

// The rows that use this table send the paths with POST. The family has no row for operations 2, 3
// and 4, so a stop or a zoom builds nothing.
const TDirectionsPtz kDirTrendnet = {
    SANS_DIAGONALES("/admin/ptctl.cgi?move=left", "/admin/ptctl.cgi?move=right",
                    "/admin/ptctl.cgi?move=up", "/admin/ptctl.cgi?move=down"),
    {-1, -1, -1, -1, -1, -1, -1, -1}};

// Uses the same move words as kDirVivotek under a longer path; keeping a table of its own lets the
// two families differ.
const TDirectionsPtz kDirPz7121 = {SANS_DIAGONALES("/cgi-bin/camctrl/camctrl.cgi?move=left",
                                                   "/cgi-bin/camctrl/camctrl.cgi?move=right",
                                                   "/cgi-bin/camctrl/camctrl.cgi?move=up",
                                                   "/cgi-bin/camctrl/camctrl.cgi?move=down"),
                                   {-1, -1, -1, -1, -1, -1, -1, -1}};

#undef SANS_DIAGONALES

// --- Request forms ---

// Header templates. Placeholders: {path} (cut to 100 characters), {b64} (cut to 100),
// {host} (the address, cut to 20), {port}, {cookie} (the cookie line, cut to 80) and {len}
// (the body's length in bytes). The body, when the row has one, follows the header.
enum Forme {
  // The values are the indexes of kFormes, so a form added or moved here must be added or moved at
  // the same place there.
  kGet,
  // The one form that carries the cookie line, which is why the cookie is checked for this form
  // alone.
  kSanyo,
  kDigitus,
  kHikPut,
  kHikPutSepare,  // the header is written first, then the body
  // A PUT without a body, hence without a Content-Length.
  kHikGoto,
  kPost,
  // kPost with a body and its length added.
  kPostCorps,
  kIvs,
};

// Each header ends with an empty line, after which the body follows directly. Templates for rows
// with a body announce its size through {len}, without which the camera could not tell where the
// body ends on an open connection. In the kSanyo form an empty cookie leaves an empty line, which
// itself ends the header.
const char* const kFormes[] = {
    /* kGet */ "GET {path} HTTP/1.0\r\nAuthorization: Basic {b64}\r\n\r\n",
    /* kSanyo */
    "GET {path} HTTP/1.1\r\nConnection: Close\r\nHost: {host}\r\nAuthorization: Basic "
    "{b64}\r\n{cookie}\r\n\r\n",
    /* kDigitus */
    "POST {path} HTTP/1.1\r\nAccept: */*\r\nUser-Agent: Tovane\r\nHost: {host}:{port}\r\n"
    "Content-Length: {len}\r\nContent-Type: application/x-www-form-urlencoded\r\n"
    "Connection: Keep-Alive\r\nAuthorization: Basic {b64}\r\n\r\n",
    /* kHikPut */
    "PUT {path} HTTP/1.1\r\nAuthorization: Basic {b64}\r\nContent-Length: {len}\r\n\r\n",
    /* kHikPutSepare */
    "PUT {path} HTTP/1.1\r\nAuthorization: Basic {b64}\r\nContent-Length: {len}\r\n\r\n",
    /* kHikGoto */ "PUT {path} HTTP/1.0\r\nAuthorization: Basic {b64}\r\n\r\n",
    /* kPost */ "POST {path} HTTP/1.0\r\nAuthorization: Basic {b64}\r\n\r\n",
    /* kPostCorps */
    "POST {path} HTTP/1.0\r\nAuthorization: Basic {b64}\r\nContent-Length: {len}\r\n\r\n",
    /* kIvs */
    "POST {path} HTTP/1.1\r\nAccept: text/*\r\nUser-Agent: Tovane\r\nHost: {host}\r\n"
    "Content-Length: {len}\r\nCache-Control: no-cache\r\nAuthorization: Basic {b64}\r\n\r\n",
};

// --- Rows ---

// How operations 0 and 1 use the point or the speeds.
enum Mode {
  kFixe,           // the pattern alone (placeholders of values allowed)
  kDirPoint,       // direction from a point
  kDirVitesses,    // direction from speeds
  kDirDecale,      // offset speeds, then direction from a point
  kValeursDecale,  // offset speeds, then the pattern with the values
};

// The preset numbers that a row accepts, tested by DansPlage for the go-to, store and delete
// operations. A narrow range is needed where the number has a fixed place in the command, such as
// one hexadecimal digit or one byte.
enum Plage { kToutes, kDe1A16, kDe1A15, kDe1A256 };

// What a built request does to the movement state: kPose raises a flag and kLeve lowers it. A
// raised flag is what makes the sender ask for operation 7 or 8 at a later call, so a family that
// has rows for those stops raises it on its moves or zooms.
enum Effet { kAucun, kPoseMouvement, kPoseZoom, kLeveMouvement, kLeveZoom };

// Serial frame bytes; kOctetP is the byte p - 1, kSomme the checksum (the low byte of the sum
// of the bytes from the second up to the one before it).
constexpr std::int16_t kOctetP = -1;
// Both marks are negative, so they cannot be taken for a frame byte from 0 to 255; this is why the
// frames are held as 16-bit signed integers rather than as bytes.
constexpr std::int16_t kSomme = -2;
// The zoom frames are fixed, their checksums (6D, 6C) written out.
const std::int16_t kTrameZoomPlus[] = {0x07, 0xD0, 0x00, 0x55, 0x4B, 0xFE, 0xFF, 0x6D, 0x00, 0x23};
// The sum from the second byte, D0 + 00 + 55 + 4B + FD + FF, is 36C in hexadecimal, whose low byte
// is the 6C written here. A change to any of these bytes needs a new checksum, since it is not
// computed for this frame.
const std::int16_t kTrameZoomMoins[] = {0x07, 0xD0, 0x00, 0x55, 0x4B, 0xFD, 0xFF, 0x6C, 0x00, 0x23};
// For preset 3 the preset byte is 02, and D0 + 00 + 55 + 50 + 02 + 00 is 177 in hexadecimal, so
// the checksum is 77. The two bytes after the checksum are not part of it.
const std::int16_t kTrameAllerPreset[] = {0x07,    0xD0, 0x00,   0x55, 0x50,
                                          kOctetP, 0x00, kSomme, 0x00, 0x23};
// For preset 1 the preset byte is 00, and D0 + 3C + 51 is 15D in hexadecimal, so the frame ends
// with 5d.
const std::int16_t kTrameMemoPreset[] = {0x07, 0xD0, 0x00, 0x3C, 0x51, kOctetP, 0x00, kSomme};

// An array with its length, which a plain pointer would lose. The default length of 0 marks a row
// without a frame, and the builder then formats none.
struct TTrame {
  const std::int16_t* octets = nullptr;
  std::size_t n = 0;
};
// Takes the length from the array type, so a frame can gain or lose a byte without a count to
// correct by hand.
template <std::size_t N>
constexpr TTrame Trame(const std::int16_t (&t)[N]) {
  return {t, N};
}

// One operation of one family (or of a run of families, for the four-channel servers).
// Placeholders of paths and bodies: {c} channel, {x} {y} {w} {h} point (after the offset when
// the mode has one) and picture size, {p} preset, {p-1}, {px} preset in lower-case
// hexadecimal, {ch} channel of the four-channel servers (family - 16), {sx} {sy} point scaled
// to 640 x 480, {ax} {ay} point from the centre, {codec} compression name, {2p+29} {2p+28}
// preset commands, {stop} remembered stop command, {pan} {tilt} point in percent of the
// picture, {trame} the serial frame.
struct TLignePtz {
  // Both bounds are included. TrouveLigne takes the first row that matches, so two runs with the
  // same operation must not overlap, or the later one would not be reached.
  std::int32_t famille;
  std::int32_t familleMax;  // last family of the run (= famille for one family)
  int operation;
  // The defaults describe the commonest row, a GET of a fixed path with no body, so a row names
  // just what differs. Designated initializers must follow the order of declaration, so moving a
  // field here breaks the rows that name it.
  Mode mode = kFixe;
  const char* chemin = nullptr;  // with kDir* modes: nullptr, the directions give it
  const TDirectionsPtz* directions = nullptr;
  Forme forme = kGet;
  const char* corps = nullptr;
  TTrame trame = {};
  Plage plage = kToutes;
  bool tailleRequise = false;  // width and height at least 1
  bool presetModele = false;   // presets 13..16: the model's path when it has one
  bool arretConnu = false;     // {stop} must be a stop command that a move remembered
  Effet effet = kAucun;
};

// Short forms of the two ends of the Axis run, used as famille and familleMax. A family numbered
// between them would match those rows too.
constexpr std::int32_t A = kPtzAxis, A2 = kPtz241QAxis;

// Bodies of the continuous-move resource: the move (in the vendor's PTZ schema namespace) and
// the stop.
const char kCorpsMouvementHik[] =
    "<PTZData version=\"1.0\" xmlns=\"http://www.hikvision.com/ver20/XMLSchema\">"
    "<pan>50</pan><tilt>0</tilt><zoom>0</zoom></PTZData>\r\n";
// Zero speeds on the resource that started the move are the stop. Its row uses kHikPutSepare, so
// the header and this body leave in two writes.
const char kCorpsArretHik[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
    "<PTZData><pan>0</pan><tilt>0</tilt><zoom>0</zoom></PTZData>\r\n";

// clang-format off
const TLignePtz kLignes[] = {
    // Two Axis families, identical.
    {.famille = A, .familleMax = A2, .operation = 0,
     .chemin = "/axis-cgi/com/ptz.cgi?camera={c}&center={x},{y}&imagewidth={w}&imageheight={h}"},
    {.famille = A, .familleMax = A2, .operation = 1,
     .chemin = "/axis-cgi/com/ptz.cgi?camera={c}&continuouspantiltmove={x},{y}",
     .tailleRequise = true},
    {.famille = A, .familleMax = A2, .operation = 2,
     .chemin = "/axis-cgi/com/ptz.cgi?camera={c}&continuouspantiltmove=0,0"},
    {.famille = A, .familleMax = A2, .operation = 3,
     .chemin = "/axis-cgi/com/ptz.cgi?camera={c}&rzoom=1000"},
    {.famille = A, .familleMax = A2, .operation = 4,
     .chemin = "/axis-cgi/com/ptz.cgi?camera={c}&rzoom=-1000"},
    {.famille = A, .familleMax = A2, .operation = 5,
     .chemin = "/axis-cgi/com/ptz.cgi?camera={c}&gotoserverpresetno={p}", .presetModele = true},
    {.famille = A, .familleMax = A2, .operation = 6,
     .chemin = "/axis-cgi/com/ptz.cgi?camera={c}&setserverpresetno={p}"},

    {.famille = kPtzSonyRz25, .familleMax = kPtzSonyRz25, .operation = 0,
     .chemin = "/command/ptzf.cgi?directPT={sx},{sy}", .tailleRequise = true},
    {.famille = kPtzSonyRz25, .familleMax = kPtzSonyRz25, .operation = 1, .mode = kValeursDecale,
     .chemin = "/command/ptzf.cgi?directPT={sx},{sy}", .tailleRequise = true},
    {.famille = kPtzSonyRz25, .familleMax = kPtzSonyRz25, .operation = 3,
     .chemin = "/command/ptzf.cgi?RelativeZoom=0200"},
    {.famille = kPtzSonyRz25, .familleMax = kPtzSonyRz25, .operation = 4,
     .chemin = "/command/ptzf.cgi?RelativeZoom=FE00"},
    {.famille = kPtzSonyRz25, .familleMax = kPtzSonyRz25, .operation = 5,
     .chemin = "/command/presetposition.cgi?PresetCall={p},24"},
    {.famille = kPtzSonyRz25, .familleMax = kPtzSonyRz25, .operation = 6,
     .chemin = "/command/presetposition.cgi?PresetSet={p},{p}"},

    {.famille = kPtzSonyRz30, .familleMax = kPtzSonyRz30, .operation = 0,
     .chemin = "/command/ptzf.cgi?directPT={sx},{sy}", .tailleRequise = true},
    {.famille = kPtzSonyRz30, .familleMax = kPtzSonyRz30, .operation = 1, .mode = kValeursDecale,
     .chemin = "/command/ptzf.cgi?directPT={sx},{sy}", .tailleRequise = true},
    {.famille = kPtzSonyRz30, .familleMax = kPtzSonyRz30, .operation = 3,
     .chemin = "/command/ptzf.cgi?relative=1107"},
    {.famille = kPtzSonyRz30, .familleMax = kPtzSonyRz30, .operation = 4,
     .chemin = "/command/ptzf.cgi?relative=1007"},
    // The preset is one hexadecimal digit of the command.
    {.famille = kPtzSonyRz30, .familleMax = kPtzSonyRz30, .operation = 5,
     .chemin = "/command/ptzf.cgi?VISCA=8101043F020{px}FF", .plage = kDe1A15},
    {.famille = kPtzSonyRz30, .familleMax = kPtzSonyRz30, .operation = 6,
     .chemin = "/command/ptzf.cgi?VISCA=8101043F010{px}FF", .plage = kDe1A15},

    {.famille = kPtzSonyRx550, .familleMax = kPtzSonyRx550, .operation = 0,
     .chemin = "/command/ptzf.cgi?AreaZoom={ax},{ay},0,0,{codec}", .tailleRequise = true},
    {.famille = kPtzSonyRx550, .familleMax = kPtzSonyRx550, .operation = 1, .mode = kValeursDecale,
     .chemin = "/command/ptzf.cgi?AreaZoom={ax},{ay},0,0,{codec}", .tailleRequise = true},
    {.famille = kPtzSonyRx550, .familleMax = kPtzSonyRx550, .operation = 3,
     .chemin = "/command/ptzf.cgi?RelativeZoom=0200"},
    {.famille = kPtzSonyRx550, .familleMax = kPtzSonyRx550, .operation = 4,
     .chemin = "/command/ptzf.cgi?RelativeZoom=FE00"},
    {.famille = kPtzSonyRx550, .familleMax = kPtzSonyRx550, .operation = 5,
     .chemin = "/command/presetposition.cgi?PresetCall={p},24"},
    {.famille = kPtzSonyRx550, .familleMax = kPtzSonyRx550, .operation = 6,
     .chemin = "/command/presetposition.cgi?PresetSet={p},{p}"},

    {.famille = kPtzJvc, .familleMax = kPtzJvc, .operation = 0, .mode = kDirPoint,
     .directions = &kDirJvc, .tailleRequise = true},
    {.famille = kPtzJvc, .familleMax = kPtzJvc, .operation = 1, .mode = kDirDecale,
     .directions = &kDirJvc, .tailleRequise = true},
    {.famille = kPtzJvc, .familleMax = kPtzJvc, .operation = 3,
     .chemin = "/api/param?camera.motion.zoom=+5.00"},
    {.famille = kPtzJvc, .familleMax = kPtzJvc, .operation = 4,
     .chemin = "/api/param?camera.motion.zoom=-5.00"},
    {.famille = kPtzJvc, .familleMax = kPtzJvc, .operation = 5,
     .chemin = "/api/param?camera.position({p}).status=goto"},
    {.famille = kPtzJvc, .familleMax = kPtzJvc, .operation = 6,
     .chemin = "/api/param?camera.position({p}).status=save"},

    {.famille = kPtzSanyo, .familleMax = kPtzSanyo, .operation = 0, .mode = kDirPoint,
     .directions = &kDirSanyo, .forme = kSanyo, .tailleRequise = true, .effet = kPoseMouvement},
    {.famille = kPtzSanyo, .familleMax = kPtzSanyo, .operation = 1, .mode = kDirDecale,
     .directions = &kDirSanyo, .forme = kSanyo, .tailleRequise = true, .effet = kPoseMouvement},
    {.famille = kPtzSanyo, .familleMax = kPtzSanyo, .operation = 3,
     .chemin = "/cgi-bin/opecmd.cgi?ope=51&cmd=9", .forme = kSanyo, .effet = kPoseZoom},
    {.famille = kPtzSanyo, .familleMax = kPtzSanyo, .operation = 4,
     .chemin = "/cgi-bin/opecmd.cgi?ope=51&cmd=10", .forme = kSanyo, .effet = kPoseZoom},
    {.famille = kPtzSanyo, .familleMax = kPtzSanyo, .operation = 5,
     .chemin = "/cgi-bin/opecmd.cgi?ope=11&execution={p}", .forme = kSanyo},
    {.famille = kPtzSanyo, .familleMax = kPtzSanyo, .operation = 6,
     .chemin = "/cgi-bin/opecmd.cgi?ope=8&registration={p}", .forme = kSanyo},
    {.famille = kPtzSanyo, .familleMax = kPtzSanyo, .operation = 7,
     .chemin = "/cgi-bin/opecmd.cgi?ope=51&cmd=12", .forme = kSanyo, .effet = kLeveMouvement},
    {.famille = kPtzSanyo, .familleMax = kPtzSanyo, .operation = 8,
     .chemin = "/cgi-bin/opecmd.cgi?ope=51&cmd=11", .forme = kSanyo, .effet = kLeveZoom},

    {.famille = kPtzPanaWv, .familleMax = kPtzPanaWv, .operation = 3,
     .chemin = "/cgi-bin/camctrl?times=up"},
    {.famille = kPtzPanaWv, .familleMax = kPtzPanaWv, .operation = 4,
     .chemin = "/cgi-bin/camctrl?times=down"},

    {.famille = kPtzPanaNw, .familleMax = kPtzPanaNw, .operation = 0, .mode = kDirPoint,
     .directions = &kDirPanaNw, .tailleRequise = true},
    {.famille = kPtzPanaNw, .familleMax = kPtzPanaNw, .operation = 1, .mode = kDirDecale,
     .directions = &kDirPanaNw, .tailleRequise = true},
    {.famille = kPtzPanaNw, .familleMax = kPtzPanaNw, .operation = 3,
     .chemin = "/nphControlCamera?Direction=ZoomTele"},
    {.famille = kPtzPanaNw, .familleMax = kPtzPanaNw, .operation = 4,
     .chemin = "/nphControlCamera?Direction=ZoomWide"},
    {.famille = kPtzPanaNw, .familleMax = kPtzPanaNw, .operation = 5,
     .chemin = "/nphControlCamera?Direction=Preset&PresetOperation=Move&Data={p}"},
    {.famille = kPtzPanaNw, .familleMax = kPtzPanaNw, .operation = 6,
     .chemin = "/Set?Func=PresetName&Kind={p}&Data=Preset={p}"},

    {.famille = kPtzVivotek, .familleMax = kPtzVivotek, .operation = 0, .mode = kDirPoint,
     .directions = &kDirVivotek, .tailleRequise = true},
    {.famille = kPtzVivotek, .familleMax = kPtzVivotek, .operation = 1, .mode = kDirDecale,
     .directions = &kDirVivotek, .tailleRequise = true},
    {.famille = kPtzVivotek, .familleMax = kPtzVivotek, .operation = 3,
     .chemin = "/cgi-bin/camctrl.cgi?zoom=tele"},
    {.famille = kPtzVivotek, .familleMax = kPtzVivotek, .operation = 4,
     .chemin = "/cgi-bin/camctrl.cgi?zoom=wide"},
    {.famille = kPtzVivotek, .familleMax = kPtzVivotek, .operation = 5,
     .chemin = "/cgi-bin/recall.cgi?recall={p}"},

    {.famille = kPtzDigitus, .familleMax = kPtzDigitus, .operation = 0,
     .chemin = "/cgi-bin/user/PTZ.cgi", .forme = kDigitus,
     .corps = "action=set&info=coordinates&PointX={x}&PointY={y}&Resolution={w}x{h}",
     .tailleRequise = true},
    {.famille = kPtzDigitus, .familleMax = kPtzDigitus, .operation = 1, .mode = kValeursDecale,
     .chemin = "/cgi-bin/user/PTZ.cgi", .forme = kDigitus,
     .corps = "action=set&info=coordinates&PointX={x}&PointY={y}&Resolution={w}x{h}",
     .tailleRequise = true},
    {.famille = kPtzDigitus, .familleMax = kPtzDigitus, .operation = 3,
     .chemin = "/cgi-bin/user/Serial.cgi", .forme = kDigitus,
     .corps = "action=write&device=MASTER&data={trame}", .trame = Trame(kTrameZoomPlus)},
    {.famille = kPtzDigitus, .familleMax = kPtzDigitus, .operation = 4,
     .chemin = "/cgi-bin/user/Serial.cgi", .forme = kDigitus,
     .corps = "action=write&device=MASTER&data={trame}", .trame = Trame(kTrameZoomMoins)},
    // The preset goes into one byte of the frame.
    {.famille = kPtzDigitus, .familleMax = kPtzDigitus, .operation = 5,
     .chemin = "/cgi-bin/user/Serial.cgi", .forme = kDigitus,
     .corps = "action=write&device=MASTER&data={trame}", .trame = Trame(kTrameAllerPreset),
     .plage = kDe1A256},
    {.famille = kPtzDigitus, .familleMax = kPtzDigitus, .operation = 6,
     .chemin = "/cgi-bin/user/Serial.cgi", .forme = kDigitus,
     .corps = "action=write&device=MASTER&data={trame}", .trame = Trame(kTrameMemoPreset),
     .plage = kDe1A256},

    {.famille = kPtzZzzz, .familleMax = kPtzZzzz, .operation = 0, .mode = kDirPoint,
     .directions = &kDirZzzz, .tailleRequise = true, .effet = kPoseMouvement},
    {.famille = kPtzZzzz, .familleMax = kPtzZzzz, .operation = 1, .mode = kDirVitesses,
     .directions = &kDirZzzz, .tailleRequise = true},
    // A stop before any move would send command 0, which moves the camera up.
    {.famille = kPtzZzzz, .familleMax = kPtzZzzz, .operation = 2,
     .chemin = "/decoder_control.cgi?command={stop}", .arretConnu = true},
    {.famille = kPtzZzzz, .familleMax = kPtzZzzz, .operation = 5,
     .chemin = "/decoder_control.cgi?command={2p+29}", .plage = kDe1A16},
    {.famille = kPtzZzzz, .familleMax = kPtzZzzz, .operation = 6,
     .chemin = "/decoder_control.cgi?command={2p+28}", .plage = kDe1A16},
    {.famille = kPtzZzzz, .familleMax = kPtzZzzz, .operation = 7,
     .chemin = "/decoder_control.cgi?command={stop}", .arretConnu = true, .effet = kLeveMouvement},

    // The move body does not depend on the point: the camera pans at half speed.
    {.famille = kPtzHikvision, .familleMax = kPtzHikvision, .operation = 0,
     .chemin = "/PTZCtrl/channels/1/continuous", .forme = kHikPut,
     .corps = kCorpsMouvementHik},
    {.famille = kPtzHikvision, .familleMax = kPtzHikvision, .operation = 1,
     .chemin = "/PTZCtrl/channels/1/continuous", .forme = kHikPut,
     .corps = kCorpsMouvementHik},
    {.famille = kPtzHikvision, .familleMax = kPtzHikvision, .operation = 2,
     .chemin = "/PTZCtrl/channels/1/continuous", .forme = kHikPutSepare,
     .corps = kCorpsArretHik},
    {.famille = kPtzHikvision, .familleMax = kPtzHikvision, .operation = 5,
     .chemin = "/PTZCtrl/channels/1/presets/{p}/goto", .forme = kHikGoto},

    {.famille = kPtzTrendnet, .familleMax = kPtzTrendnet, .operation = 0, .mode = kDirPoint,
     .directions = &kDirTrendnet, .forme = kPost, .tailleRequise = true},
    {.famille = kPtzTrendnet, .familleMax = kPtzTrendnet, .operation = 1, .mode = kDirVitesses,
     .directions = &kDirTrendnet, .forme = kPost, .tailleRequise = true},
    {.famille = kPtzTrendnet, .familleMax = kPtzTrendnet, .operation = 5,
     .chemin = "/admin/ptctl.cgi?move=p{p-1}", .forme = kPost, .plage = kDe1A16},
    {.famille = kPtzTrendnet, .familleMax = kPtzTrendnet, .operation = 6,
     .chemin = "/admin/ptctl.cgi?position={p-1}&positionname=", .forme = kPost, .plage = kDe1A16},

    {.famille = kPtzVivotekPz7121, .familleMax = kPtzVivotekPz7121, .operation = 0,
     .mode = kDirPoint, .directions = &kDirPz7121, .tailleRequise = true},
    {.famille = kPtzVivotekPz7121, .familleMax = kPtzVivotekPz7121, .operation = 1,
     .mode = kDirVitesses, .directions = &kDirPz7121, .tailleRequise = true},
    {.famille = kPtzVivotekPz7121, .familleMax = kPtzVivotekPz7121, .operation = 3,
     .chemin = "/cgi-bin/camctrl/camctrl.cgi?zoom=tele"},
    {.famille = kPtzVivotekPz7121, .familleMax = kPtzVivotekPz7121, .operation = 4,
     .chemin = "/cgi-bin/camctrl/camctrl.cgi?zoom=wide"},
    {.famille = kPtzVivotekPz7121, .familleMax = kPtzVivotekPz7121, .operation = 5,
     .chemin = "/cgi-bin/camctrl/recall.cgi", .forme = kPostCorps,
     .corps = "presetname=preset{p}&recall=preset{p}"},
    {.famille = kPtzVivotekPz7121, .familleMax = kPtzVivotekPz7121, .operation = 6,
     .chemin = "/cgi-bin/operator/preset.cgi", .forme = kPostCorps,
     .corps = "addpos=preset{p}&addpos=preset{p}"},
    {.famille = kPtzVivotekPz7121, .familleMax = kPtzVivotekPz7121, .operation = 10,
     .chemin = "/cgi-bin/operator/preset.cgi", .forme = kPostCorps,
     .corps = "delpos=preset{p}&delpos=preset{p}"},

    {.famille = kPtzDynserv1, .familleMax = kPtzDynserv4, .operation = 0, .mode = kDirPoint,
     .directions = &kDirDynserv, .tailleRequise = true},
    {.famille = kPtzDynserv1, .familleMax = kPtzDynserv4, .operation = 1, .mode = kDirVitesses,
     .directions = &kDirDynserv, .tailleRequise = true},
    {.famille = kPtzDynserv1, .familleMax = kPtzDynserv4, .operation = 3,
     .chemin = "/SetPTZ.cgi?Dir=ZoomIn&CH={ch}"},
    {.famille = kPtzDynserv1, .familleMax = kPtzDynserv4, .operation = 4,
     .chemin = "/SetPTZ.cgi?Dir=ZoomOut&CH={ch}"},
    {.famille = kPtzDynserv1, .familleMax = kPtzDynserv4, .operation = 5,
     .chemin = "/SetPTZ.cgi?Dir=Point{p}&CH={ch}", .plage = kDe1A16},
    {.famille = kPtzDynserv1, .familleMax = kPtzDynserv4, .operation = 6,
     .chemin = "/SetPTZ.cgi?PointName={p}:&Dir=Preset{p}&CH={ch}", .plage = kDe1A16},

    {.famille = kPtzDynlan690, .familleMax = kPtzDynlan690, .operation = 0, .mode = kDirPoint,
     .directions = &kDirDynlan, .tailleRequise = true},
    {.famille = kPtzDynlan690, .familleMax = kPtzDynlan690, .operation = 1, .mode = kDirVitesses,
     .directions = &kDirDynlan, .tailleRequise = true},
    {.famille = kPtzDynlan690, .familleMax = kPtzDynlan690, .operation = 2,
     .chemin = "/httpapi/SendPTZ?action=sendptz&PTZ_MOVE=stop"},
    {.famille = kPtzDynlan690, .familleMax = kPtzDynlan690, .operation = 3,
     .chemin = "/httpapi/SendPTZ?action=sendptz&PTZ_MOVE=zoomin"},
    {.famille = kPtzDynlan690, .familleMax = kPtzDynlan690, .operation = 4,
     .chemin = "/httpapi/SendPTZ?action=sendptz&PTZ_MOVE=zoomout"},
    {.famille = kPtzDynlan690, .familleMax = kPtzDynlan690, .operation = 5,
     .chemin = "/httpapi/SendPTZ?action=sendptz&PTZ_PRESETGOTO={p-1}", .plage = kDe1A16},
    {.famille = kPtzDynlan690, .familleMax = kPtzDynlan690, .operation = 6,
     .chemin = "/httpapi/SendPTZ?action=sendptz&PTZ_PRESETSET={p-1}", .plage = kDe1A16},

    {.famille = kPtzIvs, .familleMax = kPtzIvs, .operation = 0, .chemin = "/nvc-cgi/ptz/ptz2.fcgi",
     .forme = kIvs, .corps = "ptzid=1&cpantiltmove={pan},{tilt}", .tailleRequise = true,
     .effet = kPoseMouvement},
    {.famille = kPtzIvs, .familleMax = kPtzIvs, .operation = 1, .chemin = "/nvc-cgi/ptz/ptz2.fcgi",
     .forme = kIvs, .corps = "ptzid=1&cpantiltmove={x},{y}", .tailleRequise = true},
    {.famille = kPtzIvs, .familleMax = kPtzIvs, .operation = 2, .chemin = "/nvc-cgi/ptz/ptz2.fcgi",
     .forme = kIvs, .corps = "ptzid=1&cpantiltmove=0,0", .effet = kLeveMouvement},
    {.famille = kPtzIvs, .familleMax = kPtzIvs, .operation = 3, .chemin = "/nvc-cgi/ptz/ptz2.fcgi",
     .forme = kIvs, .corps = "ptzid=1&czoommove=100", .effet = kPoseZoom},
    {.famille = kPtzIvs, .familleMax = kPtzIvs, .operation = 4, .chemin = "/nvc-cgi/ptz/ptz2.fcgi",
     .forme = kIvs, .corps = "ptzid=1&czoommove=-100", .effet = kPoseZoom},
    {.famille = kPtzIvs, .familleMax = kPtzIvs, .operation = 5, .chemin = "/nvc-cgi/ptz/ptz2.fcgi",
     .forme = kIvs, .corps = "ptzid=1&gotodevicepreset={p}"},
    {.famille = kPtzIvs, .familleMax = kPtzIvs, .operation = 6, .chemin = "/nvc-cgi/ptz/ptz2.fcgi",
     .forme = kIvs, .corps = "ptzid=1&storedevicepreset={p}"},
    {.famille = kPtzIvs, .familleMax = kPtzIvs, .operation = 7, .chemin = "/nvc-cgi/ptz/ptz2.fcgi",
     .forme = kIvs, .corps = "ptzid=1&cpantiltmove=0,0", .effet = kLeveMouvement},
    {.famille = kPtzIvs, .familleMax = kPtzIvs, .operation = 8, .chemin = "/nvc-cgi/ptz/ptz2.fcgi",
     .forme = kIvs, .corps = "ptzid=1&czoommove=0", .effet = kLeveZoom},
};
// clang-format on

// --- Helpers ---

const TLignePtz* TrouveLigne(std::int32_t famille, int operation) {
  // A family that lacks an operation has no row, and the null result becomes an empty request:
  // operation 3 of kPtzHikvision is such a case.
  for (const TLignePtz& l : kLignes)
    if (famille >= l.famille && famille <= l.familleMax && operation == l.operation) return &l;
  return nullptr;
}

// A value fit for a request line or header: no control byte. A path must have no blank
// either (it would end the request target).
bool TexteSur(const std::string& s, bool sansBlanc) {
  // Read as unsigned, because accented letters would be negative where char is signed and would
  // count as control bytes. A line end is refused since it would cut the header line in two. Bytes
  // above 7F pass.
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7F || (sansBlanc && c == ' ')) return false;
  return true;
}

std::string Coupe(const std::string& s, std::size_t n) {
  return s.size() > n ? s.substr(0, n) : s;
}

std::int64_t Borne32(double v) {
  if (!(v == v)) return 0;  // not a number
  // Truncated before the bounds are tested, so the conversion at the end stays within range: -2.7
  // gives -2, and 3000000000 gives 2147483647.
  v = std::trunc(v);
  if (v < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  if (v > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int64_t>(v);
}

std::int64_t Borne(std::int64_t v, std::int64_t min, std::int64_t max) {
  // Expects min to be no greater than max; a value below the range becomes min and one above it
  // max.
  return std::min(std::max(v, min), max);
}

// Direction of a point from the centre; false when it lies in the dead zone on both axes
// (a tenth of the size on each side of the centre).
bool DirectionPoint(std::int64_t x, std::int64_t y, std::int64_t largeur, std::int64_t hauteur,
                    Dir& dir) {
  const std::int64_t demiL = largeur / 2, demiH = hauteur / 2;
  // One tenth of the size, in whole pixels. For a width of 640 the centre is 320 and the zone 64:
  // x up to 255 is left, 256 to 384 is the middle, and 385 onwards is right. Below a width of 10
  // the zone is 0, so one pixel off the centre already counts.
  const std::int64_t zoneX = (20 * largeur) / 200, zoneY = (20 * hauteur) / 200;
  const bool gauche = demiL - x > zoneX, droite = x - demiL > zoneX;
  const bool haut = demiH - y > zoneY, bas = y - demiH > zoneY;
  // Column and row each run from 0 to 2 and index the grid below, whose middle cell of -1 is the
  // dead zone. In a 640 x 480 picture, the point (100, 240) gives column 0 and row 1, hence
  // kGauche.
  const int colonne = gauche ? 0 : (droite ? 2 : 1);
  const int ligne = haut ? 0 : (bas ? 2 : 1);
  static constexpr int kGrille[3][3] = {
      {kHautGauche, kHaut, kHautDroite}, {kGauche, -1, kDroite}, {kBasGauche, kBas, kBasDroite}};
  const int d = kGrille[ligne][colonne];
  if (d < 0) return false;
  dir = static_cast<Dir>(d);
  return true;
}

Dir DirectionVitesses(std::int64_t x, std::int64_t y) {
  // The horizontal speed decides whenever it is not 0, so no diagonal comes out: (-3, 8) gives
  // left. Here a positive y means up, the opposite of the picture coordinates that DirectionPoint
  // reads; the two must not be exchanged.
  if (x == 0) return y > 0 ? kHaut : kBas;
  return x < 0 ? kGauche : kDroite;
}

std::string Hexa(std::int64_t v) {
  static const char kChiffres[] = "0123456789abcdef";
  // Treated apart because the loop below writes nothing for 0.
  if (v == 0) return "0";
  std::string s;
  // Takes four bits at a time from the low end and inserts each digit in front: 31 gives f, then
  // 1f. The unsigned type shifts zeros in, so the loop ends for a negative value as well. There
  // are no leading zeros, so presets 1 to 15 give the single digit that the command has room for.
  for (std::uint64_t u = static_cast<std::uint64_t>(v); u != 0; u >>= 4)
    s.insert(s.begin(), kChiffres[u & 15]);
  return s;
}

// Values of the placeholders for one request.
struct TValeurs {
  // Held in 64 bits, so that the added offset and products such as x * 100 or 2 * p cannot
  // overflow when they start from 32-bit values.
  std::int64_t c = 0, x = 0, y = 0, w = 0, h = 0, p = 0, ch = 0, stop = 0;
  std::int32_t compression = 0;
  // Already written out as text by TrameDeLigne; it stays empty for rows without a frame.
  std::string trame;
};

// Returns the text of one placeholder. A name that matches nothing gives an empty text, so a
// misspelt placeholder in a table disappears from the request without any error.
std::string Valeur(const std::string& nom, const TValeurs& v) {
  const auto n = [](std::int64_t i) { return std::to_string(i); };
  if (nom == "c") return n(v.c);
  if (nom == "x") return n(v.x);
  if (nom == "y") return n(v.y);
  if (nom == "w") return n(v.w);
  if (nom == "h") return n(v.h);
  if (nom == "p") return n(v.p);
  // For the families that count presets from 0: preset 1 is sent as 0 and preset 16 as 15.
  if (nom == "p-1") return n(v.p - 1);
  if (nom == "px") return Hexa(v.p);
  if (nom == "ch") return n(v.ch);
  // Go-to and store commands alternate: preset 1 is recalled with 31 and stored with 30, preset 16
  // with 61 and 60.
  if (nom == "2p+29") return n(2 * v.p + 29);
  if (nom == "2p+28") return n(2 * v.p + 28);
  if (nom == "stop") return n(v.stop);
  if (nom == "trame") return v.trame;
  // Operations 0 and 1 only: the builder has checked the sizes before.
  if (nom == "sx") return n(Borne32(static_cast<double>(v.x) * (640.0 / static_cast<double>(v.w))));
  // Scaled to a height of 480 whatever the picture size: y 240 in a picture 960 high gives 120.
  // The division needs a height of at least 1, which the rows using {sx} and {sy} ask for through
  // tailleRequise.
  if (nom == "sy") return n(Borne32(static_cast<double>(v.y) * (480.0 / static_cast<double>(v.h))));
  // Negative to the left of the centre: x 100 in a width of 640 gives -220. With an odd width the
  // half is dropped towards zero, so 100 in 641 also gives -220.
  if (nom == "ax") return n(Borne32(static_cast<double>(v.x) - static_cast<double>(v.w) * 0.5));
  if (nom == "ay") return n(Borne32(static_cast<double>(v.y) - static_cast<double>(v.h) * 0.5));
  // A compression that is neither of the two named ones is announced as jpeg.
  if (nom == "codec")
    return v.compression == kCompressionMp4 ? "mpeg4"
                                            : (v.compression == kCompressionH264 ? "h264" : "jpeg");
  // A share of the picture width, measured from x 0: x 160 of 640 gives 25. The result is held
  // between -100 and 100, and a width of 0 gives 0 instead of a division by zero.
  if (nom == "pan") return n(v.w > 0 ? Borne(v.x * 100 / v.w, -100, 100) : 0);
  if (nom == "tilt") return n(v.h > 0 ? Borne(v.y * 100 / v.h, -100, 100) : 0);
  return {};
}

// A pattern with its placeholders replaced by the values (or by the given texts).
std::string Remplit(const char* motif, const TValeurs& v,
                    const std::initializer_list<std::pair<const char*, std::string>>& textes = {}) {
  // Goes through the pattern once and does not scan what it has inserted, so a brace inside a path
  // or cookie is sent as it is and not taken for a placeholder.
  std::string r;
  for (const char* m = motif; *m != 0;) {
    // An opening brace with no closing one after it is copied like any other character.
    const char* fin = *m == '{' ? std::strchr(m, '}') : nullptr;
    if (fin == nullptr) {
      r += *m++;
      continue;
    }
    const std::string nom(m + 1, fin);
    bool trouve = false;
    // The given texts are looked up before the values, so a key passed in textes wins over a value
    // of the same name.
    for (const auto& [cle, texte] : textes)
      if (nom == cle) {
        r += texte;
        trouve = true;
      }
    if (!trouve) r += Valeur(nom, v);
    m = fin + 1;
  }
  return r;
}

bool DansPlage(Plage plage, std::int64_t p) {
  switch (plage) {
    case kToutes:
      return true;
    case kDe1A16:
      return p >= 1 && p <= 16;
    case kDe1A15:
      return p >= 1 && p <= 15;
    case kDe1A256:
      // 256 is allowed because the frame holds the preset minus 1, and 255 is the largest value of
      // a byte.
      return p >= 1 && p <= 256;
  }
  // Reached only for a value outside the enum, which is then refused.
  return false;
}

// The frame as the data field writes it: two hexadecimal digits per byte, separated by
// blanks; the fixed bytes in capitals as the frames are written, the preset byte and the
// checksum in lower case ("%02x").
std::string TrameDeLigne(const TTrame& t, std::int64_t p) {
  static const char kMaj[] = "0123456789ABCDEF";
  static const char kMin[] = "0123456789abcdef";
  std::string s;
  // Running sum of the bytes written so far. When the kSomme mark is met it covers the second byte
  // up to the one just before the mark, which is what the checksum needs.
  unsigned somme = 0;
  for (std::size_t i = 0; i < t.n; ++i) {
    const std::int16_t o = t.octets[i];
    const std::uint8_t octet = o == kOctetP  ? static_cast<std::uint8_t>(p - 1)
                               : o == kSomme ? static_cast<std::uint8_t>(somme & 0xFF)
                                             : static_cast<std::uint8_t>(o);
    // The marks are the negative entries, so the preset byte and the checksum are in lower case:
    // preset 11 writes 0a among the capitals.
    const char* chiffres = o < 0 ? kMin : kMaj;
    if (i > 0) s += ' ';
    s += chiffres[octet >> 4];
    s += chiffres[octet & 15];
    // Added after the byte is written, so the checksum does not include itself. Index 0 is left
    // out, and bytes that follow the checksum no longer matter to it.
    if (i >= 1) somme += octet;
  }
  return s;
}

}  // namespace

// Tries the checks in turn and returns the still empty request at the first one that fails. The
// state is changed only in the last lines, so a caller can pass any operation and find the state
// as it was when nothing was built. Nothing is sent here: the state describes the request that was
// built, whether or not the camera receives it later.
TRequetePtz ConstruitCommandePtz(const TCameraPtz& camera, TEtatPtz& etat, int operation,
                                 std::int32_t x, std::int32_t y, std::int32_t largeur,
                                 std::int32_t hauteur, std::int64_t preset) {
  TRequetePtz requete;
  if (!camera.IdentifiantsSurs) return requete;
  const TLignePtz* ligne = TrouveLigne(camera.Famille, operation);
  if (ligne == nullptr) return requete;
  // Besides refusing a meaningless point, this protects the divisions by the picture size in
  // Valeur.
  if (ligne->tailleRequise && (largeur < 1 || hauteur < 1)) return requete;
  // The other operations ignore preset, which the sender leaves at 0 for them, so testing it there
  // would refuse valid moves.
  if ((operation == kPtzAllerPreset || operation == kPtzMemoPreset ||
       operation == kPtzEffacePreset) &&
      !DansPlage(ligne->plage, preset))
    return requete;

  TValeurs v;
  v.c = camera.Voie;
  v.x = x;
  v.y = y;
  v.w = largeur;
  v.h = hauteur;
  v.p = preset;
  // Has a meaning only for the four-channel run, whose rows are the ones that use {ch}; for other
  // families the number is computed but not written.
  v.ch = camera.Famille - kPtzDynserv1;
  v.stop = etat.CodeArretPtz;
  v.compression = camera.Compression;
  // Turns speeds into the kind of value the row expects: (-10, 5) becomes (20, 35). With
  // kDirDecale the result is then compared with the picture centre like a point, and with
  // kValeursDecale it fills the placeholders.
  if (ligne->mode == kDirDecale || ligne->mode == kValeursDecale) {
    v.x += 30;
    v.y += 30;
  }
  // The stop numbers in the direction tables are 1, 3 and 5, so any other value means that no move
  // has been remembered and there is nothing to stop.
  if (ligne->arretConnu && v.stop != 1 && v.stop != 3 && v.stop != 5) return requete;
  if (ligne->trame.n > 0) v.trame = TrameDeLigne(ligne->trame, preset);

  std::string chemin;
  std::int8_t arret = -1;
  if (ligne->directions != nullptr) {
    Dir dir;
    // Speeds always give a direction, while a point may fall in the dead zone and end the call.
    if (ligne->mode == kDirVitesses) {
      dir = DirectionVitesses(v.x, v.y);
    } else if (!DirectionPoint(v.x, v.y, v.w, v.h, dir)) {
      return requete;  // dead zone: nothing sent, nothing changed
    }
    chemin = Remplit(ligne->directions->chemin[dir], v);
    // Kept aside and stored at the very end, because the path, host or credentials may still be
    // refused below.
    arret = ligne->directions->arret[dir];
  } else {
    chemin = Remplit(ligne->chemin, v);
  }
  // Preset 13 uses entry 0 and preset 16 entry 3. The model's path replaces the row's path as it
  // stands, its placeholders, if it has any, not being filled in. An empty entry keeps the row's
  // path.
  if (ligne->presetModele && preset >= 13 && preset <= 16 &&
      !camera.CgiPreset[preset - 13].empty()) {
    chemin = camera.CgiPreset[preset - 13];
  }
  // Cut before the check, so what is examined is exactly what is sent.
  chemin = Coupe(chemin, 100);
  if (!TexteSur(chemin, true)) return requete;

  const std::string hote = Coupe(camera.AdresseIp, 20);
  const std::string cookie = Coupe(camera.LigneCookie, 80);
  // The forms whose template contains {host}. The address is checked for these alone, as the
  // others do not write it; a new form that uses {host} must be added to this list.
  const bool avecHote = ligne->forme == kSanyo || ligne->forme == kDigitus || ligne->forme == kIvs;
  if (avecHote && !TexteSur(hote, true)) return requete;
  if (ligne->forme == kSanyo && !TexteSur(cookie, false)) return requete;
  const std::string b64 = Coupe(camera.B64, 100);
  if (!TexteSur(b64, true)) return requete;

  // Built before the header, which needs its length in bytes for {len}.
  const std::string corps = ligne->corps != nullptr ? Remplit(ligne->corps, v) : std::string();
  const std::string entete = Remplit(kFormes[ligne->forme], v,
                                     {{"path", chemin},
                                      {"b64", b64},
                                      {"host", hote},
                                      {"port", std::to_string(camera.PortHttp)},
                                      {"cookie", cookie},
                                      {"len", std::to_string(corps.size())}});
  if (ligne->forme == kHikPutSepare) {
    // The sender writes Premiere, yields, then writes Texte. The length in the header already
    // covers the body that follows in the second write.
    requete.Premiere = entete;
    requete.Texte = corps;
  } else {
    requete.Texte = entete + corps;
  }

  // From here on the request is complete and nothing can refuse it, so the state may change.
  switch (ligne->effet) {
    case kPoseMouvement:
      etat.MouvementEnCours = true;
      break;
    case kPoseZoom:
      etat.ZoomEnCours = true;
      break;
    case kLeveMouvement:
      etat.MouvementEnCours = false;
      break;
    case kLeveZoom:
      etat.ZoomEnCours = false;
      break;
    case kAucun:
      break;
  }
  // A direction without a stop number leaves the earlier one in place. A left move with kDirZzzz
  // stores 5, and the stop that follows then writes command=5.
  if (arret >= 0) etat.CodeArretPtz = arret;
  return requete;
}

// Copies what the builder needs, so that the sender can let go of the camera lock before it uses
// the network. It takes no lock itself: the caller must hold it if other threads may write these
// fields.
TCameraPtz CameraPtz(TH_RecupVideo& objet) {
  TCameraPtz camera;
  camera.Famille = objet.FamillePtz;
  camera.Voie = objet.Voie;
  camera.Compression = objet.Compression;
  camera.PortHttp = objet.PortHttp;
  // The length is searched within the array, so a text that fills it without a final zero is not
  // read past its end. The other texts below are bounded in the same way.
  camera.AdresseIp.assign(objet.AdresseIp, strnlen(objet.AdresseIp, sizeof objet.AdresseIp));
  camera.LigneCookie.assign(objet.LigneCookie,
                            strnlen(objet.LigneCookie, sizeof objet.LigneCookie));
  // Gathered in the order of their numbers, so entry i belongs to preset 13 + i, as the builder
  // expects.
  const char* presets[4] = {objet.CgiPreset13, objet.CgiPreset14, objet.CgiPreset15,
                            objet.CgiPreset16};
  // The pointers no longer carry the array sizes, so the bound is kTailleCgiModele; the four
  // fields must be at least that long.
  for (int i = 0; i < 4; ++i)
    camera.CgiPreset[i].assign(presets[i], strnlen(presets[i], kTailleCgiModele));
  const std::string login(objet.Login, strnlen(objet.Login, sizeof objet.Login));
  const std::string motDePasse(objet.MotDePasse,
                               strnlen(objet.MotDePasse, sizeof objet.MotDePasse));
  // Tested on the plain texts, since a line end would no longer be visible once they are in
  // Base64. The copy is completed either way, and the builder is the one that refuses it.
  camera.IdentifiantsSurs = SansFinDeLigne(login) && SansFinDeLigne(motDePasse);
  const std::string identifiants = IdentifiantsBasic(login, motDePasse);
  // Each header template places this text after Authorization: Basic.
  camera.B64 = objet.EncodeBase64(kModeBase64Standard, identifiants.c_str());
  return camera;
}

// For callers that have the acquisition object itself. It reads the settings afresh at each call,
// whereas the sender works from the copy made when it took the request. The state goes in from the
// object's fields and comes back to them afterwards, so successive calls remember a move and its
// stop number.
TRequetePtz ConstruitCommandePtz(TH_RecupVideo& objet, int operation, std::int32_t x,
                                 std::int32_t y, std::int32_t largeur, std::int32_t hauteur,
                                 std::int64_t preset) {
  const TCameraPtz camera = CameraPtz(objet);
  TEtatPtz etat;
  etat.MouvementEnCours = objet.MouvementEnCours != 0;
  etat.ZoomEnCours = objet.ZoomEnCours != 0;
  etat.CodeArretPtz = objet.CodeArretPtz;
  TRequetePtz requete =
      ConstruitCommandePtz(camera, etat, operation, x, y, largeur, hauteur, preset);
  // Written back whether or not a request was built; after a refusal the flags keep their meaning,
  // a non-zero value becoming 1.
  objet.MouvementEnCours = etat.MouvementEnCours ? 1 : 0;
  objet.ZoomEnCours = etat.ZoomEnCours ? 1 : 0;
  objet.CodeArretPtz = etat.CodeArretPtz;
  return requete;
}
