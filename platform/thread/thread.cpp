#include "platform/thread/thread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <cxxabi.h>
#include <pthread.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <string>
#include <typeinfo>

namespace plat {

namespace {

// Static initialisation runs on the main thread; used when no Qt application exists.
const std::thread::id kMainThreadId = std::this_thread::get_id();

// A blocking request for the main thread. The caller waits on `done`; the main thread runs
// it from its event loop, or from WaitFor while it waits for a thread.
struct SyncRequest {
  const std::function<void()>* fn = nullptr;
  std::exception_ptr error;
  bool done = false;
  std::mutex mutex;
  std::condition_variable cv;
};

std::mutex gSyncMutex;
std::deque<std::shared_ptr<SyncRequest>> gSyncQueue;

// Runs every pending request; main thread only.
void DrainSyncQueue() {
  for (;;) {
    std::shared_ptr<SyncRequest> req;
    {
      std::lock_guard<std::mutex> lock(gSyncMutex);
      if (gSyncQueue.empty()) return;
      req = gSyncQueue.front();
      gSyncQueue.pop_front();
    }
    try {
      (*req->fn)();
    } catch (...) {
      req->error = std::current_exception();
    }
    {
      std::lock_guard<std::mutex> lock(req->mutex);
      req->done = true;
    }
    req->cv.notify_all();
  }
}

bool SyncPending() {
  std::lock_guard<std::mutex> lock(gSyncMutex);
  return !gSyncQueue.empty();
}

}  // namespace

bool IsMainThread() {
  if (QCoreApplication* app = QCoreApplication::instance()) {
    return QThread::currentThread() == app->thread();
  }
  return std::this_thread::get_id() == kMainThreadId;
}

// Queues fn for the main thread and waits; afterQueued runs once it is in the queue.
static void RunQueued(const std::function<void()>& fn, const std::function<void()>& afterQueued) {
  QCoreApplication* app = QCoreApplication::instance();
  auto req = std::make_shared<SyncRequest>();
  req->fn = &fn;
  {
    std::lock_guard<std::mutex> lock(gSyncMutex);
    gSyncQueue.push_back(req);
  }
  QMetaObject::invokeMethod(
      app, [] { DrainSyncQueue(); }, Qt::QueuedConnection);
  if (afterQueued) afterQueued();
  std::unique_lock<std::mutex> lock(req->mutex);
  req->cv.wait(lock, [&] { return req->done; });
  if (req->error) std::rethrow_exception(req->error);
}

void RunOnMainThread(const std::function<void()>& fn) {
  if (QCoreApplication::instance() == nullptr || IsMainThread()) {
    fn();
    return;
  }
  RunQueued(fn, {});
}

void PostToMainThread(std::function<void()> fn) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) {
    fn();
    return;
  }
  QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

Thread::Thread(bool createSuspended)
    : suspended_(createSuspended), createSuspended_(createSuspended) {}

Thread::~Thread() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    destroying_ = true;
  }
  Terminate();
  if (!started_) return;  // created suspended and never resumed: Execute never runs
  if (thread_.joinable() && thread_.get_id() == std::this_thread::get_id()) {
    // Deleted from its own Execute: nothing to wait for, and joining itself would fail.
    thread_.detach();
    return;
  }
  WaitFor();
}

void Thread::AfterConstruction() {
  if (!createSuspended_) Start();
}

void Thread::Start() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (started_) return;
  started_ = true;
  // The object is complete here (NewThread, or Resume by its owner): its dynamic type is the
  // thread's kind, without its namespaces. The system keeps 15 characters.
  int status = 0;
  char* demangled = abi::__cxa_demangle(typeid(*this).name(), nullptr, nullptr, &status);
  std::string text = status == 0 && demangled != nullptr ? demangled : typeid(*this).name();
  std::free(demangled);
  const std::size_t scope = text.rfind("::", text.find('<'));
  if (scope != std::string::npos) text.erase(0, scope + 2);
  std::strncpy(name_, text.c_str(), sizeof name_ - 1);
  suspended_ = false;
  // Run takes mutex_ before touching thread_, so the assignment completes first.
  thread_ = std::thread(&Thread::Run, this);
}

void Thread::Run() {
  bool run = false;
  {
    // Also waits until Start has stored thread_.
    std::lock_guard<std::mutex> lock(mutex_);
    run = !destroying_;
  }
  if (name_[0] != '\0') pthread_setname_np(pthread_self(), name_);
  if (run) {
    try {
      Execute();
    } catch (...) {
      // An exception must not end the process from a worker; the thread simply finishes.
    }
  }
  if (freeOnTerminate_) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      finished_ = true;
      thread_.detach();
    }
    delete this;
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    finished_ = true;
  }
  wake_.notify_all();
}

void Thread::Resume() {
  if (!started_) {
    Start();
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    suspended_ = false;
  }
  wake_.notify_all();
}

void Thread::Suspend() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (started_) suspended_ = true;
}

void Thread::Terminate() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    terminated_ = true;
  }
  wake_.notify_all();
}

void Thread::CheckSuspended() {
  std::unique_lock<std::mutex> lock(mutex_);
  wake_.wait(lock, [&] { return !suspended_ || terminated_; });
}

bool Thread::SleepOrTerminated(int ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  wake_.wait_for(lock, std::chrono::milliseconds(ms < 0 ? 0 : ms),
                 [&] { return bool(terminated_); });
  return terminated_;
}

void Thread::Synchronize(const std::function<void()>& fn) {
  if (QCoreApplication::instance() == nullptr || IsMainThread()) {
    fn();
    return;
  }
  // Wakes a main thread blocked in WaitFor on this thread, which then runs the request.
  RunQueued(fn, [this] {
    { std::lock_guard<std::mutex> lock(mutex_); }
    wake_.notify_all();
  });
}

void Thread::WaitFor() {
  if (!started_) return;
  std::unique_lock<std::mutex> lock(mutex_);
  if (IsMainThread() && QCoreApplication::instance() != nullptr) {
    while (!finished_) {
      lock.unlock();
      DrainSyncQueue();
      lock.lock();
      // Requests of other threads arrive without a wake-up: poll for them too.
      wake_.wait_for(lock, std::chrono::milliseconds(2),
                     [&] { return finished_ || SyncPending(); });
    }
  } else {
    wake_.wait(lock, [&] { return bool(finished_); });
  }
  std::thread worker;
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) {
    worker = std::move(thread_);
  }
  lock.unlock();
  if (worker.joinable()) worker.join();
}

}  // namespace plat
