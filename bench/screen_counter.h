// Pictures shown on an X screen, counted as the person in front of it sees them: a thread
// grabs the screen (MIT-SHM, one request for the whole area of the tiles, so that each grab
// is one state of the screen) about 50 times a second and counts, for each tile's rectangle,
// the grabs in which its picture changed since the grab before.
//
// A tile's picture is compared by a checksum of the rows where the benchmark's camera stream
// moves (its two moving squares: rows 200 to 360 and 600 to 772 of the 1280 x 960 picture,
// every other row of them, at the tile's scale): every picture of the stream changes there,
// and no title, icon or overlay of the tile is drawn there.
//
// Also moves the top-level windows of another program (the GStreamer windows, which open at
// the screen's origin when no window manager places them), and gives a program the mouse as its
// user does (clicks, a double-click, a drag, sent to the window under the point as the X server
// would deliver them).
//
// On request it keeps, for each zone, the moments its picture changed, and moves the pointer
// on and off a control of the program's window at a fixed pace from the grabbing thread: the
// control's hover look, seen on the screen, tells when the window repaints.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace bench {

struct Rectangle {
  int x = 0, y = 0, largeur = 0, hauteur = 0;
  // Compared whole (every row), not only where the camera's squares move: a control.
  bool entiere = false;
};

// The pointer moved on and off a control: to (x1, y1) and (x2, y2) in turn, after every
// `prises` grabs.
struct Survol {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  int prises = 5;
};

class CompteurEcran {
 public:
  CompteurEcran();
  ~CompteurEcran();
  CompteurEcran(const CompteurEcran&) = delete;
  CompteurEcran& operator=(const CompteurEcran&) = delete;

  // Connects to the display (":N"); false, with the reason, without an X server, an X
  // library or the MIT-SHM extension.
  bool Ouvre(const std::string& affichage, std::string& erreur);

  struct Fenetre {
    unsigned long id = 0;
    Rectangle r;
  };
  // The top-level windows mapped now, bottom to top.
  std::vector<Fenetre> Fenetres();
  void Deplace(unsigned long id, int x, int y);

  // The left button at a screen point, to the top-level window there; the double-click is
  // two of them close enough in time; the drag presses at the first point, moves in steps and
  // releases at the second. False when no window is there.
  bool Clic(int x, int y);
  bool DoubleClic(int x, int y);
  bool Glisse(int x1, int y1, int x2, int y2);

  // Starts grabbing, `parSeconde` grabs a second on a fixed schedule (a grab that came late
  // is not made up for), comparing each zone with the grab before. The grabbing thread asks
  // for a real-time priority (refused without the right: it then runs as any thread).
  void Demarre(const std::vector<Rectangle>& zones, double parSeconde);
  // The same, keeping the moments of each zone's changes (Bilan::moments) and, with survol,
  // moving the pointer on and off its control (Bilan::survols).
  void Demarre(const std::vector<Rectangle>& zones, double parSeconde, bool moments,
               const Survol* survol);

  struct Bilan {
    std::vector<long long> changements;  // per zone: grabs in which its picture changed
    long long prises = 0;                // grabs compared (the first one is the reference)
    double duree = 0;                    // seconds from the first grab to the last
    double pireEcart = 0;                // longest interval between two grabs, in seconds
    long long ecartsLongs = 0;           // intervals longer than 1.5 times the period
    // Intervals between two changes of a zone, all zones together, in grab periods: 1, 2,
    // 3, 4, 5 and more (at 50 grabs a second and 25 pictures, 2 when every picture shows at
    // its time; 1 and 3 a picture shown late; 4 and more a picture not seen).
    long long intervalles[5] = {};
    bool tempsReel = false;              // the thread got its real-time priority
    std::string erreur;                  // a grab failed
    // With the moments kept: per zone the grabs in which it changed, and the moves of the
    // pointer, in seconds of the steady clock (std::chrono::steady_clock since its epoch).
    std::vector<std::vector<double>> moments;
    std::vector<double> survols;
  };
  Bilan Arrete();
  // The grabs so far, while they go on.
  Bilan Instantane();
  // The pointer left where it is (true) or moved on and off the control again (false): a
  // gesture given meanwhile is not cut by its moves.
  void SuspendSurvol(bool suspendu);

  // The screen now, as a PPM file (to look at the tiles the counts come from).
  bool Photo(const std::string& fichier);

 private:
  struct Etat;
  std::unique_ptr<Etat> e_;
};

}  // namespace bench
