// The demo installation as a new user gets it: scripts/prepare-demo.sh lays out a folder that
// the programs read as an installation, the built kp9_demo_peers serves it on 127.0.0.1 as a
// recorder and cameras would (on the same ports at every start), the built settings program
// started on it previews a demo camera and tracks with the moving one when the installer
// chooses the camera's pages in the tree (driven through the program's screen,
// QT_QPA_PLATFORM=vnc), and the folder's viewer, on a virtual X screen with the test driver,
// moves that camera, finds the register's tickets and the access control's badges and exports
// a WMV film. With KP_DEMO_GRAB_DIR set, the settings program's screen is saved there as a PNG
// file; with KP_VIEWER_GRAB_DIR, the viewer's (demo-ptz.png, demo-search-tickets.png).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <ctime>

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
#include "outside/tovh264.h"
#include "platform/com/registry.h"
#include "platform/paths/paths.h"
#include "platform/text/format.h"
#include "pushfilter/push_interface.h"
#include "suite/folders.h"
#include "suite/records/camera.h"
#include "suite/records/recorder.h"
#include "settings/engine/model_catalogue.h"
#include "settings/engine/ptz_requests.h"
#include "settings/engine/th_recup_video.h"
#include "tests/peers/listener.h"
#include "tests/support/bytes.h"
#include "tests/support/installation.h"
#include "tests/support/vnc_client.h"
#include "tests/viewer/app/programme_x11_fixture.h"

namespace {

using plat::text::FieldText;
using testing_support::ReadAll;
using Clock = std::chrono::steady_clock;

constexpr const char* kFfmpeg = KP_FFMPEG;  // empty when none is installed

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

// Yesterday, the demo's recorded day, as the recorder names its days ("dd-mm-yyyy").
std::string Yesterday() {
  const std::time_t t = std::time(nullptr) - 24 * 3600;
  std::tm day{};
  ::localtime_r(&t, &day);
  char text[16];
  std::strftime(text, sizeof text, "%d-%m-%Y", &day);
  return text;
}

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

// Asked to stop, then killed when it does not.
void Stop(QProcess& p) {
  if (p.state() == QProcess::NotRunning) return;
  p.terminate();
  if (!p.waitForFinished(20'000)) {
    p.kill();
    p.waitForFinished(5'000);
  }
}

// A demo folder laid out by scripts/prepare-demo.sh in a test installation, and the built
// kp9_demo_peers serving it.
class DemoFolder {
 protected:
  void UseFolder(testing_support::TempInstallation& inst) {
    demo_ = &inst;
    dir_ = inst.Dir();
    folder_ = dir_.substr(0, dir_.size() - 1);
  }
  void StopPeers() { Stop(peers_); }

  void Prepare() {
    QProcess script;
    script.start("bash", {KP_SOURCE_DIR "/scripts/prepare-demo.sh", QString::fromStdString(folder_),
                          KP_BINARY_DIR});
    ASSERT_TRUE(script.waitForFinished(kDeadlineMs));
    ASSERT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();
  }

  // Ready once the ports file names the new process (the last start's file stays).
  void StartPeers() {
    peers_.setProcessChannelMode(QProcess::MergedChannels);
    peers_.start(QString::fromStdString(dir_ + "kp9_demo_peers"),
                 {"--serve", QString::fromStdString(folder_), "--ffmpeg", kFfmpeg});
    ASSERT_TRUE(peers_.waitForStarted());
    const std::string pid = "pid=" + std::to_string(peers_.processId()) + "\n";
    ASSERT_TRUE(WaitUntil([&] {
      return demo_->ReadFile("kp9_demo_peers.ports").rfind(pid, 0) == 0;
    })) << Log();
  }

  // Everything the peers wrote so far.
  std::string Log() {
    // Without an event loop the pipe is read only while waiting on it.
    peers_.waitForReadyRead(10);
    log_ += peers_.readAll().toStdString();
    return log_;
  }
  // The peers logged a line holding that text.
  bool Logged(const std::string& text) {
    return WaitUntil([&] { return Log().find(text) != std::string::npos; });
  }

  // The store's view of the records, as the programs load them.
  void LoadRecords() {
    Dossiers.RepDonnees = dir_ + "DONNEES";
    Dossiers.RepDevices = dir_ + "DEVICES";
    ASSERT_TRUE(ChargeParametresEnregistreurs());
    ASSERT_TRUE(ChargeParametresCameras());
  }
  const TParamCamera& Camera(std::uint32_t id) {
    const int i = IndexCamera(id);
    EXPECT_GE(i, 0) << id;
    return TableCameras.ParamCameras[i < 0 ? 0 : i];
  }

  testing_support::TempInstallation* demo_ = nullptr;
  std::string dir_;     // with its trailing '/'
  std::string folder_;  // without
  QProcess peers_;
  std::string log_;
};

class DemoTest : public ::testing::Test, protected DemoFolder {
 protected:
  void SetUp() override {
    if (std::string(kFfmpeg).empty()) GTEST_SKIP() << "ffmpeg not found";
    UseFolder(inst_);
  }
  void TearDown() override {
    Stop(program_);
    StopPeers();
  }

  testing_support::TempInstallation inst_;
  QProcess program_;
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
  // The WMV export's outside encoders, as the system installed them, where it runs them: files
  // of their own, like the programs.
  for (const char* encoder : {"ffmpeg", "mencoder"}) {
    SCOPED_TRACE(encoder);
    struct stat st {};
    ASSERT_EQ(::lstat((dir_ + encoder).c_str(), &st), 0) << "not in the folder";
    EXPECT_TRUE(S_ISREG(st.st_mode));
    QProcess usage;  // without arguments, each says how it is used
    usage.start(QString::fromStdString(dir_ + encoder), {});
    EXPECT_TRUE(usage.waitForStarted(kDeadlineMs)) << "not in the folder";
    EXPECT_TRUE(usage.waitForFinished(kDeadlineMs));
  }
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
  ASSERT_EQ(TableEnregistreurs.NbEnregistreurs, 1);
  for (std::uint32_t channel = 0; channel < 6; ++channel) {
    const std::uint32_t id =
        TableEnregistreurs.ParamEnregistreurs[0].Voies[channel];  // packed: copied first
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
      {3, "Quai", 2, "demo_ptz.txt", TCheminAcquisition::Http, "c:\\stockage\\quai"},
      {4, "Hall", 2, "demo_rtsp.txt", TCheminAcquisition::Rtsp, "c:\\stockage\\hall"},
      {5, "Bureau", 1, "demo_http.txt", TCheminAcquisition::Http, "c:\\stockage\\bureau"},
      {6, "Reserve", 1, "demo_cookie.txt", TCheminAcquisition::PhotoCookie,
       "c:\\stockage\\reserve"},
  };
  ASSERT_EQ(TableCameras.NbCameras, 6);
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
    // Quai moves: pan-tilt-zoom on, and its model's family is one the demo camera answers.
    const std::int32_t famille = m.FamillePtz;
    EXPECT_EQ(c.Ptz, e.id == 3 ? 1 : 0);
    EXPECT_EQ(famille, e.id == 3 ? kPtzAxis : 0);
  }
  // The cash register filmed by Entree (register code 3) and the access control filmed by
  // Bureau, by hand: label at 8, code at 29, camera count at 73 and the first camera at 77 of a
  // 5,116-byte register; label at 8, camera count at 29 and the first camera at 33 of a
  // 5,072-byte access control.
  EXPECT_EQ(inst_.ReadFile("DONNEES/caisses_v1.dat"), testing_support::Bytes(5116)
                                                          .U32(4, 1)
                                                          .Text(8, "Caisse accueil")
                                                          .I32(29, 3)
                                                          .I32(73, 1)
                                                          .U32(77, 1)
                                                          .str());
  EXPECT_EQ(
      inst_.ReadFile("DONNEES/acces_v1.dat"),
      testing_support::Bytes(5072).U32(4, 1).Text(8, "Porte bureau").I32(29, 1).U32(33, 5).str());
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

  // A second preparation keeps what the installer changed, also a register he removed.
  plat::text::CopyField(TableCameras.ParamCameras[IndexCamera(1)].Libelle, "Porte");
  ASSERT_TRUE(SauveParametresCameras());
  inst_.WriteFile("Skins/logo.bmp", "the installer's own logo");
  inst_.WriteFile("DONNEES/caisses_v1.dat", "");
  Prepare();
  LoadRecords();
  EXPECT_EQ(TableCameras.NbCameras, 6);
  EXPECT_EQ(FieldText(Camera(1).Libelle), "Porte");
  EXPECT_EQ(inst_.ReadFile("Skins/logo.bmp"), "the installer's own logo");
  EXPECT_EQ(inst_.ReadFile("DONNEES/caisses_v1.dat"), "");
}

TEST_F(DemoTest, PeersServeLivePicturesRtspAndTheDataFolder) {
  Prepare();
  // What an earlier start left in the recorder's store on this machine: a day folder, which
  // goes, and a file that is not a day's, which stays.
  const std::string store = "c:/stockage/entree/";
  inst_.WriteFile(store + "01-01-2000/10/01-01-2000-10-00.264", "old");
  inst_.WriteFile(store + "notes.txt", "the installer's");
  StartPeers();
  LoadRecords();
  const int recorder = TableEnregistreurs.ParamEnregistreurs[0].RedistVideoPort;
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
    a.sin_port = htons(
        static_cast<std::uint16_t>(TableEnregistreurs.ParamEnregistreurs[0].AlarmeConfigPort));
    ::sendto(fd, "Reload", 6, 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::close(fd);
  }
  EXPECT_TRUE(WaitUntil([&] {
    const std::string log = Log();
    return log.find("[recorder] XNC;Entree;") != std::string::npos &&
           log.find("[camera Entree] DESCRIBE rtsp://") != std::string::npos &&
           log.find("[recorder udp] Reload") != std::string::npos;
  })) << Log();

  // The zone lines of the recorded day, as the zone search asks them minute by minute.
  {
    Client c(recorder);
    ASSERT_TRUE(c.Send("MAGNETO;RECAP_CRD;Bureau;" + Yesterday() + ";10;2;"));
    EXPECT_EQ(c.ReadUntil([](const std::string& s) {
      return s.find("##HORSLIMITE##") != std::string::npos;
    }),
              "5;2;288;352;40;30;300;250;\r\n30;1;288;352;60;50;\r\n##HORSLIMITE##");
  }
  // The register's ticket of 10:01 (filmed by Entree), by hand: the recorder serves the
  // minute's ticket file, and the same file lies in its store on this machine, where the
  // cameras' storage folders name it from the installation folder, with the day's video.
  {
    const std::string day = Yesterday();
    const std::string minute = day + "\\10\\" + day + "-10-01";
    const std::string ticket = "004500000051000003         VENT4Ticket 12 VENTE 3,50 EUR PAUL\r\n";
    Client c(recorder);
    ASSERT_TRUE(c.Send("MAGNETO;FICHIER;c:\\stockage\\entree\\" + minute + ".cai;"));
    EXPECT_EQ(c.ReadUntil([](const std::string& s) {
      return s.find("##HORSLIMITE##") != std::string::npos;
    }),
              ticket + "##HORSLIMITE##");
    const std::string local = store + day + "/10/" + day + "-10-01";
    EXPECT_EQ(inst_.ReadFile(local + ".cai"), ticket);
    const std::string video = inst_.ReadFile(local + ".264");
    ASSERT_GT(video.size(), 8u);
    EXPECT_EQ(Le32(video, 4), 60'000u);  // a whole minute
    EXPECT_FALSE(inst_.ReadFile(store + day + "/10/" + day + "-10-02.mvt").empty());
    EXPECT_FALSE(inst_.ReadFile("c:/stockage/bureau/" + day + "/10/" + day + "-10-00.axc").empty());
    EXPECT_FALSE(inst_.Exists(store + "01-01-2000"));
    EXPECT_EQ(inst_.ReadFile(store + "notes.txt"), "the installer's");
  }
  // A camera command of the viewer: the recorder drives the pan-tilt-zoom camera with its
  // family's request.
  {
    Client c(recorder);
    ASSERT_TRUE(c.Send("PTZ;Quai;X=264;Y=216;H=288;W=352;"));
  }
  EXPECT_TRUE(
      Logged("[camera Quai] GET /axis-cgi/com/ptz.cgi?camera=1&center=264,216&imagewidth=352"
             "&imageheight=288 HTTP/1.0"))
      << Log();

  // Told to stop, it stops; the ports file stays for the next start.
  peers_.terminate();
  ASSERT_TRUE(peers_.waitForFinished(kDeadlineMs));
  EXPECT_EQ(peers_.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(peers_.exitCode(), 0);
  const auto ports = [&] {
    const std::string file = inst_.ReadFile("kp9_demo_peers.ports");
    return file.substr(file.find('\n') + 1);  // without the process id
  };
  const std::string first = ports();
  EXPECT_NE(first.find("recorder=" + std::to_string(recorder) + "\n"), std::string::npos) << first;
  const std::string records =
      inst_.ReadFile("DONNEES/cameras_v1.dat") + inst_.ReadFile("DONNEES/enregistreurs_v1.dat");

  // Started again, it listens on the same ports, and the records stay as they were: a viewer
  // left running finds the recorder again.
  StartPeers();
  EXPECT_EQ(ports(), first);
  EXPECT_EQ(
      inst_.ReadFile("DONNEES/cameras_v1.dat") + inst_.ReadFile("DONNEES/enregistreurs_v1.dat"),
      records);
  EXPECT_TRUE(Client(recorder).Ok());

  // A port that another program took meanwhile: the camera gets another one, written into its
  // record; the others keep theirs.
  StopPeers();
  const int bureau = Camera(5).PortHttp;
  int taken = 0;
  const int holder = peers::ListenLoopback(bureau, 1, &taken);
  ASSERT_GE(holder, 0);
  StartPeers();
  ::close(holder);
  LoadRecords();
  const int moved = Camera(5).PortHttp;
  EXPECT_NE(moved, bureau);
  EXPECT_GT(moved, 0);
  EXPECT_NE(ports().find("camera 5 Bureau=" + std::to_string(moved) + "\n"), std::string::npos);
  const int kept =
      TableEnregistreurs.ParamEnregistreurs[0].RedistVideoPort;  // packed: copied first
  EXPECT_EQ(kept, recorder);
  EXPECT_NE(ports().find("recorder=" + std::to_string(recorder) + "\n"), std::string::npos);
}

TEST_F(DemoTest, PeersStayUpWhileAProgramOfTheSuiteRunsFromTheFolder) {
  Prepare();
  // A parent that is killed without a chance to stop its children.
  QProcess parent;
  parent.start("bash", {"-c", "\"$0\" --serve \"$1\" --ffmpeg \"$2\" > /dev/null & wait",
                        QString::fromStdString(dir_ + "kp9_demo_peers"),
                        QString::fromStdString(folder_), kFfmpeg});
  ASSERT_TRUE(parent.waitForStarted());
  pid_t peers = 0;
  ASSERT_TRUE(WaitUntil([&] {
    return std::sscanf(inst_.ReadFile("kp9_demo_peers.ports").c_str(), "pid=%d", &peers) == 1;
  }));
  // A program of the suite from the folder, as the viewer leaves the settings program or the
  // history viewer running when it ends, and the same program from the build tree, which is
  // another installation's.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("KP9_INSTALL_DIR", QString::fromStdString(folder_));
  const QString asan = env.value("ASAN_OPTIONS");
  env.insert("ASAN_OPTIONS", (asan.isEmpty() ? "" : asan + ":") + "detect_leaks=0");
  QProcess here, elsewhere;
  for (QProcess* p : {&here, &elsewhere}) {
    p->setProcessEnvironment(env);
    p->setWorkingDirectory(QString::fromStdString(folder_));
    p->setProcessChannelMode(QProcess::ForwardedChannels);
  }
  here.start(QString::fromStdString(dir_ + "kp9_logviewer"), {});
  elsewhere.start(KP_BINARY_DIR "/logviewer/kp9_logviewer", {});
  ASSERT_TRUE(here.waitForStarted());
  ASSERT_TRUE(elsewhere.waitForStarted());

  parent.kill();
  parent.waitForFinished();
  // The peers serve on while the folder's program runs.
  EXPECT_TRUE(testing_support::NeverWithin(std::chrono::milliseconds(2000),
                                           [&] { return ::kill(peers, 0) != 0; }));
  LoadRecords();
  EXPECT_TRUE(Client(TableEnregistreurs.ParamEnregistreurs[0].RedistVideoPort).Ok());
  // It ends: so do they (their parent, the shell, is gone: nothing else holds that number so
  // soon), though the build tree's program still runs.
  Stop(here);
  EXPECT_TRUE(WaitUntil([&] { return ::kill(peers, 0) != 0; }));
  EXPECT_EQ(elsewhere.state(), QProcess::Running);
  Stop(elsewhere);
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

  // Quai's automatic tracking page (its fifth page): the preview's analysis follows the
  // moving pattern and centres the camera on it, with the family's request.
  screen.Type("Quai");
  screen.Key(testing_support::VncClient::kRight);
  for (int page = 0; page < 5; ++page) screen.Key(testing_support::VncClient::kDown);
  EXPECT_TRUE(WaitUntil([&] {
    return Log().find("[camera Quai] GET /axis-cgi/com/ptz.cgi?camera=1&center=") !=
           std::string::npos;
  })) << Log();
}

// The built viewer of the demo folder on a virtual X screen, against the demo's peers, driven
// as an operator drives it (the test driver preloaded into it, tests/support/pilote).
class DemoViewer : public programme_x11::ProgrammeViewer, protected DemoFolder {
 protected:
  void SetUp() override {
    ProgrammeViewer::SetUp();
    if (IsSkipped()) return;
    if (std::string(kFfmpeg).empty()) GTEST_SKIP() << "ffmpeg not found";
    UseFolder(inst_);
    programme_ = QString::fromStdString(dir_ + "Redirorurazur");
  }
  void TearDown() override {
    ProgrammeViewer::TearDown();
    // The programs the viewer started from the folder (the history viewer, the settings
    // program) end with the case.
    for (const pid_t pid : ProgrammesDuDossier()) ::kill(pid, SIGKILL);
    StopPeers();
  }

  // The processes that run a program of the folder (their executable is the folder's file).
  std::vector<pid_t> ProgrammesDuDossier(const std::string& nom = {}) {
    std::vector<pid_t> pids;
    char dossier[PATH_MAX];
    if (::realpath(folder_.c_str(), dossier) == nullptr) return pids;
    for (const auto& e : std::filesystem::directory_iterator("/proc")) {
      const pid_t pid = std::atoi(e.path().filename().c_str());
      char exe[PATH_MAX];
      const ssize_t n = pid > 0 ? ::readlink((e.path() / "exe").c_str(), exe, sizeof exe - 1) : -1;
      if (n <= 0) continue;
      const std::filesystem::path p(std::string(exe, static_cast<std::size_t>(n)));
      if (p.parent_path() == dossier && p.filename() != "kp9_demo_peers" &&
          (nom.empty() || p.filename() == nom))
        pids.push_back(pid);
    }
    return pids;
  }

  // A date of the search dialog set to a day ("dd-mm-yyyy") as typed: the day's section
  // chosen, then the digits.
  bool ChoisitJour(const std::string& date, const std::string& jour) {
    const QRect r = Position(date);
    if (r.isEmpty() || !Clic(date, QPoint(8, r.height() / 2))) return false;
    const auto w = FenetreEn(r.center());
    if (!w) return false;
    screen_.Key(*w, 0xff54);  // Down: the section is selected, the digits replace it
    screen_.Type(*w, jour.substr(0, 2) + jour.substr(3, 2) + jour.substr(6));
    screen_.Key(*w, 0xff09);  // Tab
    return true;
  }
  // A search of the dialog's tab over the recorded day, of the first register or access
  // control of its list; the lines it lists.
  std::vector<std::string> Cherche(int onglet, const std::string& suffixe, std::size_t attendues) {
    std::vector<std::string> lignes;
    EXPECT_TRUE(Clic("BoutonRecherche"));
    EXPECT_TRUE(testing_support::WaitUntil([&] { return Visible("OngletBarre"); },
                                           programme_x11::kAttente));
    EXPECT_TRUE(Onglet(onglet));
    EXPECT_TRUE(ChoisitJour("DateDeb" + suffixe, Yesterday()));
    EXPECT_TRUE(ClicLigne(onglet == 2 ? "ListeCaisses" : "ListeAXC", 0));
    EXPECT_TRUE(Clic("BoutonOK" + suffixe));
    EXPECT_TRUE(testing_support::WaitUntil(
        [&] { return (lignes = Lignes("ListeRes" + suffixe)).size() == attendues; },
        programme_x11::kAttente))
        << Texte("ListeRes" + suffixe);
    return lignes;
  }
  // The first line of the register's search played: the cursor two seconds before its
  // ticket, the ticket windows of its register shown.
  void SauteAuPremierTicket() {
    EXPECT_TRUE(ClicLigne("ListeResL", 0));
    EXPECT_TRUE(Entree("ListeResL"));
    EXPECT_TRUE(testing_support::WaitUntil([&] { return Texte("LabelHeure") == "10:01:02"; },
                                           programme_x11::kAttente))
        << Texte("LabelHeure");
  }
};

// Yesterday as the viewer writes a local search's dates ("dd/mm/yyyy").
std::string YesterdayWritten() {
  std::string d = Yesterday();
  d[2] = d[5] = '/';
  return d;
}

// The pan-tilt-zoom window of the demo's moving camera drives the camera through the demo
// recorder; the register's tickets and the access control's badges of the recorded day are
// found by the search dialog in the recorder's store on this machine (the demo's recorder is
// this machine's: 127.0.0.1), a ticket's moment is exported as a WMV film that ffmpeg reads
// whole, the encoders' console output going into the viewer's log.
TEST_F(DemoViewer, PanTiltZoomSearchesAndWmvExportWorkOnTheDemo) {
  using programme_x11::Utf8;
  Prepare();
  StartPeers();
  // With its logs (DEBUG), its console kept.
  fichierConsole_ = inst_.Path("console.txt");
  Lance("DIRECT DEBUG");
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(screen_.WaitForTitle("Monitoring", 60000)) << "the main window never came up";

  // Quai chosen in the tree, its thumbnail dragged onto the first tile.
  QRect quai;
  ASSERT_TRUE(testing_support::WaitUntil(
      [&] {
        int x = 0, y = 0, w = 0, h = 0;
        if (std::sscanf(Commande("element Tree Quai").c_str(), "ok %d %d %d %d", &x, &y, &w, &h) !=
            4)
          return false;
        quai = QRect(x, y, w, h);
        return true;
      },
      programme_x11::kAttente));
  const auto principale = FenetreEn(quai.center());
  ASSERT_TRUE(principale.has_value());
  screen_.Click(*principale, quai.center() - principale->geometry.topLeft());
  const auto vignette = screen_.WaitForTitle("Vignette", 60000);
  ASSERT_TRUE(vignette.has_value()) << "no thumbnail";
  const QRect tuile = Position("Image1");
  ASSERT_FALSE(tuile.isEmpty());
  screen_.Drag(*vignette, QPoint(vignette->geometry.width() / 2, vignette->geometry.height() / 2),
               tuile.center() - vignette->geometry.topLeft());
  ASSERT_TRUE(Logged("[recorder] XNC;Quai;")) << Log();
  // The camera's live picture on the tile: the green bar of the demo's test pattern.
  EXPECT_TRUE(testing_support::WaitUntil(
      [&] {
        const QImage image = Image("Image1");
        int green = 0;
        for (int y = 0; y < image.height(); y += 2) {
          for (int x = 0; x < image.width(); x += 2) {
            const QColor c = image.pixelColor(x, y);
            green += c.green() > 180 && c.red() < 80 && c.blue() < 80;
          }
        }
        return !image.isNull() && green > image.width() * image.height() / 4 / 20;
      },
      programme_x11::kAttente))
      << "no live picture on the tile";

  // The tile's icon opens the pan-tilt-zoom window; each control reaches the camera as its
  // family's request.
  ASSERT_TRUE(Clic("P1"));
  const auto ptz = screen_.WaitForTitle("Quai", 60000);
  ASSERT_TRUE(ptz.has_value()) << "no pan-tilt-zoom window";
  const std::string ptzCgi = "[camera Quai] GET /axis-cgi/com/ptz.cgi?camera=1&";
  ASSERT_TRUE(Clic("CmdPtz/QSBouton2"));  // preset 2 ("Atteindre")
  EXPECT_TRUE(Logged("[recorder] GPR;Quai;1;")) << Log();
  EXPECT_TRUE(Logged(ptzCgi + "gotoserverpresetno=2 ")) << Log();
  ASSERT_TRUE(Clic("CmdPtz/QSBouton36"));  // slow, top: pressed then released
  EXPECT_TRUE(Logged("[recorder] STP;Quai;")) << Log();
  EXPECT_TRUE(Logged(ptzCgi + "continuouspantiltmove=0,20 ")) << Log();
  EXPECT_TRUE(Logged(ptzCgi + "continuouspantiltmove=0,0 ")) << Log();
  ASSERT_TRUE(Clic("CmdPtz/BoutonZoomPlus"));
  EXPECT_TRUE(Logged(ptzCgi + "rzoom=1000 ")) << Log();
  Garde(screen_.Grab().copy(principale->geometry), "demo-ptz.png");
  screen_.CloseBox(*ptz);

  // The tickets of the register "Caisse accueil" yesterday, the recorded day: each ticket
  // line on one line of the list (its line end shows as blanks).
  OuvreMagneto();
  ASSERT_FALSE(HasFatalFailure());
  const std::string jour = YesterdayWritten();
  std::vector<std::string> lignes = Cherche(2, "L", 2);
  ASSERT_EQ(lignes.size(), 2u);
  EXPECT_EQ(lignes[0], Utf8("Le " + jour +
                            " \xE0 10H01M04 : Caisse accueil       Entree    "
                            "           Ticket 12 VENTE 3,50 EUR PAUL  "));
  Commande("fenetres");
  Garde(screen_.Grab().copy(principale->geometry), "demo-search-tickets.png");
  // The ticket's line jumps to two seconds before it.
  SauteAuPremierTicket();
  ASSERT_FALSE(HasFailure());

  // That moment's minute as a WMV film, of an H.264 camera (encoded by the folder's ffmpeg)
  // and of a motion-JPEG one (by its mencoder): each a file ffmpeg reads whole.
  ASSERT_TRUE(Clic("BoutonDebAvi"));
  ASSERT_TRUE(Clic("BoutonFinAvi"));
  ASSERT_TRUE(Clic("BoutonAvi"));
  ASSERT_TRUE(
      screen_.WaitForTitle("Cr\xC3\xA9"
                           "ation d'un film",
                           60000));
  ASSERT_TRUE(Clic("FlagWMF"));
  ASSERT_TRUE(plat::paths::CreateDir(inst_.Path("cle")));
  int films = 0;
  for (const std::string camera : {"Entree", "Bureau"}) {
    SCOPED_TRACE(camera);
    // The camera chosen in the list by its first letter (no other camera of the demo starts
    // with it), typed while the list has the focus: a whole name typed on a loaded machine
    // may come slower than the list's keyboard search waits, which then starts again at each
    // letter ("Bureau" ended on "Entree").
    const auto dialogue = FenetreEn(Position("ListeCamera").center());
    ASSERT_TRUE(dialogue.has_value());
    std::optional<testing_support::XSession::Window> liste;
    const auto deroulee = [&] {
      for (const auto& w : screen_.TopLevels())
        if (w.popup && w.viewable) {
          liste = w;
          return true;
        }
      return false;
    };
    ASSERT_TRUE(Clic("ListeCamera"));
    ASSERT_TRUE(testing_support::WaitUntil(deroulee, programme_x11::kAttente));
    // Escape to the list itself: the list closed, the focus stays. Sent to the dialog, it would
    // close the dialog when the list has already gone (a loaded machine's popup may close as
    // soon as it was seen).
    screen_.Key(*liste, 0xff1b);
    ASSERT_TRUE(testing_support::WaitUntil([&] { return !deroulee(); }, programme_x11::kAttente));
    screen_.Type(*dialogue, camera.substr(0, 1));
    ASSERT_TRUE(testing_support::WaitUntil([&] { return Texte("ListeCamera") == camera; },
                                           programme_x11::kAttente))
        << Texte("ListeCamera");
    ASSERT_TRUE(Clic("QSBouton1"));
    const std::string film = inst_.Path("cle/" + camera);
    ASSERT_TRUE(SaisitFichier(film));
    ++films;
    ASSERT_TRUE(testing_support::WaitUntil(
        [&] {
          const std::string boites = ReadAll(inst_.Path("boites.log")),
                            fait = Utf8("Le film est enregistr\xE9");
          int n = 0;
          for (std::size_t p = boites.find(fait); p != std::string::npos;
               p = boites.find(fait, p + 1))
            ++n;
          return n == films;
        },
        programme_x11::kAttente))
        << ReadAll(inst_.Path("boites.log"));
    QProcess check;
    check.start(kFfmpeg, {"-v", "error", "-xerror", "-i", QString::fromStdString(film + ".wmv"),
                          "-f", "null", "-"});
    ASSERT_TRUE(check.waitForFinished(120'000));
    EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardError().toStdString();
  }
  ASSERT_TRUE(Clic("DCreationAvi/QSBouton2"));  // "Fermer"
  // What the encoders printed is in the viewer's log, not on the terminal it was started from.
  const std::string console = ReadAll(fichierConsole_),
                    log = ReadAll(inst_.Path("Redirorurazur0.log"));
  for (const char* banniere : {"ffmpeg version", "MEncoder"}) {
    EXPECT_EQ(console.find(banniere), std::string::npos) << banniere << " in\n" << console;
  }
  EXPECT_NE(log.find("ffmpeg : ffmpeg version"), std::string::npos) << log.substr(0, 3000);
  EXPECT_NE(log.find("mencoder : MEncoder"), std::string::npos) << log.substr(0, 3000);

  // The badges of the access control "Porte bureau", filmed by Bureau.
  lignes = Cherche(3, "A", 8);
  ASSERT_EQ(lignes.size(), 8u);
  EXPECT_EQ(lignes[1], Utf8("Le " + jour +
                            " \xE0 10H00M40 : Porte bureau         Bureau   "
                            "            Martin"));
}

// The ticket of the register "Caisse accueil" shows in the register's ticket window while
// its minute plays, from the jump of its search line and Play: read from the recorder's store
// on this machine (the demo as laid out), or from the recorder itself when the installation
// names it as another machine's.
class DemoTicket : public DemoViewer {
 protected:
  void Joue(bool distant) {
    Prepare();
    StartPeers();
    if (distant) {
      LoadRecords();
      plat::text::CopyField(TableEnregistreurs.ParamEnregistreurs[0].AdresseIp, "localhost");
      ASSERT_TRUE(SauveParametresEnregistreurs());
    }
    Lance();
    ASSERT_FALSE(HasFatalFailure());
    OuvreMagneto();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(Cherche(2, "L", 2).size(), 2u);
    SauteAuPremierTicket();
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(
        testing_support::WaitUntil([&] { return Visible("DCaisses3"); }, programme_x11::kAttente));
    // Over the first tile's lower part, as the demo folder's placement of the register says.
    EXPECT_TRUE(testing_support::WaitUntil(
        [&] { return Position("DCaisses3") == QRect(270, 190, 490, 150); },
        programme_x11::kAttente))
        << Position("DCaisses3").x() << "," << Position("DCaisses3").y() << " "
        << Position("DCaisses3").width() << "x" << Position("DCaisses3").height();
    EXPECT_FALSE(Visible("DCaisses3/Label1"));  // no ticket line yet
    ASSERT_TRUE(Clic("BoutonPlay"));
    // At 10:01:04.5 the ticket's line.
    EXPECT_TRUE(testing_support::WaitUntil(
        [&] { return Texte("DCaisses3/Label1") == "Ticket 12 VENTE 3,50 EUR PAUL"; },
        programme_x11::kAttente))
        << Texte("DCaisses3/Label1");
    const std::string cai = "MAGNETO;FICHIER;c:\\stockage\\entree\\" + Yesterday() + "\\10\\" +
                            Yesterday() + "-10-01.cai;";
    if (distant) {
      EXPECT_TRUE(Logged("[recorder] " + cai)) << Log();
    } else {
      EXPECT_EQ(Log().find(cai), std::string::npos);
      Garde(screen_.Grab(), "demo-ticket.png");
    }
  }
};

TEST_F(DemoTicket, ReadFromTheStoreOfThisMachine) {
  Joue(false);
}

TEST_F(DemoTicket, ServedByTheRecorderOfAnotherMachine) {
  Joue(true);
}

// The demo's recorder runs on this machine: its viewer reads locally and offers the history
// viewer ("Historique"), which starts from the folder at once, and "Réglages" hands over to
// the folder's settings program.
TEST_F(DemoViewer, HistoriqueAndReglagesStartTheFoldersPrograms) {
  Prepare();
  StartPeers();
  Lance();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(screen_.WaitForTitle("Monitoring", 60000)) << "the main window never came up";
  ASSERT_TRUE(ClicAutorise("BoutonHistorique", [&] {
    return !ProgrammesDuDossier("kp9_logviewer").empty();
  })) << ReadAll(inst_.Path("boites.log"));
  EXPECT_TRUE(screen_.WaitFor(
      [](const testing_support::XSession::Window& w) {
        return w.viewable && w.title.find("Consultation") != std::string::npos;
      },
      60000))
      << "no history viewer window";
  // No question: the history is the folder's own.
  EXPECT_EQ(ReadAll(inst_.Path("boites.log")).find("historique"), std::string::npos);

  // The history viewer's window stands over the main window: it goes first.
  for (const pid_t pid : ProgrammesDuDossier("kp9_logviewer")) ::kill(pid, SIGKILL);
  ASSERT_TRUE(testing_support::WaitUntil(
      [&] { return ProgrammesDuDossier("kp9_logviewer").empty(); }, programme_x11::kAttente));
  // Its window goes when the display server has seen its connection close, which a loaded
  // machine may do after the process is gone: a click before would land on it.
  ASSERT_TRUE(testing_support::WaitUntil(
      [&] {
        for (const auto& w : screen_.TopLevels())
          if (w.viewable && w.title.find("Consultation") != std::string::npos) return false;
        return true;
      },
      programme_x11::kAttente));
  ASSERT_TRUE(Clic("BoutonZorovidi"));
  EXPECT_TRUE(viewer_.waitForFinished(60000))
      << "the viewer did not hand over " << ReadAll(inst_.Path("boites.log"));
  EXPECT_TRUE(testing_support::WaitUntil([&] { return !ProgrammesDuDossier("Zorovidi").empty(); },
                                         programme_x11::kAttente));
  // Started without restriction (this machine's recorder).
  for (const pid_t pid : ProgrammesDuDossier("Zorovidi")) {
    EXPECT_EQ(ReadAll("/proc/" + std::to_string(pid) + "/cmdline").find("LIMITEE"),
              std::string::npos);
  }
}

}  // namespace
