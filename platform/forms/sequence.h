// The window thread's sequences: actions whose steps are separated by pauses that give other
// threads time to see a change (a channel switched off, then on again with a new camera).
//
// Two sequences never interleave: one asked by an event handled while another is in progress
// (a second drop, a layout button, an alarm during a layout change) waits until that one and
// those already waiting have run, then runs in its turn, in the order they were asked.
//
// A sequence the operator starts on the live view (a drop, a layout button, a double click,
// an alarm's camera) leaves the window free during its pauses: the thread goes on handling
// events (repaints, input, the tiles' picture timers) until the pause is over, then the
// sequence takes its next step. Any other sequence (the start-up's, a mode change's) keeps the
// window's thread in its pauses, as a plain sleep: those run where nothing else may happen.
// The kind is the outermost sequence's; what it calls runs within it.
//
// Window thread only. A pause outside a sequence, or in a loop the sequence did not start (a
// modal box it opened), blocks as a plain sleep.
#pragma once

#include <deque>
#include <functional>

namespace plat {

class TSequences {
 public:
  enum class Fenetre_ { Tenue, Libre };
  static constexpr Fenetre_ kFenetreTenue = Fenetre_::Tenue;
  static constexpr Fenetre_ kFenetreLibre = Fenetre_::Libre;

  // The window thread's sequences.
  static TSequences& Fenetre();

  // Runs `action` as a sequence: now when nothing is in progress (or when called by the sequence
  // in progress itself), else after the sequence in progress and those waiting before it.
  // Returns true when it ran now.
  bool Lance(std::function<void()> action, Fenetre_ fenetre = kFenetreTenue);

  // Waits `ms` milliseconds; in a sequence that leaves the window free, the thread's events are
  // handled meanwhile.
  void Pause(int ms);

  // Marks the rest of a function as a sequence (on the stack from here to the end of its
  // scope), or keeps `plusTard` (the same call again) for its turn:
  //   void Depose(int t) {
  //     plat::TSequences::Etapes etapes([=] { Depose(t); }, plat::TSequences::kFenetreLibre);
  //     if (etapes.Differee()) return;
  //     ...
  class Etapes {
   public:
    explicit Etapes(std::function<void()> plusTard, Fenetre_ fenetre = kFenetreTenue);
    ~Etapes();
    Etapes(const Etapes&) = delete;
    Etapes& operator=(const Etapes&) = delete;
    bool Differee() const { return !entree_; }

   private:
    bool entree_ = false;
  };

  // A sequence is on the stack (perhaps in a pause).
  bool EnCours() const { return profondeur_ > 0; }
  // How many sequences wait their turn.
  int EnAttente() const { return static_cast<int>(file_.size()); }

  // The sequences waiting their turn are dropped (the window closes).
  void Abandonne();

  // Property of the application object: true while a sequence is in one of its own pauses or
  // others wait their turn (the window is between two states).
  static constexpr const char* kProprieteOccupee = "sequenceEnCours";

 private:
  bool VientDunEvenement() const;
  void Publie();
  void Entre(Fenetre_ fenetre);
  void Sort();
  void ProgrammeSuivante();
  void LanceSuivante();

  int profondeur_ = 0;
  int pauses_ = 0;
  int niveau_ = 0;  // the thread's event loop level when the outermost sequence started
  bool libre_ = false;
  bool tour_ = false;  // a waiting sequence is being given its turn
  bool suivanteProgrammee_ = false;
  std::deque<std::function<void()>> file_;
};

// Pause of the window thread's sequence in progress (see TSequences::Pause).
inline void PauseSequence(int ms) {
  TSequences::Fenetre().Pause(ms);
}

}  // namespace plat
