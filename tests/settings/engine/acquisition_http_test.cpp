// HTTP transports of the acquisition thread against a simulated HTTP camera on 127.0.0.1: the
// exact request bytes, the stream in the fresh-frame buffer, the vendor header removal (on
// bytes written by hand), the push datagrams, the login cookie and the failures.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QBuffer>
#include <QColor>
#include <QImage>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/udp_socket.h"
#include "suite/folders.h"
#include "suite/traces.h"
#include "settings/engine/acquisition_http.h"
#include "settings/engine/base64.h"
#include "settings/engine/engine_globals.h"
#include "settings/engine/th_distrib.h"
#include "settings/engine/th_recup_video.h"
#include "tests/peers/http_camera.h"
#include "tests/peers/rtsp_camera.h"
#include "tests/support/installation.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using peers::HttpCamera;
using peers::HttpCameraOptions;
using Bytes = std::vector<std::uint8_t>;
using Fault = HttpCameraOptions::Fault;

Bytes Jpeg(int teinte) {
  QImage image(16, 12, QImage::Format_RGB32);
  image.fill(QColor::fromHsv(teinte % 360, 200, 200));
  QBuffer tampon;
  tampon.open(QIODevice::WriteOnly);
  image.save(&tampon, "JPG");
  const QByteArray b = tampon.data();
  return Bytes(b.begin(), b.end());
}

std::string Texte(const Bytes& b) {
  return std::string(b.begin(), b.end());
}

Bytes Octets(const std::string& s) {
  return Bytes(s.begin(), s.end());
}

long long MsDepuis(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

// The fresh-frame buffer as the distribution sees it: under the camera lock.
std::string Fraiches(TH_RecupVideo& o) {
  std::string s;
  if (VerrouCamera(o.NoCamera) != 0) return s;
  s.assign(reinterpret_cast<const char*>(o.ImageFraiche.get()),
           static_cast<std::size_t>(o.TailleImageFraiche));
  LibereCamera(o.NoCamera);
  return s;
}

std::int32_t Compteur(TH_RecupVideo& o) {
  std::int32_t n = -1;
  if (VerrouCamera(o.NoCamera) != 0) return n;
  n = o.CompteurImages;
  LibereCamera(o.NoCamera);
  return n;
}

int Occurrences(const std::string& texte, const std::string& motif) {
  int n = 0;
  for (std::size_t p = texte.find(motif); p != std::string::npos; p = texte.find(motif, p + 1)) ++n;
  return n;
}

struct Suppression {
  void operator()(TH_RecupVideo* o) const { delete o; }
};
using Objet = std::unique_ptr<TH_RecupVideo, Suppression>;

// A session run on a thread of its own, as the acquisition thread runs it.
class Fil {
 public:
  explicit Fil(std::function<void()> fn) {
    thread_ = std::thread([this, fn] {
      fn();
      fin_ = true;
    });
  }
  ~Fil() {
    if (thread_.joinable()) thread_.join();
  }
  bool Fini() const { return fin_; }
  bool Attend(std::chrono::milliseconds limite = testing_support::kLongWait) {
    const bool ok = HttpCamera::WaitUntil([this] { return Fini(); }, limite);
    if (ok) thread_.join();
    return ok;
  }

 private:
  std::thread thread_;
  std::atomic<bool> fin_{false};
};

class Http : public ::testing::Test {
 protected:
  void SetUp() override {
    DelaisMoteur.DelaisRecupVideo.Demarrage = 1;
    DelaisMoteur.DelaisRecupVideo.Passe = 1;
    DelaisMoteur.DelaisRecupVideo.Inactif = 1;
    DelaisMoteur.DelaisRecupVideo.Raz = 0;
    DelaisMoteur.DelaisRecupVideo.Erreur = 1;
    DelaisMoteur.DelaisRecupVideo.Destruction = 0;
    DelaisMoteur.DelaisHttp.Connexion = 1000;
    DelaisMoteur.DelaisHttp.Lecture = 500;
    DelaisMoteur.DelaisHttp.Requete = 0;
    DelaisMoteur.DelaisHttp.Silence = 5000;
    DelaisMoteur.DelaisHttp.Defaut = 0;
    DelaisMoteur.DelaisHttp.Renouvellement = 60000;
    DelaisMoteur.DelaisHttp.Datagramme = 5;
    DelaisMoteur.DelaisHttp.ArretFlux = 0;
    // A picture request left without a byte for AttenteIndex is asked again, and a login
    // probe without a reply for SilenceIndex fails: no test waits them out (the camera
    // answers or closes), so they stay as long as the cameras' own, which a busy machine
    // holding the simulated camera back cannot reach.
    DelaisMoteur.DelaisHttp.AttenteIndex = 200;
    DelaisMoteur.DelaisHttp.SilenceIndex = 5000;
    DelaisMoteur.DelaisHttp.SansImage = 5000;
    DelaisMoteur.DelaisHttp.RelanceImage = 50;
    ancienDevices_ = Dossiers.RepDevices;
    ancienDonnees_ = Dossiers.RepDonnees;
    Dossiers.RepDevices = inst.Path("DEVICES");
    Dossiers.RepDonnees = inst.Path("DONNEES");
    ancienDossier_ = std::filesystem::current_path();
    std::filesystem::current_path(inst.Dir());
  }
  void TearDown() override {
    std::filesystem::current_path(ancienDossier_);
    ProtocolesAcquisition = TProtocolesAcquisition();
    FinApplication = 0;
    Dossiers.RepDevices = ancienDevices_;
    Dossiers.RepDonnees = ancienDonnees_;
  }

  // A catalogue of one model whose driver file holds these lines.
  void Modele(const std::string& lignes) {
    inst.WriteFile("DEVICES/modeles.lst", "Camera;camera.drv\n");
    inst.WriteFile("DEVICES/camera.drv", lignes);
  }

  // An acquisition object of the model (never started unless the test resumes it), wanted
  // and pointed at the camera.
  Objet Cree(std::int32_t compression, int port, std::int32_t slot = 0) {
    TParamRecupVideo p;
    std::memset(&p, 0, sizeof p);
    std::strcpy(p.NomCamera, "Entree");
    std::strcpy(p.AdresseIp, "127.0.0.1");
    std::strcpy(p.Login, "root");
    std::strcpy(p.MotDePasse, "S3cr3t-Pw");
    p.NoCamera = slot;
    p.Compression = compression;
    p.Voie = 2;
    p.Modele = 0;
    p.ModeReglage = 1;
    p.PortHttp = port;
    Objet o(plat::NewThread<TH_RecupVideo>(true, 7, p));
    o->AcquisitionActive = 1;
    o->DemandeConnexion = 1;
    return o;
  }

  static std::string Identifiants() { return IdentifiantsBasic("root", "S3cr3t-Pw"); }
  static std::string B64() { return peers::Base64("root:S3cr3t-Pw"); }

  testing_support::TempInstallation inst;

 private:
  std::string ancienDevices_, ancienDonnees_;
  std::filesystem::path ancienDossier_;
};

// --- Request texts and the cookie line ---

TEST_F(Http, RequestTextsAreExact) {
  EXPECT_EQ(RequeteFluxHttp("/a?b=1", "10.1.2.3", "QUJD"),
            "GET /a?b=1 HTTP/1.1\r\nHost: 10.1.2.3\r\nAuthorization: Basic QUJD\r\n\r\n");
  EXPECT_EQ(RequeteIndexHttp("10.1.2.3", nullptr),
            "GET /index.html HTTP/1.1\r\nConnection: Close\r\nHost: 10.1.2.3\r\n\r\n");
  EXPECT_EQ(RequeteIndexHttp("10.1.2.3", "QUJD"),
            "GET /index.html HTTP/1.1\r\nConnection: Close\r\nHost: 10.1.2.3\r\n"
            "Authorization: Basic QUJD\r\n\r\n");
  EXPECT_EQ(RequeteImageCookie("10.1.2.3", "QUJD", "Cookie: SID=1"),
            "GET /liveimg.cgi HTTP/1.1\r\nHost: 10.1.2.3\r\nAuthorization: Basic QUJD\r\n"
            "Cookie: SID=1\r\n\r\n");
  // Each field is cut to its width.
  const std::string longue(150, 'p');
  EXPECT_EQ(RequeteFluxHttp(longue.c_str(), "123456789012345678901234", "x"),
            "GET " + longue.substr(0, 100) +
                " HTTP/1.1\r\nHost: 12345678901234567890\r\nAuthorization: Basic x\r\n\r\n");
}

TEST_F(Http, CookieLineIsTakenFromSetCookieUpToItsSemicolon) {
  struct Cas {
    std::string reponse;
    std::string attendu;
  };
  const std::string longue(100, 'v');
  const std::vector<Cas> cas = {
      {"HTTP/1.1 200 OK\r\nSet-Cookie: SID=abc; path=/\r\n\r\n", "Cookie: SID=abc"},
      {"HTTP/1.1 200 OK\r\nSet-Cookie: SID=abc\r\n\r\n", ""},  // no ";"
      // The ";" of another header does not end the cookie: the line would carry headers.
      {"HTTP/1.1 200 OK\r\nSet-Cookie: SID=abc\r\nX-A: 1; 2\r\n\r\n", ""},
      {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", ""},
      {"Set-Cookie: " + longue + ";", ("Cookie: " + longue).substr(0, 80)},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.reponse);
    EXPECT_EQ(ExtraitLigneCookie(c.reponse.data(), c.reponse.size()), c.attendu);
  }
}

// --- Vendor header removal, on bytes written by hand ---

TEST_F(Http, H264BlockHeaderSplitAcrossReadsIsRemovedOnTheNextRead) {
  Modele("");
  Objet o = Cree(kCompressionH264, 1);
  Bytes entete = Octets("3297");
  entete.push_back(0x14);
  entete.resize(20, 0xEE);
  Bytes flux(40, 'a');
  flux.insert(flux.end(), entete.begin(), entete.end());
  const Bytes suite = {0, 0, 0, 1, 0x65};
  flux.insert(flux.end(), suite.begin(), suite.end());
  flux.insert(flux.end(), 35, 'b');
  // A look-alike without the start code behind it stays.
  Bytes leurre = Octets("3297");
  leurre.push_back(0x14);
  leurre.resize(24, 0x11);
  flux.insert(flux.end(), leurre.begin(), leurre.end());
  flux.insert(flux.end(), 40, 'c');

  Bytes propre(40, 'a');
  propre.insert(propre.end(), suite.begin(), suite.end());
  propre.insert(propre.end(), 35, 'b');
  propre.insert(propre.end(), leurre.begin(), leurre.end());
  propre.insert(propre.end(), 40, 'c');

  // First read: 40 bytes and half of the header.
  std::int32_t l = 0;
  std::memcpy(o->BufferLecture.get(), flux.data(), 50);
  l = RetireEntetesH264(*o, l, 50);
  EXPECT_EQ(l, 30);
  EXPECT_EQ(Fraiches(*o), std::string(20, 'a'));
  // Second read: the rest.
  const auto reste = static_cast<std::int32_t>(flux.size() - 50);
  std::memcpy(o->BufferLecture.get() + l, flux.data() + 50, static_cast<std::size_t>(reste));
  l = RetireEntetesH264(*o, l, reste);
  EXPECT_EQ(l, 30);
  EXPECT_EQ(o->LongueurLecture.load(), 30);
  EXPECT_EQ(Fraiches(*o), Texte(propre).substr(0, propre.size() - 30));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(o->BufferLecture.get()), 30),
            Texte(propre).substr(propre.size() - 30));
}

TEST_F(Http, IncompleteMjpgHeaderIsKeptUntilItsLastBytesArrive) {
  Modele("");
  Objet o = Cree(kCompressionMjpeg, 1);
  o->LongueurAssemblage = 0;
  std::string entete = "MJPG";
  entete.resize(48, '\x07');
  const std::string flux = std::string(60, 'x') + entete + std::string(60, 'y');

  std::memcpy(o->BufferLecture.get(), flux.data(), 84);  // the header's first 24 bytes
  RetireEntetesMjpeg(*o, 84);
  EXPECT_EQ(o->LongueurAssemblage, 48);
  EXPECT_EQ(Fraiches(*o), std::string(36, 'x'));

  std::memcpy(o->BufferLecture.get(), flux.data() + 84, flux.size() - 84);
  RetireEntetesMjpeg(*o, static_cast<std::int32_t>(flux.size() - 84));
  EXPECT_EQ(o->LongueurAssemblage, 48);
  EXPECT_EQ(Fraiches(*o), std::string(60, 'x') + std::string(12, 'y'));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(o->BufferAssemblage.get()), 48),
            std::string(48, 'y'));
}

// --- Stream sessions ---

TEST_F(Http, MjpegStreamReachesTheFreshFramesWithTheExactRequest) {
  HttpCameraOptions opt;
  opt.jpegs = {Jpeg(0), Jpeg(120), Jpeg(240)};
  opt.user = "root";
  opt.password = "S3cr3t-Pw";
  opt.mjpegPath = "/video.cgi?fps=12&ch=2&port=42000";
  HttpCamera camera(opt);
  ASSERT_TRUE(camera.Start());
  Modele("#MJPEG:CGI\n#CGI_MJPEG:/video.cgi?fps=[v]&ch=[c]&port=[p]\n");
  Objet o = Cree(kCompressionMjpeg, camera.Port());

  Fil fil([&] { SessionHttp(*o, Identifiants()); });
  ASSERT_TRUE(HttpCamera::WaitUntil(
      [&] {
        const std::string f = Fraiches(*o);
        return f.find(Texte(opt.jpegs[2])) != std::string::npos;
      }));
  EXPECT_EQ(o->Defaut.load(), 0);
  o->RazCamera();  // no longer wanted: the session ends at its next check
  ASSERT_TRUE(fil.Attend());

  const auto requetes = camera.Requests();
  ASSERT_EQ(requetes.size(), 1u);
  EXPECT_EQ(requetes[0].raw,
            "GET /video.cgi?fps=12&ch=2&port=42000 HTTP/1.1\r\nHost: 127.0.0.1\r\n"
            "Authorization: Basic " +
                B64() + "\r\n\r\n");
  // Everything after the request is handed on unparsed, the reply's headers included.
  const std::string f = Fraiches(*o);
  EXPECT_EQ(f.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
  for (const Bytes& j : opt.jpegs) EXPECT_NE(f.find(Texte(j)), std::string::npos);
  EXPECT_GE(Compteur(*o), 3);
  EXPECT_TRUE(HttpCamera::WaitUntil([&] { return camera.OpenConnections() == 0; }));
}

TEST_F(Http, DirectModelSendsThePathTextAloneWithoutCredentials) {
  HttpCameraOptions opt;
  opt.rawPaths["/live.mjpg"] = {Octets("--frame\r\n"), Jpeg(30)};
  HttpCamera camera(opt);
  ASSERT_TRUE(camera.Start());
  Modele("#MJPEG:DIRECT\n#CGI_MJPEG:GET /live.mjpg\n");
  Objet o = Cree(kCompressionMjpeg, camera.Port());

  Fil fil([&] { SessionHttp(*o, Identifiants()); });
  ASSERT_TRUE(HttpCamera::WaitUntil([&] { return camera.FramesSent() == 2; }));
  ASSERT_TRUE(HttpCamera::WaitUntil(
      [&] { return Fraiches(*o) == "--frame\r\n" + Texte(opt.rawPaths["/live.mjpg"][1]); }));
  o->RazCamera();
  ASSERT_TRUE(fil.Attend());
  ASSERT_EQ(camera.Requests().size(), 1u);
  EXPECT_EQ(camera.Requests()[0].raw, "GET /live.mjpg");
}

TEST_F(Http, PhotoModeClosesAfterEveryCompletePicture) {
  // The marker as the last two bytes of the only read, and as the first two of a second read.
  const Bytes jpeg = Jpeg(60);
  const std::string reponse = "HTTP/1.1 200 OK\r\n\r\n" + Texte(jpeg);
  const std::vector<std::vector<Bytes>> cas = {
      {Octets(reponse)},
      {Octets(reponse.substr(0, reponse.size() - 2)), Octets(reponse.substr(reponse.size() - 2))},
  };
  for (std::size_t k = 0; k < cas.size(); ++k) {
    SCOPED_TRACE(k);
    HttpCameraOptions opt;
    opt.frameIntervalMs = 30;  // separate reads
    opt.rawPaths["/snap.jpg"] = cas[k];
    HttpCamera camera(opt);
    ASSERT_TRUE(camera.Start());
    Modele("#MJPEG:CGI_PHOTO\n#CGI_MJPEG:/snap.jpg\n");
    Objet o = Cree(kCompressionMjpeg, camera.Port());
    ASSERT_EQ(o->ModePhoto, 1);

    const auto t0 = Clock::now();
    SessionHttp(*o, Identifiants());  // the camera keeps its side open: only the marker ends it
    EXPECT_LT(MsDepuis(t0), 4000);    // not the silence
    EXPECT_EQ(Fraiches(*o), reponse);
    EXPECT_EQ(o->Defaut.load(), 0);
  }
}

TEST_F(Http, AcquisitionLoopReconnectsAfterTheCameraCloses) {
  HttpCameraOptions opt;
  opt.jpegs = {Jpeg(10), Jpeg(200)};
  opt.fault = Fault::kCloseEarly;
  opt.faultAfterFrames = 2;
  HttpCamera camera(opt);
  ASSERT_TRUE(camera.Start());
  Modele("#MJPEG:CGI\n#CGI_MJPEG:/video.mjpg\n");
  InstalleAcquisitionHttp();
  Objet o = Cree(kCompressionMjpeg, camera.Port());
  o->Resume();

  // Requests, not connections: the camera records a request only once it has read it.
  ASSERT_TRUE(HttpCamera::WaitUntil([&] { return camera.Requests().size() >= 3; }));
  // Eleven empty reads on a closed connection end the session without a fault.
  EXPECT_EQ(o->Defaut.load(), 0);
  EXPECT_GE(Occurrences(Fraiches(*o), "HTTP/1.1 200 OK"), 2);
  o->RazCamera();
  ASSERT_TRUE(HttpCamera::WaitUntil([&] { return o->Arrete.load() == 1; }));
  o.reset();
  // Every request the camera read asked for the stream (a connection accepted as the loop
  // stopped may carry no request at all, so requests are counted, not connections).
  const auto requetes = camera.Requests();
  EXPECT_GE(requetes.size(), 3u);
  for (const auto& r : requetes) EXPECT_EQ(r.target, "/video.mjpg");
}

TEST_F(Http, CredentialsAreEncodedInTheUrlAndLineEndsSendNothing) {
  ModeDebugZorovidi = true;  // refusals are traced
  HttpCameraOptions opt;
  opt.jpegs = {Jpeg(10)};
  HttpCamera camera(opt);
  ASSERT_TRUE(camera.Start());
  Modele("#MJPEG:CGI\n#CGI_MJPEG:/video.cgi?user=[u]&pwd=[w]\n");
  InstalleAcquisitionHttp();
  Objet o = Cree(kCompressionMjpeg, camera.Port());
  // As the preview link points the slot at a camera: settings, then the model.
  auto pointe = [&](const char* motDePasse) {
    ASSERT_EQ(VerrouCamera(0), 0);
    std::strcpy(o->MotDePasse, motDePasse);
    o->ChargeModele(0);
    LibereCamera(0);
  };
  pointe("p&x=1");
  o->Resume();
  ASSERT_TRUE(HttpCamera::WaitUntil([&] { return !camera.Requests().empty(); }, 3000ms));
  EXPECT_EQ(camera.Requests()[0].raw.substr(0, camera.Requests()[0].raw.find("\r\n")),
            "GET /video.cgi?user=root&pwd=p%26x%3D1 HTTP/1.1");

  // A password with a line end: nothing at all reaches the camera, the camera is in fault and
  // one trace line names the field, not its value.
  o->RazCamera();
  ASSERT_TRUE(HttpCamera::WaitUntil([&] { return o->Arrete.load() == 1; }, 2000ms));
  const int connexions = camera.Connections();
  pointe("p\r\nX-Inj: 1");
  o->AcquisitionActive = 1;
  o->DemandeConnexion = 1;
  ASSERT_TRUE(HttpCamera::WaitUntil(
      [&] { return inst.ReadFile("Zorovidi.txt").find("mot de passe") != std::string::npos; },
      3000ms));
  // The refusal is traced just before the camera is put in fault.
  EXPECT_TRUE(HttpCamera::WaitUntil([&] { return o->Defaut.load() == 1; }));
  EXPECT_EQ(camera.Connections(), connexions);
  const std::string trace = inst.ReadFile("Zorovidi.txt");
  EXPECT_EQ(Occurrences(trace, "\r\n"), 1) << trace;
  EXPECT_NE(trace.find("cam\xE9ra Entree"), std::string::npos) << trace;
  EXPECT_EQ(trace.find("X-Inj"), std::string::npos);
  o.reset();  // after further refused passes: still one line, nothing sent
  EXPECT_EQ(Occurrences(inst.ReadFile("Zorovidi.txt"), "\r\n"), 1);
  EXPECT_EQ(camera.Connections(), connexions);
  for (const auto& r : camera.Requests()) EXPECT_EQ(r.raw.find("X-Inj"), std::string::npos);
  ModeDebugZorovidi = false;
}

TEST_F(Http, ModelPathWithALineEndIsNeverSent) {
  ModeDebugZorovidi = true;
  HttpCameraOptions opt;
  HttpCamera camera(opt);
  ASSERT_TRUE(camera.Start());
  for (const char* modele : {"#MJPEG:CGI\n#CGI_MJPEG:/video.cgi\rX-Inj: 1\n",
                             "#MJPEG:DIRECT\n#CGI_MJPEG:GET /v\rX-Inj: 1\n"}) {
    SCOPED_TRACE(modele);
    Modele(modele);
    Objet o = Cree(kCompressionMjpeg, camera.Port());
    SessionHttp(*o, Identifiants());
    EXPECT_EQ(o->Defaut.load(), 1);
    EXPECT_EQ(camera.Connections(), 0);
  }
  EXPECT_NE(inst.ReadFile("Zorovidi.txt").find("champ #CGI_MJPEG:"), std::string::npos);
  EXPECT_EQ(inst.ReadFile("Zorovidi.txt").find("X-Inj"), std::string::npos);
  ModeDebugZorovidi = false;
}

TEST_F(Http, SilentCameraIsAFaultWithoutHistory) {
  HttpCameraOptions opt;
  opt.jpegs = {Jpeg(90)};
  opt.fault = Fault::kStall;
  opt.faultAfterFrames = 1;
  HttpCamera camera(opt);
  ASSERT_TRUE(camera.Start());
  Modele("#MJPEG:CGI\n#CGI_MJPEG:/video.mjpg\n");
  Objet o = Cree(kCompressionMjpeg, camera.Port());
  DelaisMoteur.DelaisHttp.Silence = 150;

  const auto t0 = Clock::now();
  SessionHttp(*o, Identifiants());
  const long long duree = MsDepuis(t0);
  EXPECT_GE(duree, 150);
  EXPECT_LT(duree, 4000);  // the silence set here, not the fixture's 5 s
  EXPECT_EQ(o->Defaut.load(), 1);
  EXPECT_EQ(Fraiches(*o), "");  // emptied under the lock
  EXPECT_FALSE(inst.Exists("DONNEES/historique.txt"));
}

TEST_F(Http, ReadErrorWritesOneHistoryLineWithoutTheCredentials) {
  HttpCameraOptions opt;
  opt.jpegs = {Jpeg(300)};
  opt.fault = Fault::kReset;
  opt.faultAfterFrames = 1;
  opt.mjpegPath = "/video.mjpg?user=root&pw=S3cr3t-Pw";
  HttpCamera camera(opt);
  ASSERT_TRUE(camera.Start());
  Modele("#MJPEG:CGI\n#CGI_MJPEG:/video.mjpg?user=[u]&pw=[w]\n");
  Objet o = Cree(kCompressionMjpeg, camera.Port());

  SessionHttp(*o, Identifiants());
  EXPECT_EQ(o->Defaut.load(), 1);
  EXPECT_EQ(Fraiches(*o), "");
  const std::string historique = inst.ReadFile("DONNEES/historique.txt");
  ASSERT_FALSE(historique.empty());
  EXPECT_EQ(Occurrences(historique, "\r\n"), 1);
  EXPECT_NE(historique.find("\tEtat Cam\xE9ra\tE\t\tC\tEntree\t"), std::string::npos);
  EXPECT_EQ(historique.find("S3cr3t"), std::string::npos);
  EXPECT_EQ(historique.find(B64()), std::string::npos);
  // No other file of the installation got the password either (the logs are off).
  for (const auto& e : std::filesystem::recursive_directory_iterator(inst.Dir())) {
    if (!e.is_regular_file()) continue;
    EXPECT_EQ(testing_support::ReadAll(e.path().string()).find("S3cr3t"), std::string::npos)
        << e.path();
  }
}

TEST_F(Http, RefusedConnectionIsAFaultAndEmptiesTheFreshFrames) {
  int libre = 0;
  {
    HttpCamera ferme{HttpCameraOptions()};
    ASSERT_TRUE(ferme.Start());
    libre = ferme.Port();
  }
  Modele("#MJPEG:CGI\n#CGI_MJPEG:/video.mjpg\n");
  Objet o = Cree(kCompressionMjpeg, libre);
  const std::uint8_t octets[] = {1, 2, 3};
  o->AjouteDonnees(octets, 3);
  SessionHttp(*o, Identifiants());
  EXPECT_EQ(o->Defaut.load(), 1);
  EXPECT_EQ(Fraiches(*o), "");
}

// --- Push datagrams ---

TEST_F(Http, PushedDatagramsLoseTheirHeaderAndShortOnesAreIgnored) {
  const std::int32_t slot = 57;
  const int port = kPortUdpCgiBase + slot;
  auto datagramme = [](char c, std::size_t n) {
    Bytes d(16, 0x80);
    d.insert(d.end(), n, static_cast<std::uint8_t>(c));
    return d;
  };
  HttpCameraOptions opt;
  opt.pushPath = "/push?port=" + std::to_string(port) + "&cam=2";
  opt.pushPort = port;
  opt.datagrams = {datagramme('A', 5), Bytes(10, 0x99), Bytes(16, 0x98), datagramme('B', 3)};
  HttpCamera camera(opt);
  ASSERT_TRUE(camera.Start());
  Modele("#MP4:CGI_RTP\n#CGI_MP4:/push?port=[p]&cam=[c]\n#CGI_MP4_STOP:/push-stop\n");
  Objet o = Cree(kCompressionMp4, camera.Port(), slot);
  ASSERT_EQ(o->SocketUdpCgi, -1);  // the thread never ran: the session opens the socket

  Fil fil([&] { SessionHttp(*o, Identifiants()); });
  ASSERT_TRUE(HttpCamera::WaitUntil([&] { return Fraiches(*o).size() >= 16; }));
  const std::string f = Fraiches(*o);
  EXPECT_EQ(f.substr(0, 16), "AAAAABBBAAAAABBB");
  EXPECT_EQ(f.find('\x80'), std::string::npos);
  EXPECT_EQ(f.find('\x99'), std::string::npos);
  EXPECT_EQ(f.find('\x98'), std::string::npos);
  EXPECT_GE(o->SocketUdpCgi, 0);

  // Not wanted any more: the stop request goes on the stream's own connection.
  o->RazCamera();
  ASSERT_TRUE(fil.Attend());
  ASSERT_TRUE(HttpCamera::WaitUntil([&] { return camera.CountTarget("/push-stop") == 1; }));
  const auto requetes = camera.Requests();
  ASSERT_EQ(requetes.size(), 2u);
  EXPECT_EQ(requetes[1].raw, "GET /push-stop HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Basic " +
                                 B64() + "\r\n\r\n");
  EXPECT_EQ(camera.Connections(), 1);

  // The end of the thread's work stops the push: socket closed, stop request on a new
  // connection.
  ArreteFluxCgi(*o);
  EXPECT_EQ(o->SocketUdpCgi, -1);
  EXPECT_TRUE(HttpCamera::WaitUntil([&] { return camera.Connections() == 2; }));
  ASSERT_TRUE(HttpCamera::WaitUntil([&] { return camera.CountTarget("/push-stop") == 2; }));
}

TEST_F(Http, PushedDatagramsOfAnotherHostAreIgnored) {
  const std::int32_t slot = 58;
  const int port = kPortUdpCgiBase + slot;
  HttpCameraOptions opt;
  opt.pushPath = "/push";
  opt.pushPort = port;
  Bytes d(16, 0x80);
  d.push_back('A');
  opt.datagrams = {d};
  HttpCamera camera(opt);
  ASSERT_TRUE(camera.Start());
  Modele("#MP4:CGI_RTP\n#CGI_MP4:/push\n#CGI_MP4_STOP:/stop\n");
  Objet o = Cree(kCompressionMp4, camera.Port(), slot);
  Fil fil([&] { SessionHttp(*o, Identifiants()); });
  plat::net::UdpSocket intrus;
  ASSERT_TRUE(intrus.Bind("127.0.0.2", 0));
  Bytes faux(16, 0x80);
  faux.push_back('X');
  // The camera's datagrams keep coming while the other host sends its own.
  ASSERT_TRUE(HttpCamera::WaitUntil(
      [&] {
        intrus.SendTo("127.0.0.1", port, faux.data(), faux.size());
        return Occurrences(Fraiches(*o), "A") >= 20;
      },
      5000ms));
  o->RazCamera();
  ASSERT_TRUE(fil.Attend(1000ms));
  EXPECT_EQ(Fraiches(*o).find('X'), std::string::npos);
  ArreteFluxCgi(*o);
}

TEST_F(Http, PushIsRenewedWithAStopAndAFreshSocket) {
  // A slot of its own: ctest runs the tests of this file side by side, each binding its port.
  const std::int32_t slot = 59;
  const int port = kPortUdpCgiBase + slot;
  HttpCameraOptions opt;
  opt.pushPath = "/push";
  opt.pushPort = port;
  Bytes d(16, 0);
  d.push_back('Z');
  opt.datagrams = {d};
  HttpCamera camera(opt);
  ASSERT_TRUE(camera.Start());
  Modele("#MP4:CGI_RTP\n#CGI_MP4:/push\n#CGI_MP4_STOP:/stop\n");
  Objet o = Cree(kCompressionMp4, camera.Port(), slot);
  DelaisMoteur.DelaisHttp.Renouvellement = 150;

  const auto t0 = Clock::now();
  SessionHttp(*o, Identifiants());
  EXPECT_GE(MsDepuis(t0), 150);
  EXPECT_NE(Fraiches(*o).find('Z'), std::string::npos);
  // Stop on a connection of its own, then the socket is open again for the next pass.
  ASSERT_TRUE(HttpCamera::WaitUntil([&] { return camera.CountTarget("/stop") == 1; }));
  EXPECT_TRUE(HttpCamera::WaitUntil([&] { return camera.Connections() == 2; }));
  EXPECT_GE(o->SocketUdpCgi, 0);
  plat::net::UdpSocket occupe;
  EXPECT_FALSE(occupe.Bind("127.0.0.1", port));  // the port is held by the reopened socket
  ArreteFluxCgi(*o);
  EXPECT_TRUE(occupe.Bind("127.0.0.1", port));
}

// --- Picture pull behind a login cookie ---

TEST_F(Http, PicturePullLogsInAndSendsTheCookieBack) {
  HttpCameraOptions opt;
  opt.jpegs = {Jpeg(1), Jpeg(2), Jpeg(3)};
  opt.user = "root";
  opt.password = "S3cr3t-Pw";
  opt.setCookie = "SID=k9x; path=/";
  opt.cookieValue = "SID=k9x";
  HttpCamera camera(opt);
  ASSERT_TRUE(camera.Start());
  Modele("#MJPEG:CGI_SANYO\n");
  Objet o = Cree(kCompressionMjpeg, camera.Port());

  Fil fil([&] { SessionPhotoCookie(*o, Identifiants()); });
  ASSERT_TRUE(HttpCamera::WaitUntil([&] { return Compteur(*o) >= 3; }));
  o->RazCamera();
  ASSERT_TRUE(fil.Attend());
  EXPECT_STREQ(o->LigneCookie, "Cookie: SID=k9x");
  EXPECT_EQ(o->Defaut.load(), 0);

  const auto r = camera.Requests();
  ASSERT_GE(r.size(), 5u);
  EXPECT_EQ(r[0].raw, "GET /index.html HTTP/1.1\r\nConnection: Close\r\nHost: 127.0.0.1\r\n\r\n");
  EXPECT_EQ(r[1].raw,
            "GET /index.html HTTP/1.1\r\nConnection: Close\r\nHost: 127.0.0.1\r\n"
            "Authorization: Basic " +
                B64() + "\r\n\r\n");
  for (std::size_t i = 2; i < r.size(); ++i)
    EXPECT_EQ(r[i].raw, "GET /liveimg.cgi HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Basic " +
                            B64() + "\r\nCookie: SID=k9x\r\n\r\n");
  const std::string f = Fraiches(*o);
  for (const Bytes& j : opt.jpegs) EXPECT_NE(f.find(Texte(j)), std::string::npos);
}

TEST_F(Http, LoginWithoutAUsableCookieFails) {
  const std::vector<std::string> reponses = {
      "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n",
      "HTTP/1.1 200 OK\r\nSet-Cookie: SID=1\r\nContent-Length: 0\r\n\r\n",
  };
  for (const std::string& reponse : reponses) {
    SCOPED_TRACE(reponse);
    HttpCameraOptions opt;
    opt.jpegs = {Jpeg(5)};
    opt.loginReply = reponse;
    opt.user = "root";
    opt.password = "S3cr3t-Pw";
    HttpCamera camera(opt);
    ASSERT_TRUE(camera.Start());
    Modele("#MJPEG:CGI_SANYO\n");
    Objet o = Cree(kCompressionMjpeg, camera.Port());
    SessionPhotoCookie(*o, Identifiants());
    EXPECT_EQ(o->Defaut.load(), 1);
    EXPECT_EQ(camera.CountTarget("/liveimg.cgi"), 0);
    EXPECT_EQ(camera.CountTarget("/index.html"), 2);
  }
}

TEST_F(Http, LoginReplyLongerThanTheWorkBufferIsCutAtItsLastByte) {
  // The cookie's ";" falls on the buffer's last byte: the text ends before it.
  const std::string debut = "HTTP/1.1 200 OK\r\nSet-Cookie: SID=";
  HttpCameraOptions opt;
  opt.user = "root";
  opt.password = "S3cr3t-Pw";
  Modele("#MJPEG:CGI_SANYO\n");
  for (const bool coupe : {true, false}) {
    SCOPED_TRACE(coupe);
    const std::int32_t taille = 64;
    const std::string valeur(taille - 1 - debut.size() - (coupe ? 0 : 1), 'q');
    opt.loginReply = debut + valeur + "; path=/\r\n\r\n" + std::string(200, 'z');
    HttpCamera camera(opt);
    ASSERT_TRUE(camera.Start());
    Objet o = Cree(kCompressionMjpeg, camera.Port());
    o->TailleBufferTravail = taille;  // smaller than the buffer it describes
    TCameraHttp c;
    ASSERT_TRUE(LitCameraHttp(*o, c));
    plat::net::TcpClient connexion;
    EXPECT_EQ(ConnexionIndex(*o, c, connexion, B64().c_str(), true), coupe ? -1 : 0);
    EXPECT_STREQ(o->LigneCookie, coupe ? "" : ("Cookie: SID=" + valeur).c_str());
  }
}

}  // namespace
