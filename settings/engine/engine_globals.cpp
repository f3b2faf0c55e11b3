/*
 * Puts one process-wide mutex behind each lock pair. Both waits go through Attend, which reads the
 * limit afresh at each call and reduces the platform's result to 0 or -1. The camera lock forwards
 * to the data lock whatever the slot.
 */
#include "settings/engine/engine_globals.h"

#include "platform/locks/mutex.h"
#include "platform/locks/wait.h"

std::atomic<std::uint32_t> AttenteVerrouDonnees{60000};
std::atomic<std::uint32_t> AttenteVerrouThreads{60000};
std::atomic<std::uint8_t> FinApplication{0};
std::atomic<std::int32_t> IndiceApercu{-1};

namespace {

// Built on first use, so that no static initialisation order matters.
plat::Mutex& MutexDonnees() {
  static plat::Mutex m;
  return m;
}

plat::Mutex& MutexThreads() {
  static plat::Mutex m;
  return m;
}

std::int32_t Attend(plat::Mutex& m, std::uint32_t attente) {
  return plat::WaitTaken(m.Wait(attente)) ? 0 : -1;
}

}  // namespace

std::int32_t VerrouDonnees() {
  return Attend(MutexDonnees(), AttenteVerrouDonnees.load());
}

void LibereDonnees() {
  MutexDonnees().Release();
}

std::int32_t VerrouThreads() {
  return Attend(MutexThreads(), AttenteVerrouThreads.load());
}

void LibereThreads() {
  MutexThreads().Release();
}

std::int32_t VerrouCamera(std::int32_t /*slot*/) {
  return VerrouDonnees();
}

void LibereCamera(std::int32_t /*slot*/) {
  LibereDonnees();
}

bool LitFinApplication() {
  // A failed wait must return before the release below, since this thread would then hold nothing
  // to release.
  if (VerrouThreads() != 0) return false;
  const bool fin = FinApplication.load() != 0;
  LibereThreads();
  return fin;
}
