/*
 * Watches rectangles of an X screen from a background thread, counting how often their pixels
 * change, and sends synthetic mouse gestures to the windows there. Ouvre comes first: it opens the
 * connection used by the gestures, the window list and the screenshot, and keeps the display name
 * with which the grab thread opens a connection of its own. Demarre resets the results and starts
 * that thread, which grabs at a steady rate, hashes sampled pixels of each rectangle and compares
 * them with the previous grab. Instantane copies the results during a run; Arrete joins the thread
 * and returns the final ones.
 */
#include "bench/screen_counter.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <pthread.h>
#include <sched.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>

namespace bench {

namespace {

using Horloge = std::chrono::steady_clock;

// The rows of the camera's picture where its two squares move (see the header), in the
// picture's 960 rows.
constexpr int kBandes[2][2] = {{200, 360}, {600, 772}};
constexpr int kHauteurSource = 960;

// A zone's sampled rows and columns, relative to the grabbed area.
struct Echantillon {
  // Rows and first column count from the corner of the grabbed area, not of the screen, so they
  // index the shared image directly.
  std::vector<int> lignes;
  int colonne = 0, largeur = 0;
};

// Picks the pixels that Somme hashes for one tile. A whole tile gives its rows except the first
// and last; otherwise two bands are scaled to the tile's height and every second row is kept. For
// a tile 480 high the bands become rows 100 to 179 and 300 to 385, so 40 and 43 rows.
Echantillon Echantillonne(const Rectangle& z, const Rectangle& zone) {
  Echantillon e;
  // One column in from each side: a tile's frame is not its picture.
  e.colonne = z.x - zone.x + 1;
  // A tile under two pixels wide, or clipped to nothing by the screen's edge, gets width 0: its
  // hash is then constant and it never counts as changed.
  e.largeur = std::max(0, z.largeur - 2);
  if (z.entiere) {
    for (int y = 1; y < z.hauteur - 1; ++y) e.lignes.push_back(z.y - zone.y + y);
    return e;
  }
  for (const auto& b : kBandes) {
    const int debut = z.hauteur * b[0] / kHauteurSource, fin = z.hauteur * b[1] / kHauteurSource;
    for (int y = debut; y < fin; y += 2) e.lignes.push_back(z.y - zone.y + y);
  }
  return e;
}

// Hash of the sampled pixels, dependent on their order, so a shape that merely moves along a row
// changes it too. Needs an image of 32 bits a pixel, which Prises checks before the first grab.
std::uint64_t Somme(const XImage* image, const Echantillon& e) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (int ligne : e.lignes) {
    const auto* p = reinterpret_cast<const std::uint32_t*>(
                        image->data + static_cast<std::ptrdiff_t>(ligne) * image->bytes_per_line) +
                    e.colonne;
    // The top byte of a pixel is masked off: it carries no colour, and a difference there must not
    // count as a change.
    for (int x = 0; x < e.largeur; ++x) h = (h ^ (p[x] & 0xFFFFFFu)) * 0x100000001b3ull;
  }
  return h;
}

double Secondes(Horloge::duration d) {
  return std::chrono::duration<double>(d).count();
}

// The topmost viewable top-level window holding a screen point, and its origin on the screen.
bool FenetreSous(Display* d, int x, int y, Window& fenetre, int& ox, int& oy) {
  Window racine = 0, parent = 0;
  Window* enfants = nullptr;
  unsigned int n = 0;
  if (XQueryTree(d, DefaultRootWindow(d), &racine, &parent, &enfants, &n) == 0) return false;
  bool trouvee = false;
  // XQueryTree lists children from bottom to top, so walking backwards meets the topmost window
  // first.
  for (unsigned int i = n; i-- > 0 && !trouvee;) {
    XWindowAttributes a{};
    if (XGetWindowAttributes(d, enfants[i], &a) == 0 || a.map_state != IsViewable) continue;
    if (x < a.x || y < a.y || x >= a.x + a.width || y >= a.y + a.height) continue;
    fenetre = enfants[i];
    ox = a.x;
    oy = a.y;
    trouvee = true;
  }
  if (enfants != nullptr) XFree(enfants);
  return trouvee;
}

// Time stamps of the events given: milliseconds of the steady clock, so that two clicks are
// one double-click only when they are sent close together.
Time Estampille() {
  return static_cast<Time>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Horloge::now().time_since_epoch())
          .count());
}

// An event at a screen point, to a window whose origin was (ox, oy) when the gesture began (a
// window that follows the pointer, the thumbnail, moves meanwhile).
struct Cible {
  Display* d = nullptr;
  Window w = 0;
  int ox = 0, oy = 0;
};
// Sends one event straight to the window without moving the real pointer. The position inside the
// window is the screen point less the origin saved in the target: with origin (100, 50), the point
// (130, 70) becomes (30, 20). With an empty event mask the X server delivers to the client that
// created the window. Callers must sync to push the event out.
void Envoie(const Cible& c, int type, int rx, int ry, unsigned int etat, unsigned int bouton,
            Time t) {
  Display* d = c.d;
  const Window w = c.w;
  const int x = rx - c.ox, y = ry - c.oy;
  XEvent e{};
  if (type == MotionNotify) {
    e.xmotion = XMotionEvent{
        MotionNotify, 0,    True,         d,   w, DefaultRootWindow(d), None, t, x, y, rx,
        ry,           etat, NotifyNormal, True};
  } else {
    e.xbutton = XButtonEvent{type, 0,  True, d,      w,   DefaultRootWindow(d), None, t, x, y,
                             rx,   ry, etat, bouton, True};
  }
  XSendEvent(d, w, False, NoEventMask, &e);
}

}  // namespace

// State shared by the caller's thread and the grab thread. The two flags are atomic because the
// caller sets them while the thread reads them; the display pointer belongs to the caller's side,
// the thread using its own connection.
struct CompteurEcran::Etat {
  std::string affichage;
  Display* d = nullptr;
  std::thread fil;
  std::atomic<bool> arret{false};
  std::atomic<bool> survolSuspendu{false};
  std::mutex mutex;  // the bilan, while the moments are kept
  Bilan bilan;

  void Prises(std::vector<Rectangle> zones, double parSeconde, bool moments,
              std::optional<Survol> survol);
};

CompteurEcran::CompteurEcran() : e_(std::make_unique<Etat>()) {}

CompteurEcran::~CompteurEcran() {
  // The thread uses this state, and destroying a joinable std::thread ends the program, so it is
  // joined before anything is released.
  Arrete();
  if (e_->d != nullptr) XCloseDisplay(e_->d);
}

bool CompteurEcran::Ouvre(const std::string& affichage, std::string& erreur) {
  // Xlib must be made thread-safe before its first other call, since the grab thread will use Xlib
  // alongside the caller.
  XInitThreads();
  e_->affichage = affichage;
  e_->d = XOpenDisplay(affichage.c_str());
  if (e_->d == nullptr) {
    erreur = "cannot connect to the X display " + affichage;
    return false;
  }
  if (!XShmQueryExtension(e_->d)) {
    erreur = "the X server has no MIT-SHM extension";
    return false;
  }
  return true;
}

// Lists the viewable top-level windows from bottom to top of the stacking order; empty when no
// display is open or the query fails.
std::vector<CompteurEcran::Fenetre> CompteurEcran::Fenetres() {
  std::vector<Fenetre> liste;
  if (e_->d == nullptr) return liste;
  Window racine = 0, parent = 0;
  Window* enfants = nullptr;
  unsigned int n = 0;
  if (XQueryTree(e_->d, DefaultRootWindow(e_->d), &racine, &parent, &enfants, &n) == 0)
    return liste;
  for (unsigned int i = 0; i < n; ++i) {
    XWindowAttributes a{};
    if (XGetWindowAttributes(e_->d, enfants[i], &a) == 0 || a.map_state != IsViewable) continue;
    liste.push_back({enfants[i], {a.x, a.y, a.width, a.height}});
  }
  if (enfants != nullptr) XFree(enfants);
  return liste;
}

void CompteurEcran::Deplace(unsigned long id, int x, int y) {
  if (e_->d == nullptr) return;
  XMoveWindow(e_->d, id, x, y);
  XSync(e_->d, False);
}

bool CompteurEcran::Clic(int x, int y) {
  Cible c{e_->d};
  if (c.d == nullptr || !FenetreSous(c.d, x, y, c.w, c.ox, c.oy)) return false;
  const Time t = Estampille();
  Envoie(c, MotionNotify, x, y, 0, 0, t);
  Envoie(c, ButtonPress, x, y, 0, Button1, t);
  // The state field of a button event describes the buttons just before it: none for the press,
  // button 1 held for the release.
  Envoie(c, ButtonRelease, x, y, Button1Mask, Button1, t + 1);
  XSync(c.d, False);
  return true;
}

// The events leave at once; only their stamps are spaced, with presses at t and t + 20 ms and
// releases at t + 10 and t + 30 ms.
bool CompteurEcran::DoubleClic(int x, int y) {
  Cible c{e_->d};
  if (c.d == nullptr || !FenetreSous(c.d, x, y, c.w, c.ox, c.oy)) return false;
  const Time t = Estampille();
  Envoie(c, MotionNotify, x, y, 0, 0, t);
  for (Time k = 0; k < 2; ++k) {
    Envoie(c, ButtonPress, x, y, 0, Button1, t + 20 * k);
    Envoie(c, ButtonRelease, x, y, Button1Mask, Button1, t + 20 * k + 10);
  }
  XSync(c.d, False);
  return true;
}

// Drags from the first point to the second in eight moves. The target is looked up once, at the
// start, and keeps receiving the events even when the path leaves it.
bool CompteurEcran::Glisse(int x1, int y1, int x2, int y2) {
  Cible c{e_->d};
  if (c.d == nullptr || !FenetreSous(c.d, x1, y1, c.w, c.ox, c.oy)) return false;
  const Time t = Estampille();
  Envoie(c, MotionNotify, x1, y1, 0, 0, t);
  Envoie(c, ButtonPress, x1, y1, 0, Button1, t);
  XSync(c.d, False);
  constexpr int kPas = 8;
  for (int i = 1; i <= kPas; ++i) {
    // Multiplying before dividing keeps the steps even and makes the last one land exactly on the
    // end point: from 100 to 180 the moves are 110, 120 and so on to 180.
    Envoie(c, MotionNotify, x1 + (x2 - x1) * i / kPas, y1 + (y2 - y1) * i / kPas, Button1Mask, 0,
           t + 20 * static_cast<Time>(i));
    XSync(c.d, False);
  }
  Envoie(c, ButtonRelease, x2, y2, Button1Mask, Button1, t + 20 * kPas + 20);
  XSync(c.d, False);
  return true;
}

void CompteurEcran::Demarre(const std::vector<Rectangle>& zones, double parSeconde) {
  Demarre(zones, parSeconde, false, nullptr);
}

void CompteurEcran::Demarre(const std::vector<Rectangle>& zones, double parSeconde, bool moments,
                            const Survol* survol) {
  // A previous run must be joined first: its thread writes the results reset below, and assigning
  // over a joinable std::thread ends the program.
  Arrete();
  e_->arret = false;
  e_->bilan = Bilan();
  e_->bilan.changements.assign(zones.size(), 0);
  if (moments) e_->bilan.moments.assign(zones.size(), {});
  std::optional<Survol> s;
  if (survol != nullptr) s = *survol;
  // The rectangles and the hover settings are copied into the thread, so the caller's objects need
  // not outlive this call. The rate must be above zero, as the period is its inverse.
  e_->fil = std::thread(
      [this, zones, parSeconde, moments, s] { e_->Prises(zones, parSeconde, moments, s); });
}

// Body of the grab thread. A setup failure leaves a message in the results and ends the thread;
// Arrete still has to join it.
void CompteurEcran::Etat::Prises(std::vector<Rectangle> zones, double parSeconde, bool moments,
                                 std::optional<Survol> survol) {
  sched_param priorite{};
  priorite.sched_priority = 10;
  // Real-time scheduling often needs a privilege; when refused, the grabs go on at normal priority
  // and the results record it.
  bilan.tempsReel = pthread_setschedparam(pthread_self(), SCHED_FIFO, &priorite) == 0;
  Display* x = XOpenDisplay(affichage.c_str());
  if (x == nullptr) {
    bilan.erreur = "no X connection for the grabs";
    return;
  }
  const int ecran = DefaultScreen(x);
  // The area of the zones, on the screen.
  const int largeurEcran = DisplayWidth(x, ecran), hauteurEcran = DisplayHeight(x, ecran);
  // Starting from an inverted box lets the minimums and maximums below shrink to the tiles'
  // bounding box. Tiles are clipped at the right and bottom edges: on a screen 1920 wide, one at
  // 1800 with width 300 keeps 120. A negative left or top is refused afterwards.
  int x0 = largeurEcran, y0 = hauteurEcran, x1 = 0, y1 = 0;
  for (Rectangle& z : zones) {
    z.largeur = std::min(z.largeur, largeurEcran - z.x);
    z.hauteur = std::min(z.hauteur, hauteurEcran - z.y);
    x0 = std::min(x0, z.x);
    y0 = std::min(y0, z.y);
    x1 = std::max(x1, z.x + z.largeur);
    y1 = std::max(y1, z.y + z.hauteur);
  }
  if (zones.empty() || x1 <= x0 || y1 <= y0 || x0 < 0 || y0 < 0) {
    bilan.erreur = "no tile on the screen";
    XCloseDisplay(x);
    return;
  }
  // One grab covers the bounding box, so the tiles are compared at the same instant.
  const Rectangle zone{x0, y0, x1 - x0, y1 - y0};
  XShmSegmentInfo shm{};
  XImage* image = XShmCreateImage(x, DefaultVisual(x, ecran),
                                  static_cast<unsigned>(DefaultDepth(x, ecran)), ZPixmap, nullptr,
                                  &shm, static_cast<unsigned>(zone.largeur),
                                  static_cast<unsigned>(zone.hauteur));
  if (image == nullptr || image->bits_per_pixel != 32) {
    bilan.erreur = "the screen is not of 32 bits a pixel";
    if (image != nullptr) XDestroyImage(image);
    XCloseDisplay(x);
    return;
  }
  shm.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line) *
                                      static_cast<std::size_t>(image->height),
                     IPC_CREAT | 0600);
  shm.shmaddr = image->data = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
  shm.readOnly = False;
  XShmAttach(x, &shm);
  // The server must have attached before the segment is marked for removal. Once marked, the
  // system frees it at the last detach, even if the program dies midway.
  XSync(x, False);
  shmctl(shm.shmid, IPC_RMID, nullptr);

  std::vector<Echantillon> echantillons;
  for (const Rectangle& z : zones) echantillons.push_back(Echantillonne(z, zone));
  std::vector<std::uint64_t> precedentes(zones.size(), 0);
  std::vector<long long> derniersChangements(zones.size(), -1);  // grab number
  long long numero = 0;
  const auto periode = std::chrono::duration_cast<Horloge::duration>(
      std::chrono::duration<double>(1.0 / parSeconde));
  auto prochaine = Horloge::now();
  Horloge::time_point premiere{}, derniere{};
  bool reference = true;
  while (!arret.load()) {
    prochaine += periode;
    const auto maintenant = Horloge::now();
    // When late, the schedule restarts from now instead of catching up with a burst. With a 20 ms
    // period, a grab due at 100 but reached at 130 happens at 130 and the next is due at 150.
    if (prochaine < maintenant) prochaine = maintenant;
    std::this_thread::sleep_until(prochaine);
    if (!XShmGetImage(x, DefaultRootWindow(x), image, zone.x, zone.y, AllPlanes)) {
      bilan.erreur = "a grab of the screen failed";
      break;
    }
    const auto t = Horloge::now();
    // The lock is taken only when moments are kept, since Instantane may then copy vectors that
    // grow here. It lasts to the end of the pass, covering the hover times too, but not the sleep
    // or the grab.
    std::unique_lock<std::mutex> verrou(mutex, std::defer_lock);
    if (moments) verrou.lock();
    for (std::size_t i = 0; i < zones.size(); ++i) {
      const std::uint64_t s = Somme(image, echantillons[i]);
      // The first grab has nothing to be compared with; it just sets the reference hashes.
      if (!reference && s != precedentes[i]) {
        ++bilan.changements[i];
        if (moments) bilan.moments[i].push_back(Secondes(t.time_since_epoch()));
        if (derniersChangements[i] >= 0)
          ++bilan.intervalles[std::min<long long>(numero - derniersChangements[i], 5) - 1];
        // The interval since the tile's previous change, in grabs, is counted in five slots, the
        // last gathering five or more: changes at grabs 7 and 9 go to slot 1, changes 12 grabs
        // apart to slot 4.
        derniersChangements[i] = numero;
      }
      precedentes[i] = s;
    }
    // The pointer moved right after a grab: the next grabs show when the window repainted.
    if (survol && numero % survol->prises == 0 && !survolSuspendu.load()) {
      // The pointer alternates between the two points. With 10 grabs a stay, it goes to the first
      // at grab 0, the second at 10 and the first again at 20. The grab number advances during a
      // suspension, so the alternation resumes in phase.
      const bool dessus = numero / survol->prises % 2 == 0;
      XWarpPointer(x, None, DefaultRootWindow(x), 0, 0, 0, 0, dessus ? survol->x1 : survol->x2,
                   dessus ? survol->y1 : survol->y2);
      XFlush(x);
      bilan.survols.push_back(Secondes(Horloge::now().time_since_epoch()));
    }
    ++numero;
    if (reference) {
      premiere = t;
      reference = false;
    } else {
      const double ecart = Secondes(t - derniere);
      bilan.pireEcart = std::max(bilan.pireEcart, ecart);
      // A gap over one and a half periods counts as long: above 30 ms at 50 grabs a second.
      if (ecart > 1.5 / parSeconde) ++bilan.ecartsLongs;
      ++bilan.prises;
    }
    derniere = t;
    bilan.duree = Secondes(derniere - premiere);
  }
  XShmDetach(x, &shm);
  XSync(x, False);
  shmdt(shm.shmaddr);
  // The pixels lived in the segment just detached, so the image must not keep a pointer to them
  // when destroyed.
  image->data = nullptr;
  XDestroyImage(image);
  XCloseDisplay(x);
}

// Waits for the pass under way to finish. After the join the results can be read without the lock,
// and a further call returns the same ones.
CompteurEcran::Bilan CompteurEcran::Arrete() {
  if (e_->fil.joinable()) {
    e_->arret = true;
    e_->fil.join();
  }
  return e_->bilan;
}

void CompteurEcran::SuspendSurvol(bool suspendu) {
  e_->survolSuspendu = suspendu;
}

// During a run, use it when Demarre was asked for moments: the grab thread takes the mutex only
// then.
CompteurEcran::Bilan CompteurEcran::Instantane() {
  std::lock_guard<std::mutex> verrou(e_->mutex);
  return e_->bilan;
}

// Writes the whole screen as a binary PPM, row by row, taking red, green and blue from bits 16, 8
// and 0 upwards of each pixel. True means the screen was read and the file could be opened.
bool CompteurEcran::Photo(const std::string& fichier) {
  if (e_->d == nullptr) return false;
  const int ecran = DefaultScreen(e_->d);
  const int w = DisplayWidth(e_->d, ecran), h = DisplayHeight(e_->d, ecran);
  XImage* image = XGetImage(e_->d, DefaultRootWindow(e_->d), 0, 0, static_cast<unsigned>(w),
                            static_cast<unsigned>(h), AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  FILE* f = std::fopen(fichier.c_str(), "wb");
  if (f != nullptr) {
    std::fprintf(f, "P6\n%d %d\n255\n", w, h);
    std::vector<unsigned char> ligne(static_cast<std::size_t>(w) * 3);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const unsigned long p = XGetPixel(image, x, y);
        ligne[static_cast<std::size_t>(x) * 3] = static_cast<unsigned char>(p >> 16);
        ligne[static_cast<std::size_t>(x) * 3 + 1] = static_cast<unsigned char>(p >> 8);
        ligne[static_cast<std::size_t>(x) * 3 + 2] = static_cast<unsigned char>(p);
      }
      std::fwrite(ligne.data(), 1, ligne.size(), f);
    }
    std::fclose(f);
  }
  XDestroyImage(image);
  return f != nullptr;
}

}  // namespace bench
