/*
 * Tests the RTSP acquisition engine at three levels. Helpers build interleaved packets and H.264
 * units by hand. Some tests call the request, reply and stream-cutting functions directly on a
 * suspended acquisition object, while others resume it as a thread and let it talk to a scripted
 * camera on the loopback address. Both kinds judge the result by the assembled image bytes, which
 * are read under the data lock. The engine's delays, flags and thread table are globals, so the
 * fixture shortens them before a test and puts back the ones that matter afterwards. In a session
 * test the order is camera start, Cree, model fields, Demarre, then polling with a limit.
 */
#include "settings/engine/acquisition_rtsp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/udp_socket.h"
#include "suite/folders.h"
#include "settings/engine/engine_globals.h"
#include "settings/engine/th_recup_video.h"
#include "tests/peers/rtsp_camera.h"
#include "tests/support/installation.h"

using peers::RtspCamera;
using peers::RtspCameraOptions;
using testing_support::TempInstallation;
using Octets = std::vector<std::uint8_t>;
using Fault = RtspCameraOptions::Fault;
using namespace std::chrono_literals;

namespace {

// Polls until the condition holds or the limit runs out, and returns false in the second case. The
// acquisition thread runs beside the test, so its effects are waited for here instead of being
// checked straight after Demarre.
bool Attend(const std::function<bool()>& condition,
            std::chrono::milliseconds limite = testing_support::kLongWait) {
  return RtspCamera::WaitUntil(condition, limite);
}

// Codes of the model catalogue.
constexpr std::int32_t kMp4Rtsp = 1, kMp4Planet = 2, kMp4Ttlink = 3, kMp4Brickcom = 4,
                       kMp4Digitus = 5, kMp4Eneo = 7, kMp4EneoV2 = 8, kMp4Thermo = 9, kMp4Ivs = 10;
// The MPEG-4 and Motion-JPEG codes are numbered separately: Brickcom is 4 in ProtocoleMp4 but 5 in
// ProtocoleMjpeg, so a code must not be moved from one field to the other.
constexpr std::int32_t kMjpegBrickcom = 5;

// Interleaved RTP packet: "$", channel, length, 12-byte RTP header, payload.
Octets Paquet(std::uint8_t canal, std::uint16_t sequence, const Octets& charge) {
  // The length field covers the RTP header and the payload but not the four framing bytes. A
  // payload of 100 bytes gives 112, written 0x00 0x70, and a packet of 116 bytes in all. The field
  // has 16 bits, so a payload must stay at or below 65,523 bytes.
  const std::size_t l = 12 + charge.size();
  Octets p = {'$',
              canal,
              static_cast<std::uint8_t>(l >> 8),
              static_cast<std::uint8_t>(l),
              0x80,
              96,
              static_cast<std::uint8_t>(sequence >> 8),
              static_cast<std::uint8_t>(sequence),
              0,
              0,
              0,
              0,
              0x12,
              0x34,
              0xAB,
              0xCD};
  p.insert(p.end(), charge.begin(), charge.end());
  return p;
}

// Joins the parts in order; an empty part adds nothing. The braces let a test mix literal bytes
// with built blocks in one expression.
Octets Concat(std::initializer_list<Octets> parties) {
  Octets r;
  for (const Octets& p : parties) r.insert(r.end(), p.begin(), p.end());
  return r;
}

// Bytes without any 00 00 sequence, so that no start code appears by chance.
Octets Motif(std::size_t n, std::uint8_t graine) {
  // The remainder lies between 0 and 249, so adding 1 gives values from 1 to 250 and never a zero.
  // Motif(3, 1) gives 2, 9, 16. Different seeds give different blocks, which lets a comparison
  // show which payload was kept or lost.
  Octets r(n);
  for (std::size_t i = 0; i < n; ++i) r[i] = static_cast<std::uint8_t>(1 + (graine + i * 7) % 250);
  return r;
}

// Puts the four-byte Annex B start code in front of a NAL unit, the form in which the engine is
// expected to store the units it rebuilds.
Octets AvecCode(const Octets& nal) {
  return Concat({{0, 0, 0, 1}, nal});
}

// A local port p with p + 1 free too, for the RTP and RTCP sockets.
int PortsUdpLibres() {
  // The system picks p, and p + 1 is then tried on the wildcard address. Both sockets are local to
  // the loop, so the ports are free again when p is returned and another process could still take
  // one before the engine binds it. After 50 failed tries the result is 0, which callers can test
  // for.
  for (int essai = 0; essai < 50; ++essai) {
    plat::net::UdpSocket a, b;
    if (!a.Bind("127.0.0.1", 0)) continue;
    const int p = a.LocalPort();
    // At 65535 there would be no p + 1 left for the RTCP socket, so that port is refused along
    // with the reserved ones below 1024.
    if (p < 1024 || p >= 65535) continue;
    if (b.Bind("0.0.0.0", p + 1)) return p;
  }
  return 0;
}

// Owns the temporary installation and the acquisition object, and brackets each test with the
// set-up and reset of the engine's globals. Tests that change a DelaisRtsp value can leave it
// changed, because TearDown rebuilds that structure.
class RtspTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Pauses are cut to almost nothing so that fault and reconnection cycles take milliseconds.
    // The silence limits stay at 2000, long enough for a camera that is merely slow not to be
    // dropped.
    DelaisMoteur.DelaisRecupVideo.Demarrage = 1;
    DelaisMoteur.DelaisRecupVideo.Passe = 1;
    DelaisMoteur.DelaisRecupVideo.Inactif = 1;
    DelaisMoteur.DelaisRecupVideo.Raz = 0;
    DelaisMoteur.DelaisRecupVideo.Erreur = 1;
    DelaisMoteur.DelaisRecupVideo.Destruction = 0;
    DelaisMoteur.DelaisRtsp.Connexion = 1000;
    DelaisMoteur.DelaisRtsp.PauseEchange = 1;
    DelaisMoteur.DelaisRtsp.AttenteEchange = 10;
    DelaisMoteur.DelaisRtsp.AttenteFlux = 10;
    // Long enough that a busy machine never ends an exchange by itself: the tests of that
    // end set their own.
    DelaisMoteur.DelaisRtsp.LimiteEchange = 30'000;
    DelaisMoteur.DelaisRtsp.Silence = 2000;
    DelaisMoteur.DelaisRtsp.SilenceUdp = 2000;
    DelaisMoteur.DelaisRtsp.PeriodeRapport = 40;
    DelaisMoteur.DelaisRtsp.PasUdp = 5;
    DelaisMoteur.DelaisRtsp.AvantRtcp = 5;
    DelaisMoteur.DelaisRtsp.ApresDefaut = 5;
    DelaisMoteur.DelaisRtsp.ApresUdp = 5;
    DelaisMoteur.DelaisRtsp.Fin = 5;
    DelaisMoteur.DelaisRtsp.Paquet = 0;
    // The folder is saved before it is pointed into the temporary installation, and TearDown puts
    // it back so that later tests do not use a folder that is gone.
    ancienRepDevices_ = Dossiers.RepDevices;
    Dossiers.RepDevices = inst.Path("DEVICES");
    // Registers the RTSP functions in the engine's protocol table; TearDown empties that table by
    // assigning a fresh TProtocolesAcquisition.
    InstalleAcquisitionRtsp();
  }
  void TearDown() override {
    // The object goes first, while the flags, delays and protocol table it works with still hold
    // the test's values. ThreadsMoteur keeps a plain pointer to it until it is cleared a few lines
    // below.
    recup.reset();
    FinApplication = 0;
    ProtocolesAcquisition = TProtocolesAcquisition();
    // Destroying the structure and building it again in the same place gives all its fields their
    // initial values, including those that only one test changed, and does not need the type to be
    // assignable.
    DelaisMoteur.DelaisRtsp.~TDelaisRtsp();
    new (&DelaisMoteur.DelaisRtsp) TDelaisRtsp();
    ThreadsMoteur = TThreadsMoteur{};
    Dossiers.RepDevices = ancienRepDevices_;
  }

  // An acquisition object for 127.0.0.1:port, created suspended; the test sets the model
  // fields, then Demarre.
  TH_RecupVideo& Cree(int portRtsp, std::int32_t compression, int portRtp = 55555) {
    TParamRecupVideo p;
    // Fields that are not set below are zero, and the short strings copied in are followed by
    // zeros. The login and password are the pair encoded in kB64.
    std::memset(&p, 0, sizeof p);
    std::strcpy(p.NomCamera, "CAM1");
    std::strcpy(p.AdresseIp, "127.0.0.1");
    std::strcpy(p.Login, "root");
    std::strcpy(p.MotDePasse, "s3cret!");
    p.Compression = compression;
    p.Modele = -1;
    // This channel number is the 3 in the default variant's path, /mpeg4/3/media.amp. The VoieMp4
    // and VoieH264 fields are separate and are set by the tests that need them.
    p.Voie = 3;
    p.ModeReglage = 1;
    p.PortRtsp = portRtsp;
    p.PortRtp = portRtp;
    // The fixture owns the object and the engine's table only borrows it. Slot 0 is reused at each
    // call, so there is one acquisition at a time, and a reference returned by an earlier call is
    // dead after the next one.
    recup.reset(plat::NewThread<TH_RecupVideo>(true, 1, p));
    ThreadsMoteur.TabRecupVideo[0] = recup.get();
    ThreadsMoteur.NbRecupVideo = 1;
    return *recup;
  }
  // Both flags are set before Resume so that the thread finds them on its first pass. Model fields
  // must be set before this call too, since the thread reads them from then on.
  void Demarre() {
    recup->AcquisitionActive = 1;
    recup->DemandeConnexion = 1;
    recup->Resume();
  }
  Octets Fraiche() {
    Octets r;
    // The copy is made under the lock because the acquisition thread may be appending at the same
    // moment. If the lock is not obtained the result is empty, which a polling caller sees as
    // nothing received yet.
    if (VerrouDonnees() == 0) {
      r.assign(recup->ImageFraiche.get(), recup->ImageFraiche.get() + recup->TailleImageFraiche);
      LibereDonnees();
    }
    return r;
  }
  std::size_t TailleFraiche() { return Fraiche().size(); }

  TempInstallation inst;
  std::unique_ptr<TH_RecupVideo> recup;

 private:
  std::string ancienRepDevices_;
};

const std::string kB64 = "cm9vdDpzM2NyZXQh";  // "root:s3cret!"

// ---------------------------------------------------------------- request texts

TEST_F(RtspTest, RequestTextsPerVariant) {
  // One row per camera variant: the model codes, the state after the first request and the exact
  // request texts. An initial state of 1 means the exchange opens with OPTIONS, and 2 means it
  // opens with DESCRIBE, in which case apresOptions stays empty.
  struct Cas {
    std::int32_t compression, mp4, mjpeg, h264;
    int etatInitial;
    std::string premiere, apresOptions, setup, play;
  };
  const std::string axis =
      "User-Agent: Axis AMC\r\nAccept: application/sdp\r\nAuthorization: Basic " + kB64 +
      "\r\n\r\n";
  const std::string sess = "Session: 4F2A61C7;timeout=60";
  const Cas cas[] = {
      {0, kMp4Rtsp, 0, 0, 2, "DESCRIBE /mpeg4/3/media.amp RTSP/1.0\r\nCSeq: 5\r\n" + axis, "",
       "SETUP /mpeg4/3/media.amp/trackID=1 RTSP/1.0\r\nCSeq: 6\r\nUser-Agent: Axis AMC\r\n"
       "Transport: RTP/AVP/TCP;unicast\r\nAuthorization: Basic " +
           kB64 + "\r\n\r\n",
       "PLAY /mpeg4/3/media.amp RTSP/1.0\r\nCSeq: 7\r\nUser-Agent: Axis AMC\r\n" + sess +
           "\r\nAccept: application/sdp\r\nAuthorization: Basic " + kB64 + "\r\n\r\n"},
      {1, kMp4Planet, 4, 0, 2,
       "DESCRIBE rtsp://127.0.0.1:554/mpjg/video.mjpg?resolution=vga/trackID=1 RTSP/1.0\r\n"
       "CSeq: 5\r\nTransport: RTP/AVP/TCP;unicast\r\nUser-Agent: amtk\r\n\r\n",
       "",
       "SETUP rtsp://127.0.0.1:554/mpjg/video.mjpg?resolution=vga/trackID=1 RTSP/1.0\r\n"
       "CSeq: 6\r\nTransport: RTP/AVP/TCP;unicast\r\nUser-Agent: amtk\r\n\r\n",
       "PLAY rtsp://127.0.0.1:554/mpjg/video.mjpg?resolution=vga/trackID=1 RTSP/1.0\r\n"
       "CSeq: 7\r\n" +
           sess + "\r\nUser-Agent: amtk\r\n\r\n"},
      {2, 0, 0, kProtocoleH264RtspBrickcom, 1,
       "OPTIONS rtsp://127.0.0.1:554/Session=00000000/channel4 RTSP/1.0\r\nCSeq: 1\r\n"
       "User-Agent: TOVANE KP9\r\n\r\n",
       "DESCRIBE rtsp://127.0.0.1:554/Session=00000000/channel4 RTSP/1.0\r\nCSeq: 2\r\n"
       "Accept: application/sdp\r\nUser-Agent: TOVANE KP9\r\n\r\n",
       "SETUP rtsp://127.0.0.1/channel4/track1 RTSP/1.0\r\nCSeq: 3\r\n"
       "Transport: RTP/AVP/TCP;unicast;interleaved=0-1\r\nUser-Agent: TOVANE KP9\r\n\r\n",
       "PLAY rtsp://127.0.0.1/channel4 RTSP/1.0\r\nCSeq: 4\r\nRange: npt=0.000-\r\n"
       "User-Agent: TOVANE KP9\r\n\r\n"},
      {0, kMp4Thermo, 0, 0, 1, "OPTIONS * RTSP/1.0\r\nCSeq: 1\r\nUser-Agent: TOVANE KP9\r\n\r\n",
       "DESCRIBE rtsp://127.0.0.1 RTSP/1.0\r\nCSeq: 2\r\nAccept: application/sdp\r\n"
       "User-Agent: TOVANE KP9\r\n\r\n",
       "SETUP rtsp://127.0.0.1/sid=96 RTSP/1.0\r\nCSeq: 3\r\n"
       "Transport: RTP/AVP;unicast;client_port=40000-40001\r\n\r\n",
       "PLAY rtsp://127.0.0.1/sid=96 RTSP/1.0\r\nCSeq: 4\r\n" + sess +
           "\r\nUser-Agent: TOVANE KP9\r\n\r\n"},
      {0, kMp4Ttlink, 0, 0, 2, "DESCRIBE rtsp://127.0.0.1/video.mp4 RTSP/1.0\r\nCSeq: 5\r\n" + axis,
       "",
       "SETUP rtsp://127.0.0.1/video.mp4/streamid=0 RTSP/1.0\r\nCSeq: 6\r\n"
       "Transport: RTP/AVP;unicast;client_port=40000-40001\r\n" +
           axis,
       // The time-out parameter is cut from the session line.
       "PLAY rtsp://127.0.0.1/video.mp4 RTSP/1.0\r\nCSeq: 7\r\nSession: 4F2A61C7\r\n" + axis},
      {1, kMp4Ivs, 7, 0, 2,
       "DESCRIBE rtsp://127.0.0.1:554/ch0_unicast_secondstream RTSP/1.0\r\nCSeq: 5\r\n" + axis, "",
       "SETUP rtsp://127.0.0.1:554/ch0_unicast_secondstream/track1 RTSP/1.0\r\nCSeq: 6\r\n"
       "Transport: RTP/AVP/TCP;unicast;interleaved=0-1\r\n" +
           axis,
       "PLAY rtsp://127.0.0.1:554/ch0_unicast_secondstream RTSP/1.0\r\nCSeq: 7\r\n"
       "Session: 4F2A61C7\r\nRange: npt=0.00-\r\n" +
           axis},
      {2, kMp4EneoV2, 0, kProtocoleH264Rtsp, 2,
       "DESCRIBE rtsp://127.0.0.1:554/1/stream1 RTSP/1.0\r\nCSeq: 5\r\n" + axis, "",
       "SETUP rtsp://127.0.0.1:554/1/stream1/video RTSP/1.0\r\nCSeq: 6\r\n"
       "Transport: RTP/AVP/TCP;unicast\r\n" +
           axis,
       "PLAY rtsp://127.0.0.1:554/1/stream1 RTSP/1.0\r\nCSeq: 7\r\nSession: 4F2A61C7\r\n" + axis},
  };
  // The object is never resumed, so the text functions run on the test's own thread and nothing
  // connects to port 554. The RTP port 40000 shows up in the UDP variants as
  // client_port=40000-40001.
  TH_RecupVideo& o = Cree(554, 0, 40000);
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.premiere.substr(0, 40));
    o.Compression = c.compression;
    o.ProtocoleMp4 = c.mp4;
    o.ProtocoleMjpeg = c.mjpeg;
    o.ProtocoleH264 = c.h264;
    // The three channel fields get different values so that a mix-up would show in the text. Of
    // the three, only the H.264 one appears in these rows, as channel4.
    o.VoieMp4 = 9;
    o.VoieMjpeg = 8;
    o.VoieH264 = 4;
    // Leftovers of an earlier connection. The first request must restart the numbering, at 1 for
    // the variants that open with OPTIONS and at 5 for the others, and must clear the session
    // line.
    o.NumeroCSeq = 77;
    std::strcpy(o.LigneSession, "old");
    // ParamRtsp works from the model fields, so it is called after they are set and once for each
    // row.
    const TParamRtsp p = ParamRtsp(o);
    EXPECT_EQ(PremiereRequeteRtsp(o, p, kB64.c_str()), c.premiere);
    EXPECT_EQ(o.EtatRtsp, c.etatInitial);
    EXPECT_STREQ(o.LigneSession, "");
    // The request functions write the current number without advancing it, so the test counts
    // between requests. A row that opens with DESCRIBE goes 5, 6, 7, and one that opens with
    // OPTIONS goes 1, 2, 3, 4.
    ++o.NumeroCSeq;
    if (c.etatInitial == 1) {
      EXPECT_EQ(DescribeApresOptions(o, p), c.apresOptions);
      ++o.NumeroCSeq;
    }
    EXPECT_EQ(RequeteSetup(o, p, kB64.c_str()), c.setup);
    ++o.NumeroCSeq;
    // The PLAY text needs the session line stored by this call. The same reply serves all rows,
    // which shows which variants repeat the timeout parameter, which cut it and which send no
    // session at all.
    LitReponseSetup(o, p, ("RTSP/1.0 200 OK\r\nCSeq: 6\r\n" + sess + "\r\n\r\n").c_str());
    EXPECT_EQ(RequetePlay(o, p, kB64.c_str()), c.play);
  }
}

TEST_F(RtspTest, DynlanKeepsCountingAndSetupReplyParsing) {
  TH_RecupVideo& o = Cree(554, kCompressionH264, 40000);
  o.ProtocoleH264 = kProtocoleH264RtspDynlan;
  o.NumeroCSeq = 41;
  std::strcpy(o.LigneSession, "Session: 77");
  TParamRtsp p = ParamRtsp(o);
  EXPECT_EQ(PremiereRequeteRtsp(o, p, kB64.c_str()),
            "DESCRIBE rtsp://127.0.0.1:554/h264/media.amp RTSP/1.0\r\nCSeq: 41\r\n"
            "User-Agent: Axis AMC\r\nAccept: application/sdp\r\nAuthorization: Basic " +
                kB64 + "\r\n\r\n");
  // Unlike the variants in the table above, this one goes on from the number it had, here 41, when
  // a connection starts over.
  EXPECT_EQ(o.NumeroCSeq, 41);
  // A SETUP reply without a session line keeps the previous one.
  LitReponseSetup(o, p, "RTSP/1.0 200 OK\r\nCSeq: 42\r\n\r\n");
  EXPECT_STREQ(o.LigneSession, "Session: 77");
  // The session line is cut at 40 characters.
  LitReponseSetup(o, p, ("Session: " + std::string(60, 'A') + "\r\n").c_str());
  // The prefix "Session: " takes 9 of the 40 characters, which leaves 31 of the 60 letters.
  EXPECT_EQ(std::string(o.LigneSession), "Session: " + std::string(31, 'A'));

  // The camera's RTCP port: the number after the "-" of server_port, for the UDP variants.
  o.Compression = kCompressionMp4;
  o.ProtocoleMp4 = kMp4Ttlink;
  // The parameters are taken again after each change of variant; the old copy would still describe
  // the H.264 camera.
  p = ParamRtsp(o);
  LitReponseSetup(o, p, "Transport: RTP/AVP;unicast;server_port=6970-6971;ssrc=1\r\n\r\n");
  EXPECT_EQ(o.PortRtcpServeur, 6971);
  LitReponseSetup(o, p, "Transport: RTP/AVP;unicast;server_port=6970\r\nX: 1-2\r\n\r\n");
  // The search for "-" stops at the end of the transport line, so the 2 of "X: 1-2" is not taken
  // for a port. The 6971 of the previous reply is also replaced by 0 rather than kept.
  EXPECT_EQ(o.PortRtcpServeur, 0);
  LitReponseSetup(o, p, "server_port=1-99999999999999999999\r\n");
  EXPECT_EQ(o.PortRtcpServeur, 1000000);  // saturated, never overflowing
  o.ProtocoleMp4 = kMp4Rtsp;              // other variants never take it
  p = ParamRtsp(o);
  LitReponseSetup(o, p, "server_port=6970-6971\r\n");
  EXPECT_EQ(o.PortRtcpServeur, 0);
}

// ---------------------------------------------------------------- RTCP report

TEST(RapportRtcpTest, BytesWrittenByHand) {
  std::uint8_t r[kTailleRapportRtcp];
  ConstruitRapportRtcp(r);
  // A receiver report (type 201) without report blocks comes first, followed by a source
  // description (type 202) with one chunk. Both carry the same source identifier, and the last two
  // bytes open the CNAME item: type 1, 27 characters.
  const Octets debut = {0x80, 201, 0,  1,    0x14, 0x0A, 0x02, 0xD2, 0x81,
                        202,  0,   14, 0x14, 0x0A, 0x02, 0xD2, 1,    27};
  EXPECT_EQ(Octets(r, r + 18), debut);
  // The offsets follow from the item lengths: the name starts at 18 and ends at 45, the tool item
  // has its type and length at 45 and 46 and its text from 47 to 61, and the private item starts
  // there.
  const std::string cname(reinterpret_cast<const char*>(r + 18), 27);
  EXPECT_NE(cname.find('@'), std::string::npos);
  EXPECT_EQ(r[45], 6);  // tool item
  EXPECT_EQ(r[46], 14);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r + 47), 14), "TOVANE KP9 1.0");
  // A private item (type 8) of 4 bytes: a prefix length of 2, the prefix "PS" and the value "1".
  // Zero bytes close the list of items.
  const Octets fin = {8, 4, 2, 'P', 'S', '1', 0, 0, 0, 0, 0};
  EXPECT_EQ(Octets(r + 61, r + 72), fin);
}

// ---------------------------------------------------------------- UDP socket

TEST(UdpSocketTest, BindSendReceiveAndTimeOut) {
  plat::net::UdpSocket a, b;
  ASSERT_TRUE(a.Bind("127.0.0.1", 0));
  ASSERT_TRUE(b.Bind("127.0.0.1", 0));
  plat::net::UdpSocket pris;
  // The same socket object fails twice for different reasons: first the port is taken, then the
  // address is a host name, which Bind does not resolve.
  EXPECT_FALSE(pris.Bind("127.0.0.1", a.LocalPort()));  // port in use
  EXPECT_FALSE(pris.Bind("localhost", 0));              // dotted text only
  std::uint8_t buf[8];
  EXPECT_EQ(a.Receive(buf, sizeof buf, 5), plat::net::UdpSocket::kNothing);
  ASSERT_TRUE(b.SendTo("127.0.0.1", a.LocalPort(), "0123456789", 10));
  ASSERT_TRUE(b.SendTo("127.0.0.1", a.LocalPort(), "", 0));
  std::string de;
  int port = 0;
  EXPECT_EQ(a.Receive(buf, sizeof buf, 500, &de, &port), 8);  // cut to the capacity
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 8), "01234567");
  EXPECT_EQ(de, "127.0.0.1");
  EXPECT_EQ(port, b.LocalPort());
  // The last two bytes of the cut datagram are lost, not held for the next call, so this read gets
  // the following datagram. An empty one counts as received, with length 0.
  EXPECT_EQ(a.Receive(buf, sizeof buf, 500), 0);  // the empty datagram
  // Port 0 is not a destination, so the send reports failure instead of dropping the data
  // silently.
  EXPECT_FALSE(b.SendTo("127.0.0.1", 0, "x", 1));
  a.Close();
  EXPECT_EQ(a.Receive(buf, sizeof buf, 0), plat::net::UdpSocket::kError);
}

// ---------------------------------------------------------------- interleaved stream cutting

class FluxTest : public RtspTest {
 protected:
  void SetUp() override {
    RtspTest::SetUp();
    Cree(554, kCompressionMp4);
    recup->AcquisitionActive = 1;  // CameraInutile stays false
    recup->DemandeConnexion = 1;
  }
  // Appends bytes to the held ones and runs the cutting.
  void Lit(const Octets& d) {
    // The new bytes go behind what the last cut left over, as a socket read would put them. The
    // held and new bytes together must fit in BufferLecture, since nothing here checks it.
    std::int32_t n = recup->LongueurLecture;
    std::memcpy(recup->BufferLecture.get() + n, d.data(), d.size());
    recup->LongueurLecture = n + static_cast<std::int32_t>(d.size());
    TraiteFluxEntrelace(*recup, ParamRtsp(*recup), flux);
  }
  // The bytes still waiting for the rest of their packet, in other words the start of the next
  // read's data.
  Octets Tenu() {
    return Octets(recup->BufferLecture.get(), recup->BufferLecture.get() + recup->LongueurLecture);
  }
  TFluxRtsp flux;
};

TEST_F(FluxTest, SplitPacketsAreCarriedOverAndOtherChannelsDropped) {
  const Octets a = Motif(100, 1), b = Motif(50, 2), c = Motif(30, 3);
  const Octets pa = Paquet(0, 1, a), pb = Paquet(0, 2, b);
  const Octets deux = Concat({pa, pb});
  // The first packet is 116 bytes long (4 + 12 + 100), so 130 bytes hold all of it plus 14 of the
  // second. Those 14 end inside the RTP header, so the cutting must cope with a header that is not
  // whole.
  Lit(Octets(deux.begin(), deux.begin() + 130));  // a whole, b cut
  EXPECT_EQ(Fraiche(), a);
  EXPECT_EQ(Tenu(), Octets(pb.begin(), pb.begin() + 14));
  Lit(Octets(deux.begin() + 130, deux.end()));
  EXPECT_EQ(Fraiche(), Concat({a, b}));
  EXPECT_EQ(recup->LongueurLecture, 0);
  // Packets of another channel (RTCP reports, even shorter than an RTP header) are skipped
  // by their own length, wherever they come; the video packets around them are kept.
  const Octets rr = {'$', 1, 0, 8, 0x80, 201, 0, 1, 1, 2, 3, 4};
  Lit(Concat({Paquet(1, 9, c), Paquet(0, 3, c), rr, Paquet(0, 4, b)}));
  EXPECT_EQ(Fraiche(), Concat({a, b, c, b}));
  // Garbage before a "$" is skipped.
  Lit(Concat({{'x', 'y', 0, 1}, Paquet(0, 4, c)}));
  EXPECT_EQ(Fraiche(), Concat({a, b, c, b, c}));
  // A packet with an empty payload after a good one drops every held byte.
  Lit(Concat({Paquet(0, 5, a), Paquet(0, 6, {}), Paquet(0, 7, b)}));
  // Of the last read only the first payload is added. The good packet behind the empty one is lost
  // with it, and nothing is left over to confuse the next read.
  EXPECT_EQ(Fraiche(), Concat({a, b, c, b, c, a}));
  EXPECT_EQ(recup->LongueurLecture, 0);
}

TEST_F(FluxTest, VideoChannelComesFromTheSetupExchange) {
  // The reply names the pair; without one, the pair the request asked for.
  EXPECT_EQ(
      CanalEntrelace("RTSP/1.0 200 OK\r\nTransport: RTP/AVP/TCP;unicast;interleaved=2-3\r\n",
                     "SETUP x RTSP/1.0\r\nTransport: RTP/AVP/TCP;unicast;interleaved=0-1\r\n"),
      2);
  EXPECT_EQ(CanalEntrelace("RTSP/1.0 200 OK\r\n\r\n", "Transport: RTP/AVP/TCP;interleaved=4-5"), 4);
  EXPECT_EQ(CanalEntrelace("RTSP/1.0 200 OK\r\n\r\n", "Transport: RTP/AVP/TCP;unicast"), -1);
  // An interleaved channel is a single byte in the packet framing, so 300 cannot be one and the
  // result is the same as for no channel at all.
  EXPECT_EQ(CanalEntrelace("interleaved=300-301", ""), -1);

  // A camera that sends its report first, on the channel after the video's: the report is
  // not taken for the stream, every picture is.
  const Octets a = Motif(90, 1), b = Motif(40, 2), sr = Motif(16, 9);
  // Stands for the result of the SETUP exchange. With the channel known, packets on 3 are skipped
  // whether they come before or after the pictures.
  flux.CanalVideo = 2;
  flux.CanalConnu = true;
  Lit(Concat({Paquet(3, 1, sr), Paquet(2, 1, a)}));
  Lit(Concat({Paquet(2, 2, b), Paquet(3, 2, sr)}));
  EXPECT_EQ(Fraiche(), Concat({a, b}));

  // Nothing from the exchange: the report first still leaves the even channel to the video.
  TFluxRtsp inconnu;
  // A fresh state forgets channel 2. The first packet seen is on channel 1, which is odd, so the
  // video is taken to be on the even channel just below, 0.
  flux = inconnu;
  Lit(Concat({Paquet(1, 1, sr), Paquet(0, 1, a)}));
  EXPECT_TRUE(flux.CanalConnu);
  EXPECT_EQ(flux.CanalVideo, 0);
  EXPECT_EQ(Fraiche(), Concat({a, b, a}));
}

TEST_F(FluxTest, PlayReplyWithTheFirstPackets) {
  const std::string texte = "RTSP/1.0 200 OK\r\nCSeq: 7\r\nSession: 1\r\n\r\n";
  const Octets reponse(texte.begin(), texte.end());
  const Octets a = Motif(100, 1), b = Motif(80, 2);
  const Octets pb = Paquet(0, 2, b);
  // Places the bytes at the start of the buffer and gives their count as an argument, with the
  // held length at 0. This differs from Lit, which appends. State 4 is the wait for the reply to
  // PLAY, and 5 is streaming.
  auto play = [&](const Octets& lu) {
    recup->EtatRtsp = 4;
    recup->LongueurLecture = 0;
    std::memcpy(recup->BufferLecture.get(), lu.data(), lu.size());
    TraiteReponsePlay(*recup, ParamRtsp(*recup), flux, static_cast<std::int32_t>(lu.size()));
  };
  // The reply cut before its blank line: the state stays 4.
  play(Octets(reponse.begin(), reponse.end() - 2));
  EXPECT_EQ(recup->EtatRtsp, 4);
  // The reply, one packet and part of the next: the first payload is handed over, the rest
  // waits for the streaming step, which completes it.
  play(Concat({reponse, Paquet(0, 1, a), Octets(pb.begin(), pb.begin() + 30)}));
  EXPECT_EQ(recup->EtatRtsp, 5);
  EXPECT_EQ(Fraiche(), a);
  // Those 30 bytes are 16 of framing and RTP header and 14 of payload. They are moved to the start
  // of the buffer, so that Lit can append the rest behind them.
  EXPECT_EQ(Tenu(), Octets(pb.begin(), pb.begin() + 30));
  Lit(Octets(pb.begin() + 30, pb.end()));
  EXPECT_EQ(Fraiche(), Concat({a, b}));
  // The reply alone is enough to start streaming.
  play(reponse);
  EXPECT_EQ(recup->EtatRtsp, 5);
  EXPECT_EQ(recup->LongueurLecture, 0);
  // A report read with the reply is not handed over as a picture.
  play(Concat({reponse, Paquet(1, 1, Motif(16, 9)), Paquet(0, 3, b)}));
  EXPECT_EQ(Fraiche(), Concat({a, b, b}));
}

TEST_F(FluxTest, VariantHeadersAndLimits) {
  const Octets a = Motif(40, 1);
  // Motion-JPEG of the Brickcom code: 24 bytes before the payload, whose length is the
  // packet length minus 12.
  recup->Compression = kCompressionMjpeg;
  recup->ProtocoleMjpeg = kMjpegBrickcom;
  recup->ProtocoleMp4 = kMp4Brickcom;
  // The length field is 52, so 40 bytes are taken from offset 24. That offset is 8 bytes into the
  // payload, and the 40 bytes therefore run 8 past the packet's end: 32 come from a and 8 are the
  // 0xEE bytes, after which nothing is held.
  Lit(Concat({Paquet(0, 1, a), Octets(8, 0xEE)}));
  EXPECT_EQ(Fraiche(), Concat({Octets(a.begin() + 8, a.end()), Octets(8, 0xEE)}));
  EXPECT_EQ(recup->LongueurLecture, 0);
}

TEST_F(FluxTest, EneoSkipsItsLeadingBlockAndIvsEndsOnBadLengths) {
  const Octets a = Motif(60, 4);
  recup->ProtocoleMp4 = kMp4Eneo;  // MPEG-4: 52 header bytes, length minus 48
  // The block starts with "$" and channel 2, like a packet, but is 84 bytes long whatever its
  // length bytes say. Here those are 0x11 0x11, which would announce 4,369 bytes.
  Octets bloc(84, 0x11);
  bloc[0] = '$';
  bloc[1] = 2;
  const Octets p = Paquet(0, 1, a);  // length 72: payload 72 - 48 = 24 bytes from offset 52
  Lit(Octets(bloc.begin(), bloc.begin() + 40));  // the block waits until it is whole
  EXPECT_EQ(TailleFraiche(), 0u);
  Lit(Concat({Octets(bloc.begin() + 40, bloc.end()), p}));
  // Offset 52 of the packet is 36 bytes into the payload, because framing and RTP header take the
  // first 16. The remaining 24 bytes are the end of a.
  EXPECT_EQ(Fraiche(), Octets(a.begin() + 36, a.end()));

  // Ivs: an empty payload, or one above 5,000 bytes, ends the connection.
  for (std::size_t taille : {std::size_t{0}, std::size_t{5001}}) {
    recup->ProtocoleMp4 = kMp4Ivs;
    recup->LecturesVides = 0;
    recup->LongueurLecture = 0;
    Lit(Paquet(0, 1, Motif(taille, 5)));
    // One bad packet takes the empty-read counter straight from 0 to 4, and the held bytes are
    // dropped. The counter is set to 0 before each size so that the second case proves itself.
    EXPECT_EQ(recup->LecturesVides, 4) << taille;
    EXPECT_EQ(recup->LongueurLecture, 0);
  }
  // Thermovision on the RTSP connection: each read minus its first 12 bytes.
  recup->ProtocoleMp4 = kMp4Thermo;
  VerrouDonnees();
  // Setting the length to 0 is enough to empty the assembly, because both the appending and
  // Fraiche go by it. It is done under the lock, as elsewhere.
  recup->TailleImageFraiche = 0;
  LibereDonnees();
  const Octets lu = Motif(30, 6);
  // These bytes have no "$" framing: this variant does not cut packets on the connection and takes
  // whatever one read returned.
  Lit(lu);
  EXPECT_EQ(Fraiche(), Octets(lu.begin() + 12, lu.end()));
}

TEST_F(FluxTest, AssemblyKeepsItsMarginFromTheBufferEnd) {
  recup->TailleBufferTravail = 4000;  // the buffers are larger: only the rule is shrunk
  const Octets a = Motif(3000, 1), b = Motif(377, 2), c = Motif(378, 3);
  Lit(Concat({Paquet(0, 1, a), Paquet(0, 2, b)}));  // 3000 + 377 + 623 = 4000: kept
  EXPECT_EQ(Fraiche(), Concat({a, b}));
  VerrouDonnees();
  recup->TailleImageFraiche = 0;
  LibereDonnees();
  // The sum is now 3000 + 378 + 623 = 4001. Only the payload that does not fit is dropped, and
  // what was already assembled stays intact.
  Lit(Concat({Paquet(0, 3, a), Paquet(0, 4, c)}));  // one byte too many: c is dropped
  EXPECT_EQ(Fraiche(), a);
}

TEST_F(FluxTest, H264PayloadsBecomeAnnexB) {
  recup->Compression = kCompressionH264;
  recup->ProtocoleH264 = kProtocoleH264RtspBrickcom;
  // The state only points to this buffer and the test owns it. It has the size of the working
  // buffer and must outlive each call of Lit below.
  std::unique_ptr<std::uint8_t[]> fragment(new std::uint8_t[recup->TailleBufferTravail]);
  flux.Fragment = fragment.get();
  const Octets sps = Concat({{0x67}, Motif(10, 1)}), pps = {0x68, 0xCE, 0x3C, 0x80};
  const Octets idr = Concat({{0x65}, Motif(900, 2)});
  // Builds an FU-A packet from the bytes [de, a) of a NAL unit. The first byte keeps the top three
  // bits of the NAL header with type 28, and the second holds the start and end flags with the
  // real type. For 0x65 that gives 0x7C, then 0x85, 0x05 or 0x45. Ranges start at 1 because the
  // receiver rebuilds the header byte from these two.
  auto fu = [](const Octets& nal, std::size_t de, std::size_t a, bool debut, bool fin) {
    Octets p = {static_cast<std::uint8_t>((nal[0] & 0xE0) | 28),
                static_cast<std::uint8_t>((debut ? 0x80 : 0) | (fin ? 0x40 : 0) | (nal[0] & 0x1F))};
    p.insert(p.end(), nal.begin() + static_cast<long>(de), nal.begin() + static_cast<long>(a));
    return p;
  };
  // Aggregation packet of SPS and PPS, then the IDR slice in three fragments, then a slice
  // already carrying its start code.
  Octets stap = {0x18, 0, static_cast<std::uint8_t>(sps.size())};
  stap.insert(stap.end(), sps.begin(), sps.end());
  stap.insert(stap.end(), {0, static_cast<std::uint8_t>(pps.size())});
  stap.insert(stap.end(), pps.begin(), pps.end());
  const Octets annexB = {0, 0, 1, 0x41, 9, 9, 9};
  Lit(Concat({Paquet(0, 10, stap), Paquet(0, 11, fu(idr, 1, 300, true, false)),
              Paquet(0, 12, fu(idr, 300, 600, false, false))}));
  EXPECT_EQ(Fraiche(), Concat({AvecCode(sps), AvecCode(pps)}));  // the IDR is not whole yet
  Lit(Concat({Paquet(0, 13, fu(idr, 600, idr.size(), false, true)), Paquet(0, 14, annexB)}));
  // The three fragments come from two separate reads, so the partial unit must survive in flux.
  // The last payload keeps its own three-byte start code and does not get a second one.
  EXPECT_EQ(Fraiche(), Concat({AvecCode(sps), AvecCode(pps), AvecCode(idr), annexB}));

  // A lost middle fragment (sequence 21 missing) drops the NAL unit; the next one is whole.
  VerrouDonnees();
  recup->TailleImageFraiche = 0;
  LibereDonnees();
  const Octets p1 = Concat({{0x41}, Motif(50, 7)});
  Lit(Concat({Paquet(0, 20, fu(idr, 1, 300, true, false)),
              Paquet(0, 22, fu(idr, 600, idr.size(), false, true)), Paquet(0, 23, p1)}));
  EXPECT_EQ(Fraiche(), AvecCode(p1));
  // A middle or end fragment without its start is dropped too.
  Lit(Paquet(0, 24, fu(idr, 600, idr.size(), false, true)));
  EXPECT_EQ(Fraiche(), AvecCode(p1));
}

// ---------------------------------------------------------------- sessions with the camera peer

TEST_F(RtspTest, DefaultVariantRequestsAndStreamOverTheRtspConnection) {
  // One connection is checked: the camera's silence after its last picture must not end it.
  DelaisMoteur.DelaisRtsp.Silence = 30'000;
  RtspCameraOptions o;
  // The fifth byte numbers the pictures, so a lost, repeated or swapped one would show when the
  // whole assembly is compared.
  for (int i = 0; i < 20; ++i)
    o.payloads.push_back(Concat({{0, 0, 1, 0xB6, static_cast<std::uint8_t>(i)}, Motif(300, 1)}));
  o.loop = false;
  o.user = "root";
  o.password = "s3cret!";
  RtspCamera camera(o);
  ASSERT_TRUE(camera.Start());
  TH_RecupVideo& r = Cree(camera.Port(), kCompressionMp4);
  r.ProtocoleMp4 = kMp4Rtsp;
  Demarre();
  Octets attendu;
  for (const Octets& p : o.payloads) attendu.insert(attendu.end(), p.begin(), p.end());
  // The pictures are 305 bytes each, 6,100 in all. The wait is only for the size; the comparison
  // that follows checks the content and that nothing extra was stored.
  ASSERT_TRUE(Attend([&] { return TailleFraiche() >= attendu.size(); }));
  EXPECT_EQ(Fraiche(), attendu);
  EXPECT_EQ(r.EtatRtsp, 5);
  EXPECT_EQ(r.Defaut, 0);
  VerrouDonnees();
  EXPECT_EQ(r.CompteurImages, 20);
  LibereDonnees();

  const auto req = camera.Requests();
  // Exactly three requests: this variant sends no OPTIONS, and a reconnection would have added
  // more.
  ASSERT_EQ(req.size(), 3u);
  const std::string auth = "Authorization: Basic " + kB64 + "\r\n";
  EXPECT_EQ(req[0].raw,
            "DESCRIBE /mpeg4/3/media.amp RTSP/1.0\r\nCSeq: 5\r\nUser-Agent: Axis AMC\r\n"
            "Accept: application/sdp\r\n" +
                auth + "\r\n");
  EXPECT_EQ(req[1].raw,
            "SETUP /mpeg4/3/media.amp/trackID=1 RTSP/1.0\r\nCSeq: 6\r\n"
            "User-Agent: Axis AMC\r\nTransport: RTP/AVP/TCP;unicast\r\n" +
                auth + "\r\n");
  EXPECT_EQ(req[2].raw,
            "PLAY /mpeg4/3/media.amp RTSP/1.0\r\nCSeq: 7\r\nUser-Agent: Axis AMC\r\n"
            "Session: 4F2A61C7;timeout=60\r\nAccept: application/sdp\r\n" +
                auth + "\r\n");
  // The password must travel only inside the Base64 text, never in clear in a request.
  for (const auto& q : req) EXPECT_EQ(q.raw.find("s3cret"), std::string::npos);

  // Dropping the camera closes the connection without a TEARDOWN; the loop goes idle.
  r.RazCamera();
  // Both conditions are awaited together because the thread closes the connection and reports idle
  // in its own time after RazCamera returns.
  EXPECT_TRUE(Attend([&] { return camera.OpenConnections() == 0 && r.Arrete == 1; }));
  EXPECT_EQ(camera.CountMethod("TEARDOWN"), 0);
  EXPECT_EQ(camera.Connections(), 1);
}

TEST_F(RtspTest, H264StreamIsRebuiltWithLostFragmentsDropped) {
  const Octets sps = Concat({{0x67, 0x42, 0x00, 0x1E}, Motif(8, 1)});
  const Octets pps = {0x68, 0xCE, 0x3C, 0x80};
  const Octets idr = Concat({{0x65}, Motif(3000, 2)});
  const Octets s1 = Concat({{0x41}, Motif(800, 3)});
  const Octets s2 = Concat({{0x41}, Motif(2500, 4)});
  struct Cas {
    std::vector<int> perdus;
    Octets attendu;
  };
  // Packets: SPS 0, PPS 1, IDR 2-4 (fragments), slice 5, slice 6-8 (fragments).
  const Cas cas[] = {
      {{}, Concat({AvecCode(sps), AvecCode(pps), AvecCode(idr), AvecCode(s1), AvecCode(s2)})},
      {{3}, Concat({AvecCode(sps), AvecCode(pps), AvecCode(s1), AvecCode(s2)})},
      {{8}, Concat({AvecCode(sps), AvecCode(pps), AvecCode(idr), AvecCode(s1)})},
  };
  for (const Cas& c : cas) {
    RtspCameraOptions o;
    o.h264 = Concat({AvecCode(sps), AvecCode(pps), AvecCode(idr), AvecCode(s1), AvecCode(s2)});
    o.loop = false;
    o.dropPackets = c.perdus;
    RtspCamera camera(o);
    ASSERT_TRUE(camera.Start());
    TH_RecupVideo& r = Cree(camera.Port(), kCompressionH264);
    r.ProtocoleH264 = kProtocoleH264RtspBrickcom;
    r.VoieH264 = 2;
    Demarre();
    ASSERT_TRUE(Attend([&] { return camera.FramesSent() == 3; }));
    // All frames having been sent does not mean that they were read and assembled, so the size is
    // awaited separately before the contents are compared.
    EXPECT_TRUE(Attend([&] { return TailleFraiche() >= c.attendu.size(); }));
    EXPECT_EQ(Fraiche(), c.attendu);
    const auto req = camera.Requests();
    // At least four and not exactly four: the camera is silent after its last frame, and a slow
    // run could see the connection dropped and the requests sent again.
    ASSERT_GE(req.size(), 4u);
    EXPECT_EQ(req[0].raw.substr(0, req[0].raw.find("\r\n")),
              "OPTIONS rtsp://127.0.0.1:" + std::to_string(camera.Port()) +
                  "/Session=00000000/channel2 RTSP/1.0");
    EXPECT_EQ(req[2].headers.at("transport"), "RTP/AVP/TCP;unicast;interleaved=0-1");
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(req[i].headers.at("cseq"), std::to_string(i + 1));
      EXPECT_EQ(req[i].headers.at("user-agent"), "TOVANE KP9");
    }
    // The camera belongs to this round of the loop and the acquisition object to the fixture, so
    // the object is released here, before the camera it talks to disappears.
    recup.reset();
  }
}

TEST_F(RtspTest, UdpModeWithReceiverReports) {
  struct Cas {
    std::int32_t protocole;
    bool rapports;
  };
  for (const Cas c : {Cas{kMp4Thermo, true}, Cas{kMp4Ttlink, false}}) {
    SCOPED_TRACE(c.protocole);
    const int portRtp = PortsUdpLibres();
    ASSERT_GT(portRtp, 0);
    RtspCameraOptions o;
    o.acceptUdp = true;
    o.senderReportEveryFrames = 2;
    // The first payload opens with a visual object sequence: 28 more header bytes go.
    o.payloads.push_back(Concat({{0, 0, 1, 0xB0}, Motif(24, 9), {0, 0, 1, 0xB6, 1}}));
    for (int i = 0; i < 30; ++i) o.payloads.push_back(Concat({{0, 0, 1, 0xB6}, Motif(200, 1)}));
    RtspCamera camera(o);
    ASSERT_TRUE(camera.Start());
    TH_RecupVideo& r = Cree(camera.Port(), kCompressionMp4, portRtp);
    r.ProtocoleMp4 = c.protocole;
    Demarre();
    ASSERT_TRUE(Attend([&] { return camera.UdpPacketsSent() >= 31; }));
    // Thirty pictures of 204 bytes and the first one cut to 5 make 6,125 bytes. More may arrive,
    // so only a minimum is awaited and the start is checked.
    ASSERT_TRUE(Attend([&] { return TailleFraiche() >= 30 * 204 + 5; }));
    const Octets f = Fraiche();
    EXPECT_EQ(Octets(f.begin(), f.begin() + 5), Octets({0, 0, 1, 0xB6, 1}));
    if (c.rapports) {
      ASSERT_TRUE(Attend([&] { return camera.RtcpReceived().size() >= 2; }));
      std::uint8_t attendu[kTailleRapportRtcp];
      ConstruitRapportRtcp(attendu);
      // The reports do not vary: each datagram the camera received is the same block that
      // ConstruitRapportRtcp writes.
      for (const Octets& d : camera.RtcpReceived())
        EXPECT_EQ(d, Octets(attendu, attendu + kTailleRapportRtcp));
    } else {
      // The window of 50 is longer than the report period of 40 set in SetUp, so a variant that
      // did send reports would have been caught.
      EXPECT_TRUE(
          testing_support::NeverWithin(50ms, [&] { return !camera.RtcpReceived().empty(); }));
    }
    const auto req = camera.Requests();
    ASSERT_GE(req.size(), 3u);
    const std::string ports =
        "client_port=" + std::to_string(portRtp) + "-" + std::to_string(portRtp + 1);
    bool vuSetup = false;
    // The SETUP is looked up by method because its place differs: one of the two variants sends
    // OPTIONS first and the other does not.
    for (const auto& q : req)
      if (q.method == "SETUP") {
        vuSetup = true;
        EXPECT_NE(q.raw.find("Transport: RTP/AVP;unicast;" + ports + "\r\n"), std::string::npos);
      }
    EXPECT_TRUE(vuSetup);
    EXPECT_GT(r.PortRtcpServeur, 0);
    // The camera goes quiet: the UDP mode ends by silence, in fault, and reconnects.
    DelaisMoteur.DelaisRtsp.SilenceUdp = 50;
    camera.Stop();
    EXPECT_TRUE(Attend([&] { return r.Defaut == 1; }));
    recup.reset();
  }
}

TEST_F(RtspTest, ReportBeforeTheFirstPictureOnTheAnnouncedPair) {
  // One connection is checked: the camera's silence after its last picture must not end it.
  DelaisMoteur.DelaisRtsp.Silence = 30'000;
  // Both kinds of variant: one that streams right after the reply to PLAY, one that reads
  // the first packets with the reply.
  for (const std::int32_t protocole : {kMp4Digitus, kMp4Rtsp}) {
    SCOPED_TRACE(protocole);
    RtspCameraOptions o;
    for (int i = 0; i < 10; ++i)
      o.payloads.push_back(Concat({{0, 0, 1, 0xB6, static_cast<std::uint8_t>(i)}, Motif(200, 1)}));
    o.loop = false;
    o.interleavedChannel = 2;  // video on 2, reports on 3
    o.rtcpFirst = true;
    o.senderReportEveryFrames = 3;
    RtspCamera camera(o);
    ASSERT_TRUE(camera.Start());
    TH_RecupVideo& r = Cree(camera.Port(), kCompressionMp4);
    r.ProtocoleMp4 = protocole;
    Demarre();
    Octets attendu;
    for (const Octets& p : o.payloads) attendu.insert(attendu.end(), p.begin(), p.end());
    ASSERT_TRUE(Attend([&] { return TailleFraiche() >= attendu.size(); }));
    EXPECT_EQ(Fraiche(), attendu);
    // One report before the first picture and one after each third picture (3, 6 and 9) make four,
    // so the pictures were indeed mixed with reports.
    EXPECT_GE(camera.SenderReportsSent(), 4);
    EXPECT_EQ(r.Defaut, 0);
    EXPECT_EQ(camera.Connections(), 1);
    recup.reset();
  }
}

TEST_F(RtspTest, BytesWithoutPicturesAreAFaultAndTheCameraReconnects) {
  // The reports keep arriving, so the silence limit of 2000 is not what ends the connection; this
  // separate limit on the time without a picture is.
  DelaisMoteur.DelaisRtsp.SansImage = 200;
  RtspCameraOptions o;
  o.reportsOnly = true;  // reports keep coming, never a picture
  RtspCamera camera(o);
  ASSERT_TRUE(camera.Start());
  TH_RecupVideo& r = Cree(camera.Port(), kCompressionMp4);
  r.ProtocoleMp4 = kMp4Digitus;
  Demarre();
  EXPECT_TRUE(Attend([&] { return r.Defaut == 1; }));
  EXPECT_TRUE(Attend([&] { return camera.Connections() >= 2; }));
  EXPECT_GT(camera.FramesSent(), 0);
  EXPECT_EQ(TailleFraiche(), 0u);
}

TEST_F(RtspTest, UdpDatagramsFromAnotherHostAreIgnored) {
  const int portRtp = PortsUdpLibres();
  ASSERT_GT(portRtp, 0);
  RtspCameraOptions o;
  o.acceptUdp = true;
  o.payloads.push_back(Concat({{0, 0, 1, 0xB6}, Motif(200, 1)}));
  o.loop = false;  // one picture, then the camera is silent
  RtspCamera camera(o);
  ASSERT_TRUE(camera.Start());
  TH_RecupVideo& r = Cree(camera.Port(), kCompressionMp4, portRtp);
  r.ProtocoleMp4 = kMp4Ttlink;
  Demarre();
  ASSERT_TRUE(Attend([&] { return TailleFraiche() >= 204; }));
  // Another host keeps sending to the RTP port: its datagrams are neither taken as the
  // stream nor as a sign of life, so the silent camera's UDP mode ends and it reconnects.
  DelaisMoteur.DelaisRtsp.SilenceUdp = 300;
  plat::net::UdpSocket intrus;
  ASSERT_TRUE(intrus.Bind("127.0.0.2", 0));
  // A well-formed packet, a 12-byte RTP header and then a picture start code, so that only its
  // source address can be the reason for ignoring it.
  const Octets faux =
      Concat({{0x80, 96, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0xB6}, Motif(50, 7)});
  // The condition does work as well: each poll sends one datagram, about every 5 ms. That is far
  // more often than the silence limit of 300, so if these counted as a sign of life the
  // reconnection would never come.
  const bool reconnecte = Attend(
      [&] {
        intrus.SendTo("127.0.0.1", portRtp, faux.data(), faux.size());
        std::this_thread::sleep_for(5ms);
        return camera.Connections() >= 2;
      },
      10000ms);
  EXPECT_TRUE(reconnecte);
}

TEST_F(RtspTest, ThermovisionWithoutServerPortStaysOnTheRtspConnection) {
  RtspCameraOptions o;
  o.acceptUdp = true;
  o.udpServerPort = false;
  o.payloads.push_back(Motif(400, 1));
  RtspCamera camera(o);
  ASSERT_TRUE(camera.Start());
  TH_RecupVideo& r = Cree(camera.Port(), kCompressionMp4, PortsUdpLibres());
  r.ProtocoleMp4 = kMp4Thermo;
  Demarre();
  // Without a server port the variant keeps reading the RTSP connection and strips 12 bytes from
  // each read. Where reads are cut is not predictable, so only the amount is checked; more than
  // 2000 bytes takes several passes of the 400-byte payload.
  ASSERT_TRUE(Attend([&] { return TailleFraiche() > 2000; }));
  EXPECT_EQ(r.PortRtcpServeur, 0);
  EXPECT_EQ(camera.UdpPacketsSent(), 0);
  EXPECT_EQ(r.EtatRtsp, 5);
}

TEST_F(RtspTest, FaultsEndTheConnectionAndTheCameraIsRetried) {
  // With a method name the fault strikes at that request. With an empty one it strikes in the
  // stream, after the given number of pictures.
  struct Cas {
    const char* nom;
    Fault fault;
    std::string methode;
    int apresImages;
  };
  const Cas cas[] = {
      {"close at DESCRIBE", Fault::kCloseEarly, "DESCRIBE", 0},
      {"stall at SETUP", Fault::kStall, "SETUP", 0},         // exchange time-out
      {"garbage at PLAY", Fault::kGarbage, "PLAY", 0},       // never streams
      {"close while streaming", Fault::kCloseEarly, "", 5},  // peer closed
      {"stall while streaming", Fault::kStall, "", 5},       // silence
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    // Both limits are short because the stalled cases end by time alone: the exchange limit covers
    // a request left without an answer, and the silence limit covers a stream that stops.
    DelaisMoteur.DelaisRtsp.LimiteEchange = 150;
    DelaisMoteur.DelaisRtsp.Silence = 150;
    RtspCameraOptions o;
    o.payloads.push_back(Concat({{0, 0, 1, 0xB6}, Motif(100, 1)}));
    o.fault = c.fault;
    o.faultMethod = c.methode;
    o.faultAfterFrames = c.apresImages;
    RtspCamera camera(o);
    ASSERT_TRUE(camera.Start());
    TH_RecupVideo& r = Cree(camera.Port(), kCompressionMp4);
    r.ProtocoleMp4 = kMp4Rtsp;
    Demarre();
    EXPECT_TRUE(Attend([&] { return r.Defaut == 1; }));
    EXPECT_TRUE(Attend([&] { return camera.Connections() >= 2; }));
    recup.reset();
    // Once the object is gone no connection may remain open, including the one of a retry under
    // way.
    EXPECT_TRUE(Attend([&] { return camera.OpenConnections() == 0; }));
  }
}

TEST_F(RtspTest, GarbageInTheStreamIsSkipped) {
  RtspCameraOptions o;
  o.payloads.push_back(Concat({{0, 0, 1, 0xB6}, Motif(100, 1)}));
  o.fault = Fault::kGarbage;  // once, after 5 frames, then the stream goes on
  o.faultAfterFrames = 5;
  RtspCamera camera(o);
  ASSERT_TRUE(camera.Start());
  TH_RecupVideo& r = Cree(camera.Port(), kCompressionMp4);
  r.ProtocoleMp4 = kMp4Rtsp;
  Demarre();
  ASSERT_TRUE(Attend([&] { return camera.FramesSent() > 40; }));
  // The counter is read under the lock, as the thread updates it. Asking for more than 30 pictures
  // when over 40 were sent leaves room for some lost around the garbage and some still on their
  // way.
  ASSERT_TRUE(Attend([&] {
    VerrouDonnees();
    const int n = r.CompteurImages;
    LibereDonnees();
    return n > 30;
  }));
  EXPECT_EQ(camera.Connections(), 1);
  EXPECT_EQ(r.Defaut, 0);
}

TEST_F(RtspTest, RefusedConnectionAndStopFlag) {
  RtspCamera ferme(RtspCameraOptions{});
  ASSERT_TRUE(ferme.Start());
  const int port = ferme.Port();
  // The camera is started only to obtain a port and then stopped, so nothing listens there and the
  // connection is refused.
  ferme.Stop();
  {
    TH_RecupVideo& r = Cree(port, kCompressionMp4);
    r.ProtocoleMp4 = kMp4Rtsp;
    Demarre();
    EXPECT_TRUE(Attend([&] { return r.Defaut == 1; }));
    recup.reset();
  }
  // The stop flag ends a streaming connection and the thread.
  RtspCameraOptions o;
  o.payloads.push_back(Concat({{0, 0, 1, 0xB6}, Motif(100, 1)}));
  RtspCamera camera(o);
  ASSERT_TRUE(camera.Start());
  TH_RecupVideo& r = Cree(camera.Port(), kCompressionMp4);
  r.ProtocoleMp4 = kMp4Rtsp;
  Demarre();
  ASSERT_TRUE(Attend([&] { return camera.FramesSent() > 5 && r.EtatRtsp == 5; }));
  // This is the global flag for the end of the program. The thread must close its connection and
  // finish by itself, and r stays valid for the check because the fixture still owns the object.
  // TearDown sets the flag back to 0.
  FinApplication = 1;
  EXPECT_TRUE(Attend([&] { return r.Finished() && camera.OpenConnections() == 0; }));
  EXPECT_EQ(camera.CountMethod("TEARDOWN"), 0);
}

}  // namespace
