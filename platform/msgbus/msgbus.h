// Registered window messages across programs: a message bus over AF_UNIX datagram sockets in
// the bus folder (plat::paths::RuntimeDir() + "/msgbus", mode 0700, owned by this user).
//
//  - RegisterWindowMessage(name) gives one id in 0xC000..0xFFFF for a name in every process
//    of this user: names are compared without regard to case (code page 1252 case map).
//    The id is assigned once, in the registry file "messages.reg" of the bus folder, under an
//    flock: a name's preferred id is a fixed hash of its folded text; when another name holds
//    that id, the next free one is taken. The file keeps the assignment for every later
//    process, whatever order they register in (for as long as the runtime folder lives).
//  - A MessageWindow is a listening window: it owns the socket "w<handle>.sock" (handle in 8
//    hex digits) and a title file "w<handle>.title". One reader thread per process empties
//    the sockets of all its windows at once into each window's queue (the kernel keeps only
//    a few datagrams per socket, net.unix.max_dgram_qlen, often 10), so a busy main thread
//    loses nothing; the handler then runs on the main thread, in the Qt event loop (a queued
//    call), or inside Poll() for a program without one. A window's queue holds at most
//    kQueueLimit messages; later ones are dropped.
//  - A window handle identifies (process, window): (pid << 10) | slot, slot 1..1023, so a
//    handle fits a 32-bit message parameter and names the socket of that window in any
//    process. 0 is no window; HWND_BROADCAST (0xFFFF) is never a window.
//  - PostMessage sends one datagram; its handler runs later (each poster's messages in the
//    order posted). When the receiver's socket is full (its process is stopped or swamped)
//    the poster waits up to SetFullQueueWait() ms (100 by default) for room, then the
//    receiver misses it (false). BroadcastMessage sends to every socket of the folder, the
//    windows of this process included. A socket nobody listens on any more (its process
//    died) is skipped and removed with its title file. Posting is thread-safe and needs no
//    lock. A window is created and destroyed on the main thread.
//  - SendMessage, on the main thread, calls the handlers of this process's windows at once
//    and returns their answer; windows of other processes (and any call off the main thread)
//    get a post instead.
//  - Safety: only a folder owned by this user with no group/other rights is used; a datagram
//    of the wrong size or magic, or whose sender (kernel credentials, SO_PASSCRED) is another
//    user, is dropped.
#pragma once

#include <sys/types.h>

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace plat::msg {

using WindowHandle = std::uint32_t;

inline constexpr WindowHandle HWND_BROADCAST = 0xFFFF;
inline constexpr std::uint32_t WM_USER = 0x0400;
inline constexpr std::uint32_t kFirstRegisteredMessage = 0xC000;
inline constexpr std::uint32_t kLastRegisteredMessage = 0xFFFF;
inline constexpr std::size_t kQueueLimit = 10000;

// The id of a name, the same in every process of this user; 0 for an empty name, a name with
// a line end or a zero byte, or when every id is taken.
std::uint32_t RegisterWindowMessage(const std::string& name);
// The id a name gets when no other name holds it (the fixed hash of its folded text).
std::uint32_t PreferredMessageId(const std::string& name);

// Folder of the sockets and the registry file; empty when it cannot be made safe.
std::string BusDir();
// The folder when it is safe as a bus folder of this user (an absolute path to a folder that
// this user owns and nobody else may enter), as BusDir checks its own; empty otherwise.
std::string CheckedBusDir(const std::string& dir);

// The same in another bus folder of this user (another runtime folder's), for a program that
// must reach a process that runs on another bus: the name's id in that folder's registry, and
// a broadcast to every window listening there. Nothing is sent to a folder CheckedBusDir
// refuses (the id is then the preferred one, the broadcast's count -1).
std::uint32_t RegisterWindowMessageIn(const std::string& busDir, const std::string& name);
int BroadcastMessageIn(const std::string& busDir, std::uint32_t msg, std::uintptr_t wparam,
                       std::intptr_t lparam);

// Returns true when the message was taken (handled).
using Handler = std::function<bool(std::uint32_t msg, std::uintptr_t wparam, std::intptr_t lparam)>;

class MessageWindow : public QObject {
 public:
  // Create and destroy on the main thread. Without a Qt application object the messages are
  // delivered by Poll() only.
  MessageWindow(const std::string& title, Handler handler, QObject* parent = nullptr);
  ~MessageWindow() override;
  MessageWindow(const MessageWindow&) = delete;
  MessageWindow& operator=(const MessageWindow&) = delete;

  // 0 when the socket could not be made (folder unsafe, path too long...).
  WindowHandle Handle() const { return handle_; }
  bool Listening() const { return inbox_ != nullptr; }

  const std::string& Title() const { return title_; }  // code page 1252
  void SetTitle(const std::string& title);
  void SetHandler(Handler handler) { handler_ = std::move(handler); }

  // Delivers the messages that have arrived, waiting up to timeoutMs for the first one; the
  // number delivered. For a program without a Qt event loop (the event loop delivers them by
  // itself otherwise).
  int Poll(int timeoutMs = 0);

  // Runs the handler as a message would (SendMessage within the process).
  bool Deliver(std::uint32_t msg, std::uintptr_t wparam, std::intptr_t lparam);

  struct Inbox;  // the window's socket and queue, shared with the reader thread

 private:
  int Drain();
  void WriteTitleFile();

  std::string title_;
  Handler handler_;
  WindowHandle handle_ = 0;
  std::string socketPath_;
  std::string titlePath_;
  std::shared_ptr<Inbox> inbox_;
  std::shared_ptr<bool> alive_;
};

bool PostMessage(WindowHandle window, std::uint32_t msg, std::uintptr_t wparam,
                 std::intptr_t lparam);
// Longest wait for room in a full receiver's socket, in ms (0: do not wait).
void SetFullQueueWait(int ms);
// PostMessage to HWND_BROADCAST; the number of windows that got the message.
int BroadcastMessage(std::uint32_t msg, std::uintptr_t wparam, std::intptr_t lparam);
// See the header comment; for HWND_BROADCAST true when any window took or got it.
bool SendMessage(WindowHandle window, std::uint32_t msg, std::uintptr_t wparam,
                 std::intptr_t lparam);
// First window whose title equals the text without regard to case: this process's windows
// in creation order, then the others by handle; 0 when none is listening.
WindowHandle FindWindowByTitle(const std::string& title);
// Process that owns a handle.
inline pid_t HandleProcess(WindowHandle window) {
  return static_cast<pid_t>(window >> 10);
}

// The datagram, 32 bytes little-endian: offset 0 magic "KP9M", 4 message id (u32), 8 wparam
// (u64), 16 lparam (i64), 24 sender pid (u32), 28 target handle (u32, HWND_BROADCAST for a
// broadcast).
inline constexpr std::size_t kDatagramSize = 32;
struct Datagram {
  std::uint32_t msg = 0;
  std::uint64_t wparam = 0;
  std::int64_t lparam = 0;
  std::uint32_t senderPid = 0;
  std::uint32_t target = 0;
};
void EncodeDatagram(const Datagram& d, unsigned char out[kDatagramSize]);
// False for a wrong size or magic.
bool DecodeDatagram(const unsigned char* data, std::size_t size, Datagram& d);

}  // namespace plat::msg
