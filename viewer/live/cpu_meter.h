// How busy the viewer's process and the whole machine are, measured every 100 ms by one
// thread and published in two figures. The decoding and playback threads compare the
// process's own share with their limits; what other programs do with the machine (the system
// figure) never stops them (delestage.h). Nothing shows the figures.
//
// The figures are written by the meter thread only and read without a lock; each is one
// 8-byte atomic value. Tests write them directly to drive the load shedding of the readers.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "platform/thread/thread.h"

// Process use in percent of all processors together (0..100); 0 after the first measurement.
extern std::atomic<double> ChargeCpuProcessus;
// Machine use in whole percents (0..100).
extern std::atomic<double> ChargeCpuSysteme;

// Times of the machine, in 100-ns units since it started; the kernel time includes the idle
// time.
struct TempsCpuSysteme {
  std::uint64_t Inactif = 0;
  std::uint64_t Noyau = 0;
  std::uint64_t Utilisateur = 0;
};

// Where the meter reads its clocks. The default reads the wall clock, getrusage and
// /proc/stat; tests give their own figures.
struct SourceTempsCpu {
  std::function<int()> NbProcesseurs;
  std::function<std::int64_t()> Horloge;  // wall clock, 100-ns units
  // Kernel and user times of the process, 100-ns units; false when unreadable.
  std::function<bool(std::int64_t& noyau, std::int64_t& utilisateur)> TempsProcessus;
  std::function<bool(TempsCpuSysteme&)> TempsSysteme;  // false when unreadable
};
SourceTempsCpu SourceTempsCpuSysteme();

// Reads /proc/stat's first line ("cpu  user nice system idle iowait irq softirq steal ...",
// in clock ticks) into machine times: idle = idle + iowait; user = user + nice; kernel =
// system + irq + softirq + steal + idle. False when the text is not such a line.
bool LitLigneStatCpu(const char* ligne, std::int64_t ticksParSeconde, TempsCpuSysteme& temps);

// The two measurements, each against the reference values of its previous call.
class MesureurCpu {
 public:
  explicit MesureurCpu(SourceTempsCpu source = SourceTempsCpuSysteme());

  // Processor count, wall clock and process times as the first reference.
  void InitMesureCpu();
  // First call: InitMesureCpu and 0. Later: (delta kernel + delta user) / delta wall /
  // processors x 100, kept within 0..100. An interval of zero (or clocks that went back, or
  // unreadable times) gives the previous figure and keeps the reference.
  double MesureCpuProcessus();
  // Busy share of the machine since the previous call (since it started on the first call),
  // truncated to whole percents in 64-bit integers. A zero total or unreadable times give the
  // previous figure.
  double MesureCpuSysteme();

 private:
  SourceTempsCpu source_;
  bool initialise_ = false;
  int processeurs_ = 1;
  std::int64_t horloge_ = 0, noyau_ = 0, utilisateur_ = 0;
  double dernierProcessus_ = 0;
  TempsCpuSysteme systeme_;
  double dernierSysteme_ = 0;
};

// Periods of the meter thread, in milliseconds: it sleeps Pause, measures the process,
// sleeps Pause, measures the machine. While no channel plays back or receives live bytes
// nobody reads the figures, and it sleeps PauseRepos instead.
struct DelaisCpu {
  int Pause = 50;
  int PauseRepos = 500;
};

// The meter thread: one instance, created running at start-up and deleted at the end.
class Th_Cpu_Visu : public plat::Thread {
 public:
  explicit Th_Cpu_Visu(bool suspendu, const DelaisCpu& delais = DelaisCpu{},
                       SourceTempsCpu source = SourceTempsCpuSysteme());
  ~Th_Cpu_Visu() override;

 protected:
  void Execute() override;

 private:
  const DelaisCpu delais_;
  MesureurCpu mesureur_;
};
