// HTTP transports of the acquisition thread: one request whose reply is the camera's stream
// ("CGI", "CGI_PHOTO", "DIRECT" for MPEG-4 and motion-JPEG, "CGI" for H.264), a request that
// makes the camera push its stream to UDP port 42000 + slot ("CGI_RTP" for MPEG-4), and a
// picture-by-picture pull behind a login cookie ("CGI_SANYO" for motion-JPEG).
//
// No reply is parsed: every byte received after a request, status line and headers included,
// goes to AjouteDonnees, except two vendor block headers that are cut out of the stream (the
// 20-byte H.264 header "3297" 0x14 ... before a start code, and the 48-byte "MJPG" header).
// Each session runs one connection on the acquisition thread and returns when the camera goes
// silent, fails, is no longer wanted or the program stops; the next pass reconnects.
//
// Every function here runs on the acquisition thread of its object. The connection fields and
// the model fields are read once per session under the slot lock (the preview link rewrites
// them under the same lock). Credentials only ever go to the camera: nothing here writes them
// to a log, a trace or the history. A request path of the model that holds a line end is
// never sent (the session is then a fault, traced once, without the path's text).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/net/tcp_client.h"
#include "settings/engine/engine_delays.h"

class TH_RecupVideo;

// Local UDP port of the camera's push for a slot.
inline constexpr int kPortUdpCgiBase = 42000;
// Longest read of a stream.
inline constexpr std::int32_t kLectureMaxHttp = 32768;
// Vendor block headers.
inline constexpr std::int32_t kTailleEnteteH264 = 20;
inline constexpr std::int32_t kReserveH264 = 30;  // bytes held back for a split header
inline constexpr std::int32_t kTailleEnteteMjpeg = 48;
// Header of each push datagram, dropped.
inline constexpr std::int32_t kTailleEnteteUdpCgi = 16;

// Request texts (their characters, no terminating zero); b64 is the encoded credential text.
// Stream and stop requests.
std::string RequeteFluxHttp(const char* chemin, const char* adresse, const char* b64);
// The login probes: without authorization (index probe) or with it.
std::string RequeteIndexHttp(const char* adresse, const char* b64OuNull);
// A picture request with the session cookie line.
std::string RequeteImageCookie(const char* adresse, const char* b64, const char* ligneCookie);

// The H.264 header removal on BufferLecture: n new bytes were read after the longueur bytes
// held. Headers are cut out, everything but the last 30 bytes goes to AjouteDonnees, and the
// held count is returned (it is also mirrored into LongueurLecture).
std::int32_t RetireEntetesH264(TH_RecupVideo& objet, std::int32_t longueur, std::int32_t n);
// The motion-JPEG header removal: the n bytes at the start of BufferLecture are appended to
// BufferAssemblage (emptied first when they would not fit), headers are cut out, and
// everything but the last 48 bytes goes to AjouteDonnees.
void RetireEntetesMjpeg(TH_RecupVideo& objet, std::int32_t n);
// "Cookie: ..." from a login reply: the text from the "Cookie:" inside the first
// "Set-Cookie:" up to the ";" that follows it on the same line (excluded), at most 80
// characters; empty when there is none.
std::string ExtraitLigneCookie(const char* texte, std::size_t longueur);

// The transports (installed into ProtocolesAcquisition by InstalleAcquisitionHttp).
void SessionHttp(TH_RecupVideo& objet, const std::string& identifiants);
void SessionPhotoCookie(TH_RecupVideo& objet, const std::string& identifiants);
// Opens the push socket on every local address, port 42000 + NoCamera, when it is not open;
// a failure leaves SocketUdpCgi at -1 and is not reported.
void OuvreUdpCgi(TH_RecupVideo& objet);
// Closes the push socket, then sends the camera the push stop request on a new connection.
void ArreteFluxCgi(TH_RecupVideo& objet);

// The connection and model fields a session works with, copied under the slot lock.
struct TCameraHttp {
  std::string Nom;  // NomCamera, for the trace of a refused request
  std::string Adresse;
  int Port = 0;
  std::int32_t Compression = 0;
  std::int32_t ProtocoleMp4 = 0;
  std::int32_t ProtocoleMjpeg = 0;
  std::int32_t ProtocoleH264 = 0;
  std::string CgiMp4, CgiMp4Stop, CgiMjpeg, CgiH264;
  bool ModePhoto = false;
  bool SansEntete = false;
  bool AvecEnteteH264 = false;
  std::int32_t TailleTravail = 0;  // of the two work buffers; 0 when they are missing
};
// False when the slot lock cannot be taken.
bool LitCameraHttp(TH_RecupVideo& objet, TCameraHttp& camera);

// The login of the picture pull on a new connection (withAuthorization: the probe that must
// answer a session cookie, kept in LigneCookie). 0 on success, -1 otherwise. The connection
// stays open for the caller.
int ConnexionIndex(TH_RecupVideo& objet, const TCameraHttp& camera, plat::net::TcpClient& connexion,
                   const char* b64, bool avecAutorisation);
// Pulls pictures one request at a time with the session cookie: 0 when the connection closed
// or the thread was told to end, -1 on a stop, a camera no longer wanted or no complete
// picture for SansImage, -2 when a connection or a read failed.
int LitImagesCookie(TH_RecupVideo& objet, const TCameraHttp& camera,
                    plat::net::TcpClient& connexion, const char* b64);

// Fills SessionHttp, SessionPhotoCookie, OuvreUdpCgi and ArreteFluxCgi of
// ProtocolesAcquisition.
void InstalleAcquisitionHttp();
