// Process-wide state that every thread of the settings program's camera engine shares: the
// stop flag, the preview slot and the two unnamed locks.
//
// Calling rule of the lock pairs: Verrou... returns 0 when the lock is held, and the caller
// does its work and calls the matching Libere...; -1 (time-out or failed wait) means the
// caller skips the guarded work and releases nothing. Both locks are recursive: a thread that
// holds one may take it again (and releases it as many times).
//
// - The data lock (VerrouDonnees / LibereDonnees) guards every buffer and setting that the
//   engine threads, the preview link and the settings pages share; the engine's per-slot
//   lock (VerrouCamera) is this lock.
// - The thread lock (VerrouThreads / LibereThreads) guards the engine loops' reads of the stop
//   flag, the acquisition loop's stop state and the analysis ready flags.
//
// The two mutexes exist from the program's start (creating them cannot fail here); the waits
// are bounded by the two Attente... values, which tests shorten.
#pragma once

#include <atomic>
#include <cstdint>

// Longest waits in milliseconds (60,000 each).
extern std::atomic<std::uint32_t> AttenteVerrouDonnees;
extern std::atomic<std::uint32_t> AttenteVerrouThreads;

std::int32_t VerrouDonnees();
void LibereDonnees();
std::int32_t VerrouThreads();
void LibereThreads();

// The engine's per-slot lock: guards the buffers of a slot (fresh frames, analysis input,
// audio buffer, pan-tilt-zoom requests, published pictures). In the settings program it is
// the data lock itself; the slot number is accepted and not used, so one lock guards every
// slot and every other user of the data lock. Same calling rule as the pairs above.
std::int32_t VerrouCamera(std::int32_t slot);
void LibereCamera(std::int32_t slot);

// Stop flag of every engine loop: 0 at start, set to 1 (under the data lock) when the program
// closes. Atomic because it is written under one lock and read under the other.
extern std::atomic<std::uint8_t> FinApplication;

// The stop flag as the engine loops read it: under the thread lock; a lock that cannot be
// taken counts as a clear flag for that pass.
bool LitFinApplication();

// Engine slot of the preview: -1 until the main window exists, then 0. The preview link and
// the display steps do nothing while it is negative.
extern std::atomic<std::int32_t> IndiceApercu;
