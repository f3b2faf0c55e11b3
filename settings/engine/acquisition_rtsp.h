// RTSP acquisition of the engine: one RTSP connection per pass of the acquisition loop, a
// fixed request sequence whose texts depend on the model's RTSP protocol and the codec
// (OPTIONS for some models, DESCRIBE, SETUP, PLAY), then RTP carried interleaved on the RTSP
// connection or, for two protocols, as UDP datagrams on the engine's RTP port, with RTCP
// receiver reports for one of them. The RTP framing is removed and the payload handed to the
// fresh-frame buffer (AjouteDonnees).
//
// Replies are not checked for their status: any reply moves the exchange on, and a camera
// that refuses ends by silence or by the exchange's time-out. Nothing closes the session on
// the camera's side (no TEARDOWN): dropping the connection ends it.
//
// H.264 payloads that do not already carry start codes (RTP packetisation of single NAL
// units, aggregation packets and fragmentation units) are rebuilt into an Annex-B stream, the
// form the stream's readers look for; a NAL unit that lost a fragment is dropped whole.
//
// Everything runs on the acquisition thread, including the UDP datagram handler (the UDP-mode
// loop waits on the RTP socket and hands each datagram to RecoitRtp). No log line is written;
// the credentials appear only Base64-encoded in the requests' Authorization lines.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "settings/engine/engine_delays.h"

class TH_RecupVideo;

// Installs SessionRtsp (below) in ProtocolesAcquisition.
void InstalleAcquisitionRtsp();

// One RTSP connection for the acquisition object, with the pass's credential text
// "%.20s:%.20s"; returns when the connection has ended.
void SessionRtsp(TH_RecupVideo& objet, const std::string& identifiants);

// --- Pieces of the session, exposed for the tests ---

// Connection and model values of a session, copied from the object under the slot lock when
// the connection opens (the preview link rewrites them under that lock).
struct TParamRtsp {
  char Adresse[41] = {};
  std::int32_t PortRtsp = 0;
  std::int32_t PortRtp = 0;
  std::int32_t Voie = 0;
  std::int32_t Canal = 0;  // VoieMp4, VoieMjpeg or VoieH264 by codec
  std::int32_t Compression = 0;
  std::int32_t ProtocoleMp4 = 0;
  std::int32_t ProtocoleMjpeg = 0;
  std::int32_t ProtocoleH264 = 0;
  // TailleBufferTravail: the size of the two work buffers, which a model reload may rewrite
  // for a moment.
  std::int32_t TailleTravail = 0;
};
TParamRtsp ParamRtsp(const TH_RecupVideo& objet);

// The first request of the exchange: resets the session fields as the variant asks and sets
// EtatRtsp to 1 (OPTIONS) or 2 (DESCRIBE). NumeroCSeq is incremented by the sender.
std::string PremiereRequeteRtsp(TH_RecupVideo& objet, const TParamRtsp& p, const char* base64);
// The DESCRIBE that answers the reply to OPTIONS (empty when the variant has none).
std::string DescribeApresOptions(const TH_RecupVideo& objet, const TParamRtsp& p);
std::string RequeteSetup(const TH_RecupVideo& objet, const TParamRtsp& p, const char* base64);
// Cuts LigneSession at its first ";" first for the variants that ask for it.
std::string RequetePlay(TH_RecupVideo& objet, const TParamRtsp& p, const char* base64);
// Takes the session line and, for the two UDP variants, the camera's RTCP port from the
// reply to SETUP (zero-terminated).
void LitReponseSetup(TH_RecupVideo& objet, const TParamRtsp& p, const char* reponse);
// The variant goes over UDP once PortRtcpServeur is known.
bool VarianteUdp(const TParamRtsp& p);
// The first channel of the "interleaved=a-b" pair of a Transport text (the reply to SETUP,
// else the SETUP request itself); -1 when neither names one in 0..255.
int CanalEntrelace(const char* reponse, const std::string& requete);

// Per-connection state of the interleaved stream.
struct TFluxRtsp {
  // The interleaved channel of the video's RTP packets: the first of the pair that the reply
  // to SETUP gives (or, when it gives none, that the SETUP asked for); otherwise the even
  // channel of the first packet streamed. Packets on any other channel (RTCP reports above
  // all, which some cameras send before the first picture) are skipped whole.
  bool CanalConnu = false;
  std::uint8_t CanalVideo = 0;
  // When a video payload was last handed over (or the connection opened): a camera that sends
  // bytes but no picture for DelaisRtsp.SansImage is in fault, so that the next pass
  // reconnects.
  std::chrono::steady_clock::time_point DerniereImage = std::chrono::steady_clock::now();
  // H.264 fragmentation units: the NAL unit being rebuilt (start code included) in a buffer
  // of TailleTravail bytes allocated once per connection.
  std::uint8_t* Fragment = nullptr;
  std::int32_t LongueurFragment = 0;
  bool FragmentEnCours = false;
  bool SequenceConnue = false;
  std::uint16_t Sequence = 0;
};

// The reply to PLAY is in BufferLecture (n bytes): for the variants that stream at once, the
// state becomes 5; for the others, the video packets that follow the reply's blank line in
// the same read are handed over (packets of other channels skipped) and the state becomes 5
// once the blank line has been seen. The bytes after what was handled stay in BufferLecture
// (LongueurLecture) for the streaming step.
void TraiteReponsePlay(TH_RecupVideo& objet, const TParamRtsp& p, TFluxRtsp& flux, std::int32_t n);
// The streaming step's work on the LongueurLecture bytes held in BufferLecture after a read:
// cuts the interleaved packets, gathers the payloads of the video channel in
// BufferAssemblage (the packets of other channels are skipped by their own length), hands
// them to AjouteDonnees and keeps an incomplete packet for the next read.
void TraiteFluxEntrelace(TH_RecupVideo& objet, const TParamRtsp& p, TFluxRtsp& flux);

// One datagram received on SocketRtp is in BufferLecture (n bytes, n >= 0): the RTP header is
// removed and the payload handed over.
void TraiteDatagrammeRtp(TH_RecupVideo& objet, std::int64_t n);
// Receives and handles the datagrams waiting on SocketRtp (at most 64), waiting at most
// attenteMs for the first; returns how many were handled.
int RecoitRtp(TH_RecupVideo& objet, const TParamRtsp& p, int attenteMs);

// The 72-byte RTCP receiver report with the engine's source description.
inline constexpr std::size_t kTailleRapportRtcp = 72;
void ConstruitRapportRtcp(std::uint8_t (&rapport)[kTailleRapportRtcp]);
// Sends one report to AdresseIp:PortRtcpServeur from local port PortRtp + 1.
void EnvoieRapportRtcp(TH_RecupVideo& objet, const TParamRtsp& p);
