// The demo installation as a new user gets it: scripts/prepare-demo.sh lays out a folder that
// the programs read as an installation, the built kp9_demo_peers serves it on 127.0.0.1 as a
// recorder and cameras would, and the built settings program started on it previews a demo
// camera when the installer chooses the camera's page in the tree (driven through the
// program's screen, QT_QPA_PLATFORM=vnc). With KP_DEMO_GRAB_DIR set, the settings program's
// screen is saved there as a PNG file.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <climits>
#include <cstdlib>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "outside/filtres_video/filtres_video.h"
#include "platform/com/registry.h"
#include "pushfilter/push_interface.h"
#include "outside/tovh264.h"
#include "platform/paths/paths.h"
#include "platform/text/format.h"
#include "settings/common/folders.h"
#include "settings/common/records/camera.h"
#include "settings/common/records/recorder.h"
#include "settings/engine/model_catalogue.h"
#include "settings/engine/th_recupvideo.h"
#include "tests/support/installation.h"
#include "tests/support/vnc_client.h"

namespace {

using plat::text::FieldText;
using testing_support::ReadAll;
using Clock = std::chrono::steady_clock;

#ifdef KP_FFMPEG
constexpr const char* kFfmpeg = KP_FFMPEG;
#else
constexpr const char* kFfmpeg = "";
#endif

constexpr int kDeadlineMs = 60'000;

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = kDeadlineMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!condition()) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// A TCP client on 127.0.0.1 for the recorder's and the cameras' protocols.
class Client {
 public:
  explicit Client(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~Client() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool Ok() const { return fd_ >= 0; }
  bool Send(const std::string& s) {
    return fd_ >= 0 &&
           ::send(fd_, s.data(), s.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(s.size());
  }
  // Reads until done(received) holds, the peer closes or the time is up.
  std::string ReadUntil(const std::function<bool(const std::string&)>& done,
                        int timeoutMs = 20'000) {
    std::string received;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (fd_ >= 0 && !done(received) && Clock::now() < deadline) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      char b[65536];
      const ssize_t n = ::recv(fd_, b, sizeof b, 0);
      if (n <= 0) break;
      received.append(b, static_cast<std::size_t>(n));
    }
    return received;
  }
  // One RTSP exchange: the request with its CSeq, the reply's head.
  std::string Rtsp(const std::string& request) {
    if (!Send(request)) return {};
    std::string reply = ReadUntil([](const std::string& r) {
      const std::size_t end = r.find("\r\n\r\n");
      if (end == std::string::npos) return false;
      const std::size_t length = r.find("Content-Length: ");
      return length == std::string::npos || length > end ||
             r.size() >= end + 4 + std::stoul(r.substr(length + 16));
    });
    return reply;
  }

 private:
  int fd_ = -1;
};

std::vector<int> NalTypes(const std::string& s) {
  std::vector<int> types;
  for (std::size_t i = 0; i + 3 < s.size(); ++i) {
    if (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1) types.push_back(s[i + 3] & 0x1F);
  }
  return types;
}

std::uint32_t Le32(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
  return v;
}

bool Contains(const std::vector<int>& v, int x) {
  return std::find(v.begin(), v.end(), x) != v.end();
}

class DemoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::string(kFfmpeg).empty()) GTEST_SKIP() << "ffmpeg not found";
    dir_ = inst_.Dir();
    folder_ = dir_.substr(0, dir_.size() - 1);
  }
  void TearDown() override {
    for (QProcess* p : {&program_, &peers_}) {
      if (p->state() == QProcess::NotRunning) continue;
      p->terminate();
      if (!p->waitForFinished(20'000)) {
        p->kill();
        p->waitForFinished(5'000);
      }
    }
  }

  void Prepare() {
    QProcess script;
    script.start("bash", {KP_SOURCE_DIR "/scripts/prepare-demo.sh", QString::fromStdString(folder_),
                          KP_BINARY_DIR});
    ASSERT_TRUE(script.waitForFinished(kDeadlineMs));
    ASSERT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();
  }

  void StartPeers() {
    peers_.setProcessChannelMode(QProcess::MergedChannels);
    peers_.start(QString::fromStdString(dir_ + "kp9_demo_peers"),
                 {"--serve", QString::fromStdString(folder_), "--ffmpeg", kFfmpeg});
    ASSERT_TRUE(peers_.waitForStarted());
    ASSERT_TRUE(WaitUntil([&] { return inst_.Exists("kp9_demo_peers.ports"); })) << Log();
  }

  // Everything the peers wrote so far.
  std::string Log() {
    // Without an event loop the pipe is read only while waiting on it.
    peers_.waitForReadyRead(10);
    log_ += peers_.readAll().toStdString();
    return log_;
  }

  // The store's view of the records, as the programs load them.
  void LoadRecords() {
    RepDonnees = dir_ + "DONNEES";
    RepDevices = dir_ + "DEVICES";
    ASSERT_TRUE(ChargeParametresEnregistreurs());
    ASSERT_TRUE(ChargeParametresCameras());
  }
  const TParamCamera& Camera(std::uint32_t id) {
    const int i = IndexCamera(id);
    EXPECT_GE(i, 0) << id;
    return ParamCameras[i < 0 ? 0 : i];
  }

  testing_support::TempInstallation inst_;
  std::string dir_;     // with its trailing '/'
  std::string folder_;  // without
  QProcess peers_;
  QProcess program_;
  std::string log_;
};

TEST_F(DemoTest, PrepareLaysOutAnInstallationTheProgramsRead) {
  Prepare();

  // Every program of the suite in the folder, a file of its own that starts from there.
  for (const char* name :
       {"Zorovidi", "Redirorurazur", "kp9_logviewer", "LecteurKP9", "kp9_post", "kp9_demo_peers"}) {
    SCOPED_TRACE(name);
    const std::string path = dir_ + name;
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(::access(path.c_str(), X_OK), 0);
    QProcess ldd;
    ldd.start("ldd", {QString::fromStdString(path)});
    ASSERT_TRUE(ldd.waitForFinished(kDeadlineMs));
    EXPECT_EQ(ldd.readAllStandardOutput().indexOf("not found"), -1);
  }
  // The installation step of the accelerated display: the modules are in the folder and the
  // folder's class registry names them.
  ::setenv(plat::com::kClassRegistryEnv, (dir_ + "com-classes.ini").c_str(), 1);
  for (const auto& [clsid, module] :
       {std::pair{CLSID_Push264, "libPushH264_QSB.so"}, {CLSID_PushMPG4, "libkp9_filtres.so"},
        {CLSID_PushMJPG, "libkp9_filtres.so"}, {CLSID_DecoderH264, "libkp9_filtres.so"},
        {CLSID_DecoderMPG4, "libkp9_filtres.so"}}) {
    const auto entry = plat::com::FindClass(clsid);
    ASSERT_TRUE(entry) << plat::com::GuidToString(clsid);
    char real[PATH_MAX];
    ASSERT_NE(::realpath((dir_ + module).c_str(), real), nullptr) << module;
    EXPECT_EQ(entry->Value(plat::com::kInprocServerKey), real);
  }
  ::unsetenv(plat::com::kClassRegistryEnv);
  EXPECT_EQ(inst_.ReadFile("kp9_directx.ini"), "0");
  EXPECT_EQ(inst_.ReadFile("DONNEES/reseau.adsl"), "0");
  for (const char* file : {"Zorovidi.INI", "langue/multilingue.xml", "langue/kp9_logviewer.xml",
                           "DONNEES/historique.txt"}) {
    EXPECT_FALSE(inst_.ReadFile(file).empty()) << file;
  }
  EXPECT_FALSE(inst_.Exists("DONNEES/utilisateurs_v1.dat"));  // anonymous administrator
  // The viewer's pictures: each file holds a picture of the kind its name says (the viewer
  // shows nothing of a file that is not one).
  for (const auto& [file, kind] :
       {std::pair{"logo.bmp", "BMP"}, {"load.jpg", "JPEG"}, {"badstream.jpg", "JPEG"},
        {"noconnect.jpg", "JPEG"}, {"dejaconnect.jpg", "JPEG"}, {"defaut.jpg", "JPEG"}}) {
    const std::string bytes = inst_.ReadFile(std::string("Skins/") + file);
    QImage picture;
    EXPECT_TRUE(picture.loadFromData(reinterpret_cast<const uchar*>(bytes.data()),
                                     static_cast<int>(bytes.size()), kind))
        << file;
    EXPECT_EQ(picture.size(), QSize(640, 480)) << file;
  }

  // The recorder record, by hand: one 7,815-byte record, address at 8, remote
  // administration allowed (3105).
  const std::string recorder = inst_.ReadFile("DONNEES/enregistreurs_v1.dat");
  ASSERT_EQ(recorder.size(), 7815u);
  EXPECT_EQ(recorder.substr(8, 10), std::string("127.0.0.1\0", 10));
  EXPECT_EQ(recorder[3105], 1);
  EXPECT_EQ(inst_.ReadFile("DONNEES/cameras_v1.dat").size(), 6u * 15928u);

  LoadRecords();
  ASSERT_EQ(NbEnregistreurs, 1);
  for (std::uint32_t channel = 0; channel < 6; ++channel) {
    const std::uint32_t id = ParamEnregistreurs[0].Voies[channel];  // packed: copied first
    EXPECT_EQ(id, channel + 1);
  }
  std::vector<std::string> catalogue;
  ASSERT_TRUE(LitLignesCatalogue(catalogue));
  struct Expected {
    std::uint32_t id;
    const char* label;
    std::int32_t compression;
    const char* driver;
    TCheminAcquisition path;
    const char* storage;
  };
  const Expected expected[] = {
      {1, "Entree", 2, "demo_rtsp.txt", TCheminAcquisition::Rtsp, "c:\\stockage\\entree"},
      {2, "Parking", 2, "demo_rtsp.txt", TCheminAcquisition::Rtsp, "c:\\stockage\\parking"},
      {3, "Quai", 2, "demo_http.txt", TCheminAcquisition::Http, "c:\\stockage\\quai"},
      {4, "Hall", 2, "demo_rtsp.txt", TCheminAcquisition::Rtsp, "c:\\stockage\\hall"},
      {5, "Bureau", 1, "demo_http.txt", TCheminAcquisition::Http, "c:\\stockage\\bureau"},
      {6, "Reserve", 1, "demo_cookie.txt", TCheminAcquisition::PhotoCookie,
       "c:\\stockage\\reserve"},
  };
  ASSERT_EQ(NbCameras, 6);
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.label);
    const TParamCamera& c = Camera(e.id);
    EXPECT_EQ(FieldText(c.Libelle), e.label);
    EXPECT_EQ(c.Active, 1);
    const std::int32_t compression = c.Compression, model = c.Modele;  // packed: copied first
    EXPECT_EQ(compression, e.compression);
    EXPECT_EQ(FieldText(c.AdresseIp), "127.0.0.1");
    EXPECT_EQ(FieldText(c.RepStockage), e.storage);
    EXPECT_FALSE(FieldText(c.MotDePasse).empty());
    ASSERT_GE(model, 0);
    ASSERT_LT(model, static_cast<std::int32_t>(catalogue.size()));
    EXPECT_EQ(DriverLigneCatalogue(catalogue[model]), e.driver);
    TModeleCamera m;
    ASSERT_EQ(ChargeModele(model, TVariablesModele{}, m), 0);
    EXPECT_EQ(CheminAcquisition(compression, m.ProtocoleH264, m.ProtocoleMp4, m.ProtocoleMjpeg),
              e.path);
  }
  // The catalogue speaks every transport of the engine, one driver file each.
  std::set<TCheminAcquisition> paths;
  std::set<std::string> drivers;
  for (std::size_t i = 0; i < catalogue.size(); ++i) {
    TModeleCamera m;
    ASSERT_EQ(ChargeModele(static_cast<std::int32_t>(i), TVariablesModele{}, m), 0) << i;
    drivers.insert(DriverLigneCatalogue(catalogue[i]));
    for (std::int32_t compression : {0, 1, 2}) {
      const auto p =
          CheminAcquisition(compression, m.ProtocoleH264, m.ProtocoleMp4, m.ProtocoleMjpeg);
      if (p != TCheminAcquisition::Aucun) paths.insert(p);
    }
  }
  EXPECT_EQ(paths, (std::set<TCheminAcquisition>{TCheminAcquisition::Axis, TCheminAcquisition::Http,
                                                 TCheminAcquisition::PhotoCookie,
                                                 TCheminAcquisition::Rtsp}));
  EXPECT_EQ(drivers.size(), catalogue.size());

  // A second preparation keeps what the installer changed.
  plat::text::CopyField(ParamCameras[IndexCamera(1)].Libelle, "Porte");
  ASSERT_TRUE(SauveParametresCameras());
  inst_.WriteFile("Skins/logo.bmp", "the installer's own logo");
  Prepare();
  LoadRecords();
  EXPECT_EQ(NbCameras, 6);
  EXPECT_EQ(FieldText(Camera(1).Libelle), "Porte");
  EXPECT_EQ(inst_.ReadFile("Skins/logo.bmp"), "the installer's own logo");
}

TEST_F(DemoTest, PeersServeLivePicturesRtspAndTheDataFolder) {
  Prepare();
  StartPeers();
  LoadRecords();
  const int recorder = ParamEnregistreurs[0].RedistVideoPort;
  ASSERT_GT(recorder, 0);

  // A live request gets the camera's H.264 stream: parameter sets, a key picture that
  // decodes to a 640 x 480 picture, then more pictures.
  {
    Client c(recorder);
    ASSERT_TRUE(c.Ok());
    ASSERT_TRUE(c.Send("XNC;Entree;"));
    const std::string stream = c.ReadUntil([](const std::string& s) {
      const auto t = NalTypes(s);
      return std::count(t.begin(), t.end(), 5) >= 2;
    });
    const std::vector<int> types = NalTypes(stream);
    ASSERT_TRUE(Contains(types, 7) && Contains(types, 8) && Contains(types, 5) &&
                Contains(types, 1));
    EXPECT_EQ(stream.substr(0, 5), std::string("\0\0\0\1\x67", 5));
    ASSERT_EQ(TOVH264_InitDecodeur(0), 0);
    std::vector<std::uint8_t> picture(TOVH264_TAILLE_IMAGE_MAX);
    std::int32_t length = 0, consumed = 0, height = 0, width = 0;
    EXPECT_EQ(TOVH264_DecodePaquet(0, reinterpret_cast<const std::uint8_t*>(stream.data()),
                                   static_cast<std::int32_t>(stream.size()), picture.data(),
                                   &length, &consumed, 0, &height, &width),
              TOVH264_OK);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    TOVH264_FermeDecodeur(0);
  }
  // A motion-JPEG camera's live stream is its pictures.
  {
    Client c(recorder);
    ASSERT_TRUE(c.Send("XNC;Bureau;"));
    const std::string stream =
        c.ReadUntil([](const std::string& s) { return s.find("\xFF\xD9") != std::string::npos; });
    EXPECT_EQ(stream.substr(0, 2), "\xFF\xD8");
  }

  // The RTSP camera: a session as the settings program's engine opens it.
  {
    const int port = Camera(1).PortRtsp;
    const std::string base = "rtsp://127.0.0.1:" + std::to_string(port);
    Client c(port);
    ASSERT_TRUE(c.Ok());
    EXPECT_EQ(c.Rtsp("OPTIONS " + base + "/Session=00000000/channel1 RTSP/1.0\r\nCSeq: 1\r\n\r\n")
                  .rfind("RTSP/1.0 200", 0),
              0u);
    const std::string describe =
        c.Rtsp("DESCRIBE " + base + " RTSP/1.0\r\nCSeq: 2\r\nAccept: application/sdp\r\n\r\n");
    EXPECT_EQ(describe.rfind("RTSP/1.0 200", 0), 0u);
    EXPECT_NE(describe.find("H264"), std::string::npos);
    const std::string setup = c.Rtsp("SETUP " + base +
                                     "/track1 RTSP/1.0\r\nCSeq: 3\r\n"
                                     "Transport: RTP/AVP/TCP;unicast;interleaved=0-1\r\n\r\n");
    const std::size_t at = setup.find("Session: ");
    ASSERT_NE(at, std::string::npos);
    const std::string session = setup.substr(at + 9, setup.find_first_of(";\r", at) - at - 9);
    EXPECT_EQ(c.Rtsp("PLAY " + base + " RTSP/1.0\r\nCSeq: 4\r\nSession: " + session + "\r\n\r\n")
                  .rfind("RTSP/1.0 200", 0),
              0u);
    const std::string rtp = c.ReadUntil([](const std::string& s) { return s.size() > 4000; });
    ASSERT_GT(rtp.size(), 4000u);
    EXPECT_NE(rtp.find("$\0", 0, 2), std::string::npos);  // interleaved channel 0
  }

  // The configuration download gets the installation's own files, and nothing outside it.
  {
    const std::string cameras = inst_.ReadFile("DONNEES/cameras_v1.dat");
    Client info(recorder);
    ASSERT_TRUE(info.Send("MAGNETO;FIC_INFO;.\\DONNEES\\cameras_v1.dat;"));
    const std::string header = info.ReadUntil([](const std::string& s) { return s.size() >= 12; });
    ASSERT_EQ(header.size(), 12u);
    EXPECT_EQ(Le32(header, 8), cameras.size());
    Client file(recorder);
    ASSERT_TRUE(file.Send("MAGNETO;FICHIER;.\\DONNEES\\cameras_v1.dat;"));
    EXPECT_EQ(file.ReadUntil([&](const std::string& s) { return s.size() >= cameras.size() + 14; }),
              cameras + "##HORSLIMITE##");
    for (const char* outside : {".\\..\\..\\etc\\passwd", "\\etc\\passwd", ".\\DONNEES\\..\\x"}) {
      SCOPED_TRACE(outside);
      Client refused(recorder);
      ASSERT_TRUE(refused.Send(std::string("MAGNETO;FICHIER;") + outside + ";"));
      EXPECT_EQ(refused.ReadUntil([](const std::string& s) { return s.size() >= 14; }),
                "##HORSLIMITE##");
    }
  }

  // "Reload" on the configuration port, as the settings program sends it after a save.
  {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(ParamEnregistreurs[0].AlarmeConfigPort));
    ::sendto(fd, "Reload", 6, 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::close(fd);
  }
  EXPECT_TRUE(WaitUntil([&] {
    const std::string log = Log();
    return log.find("[recorder] XNC;Entree;") != std::string::npos &&
           log.find("[camera Entree] DESCRIBE rtsp://") != std::string::npos &&
           log.find("[recorder udp] Reload") != std::string::npos;
  })) << Log();

  // Told to stop, it stops and takes its ports file away.
  peers_.terminate();
  ASSERT_TRUE(peers_.waitForFinished(kDeadlineMs));
  EXPECT_EQ(peers_.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(peers_.exitCode(), 0);
  EXPECT_FALSE(inst_.Exists("kp9_demo_peers.ports"));
}

TEST_F(DemoTest, PeersEndWithTheProgramThatStartedThem) {
  Prepare();
  // A parent that is killed without a chance to stop its children.
  QProcess parent;
  parent.start("bash", {"-c", "\"$0\" --serve \"$1\" --ffmpeg \"$2\" > /dev/null & wait",
                        QString::fromStdString(dir_ + "kp9_demo_peers"),
                        QString::fromStdString(folder_), kFfmpeg});
  ASSERT_TRUE(parent.waitForStarted());
  ASSERT_TRUE(WaitUntil([&] { return inst_.Exists("kp9_demo_peers.ports"); }));
  parent.kill();
  parent.waitForFinished();
  EXPECT_TRUE(WaitUntil([&] { return !inst_.Exists("kp9_demo_peers.ports"); }));
}

// Pixels of a picture that are far from grey: the demo cameras' test pattern has large
// areas of pure colours, the settings window almost none.
int VividPixels(const QImage& image, const QRect& area) {
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); y += 2) {
    for (int x = area.left(); x <= area.right(); x += 2) {
      const QColor c = image.pixelColor(x, y);
      if (c.hsvSaturation() > 160 && c.value() > 120) ++n;
    }
  }
  return n;
}

TEST_F(DemoTest, SettingsProgramPreviewsADemoCamera) {
  Prepare();
  StartPeers();
  ASSERT_TRUE(plat::paths::CreateDir(dir_ + "run"));
  const int vnc = testing_support::FreeLoopbackPort();
  ASSERT_GT(vnc, 0);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", QString("vnc:size=1280x960:port=%1").arg(vnc));
  env.insert("KP9_RUNTIME_DIR", QString::fromStdString(dir_ + "run"));
  env.remove("KP9_INSTALL_DIR");  // the program's own folder is the installation
  program_.setProcessEnvironment(env);
  program_.setWorkingDirectory(QString::fromStdString(folder_));
  program_.start(QString::fromStdString(dir_ + "Zorovidi"), {});
  ASSERT_TRUE(program_.waitForStarted());

  testing_support::VncClient screen;
  ASSERT_TRUE(screen.Connect(vnc, kDeadlineMs));
  // The window opens at the top left with the settings tree on its left; the cameras'
  // branch is open, so typing a camera's name in the tree selects it.
  QImage before;
  ASSERT_TRUE(WaitUntil([&] {
    before = screen.Screen(5000);
    return !before.isNull() && VividPixels(before, before.rect()) < 2000 &&
           before.pixelColor(100, 650) != QColor(Qt::black);
  }));
  screen.Click(100, 650);  // below the tree's last node: the tree takes the keys
  screen.Type("Entree");
  screen.Key(testing_support::VncClient::kRight);  // open the camera's node
  screen.Key(testing_support::VncClient::kDown);   // its first page: the camera's settings

  // The preview connects to the camera and its moving pictures show.
  ASSERT_TRUE(WaitUntil([&] {
    return Log().find("[camera Entree] PLAY rtsp://") != std::string::npos;
  })) << Log();
  QImage shown;
  ASSERT_TRUE(WaitUntil([&] {
    shown = screen.Screen(5000);
    return !shown.isNull() && VividPixels(shown, shown.rect()) > 5000;
  })) << Log();
  if (const char* grab = std::getenv("KP_DEMO_GRAB_DIR")) {
    // The window, without the empty screen around it.
    QRect window;
    for (int y = 0; y < shown.height(); ++y) {
      for (int x = 0; x < shown.width(); ++x) {
        if (shown.pixel(x, y) != 0xFF000000u) window |= QRect(x, y, 1, 1);
      }
    }
    shown.copy(window).save(QString::fromLocal8Bit(grab) + "/preview.png");
  }
  // The pictures move: a later screen differs (however long a busy machine takes to show
  // the next picture).
  int changed = 0;
  EXPECT_TRUE(WaitUntil([&] {
    const QImage later = screen.Screen(5000);
    if (later.isNull() || later.size() != shown.size()) return false;
    changed = 0;
    for (int y = 0; y < later.height(); y += 2) {
      for (int x = 0; x < later.width(); x += 2) changed += later.pixel(x, y) != shown.pixel(x, y);
    }
    return changed > 500;
  })) << changed << " pixels changed";
}

}  // namespace
