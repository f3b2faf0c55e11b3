#include "platform/forms/sequence.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <QVariant>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <thread>

namespace plat {

namespace {

bool SurFilFenetre() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app != nullptr && QThread::currentThread() == app->thread();
}

int NiveauBoucle() {
  return SurFilFenetre() ? QThread::currentThread()->loopLevel() : 0;
}

void Dort(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace

void TSequence::promise_type::unhandled_exception() noexcept {
  // A step that throws leaves the window between two states: nothing sensible goes on.
  std::fputs("A window sequence ended on an exception\n", stderr);
  std::terminate();
}

TSequence TSequence::Rien() {
  co_return;
}

TSequence TSequence::DeFonction(std::function<void()> action) {
  if (action) action();
  co_return;
}

TSequences& TSequences::Fenetre() {
  static TSequences sequences;
  return sequences;
}

bool TSequences::DepuisSesEtapes() const {
  // The sequence's own steps run at the level they were resumed at; anything deeper was
  // dispatched by an event loop running under them (a box they opened), and counts as theirs
  // only in a dialog they let act (Accueil).
  if (!actif_ || !SurFilFenetre()) return false;
  const int niveau = NiveauBoucle();
  return niveau == niveau_ || (accueil_ > 0 && niveau > niveau_);
}

bool TSequences::HorsDeSesEtapes() const {
  return SurFilFenetre() && EnCours() && !DepuisSesEtapes();
}

bool TSequences::PeutAgir() const {
  if (!SurFilFenetre()) return true;
  if (EnCours()) return DepuisSesEtapes();
  return file_.empty();
}

// Published on the application object for tools that drive the program from inside (a test
// driver reads it so as to look at the window between a sequence's steps, never in them).
void TSequences::Publie() {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr || !SurFilFenetre()) return;
  const bool occupe = (EnCours() && !actif_) || !file_.empty();
  if (app->property(kProprieteOccupee).toBool() != occupe)
    app->setProperty(kProprieteOccupee, occupe);
}

bool TSequences::Lance(std::function<void()> action, Fenetre_ fenetre) {
  if (!action) return true;
  if (PeutAgir()) {
    action();
    return true;
  }
  return Place({TSequence::DeFonction(std::move(action)), fenetre, true});
}

bool TSequences::Lance(TSequence sequence, Fenetre_ fenetre) {
  return Place({std::move(sequence), fenetre, false});
}

bool TSequences::Place(TDemande demande) {
  if (!demande.sequence.Valide()) return true;
  if (!SurFilFenetre()) {
    // Another thread: its own sequence, run there and then (its pauses sleep).
    demande.sequence.h_.resume();
    return true;
  }
  if (EnCours()) {
    if (DepuisSesEtapes()) {
      // A handler that waited its turn starting a sequence that leaves the window free: it
      // cannot await it, so that sequence runs next, before any asked meanwhile.
      if (fonction_ && demande.fenetre == kFenetreLibre) {
        file_.insert(file_.begin() + static_cast<std::ptrdiff_t>(chaines_++),
                     std::move(demande));
        Publie();
        return false;
      }
      ExecuteDedans(demande.sequence);
      return true;
    }
  } else if (file_.empty()) {
    Demarre(std::move(demande));
    return true;
  }
  file_.push_back(std::move(demande));
  Publie();
  ProgrammeSuivante();
  return false;
}

// Called by the steps of the sequence in progress without awaiting it: it runs to its end
// there and then, its pauses holding the window, as a call would.
void TSequences::ExecuteDedans(TSequence& sequence) {
#ifdef KP_GARDE_SEQUENCES
  if (fenetre_ == kFenetreLibre) {
    std::fputs(
        "A window sequence was started by the steps of another one instead of being awaited: "
        "its pauses hold the window\n",
        stderr);
    std::abort();
  }
#endif
  ++dedans_;
  sequence.h_.resume();
  --dedans_;
}

void TSequences::Demarre(TDemande demande) {
  racine_ = std::move(demande.sequence);
  fenetre_ = demande.fenetre;
  fonction_ = demande.fonction;
  chaines_ = 0;
  Avance(racine_.h_);
}

void TSequences::Avance(std::coroutine_handle<> h) {
  const bool actif = actif_;
  const int niveau = niveau_;
  actif_ = true;
  niveau_ = NiveauBoucle();
  h.resume();
  actif_ = actif;
  niveau_ = niveau;
  if (racine_.Finie()) {
    Termine();
  } else {
    Publie();
  }
}

void TSequences::Termine() {
  racine_ = TSequence();
  reprise_ = {};
  fenetre_ = kFenetreTenue;
  fonction_ = false;
  chaines_ = 0;
  Publie();
  ProgrammeSuivante();
}

void TSequences::Abandonne() {
  file_.clear();
  Publie();
}

void TSequences::Reinitialise() {
  ++generation_;
  file_.clear();
  reprise_ = {};
  // Destroying a sequence in a pause destroys the sequences it awaits with it.
  racine_ = TSequence();
  fenetre_ = kFenetreTenue;
  fonction_ = false;
  chaines_ = 0;
  actif_ = false;
  niveau_ = 0;
  dedans_ = 0;
  accueil_ = 0;
  Publie();
}

void TSequences::ProgrammeSuivante() {
  if (file_.empty() || suivanteProgrammee_ || !SurFilFenetre()) return;
  suivanteProgrammee_ = true;
  const unsigned generation = generation_;
  QTimer::singleShot(0, QCoreApplication::instance(), [this, generation] {
    suivanteProgrammee_ = false;
    if (generation == generation_) LanceSuivante();
  });
}

void TSequences::LanceSuivante() {
  // Asked while a sequence is in progress: its end gives the next one its turn.
  if (EnCours() || file_.empty()) return;
  TDemande demande = std::move(file_.front());
  file_.pop_front();
  Demarre(std::move(demande));
}

bool TSequences::PauseBloquante() const {
  return !SurFilFenetre() || dedans_ > 0 || !EnCours() || fenetre_ != kFenetreLibre ||
         !DepuisSesEtapes();
}

void TSequences::Suspend(std::coroutine_handle<> h, int ms, const std::source_location& ou) {
  reprise_ = h;
  pause_ = ou;
  actif_ = false;
  Publie();
  if (temoin_ != nullptr) temoin_->EnPause(ou);
  const unsigned generation = generation_;
  QTimer::singleShot(ms, Qt::PreciseTimer, QCoreApplication::instance(), [this, generation] {
    if (generation != generation_ || !reprise_) return;
    const std::coroutine_handle<> suite = std::exchange(reprise_, {});
    if (temoin_ != nullptr) temoin_->Reprise(pause_);
    Avance(suite);
  });
}

bool TSequences::TPause::await_ready() const {
  if (ms <= 0) return true;
  TSequences& s = Fenetre();
  if (!s.PauseBloquante()) return false;
  Dort(ms);
  return true;
}

void TSequences::TPause::await_suspend(std::coroutine_handle<> h) const {
  Fenetre().Suspend(h, ms, ou);
}

}  // namespace plat
