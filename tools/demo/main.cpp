// kp9_demo_peers: the demo installation's simulated recording service and cameras.
//
//   kp9_demo_peers --prepare FOLDER
//       writes the demo's recorder and camera records into FOLDER/DONNEES when it holds no
//       camera yet (the catalogue FOLDER/DEVICES/modeles.lst must be in place);
//   kp9_demo_peers --serve FOLDER [--ffmpeg PROGRAM]
//       starts the recorder and the cameras on 127.0.0.1, writes the ports they listen on
//       into the records (when they changed) and into FOLDER/kp9_demo_peers.ports, its first
//       line "pid=" and the process id, once everything listens; the file stays after the
//       end, and the next start takes the same ports again (those that another program took
//       meanwhile excepted),
//       logs every new request on the standard output, and ends on SIGTERM, SIGINT or SIGHUP,
//       or once the program that started it has ended and no program of the suite started
//       from FOLDER runs any more (the viewer's settings and history buttons start programs
//       that outlive it).
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "tools/demo/demo_programs.h"
#include "tools/demo/demo_services.h"
#include "tools/demo/demo_site.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: kp9_demo_peers --prepare FOLDER\n"
               "       kp9_demo_peers --serve FOLDER [--ffmpeg PROGRAM]\n");
  return 2;
}

bool WritePortsFile(const std::string& path, const demo::DemoPorts& ports) {
  const std::string work = path + ".tmp";
  {
    std::ofstream out(work, std::ios::binary | std::ios::trunc);
    out << "pid=" << ::getpid() << "\n";
    out << "recorder=" << ports.recorder << "\n";
    out << "configuration=" << ports.configuration << "\n";
    for (const demo::DemoCamera& d : demo::DemoCameras()) {
      const auto it = ports.cameras.find(d.id);
      if (it != ports.cameras.end())
        out << "camera " << d.id << " " << d.label << "=" << it->second << "\n";
    }
    if (!out) return false;
  }
  // Whoever waits for the file sees it whole.
  return std::rename(work.c_str(), path.c_str()) == 0;
}

// The ports of the file an earlier start wrote (none when there is no such file).
demo::DemoPorts ReadPortsFile(const std::string& path) {
  demo::DemoPorts ports;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t equals = line.rfind('=');
    if (equals == std::string::npos) continue;
    const int port = std::atoi(line.c_str() + equals + 1);
    int id = 0;
    if (line.rfind("recorder=", 0) == 0) {
      ports.recorder = port;
    } else if (line.rfind("configuration=", 0) == 0) {
      ports.configuration = port;
    } else if (std::sscanf(line.c_str(), "camera %d ", &id) == 1) {
      ports.cameras[id] = port;
    }
  }
  return ports;
}

int Serve(const std::string& folder, const std::string& ffmpeg) {
  const pid_t parent = ::getppid();
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGTERM);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGHUP);
  // Blocked before any thread starts, so that only the main loop takes them.
  ::pthread_sigmask(SIG_BLOCK, &stops, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
  if (::getppid() != parent) return 0;

  demo::DemoServices services;
  std::string error;
  const std::string portsFile = folder + "/kp9_demo_peers.ports";
  if (!services.Start(folder, ffmpeg, ReadPortsFile(portsFile), error)) {
    std::fprintf(stderr, "kp9_demo_peers: %s\n", error.c_str());
    return 1;
  }
  if (!WritePortsFile(portsFile, services.Ports())) {
    std::fprintf(stderr, "kp9_demo_peers: %s cannot be written\n", portsFile.c_str());
    return 1;
  }
  const demo::DemoPorts ports = services.Ports();
  std::printf("kp9_demo_peers: recorder on 127.0.0.1:%d, %zu cameras, ready\n", ports.recorder,
              ports.cameras.size());
  std::fflush(stdout);

  // The program that started it is gone once this process has another parent (the
  // system's, even when that program was killed); from then on the programs of the suite
  // that run from the folder keep it up.
  const timespec period{0, 250'000'000};
  while (::getppid() == parent || demo::SuiteProgramRuns(folder)) {
    const int signal = ::sigtimedwait(&stops, nullptr, &period);
    if (signal > 0) break;
    services.LogNewRequests(stdout);
  }
  services.LogNewRequests(stdout);
  std::printf("kp9_demo_peers: stopped\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string mode = argv[1];
  std::string folder = argv[2];
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (mode == "--prepare" && argc == 3) {
    std::string error;
    if (!demo::WriteDemoRecords(folder, error)) {
      std::fprintf(stderr, "kp9_demo_peers: %s\n", error.c_str());
      return 1;
    }
    return 0;
  }
  if (mode == "--serve") {
    std::string ffmpeg = "ffmpeg";
    for (int i = 3; i < argc; ++i) {
      if (std::strcmp(argv[i], "--ffmpeg") == 0 && i + 1 < argc) {
        ffmpeg = argv[++i];
      } else {
        return Usage();
      }
    }
    return Serve(folder, ffmpeg);
  }
  return Usage();
}
