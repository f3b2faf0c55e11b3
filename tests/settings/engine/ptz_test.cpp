// Pan-tilt-zoom commands: the exact request bytes of every family (written out by hand, serial
// frames and their checksums included), the refusal of values that would inject headers, and
// the sender against a simulated camera on 127.0.0.1 (one connection per command, no read of
// the reply, request priorities, the return to preset 1, refused and stalled cameras).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/tcp_client.h"
#include "suite/folders.h"
#include "settings/engine/engine_globals.h"
#include "settings/engine/ptz_commands.h"
#include "settings/engine/ptz_requests.h"
#include "settings/engine/th_distrib.h"
#include "settings/engine/th_recup_video.h"
#include "tests/peers/http_camera.h"
#include "tests/support/installation.h"
#include "tests/support/wait.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using peers::HttpCamera;
using peers::HttpCameraOptions;

// "root:S3cr3t" encoded.
const std::string kB64 = "cm9vdDpTM2NyM3Q=";

// Assembles the expected HTTP/1.0 request from scratch, without calling the code under test, so a
// changed byte in the production builder shows up as a mismatch. The request ends with an empty
// line and carries no Host line.
std::string Get(const std::string& chemin) {
  return "GET " + chemin + " HTTP/1.0\r\nAuthorization: Basic " + kB64 + "\r\n\r\n";
}
// The address and the cookie written here are the ones Camera() puts in AdresseIp and LigneCookie.
// Change them in both places, or the rows using this helper fail although the builder is right.
std::string Sanyo(const std::string& chemin) {
  return "GET " + chemin +
         " HTTP/1.1\r\nConnection: Close\r\nHost: 10.0.0.5\r\nAuthorization: Basic " + kB64 +
         "\r\nCookie: SID=7\r\n\r\n";
}
// The content length is passed in by the caller instead of being taken from corps.size(), so a row
// states the number it expects and the builder's own count gets checked. Port 8080 in the Host
// line is Camera()'s PortHttp.
std::string Digitus(const std::string& cgi, int longueur, const std::string& corps) {
  return "POST /cgi-bin/user/" + cgi +
         " HTTP/1.1\r\nAccept: */*\r\nUser-Agent: Tovane\r\nHost: 10.0.0.5:8080\r\n"
         "Content-Length: " +
         std::to_string(longueur) +
         "\r\nContent-Type: application/x-www-form-urlencoded\r\nConnection: Keep-Alive\r\n"
         "Authorization: Basic " +
         kB64 + "\r\n\r\n" + corps;
}
// The 61 covers the 32 characters of "action=write&device=MASTER&data=" plus a ten-byte frame
// written as hexadecimal pairs with spaces between them: 20 digits and 9 spaces make 29. A shorter
// frame of eight bytes takes 23, which is why the rows storing a preset call Digitus directly with
// 55.
std::string Serie(const std::string& trame) {
  return Digitus("Serial.cgi", 61, "action=write&device=MASTER&data=" + trame);
}
// With its final line end this body is 125 bytes long, the length the move rows give to HikPut.
// The pan is 50 whatever point or speed the row holds: 1,2 and -5,5 expect the same text.
const std::string kCorpsHikMouvement =
    "<PTZData version=\"1.0\" xmlns=\"http://www.hikvision.com/ver20/XMLSchema\"><pan>50</pan>"
    "<tilt>0</tilt><zoom>0</zoom></PTZData>\r\n";
// Unlike the move body, this one opens with an XML declaration and has no attributes on its root
// element. Its 101 bytes include both line ends.
const std::string kCorpsHikArret =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<PTZData><pan>0</pan><tilt>0</tilt>"
    "<zoom>0</zoom></PTZData>\r\n";
// The expected path names channel 1 although Camera() sets Voie to 2, so these rows also check
// that the channel number does not leak into this family's path.
std::string HikPut(int longueur, const std::string& corps) {
  return "PUT /PTZCtrl/channels/1/continuous HTTP/1.1\r\nAuthorization: Basic " + kB64 +
         "\r\nContent-Length: " + std::to_string(longueur) + "\r\n\r\n" + corps;
}
std::string Post(const std::string& chemin) {
  return "POST " + chemin + " HTTP/1.0\r\nAuthorization: Basic " + kB64 + "\r\n\r\n";
}
// The length counts the body alone. For "presetname=preset3&recall=preset3" it is 18 + 1 + 14 =
// 33, with no line end after the body.
std::string PostCorps(const std::string& chemin, int longueur, const std::string& corps) {
  return "POST " + chemin + " HTTP/1.0\r\nAuthorization: Basic " + kB64 +
         "\r\nContent-Length: " + std::to_string(longueur) + "\r\n\r\n" + corps;
}
// For "ptzid=1&cpantiltmove=50,50" the length is 21 fixed characters plus 5 for the two values,
// hence 26. The length follows the printed numbers: "-100,100" gives 29.
std::string Ivs(int longueur, const std::string& corps) {
  return "POST /nvc-cgi/ptz/ptz2.fcgi HTTP/1.1\r\nAccept: text/*\r\nUser-Agent: Tovane\r\n"
         "Host: 10.0.0.5\r\nContent-Length: " +
         std::to_string(longueur) + "\r\nCache-Control: no-cache\r\nAuthorization: Basic " + kB64 +
         "\r\n\r\n" + corps;
}

// The reference camera behind the expected texts: Voie 2 appears as "camera=2" in kAxe, port 8080
// in the Host line of Digitus, and the default compression as "h264" in the rows that name it.
// CgiPreset is left alone, so presets 13 to 16 take the numbered command unless a test fills it.
TCameraPtz Camera(std::int32_t famille, std::int32_t compression = kCompressionH264) {
  TCameraPtz c;
  c.Famille = famille;
  c.Voie = 2;
  c.Compression = compression;
  c.PortHttp = 8080;
  c.AdresseIp = "10.0.0.5";
  c.LigneCookie = "Cookie: SID=7";
  c.B64 = kB64;
  return c;
}

// Runs one operation on a brand-new state, so no earlier move or zoom can influence the result;
// tests about stops call ConstruitCommandePtz themselves and keep their TEtatPtz. The two parts of
// the request are joined, which hides where one ends and the other begins.
std::string Construit(const TCameraPtz& c, int op, int x = 0, int y = 0, int l = 0, int h = 0,
                      std::int64_t p = 0) {
  TEtatPtz etat;
  const TRequetePtz r = ConstruitCommandePtz(c, etat, op, x, y, l, h, p);
  return r.Premiere + r.Texte;
}

// One operation and its exact request. The operations used in the table are 0 centre on a point, 1
// continuous move, 2 stop, 3 zoom in, 4 zoom out, 5 go to a preset, 6 store it, 7 stop a move, 8
// stop a zoom and 10 delete a preset. For a centring x, y is a point in an l by h picture; for a
// continuous move they are speeds.
struct Cas {
  std::int32_t famille;
  int op, x, y, l, h;
  std::int64_t p;
  std::string attendu;  // empty: nothing to send
};

// Common beginnings of the request paths. The 2 is the Voie of Camera(), and also the p.Voie given
// by Envoi::Cree, so the sender tests can reuse this prefix.
const std::string kAxe = "/axis-cgi/com/ptz.cgi?camera=2&";
const std::string kJvc = "/api/param?camera.motion.";
const std::string kNw = "/nphControlCamera?Direction=";
const std::string kViv = "/cgi-bin/camctrl.cgi?";
const std::string kZ = "/decoder_control.cgi?command=";
const std::string kOpe = "/cgi-bin/opecmd.cgi?ope=";
const std::string kDl = "/httpapi/SendPTZ?action=sendptz&PTZ_";
const std::string kPz = "/cgi-bin/camctrl/camctrl.cgi?";

// Points in a 704 x 576 picture: half 352 x 288, dead zone 70 x 57.
const std::vector<Cas> kCas = {
    // Axis (both families).
    {kPtzAxis, 0, 200, 150, 704, 576, 0,
     Get(kAxe + "center=200,150&imagewidth=704&imageheight=576")},
    {kPtz241QAxis, 0, 5, 6, 0, 0, 0, Get(kAxe + "center=5,6&imagewidth=0&imageheight=0")},
    {kPtzAxis, 1, -3, 4, 1, 1, 0, Get(kAxe + "continuouspantiltmove=-3,4")},
    {kPtzAxis, 1, -3, 4, 0, 1, 0, ""},
    {kPtzAxis, 2, 0, 0, 0, 0, 0, Get(kAxe + "continuouspantiltmove=0,0")},
    {kPtzAxis, 3, 0, 0, 0, 0, 0, Get(kAxe + "rzoom=1000")},
    {kPtz241QAxis, 4, 0, 0, 0, 0, 0, Get(kAxe + "rzoom=-1000")},
    {kPtzAxis, 5, 0, 0, 0, 0, 12, Get(kAxe + "gotoserverpresetno=12")},
    {kPtzAxis, 5, 0, 0, 0, 0, 14, Get(kAxe + "gotoserverpresetno=14")},  // no model path
    {kPtzAxis, 6, 0, 0, 0, 0, 3, Get(kAxe + "setserverpresetno=3")},
    {kPtzAxis, 7, 0, 0, 0, 0, 0, ""},
    // Sony: scaled to 640 x 480 and truncated toward zero.
    {kPtzSonyRz25, 0, 100, 50, 640, 480, 0, Get("/command/ptzf.cgi?directPT=100,50")},
    {kPtzSonyRz25, 0, 100, 50, 320, 240, 0, Get("/command/ptzf.cgi?directPT=200,100")},
    {kPtzSonyRz25, 0, -1, 1, 3, 7, 0, Get("/command/ptzf.cgi?directPT=-213,68")},
    {kPtzSonyRz25, 1, 0, 0, 640, 480, 0, Get("/command/ptzf.cgi?directPT=30,30")},
    {kPtzSonyRz25, 0, 100, 50, 640, 0, 0, ""},
    {kPtzSonyRz25, 3, 0, 0, 0, 0, 0, Get("/command/ptzf.cgi?RelativeZoom=0200")},
    {kPtzSonyRz25, 4, 0, 0, 0, 0, 0, Get("/command/ptzf.cgi?RelativeZoom=FE00")},
    {kPtzSonyRz25, 5, 0, 0, 0, 0, 2, Get("/command/presetposition.cgi?PresetCall=2,24")},
    {kPtzSonyRz25, 6, 0, 0, 0, 0, 2, Get("/command/presetposition.cgi?PresetSet=2,2")},
    {kPtzSonyRz30, 0, 100, 50, 640, 480, 0, Get("/command/ptzf.cgi?directPT=100,50")},
    {kPtzSonyRz30, 3, 0, 0, 0, 0, 0, Get("/command/ptzf.cgi?relative=1107")},
    {kPtzSonyRz30, 4, 0, 0, 0, 0, 0, Get("/command/ptzf.cgi?relative=1007")},
    {kPtzSonyRz30, 5, 0, 0, 0, 0, 12, Get("/command/ptzf.cgi?VISCA=8101043F020cFF")},
    {kPtzSonyRz30, 6, 0, 0, 0, 0, 15, Get("/command/ptzf.cgi?VISCA=8101043F010fFF")},
    {kPtzSonyRz30, 5, 0, 0, 0, 0, 16, ""},  // not one hexadecimal digit
    {kPtzSonyRx550, 0, 100, 50, 704, 576, 0, Get("/command/ptzf.cgi?AreaZoom=-252,-238,0,0,h264")},
    {kPtzSonyRx550, 0, 0, 0, 5, 5, 0, Get("/command/ptzf.cgi?AreaZoom=-2,-2,0,0,h264")},
    {kPtzSonyRx550, 1, 0, 0, 60, 60, 0, Get("/command/ptzf.cgi?AreaZoom=0,0,0,0,h264")},
    {kPtzSonyRx550, 5, 0, 0, 0, 0, 9, Get("/command/presetposition.cgi?PresetCall=9,24")},
    {kPtzSonyRx550, 6, 0, 0, 0, 0, 9, Get("/command/presetposition.cgi?PresetSet=9,9")},
    // JVC: diagonals.
    {kPtzJvc, 0, 10, 10, 704, 576, 0, Get(kJvc + "pan=+10.00&camera.motion.tilt=-10.00")},
    {kPtzJvc, 0, 10, 570, 704, 576, 0, Get(kJvc + "pan=+10.00&camera.motion.tilt=+10.00")},
    {kPtzJvc, 0, 690, 10, 704, 576, 0, Get(kJvc + "pan=-10.00&camera.motion.tilt=-10.00")},
    {kPtzJvc, 0, 690, 288, 704, 576, 0, Get(kJvc + "pan=-10.00")},
    {kPtzJvc, 0, 281, 288, 704, 576, 0, Get(kJvc + "pan=+10.00")},
    {kPtzJvc, 0, 282, 288, 704, 576, 0, ""},  // just inside the dead zone
    {kPtzJvc, 0, 352, 10, 704, 576, 0, Get(kJvc + "tilt=-10.00")},
    {kPtzJvc, 0, 352, 570, 704, 576, 0, Get(kJvc + "tilt=+10.00")},
    {kPtzJvc, 0, 352, 288, 704, 576, 0, ""},
    {kPtzJvc, 1, -30, -30, 60, 60, 0, Get(kJvc + "pan=+10.00&camera.motion.tilt=-10.00")},
    {kPtzJvc, 1, 0, 0, 60, 60, 0, ""},  // offset speeds 0,0: the centre
    {kPtzJvc, 3, 0, 0, 0, 0, 0, Get(kJvc + "zoom=+5.00")},
    {kPtzJvc, 4, 0, 0, 0, 0, 0, Get(kJvc + "zoom=-5.00")},
    {kPtzJvc, 5, 0, 0, 0, 0, 3, Get("/api/param?camera.position(3).status=goto")},
    {kPtzJvc, 6, 0, 0, 0, 0, 3, Get("/api/param?camera.position(3).status=save")},
    // Sanyo: command numbers with diagonals, the cookie line.
    {kPtzSanyo, 0, 10, 10, 704, 576, 0, Sanyo(kOpe + "51&cmd=1")},
    {kPtzSanyo, 0, 352, 10, 704, 576, 0, Sanyo(kOpe + "51&cmd=2")},
    {kPtzSanyo, 0, 690, 10, 704, 576, 0, Sanyo(kOpe + "51&cmd=3")},
    {kPtzSanyo, 0, 10, 288, 704, 576, 0, Sanyo(kOpe + "51&cmd=4")},
    {kPtzSanyo, 0, 690, 288, 704, 576, 0, Sanyo(kOpe + "51&cmd=5")},
    {kPtzSanyo, 0, 10, 570, 704, 576, 0, Sanyo(kOpe + "51&cmd=6")},
    {kPtzSanyo, 0, 352, 570, 704, 576, 0, Sanyo(kOpe + "51&cmd=7")},
    {kPtzSanyo, 0, 690, 570, 704, 576, 0, Sanyo(kOpe + "51&cmd=8")},
    {kPtzSanyo, 1, 20, 0, 60, 60, 0, Sanyo(kOpe + "51&cmd=5")},
    {kPtzSanyo, 3, 0, 0, 0, 0, 0, Sanyo(kOpe + "51&cmd=9")},
    {kPtzSanyo, 4, 0, 0, 0, 0, 0, Sanyo(kOpe + "51&cmd=10")},
    {kPtzSanyo, 5, 0, 0, 0, 0, 3, Sanyo(kOpe + "11&execution=3")},
    {kPtzSanyo, 6, 0, 0, 0, 0, 3, Sanyo(kOpe + "8&registration=3")},
    {kPtzSanyo, 7, 0, 0, 0, 0, 0, Sanyo(kOpe + "51&cmd=12")},
    {kPtzSanyo, 8, 0, 0, 0, 0, 0, Sanyo(kOpe + "51&cmd=11")},
    // Panasonic.
    {kPtzPanaWv, 3, 0, 0, 0, 0, 0, Get("/cgi-bin/camctrl?times=up")},
    {kPtzPanaWv, 4, 0, 0, 0, 0, 0, Get("/cgi-bin/camctrl?times=down")},
    {kPtzPanaWv, 0, 10, 10, 704, 576, 0, ""},
    {kPtzPanaNw, 0, 10, 288, 704, 576, 0, Get(kNw + "PanLeft")},
    {kPtzPanaNw, 0, 690, 288, 704, 576, 0, Get(kNw + "PanRight")},
    {kPtzPanaNw, 0, 10, 10, 704, 576, 0, Get(kNw + "TiltUp")},
    {kPtzPanaNw, 0, 690, 570, 704, 576, 0, Get(kNw + "TiltDown")},
    {kPtzPanaNw, 0, 352, 570, 704, 576, 0, Get(kNw + "TiltDown")},
    {kPtzPanaNw, 3, 0, 0, 0, 0, 0, Get(kNw + "ZoomTele")},
    {kPtzPanaNw, 4, 0, 0, 0, 0, 0, Get(kNw + "ZoomWide")},
    {kPtzPanaNw, 5, 0, 0, 0, 0, 4, Get(kNw + "Preset&PresetOperation=Move&Data=4")},
    {kPtzPanaNw, 6, 0, 0, 0, 0, 4, Get("/Set?Func=PresetName&Kind=4&Data=Preset=4")},
    // Vivotek: no diagonals, the horizontal direction first.
    {kPtzVivotek, 0, 10, 10, 704, 576, 0, Get(kViv + "move=left")},
    {kPtzVivotek, 0, 690, 570, 704, 576, 0, Get(kViv + "move=right")},
    {kPtzVivotek, 0, 352, 10, 704, 576, 0, Get(kViv + "move=up")},
    {kPtzVivotek, 0, 352, 570, 704, 576, 0, Get(kViv + "move=down")},
    {kPtzVivotek, 1, 0, 0, 60, 60, 0, ""},
    {kPtzVivotek, 3, 0, 0, 0, 0, 0, Get(kViv + "zoom=tele")},
    {kPtzVivotek, 4, 0, 0, 0, 0, 0, Get(kViv + "zoom=wide")},
    {kPtzVivotek, 5, 0, 0, 0, 0, 2, Get("/cgi-bin/recall.cgi?recall=2")},
    {kPtzVivotek, 6, 0, 0, 0, 0, 2, ""},
    {kPtzVivotek, 2, 0, 0, 0, 0, 0, ""},
    // Digitus: coordinates form, serial frames (fixed bytes in capitals, computed ones not).
    {kPtzDigitus, 0, 10, 20, 352, 288, 0,
     Digitus("PTZ.cgi", 66, "action=set&info=coordinates&PointX=10&PointY=20&Resolution=352x288")},
    {kPtzDigitus, 1, 0, 0, 352, 288, 0,
     Digitus("PTZ.cgi", 66, "action=set&info=coordinates&PointX=30&PointY=30&Resolution=352x288")},
    {kPtzDigitus, 3, 0, 0, 0, 0, 0, Serie("07 D0 00 55 4B FE FF 6D 00 23")},
    {kPtzDigitus, 4, 0, 0, 0, 0, 0, Serie("07 D0 00 55 4B FD FF 6C 00 23")},
    {kPtzDigitus, 5, 0, 0, 0, 0, 2, Serie("07 D0 00 55 50 01 00 76 00 23")},
    {kPtzDigitus, 6, 0, 0, 0, 0, 2,
     Digitus("Serial.cgi", 55, "action=write&device=MASTER&data=07 D0 00 3C 51 01 00 5e")},
    // D0+55+50+8b = 0x200: the checksum wraps to 00.
    {kPtzDigitus, 5, 0, 0, 0, 0, 140, Serie("07 D0 00 55 50 8b 00 00 00 23")},
    // D0+55+50+ff = 0x274.
    {kPtzDigitus, 5, 0, 0, 0, 0, 256, Serie("07 D0 00 55 50 ff 00 74 00 23")},
    // D0+3C+51+a3 = 0x200.
    {kPtzDigitus, 6, 0, 0, 0, 0, 164,
     Digitus("Serial.cgi", 55, "action=write&device=MASTER&data=07 D0 00 3C 51 a3 00 00")},
    {kPtzDigitus, 5, 0, 0, 0, 0, 257, ""},
    {kPtzDigitus, 5, 0, 0, 0, 0, 0, ""},
    // Command numbers (stop commands are covered with the state).
    {kPtzZzzz, 0, 10, 288, 704, 576, 0, Get(kZ + "4")},
    {kPtzZzzz, 0, 690, 288, 704, 576, 0, Get(kZ + "6")},
    {kPtzZzzz, 0, 352, 10, 704, 576, 0, Get(kZ + "0")},
    {kPtzZzzz, 0, 352, 570, 704, 576, 0, Get(kZ + "2")},
    {kPtzZzzz, 1, 0, 1, 1, 1, 0, Get(kZ + "0")},
    {kPtzZzzz, 1, 0, 0, 1, 1, 0, Get(kZ + "2")},
    {kPtzZzzz, 1, -1, 9, 1, 1, 0, Get(kZ + "4")},
    {kPtzZzzz, 1, 1, -9, 1, 1, 0, Get(kZ + "6")},
    {kPtzZzzz, 5, 0, 0, 0, 0, 1, Get(kZ + "31")},
    {kPtzZzzz, 6, 0, 0, 0, 0, 1, Get(kZ + "30")},
    {kPtzZzzz, 5, 0, 0, 0, 0, 16, Get(kZ + "61")},
    {kPtzZzzz, 5, 0, 0, 0, 0, 17, ""},
    {kPtzZzzz, 6, 0, 0, 0, 0, 0, ""},
    // Hikvision.
    {kPtzHikvision, 0, 1, 2, 0, 0, 0, HikPut(125, kCorpsHikMouvement)},
    {kPtzHikvision, 1, -5, 5, 0, 0, 0, HikPut(125, kCorpsHikMouvement)},
    {kPtzHikvision, 2, 0, 0, 0, 0, 0, HikPut(101, kCorpsHikArret)},
    {kPtzHikvision, 5, 0, 0, 0, 0, 2,
     "PUT /PTZCtrl/channels/1/presets/2/goto HTTP/1.0\r\nAuthorization: Basic " + kB64 +
         "\r\n\r\n"},
    {kPtzHikvision, 3, 0, 0, 0, 0, 0, ""},
    // Trendnet: POST without a body.
    {kPtzTrendnet, 0, 10, 288, 704, 576, 0, Post("/admin/ptctl.cgi?move=left")},
    {kPtzTrendnet, 1, 0, 1, 1, 1, 0, Post("/admin/ptctl.cgi?move=up")},
    {kPtzTrendnet, 1, 0, -1, 1, 1, 0, Post("/admin/ptctl.cgi?move=down")},
    {kPtzTrendnet, 5, 0, 0, 0, 0, 1, Post("/admin/ptctl.cgi?move=p0")},
    {kPtzTrendnet, 6, 0, 0, 0, 0, 3, Post("/admin/ptctl.cgi?position=2&positionname=")},
    {kPtzTrendnet, 5, 0, 0, 0, 0, 17, ""},
    // PZ7121: GET moves, POST presets with a body.
    {kPtzVivotekPz7121, 0, 690, 288, 704, 576, 0, Get(kPz + "move=right")},
    {kPtzVivotekPz7121, 1, -1, 0, 1, 1, 0, Get(kPz + "move=left")},
    {kPtzVivotekPz7121, 3, 0, 0, 0, 0, 0, Get(kPz + "zoom=tele")},
    {kPtzVivotekPz7121, 4, 0, 0, 0, 0, 0, Get(kPz + "zoom=wide")},
    {kPtzVivotekPz7121, 5, 0, 0, 0, 0, 3,
     PostCorps("/cgi-bin/camctrl/recall.cgi", 33, "presetname=preset3&recall=preset3")},
    {kPtzVivotekPz7121, 6, 0, 0, 0, 0, 3,
     PostCorps("/cgi-bin/operator/preset.cgi", 29, "addpos=preset3&addpos=preset3")},
    {kPtzVivotekPz7121, 10, 0, 0, 0, 0, 3,
     PostCorps("/cgi-bin/operator/preset.cgi", 29, "delpos=preset3&delpos=preset3")},
    // Four-channel servers: the channel is the family's rank.
    {kPtzDynserv1, 0, 10, 288, 704, 576, 0, Get("/SetPTZ.cgi?Dir=Left&CH=0")},
    {kPtzDynserv4, 0, 690, 288, 704, 576, 0, Get("/SetPTZ.cgi?Dir=Right&CH=3")},
    {kPtzDynserv1 + 1, 1, 0, 5, 1, 1, 0, Get("/SetPTZ.cgi?Dir=Up&CH=1")},
    {kPtzDynserv1 + 2, 3, 0, 0, 0, 0, 0, Get("/SetPTZ.cgi?Dir=ZoomIn&CH=2")},
    {kPtzDynserv1, 4, 0, 0, 0, 0, 0, Get("/SetPTZ.cgi?Dir=ZoomOut&CH=0")},
    {kPtzDynserv1, 5, 0, 0, 0, 0, 16, Get("/SetPTZ.cgi?Dir=Point16&CH=0")},
    {kPtzDynserv4, 6, 0, 0, 0, 0, 2, Get("/SetPTZ.cgi?PointName=2:&Dir=Preset2&CH=3")},
    {kPtzDynserv1, 5, 0, 0, 0, 0, 17, ""},
    {kPtzDynlan690, 0, 10, 288, 704, 576, 0, Get(kDl + "MOVE=left")},
    {kPtzDynlan690, 1, 0, -1, 1, 1, 0, Get(kDl + "MOVE=down")},
    {kPtzDynlan690, 2, 0, 0, 0, 0, 0, Get(kDl + "MOVE=stop")},
    {kPtzDynlan690, 3, 0, 0, 0, 0, 0, Get(kDl + "MOVE=zoomin")},
    {kPtzDynlan690, 4, 0, 0, 0, 0, 0, Get(kDl + "MOVE=zoomout")},
    {kPtzDynlan690, 5, 0, 0, 0, 0, 1, Get(kDl + "PRESETGOTO=0")},
    {kPtzDynlan690, 6, 0, 0, 0, 0, 16, Get(kDl + "PRESETSET=15")},
    {kPtzDynlan690, 5, 0, 0, 0, 0, 17, ""},
    // IVS: percent of the picture, limited to -100..100.
    {kPtzIvs, 0, 352, 288, 704, 576, 0, Ivs(26, "ptzid=1&cpantiltmove=50,50")},
    {kPtzIvs, 0, -1000, 2000, 704, 576, 0, Ivs(29, "ptzid=1&cpantiltmove=-100,100")},
    {kPtzIvs, 0, -7, 7, 704, 576, 0, Ivs(24, "ptzid=1&cpantiltmove=0,1")},
    {kPtzIvs, 0, 1, 1, 0, 576, 0, ""},
    {kPtzIvs, 1, -7, 9, 1, 1, 0, Ivs(25, "ptzid=1&cpantiltmove=-7,9")},
    {kPtzIvs, 2, 0, 0, 0, 0, 0, Ivs(24, "ptzid=1&cpantiltmove=0,0")},
    {kPtzIvs, 3, 0, 0, 0, 0, 0, Ivs(21, "ptzid=1&czoommove=100")},
    {kPtzIvs, 4, 0, 0, 0, 0, 0, Ivs(22, "ptzid=1&czoommove=-100")},
    {kPtzIvs, 5, 0, 0, 0, 0, 4, Ivs(26, "ptzid=1&gotodevicepreset=4")},
    {kPtzIvs, 6, 0, 0, 0, 0, 4, Ivs(27, "ptzid=1&storedevicepreset=4")},
    {kPtzIvs, 7, 0, 0, 0, 0, 0, Ivs(24, "ptzid=1&cpantiltmove=0,0")},
    {kPtzIvs, 8, 0, 0, 0, 0, 0, Ivs(19, "ptzid=1&czoommove=0")},
    // No family, or a code beyond the table.
    {0, 3, 0, 0, 0, 0, 0, ""},
    {22, 3, 0, 0, 0, 0, 0, ""},
    {-1, 5, 0, 0, 0, 0, 1, ""},
};

// Runs the whole table through the pure builder, without any socket. Rows expecting an empty text
// matter as much as the others: they pin the operations a family lacks, the presets out of its
// range, the points in the dead zone and the family codes outside the table.
TEST(PtzRequetes, EveryFamilyAndOperationGivesItsExactBytes) {
  // Families with directions compare the point with the middle of the picture. At 704 x 576 the
  // middle is 352 and the horizontal dead zone 70, so x = 282 sends nothing while x = 281 moves
  // left or right. For a continuous move 30 is first added to both speeds: 20,0 in 60 x 60 becomes
  // the point 50,30, right of the middle at 30.
  for (const Cas& c : kCas) {
    // All rows share a single expectation, so without this trace a failure would not say which row
    // broke. It lasts until the end of the iteration and does not spill onto the next row.
    SCOPED_TRACE("family " + std::to_string(c.famille) + " operation " + std::to_string(c.op) +
                 " point " + std::to_string(c.x) + "," + std::to_string(c.y) + " in " +
                 std::to_string(c.l) + "x" + std::to_string(c.h) + " preset " +
                 std::to_string(c.p));
    // Scaled coordinates are cut toward zero, not rounded: x = -1 in a picture 3 wide gives -640 /
    // 3 = -213, and y = 1 in one 7 high gives 480 / 7 = 68. The percentages behave alike: -7 of
    // 704 gives 0 and 7 of 576 gives 1.
    EXPECT_EQ(Construit(Camera(c.famille), c.op, c.x, c.y, c.l, c.h, c.p), c.attendu);
  }
}

TEST(PtzRequetes, CompressionNameAndMissingCookie) {
  // The pair is the point 100,50 measured from the middle of a 704 x 576 picture: 100 - 352 = -252
  // and 50 - 288 = -238. Only the word after it changes with the compression.
  const std::string p = "/command/ptzf.cgi?AreaZoom=-252,-238,0,0,";
  EXPECT_EQ(Construit(Camera(kPtzSonyRx550, kCompressionMp4), 0, 100, 50, 704, 576),
            Get(p + "mpeg4"));
  EXPECT_EQ(Construit(Camera(kPtzSonyRx550, kCompressionMjpeg), 0, 100, 50, 704, 576),
            Get(p + "jpeg"));
  TCameraPtz c = Camera(kPtzSanyo);
  // An empty cookie removes the text of its line but not the line end, so the expected request
  // finishes with three line ends in a row instead of two.
  c.LigneCookie.clear();
  EXPECT_EQ(Construit(c, 3),
            "GET /cgi-bin/opecmd.cgi?ope=51&cmd=9 HTTP/1.1\r\nConnection: Close\r\nHost: "
            "10.0.0.5\r\nAuthorization: Basic " +
                kB64 + "\r\n\r\n\r\n");
}

// This stop comes in two pieces, the head in Premiere and the body in Texte. The table cannot see
// the split because Construit joins them, so it is checked here on the raw result.
TEST(PtzRequetes, HikvisionStopWritesItsHeaderFirst) {
  TEtatPtz etat;
  const TRequetePtz r = ConstruitCommandePtz(Camera(kPtzHikvision), etat, 2, 0, 0, 0, 0, 0);
  EXPECT_EQ(r.Premiere, "PUT /PTZCtrl/channels/1/continuous HTTP/1.1\r\nAuthorization: Basic " +
                            kB64 + "\r\nContent-Length: 101\r\n\r\n");
  EXPECT_EQ(r.Texte, kCorpsHikArret);
}

// Preset n from 13 to 16 looks at CgiPreset[n - 13]. Slot 0 serves 13 and slot 3 serves 16; slot 1
// is still empty at first, so 14 falls back to the numbered command, and 17 lies past the last
// slot.
TEST(PtzRequetes, AxisModelPresetPathsReplacePresets13To16) {
  TCameraPtz c = Camera(kPtzAxis);
  c.CgiPreset[0] = "/axis-cgi/com/serial.cgi?port=1&write=A013";
  c.CgiPreset[3] = "/axis-cgi/com/serial.cgi?port=1&write=A016";
  EXPECT_EQ(Construit(c, 5, 0, 0, 0, 0, 13), Get("/axis-cgi/com/serial.cgi?port=1&write=A013"));
  EXPECT_EQ(Construit(c, 5, 0, 0, 0, 0, 14), Get(kAxe + "gotoserverpresetno=14"));
  EXPECT_EQ(Construit(c, 5, 0, 0, 0, 0, 16), Get("/axis-cgi/com/serial.cgi?port=1&write=A016"));
  EXPECT_EQ(Construit(c, 5, 0, 0, 0, 0, 17), Get(kAxe + "gotoserverpresetno=17"));
  // Storing never uses them.
  EXPECT_EQ(Construit(c, 6, 0, 0, 0, 0, 13), Get(kAxe + "setserverpresetno=13"));
  // A 100-character path is sent whole.
  c.CgiPreset[1] = "/" + std::string(99, 'a');
  // Slot 1 now holds a path, so the same preset 14 that used the numbered command above switches
  // to it. The path is one slash and 99 letters, which would expose a shorter buffer on the way.
  EXPECT_EQ(Construit(c, 5, 0, 0, 0, 0, 14), Get(c.CgiPreset[1]));
}

// Values from a driver file, a cookie or an address end up inside request lines. One that could
// end a line or split the request line makes the builder return an empty request, rather than a
// cleaned one.
TEST(PtzRequetes, ValuesThatWouldInjectHeadersAreRefused) {
  TCameraPtz c = Camera(kPtzAxis);
  // The samples cover a full line end, a lone line feed, a space, the DEL character and a tab. The
  // space counts because it would end the path early and let the rest pass for the protocol
  // version.
  for (const std::string& chemin :
       {std::string("/ptz?a=1\r\nX-Injected: 1"), std::string("/ptz?a=1\nX: 1"),
        std::string("/ptz?a=1 HTTP/1.0"), std::string("/ptz\x7f"), std::string("/p\tz")}) {
    c.CgiPreset[0] = chemin;
    EXPECT_EQ(Construit(c, 5, 0, 0, 0, 0, 13), "") << chemin;
  }
  TCameraPtz s = Camera(kPtzSanyo);
  s.LigneCookie = "Cookie: SID=7\r\nX-Injected: 1";
  EXPECT_EQ(Construit(s, 3), "");
  // Starting again from a fresh camera puts the good cookie back, so the refusal that follows can
  // come only from the address.
  s = Camera(kPtzSanyo);
  s.AdresseIp = "10.0.0.5\r\nX: 1";
  EXPECT_EQ(Construit(s, 3), "");
  TCameraPtz i = Camera(kPtzIvs);
  i.AdresseIp = "10.0.0.5\nX";
  EXPECT_EQ(Construit(i, 3), "");
  // A refused request leaves the state alone.
  TEtatPtz etat;
  // The camera still has the bad address here. An accepted zoom of this family marks ZoomEnCours,
  // so recording it before the refusal would later send a stop for a zoom that did not take place.
  EXPECT_TRUE(ConstruitCommandePtz(s, etat, 3, 0, 0, 0, 0, 0).Vide());
  EXPECT_FALSE(etat.ZoomEnCours);
}

TEST(PtzRequetes, HostLinesCarryAtMost20CharactersOfTheAddress) {
  TCameraPtz c = Camera(kPtzIvs);
  c.AdresseIp = "camera-du-hall-principal";
  // The address has 24 characters and the Host line keeps the first 20. The line end in the
  // searched text proves that the cut falls exactly there, not merely that the beginning is
  // present.
  EXPECT_NE(Construit(c, 3).find("\r\nHost: camera-du-hall-princ\r\n"), std::string::npos);
}

// The steps share one state and depend on their order: each expectation reads the flags left by
// the calls before it. A move and a zoom are tracked separately, and each has its own stop.
TEST(PtzRequetes, MoveAndZoomStateOfTheFamiliesThatNeedAStop) {
  TEtatPtz e;
  const TCameraPtz sanyo = Camera(kPtzSanyo);
  ConstruitCommandePtz(sanyo, e, 0, 10, 10, 704, 576, 0);
  EXPECT_TRUE(e.MouvementEnCours);
  ConstruitCommandePtz(sanyo, e, 7, 0, 0, 0, 0, 0);
  EXPECT_FALSE(e.MouvementEnCours);
  // Speeds 0,0 become the point 30,30, the middle of 60 x 60, so there is no command to send and
  // the move must not be marked as running. The next call, with 20,0, leaves the dead zone and
  // does mark it.
  ConstruitCommandePtz(sanyo, e, 1, 0, 0, 60, 60, 0);  // offset speeds: the centre
  EXPECT_FALSE(e.MouvementEnCours);
  ConstruitCommandePtz(sanyo, e, 1, 20, 0, 60, 60, 0);
  EXPECT_TRUE(e.MouvementEnCours);
  ConstruitCommandePtz(sanyo, e, 4, 0, 0, 0, 0, 0);
  EXPECT_TRUE(e.ZoomEnCours);
  ConstruitCommandePtz(sanyo, e, 8, 0, 0, 0, 0, 0);
  EXPECT_FALSE(e.ZoomEnCours);

  TEtatPtz i;
  const TCameraPtz ivs = Camera(kPtzIvs);
  // The point 352,288 is the middle of the picture but still counts as a move for this family,
  // because it sends percentages (50,50) and has no dead zone.
  ConstruitCommandePtz(ivs, i, 0, 352, 288, 704, 576, 0);
  ConstruitCommandePtz(ivs, i, 3, 0, 0, 0, 0, 0);
  EXPECT_TRUE(i.MouvementEnCours && i.ZoomEnCours);
  ConstruitCommandePtz(ivs, i, 1, 5, 5, 1, 1, 0);  // a continuous move needs no stop
  // The general stop clears the running move but leaves the zoom marked, so the zoom still waits
  // for its own stop.
  ConstruitCommandePtz(ivs, i, 2, 0, 0, 0, 0, 0);
  EXPECT_FALSE(i.MouvementEnCours);
  EXPECT_TRUE(i.ZoomEnCours);

  // Axis moves need no stop.
  TEtatPtz a;
  ConstruitCommandePtz(Camera(kPtzAxis), a, 0, 1, 1, 10, 10, 0);
  ConstruitCommandePtz(Camera(kPtzAxis), a, 3, 0, 0, 0, 0, 0);
  EXPECT_FALSE(a.MouvementEnCours || a.ZoomEnCours);
}

// This family has a different stop number per direction, so the state must remember which one
// belongs to the last move. The stop is not simply the move plus one: right is 6 with stop 5,
// while down is 2 with stop 3 and up is 0 with stop 1.
TEST(PtzRequetes, CommandNumberFamilyStopsWithTheRememberedCommand) {
  const TCameraPtz c = Camera(kPtzZzzz);
  TEtatPtz e;
  // Before any move there is no stop to send (command 0 would move the camera up).
  EXPECT_TRUE(ConstruitCommandePtz(c, e, 2, 0, 0, 0, 0, 0).Vide());
  EXPECT_TRUE(ConstruitCommandePtz(c, e, 7, 0, 0, 0, 0, 0).Vide());

  EXPECT_EQ(ConstruitCommandePtz(c, e, 0, 690, 288, 704, 576, 0).Texte, Get(kZ + "6"));
  EXPECT_TRUE(e.MouvementEnCours);
  EXPECT_EQ(e.CodeArretPtz, 5);
  EXPECT_EQ(ConstruitCommandePtz(c, e, 7, 0, 0, 0, 0, 0).Texte, Get(kZ + "5"));
  EXPECT_FALSE(e.MouvementEnCours);

  // A vertical speed of -3 means down, command 2, so the remembered stop changes from 5 to 3. The
  // explicit stop below relies on that, even though MouvementEnCours stays false.
  EXPECT_EQ(ConstruitCommandePtz(c, e, 1, 0, -3, 1, 1, 0).Texte, Get(kZ + "2"));
  EXPECT_FALSE(e.MouvementEnCours);  // continuous moves set no automatic stop
  EXPECT_EQ(ConstruitCommandePtz(c, e, 2, 0, 0, 0, 0, 0).Texte, Get(kZ + "3"));
  EXPECT_EQ(ConstruitCommandePtz(c, e, 0, 352, 10, 704, 576, 0).Texte, Get(kZ + "0"));
  EXPECT_EQ(ConstruitCommandePtz(c, e, 2, 0, 0, 0, 0, 0).Texte, Get(kZ + "1"));

  // A point in the dead zone changes nothing.
  EXPECT_TRUE(ConstruitCommandePtz(c, e, 0, 352, 288, 704, 576, 0).Vide());
  // The 1 is the stop of the upward move sent just before. Had the refused point reset it, a later
  // stop would carry the wrong number.
  EXPECT_EQ(e.CodeArretPtz, 1);
}

TEST(PtzRequetes, ExtremeValuesStayWellFormed) {
  // The two ends of the 32-bit range show that scaled results stick at the limits instead of
  // wrapping: 2147483647 scaled by 640 stays 2147483647. As percentages the same values are held
  // to 100 and -100.
  const std::int32_t m = std::numeric_limits<std::int32_t>::max();
  const std::int32_t n = std::numeric_limits<std::int32_t>::min();
  EXPECT_EQ(Construit(Camera(kPtzSonyRz25), 0, m, n, 1, 1),
            Get("/command/ptzf.cgi?directPT=2147483647,-2147483648"));
  EXPECT_EQ(Construit(Camera(kPtzIvs), 0, m, n, 1, 1), Ivs(29, "ptzid=1&cpantiltmove=100,-100"));
  // Offset speeds do not wrap around.
  EXPECT_EQ(Construit(Camera(kPtzDigitus), 1, m, 0, 1, 1),
            Digitus("PTZ.cgi", 70,
                    "action=set&info=coordinates&PointX=2147483677&PointY=30&Resolution=1x1"));
  // The preset is widened to 64 bits before 1 is added; adding in 32 bits would overflow. The
  // expected 2147483648 shows that the preset number is not narrowed on its way into the text.
  EXPECT_EQ(Construit(Camera(kPtzAxis), 5, 0, 0, 0, 0, std::int64_t{m} + 1),
            Get(kAxe + "gotoserverpresetno=2147483648"));
}

// --- The sender ---

struct Suppression {
  // Objet owns what Cree obtains from NewThread. The acquisition object is not started in these
  // tests, so an ordinary delete at the end of the scope is enough.
  void operator()(TH_RecupVideo* o) const { delete o; }
};
using Objet = std::unique_ptr<TH_RecupVideo, Suppression>;

// Uses the steady clock, so a change of the system time cannot disturb the measurements, and cuts
// to whole milliseconds: 19.9 ms reads as 19 and fails a lower bound of 20.
long long MsDepuis(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

// The tests play the acquisition loop themselves. They set request fields on an object whose
// thread does not run, call EnvoieCommandePtz from the test thread, and compare what the simulated
// camera received. With no acquisition thread competing, several tests set a Demande field without
// taking the lock.
class Envoi : public ::testing::Test {
 protected:
  void SetUp() override {
    DelaisMoteur.DelaisRecupVideo.Destruction = 0;
    // The engine's delays are globals, shortened here so that the tests run quickly. Some tests
    // change Connexion again; TearDown does not restore it, but this line sets it anew before the
    // next test of the fixture.
    DelaisMoteur.DelaisPtz.Connexion = 500;
    DelaisMoteur.DelaisPtz.Ecriture = 500;
    DelaisMoteur.DelaisPtz.ApresEcriture = 1;
    DelaisMoteur.DelaisPtz.Zzzz = 1;
    // Large enough to be measured: the test that stores a preset by deleting it first checks that
    // at least these 20 ms pass. Keep the two numbers in step.
    DelaisMoteur.DelaisPtz.AvantMemo = 20;
    DelaisMoteur.DelaisPtz.ApresMemo = 1;
    // The devices folder is a global too. It is pointed at this test's temporary installation and
    // given back in TearDown, since the temporary path means nothing to later tests.
    ancienDevices_ = Dossiers.RepDevices;
    Dossiers.RepDevices = inst.Path("DEVICES");
    HttpCameraOptions options;
    options.silent = true;  // never answers: a sender that waited for a reply would hang
    camera_ = std::make_unique<HttpCamera>(options);
    ASSERT_TRUE(camera_->Start());
  }
  void TearDown() override {
    camera_.reset();
    // Puts the global hooks and the lock's waiting time back, so a test that calls InstallePtz or
    // shortens AttenteVerrouDonnees does not influence the next one.
    ProtocolesAcquisition = TProtocolesAcquisition();
    AttenteVerrouDonnees = 60000;
    Dossiers.RepDevices = ancienDevices_;
  }

  // An acquisition object (never started) of a model with these driver lines.
  Objet Cree(const std::string& lignes, int port) {
    // The catalogue and the driver file must exist before the object is created: its family is
    // already known when Cree returns, as the check of FamillePtz right after it shows. A second
    // call in the same test overwrites both files, but the first object keeps its own family.
    inst.WriteFile("DEVICES/modeles.lst", "Camera;camera.drv\n");
    inst.WriteFile("DEVICES/camera.drv", lignes);
    TParamRecupVideo p;
    // Fields not set below are zero or empty text. The parameters are a plain structure of fixed
    // arrays, so clearing the bytes is enough, and the short literals copied next fit with their
    // terminator.
    std::memset(&p, 0, sizeof p);
    std::strcpy(p.NomCamera, "Hall");
    std::strcpy(p.AdresseIp, "127.0.0.1");
    std::strcpy(p.Login, "root");
    // Together with the login this gives "root:S3cr3t", whose encoded form is kB64. Changing
    // either one breaks the Authorization line expected by every sender test that compares a full
    // request.
    std::strcpy(p.MotDePasse, "S3cr3t");
    p.Voie = 2;
    p.Compression = kCompressionH264;
    p.ModeReglage = 1;
    p.PortHttp = port;
    return Objet(plat::NewThread<TH_RecupVideo>(true, 1, p));
  }
  Objet Cree(const std::string& famille) { return Cree("#PTZ:" + famille + "\n", camera_->Port()); }

  // The bytes of each connection, once the sender has closed them all.
  std::vector<std::string> Connexions(int attendues) {
    // Waiting until no connection is open matters because a request may still be arriving while
    // its connection lives. Extra connections are returned as well, so the callers also check the
    // size of the list to prove that nothing more was sent.
    EXPECT_TRUE(HttpCamera::WaitUntil(
        [&] { return camera_->Connections() >= attendues && camera_->OpenConnections() == 0; }));
    return camera_->ConnectionBytes();
  }

  // Writes the point, the picture size and the request under the camera lock, as one unit. A
  // failed lock ends this helper but not the calling test, which then fails on its later checks
  // too.
  static void Centre(TH_RecupVideo& o, int x, int y, int l, int h) {
    ASSERT_EQ(VerrouCamera(0), 0);
    o.CibleX = x;
    o.CibleY = y;
    o.CibleLargeur = l;
    o.CibleHauteur = h;
    o.DemandeCible = 1;
    LibereCamera(0);
  }
  // The index starts at 0 while the preset in the request starts at 1, so index 11 asks for preset
  // 12. A delay other than 0 also asks for a later return to preset 1.
  static void Preset(TH_RecupVideo& o, int indice, int delai = 0) {
    ASSERT_EQ(VerrouCamera(0), 0);
    o.IndicePreset = indice;
    o.DelaiRetourPreset = delai;
    o.DemandePreset = 1;
    LibereCamera(0);
  }

  testing_support::TempInstallation inst;
  std::unique_ptr<HttpCamera> camera_;

 private:
  std::string ancienDevices_;
};

// Checks the whole path from the driver file to the socket: the PELCO lines must reach the four
// model paths, and each preset must use a connection of its own.
TEST_F(Envoi, AxisPresetsThroughTheModelPathsOneConnectionEach) {
  Objet o = Cree(
      "#PTZ:PTZ_AXIS\n#PELCO_13:/axis-cgi/com/serial.cgi?port=1&write=P13\n"
      "#PELCO_14:/axis-cgi/com/serial.cgi?port=1&write=P14\n"
      "#PELCO_15:/axis-cgi/com/serial.cgi?port=1&write=P15\n"
      "#PELCO_16:/axis-cgi/com/serial.cgi?port=1&write=P16\n",
      camera_->Port());
  ASSERT_EQ(o->FamillePtz, kPtzAxis);
  // Needed before the object's own EnvoieCommandePtz(), which goes through the installed hook. The
  // other tests call the free function directly and do not need it.
  InstallePtz();
  // Indices 11 to 16 become presets 12 to 17, so the run covers the four model paths and the
  // numbered command on both sides of them.
  for (int indice = 11; indice <= 16; ++indice) {
    Preset(*o, indice);
    o->EnvoieCommandePtz();  // the acquisition loop's hook
  }
  const std::vector<std::string> c = Connexions(6);
  ASSERT_EQ(c.size(), 6u);
  EXPECT_EQ(c[0], Get(kAxe + "gotoserverpresetno=12"));
  EXPECT_EQ(c[1], Get("/axis-cgi/com/serial.cgi?port=1&write=P13"));
  EXPECT_EQ(c[2], Get("/axis-cgi/com/serial.cgi?port=1&write=P14"));
  EXPECT_EQ(c[3], Get("/axis-cgi/com/serial.cgi?port=1&write=P15"));
  EXPECT_EQ(c[4], Get("/axis-cgi/com/serial.cgi?port=1&write=P16"));
  EXPECT_EQ(c[5], Get(kAxe + "gotoserverpresetno=17"));
  EXPECT_EQ(o->DemandePreset, 0);
  EXPECT_EQ(o->PauseTracking, 1);
}

TEST_F(Envoi, NeverWaitsForTheReply) {
  Objet o = Cree("PTZ_AXIS");
  const auto t0 = Clock::now();
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(VerrouCamera(0), 0);
    // A call consumes the request it sends, so it has to be raised again in every turn to obtain
    // five connections.
    o->DemandeZoomPlus = 1;
    LibereCamera(0);
    EnvoieCommandePtz(*o);
  }
  // The silent camera never answers nor closes: a sender that read its reply would still be
  // waiting. The bound only says the loop ended; a loaded machine takes its time for it.
  EXPECT_LT(MsDepuis(t0), testing_support::kLongWaitMs);
  const std::vector<std::string> c = Connexions(5);
  ASSERT_EQ(c.size(), 5u);
  for (const std::string& b : c) EXPECT_EQ(b, Get(kAxe + "rzoom=1000"));
}

TEST_F(Envoi, OneRequestPerCallInPriorityOrder) {
  Objet o = Cree("PTZ_AXIS");
  // A zoom and a centring pending together: the centring now, the zoom next.
  Centre(*o, 10, 20, 704, 576);
  // Both requests are now pending, and one call serves one of them. The zoom stays raised through
  // the first call and leaves on the second.
  o->DemandeZoomPlus = 1;
  EnvoieCommandePtz(*o);
  EnvoieCommandePtz(*o);
  // A continuous move and a centring together: the move is sent, the centring is lost.
  Centre(*o, 7, 8, 100, 100);
  // The continuous move reads the same CibleX and CibleY that Centre has just written, so 7,8 are
  // sent as speeds. It also clears the centring, which is why the following call finds nothing to
  // do.
  o->DemandeMouvement = 1;
  EnvoieCommandePtz(*o);
  EnvoieCommandePtz(*o);  // nothing left: no connection
  const std::vector<std::string> c = Connexions(3);
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(c[0], Get(kAxe + "center=10,20&imagewidth=704&imageheight=576"));
  EXPECT_EQ(c[1], Get(kAxe + "rzoom=1000"));
  EXPECT_EQ(c[2], Get(kAxe + "continuouspantiltmove=7,8"));
  EXPECT_EQ(o->DemandeCible, 0);
}

// Two ways of sending nothing, told apart by the connection count. A width of 0 is rejected before
// connecting, without pausing the tracking, whereas a point in the dead zone is found empty only
// once the connection is open.
TEST_F(Envoi, CentringWithoutPictureSizeOpensNoConnection) {
  Objet o = Cree("PTZ_AXIS");
  Centre(*o, 10, 20, 0, 576);
  EnvoieCommandePtz(*o);
  EXPECT_EQ(o->DemandeCible, 0);
  EXPECT_EQ(o->PauseTracking, 0);
  // A point in the dead zone does open one, and sends nothing on it.
  Objet j = Cree("PTZ_JVC");
  // The exact middle of the picture, so the camera sees one connection without a byte.
  // Connexions(1) counts this one alone, which confirms that the earlier centring opened none.
  Centre(*j, 352, 288, 704, 576);
  EnvoieCommandePtz(*j);
  const std::vector<std::string> c = Connexions(1);
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0], "");
}

TEST_F(Envoi, AutomaticStopsFollowSanyoMovesAndZooms) {
  Objet o = Cree("PTZ_SANYO");
  std::strcpy(o->LigneCookie, "Cookie: SID=7");
  Centre(*o, 690, 288, 704, 576);
  EnvoieCommandePtz(*o);
  // No request is raised here. The move sent by the previous call left MouvementEnCours set, and
  // that flag alone makes this call send the stop, command 12. The zoom below is followed by its
  // stop, 11, in the same way.
  EnvoieCommandePtz(*o);
  o->DemandeZoomMoins = 1;
  EnvoieCommandePtz(*o);
  EnvoieCommandePtz(*o);
  EnvoieCommandePtz(*o);  // nothing left
  const std::string debut = "GET /cgi-bin/opecmd.cgi?ope=51&cmd=";
  const std::string fin =
      " HTTP/1.1\r\nConnection: Close\r\nHost: 127.0.0.1\r\nAuthorization: Basic " + kB64 +
      "\r\nCookie: SID=7\r\n\r\n";
  const std::vector<std::string> c = Connexions(4);
  ASSERT_EQ(c.size(), 4u);
  EXPECT_EQ(c[0], debut + "5" + fin);
  EXPECT_EQ(c[1], debut + "12" + fin);
  EXPECT_EQ(c[2], debut + "10" + fin);
  EXPECT_EQ(c[3], debut + "11" + fin);
  EXPECT_EQ(o->MouvementEnCours, 0);
  EXPECT_EQ(o->ZoomEnCours, 0);
}

TEST_F(Envoi, ReturnToPresetOneAfterItsDelayAndItsCancellation) {
  Objet o = Cree("PTZ_AXIS");
  // Index 1 is preset 2, with a return after a delay of 5. Sending it moves the delay from
  // DelaiRetourPreset to RetourPresetDelai and arms the return, so the requested delay reads 0
  // afterwards.
  Preset(*o, 1, 5);
  EnvoieCommandePtz(*o);  // preset 2, return armed
  EXPECT_EQ(o->RetourPresetArme, 1);
  EXPECT_EQ(o->RetourPresetDelai, 5);
  EXPECT_EQ(o->DelaiRetourPreset, 0);
  EnvoieCommandePtz(*o);  // too early: nothing
  // Moves the recorded start back by the full delay instead of waiting for it: the next call sees
  // the 5 units as elapsed and sends preset 1.
  o->RetourPresetDepart -= 5;
  EnvoieCommandePtz(*o);  // preset 1
  EXPECT_EQ(o->RetourPresetArme, 0);
  EXPECT_EQ(o->DemandePreset, 0);
  EnvoieCommandePtz(*o);  // fired once only

  // A centring in between cancels the return.
  Preset(*o, 2, 5);
  EnvoieCommandePtz(*o);
  Centre(*o, 1, 1, 10, 10);
  EnvoieCommandePtz(*o);
  EXPECT_EQ(o->RetourPresetArme, 0);
  // Goes back by twice the delay, so a return that was still armed would certainly fire on the
  // next call. The count of four connections then shows that the centring really cancelled it.
  o->RetourPresetDepart -= 10;
  EnvoieCommandePtz(*o);
  const std::vector<std::string> c = Connexions(4);
  ASSERT_EQ(c.size(), 4u);
  EXPECT_EQ(c[0], Get(kAxe + "gotoserverpresetno=2"));
  EXPECT_EQ(c[1], Get(kAxe + "gotoserverpresetno=1"));
  EXPECT_EQ(c[2], Get(kAxe + "gotoserverpresetno=3"));
  EXPECT_EQ(c[3], Get(kAxe + "center=1,1&imagewidth=10&imageheight=10"));
}

// One raised request produces two commands within a single call: the preset is deleted, then
// stored again after a pause. Index 2 appears as preset3 in both bodies.
TEST_F(Envoi, Pz7121StoresAPresetAsDeleteThenStoreOnTwoConnections) {
  Objet o = Cree("PTZ_VIVOTEK_PZ7121");
  ASSERT_EQ(VerrouCamera(0), 0);
  o->IndicePreset = 2;
  o->DemandeMemoPreset = 1;
  LibereCamera(0);
  const auto t0 = Clock::now();
  EnvoieCommandePtz(*o);
  EXPECT_GE(MsDepuis(t0), 20);  // the wait between the two
  const std::vector<std::string> c = Connexions(2);
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0], PostCorps("/cgi-bin/operator/preset.cgi", 29, "delpos=preset3&delpos=preset3"));
  EXPECT_EQ(c[1], PostCorps("/cgi-bin/operator/preset.cgi", 29, "addpos=preset3&addpos=preset3"));
}

TEST_F(Envoi, BodiesAndSplitWritesArriveWhole) {
  Objet h = Cree("PTZ_HIKVISION");
  // The stop whose head and body are built as two pieces. The expected text is the joined request,
  // so the camera must receive both pieces in order on the same connection.
  h->DemandeArret = 1;
  EnvoieCommandePtz(*h);
  Objet d = Cree("PTZ_DIGITUS");
  // Index 1 is preset 2, written as 01 in the frame. The checksum is the low byte of D0 + 55 + 50
  // + 01 = 0x176, hence 76.
  Preset(*d, 1);
  EnvoieCommandePtz(*d);
  const std::vector<std::string> c = Connexions(2);
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0], HikPut(101, kCorpsHikArret));
  EXPECT_EQ(c[1],
            "POST /cgi-bin/user/Serial.cgi HTTP/1.1\r\nAccept: */*\r\nUser-Agent: Tovane\r\n"
            "Host: 127.0.0.1:" +
                std::to_string(camera_->Port()) +
                "\r\nContent-Length: 61\r\nContent-Type: application/x-www-form-urlencoded"
                "\r\nConnection: Keep-Alive\r\nAuthorization: Basic " +
                kB64 + "\r\n\r\naction=write&device=MASTER&data=07 D0 00 55 50 01 00 76 00 23");
}

TEST_F(Envoi, RefusedCameraLosesTheRequest) {
  // A port that nobody listens on.
  int port = 0;
  {
    // Started only to obtain a port number. Leaving the block destroys this camera and closes its
    // listener, so a connection to that port is refused at once.
    HttpCamera ferme{HttpCameraOptions()};
    ASSERT_TRUE(ferme.Start());
    port = ferme.Port();
  }
  Objet o = Cree("#PTZ:PTZ_AXIS\n", port);
  o->DemandeZoomPlus = 1;
  // The connection's time-out far off: only the refusal can end the call early.
  DelaisMoteur.DelaisPtz.Connexion = testing_support::kLongWaitMs;
  const auto t0 = Clock::now();
  EnvoieCommandePtz(*o);
  // A third of the time-out set above separates a refusal from a wait that ran to its end, while
  // leaving a slow machine ample time.
  EXPECT_LT(MsDepuis(t0), testing_support::kLongWaitMs / 3);
  // The request was taken before the connection failed and is not raised again, so an unreachable
  // camera does not get the old command once it returns.
  EXPECT_EQ(o->DemandeZoomPlus, 0);
  EXPECT_EQ(camera_->Connections(), 0);
}

TEST_F(Envoi, CredentialsWithALineEndSendNothing) {
  Objet o = Cree("PTZ_AXIS");
  // Written into the object after its creation, so the check has to happen when the request is
  // built. The next line tests the builder alone; the lines after it show that the sender drops
  // the request without connecting.
  std::strcpy(o->MotDePasse, "S3cr3t\r\nX: 1");
  EXPECT_TRUE(ConstruitCommandePtz(*o, kPtzZoomPlus, 0, 0, 0, 0, 0).Vide());
  o->DemandeZoomPlus = 1;
  EnvoieCommandePtz(*o);
  EXPECT_EQ(o->DemandeZoomPlus, 0);
  EXPECT_EQ(camera_->Connections(), 0);
}

TEST_F(Envoi, StalledCameraIsGivenUpAfterTheConnectionTimeOut) {
  // A listener that never accepts, its queue filled: further connections are not answered.
  const int ecoute = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(ecoute, 0);
  sockaddr_in adresse{};
  adresse.sin_family = AF_INET;
  adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(ecoute, reinterpret_cast<sockaddr*>(&adresse), sizeof adresse), 0);
  // The port in the address is 0, so the system picks a free one, read back just below. The
  // smallest queue is requested and nobody accepts, so a few clients are enough to fill it.
  ASSERT_EQ(::listen(ecoute, 0), 0);
  socklen_t longueur = sizeof adresse;
  ::getsockname(ecoute, reinterpret_cast<sockaddr*>(&adresse), &longueur);
  const int port = ntohs(adresse.sin_port);
  std::vector<std::unique_ptr<plat::net::TcpClient>> remplissage;
  bool plein = false;
  // Clients connect until one gets no answer within 50 ms, which means that the queue is full.
  // They stay in the vector because closing them could free places and let the sender connect.
  for (int i = 0; i < 8 && !plein; ++i) {
    auto c = std::make_unique<plat::net::TcpClient>();
    plein = !c->Connect("127.0.0.1", port, 50);
    remplissage.push_back(std::move(c));
  }
  // Without a full queue the connection would succeed and the time-out would not be exercised, so
  // the test is skipped rather than reported as passed.
  if (!plein) {
    ::close(ecoute);
    GTEST_SKIP() << "the system accepts every connection into the queue";
  }
  DelaisMoteur.DelaisPtz.Connexion = 60;
  Objet o = Cree("#PTZ:PTZ_AXIS\n", port);
  o->DemandeZoomMoins = 1;
  const auto t0 = Clock::now();
  EnvoieCommandePtz(*o);
  const long long ms = MsDepuis(t0);
  // The lower bound sits a little under the 60 ms set above. It shows that the call really waited,
  // and so was not simply refused.
  EXPECT_GE(ms, 50);
  EXPECT_LT(ms, 2500);  // the time-out set here, not the usual 3 s
  EXPECT_EQ(o->DemandeZoomMoins, 0);
  ::close(ecoute);
}

// The sender must leave a request untouched when it cannot get the lock in time, so that the next
// turn of the loop can serve it.
TEST_F(Envoi, BusyCameraLockTakesNothing) {
  Objet o = Cree("PTZ_AXIS");
  o->DemandeZoomPlus = 1;
  // Shortens the wait for the lock, which TearDown puts back to 60000. At that value the first
  // call below would wait for a lock that the other thread keeps until this test tells it to let
  // go.
  AttenteVerrouDonnees = 20;
  std::atomic<bool> tenu{false}, fin{false};
  std::thread autre([&] {
    // The lock is taken on another thread so that the sender, running on the test's thread, really
    // meets a foreign owner. The flag tenu is raised after the lock is obtained, so the test does
    // not go on too early.
    if (VerrouDonnees() != 0) return;
    tenu = true;
    while (!fin) std::this_thread::sleep_for(1ms);
    LibereDonnees();
  });
  ASSERT_TRUE(HttpCamera::WaitUntil([&] { return tenu.load(); }));
  EnvoieCommandePtz(*o);
  EXPECT_EQ(o->DemandeZoomPlus, 1);  // still pending
  // The flag must be raised before the join: the other thread holds the lock until it sees it, and
  // joining first would wait forever.
  fin = true;
  autre.join();
  EnvoieCommandePtz(*o);
  EXPECT_EQ(o->DemandeZoomPlus, 0);
  const std::vector<std::string> c = Connexions(1);
  // A single connection over both calls shows that the blocked one did not even connect; the
  // command left when the lock was free again.
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0], Get(kAxe + "rzoom=1000"));
}

}  // namespace
