/*
 * Carries small fixed-size messages between windows of different processes over Unix datagram
 * sockets, and keeps a shared file that maps message names to ids. A post is encoded and sent to
 * the socket file named after the target handle; there the reader thread checks it, queues it in
 * the window's Inbox and, with a Qt application, schedules one Poll on the main thread, whose
 * Drain runs the handler. The Process object holds the window list, the inboxes and the reader
 * under one lock, and each Inbox has its own lock for its queue. Handlers run with neither lock
 * held, so they may send, create or delete windows. The reader starts with the first listening
 * window and is joined after the last one goes.
 */
#include "platform/msgbus/msgbus.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/paths/paths.h"
#include "platform/text/cp1252.h"

namespace plat::msg {

namespace {

// First four bytes of every datagram. Both ends must agree on them, since DecodeDatagram rejects
// anything else and the message is dropped without an answer to the sender.
constexpr unsigned char kMagic[4] = {'K', 'P', '9', 'M'};
// 0xFFFF - 0xC000 + 1 = 0x4000, so there are 16384 ids to hand out.
constexpr std::uint32_t kRegisteredCount = kLastRegisteredMessage - kFirstRegisteredMessage + 1;
// HandleProcess in the header shifts by a literal 10, so the two must change together.
constexpr unsigned kSlotBits = 10;
constexpr unsigned kMaxSlot = (1u << kSlotBits) - 1;

// Lowest byte first whatever the byte order of the machine: 0x0400 in 4 bytes becomes 00 04 00 00.
void PutLe(unsigned char* p, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

std::uint64_t GetLe(const unsigned char* p, int bytes) {
  std::uint64_t v = 0;
  // Widened before the shift: an unsigned char would be promoted to int, and a shift by 32 or more
  // is undefined there.
  for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint64_t>(p[i]) << (8 * i);
  return v;
}

// ---- file names ----------------------------------------------------------------------------

std::string HexHandle(WindowHandle h) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08x", static_cast<unsigned>(h));
  return buf;
}

std::string SocketPath(const std::string& dir, WindowHandle h) {
  return dir + "/w" + HexHandle(h) + ".sock";
}

std::string TitlePath(const std::string& dir, WindowHandle h) {
  return dir + "/w" + HexHandle(h) + ".title";
}

// "w%08x<suffix>" → handle; 0 when the name is not one of ours.
WindowHandle HandleOfName(const char* name, const char* suffix) {
  const std::size_t suffixLen = std::strlen(suffix);
  // The exact length makes name[1] to name[8] valid to read and also turns away the
  // "w<handle>.title.tmp" files that WriteTitleFile uses for a moment.
  if (std::strlen(name) != 9 + suffixLen || name[0] != 'w') return 0;
  if (std::strcmp(name + 9, suffix) != 0) return 0;
  WindowHandle h = 0;
  for (int i = 1; i < 9; ++i) {
    const char c = name[i];
    unsigned d;
    if (c >= '0' && c <= '9') {
      d = static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      // Lower case only, as HexHandle writes it, so a handle has exactly one file name.
      d = static_cast<unsigned>(c - 'a' + 10);
    } else {
      return 0;
    }
    // Each digit moves the earlier ones up by four bits: "w00134801.sock" gives 0x134801, which is
    // process 1234, slot 1.
    h = (h << 4) | d;
  }
  return h == HWND_BROADCAST ? 0 : h;
}

bool MakeAddress(const std::string& path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  // A path as long as sun_path is refused too, because the last zero byte left by the memset ends
  // the string. With the 108 bytes of Linux, the longest accepted path has 107.
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.data(), path.size());
  return true;
}

// ---- posting -------------------------------------------------------------------------------

// One unbound socket serves every post of the process; sendto is thread-safe.
int SenderSocket() {
  static const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  return fd;
}

// Atomic because SetFullQueueWait may change it while other threads are posting.
std::atomic<int>& FullQueueWaitMs() {
  static std::atomic<int> ms{100};
  return ms;
}

// 0 when sent, else the errno.
int SendTo(const std::string& path, const Datagram& d) {
  sockaddr_un addr;
  if (!MakeAddress(path, addr)) return ENAMETOOLONG;
  const int fd = SenderSocket();
  if (fd < 0) return EBADF;
  unsigned char bytes[kDatagramSize];
  EncodeDatagram(d, bytes);
  ssize_t n;
  do {
    // MSG_DONTWAIT makes a full receiver show up as EAGAIN instead of blocking for an unbounded
    // time; the bounded wait below deals with that case.
    n = sendto(fd, bytes, sizeof bytes, MSG_DONTWAIT | MSG_NOSIGNAL,
               reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
  } while (n < 0 && errno == EINTR);
  if (n == static_cast<ssize_t>(sizeof bytes)) return 0;
  if (n >= 0) return EMSGSIZE;
  if (errno != EAGAIN || FullQueueWaitMs() <= 0) return errno;
  // The receiver's socket is full: a socket connected to it becomes writable when there is
  // room again; wait that long at most.
  const int c = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (c < 0) return EAGAIN;
  // Stays the result when the deadline passes without room.
  int err = EAGAIN;
  if (connect(c, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(FullQueueWaitMs());
    // Send first, then wait: room reported by poll can be taken by another sender before this one
    // gets to it, so each wake-up leads to a new attempt and the deadline is tested only after a
    // failed one.
    for (;;) {
      n = send(c, bytes, sizeof bytes, MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n == static_cast<ssize_t>(sizeof bytes)) {
        err = 0;
        break;
      }
      if (n >= 0 || (errno != EAGAIN && errno != EINTR)) {
        err = n >= 0 ? EMSGSIZE : errno;
        break;
      }
      const auto now = std::chrono::steady_clock::now();
      if (now >= deadline) break;
      // Rounded up, because 0.4 ms cut down to 0 would make poll return at once and the loop spin
      // until the deadline.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
      pollfd pfd{c, POLLOUT, 0};
      poll(&pfd, 1, static_cast<int>(left));
    }
  } else {
    err = errno;
  }
  close(c);
  return err;
}

// Removes the socket and title file of a window whose process is gone, unless the socket
// was replaced in the meantime (a new process of the same pid).
void RemoveStale(const std::string& dir, WindowHandle h, ino_t inode) {
  const std::string path = SocketPath(dir, h);
  struct stat st {};
  // The inode is the one the caller saw before its send or connect was refused; a different one
  // means a new socket now has this name, and its files must stay.
  if (lstat(path.c_str(), &st) != 0 || st.st_ino != inode) return;
  unlink(path.c_str());
  unlink(TitlePath(dir, h).c_str());
}

// Sends to one window's socket, removing it when nobody listens on it any more.
bool SendToWindow(const std::string& dir, WindowHandle h, const Datagram& d) {
  const std::string path = SocketPath(dir, h);
  struct stat st {};
  // lstat does not follow links, so a symbolic link with a window's name fails the socket test.
  if (lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != geteuid()) {
    return false;
  }
  const int err = SendTo(path, d);
  // ECONNREFUSED means the file exists but no socket is bound to it any more. Other errors, such
  // as EAGAIN from a full receiver, leave the files alone because the window may still be living.
  if (err == ECONNREFUSED) RemoveStale(dir, h, st.st_ino);
  return err == 0;
}

// True when a process listens on the window's socket; a dead one's files are removed.
bool ProbeWindow(const std::string& dir, WindowHandle h) {
  const std::string path = SocketPath(dir, h);
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) {
    // A title without its socket, of a process that is gone.
    if (errno == ENOENT && kill(HandleProcess(h), 0) != 0 && errno == ESRCH) {
      unlink(TitlePath(dir, h).c_str());
    }
    return false;
  }
  if (!S_ISSOCK(st.st_mode) || st.st_uid != geteuid()) return false;
  sockaddr_un addr;
  if (!MakeAddress(path, addr)) return false;
  const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // Connecting a datagram socket transfers no data, so the probed window notices nothing.
  const int r = connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
  // Saved before close, which may change errno.
  const int err = r == 0 ? 0 : errno;
  close(fd);
  if (err == ECONNREFUSED) RemoveStale(dir, h, st.st_ino);
  return err == 0;
}

std::vector<WindowHandle> ListWindows(const std::string& dir, const char* suffix) {
  std::vector<WindowHandle> out;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return out;
  while (dirent* e = readdir(d)) {
    if (WindowHandle h = HandleOfName(e->d_name, suffix); h != 0) out.push_back(h);
  }
  closedir(d);
  // readdir gives no useful order; sorting gives FindWindowByTitle its order by handle. The
  // complete list is also built before callers start to remove stale files from the folder.
  std::sort(out.begin(), out.end());
  return out;
}

int BroadcastImpl(const std::string& dir, const Datagram& d, bool skipThisProcess) {
  // -1 stands for no usable folder, as opposed to 0 for a folder where nobody was reached.
  // PostMessage relies on the difference.
  if (dir.empty()) return -1;
  int reached = 0;
  for (WindowHandle h : ListWindows(dir, ".sock")) {
    if (skipThisProcess && HandleProcess(h) == getpid()) continue;
    // Counts windows whose socket accepted the datagram, not handlers that ran. Each full receiver
    // can hold the loop up for the time set by SetFullQueueWait.
    if (SendToWindow(dir, h, d)) ++reached;
  }
  return reached;
}

Datagram MakeDatagram(WindowHandle target, std::uint32_t msg, std::uintptr_t wparam,
                      std::intptr_t lparam) {
  Datagram d;
  d.msg = msg;
  d.wparam = wparam;
  d.lparam = lparam;
  d.senderPid = static_cast<std::uint32_t>(getpid());
  d.target = target;
  return d;
}

bool OnMainThread() {
  QCoreApplication* app = QCoreApplication::instance();
  // Without an application object every thread counts as the main one, so SendMessage then calls
  // local handlers directly on the calling thread.
  return app == nullptr || QThread::currentThread() == app->thread();
}

// ---- registration --------------------------------------------------------------------------

std::mutex& RegistryLock() {
  // Guards RegistryCache and is held through the whole registry file access, so two threads asking
  // for the same new name do the lookup one after the other.
  static std::mutex m;
  return m;
}

std::map<std::string, std::uint32_t>& RegistryCache() {
  static std::map<std::string, std::uint32_t> cache;
  return cache;
}

std::string ReadFd(int fd) {
  std::string all;
  char buf[4096];
  if (lseek(fd, 0, SEEK_SET) < 0) return all;
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    all.append(buf, static_cast<std::size_t>(n));
  }
  return all;
}

bool WriteFd(int fd, const std::string& bytes) {
  std::size_t done = 0;
  // write may take only part of the bytes, so the rest is offered again. After a false result some
  // bytes may already be in the file.
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Lines "XXXX<TAB>name" (id in 4 hex digits); other lines are ignored.
std::map<std::uint32_t, std::string> ParseRegistry(const std::string& text) {
  std::map<std::uint32_t, std::string> ids;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    // The shortest useful line has six characters: four digits, the tab and one character of name.
    if (line.size() < 6 || line[4] != '\t') continue;
    std::uint32_t id = 0;
    bool ok = true;
    for (int i = 0; i < 4 && ok; ++i) {
      const char c = line[static_cast<std::size_t>(i)];
      if (c >= '0' && c <= '9') {
        id = id * 16 + static_cast<std::uint32_t>(c - '0');
      } else if (c >= 'A' && c <= 'F') {
        id = id * 16 + static_cast<std::uint32_t>(c - 'A' + 10);
      } else {
        ok = false;
      }
    }
    // Four hex digits cannot exceed 0xFFFF, so only the lower bound needs a test.
    if (!ok || id < kFirstRegisteredMessage) continue;
    // emplace keeps the first line of an id, so a later line cannot reassign it. Names are stored
    // as given and folded here: "C012", a tab and "Hello" become 0xC012 and "HELLO".
    ids.emplace(id, plat::text::UpperCase(line.substr(5)));
  }
  return ids;
}

// ---- the windows of this process and the reader thread ------------------------------------

}  // namespace

// Held through shared pointers by the window, by the Process map and briefly by the reader, so the
// socket closes only when the last of them lets go. Its descriptor number therefore cannot be
// reused while the reader is still receiving on it. The lock covers the queue, window and
// wakePending; fd, handle and eventLoop are set before the inbox enters the map.
struct MessageWindow::Inbox {
  int fd = -1;
  WindowHandle handle = 0;
  std::mutex lock;
  std::condition_variable arrived;
  std::deque<Datagram> queue;
  MessageWindow* window = nullptr;  // cleared (under lock) when the window goes
  // A queued Poll is outstanding, so a burst of datagrams costs one event instead of one each.
  // Enqueue sets it and Drain clears it.
  bool wakePending = false;
  bool eventLoop = false;  // deliver through queued calls on the main thread

  ~Inbox() {
    if (fd >= 0) close(fd);
  }
};

namespace {

using Inbox = MessageWindow::Inbox;

// The lock guards all members. The window pointers serve lookups and local sends, while the reader
// goes through the inboxes by handle and so does not touch a window pointer from this list.
struct Process {
  std::mutex lock;
  std::vector<MessageWindow*> windows;  // creation order
  std::map<WindowHandle, std::shared_ptr<Inbox>> inboxes;
  unsigned nextSlot = 1;
  int epollFd = -1;
  int wakeFd = -1;
  std::thread reader;
};

Process& ThisProcess() {
  static Process* p = new Process;  // never destroyed: no order problem at exit
  return *p;
}

void Enqueue(Inbox& inbox, const Datagram& d) {
  std::lock_guard<std::mutex> guard(inbox.lock);
  // A null window means the destructor has already run its course here, while the reader still
  // held its copy of the inbox.
  if (inbox.window == nullptr || inbox.queue.size() >= kQueueLimit) return;
  inbox.queue.push_back(d);
  inbox.arrived.notify_all();
  if (inbox.eventLoop && !inbox.wakePending) {
    inbox.wakePending = true;
    // The pointer is valid here because the destructor must take this same lock to clear it before
    // the window can go.
    MessageWindow* w = inbox.window;
    // The call is discarded by Qt when the window is deleted before it runs.
    QMetaObject::invokeMethod(
        w, [w] { w->Poll(0); }, Qt::QueuedConnection);
  }
}

// Empties one socket: well-formed datagrams of this user for this window join its queue.
void ReadSocket(Inbox& inbox) {
  for (;;) {
    // One byte more than a datagram, so an oversized one is noticed: 33 bytes fail the size test
    // in DecodeDatagram, and longer ones also set MSG_TRUNC.
    unsigned char buf[kDatagramSize + 1];
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
    iovec iov{buf, sizeof buf};
    msghdr mh{};
    mh.msg_iov = &iov;
    mh.msg_iovlen = 1;
    mh.msg_control = control;
    mh.msg_controllen = sizeof control;
    const ssize_t n = recvmsg(inbox.fd, &mh, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
    if (n < 0 && errno == EINTR) continue;
    // Normally EAGAIN, the socket being empty. An empty datagram gives 0 instead and is rejected
    // by the decoder, so it does not end the loop.
    if (n < 0) return;
    // Stays false unless the kernel's credentials are found, so a datagram without them is
    // dropped. The senderPid inside the datagram plays no part in this test.
    bool sameUser = false;
    for (cmsghdr* c = CMSG_FIRSTHDR(&mh); c != nullptr; c = CMSG_NXTHDR(&mh, c)) {
      if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS) {
        ucred cred;
        std::memcpy(&cred, CMSG_DATA(c), sizeof cred);
        sameUser = cred.uid == geteuid();
      }
    }
    Datagram d;
    if (!sameUser || (mh.msg_flags & MSG_TRUNC) != 0 ||
        !DecodeDatagram(buf, static_cast<std::size_t>(n), d)) {
      continue;
    }
    if (d.target != inbox.handle && d.target != HWND_BROADCAST) continue;
    Enqueue(inbox, d);
  }
}

// The descriptors come in as values because StopReaderIfIdle resets those in Process to -1 while
// this thread is still running.
void ReaderLoop(int epollFd, int wakeFd) {
  Process& p = ThisProcess();
  for (;;) {
    epoll_event events[32];
    const int n = epoll_wait(epollFd, events, 32, -1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return;
    for (int i = 0; i < n; ++i) {
      // Zero marks the wake descriptor; it cannot clash with a window because no window has handle
      // 0.
      if (events[i].data.u32 == 0) {
        std::uint64_t v;
        // Reading resets the eventfd counter; otherwise epoll would report it again at once.
        if (read(wakeFd, &v, sizeof v) < 0) {
          // nothing to do: the flag below decides
        }
        std::lock_guard<std::mutex> guard(p.lock);
        if (p.inboxes.empty()) return;
        continue;
      }
      // The copy keeps the inbox alive after p.lock is released, so the socket is read without
      // blocking the creation or destruction of windows. A window removed since the event was
      // reported is simply not found.
      std::shared_ptr<Inbox> inbox;
      {
        std::lock_guard<std::mutex> guard(p.lock);
        auto it = p.inboxes.find(events[i].data.u32);
        if (it != p.inboxes.end()) inbox = it->second;
      }
      if (inbox) ReadSocket(*inbox);
    }
  }
}

// Called with p.lock held, on the main thread.
bool StartReader(Process& p) {
  // A valid epollFd is the sign that the reader runs; StopReaderIfIdle resets it under the same
  // lock.
  if (p.epollFd >= 0) return true;
  p.epollFd = epoll_create1(EPOLL_CLOEXEC);
  p.wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (p.epollFd < 0 || p.wakeFd < 0) {
    if (p.epollFd >= 0) close(p.epollFd);
    if (p.wakeFd >= 0) close(p.wakeFd);
    p.epollFd = p.wakeFd = -1;
    return false;
  }
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.u32 = 0;
  epoll_ctl(p.epollFd, EPOLL_CTL_ADD, p.wakeFd, &ev);
  p.reader = std::thread(ReaderLoop, p.epollFd, p.wakeFd);
  return true;
}

// Stops the reader once the last window is gone (p.lock not held).
void StopReaderIfIdle(Process& p) {
  std::thread reader;
  int epollFd = -1;
  int wakeFd = -1;
  {
    std::lock_guard<std::mutex> guard(p.lock);
    if (!p.inboxes.empty() || p.epollFd < 0) return;
    const std::uint64_t one = 1;
    if (write(p.wakeFd, &one, sizeof one) < 0) return;
    // The thread and descriptors are moved out under the lock but joined outside it: the reader
    // needs p.lock to see that no inbox is left, so joining with it held would deadlock. The
    // descriptors close only after the join, since the reader uses them until then.
    reader = std::move(p.reader);
    epollFd = p.epollFd;
    wakeFd = p.wakeFd;
    p.epollFd = p.wakeFd = -1;
  }
  if (reader.joinable()) reader.join();
  close(epollFd);
  close(wakeFd);
}

// Compares addresses without following w, so w may already be deleted. The caller holds p.lock.
bool IsLocal(Process& p, MessageWindow* w) {
  return std::find(p.windows.begin(), p.windows.end(), w) != p.windows.end();
}

}  // namespace

// ---- public API ------------------------------------------------------------------------------

void EncodeDatagram(const Datagram& d, unsigned char out[kDatagramSize]) {
  std::memcpy(out, kMagic, 4);
  PutLe(out + 4, d.msg, 4);
  PutLe(out + 8, d.wparam, 8);
  // The cast keeps the bit pattern: -1 travels as eight 0xFF bytes, and the cast back in
  // DecodeDatagram gives -1 again.
  PutLe(out + 16, static_cast<std::uint64_t>(d.lparam), 8);
  PutLe(out + 24, d.senderPid, 4);
  PutLe(out + 28, d.target, 4);
}

bool DecodeDatagram(const unsigned char* data, std::size_t size, Datagram& d) {
  // The size is tested first, so none of the fixed offsets below can reach past the data.
  if (size != kDatagramSize || std::memcmp(data, kMagic, 4) != 0) return false;
  d.msg = static_cast<std::uint32_t>(GetLe(data + 4, 4));
  d.wparam = GetLe(data + 8, 8);
  d.lparam = static_cast<std::int64_t>(GetLe(data + 16, 8));
  d.senderPid = static_cast<std::uint32_t>(GetLe(data + 24, 4));
  d.target = static_cast<std::uint32_t>(GetLe(data + 28, 4));
  return true;
}

std::string BusDir() {
  const std::string dir = plat::paths::RuntimeDir() + "/msgbus";
  // The result is not needed: the folder usually exists already, and CheckedBusDir judges what is
  // there either way.
  mkdir(dir.c_str(), 0700);
  return CheckedBusDir(dir);
}

std::string CheckedBusDir(const std::string& dir) {
  struct stat st {};
  // lstat refuses a symbolic link in place of the folder. Mode 0700 passes, while 0750 fails
  // because 0750 & 077 leaves 050.
  if (dir.empty() || dir[0] != '/' || lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
      st.st_uid != geteuid() || (st.st_mode & 077) != 0) {
    return {};
  }
  return dir;
}

std::uint32_t PreferredMessageId(const std::string& name) {
  // FNV-1a over the folded text.
  std::uint32_t h = 2166136261u;
  for (unsigned char c : plat::text::UpperCase(name)) {
    h ^= c;
    h *= 16777619u;
  }
  // With 0x4000 ids the remainder is the low 14 bits of the hash. Both "a" and "A" fold to "A",
  // hash to 0xC40BF6CC, leave 0x36CC and get id 0xF6CC. Programs without a usable registry meet on
  // this value, so the hash must stay the same in all of them.
  return kFirstRegisteredMessage + h % kRegisteredCount;
}

std::uint32_t RegisterWindowMessage(const std::string& name) {
  return RegisterWindowMessageIn(BusDir(), name);
}

std::uint32_t RegisterWindowMessageIn(const std::string& busDir, const std::string& name) {
  const std::string dir = CheckedBusDir(busDir);
  // The explicit length 3 keeps the zero byte in the set. A line end inside a name would split its
  // record in the registry.
  if (name.empty() || name.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) {
    return 0;
  }
  const std::string folded = plat::text::UpperCase(name);
  std::lock_guard<std::mutex> guard(RegistryLock());
  // The name cannot contain a line end, so the last one in the key separates folder from name and
  // two different pairs cannot share a key.
  const std::string key = dir + '\n' + folded;
  if (auto it = RegistryCache().find(key); it != RegistryCache().end()) return it->second;
  // The fallback id is not cached, so a later call looks in the registry once the folder is
  // usable.
  if (dir.empty()) return PreferredMessageId(name);

  const std::string path = dir + "/messages.reg";
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return PreferredMessageId(name);
  // Reading, choosing and appending happen under one exclusive lock; otherwise two processes could
  // give the same free id to different names.
  while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
  const std::string text = ReadFd(fd);
  const std::map<std::uint32_t, std::string> ids = ParseRegistry(text);
  std::uint32_t id = 0;
  // The map runs by rising id, so a name listed twice resolves to its lowest id in every process.
  for (const auto& [known, knownName] : ids) {
    if (knownName == folded) {
      id = known;
      break;
    }
  }
  if (id == 0) {
    std::uint32_t candidate = PreferredMessageId(name);
    // Starts at the preferred id and wraps from 0xFFFF to 0xC000, so each id is tried once. When
    // all are taken, id stays 0.
    for (std::uint32_t tries = 0; tries < kRegisteredCount; ++tries) {
      if (ids.count(candidate) == 0) {
        id = candidate;
        break;
      }
      candidate = candidate == kLastRegisteredMessage ? kFirstRegisteredMessage : candidate + 1;
    }
    if (id != 0) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(id));
      std::string line;
      // A line cut short by a crash must not swallow ours.
      if (!text.empty() && text.back() != '\n') line += '\n';
      line += std::string(hex) + '\t' + name + '\n';
      // A failed write returns 0 and is not cached, so the next call tries again.
      if (lseek(fd, 0, SEEK_END) < 0 || !WriteFd(fd, line)) id = 0;
    }
  }
  flock(fd, LOCK_UN);
  close(fd);
  if (id != 0) RegistryCache()[key] = id;
  return id;
}

MessageWindow::MessageWindow(const std::string& title, Handler handler, QObject* parent)
    : QObject(parent),
      title_(title),
      handler_(std::move(handler)),
      alive_(std::make_shared<bool>(true)) {
  const std::string dir = BusDir();
  // This and the later early returns leave inbox_ null and handle_ 0: the object exists but does
  // not listen, and Poll and the destructor test for that.
  if (dir.empty()) return;
  Process& p = ThisProcess();
  const auto pid = static_cast<WindowHandle>(getpid());
  // The handle leaves 22 bits for the process id, so the largest that fits is 4194303.
  if (pid > (0xFFFFFFFFu >> kSlotBits)) return;

  auto inbox = std::make_shared<Inbox>();
  std::lock_guard<std::mutex> guard(p.lock);
  // The search goes on from the last slot given out, so a freed handle comes back only after the
  // others have had their turn.
  for (unsigned tries = 0; tries < kMaxSlot && handle_ == 0; ++tries) {
    const unsigned slot = p.nextSlot;
    p.nextSlot = p.nextSlot == kMaxSlot ? 1 : p.nextSlot + 1;
    const WindowHandle h = (pid << kSlotBits) | slot;
    // Process 63 with slot 1023 would give exactly 0xFFFF, the broadcast handle, so that slot is
    // passed over.
    if (h != HWND_BROADCAST && p.inboxes.count(h) == 0) handle_ = h;
  }
  if (handle_ == 0) return;
  socketPath_ = SocketPath(dir, handle_);
  titlePath_ = TitlePath(dir, handle_);
  sockaddr_un addr;
  inbox->fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  const int on = 1;
  // A file of this name left by a dead process of the same pid is ours to replace.
  unlink(socketPath_.c_str());
  // SO_PASSCRED is set before bind makes the socket reachable, so no datagram can arrive without
  // the credentials that ReadSocket demands.
  if (!MakeAddress(socketPath_, addr) || inbox->fd < 0 ||
      setsockopt(inbox->fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0 ||
      bind(inbox->fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    handle_ = 0;
    return;
  }
  if (!StartReader(p)) {
    unlink(socketPath_.c_str());
    handle_ = 0;
    return;
  }
  chmod(socketPath_.c_str(), 0600);
  inbox->handle = handle_;
  inbox->window = this;
  // Decided once: a window made before the application object exists keeps depending on Poll.
  inbox->eventLoop = QCoreApplication::instance() != nullptr;
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.u32 = handle_;
  p.inboxes[handle_] = inbox;
  p.windows.push_back(this);
  inbox_ = inbox;
  WriteTitleFile();
  // Comes after the inbox is in the map, so the reader can find it. Datagrams that arrived since
  // the bind are not lost, as epoll reports a socket that is already readable.
  epoll_ctl(p.epollFd, EPOLL_CTL_ADD, inbox->fd, &ev);
}

MessageWindow::~MessageWindow() {
  *alive_ = false;
  // A window that never listened is in no list and has no files to remove.
  if (!inbox_) return;
  Process& p = ThisProcess();
  {
    std::lock_guard<std::mutex> guard(p.lock);
    p.windows.erase(std::remove(p.windows.begin(), p.windows.end(), this), p.windows.end());
    p.inboxes.erase(handle_);
    // Removed explicitly, because the descriptor may stay open a little longer in the reader's
    // copy of the inbox.
    if (p.epollFd >= 0) epoll_ctl(p.epollFd, EPOLL_CTL_DEL, inbox_->fd, nullptr);
  }
  {
    std::lock_guard<std::mutex> guard(inbox_->lock);
    // From here on Enqueue drops whatever the reader still receives for this window.
    inbox_->window = nullptr;
    inbox_->queue.clear();
  }
  unlink(socketPath_.c_str());
  unlink(titlePath_.c_str());
  inbox_.reset();  // the reader may still hold it for a moment; it closes the socket
  StopReaderIfIdle(p);
}

void MessageWindow::SetTitle(const std::string& title) {
  {
    // FindWindowByTitle may read it from another thread.
    std::lock_guard<std::mutex> guard(ThisProcess().lock);
    title_ = title;
  }
  if (inbox_) WriteTitleFile();
}

// Takes no lock itself, since the constructor calls it with p.lock held.
void MessageWindow::WriteTitleFile() {
  const std::string tmp = titlePath_ + ".tmp";
  const int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const bool ok = WriteFd(fd, title_);
  close(fd);
  // Renamed into place so a finder never reads half a title.
  if (!ok || rename(tmp.c_str(), titlePath_.c_str()) != 0) unlink(tmp.c_str());
}

bool MessageWindow::Deliver(std::uint32_t msg, std::uintptr_t wparam, std::intptr_t lparam) {
  Handler handler = handler_;  // the handler may replace itself or delete the window
  return handler ? handler(msg, wparam, lparam) : false;
}

int MessageWindow::Drain() {
  // Local copies, because a handler may delete this window; the flag and the inbox must outlive
  // the members.
  std::shared_ptr<bool> alive = alive_;
  std::shared_ptr<Inbox> inbox = inbox_;
  int delivered = 0;
  for (;;) {
    Datagram d;
    {
      std::lock_guard<std::mutex> guard(inbox->lock);
      if (inbox->queue.empty()) {
        // Cleared under the same lock as the empty test. A datagram queued just after it finds the
        // flag false and schedules a new Poll, so it cannot be left waiting without one.
        inbox->wakePending = false;
        return delivered;
      }
      // Taken out before the handler runs, so the lock is free for the reader and for a handler
      // that calls Poll itself.
      d = inbox->queue.front();
      inbox->queue.pop_front();
    }
    Deliver(d.msg, static_cast<std::uintptr_t>(d.wparam), static_cast<std::intptr_t>(d.lparam));
    ++delivered;
    // Checked before the next round, which would call Deliver on a deleted object.
    if (!*alive) return delivered;
  }
}

int MessageWindow::Poll(int timeoutMs) {
  if (!inbox_) return 0;
  {
    // The inner block releases the lock before Drain, which takes the same non-recursive mutex.
    std::unique_lock<std::mutex> guard(inbox_->lock);
    if (timeoutMs > 0) {
      inbox_->arrived.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                               [this] { return !inbox_->queue.empty(); });
    }
  }
  return Drain();
}

void SetFullQueueWait(int ms) {
  FullQueueWaitMs() = ms < 0 ? 0 : ms;
}

bool PostMessage(WindowHandle window, std::uint32_t msg, std::uintptr_t wparam,
                 std::intptr_t lparam) {
  if (window == HWND_BROADCAST) {
    // True even when no window was reached; only an unusable folder gives false.
    return BroadcastImpl(BusDir(), MakeDatagram(HWND_BROADCAST, msg, wparam, lparam), false) >= 0;
  }
  if (window == 0) return false;
  const std::string dir = BusDir();
  if (dir.empty()) return false;
  return SendToWindow(dir, window, MakeDatagram(window, msg, wparam, lparam));
}

int BroadcastMessage(std::uint32_t msg, std::uintptr_t wparam, std::intptr_t lparam) {
  return BroadcastImpl(BusDir(), MakeDatagram(HWND_BROADCAST, msg, wparam, lparam), false);
}

int BroadcastMessageIn(const std::string& busDir, std::uint32_t msg, std::uintptr_t wparam,
                       std::intptr_t lparam) {
  return BroadcastImpl(CheckedBusDir(busDir), MakeDatagram(HWND_BROADCAST, msg, wparam, lparam),
                       false);
}

bool SendMessage(WindowHandle window, std::uint32_t msg, std::uintptr_t wparam,
                 std::intptr_t lparam) {
  if (!OnMainThread()) return PostMessage(window, msg, wparam, lparam);
  Process& p = ThisProcess();
  if (window == HWND_BROADCAST) {
    std::vector<MessageWindow*> local;
    {
      std::lock_guard<std::mutex> guard(p.lock);
      // A copy, because handlers may create or delete windows during the loop. Windows created by
      // a handler are not in it and miss this message.
      local = p.windows;
    }
    bool any = false;
    for (MessageWindow* w : local) {
      {
        // A handler may have deleted a later window.
        std::lock_guard<std::mutex> guard(p.lock);
        // The lock ends with this block, before Deliver, so a handler may itself send messages or
        // change the window list.
        if (!IsLocal(p, w)) continue;
      }
      // Deliver stands left of the || so that it runs for every window, even after one has already
      // answered true.
      any = w->Deliver(msg, wparam, lparam) || any;
    }
    // The broadcast also stands first, so other processes get the message whatever the local
    // windows answered. This process is skipped because its windows have just been called
    // directly.
    return BroadcastImpl(BusDir(), MakeDatagram(HWND_BROADCAST, msg, wparam, lparam), true) > 0 ||
           any;
  }
  MessageWindow* target = nullptr;
  {
    std::lock_guard<std::mutex> guard(p.lock);
    for (MessageWindow* w : p.windows) {
      if (w->Handle() == window) target = w;
    }
  }
  // Called after the lock is released, for the same reason as in the broadcast loop.
  if (target != nullptr) return target->Deliver(msg, wparam, lparam);
  return PostMessage(window, msg, wparam, lparam);
}

WindowHandle FindWindowByTitle(const std::string& title) {
  Process& p = ThisProcess();
  {
    std::lock_guard<std::mutex> guard(p.lock);
    for (MessageWindow* w : p.windows) {
      // Titles are read under the lock that SetTitle holds while changing them. Only listening
      // windows are in this list, so the handle is not 0.
      if (plat::text::EqualsNoCase(w->Title(), title)) return w->Handle();
    }
  }
  const std::string dir = BusDir();
  if (dir.empty()) return 0;
  for (WindowHandle h : ListWindows(dir, ".title")) {
    // Files of this pid that are not our windows were left by a dead predecessor.
    if (HandleProcess(h) == getpid()) continue;
    const int fd = open(TitlePath(dir, h).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    const std::string text = ReadFd(fd);
    close(fd);
    // The text is compared first, so only a matching title costs a connect. When its process is
    // dead, ProbeWindow fails and the search goes on to the next handle.
    if (plat::text::EqualsNoCase(text, title) && ProbeWindow(dir, h)) return h;
  }
  return 0;
}

}  // namespace plat::msg
