#include "tools/demo/demo_services.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>

#include "platform/paths/paths.h"
#include "tests/peers/http_camera.h"
#include "tests/peers/listener.h"
#include "tests/peers/recorder/recorder_fields.h"
#include "tests/peers/recorder/recorder_peer.h"
#include "tests/peers/recorder/recorder_playback.h"
#include "tests/peers/recorder/recorder_search.h"
#include "tests/peers/recorder/recorder_snapshots.h"
#include "tests/peers/rtsp_camera.h"

namespace demo {

namespace {

constexpr const char* kEndMarker = "##HORSLIMITE##";
constexpr const char* kCookie = "DEMOSID=1";

using peers::RequestField;

std::string Le32(std::uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

std::vector<peers::Bytes> AsBytes(const std::vector<std::string>& items) {
  std::vector<peers::Bytes> out;
  for (const std::string& s : items) out.emplace_back(s.begin(), s.end());
  return out;
}

const char* CameraLabel(std::int32_t id) {
  for (const DemoCamera& d : DemoCameras())
    if (d.id == id) return d.label;
  return "";
}

// A UDP socket on 127.0.0.1 and the preferred port when it is free, else one the system
// picks; -1 when none can be had. *bound gets the port.
int BindDatagrams(int preferred, int* bound) {
  for (const int port : {preferred > 0 && preferred <= 65535 ? preferred : 0, 0}) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in a = peers::LoopbackAddress(port);
    socklen_t len = sizeof a;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
      *bound = ntohs(a.sin_port);
      return fd;
    }
    ::close(fd);
  }
  return -1;
}

bool ReadFile(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return false;
  bytes.assign(static_cast<std::size_t>(in.tellg()), '\0');
  in.seekg(0);
  return static_cast<bool>(in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())));
}

// A day folder's name ("dd-mm-yyyy").
bool IsDayName(const std::string& name) {
  if (name.size() != 10 || name[2] != '-' || name[5] != '-') return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (i != 2 && i != 5 && (name[i] < '0' || name[i] > '9')) return false;
  }
  return true;
}

}  // namespace

std::string LocalStoreRoot(const std::string& folder, const std::string& root) {
  if (root.empty() || root[0] == '\\' || root[0] == '/') return {};
  std::string part;
  for (std::size_t i = 0; i <= root.size(); ++i) {
    if (i == root.size() || root[i] == '\\' || root[i] == '/') {
      if (part == "." || part == "..") return {};
      part.clear();
    } else {
      part.push_back(root[i]);
    }
  }
  return folder + "/" + root;
}

bool WriteLocalStore(const std::string& folder, const peers::RecordedDay& day,
                     const std::map<std::string, peers::RecordedStream>& streams,
                     const std::vector<peers::RecordedSnapshot>& snapshots,
                     const peers::RecordedSearches& searches, std::string& error) {
  peers::RecordedDay local = day;
  local.cameras.clear();
  local.minutes.clear();
  for (std::size_t c = 0; c < day.cameras.size(); ++c) {
    const std::string root = LocalStoreRoot(folder, day.cameras[c].root);
    if (root.empty()) continue;
    // The store keeps the recorded day only: the days of earlier starts go.
    std::error_code e;
    for (const auto& entry : std::filesystem::directory_iterator(plat::paths::Local(root), e)) {
      const std::string name = entry.path().filename().string();
      if (entry.is_directory(e) && IsDayName(name) && name != day.day)
        std::filesystem::remove_all(entry.path(), e);
    }
    local.cameras.push_back(day.cameras[c]);
    local.cameras.back().root = root;
    local.minutes.push_back(day.minutes[c]);
  }
  if (!peers::WriteRecordedStore(local, streams, error) ||
      !peers::WriteSnapshotStore(local, snapshots, error))
    return false;
  for (const peers::RecordedCamera& c : local.cameras) {
    if (!peers::WriteSearchStore(searches, c.root, c.name, error)) return false;
  }
  return true;
}

peers::RecordedSearches DemoSearches(const std::string& day) {
  // The tests' day already has the tickets of Entree and the zone lines of Bureau within the
  // demo's recorded minutes; the badges are the demo's own.
  peers::RecordedSearches s = peers::DefaultRecordedSearches(day);
  s.tillCamera = CameraLabel(kDemoTill.camera);
  for (peers::RecordedTicket& t : s.tickets) {
    t.tillCode = kDemoTill.code;
    // A ticket line as a register sends it: ended by CR LF, which the ticket window needs to
    // show it as a line.
    t.text += "\r\n";
  }
  s.zoneCamera = "Bureau";
  s.accessCamera = CameraLabel(kDemoAccess.camera);
  s.keypads.clear();
  for (int m = 0; m <= 3; ++m) {
    s.keypads.push_back({10, m, 10'000, kDemoAccess.label, "Dupont"});
    s.keypads.push_back({10, m, 40'000, kDemoAccess.label, "Martin"});
  }
  return s;
}

struct DemoServices::Camera {
  const DemoCamera* demo = nullptr;
  std::unique_ptr<peers::RtspCamera> rtsp;
  std::unique_ptr<peers::HttpCamera> http;
  int Port() const { return rtsp ? rtsp->Port() : http ? http->Port() : 0; }
};

std::string LogText(const std::string& request) {
  std::string s = request.substr(0, request.find("\r\n"));
  if (s.size() > 200) s.resize(200);
  for (char& c : s) {
    if (static_cast<unsigned char>(c) < 0x20) c = '.';
  }
  return s;
}

std::string DataFilePath(const std::string& folder, const std::string& requested) {
  std::string rest = requested;
  if (rest.rfind(".\\", 0) == 0 || rest.rfind("./", 0) == 0) rest = rest.substr(2);
  std::vector<std::string> parts;
  std::string part;
  for (std::size_t i = 0; i <= rest.size(); ++i) {
    if (i == rest.size() || rest[i] == '\\' || rest[i] == '/') {
      if (part.empty() || part == "." || part == ".." || part.find(':') != std::string::npos)
        return {};
      parts.push_back(part);
      part.clear();
    } else {
      part.push_back(rest[i]);
    }
  }
  // A program-folder file, a data file, or a picture or instruction file one level below.
  if (parts.size() > 3) return {};
  std::string path = folder;
  if (!path.empty() && path.back() != '/') path += '/';
  for (std::size_t i = 0; i < parts.size(); ++i) path += (i ? "/" : "") + parts[i];
  return path;
}

DemoServices::DemoServices() = default;

DemoServices::~DemoServices() {
  stop_ = true;
  recorder_.reset();  // no handler runs once it is gone
  playback_.reset();
  if (configThread_.joinable()) configThread_.join();
  if (configFd_ >= 0) ::close(configFd_);
  cameras_.clear();
}

bool DemoServices::Start(const std::string& folder, const std::string& ffmpeg,
                         const DemoPorts& wanted, std::string& error) {
  folder_ = folder;
  const std::string cache = folder + "/demo-pictures";
  std::vector<std::pair<std::string, std::int32_t>> encodings;
  for (const DemoCamera& d : DemoCameras()) encodings.emplace_back(d.label, d.compression);
  if (!EncodeMissingPictures(ffmpeg, cache, encodings, error)) return false;
  for (const DemoCamera& d : DemoCameras()) {
    CameraPictures p;
    if (!ReadCameraPictures(cache, d.label, d.compression, p, error)) return false;
    pictures_[d.label] = std::move(p);
  }

  const auto wantedCamera = [&](std::int32_t id) {
    const auto it = wanted.cameras.find(id);
    return it == wanted.cameras.end() ? 0 : it->second;
  };
  for (const DemoCamera& d : DemoCameras()) {
    const CameraPictures& p = pictures_[d.label];
    auto camera = std::make_unique<Camera>();
    camera->demo = &d;
    bool started = false;
    if (d.transport == Transport::Rtsp) {
      peers::RtspCameraOptions o;
      o.port = wantedCamera(d.id);
      o.h264.assign(p.h264.begin(), p.h264.end());
      o.frameIntervalMs = 1000 / kFramesPerSecondH264;
      camera->rtsp = std::make_unique<peers::RtspCamera>(o);
      started = camera->rtsp->Start();
    } else {
      peers::HttpCameraOptions o;
      o.port = wantedCamera(d.id);
      if (d.compression == 2) {
        o.rawPaths["/video.h264"] = AsBytes(p.units);
        o.rawLoop = true;
        o.frameIntervalMs = 1000 / kFramesPerSecondH264;
      } else {
        for (const std::string& j : p.jpegs) o.jpegs.emplace_back(j.begin(), j.end());
        o.frameIntervalMs = 1000 / kFramesPerSecondMjpeg;
      }
      if (d.transport == Transport::HttpCookie) {
        o.setCookie = std::string(kCookie) + "; path=/";
        o.cookieValue = kCookie;
      }
      camera->http = std::make_unique<peers::HttpCamera>(o);
      started = camera->http->Start();
    }
    if (!started) {
      error = std::string("the camera ") + d.label + " cannot listen on 127.0.0.1";
      return false;
    }
    cameras_.push_back(std::move(camera));
  }

  // A recorded day, yesterday, for playback: a few minutes of three cameras.
  const std::map<std::string, std::string> roots = CameraRoots(folder);
  std::time_t t = std::time(nullptr) - 24 * 3600;
  std::tm jour{};
  ::localtime_r(&t, &jour);
  char texte[16];
  std::strftime(texte, sizeof texte, "%d-%m-%Y", &jour);
  peers::RecordedDay day;
  day.day = texte;
  auto camera = [&](const char* label, int codec, int fps) {
    const auto root = roots.find(label);
    if (root == roots.end() || root->second.empty()) return -1;
    day.cameras.push_back({label, root->second, codec, fps});
    day.minutes.emplace_back();
    return static_cast<int>(day.cameras.size()) - 1;
  };
  if (int c = camera("Entree", 2, 10); c >= 0) {
    for (int m = 0; m <= 4; ++m) day.minutes[c].push_back({10, m, m == 2, false, true, true});
  }
  if (int c = camera("Bureau", 1, 5); c >= 0) {
    for (int m = 0; m <= 3; ++m) day.minutes[c].push_back({10, m, false, m == 3, false, false});
  }
  if (int c = camera("Parking", 2, 10); c >= 0) {
    for (int m = 30; m <= 31; ++m) day.minutes[c].push_back({14, m, false, false, true, true});
  }
  std::map<std::string, peers::RecordedStream> streams;
  if (!peers::MakeRecordedStreams(ffmpeg, cache, day, streams, error)) return false;
  std::vector<peers::RecordedSnapshot> snapshots;
  if (!peers::MakeEventSnapshots(ffmpeg, cache, day, streams, snapshots, error)) return false;
  // The recorder runs on this machine: a viewer here reads that day from the disk.
  if (!WriteLocalStore(folder, day, streams, snapshots, DemoSearches(day.day), error)) return false;

  // The recorder, once everything it serves is ready (a viewer left running connects again at
  // once).
  recorder_ = std::make_unique<peers::RecorderPeer>(wanted.recorder);
  if (recorder_->Port() <= 0) {
    error = "the recorder cannot listen on 127.0.0.1";
    return false;
  }
  // Sound and slow-link streams are not part of the demo: those connections only get
  // keep-alives.
  peers::RecorderLive silent;
  silent.keepAlivesOnly = true;
  silent.keepAliveIntervalMs = 1000;
  recorder_->SetLive(silent);
  recorder_->SetHandler(
      "XNC", [this](peers::RecorderConnection& c, const std::string& r) { ServeLive(c, r); });
  // The configuration download: the recorder's data are the installation's own files.
  recorder_->SetHandler(
      "MAGNETO;FIC_INFO",
      [this](peers::RecorderConnection& c, const std::string& r) { ServeDataFile(c, r, true); });
  recorder_->SetHandler(
      "MAGNETO;FICHIER",
      [this](peers::RecorderConnection& c, const std::string& r) { ServeDataFile(c, r, false); });

  playback_ = std::make_unique<peers::RecorderPlayback>(*recorder_, day, std::move(streams));
  // The event searches' thumbnails and detection seconds, over the recorded day's files.
  snapshots_ = std::make_unique<peers::RecorderSnapshots>(*recorder_, day, std::move(snapshots));
  // The ticket, badge and zone searches of that day, and the minute files they come from.
  std::map<std::string, std::string> recordedRoots;
  for (const peers::RecordedCamera& c : day.cameras) recordedRoots[c.name] = c.root;
  searches_ = std::make_unique<peers::RecorderSearch>(*recorder_, DemoSearches(day.day),
                                                      std::move(recordedRoots));

  configFd_ = BindDatagrams(wanted.configuration, &configPort_);
  if (configFd_ < 0) {
    error = "the recorder's configuration port cannot be opened on 127.0.0.1";
    return false;
  }

  if (Ports() != RecordedPorts(folder) && !WritePorts(folder, Ports(), error)) return false;
  // The pan-tilt-zoom commands, on the records with the ports just written.
  ptz_ = std::make_unique<DemoPtz>(folder);
  if (!ptz_->Load()) {
    error = "the camera records of " + folder + " cannot be read";
    return false;
  }
  for (const char* keyword : kPtzKeywords) {
    recorder_->SetHandler(
        keyword, [this](peers::RecorderConnection&, const std::string& r) { ptz_->Handle(r); });
  }
  configThread_ = std::thread([this] { ListenConfiguration(); });
  return true;
}

DemoPorts DemoServices::Ports() const {
  DemoPorts p;
  p.recorder = recorder_ ? recorder_->Port() : 0;
  p.configuration = configPort_;
  for (const auto& c : cameras_) p.cameras[c->demo->id] = c->Port();
  return p;
}

void DemoServices::ServeLive(peers::RecorderConnection& c, const std::string& request) {
  const auto it = pictures_.find(RequestField(request, 1));
  if (it == pictures_.end()) {
    // A camera the recorder does not know: the stream stays silent but alive.
    while (!c.Stopping() && !c.ViewerClosed(0) && c.Send("BIDON")) c.Pause(1000);
    return;
  }
  const CameraPictures& p = it->second;
  const bool h264 = !p.units.empty();
  const std::vector<std::string>& items = h264 ? p.units : p.jpegs;
  const int interval = 1000 / (h264 ? kFramesPerSecondH264 : kFramesPerSecondMjpeg);
  // Every connection starts at the first key picture, with its parameter sets.
  for (std::size_t i = 0; !c.Stopping(); i = (i + 1) % items.size()) {
    if (!c.Send(items[i])) return;
    c.Pause(interval);
    if (c.ViewerClosed(0)) return;
  }
}

void DemoServices::ServeDataFile(peers::RecorderConnection& c, const std::string& request,
                                 bool header) {
  const std::string path = DataFilePath(folder_, RequestField(request, 2));
  std::string bytes;
  const bool found = !path.empty() && ReadFile(path, bytes);
  if (header) {
    // Frame count and duration mean nothing for a data file; the length is what counts.
    c.Send(Le32(0) + Le32(0) + Le32(found ? static_cast<std::uint32_t>(bytes.size()) : 0));
  } else {
    c.Send((found ? bytes : std::string()) + kEndMarker);
  }
  // Let the viewer close first, so that the reply is never cut by a reset.
  c.ViewerClosed(200);
}

void DemoServices::ListenConfiguration() {
  while (!stop_) {
    pollfd p{configFd_, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    char b[2048];
    const ssize_t n = ::recv(configFd_, b, sizeof b, 0);
    if (n <= 0) continue;
    {
      std::lock_guard<std::mutex> lock(datagramsMutex_);
      datagrams_.emplace_back(b, static_cast<std::size_t>(n));
    }
    // The settings program saved the configuration ("Reload"): the cameras may have changed.
    ptz_->Load();
  }
}

void DemoServices::LogNewRequests(std::FILE* out) {
  // Each text once per source: a picture pull repeats its request ten times a second, and
  // the recorder files requests in the order their connections were accepted, so a late one
  // may land before others.
  auto log = [&](const std::string& source, const std::vector<std::string>& requests) {
    std::set<std::string>& done = logged_[source];
    for (const std::string& r : requests) {
      const std::string text = LogText(r);
      if (done.insert(text).second) std::fprintf(out, "[%s] %s\n", source.c_str(), text.c_str());
    }
  };
  if (recorder_) log("recorder", recorder_->Requests());
  {
    std::vector<std::string> datagrams;
    {
      std::lock_guard<std::mutex> lock(datagramsMutex_);
      datagrams = datagrams_;
    }
    log("recorder udp", datagrams);
  }
  for (const auto& c : cameras_) {
    std::vector<std::string> texts;
    if (c->rtsp) {
      for (const auto& r : c->rtsp->Requests()) texts.push_back(r.raw);
    } else {
      for (const auto& r : c->http->Requests()) texts.push_back(r.raw);
    }
    log(std::string("camera ") + c->demo->label, texts);
  }
  std::fflush(out);
}

}  // namespace demo
