// Work on shared records under their lock, following the calling rule of locks.h: f runs only
// when the lock was taken, and the lock is released right after it.
#pragma once

#include <QObject>
#include <QTimer>
#include <atomic>

#include "viewer/core/channel_set.h"
#include "viewer/core/locks.h"

// A value that other threads write, read whole without its lock (a mode flag, a count): what
// the reader needs is some recent value, not one consistent with other fields.
template <class T>
T LitPartage(T& valeur) {
  return std::atomic_ref<T>(valeur).load(std::memory_order_relaxed);
}

// f() under the global lock (playback cursor, speed, analysis settings); false when the lock
// was not had in time.
template <class F>
bool SousGlobal(F&& f) {
  if (VerrouGlobal() != 0) return false;
  f();
  LibereGlobal();
  return true;
}

// On the main thread, f() under the global lock for a value that only the main thread writes
// (a setting of the window): when the lock is not had in time, f is tried again on a later turn
// of contexte's event loop, so that a change the operator made is not lost on a loaded
// machine. f should read what it writes at the time it runs (the slider's value, not a copy),
// so that a late try does not undo a later change.
template <class F>
void EcritSousGlobal(QObject* contexte, F f) {
  if (SousGlobal(f)) return;
  QTimer::singleShot(10, contexte, [contexte, f] { EcritSousGlobal(contexte, f); });
}
