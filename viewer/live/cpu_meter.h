// How busy the viewer's own process is, measured every 100 ms by one thread and published in
// one figure, which the decoding and playback threads compare with their limits. What other
// programs do with the machine is not measured: it never stops them (delestage.h). Nothing
// shows the figure.
//
// The figure is written by the meter thread only and read without a lock: one 8-byte atomic
// value. Tests of its readers write it directly to drive their load shedding.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "platform/thread/thread.h"
#include "viewer/live/delestage.h"

class TJeuVoies;

// The figure is ChargeDirect.ChargeCpuProcessus (delestage.h).

// Where the meter reads its clocks. The default reads the processor count, the wall clock and
// getrusage; tests give their own figures.
struct SourceTempsCpu {
  std::function<int()> NbProcesseurs;
  std::function<std::int64_t()> Horloge;  // wall clock, 100-ns units
  // Kernel and user times of the process, 100-ns units; false when unreadable.
  std::function<bool(std::int64_t& noyau, std::int64_t& utilisateur)> TempsProcessus;
};
SourceTempsCpu SourceTempsCpuSysteme();

// The measurement, against the reference values of its previous call.
class MesureurCpu {
 public:
  explicit MesureurCpu(SourceTempsCpu source = SourceTempsCpuSysteme());

  // Processor count, wall clock and process times as the first reference.
  void InitMesureCpu();
  // First call: InitMesureCpu and 0. Later: (delta kernel + delta user) / delta wall /
  // processors x 100, kept within 0..100. An interval of zero (or clocks that went back, or
  // unreadable times) gives the previous figure and keeps the reference.
  double MesureCpuProcessus();

 private:
  SourceTempsCpu source_;
  bool initialise_ = false;
  int processeurs_ = 1;
  std::int64_t horloge_ = 0, noyau_ = 0, utilisateur_ = 0;
  double dernierProcessus_ = 0;
};

// Periods of the meter thread, in milliseconds: it sleeps Periode, then measures. While no
// channel plays back or receives live bytes nobody reads the figure, and it sleeps
// PeriodeRepos instead.
struct DelaisCpu {
  int Periode = 100;
  int PeriodeRepos = 1000;
};

// The meter thread: one instance, created running at start-up and deleted at the end.
class Th_Cpu_Visu : public plat::Thread {
 public:
  // voies: the channel set whose channels in service set the meter's pace.
  Th_Cpu_Visu(bool suspendu, TJeuVoies& voies, const DelaisCpu& delais = DelaisCpu{},
              SourceTempsCpu source = SourceTempsCpuSysteme());
  ~Th_Cpu_Visu() override;

 protected:
  void Execute() override;

 private:
  TJeuVoies& voies_;
  const DelaisCpu delais_;
  MesureurCpu mesureur_;
};
