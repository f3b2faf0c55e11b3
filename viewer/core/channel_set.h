// The channel set: the 17 channel records (tiles 0..15 and the preview channel 16) with their
// locks, their change counts and the waits on them, one object per process (JeuVoies).
//
// Locking rule: a record is read and written only under its channel lock. Verrou(n) returns 0
// when the lock is held, and the caller then does its work and calls Libere(n); -1 (bad
// channel, lock not created, time-out, failed wait) means the caller skips the guarded work
// and releases nothing. A time-out is written to the viewer's log ("Timeout
// SectionCritiqueUnitaire"). There are 101 channel locks: channels 0..16 are used, 17..100
// exist as well.
//
// Releasing a channel lock wakes the channel's threads that wait for a change of its record
// (the change counts of TEvenementsVoies, channel_events.h, and the playback counts of
// TEvenementsLecture, playback_events.h), when the state they follow changed.
//
// The locks are created by the start-up before any thread or window exists and closed by its
// tail after every thread has ended (FermeVerrous of locks.h closes them with the others); a
// lock that could not be created stays absent and every Verrou on it returns -1.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <source_location>
#include <string>

#include "platform/locks/mutex.h"
#include "viewer/core/channel_events.h"
#include "viewer/core/playback_events.h"
#include "viewer/core/site_model.h"

inline constexpr int kNbVerrousVoies = 101;  // channels 0..16 are used; 17..100 exist as well

class TJeuVoies : public TEvenementsVoies, public TEvenementsLecture {
 public:
  // Every record zeroed (as the program starts: the start-up fills them), no lock created.
  TJeuVoies() = default;
  TJeuVoies(const TJeuVoies&) = delete;
  TJeuVoies& operator=(const TJeuVoies&) = delete;

  // The record of channel v (0 <= v < kNbVoies), to be touched under its lock.
  TVoie& operator[](int v) { return voies_[v]; }
  const TVoie& operator[](int v) const { return voies_[v]; }
  TVoie* begin() { return voies_; }
  TVoie* end() { return voies_ + kNbVoies; }
  const TVoie* begin() const { return voies_; }
  const TVoie* end() const { return voies_ + kNbVoies; }
  // The channel of a record of this set.
  int Indice(const TVoie& v) const { return static_cast<int>(&v - voies_); }

  // Every record back to its free state, its buffers kept.
  void InitialiseVoies();

  // Longest wait for a channel lock, in milliseconds (2,500). Tests and the player shorten it.
  std::atomic<std::uint32_t> AttenteVerrou{2500};

  // Creates the lock of channel n; false when it could not be created (it then stays absent).
  // Creating a lock that exists already keeps the existing one and returns true.
  bool CreeVerrou(int n);
  // True when the lock of channel n exists (0 <= n <= 100).
  bool VerrouCree(int n) const;
  // `ou` names the taker for the test builds' check of the window sequences: a write of a
  // tile channel's camera or flags by a handler of the window thread while a sequence is in
  // one of its pauses stops the program, naming the writer.
  std::int32_t Verrou(std::int32_t n, std::source_location ou = std::source_location::current());
  void Libere(std::int32_t n);
  // Closes every channel lock. Only once no thread uses them any more.
  void FermeVerrous();

  // f(record) under the channel's lock; false (f not run) for a channel outside the set or
  // whose lock was not had in time.
  template <class F>
  bool SousVerrou(int voie, F&& f, std::source_location ou = std::source_location::current()) {
    if (voie < 0 || voie >= kNbVoies || Verrou(voie, ou) != 0) return false;
    f(voies_[voie]);
    Libere(voie);
    return true;
  }

  // The channel's camera name (under its lock; empty when the lock is not taken).
  std::string NomCamera(int voie) {
    std::string nom;
    SousVerrou(voie, [&](TVoie& v) { nom.assign(v.NomCamera, strnlen(v.NomCamera, 20)); });
    return nom;
  }

 private:
  TVoie voies_[kNbVoies]{};
  // Absent (null) until created; written only by the start-up and its tail, while no other
  // thread runs.
  std::unique_ptr<plat::Mutex> verrous_[kNbVerrousVoies];
#ifdef KP_GARDE_SEQUENCES
  // What a sequence's pause must not see changed, as the taker of the lock found it (guarded
  // by the lock itself).
  struct TGardeVoie {
    bool Prise = false;
    std::source_location Ou;
    std::string Avant;
  };
  TGardeVoie garde_[kNbTuilesMax];
#endif
};

// A tile channel's live flag kept when a reconnection cut it, to give it back later (the
// decoder restart, the slow link's fluidity): it is given back only to the channel it was
// kept from (the same camera on the same tile), so a camera put there since keeps its own.
struct TDirectSauve {
  std::uint8_t Actif = 0;
  std::int32_t IdCamera = -1;
  std::int32_t Emplacement = -1;
  std::uint8_t Plan = 0;
  // Under the channel's lock: keeps the flag and cuts it.
  void SauveEtCoupe(TVoie& v) {
    Actif = v.DirectActif;
    IdCamera = v.IdCamera;
    Emplacement = v.EmplacementAffichage;
    Plan = v.TuilePlan;
    v.DirectActif = 0;
  }
  // Under the channel's lock: the kept flag back, when the channel is still the one kept.
  bool Rend(TVoie& v) const {
    if (v.IdCamera != IdCamera || v.EmplacementAffichage != Emplacement || v.TuilePlan != Plan)
      return false;
    v.DirectActif = Actif;
    return true;
  }
};

// What the window sequences change in a channel record, as text (camera, place, flags), to
// compare before and after a handler ran.
std::string EtatGardeVoie(const TVoie& v);

// The viewer's channel set, made at start; the start-up creates its locks.
extern TJeuVoies JeuVoies;
