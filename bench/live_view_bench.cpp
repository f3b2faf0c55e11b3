// Live display of the built viewer at full rate.
//
// The built Redirorurazur runs, as an operator starts it, against a simulated recorder on
// 127.0.0.1 serving N cameras of 1280 x 960 H.264 at 25 pictures per second (one stream made
// once with libx264 and kept in a cache file), on a virtual X screen of its own (Xvfb; Qt's
// offscreen platform when Xvfb is missing). For N = 1, 4, 9 and 16 tiles, each for 20 s:
//   - pictures shown per tile per second: the viewer's own count of the live pictures each
//     tile painted, which it writes once a second to its general log with DEBUG;
//   - the viewer's processor time against the time of N plain single-thread decodings of the
//     same stream (libavcodec, then the conversion to the packed BGR rows of a decoded
//     picture) run side by side, each fed at the camera's pace, measured in this run on this
//     machine after the viewer's (the reference of the targets: the decoding the tiles need,
//     under the same conditions, without the viewer); also against N times one decoder's
//     best pass back to back, which a live decoder, asleep between pictures, never reaches;
//   - its memory (resident set at the end, and its peak).
// Also the processor time of the viewer with nothing connected, and, on request, a soak run
// of 16 cameras over several minutes in which one camera drops and comes back every minute,
// with the resident set sampled every 10 s.
//
// The viewer reads the machine's real processor figures; the machine's load is printed with
// the figures.
//
// With --accelerated the same runs use the accelerated display (ModeAccelere); --perf FILE
// records the viewer with perf, with call chains, during each measured window (FILE.N for N
// tiles; --perf-args 'WORDS' adds words to the perf call, e.g. '-e page-faults --call-graph
// dwarf').
//
// With --playback, the same tiles play instead a recorded minute of each camera (the same
// stream, 60 s at 25 pictures per second) from the simulated recorder at speed 1: the test
// driver preloaded into the viewer presses "Magneto", the hour 10 and Play, as an operator
// would; the figures are those of the live runs.
//
// Usage: live_view_bench [--seconds S] [--counts 1,4,9,16] [--idle S] [--soak MINUTES]
//                        [--drop EVERY,FOR] [--wrap 'COMMAND WORDS']
//                        [--viewer PATH] [--cache DIR] [--offscreen] [--keep DIR]
//                        [--accelerated] [--perf FILE] [--perf-args 'WORDS'] [--playback]
//                        [--profile]
// (--profile: each run also lists its wake-ups and processor time by thread kind and its
// busiest threads)
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_streams.h"
#include "platform/paths/paths.h"
#include "platform/text/format.h"
#include "recorder_peer.h"
#include "recorder_playback.h"
#include "settings/common/folders.h"
#include "settings/common/records/camera.h"
#include "settings/common/records/channels.h"
#include "settings/common/records/recorder.h"

extern "C" {
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

extern char** environ;

namespace {

using Horloge = std::chrono::steady_clock;
using plat::text::CopyField;
using plat::text::Format;

constexpr int kImagesParSeconde = 25;
constexpr int kImagesFlux = 250;  // 10 s, a key picture every 25
constexpr int kTailleMaxImage = 15'728'694;

// ---- Small helpers ------------------------------------------------------------------------

double Maintenant() {
  return std::chrono::duration<double>(Horloge::now().time_since_epoch()).count();
}

void Dort(double secondes) {
  std::this_thread::sleep_for(std::chrono::duration<double>(secondes));
}

bool Ecrit(const std::string& chemin, const std::string& contenu) {
  std::ofstream f(chemin, std::ios::binary | std::ios::trunc);
  f << contenu;
  return static_cast<bool>(f);
}

std::string Lit(const std::string& chemin) {
  std::ifstream f(chemin, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

std::string Charge() {
  std::string l = Lit("/proc/loadavg");
  const std::size_t p = l.find(' ', l.find(' ', l.find(' ') + 1) + 1);
  return p == std::string::npos ? l : l.substr(0, p);
}

// Processor time of a process, in seconds (user + system, its threads together).
double TempsProcessus(pid_t pid) {
  const std::string s = Lit(Format("/proc/%d/stat", static_cast<int>(pid)));
  const std::size_t p = s.rfind(')');
  if (p == std::string::npos) return -1;
  std::istringstream in(s.substr(p + 2));
  std::string champ;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && in >> champ; ++i) {
    if (i == 14) utime = std::strtoull(champ.c_str(), nullptr, 10);
    if (i == 15) stime = std::strtoull(champ.c_str(), nullptr, 10);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// "VmRSS" or "VmHWM" of a process, in MB.
double Memoire(pid_t pid, const char* cle) {
  std::istringstream in(Lit(Format("/proc/%d/status", static_cast<int>(pid))));
  std::string ligne;
  while (std::getline(in, ligne)) {
    if (ligne.rfind(cle, 0) == 0) return std::atof(ligne.c_str() + std::strlen(cle) + 1) / 1024.0;
  }
  return -1;
}

// Per thread: processor ticks and voluntary context switches (wake-ups).
using Fils_t = std::map<int, std::pair<long long, long long>>;

Fils_t Fils(pid_t pid) {
  Fils_t fils;
  const std::string dossier = Format("/proc/%d/task", static_cast<int>(pid));
  FILE* ls = popen(("ls " + dossier).c_str(), "r");
  if (ls == nullptr) return fils;
  char nom[64];
  while (std::fscanf(ls, "%63s", nom) == 1) {
    const int tid = std::atoi(nom);
    const std::string stat = Lit(dossier + "/" + nom + "/stat");
    const std::size_t p = stat.rfind(')');
    if (p == std::string::npos) continue;
    std::istringstream in(stat.substr(p + 2));
    std::string champ;
    long long ticks = 0;
    for (int i = 3; i <= 15 && in >> champ; ++i)
      if (i == 14 || i == 15) ticks += std::atoll(champ.c_str());
    std::istringstream st(Lit(dossier + "/" + nom + "/status"));
    std::string ligne;
    long long reveils = 0;
    while (std::getline(st, ligne))
      if (ligne.rfind("voluntary_ctxt_switches:", 0) == 0) reveils = std::atoll(ligne.c_str() + 24);
    fils[tid] = {ticks, reveils};
  }
  pclose(ls);
  return fils;
}

// Wake-ups and processor time of a window (two Fils snapshots, duree seconds apart) by thread
// kind (the name each thread carries), then the busiest threads one by one.
void Profil(pid_t pid, const Fils_t& filsA, const Fils_t& filsB, double duree) {
  std::vector<std::pair<long long, int>> parFil;
  for (const auto& [tid, b] : filsB) {
    const auto a = filsA.find(tid);
    if (a != filsA.end()) parFil.push_back({b.second - a->second.second, tid});
  }
  struct Genre {
    int fils = 0;
    long long reveils = 0, ticks = 0;
  };
  std::map<std::string, Genre> parNom;
  std::map<int, std::string> noms;
  const double ticksParSeconde = static_cast<double>(sysconf(_SC_CLK_TCK));
  for (const auto& [reveilsFil, tid] : parFil) {
    std::string nom = Lit(Format("/proc/%d/task/%d/comm", static_cast<int>(pid), tid));
    while (!nom.empty() && (nom.back() == '\n' || nom.back() == ' ')) nom.pop_back();
    noms[tid] = nom;
    Genre& g = parNom[nom];
    g.fils += 1;
    g.reveils += reveilsFil;
    g.ticks += filsB.at(tid).first - filsA.at(tid).first;
  }
  std::vector<std::pair<long long, std::string>> tri;
  for (const auto& [nom, g] : parNom) tri.push_back({g.reveils, nom});
  std::sort(tri.rbegin(), tri.rend());
  std::printf("  %-16s %7s %12s %14s %8s\n", "thread kind", "threads", "wake-ups/s",
              "per thread/s", "cores");
  for (const auto& [n, nom] : tri) {
    const Genre& g = parNom[nom];
    std::printf("  %-16s %7d %12.1f %14.1f %8.4f\n", nom.c_str(), g.fils, n / duree,
                n / duree / g.fils, g.ticks / ticksParSeconde / duree);
  }
  std::sort(parFil.rbegin(), parFil.rend());
  for (std::size_t i = 0; i < parFil.size() && i < 12; ++i) {
    const auto& b = filsB.at(parFil[i].second);
    const auto& a = filsA.at(parFil[i].second);
    std::printf("  thread %d (%s): %lld wake-ups, %lld ticks\n", parFil[i].second,
                noms[parFil[i].second].c_str(), parFil[i].first, b.first - a.first);
  }
}

// Processor seconds of the threads of the software OpenGL rasterizer (Mesa's llvmpipe
// threads) in a process; what a graphics processor would take over, with the drawing calls
// of the main thread (not counted here: see perf).
double TempsRendu(pid_t pid) {
  double t = 0;
  const std::string dossier = Format("/proc/%d/task", static_cast<int>(pid));
  for (const auto& [tid, f] : Fils(pid)) {
    if (Lit(Format("%s/%d/comm", dossier.c_str(), tid)).rfind("llvmpipe", 0) == 0)
      t += static_cast<double>(f.first);
  }
  return t / static_cast<double>(sysconf(_SC_CLK_TCK));
}

int NbThreads(pid_t pid) {
  std::istringstream in(Lit(Format("/proc/%d/status", static_cast<int>(pid))));
  std::string ligne;
  while (std::getline(in, ligne))
    if (ligne.rfind("Threads:", 0) == 0) return std::atoi(ligne.c_str() + 8);
  return 0;
}

double TempsFil() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A child process with its own environment and folder.
class Processus {
 public:
  bool Lance(const std::vector<std::string>& arguments, const std::vector<std::string>& ajouts,
             const std::string& dossier, const std::string& sortie) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
    for (const std::string& a : ajouts) {
      const std::string cle = a.substr(0, a.find('=') + 1);
      env.erase(std::remove_if(env.begin(), env.end(),
                               [&](const std::string& x) { return x.rfind(cle, 0) == 0; }),
                env.end());
      env.push_back(a);
    }
    std::vector<char*> argv, envp;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!dossier.empty()) posix_spawn_file_actions_addchdir_np(&actions, dossier.c_str());
    const std::string journal = sortie.empty() ? "/dev/null" : sortie;
    posix_spawn_file_actions_addopen(&actions, 1, journal.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const int r = posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (r != 0) pid_ = -1;
    return pid_ > 0;
  }
  bool EnVie() {
    if (pid_ <= 0) return false;
    int statut = 0;
    const pid_t r = waitpid(pid_, &statut, WNOHANG);
    if (r == pid_) {
      pid_ = -1;
      statut_ = statut;
      finie_ = true;
      return false;
    }
    return true;
  }
  // How a process that ended by itself ended, as waitpid told it; empty while it runs or
  // after it was stopped here.
  std::string Fin() const {
    if (!finie_ || arrete_) return {};
    if (WIFSIGNALED(statut_))
      return Format("killed by signal %d (%s)%s", WTERMSIG(statut_), strsignal(WTERMSIG(statut_)),
                    WCOREDUMP(statut_) ? ", core dumped" : "");
    if (WIFEXITED(statut_)) return Format("exited with status %d", WEXITSTATUS(statut_));
    return Format("ended, wait status 0x%x", statut_);
  }
  void Arrete() {
    if (!EnVie()) return;  // not started, or ended by itself: its status is kept
    arrete_ = true;
    kill(pid_, SIGTERM);
    for (int i = 0; i < 100 && EnVie(); ++i) Dort(0.05);
    if (EnVie()) {
      kill(pid_, SIGKILL);
      int statut = 0;
      waitpid(pid_, &statut, 0);
    }
    pid_ = -1;
  }
  pid_t Pid() const { return pid_; }
  ~Processus() { Arrete(); }

 private:
  pid_t pid_ = -1;
  int statut_ = 0;
  bool finie_ = false;
  bool arrete_ = false;  // stopped here
};

// ---- The stream ---------------------------------------------------------------------------

// The access units of the cached stream (Annex B, parameter sets before each key picture).
struct FluxCamera {
  bench::Flux flux;
  std::vector<std::string> images;
};

bool LitCache(const std::string& chemin, FluxCamera& f) {
  const std::string octets = Lit(chemin);
  std::size_t p = 0;
  while (p + 4 <= octets.size()) {
    std::uint32_t n = 0;
    std::memcpy(&n, octets.data() + p, 4);
    p += 4;
    if (p + n > octets.size()) return false;
    f.flux.debuts.push_back(f.flux.octets.size());
    f.flux.octets.insert(f.flux.octets.end(), octets.begin() + static_cast<std::ptrdiff_t>(p),
                         octets.begin() + static_cast<std::ptrdiff_t>(p + n));
    f.images.push_back(octets.substr(p, n));
    p += n;
  }
  return !f.images.empty();
}

bool PrepareFlux(const std::string& cache, FluxCamera& f) {
  if (LitCache(cache, f)) return true;
  std::printf("Encoding the camera stream once (libx264, %d pictures of %d x %d)...\n",
              kImagesFlux, bench::kLargeur, bench::kHauteur);
  std::fflush(stdout);
  bench::Flux h264 = bench::Encode("H.264", "libx264", kImagesFlux, [](AVCodecContext* c) {
    av_opt_set(c->priv_data, "preset", "veryfast", 0);
    av_opt_set(c->priv_data, "tune", "zerolatency", 0);
    av_opt_set(c->priv_data, "profile", "main", 0);
    av_opt_set(c->priv_data, "x264-params", "bframes=0:scenecut=0:threads=1:repeat-headers=1", 0);
    // As a camera's encoder: a constant rate whose buffer bounds every picture (key pictures
    // of at most about 200 kB).
    c->rc_max_rate = 4'000'000;
    c->rc_buffer_size = 1'600'000;
  });
  if (h264.octets.empty()) return false;
  std::string fichier;
  for (std::size_t i = 0; i < h264.debuts.size(); ++i) {
    const std::size_t fin = i + 1 < h264.debuts.size() ? h264.debuts[i + 1] : h264.octets.size();
    const std::uint32_t n = static_cast<std::uint32_t>(fin - h264.debuts[i]);
    fichier.append(reinterpret_cast<const char*>(&n), 4);
    fichier.append(reinterpret_cast<const char*>(h264.octets.data() + h264.debuts[i]), n);
  }
  Ecrit(cache, fichier);
  return LitCache(cache, f);
}

// Processor seconds per picture of plain decoding, with and without the conversion to the
// decoded picture's rows: the best of three passes over the stream.
void MesurePlain(const FluxCamera& f, double& avecConversion, double& decodageSeul) {
  std::vector<std::uint8_t> sortie(kTailleMaxImage);
  avecConversion = decodageSeul = 1e9;
  bench::EtatPlain etat{AV_CODEC_ID_H264, {}, nullptr, nullptr, nullptr};
  for (int tour = 0; tour < 6; ++tour) {
    const bool conversion = tour % 2 == 0;
    bench::OuvrePlain(etat, f.flux);
    const double debut = TempsFil();
    const int images = bench::Plain(f.flux, conversion ? sortie.data() : nullptr, &etat);
    const double duree = TempsFil() - debut;
    bench::FermePlain(etat);
    if (images <= 0) continue;
    double& meilleur = conversion ? avecConversion : decodageSeul;
    meilleur = std::min(meilleur, duree / images);
  }
  for (AVPacket*& p : etat.paquets) av_packet_free(&p);
}

// Processor seconds per picture of plain decoding fed at the camera's pace (25 pictures a
// second, the thread asleep between pictures, as any live decoder is), with or without the
// conversion: one pass over the stream (10 s) by each of `decodeurs` decoders side by side,
// their starts spread over one picture's interval; the mean of the decoders.
double MesureAuRythme(const FluxCamera& f, bool conversion, int decodeurs) {
  std::vector<double> parImage(static_cast<std::size_t>(decodeurs), 0);
  std::vector<std::thread> fils;
  for (int k = 0; k < decodeurs; ++k) {
    fils.emplace_back([&f, conversion, decodeurs, k, &parImage] {
      std::vector<std::uint8_t> sortie(conversion ? kTailleMaxImage : 0);
      bench::EtatPlain etat{AV_CODEC_ID_H264, {}, nullptr, nullptr, nullptr};
      bench::OuvrePlain(etat, f.flux);
      Dort(static_cast<double>(k) / kImagesParSeconde / decodeurs);
      const double debut = TempsFil();
      const int images = bench::PlainAuRythme(f.flux, conversion ? sortie.data() : nullptr,
                                              &etat, 1.0 / kImagesParSeconde);
      const double duree = TempsFil() - debut;
      bench::FermePlain(etat);
      for (AVPacket*& p : etat.paquets) av_packet_free(&p);
      if (images > 0) parImage[static_cast<std::size_t>(k)] = duree / images;
    });
  }
  for (std::thread& t : fils) t.join();
  double somme = 0;
  for (double x : parImage) somme += x;
  return somme / decodeurs;
}

// ---- The simulated recorder -----------------------------------------------------------------

struct Cameras {
  int nombre = 0;
  const FluxCamera* flux = nullptr;
  // A camera whose stream is down sends nothing until the time given (steady seconds).
  std::mutex mutex;
  std::map<int, double> coupees;
  std::atomic<int> connexions[16] = {};

  bool Coupee(int k) {
    std::lock_guard<std::mutex> v(mutex);
    const auto it = coupees.find(k);
    return it != coupees.end() && Maintenant() < it->second;
  }
};

std::string NomCamera(int k) {
  return Format("Cam%02d", k + 1);
}

std::string RacineCamera(int k) {
  return "D:\\rec\\" + NomCamera(k);
}

void ServeLive(Cameras& cameras, peers::RecorderConnection& c, const std::string& requete) {
  const std::size_t a = requete.find(';') + 1;
  const std::string nom = requete.substr(a, requete.find(';', a) - a);
  int k = -1;
  for (int i = 0; i < cameras.nombre; ++i)
    if (NomCamera(i) == nom) k = i;
  if (k < 0) return;
  ++cameras.connexions[k];
  const std::vector<std::string>& images = cameras.flux->images;
  // Each camera starts at its own key picture, paced at 25 pictures a second on an absolute
  // schedule; a camera that is down sends nothing, and starts again from a key picture.
  std::size_t i = static_cast<std::size_t>(k % 10) * 25 % images.size();
  auto prochaine = Horloge::now();
  bool coupee = false;
  while (!c.Stopping()) {
    if (cameras.Coupee(k)) {
      coupee = true;
      c.Pause(100);
      if (c.ViewerClosed(0)) return;
      prochaine = Horloge::now();
      continue;
    }
    if (coupee) {
      coupee = false;
      i = (i + 24) / 25 * 25 % images.size();
    }
    if (!c.Send(images[i])) return;
    i = (i + 1) % images.size();
    prochaine += std::chrono::microseconds(1'000'000 / kImagesParSeconde);
    const auto attente = prochaine - Horloge::now();
    if (attente > std::chrono::milliseconds(0))
      c.Pause(static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(attente).count()));
  }
}

// ---- The installation -------------------------------------------------------------------------

// The installation step of the accelerated display: kp9_regsvr records the push source and
// the decoder filters in the folder's class registry.
bool EnregistreFiltres(const std::string& dossier, std::string& erreur) {
  Processus regsvr;
  if (!regsvr.Lance({KP_BENCH_REGSVR, KP_BENCH_PUSH_MODULE, KP_BENCH_FILTRES_MODULE},
                    {"KP9_COM_REGISTRY=" + dossier + "/com-classes.ini"}, dossier, "")) {
    erreur = "kp9_regsvr cannot be started";
    return false;
  }
  for (int i = 0; i < 200 && regsvr.EnVie(); ++i) Dort(0.05);
  if (Lit(dossier + "/com-classes.ini").empty()) {
    erreur = "the filter modules are not registered";
    return false;
  }
  return true;
}

// Layout code of a tile count: 1 tile 5, 4 tiles 2, 9 tiles 1, 16 tiles 0.
int CodeMosaique(int tuiles) {
  switch (tuiles) {
    case 1:
      return 5;
    case 4:
      return 2;
    case 9:
      return 1;
    default:
      return 0;
  }
}

// A UDP port no one listens on now, picked by the system.
int PortUdpLibre() {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  socklen_t len = sizeof a;
  int port = 0;
  if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  if (fd >= 0) ::close(fd);
  return port;
}

bool PrepareInstallation(const std::string& dossier, int nbCameras, int tuiles, int portVideo,
                         bool accelere, std::string& erreur) {
  for (const char* d : {"", "DONNEES", "DONNEES/MESSAGES", "DONNEES/PLANS", "DONNEES/CONSIGNES",
                        "DONNEES/BOUTONS", "DEVICES", "langue", "Documents"}) {
    plat::paths::CreateDir(dossier + "/" + d);
  }
  RepExe = dossier + "/";
  RepDonnees = RepExe + "DONNEES";
  RepDevices = RepExe + "DEVICES";
  plat::paths::SetProgramFile(RepExe + "live_view_bench");
  if (!ChargeParametresEnregistreurs() || !ChargeParametresCameras()) {
    erreur = "the record files cannot be read";
    return false;
  }
  TParamEnregistreur& enregistreur = ParamEnregistreurs[0];
  CopyField(enregistreur.AdresseIp, "127.0.0.1");
  CopyField(enregistreur.Libelle, "Banc", 20);
  enregistreur.RedistVideoPort = portVideo;
  enregistreur.AccesAnonyme = 1;
  // The viewer uploads its configuration and closes on a "RELOAD" datagram from this machine
  // on the recorder's configuration port. Every settings program that closes sends one to
  // 127.0.0.1 on that port (8000 by default), so on a machine where others run the suite a
  // viewer on the default port ends at the first one: the benchmark's viewer listens on a
  // port of its own.
  const int portConfig = PortUdpLibre();
  if (portConfig <= 0) {
    erreur = "no free UDP port for the configuration listener";
    return false;
  }
  enregistreur.AlarmeConfigPort = portConfig;
  for (int k = 0; k < nbCameras; ++k) {
    const int index = NbCameras;
    InitNouvelleCamera(index);
    ++NbCameras;
    TParamCamera& c = ParamCameras[index];
    CopyField(c.Libelle, NomCamera(k), 20);
    CopyField(c.RepStockage, RacineCamera(k));
    c.Compression = 2;
    CopyField(c.AdresseIp, "127.0.0.1");
  }
  TriCameras();
  if (!SauveParametresEnregistreurs() || !SauveParametresCameras()) {
    erreur = "the record files cannot be written";
    return false;
  }
  // Picture display without DirectX (or with it, its push source and filter modules
  // registered by the installation step), local network, the operator's saved screen: the
  // tiles with the first cameras (none for the idle run), auto-fill off.
  Ecrit(dossier + "/kp9_directx.ini", accelere ? "1" : "0");
  if (accelere && !EnregistreFiltres(dossier, erreur)) return false;
  Ecrit(dossier + "/DONNEES/reseau.adsl", "0");
  std::string ecran = "0\r\n1\r\n0\r\n0\r\n0\r\n20\r\n3\r\n3\r\n" +
                      std::to_string(CodeMosaique(std::max(tuiles, 1))) + "\r\n";
  for (int t = 0; t < 16; ++t) {
    ecran += t < tuiles ? Format(":%d\r\n", ParamCameras[t].IdCamera) : std::string("-1\r\n");
  }
  Ecrit(dossier + "/DONNEES/all_visu.ini", ecran);
  // The outside dispatcher the viewer starts: a stand-in that ends at once.
  Ecrit(dossier + "/Derevevuzed", "#!/bin/sh\nexit 0\n");
  chmod((dossier + "/Derevevuzed").c_str(), 0755);
  // A machine that is not busy, whatever the load of the one the benchmark runs on.
  return true;
}

// The last line of the viewer's display count: its clock in ms and each tile's count of
// pictures painted.
struct Comptes {
  long long ms = -1;
  std::vector<long long> peintes;
  std::vector<long long> decodees;
};

Comptes DerniersComptes(const std::string& dossier) {
  Comptes c;
  const std::string texte = Lit(dossier + "/Redirorurazur0.log");
  const std::string cle = "Images affichees (ms ";
  const std::size_t p = texte.rfind(cle);
  if (p == std::string::npos) return c;
  std::istringstream in(texte.substr(p + cle.size(), texte.find('\n', p) - p - cle.size()));
  std::string mot;
  in >> c.ms >> mot;  // ")", then ":"
  in >> mot;
  std::vector<long long>* cible = &c.peintes;
  while (in >> mot) {
    if (mot == "/") {
      cible = &c.decodees;
      continue;
    }
    cible->push_back(std::atoll(mot.c_str()));
  }
  return c;
}

int CompteLignes(const std::string& chemin, const char* texte) {
  const std::string t = Lit(chemin);
  int n = 0;
  for (std::size_t p = t.find(texte); p != std::string::npos; p = t.find(texte, p + 1)) ++n;
  return n;
}

// ---- One run ----------------------------------------------------------------------------------

struct Options {
  std::string viewer = KP_BENCH_VIEWER;
  std::string pilote = KP_BENCH_PILOTE;
  bool lecture = false;  // the tiles play a recorded minute instead of live pictures
  std::string xvfb = KP_BENCH_XVFB;
  std::string cache;
  std::string garde;
  int secondes = 20;
  int repos = 20;
  int soak = 0;
  int coupureChaque = 60;    // soak: camera 1 drops every this many seconds
  int coupureDuree = 20;     // for this many seconds
  std::vector<std::string> enveloppe;  // words put before the viewer's command (gdb, valgrind)
  bool offscreen = false;
  bool profil = false;
  bool accelere = false;  // the accelerated display (DirectX mode)
  std::string perf;       // perf record of the viewer during each window, into this file
  std::vector<std::string> perfMots;  // more words for perf record (--perf-args)
  std::vector<int> nombres = {1, 4, 9, 16};
};

class EcranVirtuel {
 public:
  bool Demarre(const std::string& xvfb) {
    if (access(xvfb.c_str(), X_OK) != 0) return false;
    for (int essai = 0; essai < 20; ++essai) {
      const int n = 300 + (static_cast<int>(getpid()) + essai * 37) % 600;
      const std::string socket = Format("/tmp/.X11-unix/X%d", n);
      if (access(socket.c_str(), F_OK) == 0 || access(Format("/tmp/.X%d-lock", n).c_str(), F_OK) == 0)
        continue;
      if (!x_.Lance({xvfb, Format(":%d", n), "-screen", "0", "1920x1080x24", "-nolisten", "tcp"},
                    {}, "", ""))
        return false;
      for (int i = 0; i < 200 && access(socket.c_str(), F_OK) != 0 && x_.EnVie(); ++i) Dort(0.05);
      if (access(socket.c_str(), F_OK) == 0) {
        affichage_ = Format(":%d", n);
        return true;
      }
      x_.Arrete();
    }
    return false;
  }
  const std::string& Affichage() const { return affichage_; }
  pid_t Pid() const { return x_.Pid(); }

 private:
  Processus x_;
  std::string affichage_;
};

struct Resultat {
  int tuiles = 0;
  std::vector<double> ips;  // pictures shown per second, per tile
  double coeurs = 0;        // viewer's processor time per second of wall time
  double rss = 0, pic = 0;
  int threads = 0;
  int purges = 0, delestages = 0, forcages = 0;
  double coeursRendu = 0;  // of coeurs: the software OpenGL rasterizer's threads
  bool ok = false;
  std::string erreur;
};

struct Viewer {
  std::string dossier;
  peers::RecorderPeer recorder;
  std::unique_ptr<peers::RecorderPlayback> lecture;
  int commandes = 0;  // commands given to the test driver
  EcranVirtuel ecran;
  Processus viewer;
};

bool DemarreViewer(const Options& o, Cameras& cameras, int tuiles, Viewer& v,
                   std::string& erreur) {
  // In playback mode the cameras send no live pictures: every picture counted is a recorded one.
  if (!o.lecture) {
    v.recorder.SetHandler("XNC", [&cameras](peers::RecorderConnection& c, const std::string& r) {
      ServeLive(cameras, c, r);
    });
  }
  char modele[] = "/tmp/kp9-live-bench-XXXXXX";
  if (mkdtemp(modele) == nullptr) {
    erreur = "no temporary folder";
    return false;
  }
  v.dossier = modele;
  if (!PrepareInstallation(v.dossier, cameras.nombre, tuiles, v.recorder.Port(), o.accelere,
                           erreur))
    return false;
  std::vector<std::string> env = {"KP9_INSTALL_DIR=" + v.dossier,
                                  "KP9_COM_REGISTRY=" + v.dossier + "/com-classes.ini",
                                  "KP9_BOX_LOG=" + v.dossier + "/boxes.log",
                                  "KP9_RUNTIME_DIR=" + v.dossier + "/run"};
  if (!o.offscreen && v.ecran.Demarre(o.xvfb)) {
    env.push_back("QT_QPA_PLATFORM=xcb");
    env.push_back("DISPLAY=" + v.ecran.Affichage());
  } else {
    env.push_back("QT_QPA_PLATFORM=offscreen:size=1920x1080");
  }
  if (o.lecture) {
    plat::paths::CreateDir(v.dossier + "/pilote");
    env.insert(env.end(), {"LD_PRELOAD=" + o.pilote, "KP_PILOTE_DOSSIER=" + v.dossier + "/pilote",
                           "KP_PILOTE_PROGRAMME=Redirorurazur"});
  }
  std::vector<std::string> commande = o.enveloppe;
  commande.insert(commande.end(), {o.viewer, "DIRECT", "DEBUG"});
  if (!v.viewer.Lance(commande, env, v.dossier, v.dossier + "/viewer.out")) {
    erreur = "the viewer cannot be started: " + o.viewer;
    return false;
  }
  return true;
}

// The viewer's own process: the one started, or under a wrapper (gdb, valgrind) the
// descendant that runs the viewer's program (the wrapper's pid until it has started it).
pid_t PidViewer(const Viewer& v) {
  const pid_t lance = v.viewer.Pid();
  if (lance <= 0) return lance;
  std::map<pid_t, pid_t> parents;
  std::vector<pid_t> viewers;
  FILE* ls = popen("ls /proc", "r");
  if (ls == nullptr) return lance;
  char nom[64];
  while (std::fscanf(ls, "%63s", nom) == 1) {
    const pid_t p = std::atoi(nom);
    if (p <= 0) continue;
    const std::string stat = Lit(Format("/proc/%d/stat", static_cast<int>(p)));
    const std::size_t a = stat.find('('), b = stat.rfind(')');
    if (a == std::string::npos || b == std::string::npos || b + 4 > stat.size()) continue;
    parents[p] = std::atoi(stat.c_str() + b + 4);
    if (stat.compare(a + 1, b - a - 1, "Redirorurazur") == 0) viewers.push_back(p);
  }
  pclose(ls);
  for (pid_t p : viewers) {
    for (pid_t q = p; q > 1 && parents.count(q) != 0; q = parents[q])
      if (q == lance) return p;
  }
  return lance;
}

void Nettoie(const Options& o, Viewer& v) {
  // Under a wrapper the viewer is its descendant, which must not outlive the run.
  if (const pid_t p = PidViewer(v); p > 0 && p != v.viewer.Pid()) {
    kill(p, SIGTERM);
    for (int i = 0; i < 100 && kill(p, 0) == 0 && v.viewer.EnVie(); ++i) Dort(0.05);
  }
  v.viewer.Arrete();
  const bool finDuViewer = !v.viewer.Fin().empty();
  if (!o.garde.empty()) {
    std::system(Format("rm -rf '%s' && cp -a '%s' '%s'", o.garde.c_str(), v.dossier.c_str(),
                       o.garde.c_str())
                    .c_str());
  }
  if (!finDuViewer) std::system(Format("rm -rf '%s'", v.dossier.c_str()).c_str());
}

// What the installation shows of a viewer that ended by itself: how it ended, the boxes it
// showed, the configuration upload it made (the "RELOAD" datagram's sequence), the end of its
// output. The folder is kept (the option --keep copies it elsewhere).
void DitFinViewer(Viewer& v, double apres) {
  if (v.viewer.Fin().empty()) return;  // never started, or stopped here
  std::printf("the viewer ended after %.0f s: %s\n", apres, v.viewer.Fin().c_str());
  int envois = 0, fins = 0;
  for (const std::string& r : v.recorder.Requests()) {
    envois += r.rfind("TRF_BDD;", 0) == 0;
    fins += r.rfind("FIN_TRF;", 0) == 0;
  }
  std::printf("  configuration upload to the recorder: %d files, %d end-of-transfer requests\n",
              envois, fins);
  const std::string boites = Lit(v.dossier + "/boxes.log");
  std::printf("  boxes: %s\n", boites.empty() ? "none" : boites.c_str());
  const std::string sortie = Lit(v.dossier + "/viewer.out");
  std::printf("  end of its output:\n%s\n",
              sortie.substr(sortie.size() > 3000 ? sortie.size() - 3000 : 0).c_str());
  std::printf("  installation kept in %s\n", v.dossier.c_str());
  std::fflush(stdout);
}

// Waits until every tile has painted pictures for a while (connection, key picture, the
// viewer's settling).
bool AttendImages(Viewer& v, int tuiles, double limite) {
  const double fin = Maintenant() + limite;
  while (Maintenant() < fin && v.viewer.EnVie()) {
    const Comptes c = DerniersComptes(v.dossier);
    if (static_cast<int>(c.peintes.size()) >= tuiles) {
      bool tous = true;
      for (int t = 0; t < tuiles; ++t) tous = tous && c.peintes[t] > 50;
      if (tous) return true;
    }
    Dort(0.5);
  }
  return false;
}

// ---- Playback mode ------------------------------------------------------------------------

// The recorded day of the tiles' cameras on the simulated recorder: today 10:00, each
// camera's minute the stream six times over (60 s at 25 pictures/s).
void Enregistre(const FluxCamera& flux, int tuiles, Viewer& v) {
  const std::time_t t = std::time(nullptr);
  std::tm j{};
  localtime_r(&t, &j);
  peers::RecordedDay jour;
  jour.day = Format("%02d-%02d-%04d", j.tm_mday, j.tm_mon + 1, j.tm_year + 1900);
  std::map<std::string, peers::RecordedStream> flux60;
  peers::RecordedStream minute;
  for (int fois = 0; fois < 6; ++fois)
    for (const std::string& image : flux.images) minute.bytes += image;
  minute.frames = static_cast<std::uint32_t>(6 * flux.images.size());
  for (int k = 0; k < tuiles; ++k) {
    jour.cameras.push_back({NomCamera(k), RacineCamera(k), 2, kImagesParSeconde});
    jour.minutes.push_back({{10, 0, false, false, false, false}});
    flux60[NomCamera(k)] = minute;
  }
  v.lecture = std::make_unique<peers::RecorderPlayback>(v.recorder, jour, flux60);
}

// One command of the test driver in the viewer: its answer ("ok..."), empty without one.
std::string Pilote(Viewer& v, const std::string& commande) {
  const std::string base = v.dossier + "/pilote/commande-" + std::to_string(++v.commandes);
  Ecrit(base + ".tmp", commande);
  std::rename((base + ".tmp").c_str(), base.c_str());
  const std::string reponse = v.dossier + "/pilote/reponse-" + std::to_string(v.commandes);
  for (int i = 0; i < 1200 && v.viewer.EnVie(); ++i) {
    if (access(reponse.c_str(), F_OK) == 0) {
      Dort(0.05);
      return Lit(reponse);
    }
    Dort(0.05);
  }
  return {};
}

// Waits until a window of that title shows (the driver lists "class|title" lines).
bool AttendFenetre(Viewer& v, const std::string& titre) {
  for (int essai = 0; essai < 240 && v.viewer.EnVie(); ++essai) {
    if (Pilote(v, "fenetres").find("|" + titre + "\n") != std::string::npos) return true;
    Dort(0.5);
  }
  return false;
}

// What the operator does once the viewer is up (its first connection over: the window is
// titled "Monitoring"): "Magneto", the calendar's page of several cameras, all of them, OK,
// Play (the cursor at the first recorded hour).
bool LanceLecture(Viewer& v) {
  auto clic = [&](const std::string& controle) {
    for (int essai = 0; essai < 120 && v.viewer.EnVie(); ++essai) {
      if (Pilote(v, "clic " + controle).rfind("ok", 0) == 0) return true;
      Dort(0.5);
    }
    return false;
  };
  if (!AttendFenetre(v, "Monitoring") || !clic("BoutonMagneto") ||
      !AttendFenetre(v, "Magn\xC3\xA9to") || !clic("BoutonCalendrier") ||
      !AttendFenetre(v, "S\xC3\xA9lection multiple pour magn\xC3\xA9to") || !clic("OngletBarre 1") ||
      !clic("BoutonTout") || !clic("BoutonOK")) {
    return false;
  }
  Dort(2);
  return clic("BoutonPlay");
}

Resultat Mesure(const Options& o, const FluxCamera& flux, int tuiles) {
  Resultat r;
  r.tuiles = tuiles;
  Cameras cameras;
  cameras.nombre = tuiles;
  cameras.flux = &flux;
  Viewer v;
  if (o.lecture) Enregistre(flux, tuiles, v);
  if (!DemarreViewer(o, cameras, tuiles, v, r.erreur)) {
    Nettoie(o, v);
    return r;
  }
  if (o.lecture && !LanceLecture(v)) {
    r.erreur = "the viewer's playback cannot be started (test driver " + o.pilote + ")";
    Nettoie(o, v);
    return r;
  }
  if (!AttendImages(v, tuiles, 90)) {
    r.erreur = "not every tile shows its camera (see the viewer's log)";
    if (!v.viewer.EnVie()) DitFinViewer(v, 0);
    Nettoie(o, v);
    return r;
  }
  const pid_t pid = PidViewer(v);
  // The counts are written once a second: the window spans whole lines.
  Comptes a = DerniersComptes(v.dossier);
  for (int i = 0; i < 40 && DerniersComptes(v.dossier).ms == a.ms; ++i) Dort(0.05);
  a = DerniersComptes(v.dossier);
  const double renduA = TempsRendu(pid);
  Processus perf;
  if (!o.perf.empty()) {
    std::vector<std::string> appel = {"/usr/bin/perf", "record", "-q", "-g"};
    appel.insert(appel.end(), o.perfMots.begin(), o.perfMots.end());
    for (const std::string& m : {std::string("-o"), Format("%s.%d", o.perf.c_str(), tuiles),
                                 std::string("-p"), std::to_string(pid), std::string("--"),
                                 std::string("sleep"), std::to_string(o.secondes)}) {
      appel.push_back(m);
    }
    perf.Lance(appel, {}, "", "");
  }
  const auto filsA = o.profil ? Fils(pid) : Fils_t();
  const double cpuA = TempsProcessus(pid), murA = Maintenant();
  Dort(o.secondes);
  const auto filsB = o.profil ? Fils(pid) : Fils_t();
  const double murFils = Maintenant();
  Comptes b = DerniersComptes(v.dossier);
  for (int i = 0; i < 40 && DerniersComptes(v.dossier).ms == b.ms; ++i) Dort(0.05);
  b = DerniersComptes(v.dossier);
  const double cpuB = TempsProcessus(pid), murB = Maintenant();
  r.coeurs = (cpuB - cpuA) / (murB - murA);
  r.coeursRendu = (TempsRendu(pid) - renduA) / (murB - murA);
  if (o.profil) {
    std::printf("%d tiles:\n", tuiles);
    Profil(pid, filsA, filsB, murFils - murA);
  }
  for (int i = 0; i < 200 && perf.EnVie(); ++i) Dort(0.05);
  r.rss = Memoire(pid, "VmRSS:");
  r.pic = Memoire(pid, "VmHWM:");
  r.threads = NbThreads(pid);
  if (!v.viewer.EnVie()) {
    r.erreur = "the viewer ended during the measure";
    DitFinViewer(v, 0);
    Nettoie(o, v);
    return r;
  }
  const double duree = static_cast<double>(b.ms - a.ms) / 1000.0;
  for (int t = 0; t < tuiles; ++t) {
    const long long n = t < static_cast<int>(b.peintes.size()) && t < static_cast<int>(a.peintes.size())
                            ? b.peintes[t] - a.peintes[t]
                            : 0;
    r.ips.push_back(duree > 0 ? static_cast<double>(n) / duree : 0);
  }
  for (int voie = 0; voie < tuiles; ++voie) {
    const std::string log = v.dossier + Format("/DecodeClient%d.log", voie);
    r.purges += CompteLignes(log, "PURGE BUFFER PLEIN");
    r.delestages += CompteLignes(log, "CPU : Purge urgente");
    r.forcages += CompteLignes(log, "age Dispo");
  }
  r.ok = true;
  Nettoie(o, v);
  return r;
}

// The viewer with cameras configured and nothing shown: its processor time per second.
bool MesureRepos(const Options& o, const FluxCamera& flux, double& coeurs, int& threads,
                 double& rss, double& reveils) {
  Cameras cameras;
  cameras.nombre = 16;
  cameras.flux = &flux;
  Viewer v;
  std::string erreur;
  if (!DemarreViewer(o, cameras, 0, v, erreur)) {
    std::printf("idle run: %s\n", erreur.c_str());
    Nettoie(o, v);
    return false;
  }
  Dort(10);  // start-up, first connection sequence
  const pid_t pid = PidViewer(v);
  const auto filsA = Fils(pid);
  const double cpuA = TempsProcessus(pid), murA = Maintenant();
  Dort(o.repos);
  const double cpuB = TempsProcessus(pid), murB = Maintenant();
  const auto filsB = Fils(pid);
  coeurs = (cpuB - cpuA) / (murB - murA);
  reveils = 0;
  for (const auto& [tid, b] : filsB) {
    const auto a = filsA.find(tid);
    if (a != filsA.end()) reveils += static_cast<double>(b.second - a->second.second);
  }
  reveils /= (murB - murA);
  if (o.profil) Profil(pid, filsA, filsB, murB - murA);
  threads = NbThreads(pid);
  rss = Memoire(pid, "VmRSS:");
  const bool vivant = v.viewer.EnVie();
  if (!vivant) DitFinViewer(v, Maintenant() - murA + 10);
  Nettoie(o, v);
  return vivant;
}

// 16 cameras over several minutes; camera 1 drops for 20 s every minute (--drop EVERY,FOR
// changes both: the viewer sees no signal, drops the connection and comes back) and returns.
// A viewer that ends before the time is said, with how it ended.
bool Endurance(const Options& o, const FluxCamera& flux) {
  Cameras cameras;
  cameras.nombre = 16;
  cameras.flux = &flux;
  Viewer v;
  std::string erreur;
  const double lancement = Maintenant();
  if (!DemarreViewer(o, cameras, 16, v, erreur) || !AttendImages(v, 16, 90)) {
    std::printf("soak run: %s\n", erreur.empty() ? "the tiles show no picture" : erreur.c_str());
    if (!v.viewer.EnVie()) DitFinViewer(v, Maintenant() - lancement);
    Nettoie(o, v);
    return false;
  }
  const pid_t pid = PidViewer(v);
  std::printf("\nsoak: 16 cameras for %d minutes, camera 1 down for %d s every %d s\n", o.soak,
              o.coupureDuree, o.coupureChaque);
  std::printf("%8s %10s %10s %8s %12s\n", "time s", "RSS MB", "peak MB", "load", "cam 1 conns");
  const double debut = Maintenant();
  std::vector<double> rss;
  bool vivant = true;
  double prochaineCoupure = debut + o.coupureChaque / 2.0;
  for (int s = 0; s <= o.soak * 60 && vivant; s += 10) {
    const double cible = debut + s;
    while (Maintenant() < cible && (vivant = v.viewer.EnVie())) {
      if (Maintenant() >= prochaineCoupure) {
        std::lock_guard<std::mutex> verrou(cameras.mutex);
        cameras.coupees[0] = Maintenant() + o.coupureDuree;
        prochaineCoupure += o.coupureChaque;
      }
      Dort(0.2);
    }
    if (!vivant) break;
    const double m = Memoire(pid, "VmRSS:");
    rss.push_back(m);
    std::printf("%8d %10.1f %10.1f %8s %12d\n", s, m, Memoire(pid, "VmHWM:"), Charge().c_str(),
                cameras.connexions[0].load());
    std::fflush(stdout);
  }
  if (!vivant) {
    DitFinViewer(v, Maintenant() - lancement);
  } else if (rss.size() >= 12) {
    double premiere = 0, derniere = 0;
    for (int i = 0; i < 6; ++i) premiere += rss[static_cast<std::size_t>(i)] / 6;
    for (std::size_t i = rss.size() - 6; i < rss.size(); ++i) derniere += rss[i] / 6;
    std::printf("RSS: first minute %.1f MB, last minute %.1f MB, change %+.1f MB; camera 1 "
                "connected %d times\n",
                premiere, derniere, derniere - premiere, cameras.connexions[0].load());
  }
  Nettoie(o, v);
  return vivant;
}

// One run of n tiles, and the plain decoding (with the conversion, or decoding alone)
// measured again right after it, so that both see the machine in about the same state: the
// mean of the measure before and this one is the run's reference, in seconds a picture.
// False, said on its line, when the run failed.
// The decoding the run's tiles need is measured after it as well, without the viewer: n plain
// decoders side by side, each fed at the camera's pace (the reference of the targets).
struct Ligne {
  Resultat r;
  double reference = 0;  // one decoder, best of three passes back to back
  double rythme = 0;     // n decoders side by side at the camera's pace, a picture's mean
  double mini = 1e9, moyenne = 0, maxi = 0;  // pictures shown per second over the tiles
};
bool MesureLigne(const Options& o, const FluxCamera& flux, int n, bool conversion,
                 double& reference, Ligne& l) {
  const double avant = reference;
  l.r = Mesure(o, flux, n);
  double avec = 0, sans = 0;
  MesurePlain(flux, avec, sans);
  reference = conversion ? avec : sans;
  l.reference = (avant + reference) / 2;
  if (!l.r.ok) {
    std::printf("%5d  %s\n", n, l.r.erreur.c_str());
    return false;
  }
  l.rythme = MesureAuRythme(flux, conversion, n);
  for (double x : l.r.ips) {
    l.mini = std::min(l.mini, x);
    l.maxi = std::max(l.maxi, x);
    l.moyenne += x / static_cast<double>(l.r.ips.size());
  }
  return true;
}

// The accelerated display: the same runs with the tiles' graphs showing the pictures (the
// viewer cuts the coded pictures out and hands them over; the decoder filter decodes them
// and the renderer converts and scales them in its shader). Its processor time is set
// against plain single-thread decoding alone, measured in the same run; the software OpenGL
// rasterizer's share is told apart, since a graphics processor would take it over.
bool ModeAccelere(const Options& o, const FluxCamera& flux, double decodage) {
  std::printf("accelerated display (kp9_directx.ini 1, the filter modules registered)\n");
  std::printf("%5s %8s %8s %8s %8s %9s %7s %9s %7s %8s %9s %8s %7s %6s\n", "tiles", "min p/s",
              "mean", "max p/s", "cores", "paced xN", "ratio", "decode xN", "ratio", "GL cores",
              "ratio -GL", "RSS MB", "threads", "load");
  bool atteint = true;
  for (int n : o.nombres) {
    Ligne l;
    if (!MesureLigne(o, flux, n, false, decodage, l)) {
      atteint = false;
      continue;
    }
    const Resultat& r = l.r;
    const double decodeN = l.reference * kImagesParSeconde * n;
    const double rythmeN = l.rythme * kImagesParSeconde * n;
    const double ratio = r.coeurs / rythmeN;
    std::printf("%5d %8.1f %8.1f %8.1f %8.3f %9.3f %7.2f %9.3f %7.2f %8.3f %9.2f %8.1f %7d %6s\n",
                n, l.mini, l.moyenne, l.maxi, r.coeurs, rythmeN, ratio, decodeN,
                r.coeurs / decodeN, r.coeursRendu, (r.coeurs - r.coeursRendu) / rythmeN, r.rss,
                r.threads, Charge().c_str());
    std::fflush(stdout);
    if (n == 16) {
      const bool ok = l.mini >= 24 && ratio <= 1.1;
      std::printf("      16 tiles: >= 24 pictures/s in every tile, <= 1.1 x plain decoding at the "
                  "camera's pace: %s\n",
                  ok ? "met" : "MISSED");
      atteint = atteint && ok;
    }
  }
  return atteint;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  o.cache = std::string(KP_BENCH_CACHE) + "/live_view_1280x960.h264";
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool suite = i + 1 < argc;
    if (a == "--seconds" && suite) {
      o.secondes = std::max(5, std::atoi(argv[++i]));
    } else if (a == "--idle" && suite) {
      o.repos = std::atoi(argv[++i]);
    } else if (a == "--soak" && suite) {
      o.soak = std::atoi(argv[++i]);
    } else if (a == "--viewer" && suite) {
      // The viewer starts in its installation folder: a relative path is made whole first.
      char* entier = realpath(argv[++i], nullptr);
      o.viewer = entier != nullptr ? entier : argv[i];
      std::free(entier);
    } else if (a == "--cache" && suite) {
      o.cache = std::string(argv[++i]) + "/live_view_1280x960.h264";
    } else if (a == "--drop" && suite) {
      const char* d = argv[++i];
      o.coupureChaque = std::max(10, std::atoi(d));
      if (const char* virgule = std::strchr(d, ','))
        o.coupureDuree = std::max(1, std::atoi(virgule + 1));
    } else if (a == "--wrap" && suite) {
      std::istringstream mots(argv[++i]);
      for (std::string mot; mots >> mot;) o.enveloppe.push_back(mot);
    } else if (a == "--keep" && suite) {
      o.garde = argv[++i];
    } else if (a == "--offscreen") {
      o.offscreen = true;
    } else if (a == "--playback") {
      o.lecture = true;
    } else if (a == "--profile") {
      o.profil = true;
    } else if (a == "--accelerated") {
      o.accelere = true;
    } else if (a == "--perf" && suite) {
      o.perf = argv[++i];
    } else if (a == "--perf-args" && suite) {
      std::istringstream mots(argv[++i]);
      for (std::string mot; mots >> mot;) o.perfMots.push_back(mot);
    } else if (a == "--counts" && suite) {
      o.nombres.clear();
      std::istringstream in(argv[++i]);
      std::string n;
      while (std::getline(in, n, ',')) o.nombres.push_back(std::clamp(std::atoi(n.c_str()), 1, 16));
    } else {
      std::fprintf(stderr,
                   "usage: live_view_bench [--seconds S] [--counts 1,4,9,16] [--idle S] "
                   "[--soak MINUTES] [--drop EVERY,FOR] [--wrap 'COMMAND WORDS'] [--viewer PATH] "
                   "[--cache DIR] [--offscreen] [--keep DIR] "
                   "[--accelerated] [--perf FILE] [--perf-args 'WORDS'] [--playback] [--profile]\n");
      return 2;
    }
  }
  av_log_set_level(AV_LOG_ERROR);
  signal(SIGPIPE, SIG_IGN);

  FluxCamera flux;
  if (!PrepareFlux(o.cache, flux)) {
    std::fprintf(stderr, "the camera stream cannot be made (libx264 in libavcodec?)\n");
    return 2;
  }
  double plain = 0, decodage = 0;
  MesurePlain(flux, plain, decodage);
  std::size_t octets = 0;
  for (const std::string& i : flux.images) octets += i.size();
  std::printf("viewer %s\n", o.viewer.c_str());
  std::size_t plusGrande = 0;
  for (const std::string& i : flux.images) plusGrande = std::max(plusGrande, i.size());
  std::printf("stream: %zu pictures of %d x %d H.264 (libx264 veryfast, main, key every 25, "
              "4 Mbit/s, 1.6 Mbit buffer), largest picture %zu bytes, %.2f Mbit/s at %d "
              "pictures/s\n",
              flux.images.size(), bench::kLargeur, bench::kHauteur, plusGrande,
              static_cast<double>(octets) * 8 / (static_cast<double>(flux.images.size()) /
                                                 kImagesParSeconde) / 1e6,
              kImagesParSeconde);
  std::printf("plain single-thread decoding: %.2f ms a picture (%.2f ms without the conversion "
              "to BGR rows), %.3f cores per camera at %d pictures/s\n",
              plain * 1000, decodage * 1000, plain * kImagesParSeconde, kImagesParSeconde);
  std::printf("display: %s; the viewer reads the machine's real processor figures\n",
              o.offscreen ? "Qt offscreen" : "Xvfb 1920x1080 (offscreen when Xvfb is missing)");
  if (o.lecture)
    std::printf("mode: playback at speed 1 of a recorded minute of each camera (the stream six "
                "times over, 1500 pictures), block transfer from the simulated recorder\n");
  std::printf("machine load before: %s, %ld processors\n\n", Charge().c_str(),
              sysconf(_SC_NPROCESSORS_ONLN));

  if (o.accelere) {
    const bool ok = ModeAccelere(o, flux, decodage);
    std::printf("\nmachine load after: %s\n", Charge().c_str());
    return ok ? 0 : 1;
  }
  bool atteint = true;
  if (o.repos > 0) {
    double coeurs = 0, rss = 0, reveils = 0;
    int threads = 0;
    if (MesureRepos(o, flux, coeurs, threads, rss, reveils)) {
      std::printf("nothing connected: %.4f cores over %d s, %d threads, %.0f wake-ups/s, %.1f MB "
                  "(target < 0.02 cores: %s)\n\n",
                  coeurs, o.repos, threads, reveils, rss, coeurs < 0.02 ? "met" : "MISSED");
      atteint = atteint && coeurs < 0.02;
    }
  }
  std::printf("%5s %8s %8s %8s %8s %9s %7s %9s %7s %8s %8s %7s %6s %s\n", "tiles", "min p/s",
              "mean", "max p/s", "cores", "paced xN", "ratio", "plain xN", "ratio", "RSS MB",
              "peak MB", "threads", "load", "purges/shed/forced");
  for (int n : o.nombres) {
    Ligne l;
    if (!MesureLigne(o, flux, n, true, plain, l)) {
      atteint = false;
      continue;
    }
    const Resultat& r = l.r;
    const double mini = l.mini;
    const double plainN = l.reference * kImagesParSeconde * n;
    const double rythmeN = l.rythme * kImagesParSeconde * n;
    const double ratio = r.coeurs / rythmeN;
    std::printf("%5d %8.1f %8.1f %8.1f %8.3f %9.3f %7.2f %9.3f %7.2f %8.1f %8.1f %7d %6s "
                "%d/%d/%d\n",
                n, mini, l.moyenne, l.maxi, r.coeurs, rythmeN, ratio, plainN, r.coeurs / plainN,
                r.rss, r.pic, r.threads, Charge().c_str(), r.purges, r.delestages, r.forcages);
    std::fflush(stdout);
    if (n == 16) {
      const bool ok = mini >= 24 && ratio <= 1.3 && r.rss < 250;
      std::printf("      16 tiles: >= 24 pictures/s in every tile, <= 1.3 x plain decoding at the "
                  "camera's pace, < 250 MB: %s\n",
                  ok ? "met" : "MISSED");
      atteint = atteint && ok;
    }
  }
  if (o.soak > 0) atteint = Endurance(o, flux) && atteint;
  std::printf("\nmachine load after: %s\n", Charge().c_str());
  return atteint ? 0 : 1;
}
