/*
 * Runs a private Xvfb server, with openbox on request, and drives the programs shown in it over
 * one xcb connection. The constructor starts the server, learns its display number and connects;
 * if that fails, conn_ stays null and why_ holds the reason. Windows are found by walking the tree
 * below the root, and the snapshots this gives are what the input methods take, so a window that
 * has moved since must be looked up again. Input goes as synthetic events straight to a window,
 * followed by a round trip to the server.
 */
#include "tests/support/x11_session.h"

#include <xcb/xcb.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace testing_support {

namespace {

using Clock = std::chrono::steady_clock;

// The 0 argument lets the server create a missing atom, so 0 comes back only when the request
// itself failed.
std::uint32_t Atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
      c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
  const std::uint32_t atom = r != nullptr ? r->atom : 0;
  std::free(r);
  return atom;
}

// The limit of 1024 counts 4-byte units, so at most 4096 bytes are read. A missing property, or
// one of another type than asked for, gives an empty string.
std::string Property(xcb_connection_t* c, std::uint32_t window, std::uint32_t property,
                     std::uint32_t type) {
  xcb_get_property_reply_t* r =
      xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 1024), nullptr);
  std::string value;
  if (r != nullptr && r->format == 8) {
    value.assign(static_cast<const char*>(xcb_get_property_value(r)),
                 static_cast<std::size_t>(xcb_get_property_value_length(r)));
  }
  std::free(r);
  return value;
}

}  // namespace

XSession::XSession(int width, int height, int startTimeoutMs) : width_(width), height_(height) {
  const QString xvfb = QStandardPaths::findExecutable("Xvfb");
  if (xvfb.isEmpty()) {
    why_ = "Xvfb is not installed";
    return;
  }
  server_ = std::make_unique<QProcess>();
  server_->setProcessChannelMode(QProcess::SeparateChannels);
  server_->setStandardErrorFile(QProcess::nullDevice());
  // The server picks a free display itself and writes its number on descriptor 1.
  server_->start(xvfb,
                 {"-displayfd", "1", "-screen", "0", QString("%1x%2x24").arg(width).arg(height),
                  "-nolisten", "tcp", "-noreset"});
  if (!server_->waitForStarted(startTimeoutMs)) {
    why_ = "Xvfb did not start";
    return;
  }
  QByteArray number;
  const auto end = Clock::now() + std::chrono::milliseconds(startTimeoutMs);
  // The number may arrive in pieces, so output is gathered up to the newline that ends it. The 200
  // ms slices let the loop notice early that the server has exited.
  while (!number.contains('\n') && Clock::now() < end) {
    if (server_->waitForReadyRead(200)) number += server_->readAllStandardOutput();
    if (server_->state() == QProcess::NotRunning) break;
  }
  if (!number.contains('\n')) {
    why_ = "Xvfb gave no display";
    return;
  }
  display_ = ":" + number.trimmed().toStdString();
  int screenNumber = 0;
  xcb_connection_t* c = xcb_connect(display_.c_str(), &screenNumber);
  // xcb_connect returns an object even when it fails, so the error has to be asked for, and that
  // object still needs xcb_disconnect.
  if (c == nullptr || xcb_connection_has_error(c)) {
    if (c != nullptr) xcb_disconnect(c);
    why_ = "cannot connect to " + display_;
    return;
  }
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
  // Screen records vary in size, so the wanted one is reached by stepping, not by index.
  for (int i = 0; i < screenNumber && it.rem > 0; ++i) xcb_screen_next(&it);
  root_ = it.data->root;
  // Set only once the connection has proved good: a null conn_ is how methods such as TopLevels
  // and Click know that there is no session.
  conn_ = c;
  atomProtocols_ = Atom(c, "WM_PROTOCOLS");
  atomDelete_ = Atom(c, "WM_DELETE_WINDOW");
  atomNetName_ = Atom(c, "_NET_WM_NAME");
  atomUtf8_ = Atom(c, "UTF8_STRING");
}

bool XSession::StartWindowManager(int timeoutMs) {
  if (conn_ == nullptr) return false;
  const QString openbox = QStandardPaths::findExecutable("openbox");
  if (openbox.isEmpty()) return false;
  manager_ = std::make_unique<QProcess>();
  manager_->setProcessChannelMode(QProcess::SeparateChannels);
  manager_->setStandardOutputFile(QProcess::nullDevice());
  manager_->setStandardErrorFile(QProcess::nullDevice());
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DISPLAY", QString::fromStdString(display_));
  env.insert("HOME", dir_.path());  // its settings and state stay in the session's folder
  manager_->setProcessEnvironment(env);
  manager_->start(openbox, {"--sm-disable"});
  if (!manager_->waitForStarted(timeoutMs)) return false;
  // A manager announces itself on the root window (_NET_SUPPORTING_WM_CHECK).
  const std::uint32_t check = Atom(conn_, "_NET_SUPPORTING_WM_CHECK");
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  // A started process does not manage windows yet, so the wait is for its property on the root.
  // Only its presence matters, hence a single unit is read; the loop gives up early if openbox
  // exits.
  while (Clock::now() < end && manager_->state() != QProcess::NotRunning) {
    xcb_get_property_reply_t* r = xcb_get_property_reply(
        conn_, xcb_get_property(conn_, 0, root_, check, XCB_ATOM_WINDOW, 0, 1), nullptr);
    const bool annonce = r != nullptr && xcb_get_property_value_length(r) > 0;
    std::free(r);
    if (annonce) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// Manager, then connection, then server: each is ended while the server it depends on still runs.
// A process that ignores terminate for 10 seconds is killed.
XSession::~XSession() {
  if (manager_ && manager_->state() != QProcess::NotRunning) {
    manager_->terminate();
    if (!manager_->waitForFinished(10000)) {
      manager_->kill();
      manager_->waitForFinished(5000);
    }
  }
  if (conn_ != nullptr) xcb_disconnect(conn_);
  if (server_ && server_->state() != QProcess::NotRunning) {
    server_->terminate();
    if (!server_->waitForFinished(10000)) {
      server_->kill();
      server_->waitForFinished(5000);
    }
  }
}

// QT_QPA_PLATFORM is overridden because the test process itself normally runs with offscreen,
// which a program started from it would inherit and so never appear on this display.
QProcessEnvironment XSession::ProgramEnvironment() const {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DISPLAY", QString::fromStdString(display_));
  env.insert("QT_QPA_PLATFORM", "xcb");
  const QString suppressions = dir_.filePath("x11-lsan.supp");
  QFile f(suppressions);
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    f.write("leak:libdbus-1.so\n");
    f.close();
    // Options already set are kept, joined by the colon that separates them: "a=1" becomes
    // "a=1:suppressions=" and the path.
    QString options = env.value("LSAN_OPTIONS");
    if (!options.isEmpty()) options += ":";
    env.insert("LSAN_OPTIONS", options + "suppressions=" + suppressions);
  }
  return env;
}

// This covers the server only: the program may not yet have handled the events it was sent, so a
// test still has to wait for their effect.
void XSession::Sync() {
  // A round trip: every request sent before has been handled by the server.
  std::free(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr));
}

// The list follows the server's stacking order, bottom window first. A window destroyed between
// the query and its Refresh is left out.
std::vector<XSession::Window> XSession::TopLevels() {
  std::vector<Window> list;
  if (conn_ == nullptr) return list;
  xcb_query_tree_reply_t* tree = xcb_query_tree_reply(conn_, xcb_query_tree(conn_, root_), nullptr);
  if (tree == nullptr) return list;
  const xcb_window_t* children = xcb_query_tree_children(tree);
  const int n = xcb_query_tree_children_length(tree);
  for (int i = 0; i < n; ++i) {
    std::optional<Window> w = Refresh(children[i]);
    if (!w) continue;
    // Under a manager the root's children are untitled frames. Popups bypass the manager and keep
    // their own entry, as does an untitled window with no titled one inside.
    if (manager_ && !w->popup && w->title.empty()) {
      // A window manager's frame: the program's window inside it, placed on the screen.
      if (std::optional<Window> client = FramedClient(children[i], w->geometry.topLeft())) {
        // The client can be mapped inside a frame that is not, so both must be viewable. Its
        // geometry is already in screen coordinates, while frame keeps the outer rectangle with
        // the decorations.
        client->viewable = w->viewable && client->viewable;
        client->frame = w->geometry;
        w = client;
      }
    }
    list.push_back(*w);
  }
  // children points into this reply, so it is freed only after the loop.
  std::free(tree);
  return list;
}

// Searches depth first for a titled window. X gives positions relative to the parent, so each
// level adds its own offset: a frame at (100, 50), an untitled container at (1, 20) in it and the
// client at (0, 0) in that give (101, 70).
std::optional<XSession::Window> XSession::FramedClient(std::uint32_t frame, QPoint origin) {
  xcb_query_tree_reply_t* tree = xcb_query_tree_reply(conn_, xcb_query_tree(conn_, frame), nullptr);
  if (tree == nullptr) return std::nullopt;
  std::optional<Window> found;
  const xcb_window_t* children = xcb_query_tree_children(tree);
  const int n = xcb_query_tree_children_length(tree);
  for (int i = 0; i < n && !found; ++i) {
    std::optional<Window> w = Refresh(children[i]);
    if (!w) continue;
    const QPoint inside = origin + w->geometry.topLeft();
    if (!w->title.empty()) {
      w->geometry.moveTopLeft(inside);
      found = w;
    } else {
      found = FramedClient(children[i], inside);
    }
  }
  std::free(tree);
  return found;
}

// The geometry is relative to the parent, which equals the screen position only for a child of the
// root. For a window inside a frame, TopLevels gives the screen position. A window that no longer
// exists gives nullopt.
std::optional<XSession::Window> XSession::Refresh(std::uint32_t id) {
  if (conn_ == nullptr) return std::nullopt;
  xcb_get_window_attributes_reply_t* a =
      xcb_get_window_attributes_reply(conn_, xcb_get_window_attributes(conn_, id), nullptr);
  xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(conn_, xcb_get_geometry(conn_, id), nullptr);
  std::optional<Window> w;
  if (a != nullptr && g != nullptr) {
    w.emplace();
    w->id = id;
    w->viewable = a->map_state == XCB_MAP_STATE_VIEWABLE;
    w->popup = a->override_redirect != 0;
    w->depth = g->depth;
    w->geometry = QRect(g->x, g->y, g->width, g->height);
    w->frame = w->geometry;
    w->title = Property(conn_, id, atomNetName_, atomUtf8_);
    // The older WM_NAME of type STRING is Latin-1; converting it makes title UTF-8 whichever
    // property it came from.
    if (w->title.empty()) {
      w->title =
          QString::fromLatin1(Property(conn_, id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING)).toStdString();
    }
  }
  std::free(a);
  std::free(g);
  return w;
}

// Looks at least once, even with a timeout of 0, and offers only viewable windows to pred. The
// result is a copy that does not follow later moves.
std::optional<XSession::Window> XSession::WaitFor(const std::function<bool(const Window&)>& pred,
                                                  int timeoutMs) {
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    for (const Window& w : TopLevels()) {
      if (w.viewable && pred(w)) return w;
    }
    if (Clock::now() > end) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

std::optional<XSession::Window> XSession::WaitForTitle(const std::string& title, int timeoutMs) {
  return WaitFor([&](const Window& w) { return w.title == title; }, timeoutMs);
}

// With an empty event mask the server delivers to the client that created the window, whatever
// events it selected. For a window at (100, 50), p = (10, 5) gives root position (110, 55) and
// event position (10, 5).
void XSession::Motion(const Window& w, QPoint p, std::uint16_t state, std::uint32_t time) {
  xcb_motion_notify_event_t move{};
  move.response_type = XCB_MOTION_NOTIFY;
  move.time = time;
  move.root = root_;
  move.event = w.id;
  move.root_x = static_cast<std::int16_t>(w.geometry.x() + p.x());
  move.root_y = static_cast<std::int16_t>(w.geometry.y() + p.y());
  move.event_x = static_cast<std::int16_t>(p.x());
  move.event_y = static_cast<std::int16_t>(p.y());
  move.state = state;
  move.same_screen = 1;
  xcb_send_event(conn_, 0, w.id, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&move));
}

void XSession::Button(const Window& w, QPoint p, int button, bool press, std::uint32_t time) {
  xcb_button_press_event_t e{};
  e.response_type = press ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE;
  e.detail = static_cast<xcb_button_t>(button);
  e.time = time;
  e.root = root_;
  e.event = w.id;
  e.root_x = static_cast<std::int16_t>(w.geometry.x() + p.x());
  e.root_y = static_cast<std::int16_t>(w.geometry.y() + p.y());
  e.event_x = static_cast<std::int16_t>(p.x());
  e.event_y = static_cast<std::int16_t>(p.y());
  // X reports the buttons held just before the event: none for a press, the button itself for its
  // release. Button 3 gives the mask of button 1 shifted by 2, which is the mask of button 3.
  e.state = press ? 0 : static_cast<std::uint16_t>(XCB_BUTTON_MASK_1 << (button - 1));
  e.same_screen = 1;
  xcb_send_event(conn_, 0, w.id, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&e));
}

void XSession::Click(const Window& w, QPoint p) {
  Click(w, p, 1);
}

void XSession::Click(const Window& w, QPoint p, int button) {
  if (conn_ == nullptr) return;
  // Time stamps a second apart: two clicks of a test are never one double-click. They stay
  // far below the server's own time, which the program's requests keep using.
  time_ += 1000;
  Motion(w, p, 0, time_);
  Button(w, p, button, true, time_);
  Button(w, p, button, false, time_ + 1);
  xcb_flush(conn_);
  Sync();
}

// The presses are 20 ms apart by their time stamps, however long sending takes, so the program can
// pair them; the step of 1000 keeps them apart from an earlier click.
void XSession::DoubleClick(const Window& w, QPoint p) {
  if (conn_ == nullptr) return;
  time_ += 1000;
  Motion(w, p, 0, time_);
  Button(w, p, 1, true, time_);
  Button(w, p, 1, false, time_ + 10);
  Button(w, p, 1, true, time_ + 20);
  Button(w, p, 1, false, time_ + 30);
  xcb_flush(conn_);
  Sync();
}

void XSession::Wheel(const Window& w, QPoint p, bool up) {
  // X has no wheel event here: one notch is a press and release of button 4 for up, 5 for down.
  Click(w, p, up ? 4 : 5);
}

void XSession::Move(const Window& w, QPoint p) {
  if (conn_ == nullptr) return;
  time_ += 1000;
  Motion(w, p, 0, time_);
  xcb_flush(conn_);
  Sync();
}

void XSession::Drag(const Window& w, QPoint from, QPoint to, int steps) {
  if (conn_ == nullptr) return;
  time_ += 1000;
  Motion(w, from, 0, time_);
  Button(w, from, 1, true, time_);
  // Also keeps the division below away from zero.
  if (steps < 1) steps = 1;
  for (int i = 1; i <= steps; ++i) {
    // Computed from the start point each time, so rounding does not add up and the last step lands
    // on the target: 0 to 10 in 4 steps gives 2, 5, 7, 10.
    const QPoint p(from.x() + (to.x() - from.x()) * i / steps,
                   from.y() + (to.y() - from.y()) * i / steps);
    // The mask marks button 1 as held, which is what makes these moves a drag for the program.
    Motion(w, p, XCB_BUTTON_MASK_1, time_ + 20 * static_cast<std::uint32_t>(i));
    xcb_flush(conn_);
    Sync();
  }
  Button(w, to, 1, false, time_ + 20 * static_cast<std::uint32_t>(steps) + 20);
  xcb_flush(conn_);
  Sync();
}

bool XSession::WaitForFocus(const Window& w, int timeoutMs) {
  if (conn_ == nullptr) return false;
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    xcb_get_input_focus_reply_t* r =
        xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr);
    // Only the window itself counts; focus on its frame or on a child does not.
    const bool focused = r != nullptr && r->focus == w.id;
    std::free(r);
    if (focused) return true;
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// The window must be viewable, or the server refuses the request. If it later goes away, focus
// reverts to the window under the pointer.
void XSession::Focus(const Window& w) {
  xcb_set_input_focus(conn_, XCB_INPUT_FOCUS_POINTER_ROOT, w.id, XCB_CURRENT_TIME);
  Sync();
}

void XSession::SendKey(const Window& w, std::uint32_t keysym) {
  // The key that gives this keysym, alone or with Shift, in the server's keyboard map.
  const xcb_setup_t* setup = xcb_get_setup(conn_);
  const int count = setup->max_keycode - setup->min_keycode + 1;
  xcb_get_keyboard_mapping_reply_t* map = xcb_get_keyboard_mapping_reply(
      conn_, xcb_get_keyboard_mapping(conn_, setup->min_keycode, static_cast<std::uint8_t>(count)),
      nullptr);
  if (map == nullptr) return;
  const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
  const int per = map->keysyms_per_keycode;
  int code = -1;
  bool shift = false;
  // The map is a flat table with per keysyms for each keycode, column 0 plain and column 1 with
  // Shift. On a US layout 'A' is found in column 1 of the 'a' key, so that code is sent with shift
  // set. The lowest matching keycode wins.
  for (int k = 0; k < count && code < 0; ++k) {
    for (int level = 0; level < 2 && level < per; ++level) {
      if (syms[k * per + level] == keysym) {
        code = setup->min_keycode + k;
        shift = level == 1;
        break;
      }
    }
  }
  std::free(map);
  // A keysym absent from both columns sends nothing and reports nothing.
  if (code < 0) return;
  for (bool press : {true, false}) {
    xcb_key_press_event_t e{};
    e.response_type = press ? XCB_KEY_PRESS : XCB_KEY_RELEASE;
    e.detail = static_cast<xcb_keycode_t>(code);
    e.root = root_;
    e.event = w.id;
    // Shift travels in the state alone; no press of the Shift key itself is sent.
    e.state = shift ? XCB_MOD_MASK_SHIFT : 0;
    e.same_screen = 1;
    xcb_send_event(conn_, 0, w.id, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&e));
  }
  // No round trip here: Type and Key do one after their last key.
  xcb_flush(conn_);
}

void XSession::Type(const Window& w, const std::string& ascii) {
  if (conn_ == nullptr) return;
  Focus(w);
  for (char c : ascii) SendKey(w, static_cast<unsigned char>(c));
  Sync();
}

void XSession::Key(const Window& w, std::uint32_t keysym) {
  if (conn_ == nullptr) return;
  Focus(w);
  SendKey(w, keysym);
  Sync();
}

// Sends the WM_DELETE_WINDOW request that a window manager sends for its close button. It is a
// request: the program may ask a question first or refuse, so the window can still be there on
// return.
void XSession::CloseBox(const Window& w) {
  if (conn_ == nullptr) return;
  xcb_client_message_event_t e{};
  e.response_type = XCB_CLIENT_MESSAGE;
  e.format = 32;
  e.window = w.id;
  e.type = atomProtocols_;
  e.data.data32[0] = atomDelete_;
  e.data.data32[1] = XCB_CURRENT_TIME;
  xcb_send_event(conn_, 0, w.id, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&e));
  xcb_flush(conn_);
  Sync();
}

void XSession::Configure(const Window& w, QRect r) {
  if (conn_ == nullptr) return;
  // The values must stand in the order of the mask bits: x, y, width, height. A negative position
  // passes as its two's complement, which the server reads as signed.
  const std::uint32_t valeurs[] = {static_cast<std::uint32_t>(r.x()),
                                   static_cast<std::uint32_t>(r.y()),
                                   static_cast<std::uint32_t>(r.width()),
                                   static_cast<std::uint32_t>(r.height())};
  xcb_configure_window(conn_, w.id,
                       XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                           XCB_CONFIG_WINDOW_HEIGHT,
                       valeurs);
  xcb_flush(conn_);
  Sync();
}

QImage XSession::Grab() {
  return Grab(QRect(0, 0, width_, height_));
}

QImage XSession::Grab(const QRect& zone) {
  // The server rejects a region that reaches outside the root window, so the zone is clipped first
  // and the picture can be smaller than asked for.
  const QRect r = zone.intersected(QRect(0, 0, width_, height_));
  if (conn_ == nullptr || r.isEmpty()) return {};
  xcb_get_image_reply_t* reply = xcb_get_image_reply(
      conn_,
      xcb_get_image(conn_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, static_cast<std::int16_t>(r.x()),
                    static_cast<std::int16_t>(r.y()), static_cast<std::uint16_t>(r.width()),
                    static_cast<std::uint16_t>(r.height()), ~0u),
      nullptr);
  if (reply == nullptr) return {};
  const int length = xcb_get_image_data_length(reply);
  QImage image;
  // Expects 4 bytes a pixel, 20000 for a 100 by 50 zone; a shorter reply gives a null image rather
  // than a read past its end.
  if (length >= r.width() * r.height() * 4) {
    // This constructor only wraps the reply's memory, so the deep copy must be made before the
    // reply is freed.
    image = QImage(xcb_get_image_data(reply), r.width(), r.height(), r.width() * 4,
                   QImage::Format_RGB32)
                .copy();
  }
  std::free(reply);
  return image;
}

}  // namespace testing_support
