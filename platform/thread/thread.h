// Thread base class: the loop lives in Execute(), which polls Terminated(); the owner asks it
// to stop with Terminate() and waits with WaitFor(); a thread marked FreeOnTerminate deletes
// itself when Execute returns. Construct threads with plat::NewThread<T>(...), which starts
// the thread after the whole object is built unless it was created suspended.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

namespace plat {

enum class ThreadPriority { Idle, Lowest, Lower, Normal, Higher, Highest, TimeCritical };

class Thread {
 public:
  explicit Thread(bool createSuspended);
  // Asks the loop to end and waits for it (never from the thread itself). This runs after
  // the derived class's members are gone: a derived class whose Execute uses its members
  // stops the thread (Terminate, WaitFor) in its own destructor. A thread deleted before its
  // Execute began never runs Execute.
  virtual ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Starts a thread created suspended (or resumes one suspended by Suspend()).
  void Resume();
  // Asks a running thread to pause at its next CheckSuspended() call.
  void Suspend();
  bool Suspended() const { return suspended_; }

  // Also wakes SleepOrTerminated and CheckSuspended.
  void Terminate();
  bool Terminated() const { return terminated_; }
  // Waits until Execute has returned (immediately when it never started).
  void WaitFor();
  bool Finished() const { return finished_; }

  void SetFreeOnTerminate(bool value) { freeOnTerminate_ = value; }
  bool FreeOnTerminate() const { return freeOnTerminate_; }

  // Stored only: Linux gives no real-time priority to an ordinary user.
  void SetPriority(ThreadPriority p) { priority_ = p; }
  ThreadPriority Priority() const { return priority_; }

  // Called by NewThread once the object is complete.
  void AfterConstruction();

 protected:
  virtual void Execute() = 0;
  // Sleeps up to ms milliseconds, waking early on Terminate(); true when terminated.
  bool SleepOrTerminated(int ms);
  // Blocks while Suspend() is in force (called by loops that support suspension).
  void CheckSuspended();
  // Runs fn on the main (GUI) thread and waits for it. WaitFor (and so the destructor) on the
  // main thread runs these requests while it waits, so the main thread may wait for a thread
  // that is synchronizing.
  void Synchronize(const std::function<void()>& fn);

 private:
  void Start();
  void Run();

  std::thread thread_;
  // The class's name, given to the system thread (what ps, top and gdb show); taken when the
  // thread starts, once the object is complete.
  char name_[16] = {};
  std::atomic<bool> terminated_{false};
  std::atomic<bool> finished_{false};
  std::atomic<bool> started_{false};
  std::atomic<bool> suspended_{false};
  std::atomic<bool> freeOnTerminate_{false};
  bool createSuspended_;
  bool destroying_ = false;  // under mutex_: Execute must not begin any more
  ThreadPriority priority_ = ThreadPriority::Normal;
  std::mutex mutex_;
  std::condition_variable wake_;
};

template <class T, class... Args>
T* NewThread(Args&&... args) {
  T* t = new T(std::forward<Args>(args)...);
  t->AfterConstruction();
  return t;
}

// Runs fn on the main (GUI) thread and waits until it returned; runs it directly when called
// on the main thread or when no Qt application exists.
void RunOnMainThread(const std::function<void()>& fn);
// Queues fn for the main thread's event loop and returns at once (runs it directly when no
// Qt application exists).
void PostToMainThread(std::function<void()> fn);
bool IsMainThread();

}  // namespace plat
