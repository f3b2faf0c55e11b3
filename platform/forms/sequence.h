// The window thread's sequences: actions whose steps are separated by pauses that give other
// threads time to see a change (a channel switched off, then on again with a new camera).
//
// A sequence is a coroutine returning TSequence. It pauses with `co_await PauseSequence(ms)`
// and runs another sequence within itself with `co_await Autre(...)`:
//   plat::TSequence Depose(int t) {
//     CoupeVoie(t);
//     co_await plat::PauseSequence(500);
//     ...
//   }
// and a handler starts it with `plat::TSequences::Fenetre().Lance(Depose(t), kFenetreLibre)`.
// A sequence's arguments are copied into it when it is asked for, so a sequence that waits its
// turn runs with what it was asked with: take them by value.
//
// Two sequences never interleave: one asked while another is in progress (a second drop, a
// layout button, an alarm during a layout change) waits until that one and those already
// waiting have run, then runs in its turn, in the order they were asked. A plain handler that
// changes what sequences change (the tiles, the channels' cameras and flags, the tree's pending
// drop) waits its turn the same way (`Lance(std::function)`, or `PeutAgir` to ask first); a
// sequence that leaves the window free, started by such a handler once its turn came, runs
// right after it.
//
// A sequence the operator starts on the live view (a drop, a layout button, a double click,
// an alarm's camera) leaves the window free during its pauses (`kFenetreLibre`): it returns to
// the event loop and takes its next step from a single-shot timer, so the thread goes on
// handling events (repaints, input, the tiles' picture timers, a box another handler opens: the
// sequence goes on under it, on time). No event loop runs under a pause. Any other sequence
// (the start-up's, a mode change's) keeps the window's thread in its pauses, as a plain sleep:
// those run where nothing else may happen. The kind is the outermost sequence's; what it calls
// runs within it.
//
// Window thread only. A sequence asked from another thread runs there and then, holding that
// thread in its pauses.
#pragma once

#include <coroutine>
#include <cstddef>
#include <deque>
#include <functional>
#include <source_location>
#include <utility>

namespace plat {

// A sequence of the window thread: a coroutine that starts when it is run (TSequences::Lance
// or co_await in another sequence), never at its creation.
class [[nodiscard]] TSequence {
 public:
  struct promise_type {
    std::coroutine_handle<> suite;  // the sequence that awaits this one, if any
    TSequence get_return_object() {
      return TSequence(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct Fin {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
        const std::coroutine_handle<> suite = h.promise().suite;
        return suite ? suite : std::noop_coroutine();
      }
      void await_resume() noexcept {}
    };
    Fin final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept;
  };

  TSequence() = default;
  TSequence(TSequence&& autre) noexcept : h_(std::exchange(autre.h_, {})) {}
  TSequence& operator=(TSequence&& autre) noexcept {
    if (this != &autre) {
      Detruit();
      h_ = std::exchange(autre.h_, {});
    }
    return *this;
  }
  TSequence(const TSequence&) = delete;
  TSequence& operator=(const TSequence&) = delete;
  ~TSequence() { Detruit(); }

  // A sequence that does nothing (for a handler with nothing to run).
  static TSequence Rien();
  // `action` as a sequence of one step.
  static TSequence DeFonction(std::function<void()> action);

  bool Valide() const { return static_cast<bool>(h_); }
  bool Finie() const { return !h_ || h_.done(); }

  // co_await in another sequence: runs this one within it.
  bool await_ready() const noexcept { return Finie(); }
  std::coroutine_handle<> await_suspend(std::coroutine_handle<> appelant) noexcept {
    h_.promise().suite = appelant;
    return h_;
  }
  void await_resume() const noexcept {}

 private:
  friend class TSequences;
  explicit TSequence(std::coroutine_handle<promise_type> h) : h_(h) {}
  void Detruit() {
    if (h_) h_.destroy();
    h_ = {};
  }
  std::coroutine_handle<promise_type> h_;
};

// Told when the sequence in progress enters a pause that leaves the window free and when it
// takes its next step (a check of what other handlers may write meanwhile).
class TTemoinSequences {
 public:
  virtual ~TTemoinSequences() = default;
  virtual void EnPause(const std::source_location& ou) = 0;
  virtual void Reprise(const std::source_location& ou) = 0;
};

class TSequences {
 public:
  enum class Fenetre_ { Tenue, Libre };
  static constexpr Fenetre_ kFenetreTenue = Fenetre_::Tenue;
  static constexpr Fenetre_ kFenetreLibre = Fenetre_::Libre;

  // The window thread's sequences.
  static TSequences& Fenetre();

  // Runs `sequence`: now when nothing is in progress or waiting (or when called by the steps
  // of the sequence in progress itself, within it; by a plain handler that waited its turn, a
  // sequence that leaves the window free runs right after the handler), else after the
  // sequence in progress and those waiting before it. Returns true when it started now. A
  // sequence started now that leaves the window free returns at its first pause and goes on
  // from the event loop.
  bool Lance(TSequence sequence, Fenetre_ fenetre = kFenetreTenue);
  // A plain handler under the same rule: `action` runs now or in its turn.
  bool Lance(std::function<void()> action, Fenetre_ fenetre = kFenetreTenue);

  // True when a handler may change what sequences change now: nothing is in progress or
  // waiting, or the caller is the steps of the sequence in progress.
  bool PeutAgir() const;
  // A sequence is in progress (perhaps in a pause).
  bool EnCours() const { return racine_.Valide(); }
  // A sequence is in progress and the code running is not its steps (an event handled during
  // one of its pauses, or in a box it opened): what a guard of its state asks.
  bool HorsDeSesEtapes() const;
  // How many sequences wait their turn.
  int EnAttente() const { return static_cast<int>(file_.size()); }

  // The sequences waiting their turn are dropped (the window closes).
  void Abandonne();
  // Everything dropped, the one in progress too, without running another step (a fresh
  // process state for tests).
  void Reinitialise();

  // Told of the pauses that leave the window free (null: nobody).
  void Temoin(TTemoinSequences* temoin) { temoin_ = temoin; }

  // Property of the application object: true while a sequence is in one of its own pauses or
  // others wait their turn (the window is between two states).
  static constexpr const char* kProprieteOccupee = "sequenceEnCours";

  // Made by the steps of the sequence in progress around a dialog that waits for the operator
  // (the login): what the dialog's events ask meanwhile (a reload, an alarm) runs there and
  // then, within the sequence, instead of waiting for the operator to answer.
  class Accueil {
   public:
    Accueil() { ++Fenetre().accueil_; }
    ~Accueil() { --Fenetre().accueil_; }
    Accueil(const Accueil&) = delete;
    Accueil& operator=(const Accueil&) = delete;
  };

  // The awaitable of PauseSequence.
  struct [[nodiscard]] TPause {
    int ms;
    std::source_location ou;
    bool await_ready() const;
    void await_suspend(std::coroutine_handle<> h) const;
    void await_resume() const noexcept {}
  };

 private:
  struct TDemande {
    TSequence sequence;
    Fenetre_ fenetre;
    bool fonction;  // a plain handler that waited its turn
  };
  bool Place(TDemande demande);
  bool DepuisSesEtapes() const;
  void Publie();
  void Demarre(TDemande demande);
  void Avance(std::coroutine_handle<> h);
  void Termine();
  void ProgrammeSuivante();
  void LanceSuivante();
  void ExecuteDedans(TSequence& sequence);
  bool PauseBloquante() const;
  void Suspend(std::coroutine_handle<> h, int ms, const std::source_location& ou);

  TSequence racine_;  // the sequence in progress
  Fenetre_ fenetre_ = kFenetreTenue;
  bool fonction_ = false;     // it is a plain handler that waited its turn
  std::size_t chaines_ = 0;   // window-free sequences it started, run right after it
  std::coroutine_handle<> reprise_;  // where it goes on after its pause
  std::source_location pause_;       // the pause it is in
  bool actif_ = false;               // its steps are running
  int niveau_ = 0;                   // the thread's event loop level they run at
  int dedans_ = 0;                   // sequences run within its steps, not awaited
  int accueil_ = 0;                  // its steps wait for the operator in a dialog
  unsigned generation_ = 0;          // a pause's timer of a dropped sequence does nothing
  bool suivanteProgrammee_ = false;
  std::deque<TDemande> file_;
  TTemoinSequences* temoin_ = nullptr;
};

// A pause of the window thread's sequence in progress: co_await PauseSequence(ms). In a
// sequence that leaves the window free, the sequence's next step comes from a timer and the
// thread handles its events meanwhile; otherwise a plain sleep.
inline TSequences::TPause PauseSequence(int ms,
                                        std::source_location ou = std::source_location::current()) {
  return {ms, ou};
}

}  // namespace plat
