// The camera engine's threads, in one object whose member defaults are the values the program
// starts with (no thread); the start-up fills it and empties it again when the threads have
// ended; a test starts from a fresh one (ThreadsMoteur = TThreadsMoteur{}). The objects
// themselves are owned by their creator, which deletes them.
#pragma once

#include <cstdint>

class TH_RecupVideo;
class TH_analyse;
class Th_ana_simplifiee;
class TH_Distrib;
class TH_AffichageReglage;

// Number of engine slots the tables have room for (the settings program fills slot 0 only).
inline constexpr int kNbMaxRecupVideo = 100;
inline constexpr int kNbMaxAnalyse = 100;

struct TThreadsMoteur {
  // Acquisition object of each slot (index = NoCamera), null when absent, and their count.
  // Written by the start-up before the other engine threads exist and after they have ended.
  TH_RecupVideo* TabRecupVideo[kNbMaxRecupVideo] = {};
  std::int32_t NbRecupVideo = 0;
  // Analysis object of each slot (index = slot), null when absent, and their count.
  TH_analyse* TabAnalyse[kNbMaxAnalyse] = {};
  std::int32_t NbAnalyse = 0;
  // Simplified-analysis object of each slot, null when absent (slot 0 only in this program).
  // Written under the slot lock, because the distribution thread looks it up under that lock.
  Th_ana_simplifiee* TabAnaSimplifiee[kNbMaxRecupVideo] = {};
  // The single distribution thread of the settings program (slot 0), null when absent.
  TH_Distrib* ThDistrib = nullptr;
  // The display thread (null until the start-up creates it).
  TH_AffichageReglage* ThAffichage = nullptr;
};

extern TThreadsMoteur ThreadsMoteur;
