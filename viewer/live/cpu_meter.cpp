/*
 * Measures the share of all processors used by this process and publishes it in ChargeDirect. The
 * thread loop sleeps, asks MesureurCpu for the load since its previous reading, and stores the
 * result; VoieEnService chooses how long each sleep lasts. The reference readings in MesureurCpu
 * have no lock, so one thread at a time may use it.
 */
#include "viewer/live/cpu_meter.h"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>

#include "viewer/core/channel_events.h"
#include "viewer/core/channel_set.h"
#include "viewer/core/site_model.h"

namespace {

constexpr std::int64_t kUnitesParSeconde = 10'000'000;  // 100-ns units

// One microsecond is 10 units: 1 s and 250,000 µs give 12,500,000.
std::int64_t EnUnites(const timeval& t) {
  return static_cast<std::int64_t>(t.tv_sec) * kUnitesParSeconde +
         static_cast<std::int64_t>(t.tv_usec) * 10;
}

}  // namespace

SourceTempsCpu SourceTempsCpuSysteme() {
  SourceTempsCpu s;
  s.NbProcesseurs = [] {
    const long n = sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf returns -1 on failure; counting one processor keeps the later division valid.
    return n > 0 ? static_cast<int>(n) : 1;
  };
  // The steady clock does not follow changes of the system time, so intervals stay correct when
  // the date is set.
  s.Horloge = [] {
    return static_cast<std::int64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                         std::chrono::steady_clock::now().time_since_epoch())
                                         .count() /
                                     100);
  };
  s.TempsProcessus = [](std::int64_t& noyau, std::int64_t& utilisateur) {
    rusage u{};
    if (getrusage(RUSAGE_SELF, &u) != 0) return false;
    noyau = EnUnites(u.ru_stime);
    utilisateur = EnUnites(u.ru_utime);
    return true;
  };
  return s;
}

MesureurCpu::MesureurCpu(SourceTempsCpu source) : source_(std::move(source)) {}

void MesureurCpu::InitMesureCpu() {
  // Each source function may be left empty, and calling an empty std::function would throw, hence
  // the tests here and in MesureCpuProcessus.
  processeurs_ = source_.NbProcesseurs ? source_.NbProcesseurs() : 1;
  if (processeurs_ < 1) processeurs_ = 1;
  horloge_ = source_.Horloge ? source_.Horloge() : 0;
  noyau_ = utilisateur_ = 0;
  if (source_.TempsProcessus) source_.TempsProcessus(noyau_, utilisateur_);
  initialise_ = true;
}

double MesureurCpu::MesureCpuProcessus() {
  if (!initialise_) {
    InitMesureCpu();
    dernierProcessus_ = 0;
    return 0;
  }
  const std::int64_t maintenant = source_.Horloge ? source_.Horloge() : 0;
  std::int64_t noyau = 0, utilisateur = 0;
  if (!source_.TempsProcessus || !source_.TempsProcessus(noyau, utilisateur))
    return dernierProcessus_;
  // The references move only after a valid reading, so after a failed one the next interval covers
  // both periods.
  const std::int64_t mur = maintenant - horloge_;
  const std::int64_t occupe = (noyau - noyau_) + (utilisateur - utilisateur_);
  if (mur <= 0 || occupe < 0) return dernierProcessus_;
  // With 4 processors, 1,000,000 units of wall time and 2,000,000 units of processor time give 2 /
  // 4 x 100 = 50.
  double charge = static_cast<double>(occupe) / static_cast<double>(mur) / processeurs_ * 100.0;
  if (charge > 100.0) charge = 100.0;
  horloge_ = maintenant;
  noyau_ = noyau;
  utilisateur_ = utilisateur;
  dernierProcessus_ = charge;
  return charge;
}

Th_Cpu_Visu::Th_Cpu_Visu(bool suspendu, TJeuVoies& voies, const DelaisCpu& delais,
                         SourceTempsCpu source)
    : plat::Thread(suspendu), voies_(voies), delais_(delais), mesureur_(std::move(source)) {}

// The thread must have ended before the members are destroyed, since Execute uses mesureur_,
// delais_ and voies_.
Th_Cpu_Visu::~Th_Cpu_Visu() {
  Terminate();
  WaitFor();
}

namespace {

// Some channel plays back, or shows a camera live whose bytes moved since the previous look
// (octets: the channels' byte counts then; read without the locks: a stale answer only
// changes the meter's pace for one period). A live tile waiting for a camera that does not
// answer has nothing to decode, so nobody reads the figures for it.
bool VoieEnService(TJeuVoies& voies, std::uint64_t (&octets)[kNbVoies]) {
  bool service = false;
  // The loop runs to the end even once a busy channel is found: every entry of octets must be
  // refreshed, or old bytes would pass for new ones at the next look.
  for (int i = 0; i < kNbVoies; ++i) {
    TVoie& v = voies[i];
    const std::uint64_t compte = voies.CompteOctets(i);
    const bool recu = compte != octets[i];
    octets[i] = compte;
    const bool camera =
        std::atomic_ref<char>(v.NomCamera[0]).load(std::memory_order_relaxed) != '\0';
    if ((camera && recu &&
         std::atomic_ref<std::uint8_t>(v.DirectActif).load(std::memory_order_relaxed) != 0) ||
        std::atomic_ref<std::uint8_t>(v.LectureActive).load(std::memory_order_relaxed) != 0)
      service = true;
  }
  return service;
}

}  // namespace

void Th_Cpu_Visu::Execute() {
  std::uint64_t octets[kNbVoies] = {};
  while (!Terminated()) {
    // The pace is chosen before the sleep, so a channel starting during a rest is noticed only
    // when that rest ends.
    if (SleepOrTerminated(VoieEnService(voies_, octets) ? delais_.Periode : delais_.PeriodeRepos))
      break;
    ChargeDirect.ChargeCpuProcessus.store(mesureur_.MesureCpuProcessus());
  }
}
