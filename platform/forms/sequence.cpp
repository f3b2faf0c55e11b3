#include "platform/forms/sequence.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <QVariant>
#include <chrono>
#include <thread>

namespace plat {

namespace {

bool SurFilFenetre() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app != nullptr && QThread::currentThread() == app->thread();
}

}  // namespace

TSequences& TSequences::Fenetre() {
  static TSequences sequences;
  return sequences;
}

bool TSequences::VientDunEvenement() const {
  // The sequence's own steps run at the level it started at; anything deeper was dispatched by
  // an event loop running under it (one of its pauses, a box it opened).
  return profondeur_ > 0 && SurFilFenetre() && QThread::currentThread()->loopLevel() > niveau_;
}

// Published on the application object for tools that drive the program from inside (a test
// driver reads it so as to look at the window between a sequence's steps, never in them).
void TSequences::Publie() {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr || !SurFilFenetre()) return;
  const bool occupe = pauses_ > 0 || !file_.empty();
  if (app->property(kProprieteOccupee).toBool() != occupe)
    app->setProperty(kProprieteOccupee, occupe);
}

bool TSequences::Lance(std::function<void()> action, Fenetre_ fenetre) {
  if (!action) return true;
  Etapes etapes([this, action, fenetre] { Lance(action, fenetre); }, fenetre);
  if (etapes.Differee()) return false;
  action();
  return true;
}

TSequences::Etapes::Etapes(std::function<void()> plusTard, Fenetre_ fenetre) {
  TSequences& s = Fenetre();
  // Others waiting go first: this one was asked after them.
  const bool tour = s.tour_;
  s.tour_ = false;
  if (s.VientDunEvenement() || (s.profondeur_ == 0 && !s.file_.empty() && !tour)) {
    if (plusTard) s.file_.push_back(std::move(plusTard));
    s.Publie();
    s.ProgrammeSuivante();
    return;
  }
  s.Entre(fenetre);
  entree_ = true;
}

TSequences::Etapes::~Etapes() {
  if (entree_) Fenetre().Sort();
}

void TSequences::Abandonne() {
  file_.clear();
  Publie();
}

void TSequences::Entre(Fenetre_ fenetre) {
  if (profondeur_ == 0) {
    niveau_ = SurFilFenetre() ? QThread::currentThread()->loopLevel() : 0;
    libre_ = fenetre == kFenetreLibre;
  }
  ++profondeur_;
}

void TSequences::Sort() {
  if (--profondeur_ == 0) ProgrammeSuivante();
}

void TSequences::ProgrammeSuivante() {
  if (file_.empty() || suivanteProgrammee_ || !SurFilFenetre()) return;
  suivanteProgrammee_ = true;
  QTimer::singleShot(0, QCoreApplication::instance(), [this] { LanceSuivante(); });
}

void TSequences::LanceSuivante() {
  suivanteProgrammee_ = false;
  // Fired in a loop under a sequence (a pause): its turn comes when that sequence has ended.
  if (profondeur_ > 0 || file_.empty()) return;
  const std::function<void()> action = std::move(file_.front());
  file_.pop_front();
  Publie();
  // The call asked again: its own sequence is the outermost and takes its turn.
  tour_ = true;
  action();
  tour_ = false;
  ProgrammeSuivante();
}

void TSequences::Pause(int ms) {
  if (ms <= 0) return;
  if (profondeur_ == 0 || !libre_ || !SurFilFenetre() || VientDunEvenement()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return;
  }
  ++pauses_;
  Publie();
  QEventLoop boucle;
  QTimer::singleShot(ms, Qt::PreciseTimer, &boucle, &QEventLoop::quit);
  boucle.exec();
  --pauses_;
  Publie();
}

}  // namespace plat
