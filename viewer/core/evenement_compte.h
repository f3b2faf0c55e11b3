// A change count and the condition its waiters sleep on: the way a thread with nothing to do
// waits for the one kind of change it follows instead of waking every few milliseconds to
// look again.
//
// The writer moves the count after its change (Signale). A waiter reads the count before it
// looks at what it follows, then waits until the count has moved past what it read, so a
// change made between its look and its wait is never lost. Each kind of change has its own
// count, so a thread is never woken by changes it does not follow (the sound threads of a
// tile by its pictures, for instance).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

class TEvenementCompte {
 public:
  std::uint64_t Compte() const { return compte_.load(std::memory_order_acquire); }

  // Moves the count and wakes every waiter.
  void Signale();
  // Wakes every waiter without moving the count (a thread asked to end looks at its flag).
  void Reveille();

  // Waits until the count differs from vu, or fin() holds, or delaiMs has passed (delaiMs < 0:
  // no limit). fin is called with the wait's own lock held: it must only read flags. True
  // when the count moved or fin() held, false at the time limit.
  bool Attend(std::uint64_t vu, int delaiMs, const std::function<bool()>& fin);

 private:
  std::mutex mutex_;
  std::condition_variable changement_;
  std::atomic<std::uint64_t> compte_{0};
};
