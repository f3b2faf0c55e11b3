// Wake-ups of a channel's playback threads (video playback, block fetcher, reduced slow-link
// playback, recorded sound, the till, keypad and measure overlays): a thread with no playback to do
// waits here until the playback state of its channel changes, instead of looking again every few
// milliseconds.
//
// Each channel has a playback count, apart from the channel's general change count (which
// moves with every live picture and every received block): it moves only when the fields the
// playback threads follow change in the record (TJeuVoies::Libere compares them with what they were
// at the previous release, see NoteLectureLiberee), and when a thread says so itself
// (SignaleLecture: a file asked of the block fetcher). A waiter reads the count before it
// looks at the channel and then waits until the count moved past what it read, so that a
// change made between its look and its wait is never lost. Viewer-wide switches (live mode,
// slow link) move no count: the waits are bounded by the caller for them.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "viewer/core/compteur_attente.h"
#include "viewer/core/site_model.h"  // kNbVoies

// The playback counts of the channels, a part of the channel set (TJeuVoies, channel_set.h).
class TEvenementsLecture {
 public:
  // The channel's playback count (0 <= voie < kNbVoies; 0 for any other value).
  std::uint64_t CompteLecture(int voie) const;
  // Moves the channel's playback count and wakes its waiters.
  void SignaleLecture(int voie);
  // Wakes the channel's waiters without moving the count (a thread asked to end looks at its
  // own flag).
  void ReveilleLecture(int voie);
  // Waits until the channel's playback count differs from vu, or fin() holds, or delaiMs has
  // passed. fin is called with the wait's own lock held: it must only read flags. True when the
  // count moved or fin() held, false at the time limit.
  bool AttendLecture(int voie, std::uint64_t vu, int delaiMs, const std::function<bool()>& fin);
  // Called by the channel's release while the channel is still held: moves the count when a
  // followed field changed since the previous call (playing, paused, steps, lent to the
  // comparison, reduced playback, still picture, title refresh, minute finished, sound wanted,
  // decoder slot, tile slot, recorded codec, the camera's tills, keypads and measuring points).
  void NoteLectureLiberee(int voie, const TVoie& voieRecord);

 private:
  // What the playback threads follow in the record.
  using EtatLecture = std::array<std::int32_t, 20>;
  struct EvenementLecture {
    TCompteurAttente compteur;
    // Touched only by NoteLectureLiberee, under the channel's own lock.
    EtatLecture dernier{};
    bool releve = false;
  };
  static EtatLecture Releve(const TVoie& v);
  TCompteurAttente* Compteur(int voie);

  EvenementLecture lectures_[kNbVoies];
};
