// A change count that threads wait on: a waiter reads the count, looks at what it follows,
// then waits until the count moved past what it read (or its own condition holds), so that a
// change made between its look and its wait is never lost. Each kind of change has its own
// count, so a thread is never woken by changes it does not follow (the sound threads of a
// tile by its pictures, for instance), and a thread with nothing to do sleeps instead of
// waking every few milliseconds to look again.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

class TCompteurAttente {
 public:
  std::uint64_t Compte() const { return compte_.load(std::memory_order_acquire); }
  // Moves the count and wakes the waiters.
  void Signale() {
    compte_.fetch_add(1, std::memory_order_acq_rel);
    Reveille();
  }
  // Wakes the waiters without moving the count.
  void Reveille() {
    // Taking the wait's lock orders this wake-up after a waiter's last look.
    { std::lock_guard<std::mutex> verrou(mutex_); }
    changement_.notify_all();
  }
  // Waits until pret() holds (called with the wait's lock held: it must only read flags and
  // counts), or delaiMs has passed (delaiMs < 0: no limit). True when pret() held.
  template <class Pret>
  bool Attend(int delaiMs, Pret pret) {
    std::unique_lock<std::mutex> verrou(mutex_);
    if (delaiMs < 0) {
      changement_.wait(verrou, pret);
      return true;
    }
    return changement_.wait_for(verrou, std::chrono::milliseconds(delaiMs), pret);
  }
  // Waits until the count differs from vu, or fin() holds (same rule as pret), or delaiMs has
  // passed (delaiMs < 0: no limit). True when the count moved or fin() held.
  bool Attend(std::uint64_t vu, int delaiMs, const std::function<bool()>& fin) {
    return Attend(delaiMs, [&] { return Compte() != vu || (fin && fin()); });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changement_;
  std::atomic<std::uint64_t> compte_{0};
};
