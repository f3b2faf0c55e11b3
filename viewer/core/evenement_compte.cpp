#include "viewer/core/evenement_compte.h"

#include <chrono>

void TEvenementCompte::Signale() {
  compte_.fetch_add(1, std::memory_order_acq_rel);
  Reveille();
}

void TEvenementCompte::Reveille() {
  // Taking the wait's lock orders this wake-up after a waiter's last look at the count.
  { std::lock_guard<std::mutex> verrou(mutex_); }
  changement_.notify_all();
}

bool TEvenementCompte::Attend(std::uint64_t vu, int delaiMs, const std::function<bool()>& fin) {
  auto pret = [&] { return compte_.load(std::memory_order_acquire) != vu || (fin && fin()); };
  std::unique_lock<std::mutex> verrou(mutex_);
  if (delaiMs < 0) {
    changement_.wait(verrou, pret);
    return true;
  }
  return changement_.wait_for(verrou, std::chrono::milliseconds(delaiMs), pret);
}
