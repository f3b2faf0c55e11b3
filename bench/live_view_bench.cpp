// Live display of the built viewer at full rate, as its operator sees it.
//
// The built Redirorurazur runs, as an operator starts it, against a simulated recorder on
// 127.0.0.1 serving N cameras of 1280 x 960 H.264 at 25 pictures per second (one stream made
// once with libx264 and kept in a cache file), on a virtual X screen of its own (Xvfb; Qt's
// offscreen platform when Xvfb is missing). For N = 1, 4, 9 and 16 tiles, each for 20 s:
//   - pictures shown per tile per second, counted from the screen: the X screen grabbed 50
//     times a second (--grab HZ), a picture counted in each grab in which the tile's picture
//     changed (bench/screen_counter.h); the tiles' rectangles are asked once of the test
//     driver preloaded into the viewer. The viewer's own count of the live pictures each tile
//     painted (its general log with DEBUG, once a second) is printed beside it as a
//     cross-check;
//   - the viewer's processor time against, in the same run on this machine: N plain
//     single-thread decodings of the same stream (libavcodec, then the conversion to the
//     packed BGR rows of a decoded picture) side by side, each fed at the camera's pace
//     ("paced xN", the decoding the tiles need without the viewer); and a GStreamer pipeline
//     showing the same N streams in X windows on the same kind of screen, each window of the
//     tile's size at the tile's place ("tcpclientsrc ! h264parse ! avdec_h264 max-threads=1 !
//     videoconvert ! videoscale ! ximagesink", fed over TCP by the benchmark at 25 pictures
//     a second), its pictures counted from the screen the same way;
//   - its memory (resident set at the end, and its peak).
// Also the processor time of the viewer with nothing connected and with 16 tiles waiting for
// a recorder that is not there (its port closed), and, on request, a soak run of 16 cameras
// over several minutes in which one camera drops and comes back every minute, with the
// resident set sampled every 10 s.
//
// The viewer reads the machine's real processor figures; the machine's load is printed with
// the figures. With --stress, `stress-ng --cpu $(nproc)` runs beside each measured window (the
// viewer's, the paced decoding's and GStreamer's; not the idle runs), installed with apt-get
// when missing; the GStreamer elements are installed the same way (--no-gstreamer leaves
// that comparison out).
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
// With --actions, the waits of the operator's actions on the live view instead (a drop onto an
// empty tile, the layout 1 -> 16, one camera and back), --runs times each: see "The operator's
// actions" below.
//
// Usage: live_view_bench [--seconds S] [--counts 1,4,9,16] [--idle S] [--soak MINUTES]
//                        [--drop EVERY,FOR] [--wrap 'COMMAND WORDS']
//                        [--viewer PATH] [--cache DIR] [--offscreen] [--keep DIR]
//                        [--accelerated] [--perf FILE] [--perf-args 'WORDS'] [--playback]
//                        [--profile] [--stress] [--no-gstreamer] [--grab HZ] [--shots DIR]
//                        [--smaps FILE] [--actions] [--runs N] [--bitrate MBIT]
// (--bitrate MBIT: the cameras' rate instead of 4 Mbit/s, the stream cached apart;
// --profile: each run also lists its wake-ups and processor time by thread kind and its
// busiest threads; --shots DIR: a PPM picture of the screen of each measured window;
// --smaps FILE: the viewer's memory map at the end of each measured window, FILE.N)
#include <arpa/inet.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <netinet/in.h>
#include <poll.h>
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
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_streams.h"
#include "bench/screen_counter.h"
#include "platform/paths/paths.h"
#include "platform/text/format.h"
#include "recorder_peer.h"
#include "recorder_playback.h"
#include "suite/folders.h"
#include "suite/records/camera.h"
#include "suite/records/channels.h"
#include "suite/records/recorder.h"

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

constexpr std::int64_t kDebitCamera = 4'000'000;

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

// `debit`: the encoder's rate cap in bits a second (4 Mbit/s unless --bitrate).
bool PrepareFlux(const std::string& cache, std::int64_t debit, FluxCamera& f) {
  if (LitCache(cache, f)) return true;
  std::printf("Encoding the camera stream once (libx264, %d pictures of %d x %d)...\n",
              kImagesFlux, bench::kLargeur, bench::kHauteur);
  std::fflush(stdout);
  static std::int64_t demande;  // read by the encoder's settings, a plain function
  demande = debit;
  bench::Flux h264 = bench::Encode("H.264", "libx264", kImagesFlux, [](AVCodecContext* c) {
    av_opt_set(c->priv_data, "preset", "veryfast", 0);
    av_opt_set(c->priv_data, "tune", "zerolatency", 0);
    av_opt_set(c->priv_data, "profile", "main", 0);
    av_opt_set(c->priv_data, "x264-params", "bframes=0:scenecut=0:threads=1:repeat-headers=1", 0);
    // As a camera's encoder: a constant rate whose buffer bounds every picture (key pictures
    // of at most about 200 kB at 4 Mbit/s); another rate is also asked for as the mean, the
    // test picture alone needing little more than 4 Mbit/s.
    c->rc_max_rate = demande;
    c->rc_buffer_size = static_cast<int>(demande * 2 / 5);
    if (demande != kDebitCamera) c->bit_rate = demande;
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

// The cameras and their recorder are other machines: what the viewer's machine is busy with
// must not delay what they send. Their sending threads here ask for a real-time priority
// (refused without the right: counted, and said with the figures).
std::atomic<int> EnvoisSansTempsReel{0};

void EnvoiTempsReel() {
  sched_param p{};
  p.sched_priority = 5;
  if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &p) != 0) ++EnvoisSansTempsReel;
}

void ServeLive(Cameras& cameras, peers::RecorderConnection& c, const std::string& requete) {
  EnvoiTempsReel();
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

// A free port of 127.0.0.1 of that kind (SOCK_DGRAM, SOCK_STREAM), closed again: nobody
// listens on it.
int PortLibre(int genre) {
  const int fd = ::socket(AF_INET, genre | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  if (fd >= 0) ::close(fd);
  return port;
}

// The operator's saved screen: its layout code, each tile's camera (index among the cameras,
// -1 for none) and whether the layout buttons fill the tiles from camera 1 on.
struct EcranSauve {
  int code = 0;
  std::vector<int> cameras;
  bool remplissage = false;
};

// The tiles with the first cameras (none for the idle run), auto-fill off.
EcranSauve EcranDe(int tuiles) {
  EcranSauve e{CodeMosaique(std::max(tuiles, 1)), {}, false};
  for (int t = 0; t < tuiles; ++t) e.cameras.push_back(t);
  return e;
}

bool PrepareInstallation(const std::string& dossier, int nbCameras, const EcranSauve& ecranSauve,
                         int portVideo, bool accelere, std::string& erreur) {
  for (const char* d : {"", "DONNEES", "DONNEES/MESSAGES", "DONNEES/PLANS", "DONNEES/CONSIGNES",
                        "DONNEES/BOUTONS", "DEVICES", "langue", "Documents"}) {
    plat::paths::CreateDir(dossier + "/" + d);
  }
  Dossiers.RepExe = dossier + "/";
  Dossiers.RepDonnees = Dossiers.RepExe + "DONNEES";
  Dossiers.RepDevices = Dossiers.RepExe + "DEVICES";
  plat::paths::SetProgramFile(Dossiers.RepExe + "live_view_bench");
  if (!ChargeParametresEnregistreurs() || !ChargeParametresCameras()) {
    erreur = "the record files cannot be read";
    return false;
  }
  TParamEnregistreur& enregistreur = TableEnregistreurs.ParamEnregistreurs[0];
  CopyField(enregistreur.AdresseIp, "127.0.0.1");
  CopyField(enregistreur.Libelle, "Banc", 20);
  enregistreur.RedistVideoPort = portVideo;
  enregistreur.AccesAnonyme = 1;
  // The viewer uploads its configuration and closes on a "RELOAD" datagram from this machine
  // on the recorder's configuration port. Every settings program that closes sends one to
  // 127.0.0.1 on that port (8000 by default), so on a machine where others run the suite a
  // viewer on the default port ends at the first one: the benchmark's viewer listens on a
  // port of its own.
  const int portConfig = PortLibre(SOCK_DGRAM);
  if (portConfig <= 0) {
    erreur = "no free UDP port for the configuration listener";
    return false;
  }
  enregistreur.AlarmeConfigPort = portConfig;
  for (int k = 0; k < nbCameras; ++k) {
    const int index = TableCameras.NbCameras;
    InitNouvelleCamera(index);
    ++TableCameras.NbCameras;
    TParamCamera& c = TableCameras.ParamCameras[index];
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
  // registered by the installation step), local network, the operator's saved screen.
  Ecrit(dossier + "/kp9_directx.ini", accelere ? "1" : "0");
  if (accelere && !EnregistreFiltres(dossier, erreur)) return false;
  Ecrit(dossier + "/DONNEES/reseau.adsl", "0");
  std::string ecran = std::string(ecranSauve.remplissage ? "1" : "0") +
                      "\r\n1\r\n0\r\n0\r\n0\r\n20\r\n3\r\n3\r\n" + std::to_string(ecranSauve.code) +
                      "\r\n";
  for (int t = 0; t < 16; ++t) {
    const int k = t < static_cast<int>(ecranSauve.cameras.size())
                      ? ecranSauve.cameras[static_cast<std::size_t>(t)]
                      : -1;
    ecran += k >= 0 && k < nbCameras ? Format(":%d\r\n", TableCameras.ParamCameras[k].IdCamera)
                                     : std::string("-1\r\n");
  }
  Ecrit(dossier + "/DONNEES/all_visu.ini", ecran);
  // The outside dispatcher the viewer starts: a stand-in that ends at once.
  Ecrit(dossier + "/Derevevuzed", "#!/bin/sh\nexit 0\n");
  chmod((dossier + "/Derevevuzed").c_str(), 0755);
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
  std::string smaps;      // the viewer's memory map at the end of each window, into this file
  std::vector<int> nombres = {1, 4, 9, 16};
  bool stress = false;        // stress-ng --cpu $(nproc) beside each measured window
  bool gstreamer = true;      // the GStreamer pipeline measured after each live run
  double prisesParSeconde = 50;  // grabs of the screen a second
  std::string photos;         // a picture of the screen of each measured window, in this folder
  bool actions = false;       // the operator's actions instead of the steady tiles
  int passages = 10;          // runs of each action
  std::int64_t debit = kDebitCamera;  // the cameras' rate cap, bits a second
};

// ---- The machine kept busy, the tools fetched on demand -------------------------------------

// Whether a program is on the PATH.
bool Programme(const std::string& nom) {
  return std::system(("command -v '" + nom + "' >/dev/null 2>&1").c_str()) == 0;
}

// Installs Debian packages with apt-get (the benchmark's own tools, not the build's); false,
// said, when that cannot be done here.
bool InstallePaquets(const std::vector<std::string>& paquets) {
  if (paquets.empty()) return true;
  std::string liste;
  for (const std::string& p : paquets) liste += " " + p;
  if (geteuid() != 0) {
    std::printf("missing packages, to install as root: apt-get install%s\n", liste.c_str());
    return false;
  }
  std::printf("installing%s (apt-get)...\n", liste.c_str());
  std::fflush(stdout);
  const std::string commande = "DEBIAN_FRONTEND=noninteractive apt-get install -y -qq" + liste +
                               " >/dev/null 2>&1 || (apt-get update -qq >/dev/null 2>&1 && "
                               "DEBIAN_FRONTEND=noninteractive apt-get install -y -qq" +
                               liste + " >/dev/null 2>&1)";
  return std::system(commande.c_str()) == 0;
}

bool PrepareStress() {
  return Programme("stress-ng") || (InstallePaquets({"stress-ng"}) && Programme("stress-ng"));
}

// The GStreamer elements of the comparison and the Debian package of each.
bool PrepareGStreamer() {
  const std::pair<const char*, const char*> elements[] = {
      {"tcpclientsrc", "gstreamer1.0-plugins-base"}, {"h264parse", "gstreamer1.0-plugins-bad"},
      {"avdec_h264", "gstreamer1.0-libav"},          {"videoconvert", "gstreamer1.0-plugins-base"},
      {"videoscale", "gstreamer1.0-plugins-base"},   {"ximagesink", "gstreamer1.0-x"}};
  auto manquants = [&] {
    std::vector<std::string> paquets;
    if (!Programme("gst-launch-1.0") || !Programme("gst-inspect-1.0"))
      paquets = {"gstreamer1.0-tools"};
    for (const auto& [element, paquet] : elements) {
      if (!paquets.empty() && paquets[0] == "gstreamer1.0-tools") {
        paquets.push_back(paquet);
        continue;
      }
      if (std::system(Format("gst-inspect-1.0 --exists %s >/dev/null 2>&1", element).c_str()) != 0)
        paquets.push_back(paquet);
    }
    std::sort(paquets.begin(), paquets.end());
    paquets.erase(std::unique(paquets.begin(), paquets.end()), paquets.end());
    return paquets;
  };
  const std::vector<std::string> paquets = manquants();
  if (paquets.empty()) return true;
  return InstallePaquets(paquets) && manquants().empty();
}

// stress-ng --cpu $(nproc) from its construction to its end when --stress is given (a second
// to get going first); nothing otherwise.
class Stress {
 public:
  Stress(const Options& o, double secondes) {
    if (!o.stress) return;
    const long n = sysconf(_SC_NPROCESSORS_ONLN);
    // Its own time-out too, so that no worker outlives a benchmark that was killed.
    actif_ = p_.Lance({"stress-ng", "--cpu", std::to_string(n), "--timeout",
                       Format("%ds", static_cast<int>(secondes) + 120), "-q"},
                      {}, "", "");
    if (actif_) Dort(1);
  }
  ~Stress() { Arrete(); }
  void Arrete() { p_.Arrete(); }
  Stress(const Stress&) = delete;
  Stress& operator=(const Stress&) = delete;

 private:
  Processus p_;
  bool actif_ = false;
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
  std::vector<double> ips;    // pictures painted per second, per tile, by the viewer's count
  std::vector<double> decodees;  // pictures decoded for display per second, per tile
  std::vector<double> ecran;  // pictures shown per second, per tile, counted from the screen
  bench::CompteurEcran::Bilan prises;  // the grabs of the screen
  std::vector<bench::Rectangle> zones;  // the tiles' pictures on the screen
  double coeursX = 0;       // the X server's processor time per second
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

// With recorderAbsent the installation's recorder is one that is not there (its port
// closed). The test driver is preloaded when tiles are shown: it tells where they are.
bool DemarreViewer(const Options& o, Cameras& cameras, const EcranSauve& ecranSauve, Viewer& v,
                   std::string& erreur, bool recorderAbsent = false) {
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
  if (!PrepareInstallation(v.dossier, cameras.nombre, ecranSauve,
                           recorderAbsent ? PortLibre(SOCK_STREAM) : v.recorder.Port(), o.accelere,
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
  const bool tuiles = std::any_of(ecranSauve.cameras.begin(), ecranSauve.cameras.end(),
                                  [](int k) { return k >= 0; });
  if (o.lecture || (tuiles && !recorderAbsent)) {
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

// A place on the screen in the test driver's answer to a command ("ok X Y W H").
bool Rectangle(Viewer& v, const std::string& commande, bench::Rectangle& r) {
  std::istringstream in(Pilote(v, commande));
  std::string ok;
  r = bench::Rectangle();
  return (in >> ok >> r.x >> r.y >> r.largeur >> r.hauteur) && ok == "ok" && r.largeur > 0 &&
         r.hauteur > 0;
}

// Where a visible widget of the viewer is on the screen.
bool Place(Viewer& v, const std::string& nom, bench::Rectangle& r) {
  return Rectangle(v, "place " + nom, r);
}

// Where the tiles' pictures are on the screen, asked of the test driver: the tiles' picture
// controls ("Image1"...), in the accelerated display the video controls that stand in their
// place ("QSDirectXH264_1"...).
bool Zones(Viewer& v, int tuiles, bool accelere, std::vector<bench::Rectangle>& zones) {
  zones.clear();
  for (int t = 1; t <= tuiles; ++t) {
    bench::Rectangle r;
    if (!Place(v, Format(accelere ? "QSDirectXH264_%d" : "Image%d", t), r)) return false;
    zones.push_back(r);
  }
  return true;
}

// Pictures a second of each zone over the grabs.
std::vector<double> ParSeconde(const bench::CompteurEcran::Bilan& b) {
  std::vector<double> ips;
  for (long long n : b.changements)
    ips.push_back(b.duree > 0 ? static_cast<double>(n) / b.duree : 0);
  return ips;
}

Resultat Mesure(const Options& o, const FluxCamera& flux, int tuiles) {
  Resultat r;
  r.tuiles = tuiles;
  Cameras cameras;
  cameras.nombre = tuiles;
  cameras.flux = &flux;
  Viewer v;
  if (o.lecture) Enregistre(flux, tuiles, v);
  if (!DemarreViewer(o, cameras, EcranDe(tuiles), v, r.erreur)) {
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
  // The screen: the tiles' places, then the grabs over the measured window.
  bench::CompteurEcran ecran;
  if (!v.ecran.Affichage().empty()) {
    std::string pourquoi;
    if (!Zones(v, tuiles, o.accelere, r.zones)) {
      r.erreur = "the test driver does not tell where the tiles are";
    } else if (!ecran.Ouvre(v.ecran.Affichage(), pourquoi)) {
      r.erreur = pourquoi;
    }
    if (!r.erreur.empty()) {
      Nettoie(o, v);
      return r;
    }
  }
  Stress stress(o, o.secondes);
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
  if (!r.zones.empty()) ecran.Demarre(r.zones, o.prisesParSeconde);
  const double cpuA = TempsProcessus(pid), murA = Maintenant();
  const double xA = v.ecran.Pid() > 0 ? TempsProcessus(v.ecran.Pid()) : 0;
  Dort(o.secondes / 2.0);
  if (!o.photos.empty() && !r.zones.empty())
    ecran.Photo(Format("%s/viewer-%s%d-tiles%s.ppm", o.photos.c_str(),
                       o.accelere ? "accelerated-" : o.lecture ? "playback-" : "", tuiles,
                       o.stress ? "-stress" : ""));
  Dort(o.secondes / 2.0);
  const auto filsB = o.profil ? Fils(pid) : Fils_t();
  const double murFils = Maintenant();
  if (!r.zones.empty()) r.prises = ecran.Arrete();
  const double cpuB = TempsProcessus(pid), murB = Maintenant();
  const double xB = v.ecran.Pid() > 0 ? TempsProcessus(v.ecran.Pid()) : 0;
  stress.Arrete();
  Comptes b = DerniersComptes(v.dossier);
  for (int i = 0; i < 40 && DerniersComptes(v.dossier).ms == b.ms; ++i) Dort(0.05);
  b = DerniersComptes(v.dossier);
  r.coeurs = (cpuB - cpuA) / (murB - murA);
  r.coeursX = (xB - xA) / (murB - murA);
  r.coeursRendu = (TempsRendu(pid) - renduA) / (murB - murA);
  r.ecran = ParSeconde(r.prises);
  if (o.profil) {
    std::printf("%d tiles:\n", tuiles);
    Profil(pid, filsA, filsB, murFils - murA);
  }
  for (int i = 0; i < 200 && perf.EnVie(); ++i) Dort(0.05);
  r.rss = Memoire(pid, "VmRSS:");
  r.pic = Memoire(pid, "VmHWM:");
  r.threads = NbThreads(pid);
  if (!o.smaps.empty()) {
    std::ofstream(o.smaps + "." + std::to_string(tuiles))
        << Lit(Format("/proc/%d/smaps", static_cast<int>(pid)));
  }
  if (!v.viewer.EnVie()) {
    r.erreur = "the viewer ended during the measure";
    DitFinViewer(v, 0);
    Nettoie(o, v);
    return r;
  }
  if (!r.prises.erreur.empty()) {
    r.erreur = r.prises.erreur;
    Nettoie(o, v);
    return r;
  }
  const double duree = static_cast<double>(b.ms - a.ms) / 1000.0;
  for (int t = 0; t < tuiles; ++t) {
    const long long n = t < static_cast<int>(b.peintes.size()) && t < static_cast<int>(a.peintes.size())
                            ? b.peintes[t] - a.peintes[t]
                            : 0;
    r.ips.push_back(duree > 0 ? static_cast<double>(n) / duree : 0);
    const long long d =
        t < static_cast<int>(b.decodees.size()) && t < static_cast<int>(a.decodees.size())
            ? b.decodees[t] - a.decodees[t]
            : 0;
    r.decodees.push_back(duree > 0 ? static_cast<double>(d) / duree : 0);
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

// The viewer with cameras configured and nothing shown (tuiles 0), or with tiles whose
// recorder is not there (recorderAbsent: its port closed, the tiles waiting for it): its
// processor time per second.
bool MesureRepos(const Options& o, const FluxCamera& flux, int tuiles, bool recorderAbsent,
                 double& coeurs, int& threads, double& rss, double& reveils) {
  Cameras cameras;
  cameras.nombre = 16;
  cameras.flux = &flux;
  Viewer v;
  std::string erreur;
  if (!DemarreViewer(o, cameras, EcranDe(tuiles), v, erreur, recorderAbsent)) {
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
  if (!DemarreViewer(o, cameras, EcranDe(16), v, erreur) || !AttendImages(v, 16, 90)) {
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

// ---- The GStreamer pipeline ------------------------------------------------------------------

// The camera stream at the camera's pace over plain TCP on 127.0.0.1, for GStreamer's
// tcpclientsrc: each connection gets the same bytes the viewer's tiles get (the coded
// pictures, Annex B), from a key picture of its own, 25 pictures a second on an absolute
// schedule, as the simulated recorder sends them.
class ServeurFlux {
 public:
  explicit ServeurFlux(const FluxCamera& flux) : flux_(flux) {}
  ~ServeurFlux() {
    arret_ = true;
    if (accepte_.joinable()) accepte_.join();
    {
      std::lock_guard<std::mutex> v(mutex_);
      for (int fd : connexions_) ::shutdown(fd, SHUT_RDWR);
    }
    for (std::thread& t : fils_) t.join();
    for (int fd : connexions_) ::close(fd);
    if (ecoute_ >= 0) ::close(ecoute_);
  }
  bool Demarre() {
    ecoute_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (ecoute_ < 0 || ::bind(ecoute_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(ecoute_, 32) != 0 ||
        ::getsockname(ecoute_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      return false;
    port_ = ntohs(a.sin_port);
    accepte_ = std::thread([this] { Accepte(); });
    return true;
  }
  int Port() const { return port_; }

 private:
  void Accepte() {
    int k = 0;
    while (!arret_) {
      pollfd p{ecoute_, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      const int fd = ::accept4(ecoute_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      std::lock_guard<std::mutex> v(mutex_);
      connexions_.push_back(fd);
      fils_.emplace_back([this, fd, k] { Sert(fd, k); });
      ++k;
    }
  }
  void Sert(int fd, int k) {
    EnvoiTempsReel();
    const std::vector<std::string>& images = flux_.images;
    std::size_t i = static_cast<std::size_t>(k % 10) * 25 % images.size();
    auto prochaine = Horloge::now();
    while (!arret_) {
      const std::string& image = images[i];
      for (std::size_t envoye = 0; envoye < image.size() && !arret_;) {
        const ssize_t n = ::send(fd, image.data() + envoye, image.size() - envoye, MSG_NOSIGNAL);
        if (n <= 0) return;
        envoye += static_cast<std::size_t>(n);
      }
      i = (i + 1) % images.size();
      prochaine += std::chrono::microseconds(1'000'000 / kImagesParSeconde);
      std::this_thread::sleep_until(prochaine);
    }
  }

  const FluxCamera& flux_;
  int ecoute_ = -1;
  int port_ = 0;
  std::atomic<bool> arret_{false};
  std::thread accepte_;
  std::mutex mutex_;
  std::vector<std::thread> fils_;
  std::vector<int> connexions_;
};

struct ResultatGst {
  bool ok = false;
  std::string erreur;
  double coeurs = 0;   // the gst-launch process, all its threads
  double coeursX = 0;  // its X server
  double rss = 0;
  std::vector<double> ecran;  // pictures shown per second, per window, from the screen
  bench::CompteurEcran::Bilan prises;
};

// The same streams shown by GStreamer on an X screen of their own, one window of the tile's
// size at the tile's place for each stream (the windows open at the screen's origin, with no
// window manager to place them: the benchmark moves them), one pipeline per stream in one
// gst-launch-1.0 process:
//   tcpclientsrc ! video/x-h264,stream-format=byte-stream,width=1280,height=960,
//   framerate=25/1,pixel-aspect-ratio=1/1 ! h264parse ! avdec_h264 max-threads=1 !
//   videoconvert ! videoscale add-borders=false !
//   video/x-raw,width=W,height=H,pixel-aspect-ratio=1/1 ! ximagesink sync=false
// (each picture shown when it is decoded, as the viewer does with a live picture; the
// picture stretched into the window as the viewer stretches it into its tile).
ResultatGst MesureGStreamer(const Options& o, const FluxCamera& flux,
                            const std::vector<bench::Rectangle>& zones) {
  ResultatGst r;
  EcranVirtuel ecran;
  if (!ecran.Demarre(o.xvfb)) {
    r.erreur = "no X screen for GStreamer";
    return r;
  }
  ServeurFlux serveur(flux);
  if (!serveur.Demarre()) {
    r.erreur = "the TCP stream server cannot listen";
    return r;
  }
  std::vector<std::string> commande = {"gst-launch-1.0", "-q"};
  for (const bench::Rectangle& z : zones) {
    for (const std::string& mot :
         {std::string("tcpclientsrc"), std::string("host=127.0.0.1"),
          Format("port=%d", serveur.Port()), std::string("!"),
          Format("video/x-h264,stream-format=byte-stream,width=%d,height=%d,framerate=%d/1,"
                 "pixel-aspect-ratio=1/1",
                 bench::kLargeur, bench::kHauteur, kImagesParSeconde),
          std::string("!"),
          std::string("h264parse"), std::string("!"), std::string("avdec_h264"),
          std::string("max-threads=1"), std::string("!"), std::string("videoconvert"),
          std::string("!"), std::string("videoscale"), std::string("add-borders=false"),
          std::string("!"),
          Format("video/x-raw,width=%d,height=%d,pixel-aspect-ratio=1/1", z.largeur, z.hauteur),
          std::string("!"), std::string("ximagesink"), std::string("sync=false")})
      commande.push_back(mot);
  }
  char modele[] = "/tmp/kp9-gst-bench-XXXXXX";
  const bool dossier = mkdtemp(modele) != nullptr;
  const std::string journal = dossier ? std::string(modele) + "/gst.out" : "";
  Processus gst;
  if (!gst.Lance(commande, {"DISPLAY=" + ecran.Affichage()}, "", journal)) {
    r.erreur = "gst-launch-1.0 cannot be started";
    return r;
  }
  bench::CompteurEcran compteur;
  std::string pourquoi;
  if (!compteur.Ouvre(ecran.Affichage(), pourquoi)) {
    r.erreur = pourquoi;
    return r;
  }
  std::vector<bench::CompteurEcran::Fenetre> fenetres;
  for (int i = 0; i < 1200 && gst.EnVie(); ++i) {
    fenetres = compteur.Fenetres();
    if (fenetres.size() >= zones.size()) break;
    Dort(0.05);
  }
  if (fenetres.size() < zones.size()) {
    const std::string sortie = journal.empty() ? "" : Lit(journal);
    r.erreur = Format("GStreamer shows %zu windows of %zu%s%s", fenetres.size(), zones.size(),
                      gst.EnVie() ? "" : " and ended: ", sortie.substr(0, 2000).c_str());
    return r;
  }
  std::sort(fenetres.begin(), fenetres.end(),
            [](const auto& a, const auto& b) { return a.id < b.id; });
  for (std::size_t i = 0; i < zones.size(); ++i) {
    if (fenetres[i].r.largeur != zones[i].largeur || fenetres[i].r.hauteur != zones[i].hauteur) {
      r.erreur = Format("a GStreamer window is %d x %d, not %d x %d", fenetres[i].r.largeur,
                        fenetres[i].r.hauteur, zones[i].largeur, zones[i].hauteur);
      return r;
    }
    compteur.Deplace(fenetres[i].id, zones[i].x, zones[i].y);
  }
  Dort(3);  // every pipeline decoding, every window drawn where it now is
  Stress stress(o, o.secondes);
  compteur.Demarre(zones, o.prisesParSeconde);
  const double cpuA = TempsProcessus(gst.Pid()), xA = TempsProcessus(ecran.Pid());
  const double murA = Maintenant();
  Dort(o.secondes / 2.0);
  if (!o.photos.empty())
    compteur.Photo(Format("%s/gstreamer-%zu-tiles%s.ppm", o.photos.c_str(), zones.size(),
                          o.stress ? "-stress" : ""));
  Dort(o.secondes / 2.0);
  r.prises = compteur.Arrete();
  const double cpuB = TempsProcessus(gst.Pid()), xB = TempsProcessus(ecran.Pid());
  const double murB = Maintenant();
  stress.Arrete();
  r.coeurs = (cpuB - cpuA) / (murB - murA);
  r.coeursX = (xB - xA) / (murB - murA);
  r.rss = Memoire(gst.Pid(), "VmRSS:");
  r.ecran = ParSeconde(r.prises);
  if (!gst.EnVie()) {
    r.erreur = "gst-launch-1.0 ended during the measure: " + Lit(journal).substr(0, 2000);
    return r;
  }
  r.erreur = r.prises.erreur;
  r.ok = r.erreur.empty();
  gst.Arrete();
  if (dossier) std::system(Format("rm -rf '%s'", modele).c_str());
  return r;
}

double Mediane(std::vector<double> x) {
  if (x.empty()) return 0;
  std::sort(x.begin(), x.end());
  const std::size_t m = x.size() / 2;
  return x.size() % 2 != 0 ? x[m] : (x[m - 1] + x[m]) / 2;
}

double Minimum(const std::vector<double>& x) {
  return x.empty() ? 0 : *std::min_element(x.begin(), x.end());
}

// Processor time (ms) for each picture that reached the screen, over all the windows.
double MsParImageMontree(double coeurs, const std::vector<double>& parSeconde) {
  double images = 0;
  for (double x : parSeconde) images += x;
  return images > 0 ? coeurs * 1000 / images : 0;
}

// One run of n tiles, then, in the same state of the machine (and with stress-ng beside each
// under --stress): the plain decoding (with the conversion, or decoding alone) measured again
// (the mean of the measure before and this one is the "plain xN" reference, in seconds a
// picture), n plain decoders side by side at the camera's pace (the reference of the
// targets), and the GStreamer pipeline showing the n streams. False, said on its line, when
// the viewer's run failed.
struct Ligne {
  Resultat r;
  ResultatGst gst;
  double reference = 0;  // one decoder, best of three passes back to back
  double rythme = 0;     // n decoders side by side at the camera's pace, a picture's mean
  double mini = 1e9, moyenne = 0, maxi = 0;  // the viewer's own count over the tiles
  double ecranMini = 0, ecranMediane = 0;    // from the screen
};
bool MesureLigne(const Options& o, const FluxCamera& flux, int n, bool conversion,
                 double& reference, Ligne& l) {
  const double avant = reference;
  l.r = Mesure(o, flux, n);
  double avec = 0, sans = 0;
  {
    Stress stress(o, 30);
    MesurePlain(flux, avec, sans);
  }
  reference = conversion ? avec : sans;
  l.reference = (avant + reference) / 2;
  if (!l.r.ok) {
    std::printf("%5d  %s\n", n, l.r.erreur.c_str());
    return false;
  }
  {
    Stress stress(o, 12);
    l.rythme = MesureAuRythme(flux, conversion, n);
  }
  for (double x : l.r.ips) {
    l.mini = std::min(l.mini, x);
    l.maxi = std::max(l.maxi, x);
    l.moyenne += x / static_cast<double>(l.r.ips.size());
  }
  l.ecranMini = Minimum(l.r.ecran);
  l.ecranMediane = Mediane(l.r.ecran);
  if (o.gstreamer && !o.lecture && !l.r.zones.empty())
    l.gst = MesureGStreamer(o, flux, l.r.zones);
  return true;
}

// What the grabs of a run were: their rate, the longest interval between two, and how many
// intervals were longer than 1.5 periods (a picture may hide in one of those).
std::string DitPrises(const bench::CompteurEcran::Bilan& b, double parSeconde) {
  if (b.prises == 0) return "no grabs";
  long long n = 0;
  for (long long i : b.intervalles) n += i;
  std::string intervalles;
  for (int i = 0; i < 5; ++i)
    intervalles += Format("%s%.0f%%", i == 0 ? "" : "/",
                          n > 0 ? 100.0 * static_cast<double>(b.intervalles[i]) / n : 0.0);
  return Format("%.1f grabs/s, longest interval %.0f ms, %lld over %.0f ms%s; between changes "
                "1/2/3/4/5+ grabs %s",
                b.duree > 0 ? static_cast<double>(b.prises) / b.duree : 0, b.pireEcart * 1000,
                b.ecartsLongs, 1500 / parSeconde,
                b.tempsReel ? "" : ", grabbing thread not real-time", intervalles.c_str());
}

// The accelerated display: the same runs with the tiles' graphs showing the pictures (the
// viewer cuts the coded pictures out and hands them over; the decoder filter decodes them
// and the renderer converts and scales them in its shader). Its processor time is set
// against plain single-thread decoding alone, measured in the same run; the software OpenGL
// rasterizer's share is told apart, since a graphics processor would take it over (no
// processor target here: it needs a graphics processor).
bool ModeAccelere(const Options& o, const FluxCamera& flux, double decodage) {
  std::printf("accelerated display (kp9_directx.ini 1, the filter modules registered)%s\n",
              o.stress ? ", stress-ng --cpu beside each measured window" : "");
  std::printf("%5s %8s %8s %8s %8s %8s %9s %7s %8s %9s %8s %7s %6s\n", "tiles", "screen", "",
              "count", "", "cores", "paced xN", "ratio", "GL cores", "ratio -GL", "RSS MB",
              "threads", "load");
  std::printf("%5s %8s %8s %8s %8s\n", "", "min p/s", "median", "min p/s", "mean");
  bool atteint = true;
  for (int n : o.nombres) {
    Ligne l;
    if (!MesureLigne(o, flux, n, false, decodage, l)) {
      atteint = false;
      continue;
    }
    const Resultat& r = l.r;
    const double rythmeN = l.rythme * kImagesParSeconde * n;
    std::printf("%5d %8.1f %8.1f %8.1f %8.1f %8.3f %9.3f %7.2f %8.3f %9.2f %8.1f %7d %6s\n", n,
                l.ecranMini, l.ecranMediane, l.mini, l.moyenne, r.coeurs, rythmeN,
                r.coeurs / rythmeN, r.coeursRendu, (r.coeurs - r.coeursRendu) / rythmeN, r.rss,
                r.threads, Charge().c_str());
    std::printf("      %s; X server %.3f cores\n", DitPrises(r.prises, o.prisesParSeconde).c_str(), r.coeursX);
    std::fflush(stdout);
    if (n == 16) {
      const bool ok = l.ecranMini >= 24;
      std::printf("      16 tiles: >= 24 pictures/s in every tile on the screen%s: %s\n",
                  o.stress ? " with stress-ng beside it" : "", ok ? "met" : "MISSED");
      atteint = atteint && ok;
    }
  }
  return atteint;
}

// ---- The operator's actions -------------------------------------------------------------------
//
// With --actions, what the operator waits for when the live view changes, measured on the
// screen: a camera's thumbnail dragged onto the empty tile of 4 (the 3 others live), the layout
// button of 16 tiles from one tile, a double-click on a tile of 16 (one camera) and on the single
// tile (back to 16); --runs times each (10), one viewer for each kind, the gestures given through
// the X server. The screen is grabbed 50 times a second, keeping the moments each tile's picture
// changed; meanwhile the grabbing thread moves the pointer on and off the window's "Affichage"
// button every fifth grab (100 ms): its hover light, seen on the screen, tells when the window
// repaints.
//
// Per run, from the gesture until the last tile moves: the delay to each target tile's first
// moving picture (the first change, once the driver shows the new layout, that 8 changes follow
// within a second: a logo, a connection picture or a new layout change a tile once or twice);
// the longest the window took to show a move of the pointer (from each move to the button's next
// change on the screen); for the drop, the longest time a tile live before it went without a
// new picture.

constexpr int kSurvolPrises = 5;  // the pointer moves every fifth grab

// The viewer's screen for a kind of action: the zones watched (the tiles' pictures, the button
// last), grabbed from the start to the end of its runs; the viewer stopped and its folder
// removed (or kept, --keep) at the end.
struct Scene {
  Scene(const Options& options, const FluxCamera& flux, int nombre) : o(options) {
    cameras.nombre = nombre;
    cameras.flux = &flux;
  }
  ~Scene() {
    ecran.Arrete();
    Nettoie(o, v);
  }
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;
  const Options& o;
  Cameras cameras;
  Viewer v;
  bench::CompteurEcran ecran;
  std::vector<bench::Rectangle> zones;
};

// The first change at or after t0 that begins moving pictures; -1 when none yet.
double PremiereAnimee(const std::vector<double>& m, double t0) {
  for (auto it = std::lower_bound(m.begin(), m.end(), t0); m.end() - it >= 8; ++it)
    if (*(it + 7) - *it <= 1.0) return *it;
  return -1;
}

// The longest time without a change from debut to fin.
double PlusLongEcart(const std::vector<double>& m, double debut, double fin) {
  double avant = debut, pire = 0;
  for (auto it = std::lower_bound(m.begin(), m.end(), debut); it != m.end() && *it <= fin; ++it) {
    pire = std::max(pire, *it - avant);
    avant = *it;
  }
  return std::max(pire, fin - avant);
}

// The longest the screen took to show a move of the pointer from debut to fin: from each move
// to the button's next change.
double PlusLongRepeint(const std::vector<double>& survols, const std::vector<double>& bouton,
                       double debut, double fin) {
  double pire = 0;
  for (double s : survols) {
    if (s < debut || s > fin) continue;
    const auto it = std::upper_bound(bouton.begin(), bouton.end(), s);
    pire = std::max(pire, (it == bouton.end() ? fin : *it) - s);
  }
  return pire;
}

// Polls a condition every 0.1 s, for limite seconds at most.
bool Attend(const std::function<bool()>& condition, double limite) {
  for (const double fin = Maintenant() + limite; Maintenant() < fin; Dort(0.1))
    if (condition()) return true;
  return condition();
}

// Whether the zones all show moving pictures from t0 on.
bool Animees(Scene& s, const std::vector<int>& zones, double t0) {
  const bench::CompteurEcran::Bilan b = s.ecran.Instantane();
  for (int z : zones)
    if (PremiereAnimee(b.moments[static_cast<std::size_t>(z)], t0) < 0) return false;
  return true;
}
// The same, waiting for it (90 s at most), from the last 1.5 s on.
bool AttendAnimees(Scene& s, const std::vector<int>& zones) {
  return Attend([&] { return Animees(s, zones, Maintenant() - 1.5); }, 90);
}

// The driver's view of the layout: the one-tile layout shows (tile 2 hidden), or the 16 tiles.
bool UneTuile(Viewer& v) {
  bench::Rectangle r;
  return !Place(v, "Image2", r) && Place(v, "Image1", r);
}
bool SeizeTuiles(Viewer& v) {
  bench::Rectangle r;
  return Place(v, "Image16", r);
}

// One run's figures.
struct Passage {
  bool ok = false;
  std::vector<double> delais;  // per target tile, seconds from the gesture
  double repeint = 0;          // ms
  double vivantes = -1;        // ms, -1 without live tiles
};

// After the gesture at t0: waits (60 s at most) until the driver shows the new layout when
// there is one (from then on the target zones show its tiles), then until the target tiles
// move; then takes the run's figures.
Passage Observe(Scene& s, double t0, const std::function<bool()>& disposition,
                const std::vector<int>& cibles, const std::vector<int>& vivantes) {
  Passage p;
  double depuis = t0;
  if (disposition) {
    if (!Attend(disposition, 60)) return p;
    depuis = Maintenant();
  }
  if (!Attend([&] { return Animees(s, cibles, depuis); }, 60)) return p;
  const double fin = Maintenant();
  const bench::CompteurEcran::Bilan b = s.ecran.Instantane();
  for (int z : cibles)
    p.delais.push_back(PremiereAnimee(b.moments[static_cast<std::size_t>(z)], depuis) - t0);
  p.repeint = 1000 * PlusLongRepeint(b.survols, b.moments.back(), t0, fin);
  for (int z : vivantes)
    p.vivantes =
        std::max(p.vivantes, 1000 * PlusLongEcart(b.moments[static_cast<std::size_t>(z)], t0, fin));
  p.ok = true;
  return p;
}

int X(const bench::Rectangle& r) {
  return r.x + r.largeur / 2;
}
int Y(const bench::Rectangle& r) {
  return r.y + r.hauteur / 2;
}
// A gesture, the pointer's moves held meanwhile; the moment it was given, -1 when it could not
// be (no window at its place).
double Geste(Scene& s, const std::function<bool()>& geste) {
  s.ecran.SuspendSurvol(true);
  const double t = Maintenant();
  const bool ok = geste();
  s.ecran.SuspendSurvol(false);
  return ok ? t : -1;
}

// A layout button of the "Mosaïques" panel clicked; the display timer rolls the panel up ten
// seconds after the last layout change, and a click on its caption unrolls it, as the operator
// does. The moment of the click, -1 when the button never showed.
double ClicMosaique(Scene& s, const std::string& bouton) {
  bench::Rectangle r, panneau;
  for (int essai = 0; essai < 20; ++essai) {
    if (Place(s.v, bouton, r)) return Geste(s, [&] { return s.ecran.Clic(X(r), Y(r)); });
    if (Place(s.v, "PanelMosaiques", panneau))
      Geste(s, [&] { return s.ecran.Clic(panneau.x + 60, panneau.y + 10); });
    Dort(0.5);
  }
  return -1;
}

// The viewer with its saved screen, its window up and the screen open for the gestures.
bool OuvreScene(Scene& s, const EcranSauve& ecran) {
  std::string erreur;
  if (!DemarreViewer(s.o, s.cameras, ecran, s.v, erreur) || s.v.ecran.Affichage().empty() ||
      !s.ecran.Ouvre(s.v.ecran.Affichage(), erreur)) {
    std::printf("  %s\n", erreur.empty() ? "no X screen (Xvfb)" : erreur.c_str());
    return false;
  }
  if (!AttendFenetre(s.v, "Monitoring")) {
    std::printf("  the viewer's window never came up\n");
    DitFinViewer(s.v, 0);
    return false;
  }
  return true;
}

// The zones of the tiles named (asked of the driver, in the layout shown) added.
bool AjouteZones(Scene& s, const std::vector<std::string>& noms) {
  for (const std::string& nom : noms) {
    bench::Rectangle r;
    if (!Attend([&] { return Place(s.v, nom, r); }, 60)) {
      std::printf("  the driver does not tell where %s is\n", nom.c_str());
      return false;
    }
    s.zones.push_back(r);
  }
  return true;
}

// The grabs started with the zones and the button, the pointer moving on and off it; the
// button's hover must show on the screen (most moves change it within 100 ms).
bool DemarrePrises(Scene& s) {
  bench::Rectangle bouton;
  if (!Place(s.v, "BoutonAffichage", bouton)) {
    std::printf("  the driver does not tell where \"Affichage\" is\n");
    return false;
  }
  bouton.entiere = true;
  s.zones.push_back(bouton);
  // On the button, and beside it on the bar that holds it.
  const bench::Survol survol{X(bouton), Y(bouton), bouton.x + bouton.largeur + 40, Y(bouton),
                             kSurvolPrises};
  s.ecran.Demarre(s.zones, 50, true, &survol);
  Dort(3);
  const bench::CompteurEcran::Bilan b = s.ecran.Instantane();
  int vus = 0;
  for (double t : b.survols) {
    const auto it = std::upper_bound(b.moments.back().begin(), b.moments.back().end(), t);
    vus += it != b.moments.back().end() && *it - t < 0.1;
  }
  const int total = static_cast<int>(b.survols.size());
  if (!b.erreur.empty() || total < 10 || vus * 10 < total * 8) {
    std::printf("  the button's hover does not show on the screen (%d of %d moves seen) %s\n", vus,
                total, b.erreur.c_str());
    return false;
  }
  return true;
}

// The runs of one kind of action.
struct Serie {
  explicit Serie(std::string n) : nom(std::move(n)) {}
  std::string nom;
  std::vector<double> delais;                 // per run, the last target tile's (s)
  std::vector<std::vector<double>> parTuile;  // per target tile, per run (s)
  std::vector<double> repeint;                // per run (ms)
  std::vector<double> vivantes;               // per run (ms), empty without live tiles
  int ratees = 0;                             // runs in which a target tile never moved
  int purges = 0;  // "PURGE BUFFER PLEIN" in the decoding logs: a work buffer thrown away
  std::string charge;                         // the machine's load at the end of the runs
  void Ajoute(const Passage& p) {
    if (!p.ok) {
      ++ratees;
      return;
    }
    delais.push_back(*std::max_element(p.delais.begin(), p.delais.end()));
    parTuile.resize(p.delais.size());
    for (std::size_t t = 0; t < p.delais.size(); ++t) parTuile[t].push_back(p.delais[t]);
    repeint.push_back(p.repeint);
    if (p.vivantes >= 0) vivantes.push_back(p.vivantes);
  }
};

std::vector<std::string> Images(int n) {
  std::vector<std::string> noms;
  for (int t = 1; t <= n; ++t) noms.push_back(Format("Image%d", t));
  return noms;
}
std::vector<int> Suite(int debut, int n) {
  std::vector<int> v;
  for (int i = 0; i < n; ++i) v.push_back(debut + i);
  return v;
}

// The work buffers thrown away over the runs, in the viewer's decoding logs (DEBUG).
int Purges(const Scene& s) {
  int n = 0;
  for (int voie = 0; voie <= 16; ++voie)
    n += CompteLignes(s.v.dossier + Format("/DecodeClient%d.log", voie), "PURGE BUFFER PLEIN");
  return n;
}

// The drop: tiles 1 to 3 with cameras 1 to 3, tile 4 empty; each run the tree's camera 4 is
// picked (its thumbnail opens), the thumbnail dragged onto tile 4, then, once it moves, the
// picture dragged out of the tile to its left (the tile empty again, still before the next run).
bool SerieDepot(const Options& o, const FluxCamera& flux, Serie& serie) {
  Scene s(o, flux, 4);
  if (!OuvreScene(s, {2, {0, 1, 2, -1}, false}) || !AjouteZones(s, Images(4)) || !DemarrePrises(s))
    return false;
  Stress stress(o, 60.0 * o.passages + 120);
  const bench::Rectangle cible = s.zones[3];
  if (!AttendAnimees(s, {0, 1, 2})) {
    std::printf("  tiles 1 to 3 never show their cameras\n");
    return false;
  }
  for (int run = 0; run < o.passages; ++run) {
    bench::Rectangle element, vignette;
    const bool ouverte = Attend(
        [&] {
          if (!Rectangle(s.v, "element Tree " + NomCamera(3), element)) return false;
          Geste(s, [&] { return s.ecran.Clic(X(element), Y(element)); });
          return Attend([&] { return Place(s.v, "Vignette", vignette); }, 5);
        },
        60);
    const double t0 =
        ouverte
            ? Geste(s, [&] { return s.ecran.Glisse(X(vignette), Y(vignette), X(cible), Y(cible)); })
            : -1;
    if (t0 < 0) {
      std::printf("  run %d: no thumbnail of %s to drag\n", run + 1, NomCamera(3).c_str());
      ++serie.ratees;
      continue;
    }
    serie.Ajoute(Observe(s, t0, nullptr, {3}, {0, 1, 2}));
    Geste(s, [&] { return s.ecran.Glisse(X(cible), Y(cible), cible.x - 40, Y(cible)); });
    Attend(
        [&] {
          const std::vector<double> m = s.ecran.Instantane().moments[3];
          return m.empty() || m.back() < Maintenant() - 2;
        },
        60);
  }
  serie.purges = Purges(s);
  return true;
}

// Layout 1 -> 16: the 16 tiles' places learnt first (the saved screen holds 16 tiles; the layout
// buttons fill the tiles from camera 1 on), then the one-tile layout's (zone 16); each run the
// button of 16 from one tile, then the button of 1.
bool SerieMosaique(const Options& o, const FluxCamera& flux, Serie& serie) {
  Scene s(o, flux, 16);
  if (!OuvreScene(s, {0, Suite(0, 16), true}) || !AjouteZones(s, Images(16))) return false;
  if (ClicMosaique(s, "BoutonMosaique1") < 0 || !Attend([&] { return UneTuile(s.v); }, 60)) {
    std::printf("  the one-tile layout never shows\n");
    return false;
  }
  if (!AjouteZones(s, {"Image1"}) || !DemarrePrises(s)) return false;
  Stress stress(o, 60.0 * o.passages + 120);
  for (int run = 0; run < o.passages; ++run) {
    if (!AttendAnimees(s, {16})) {
      std::printf("  run %d: the single tile never shows its camera\n", run + 1);
      return false;
    }
    const double t0 = ClicMosaique(s, "BoutonMosaique16");
    if (t0 < 0) {
      std::printf("  run %d: no layout button of 16 tiles\n", run + 1);
      return false;
    }
    serie.Ajoute(Observe(s, t0, [&] { return SeizeTuiles(s.v); }, Suite(0, 16), {}));
    if (ClicMosaique(s, "BoutonMosaique1") < 0 || !Attend([&] { return UneTuile(s.v); }, 60)) {
      std::printf("  run %d: the one-tile layout never comes back\n", run + 1);
      return false;
    }
  }
  serie.purges = Purges(s);
  return true;
}

// One camera and back: 16 tiles; the one-camera view's place learnt by a first switch and back
// (not counted); each run a double-click on tile 6, then one on the single tile.
bool SerieUneCamera(const Options& o, const FluxCamera& flux, Serie& une, Serie& retour) {
  Scene s(o, flux, 16);
  if (!OuvreScene(s, {0, Suite(0, 16), false}) || !AjouteZones(s, Images(16))) return false;
  const bench::Rectangle sixieme = s.zones[5];
  auto bascule = [&](const bench::Rectangle& ou) {
    return Geste(s, [&] { return s.ecran.DoubleClic(X(ou), Y(ou)); });
  };
  if (bascule(sixieme) < 0 || !Attend([&] { return UneTuile(s.v); }, 60) ||
      !AjouteZones(s, {"Image1"})) {
    std::printf("  the one-camera view never shows\n");
    return false;
  }
  const bench::Rectangle seule = s.zones[16];
  if (bascule(seule) < 0 || !Attend([&] { return SeizeTuiles(s.v); }, 60) || !DemarrePrises(s)) {
    std::printf("  the 16 tiles never come back\n");
    return false;
  }
  Stress stress(o, 60.0 * o.passages + 120);
  for (int run = 0; run < o.passages; ++run) {
    if (!AttendAnimees(s, Suite(0, 16))) {
      std::printf("  run %d: not every tile of 16 shows its camera\n", run + 1);
      return false;
    }
    const double t0 = bascule(sixieme);
    une.Ajoute(Observe(s, t0, [&] { return UneTuile(s.v); }, {16}, {}));
    if (!AttendAnimees(s, {16})) {
      std::printf("  run %d: the one-camera view never shows its camera\n", run + 1);
      return false;
    }
    const double t1 = bascule(seule);
    retour.Ajoute(Observe(s, t1, [&] { return SeizeTuiles(s.v); }, Suite(0, 16), {}));
  }
  // Both kinds share the viewer: its purges are told once, on the line of the switch back.
  retour.purges = Purges(s);
  return true;
}

double Maximum(const std::vector<double>& x) {
  return x.empty() ? 0 : *std::max_element(x.begin(), x.end());
}

// min / median / max of a series, "-" when empty.
std::string Trois(const std::vector<double>& x, const char* format) {
  if (x.empty()) return Format("%7s %7s %7s", "-", "-", "-");
  const std::string f = Format("%s %s %s", format, format, format);
  return Format(f.c_str(), Minimum(x), Mediane(x), Maximum(x));
}

// The action runs, at rest or with stress-ng beside them (--stress), their table and targets.
bool MesureActions(const Options& o, const FluxCamera& flux) {
  std::printf(
      "operator's actions: %d runs each%s; Xvfb 1920x1080 grabbed 50 times a second, the "
      "pointer moved on and off \"Affichage\" every %d ms (its hover light shows when the "
      "window repaints)\n\n",
      o.passages, o.stress ? ", stress-ng --cpu beside them" : "", 1000 * kSurvolPrises / 50);
  Serie depot{"drop onto an empty tile of 4"}, mosaique{"layout 1 -> 16 (last tile)"},
      une{"one camera (double-click)"}, retour{"back to 16 (last tile)"};
  bool ok = true;
  for (const auto& [serie, lance] : std::vector<std::pair<Serie*, std::function<bool()>>>{
           {&depot, [&] { return SerieDepot(o, flux, depot); }},
           {&mosaique, [&] { return SerieMosaique(o, flux, mosaique); }},
           {&une, [&] { return SerieUneCamera(o, flux, une, retour); }}}) {
    std::printf("%s...\n", serie->nom.c_str());
    std::fflush(stdout);
    ok = lance() && ok;
    serie->charge = retour.charge = Charge();
  }
  std::printf("\n%-30s %23s   %23s   %23s %6s %6s  %s\n", "", "first moving picture s",
              "window no repaint ms", "live tiles no pict. ms", "failed", "purges", "load after");
  std::printf("%-30s %7s %7s %7s   %7s %7s %7s   %7s %7s %7s\n", "action", "min", "median", "max",
              "min", "median", "max", "min", "median", "max");
  for (const Serie* serie : {&depot, &mosaique, &une, &retour}) {
    std::printf("%-30s %s   %s   %s %6d %6d  %s\n", serie->nom.c_str(),
                Trois(serie->delais, "%7.2f").c_str(), Trois(serie->repeint, "%7.0f").c_str(),
                Trois(serie->vivantes, "%7.0f").c_str(), serie->ratees, serie->purges,
                serie->charge.c_str());
  }
  for (const Serie* serie : {&mosaique, &retour}) {
    std::string medianes;
    for (const std::vector<double>& t : serie->parTuile) medianes += Format(" %.2f", Mediane(t));
    std::printf("  %s, median per tile s:%s\n", serie->nom.c_str(), medianes.c_str());
  }
  int dansLesTemps = 0;
  for (double d : mosaique.delais) dansLesTemps += d <= 6.0;
  const int passes = o.passages;
  double repeintMax = 0;
  for (const Serie* serie : {&depot, &mosaique, &une, &retour})
    repeintMax = std::max(repeintMax, Maximum(serie->repeint));
  const bool fenetre = repeintMax <= 100 && !depot.repeint.empty();
  const bool vivantes = !depot.vivantes.empty() && Maximum(depot.vivantes) <= 200;
  const bool seize = dansLesTemps == passes;
  const bool depose =
      static_cast<int>(depot.delais.size()) == passes && Maximum(depot.delais) <= 5.0;
  const bool uneCamera =
      static_cast<int>(une.delais.size()) == passes && Maximum(une.delais) <= 6.4;
  std::printf(
      "targets: the window never more than 100 ms without a repaint: %s (%.0f ms); live "
      "tiles never more than 200 ms without a new picture: %s (%.0f ms); every tile of "
      "1 -> 16 moving within 6.0 s: %s (%d runs of %d); a drop within 5.0 s: %s (%.2f s); "
      "one camera within 6.4 s: %s (%.2f s)\n",
      fenetre ? "met" : "MISSED", repeintMax, vivantes ? "met" : "MISSED", Maximum(depot.vivantes),
      seize ? "met" : "MISSED", dansLesTemps, passes, depose ? "met" : "MISSED",
      Maximum(depot.delais), uneCamera ? "met" : "MISSED", Maximum(une.delais));
  return ok && fenetre && vivantes && seize && depose && uneCamera;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  std::string dossierCache = KP_BENCH_CACHE;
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
      dossierCache = argv[++i];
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
    } else if (a == "--smaps" && suite) {
      o.smaps = argv[++i];
    } else if (a == "--perf-args" && suite) {
      std::istringstream mots(argv[++i]);
      for (std::string mot; mots >> mot;) o.perfMots.push_back(mot);
    } else if (a == "--stress") {
      o.stress = true;
    } else if (a == "--no-gstreamer") {
      o.gstreamer = false;
    } else if (a == "--grab" && suite) {
      o.prisesParSeconde = std::clamp(std::atof(argv[++i]), 5.0, 200.0);
    } else if (a == "--shots" && suite) {
      o.photos = argv[++i];
    } else if (a == "--actions") {
      o.actions = true;
    } else if (a == "--bitrate" && suite) {
      o.debit = static_cast<std::int64_t>(std::clamp(std::atof(argv[++i]), 0.5, 40.0) * 1e6);
    } else if (a == "--runs" && suite) {
      o.passages = std::clamp(std::atoi(argv[++i]), 1, 100);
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
                   "[--accelerated] [--perf FILE] [--perf-args 'WORDS'] [--playback] [--profile] "
                   "[--stress] [--no-gstreamer] [--grab HZ] [--shots DIR] [--smaps FILE] "
                   "[--actions] [--runs N] [--bitrate MBIT]\n");
      return 2;
    }
  }
  o.cache = dossierCache + "/live_view_1280x960" +
            (o.debit == kDebitCamera ? std::string() : "_" + std::to_string(o.debit / 1000) + "k") +
            ".h264";
  av_log_set_level(AV_LOG_ERROR);
  signal(SIGPIPE, SIG_IGN);

  if (o.offscreen || o.actions) o.gstreamer = false;  // nothing to count on a screen
  if (o.stress && !PrepareStress()) {
    std::fprintf(stderr, "stress-ng is missing and cannot be installed here\n");
    return 2;
  }
  if (o.gstreamer && !o.lecture && !o.accelere && !PrepareGStreamer()) {
    std::fprintf(stderr, "the GStreamer elements are missing and cannot be installed here "
                         "(--no-gstreamer leaves the comparison out)\n");
    return 2;
  }
  FluxCamera flux;
  if (!PrepareFlux(o.cache, o.debit, flux)) {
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
              "%g Mbit/s, %g Mbit buffer), largest picture %zu bytes, %.2f Mbit/s at %d "
              "pictures/s\n",
              flux.images.size(), bench::kLargeur, bench::kHauteur,
              static_cast<double>(o.debit) / 1e6, static_cast<double>(o.debit) * 0.4 / 1e6,
              plusGrande,
              static_cast<double>(octets) * 8 / (static_cast<double>(flux.images.size()) /
                                                 kImagesParSeconde) / 1e6,
              kImagesParSeconde);
  std::printf("plain single-thread decoding: %.2f ms a picture (%.2f ms without the conversion "
              "to BGR rows), %.3f cores per camera at %d pictures/s\n",
              plain * 1000, decodage * 1000, plain * kImagesParSeconde, kImagesParSeconde);
  std::printf("display: %s; the viewer reads the machine's real processor figures\n",
              o.offscreen ? "Qt offscreen (pictures counted by the viewer only)"
                          : "Xvfb 1920x1080 (offscreen when Xvfb is missing)");
  if (!o.offscreen)
    std::printf("pictures shown: the screen grabbed %.0f times a second, a picture counted in "
                "each grab in which a tile changed (\"count\": the viewer's own count)\n",
                o.prisesParSeconde);
  if (o.lecture)
    std::printf("mode: playback at speed 1 of a recorded minute of each camera (the stream six "
                "times over, 1500 pictures), block transfer from the simulated recorder\n");
  std::printf("machine load before: %s, %ld processors\n\n", Charge().c_str(),
              sysconf(_SC_NPROCESSORS_ONLN));

  if (o.actions) {
    const bool ok = MesureActions(o, flux);
    std::printf("\nmachine load after: %s\n", Charge().c_str());
    return ok ? 0 : 1;
  }
  if (o.accelere) {
    const bool ok = ModeAccelere(o, flux, decodage);
    std::printf("\nmachine load after: %s\n", Charge().c_str());
    return ok ? 0 : 1;
  }
  bool atteint = true;
  if (o.repos > 0) {
    // With nothing connected, then 16 tiles waiting for a recorder that is not there; at
    // rest (never with stress-ng).
    for (const bool absent : {false, true}) {
      double coeurs = 0, rss = 0, reveils = 0;
      int threads = 0;
      if (MesureRepos(o, flux, absent ? 16 : 0, absent, coeurs, threads, rss, reveils)) {
        std::printf("%s: %.4f cores over %d s, %d threads, %.0f wake-ups/s, %.1f MB (target "
                    "< 0.02 cores: %s), load %s\n",
                    absent ? "16 tiles, recorder not there" : "nothing connected", coeurs,
                    o.repos, threads, reveils, rss, coeurs < 0.02 ? "met" : "MISSED",
                    Charge().c_str());
        atteint = atteint && coeurs < 0.02;
      } else {
        atteint = false;
      }
    }
    std::printf("\n");
  }
  const bool gst = o.gstreamer && !o.lecture;
  std::printf("%s%s\n", gst ? "GStreamer: one pipeline per tile in one gst-launch-1.0, tcpclientsrc ! "
                            "h264parse ! avdec_h264 max-threads=1 ! videoconvert ! videoscale ! "
                            "ximagesink sync=false, each window at its tile's place and size"
                          : "",
              o.stress ? "\nstress-ng --cpu beside each measured window" : "");
  std::printf("%5s %8s %7s %8s %7s %8s %9s %6s %9s %6s %8s %7s %7s %6s\n", "tiles", "screen", "",
              "count", "", "cores", "paced xN", "ratio", "GStreamer", "ratio", "GSt scr", "",
              "RSS MB", "load");
  std::printf("%5s %8s %7s %8s %7s %8s %9s %6s %9s %6s %8s %7s\n", "", "min p/s", "median",
              "min p/s", "mean", "", "", "", "cores", "", "min p/s", "median");
  for (int n : o.nombres) {
    Ligne l;
    if (!MesureLigne(o, flux, n, true, plain, l)) {
      atteint = false;
      continue;
    }
    const Resultat& r = l.r;
    const double plainN = l.reference * kImagesParSeconde * n;
    const double rythmeN = l.rythme * kImagesParSeconde * n;
    const double ratio = r.coeurs / rythmeN;
    const bool avecGst = l.gst.ok;
    std::printf("%5d %8.1f %7.1f %8.1f %7.1f %8.3f %9.3f %6.2f ", n, l.ecranMini, l.ecranMediane,
                l.mini, l.moyenne, r.coeurs, rythmeN, ratio);
    if (avecGst) {
      std::printf("%9.3f %6.2f %8.1f %7.1f", l.gst.coeurs, r.coeurs / l.gst.coeurs,
                  Minimum(l.gst.ecran), Mediane(l.gst.ecran));
    } else {
      std::printf("%9s %6s %8s %7s", "-", "-", "-", "-");
    }
    std::printf(" %7.1f %6s\n", r.rss, Charge().c_str());
    std::printf("      viewer: %s; decoded min %.1f median %.1f p/s; X server %.3f cores; plain "
                "xN %.3f (ratio %.2f); %.2f ms of processor a picture shown; peak %.1f MB, %d "
                "threads; purges/shed/forced %d/%d/%d\n",
                DitPrises(r.prises, o.prisesParSeconde).c_str(), Minimum(r.decodees),
                Mediane(r.decodees), r.coeursX, plainN, r.coeurs / plainN,
                MsParImageMontree(r.coeurs, r.ecran), r.pic, r.threads, r.purges, r.delestages,
                r.forcages);
    if (avecGst) {
      // A loaded machine may leave GStreamer fewer pictures than the viewer: its time for
      // each picture it did show is the comparison that holds then.
      std::printf("      GStreamer: %s; X server %.3f cores; %.2f ms of processor a picture "
                  "shown; %.1f MB\n",
                  DitPrises(l.gst.prises, o.prisesParSeconde).c_str(), l.gst.coeursX,
                  MsParImageMontree(l.gst.coeurs, l.gst.ecran), l.gst.rss);
    } else if (gst) {
      std::printf("      GStreamer: %s\n", l.gst.erreur.c_str());
    }
    std::fflush(stdout);
    if (n == 16) {
      const double seuil = o.stress ? 23 : 24;
      const bool images = !r.zones.empty() && l.ecranMini >= seuil;
      const bool temps = ratio <= 1.15;
      const bool contreGst = !gst || (avecGst && r.coeurs <= l.gst.coeurs);
      const bool memoire = r.rss < 250;
      std::printf("      16 tiles: >= %.0f pictures/s in every tile on the screen: %s; <= 1.15 x "
                  "the paced plain decoding: %s; <= GStreamer's processor time: %s; < 250 MB: "
                  "%s\n",
                  seuil, images ? "met" : "MISSED", temps ? "met" : "MISSED",
                  !gst ? "not measured" : contreGst ? "met" : "MISSED",
                  memoire ? "met" : "MISSED");
      atteint = atteint && images && temps && contreGst && memoire;
    }
  }
  if (o.soak > 0) atteint = Endurance(o, flux) && atteint;
  if (EnvoisSansTempsReel.load() > 0)
    std::printf("\n%d camera streams were sent without a real-time priority (no right to it): "
                "the machine's load may have delayed them\n",
                EnvoisSansTempsReel.load());
  std::printf("\nmachine load after: %s\n", Charge().c_str());
  return atteint ? 0 : 1;
}
