// The window thread's sequences: events go on during the pauses of one that leaves the window
// free, with no event loop under the pause (a box an event opens meanwhile does not hold the
// sequence), a sequence or a handler asked meanwhile waits its turn, the order of asking is
// kept, and a pause of a sequence that holds the window blocks as before.
#include "platform/forms/sequence.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <string>
#include <vector>

namespace {

using plat::PauseSequence;
using plat::TSequence;
using plat::TSequences;
constexpr auto kLibre = TSequences::kFenetreLibre;

// Runs the thread's events until `fini` holds (or a minute has gone by).
template <class F>
void Attend(F fini) {
  QElapsedTimer t;
  t.start();
  while (!fini() && t.elapsed() < 60'000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
}

class Sequences : public ::testing::Test {
 protected:
  void TearDown() override {
    Attend([&] { return !s.EnCours() && s.EnAttente() == 0; });
    s.Reinitialise();
  }
  TSequences& s = TSequences::Fenetre();
  std::vector<std::string> trace;
};

TSequence Deux(std::vector<std::string>& trace, std::string nom, int ms) {
  trace.push_back(nom + "1");
  co_await PauseSequence(ms);
  trace.push_back(nom + "2");
}

TSequence Longue(std::vector<std::string>& trace, int& tics, QElapsedTimer& duree) {
  trace.push_back("a1");
  const int avant = tics;
  co_await PauseSequence(200);
  // The clock ticked while the sequence waited.
  trace.push_back(tics > avant ? "a2 tics" : "a2 still");
  // Another sequence awaited: runs within this one, whatever waits.
  co_await Deux(trace, "n", 20);
  // A handler called by the steps themselves runs now, within them.
  TSequences::Fenetre().Lance([&] { trace.push_back("a handler"); });
  co_await PauseSequence(20);
  trace.push_back(duree.elapsed() >= 240 ? "a3 on time" : "a3 early");
}

TEST_F(Sequences, EventsGoOnDuringAPauseAndWhatIsAskedMeanwhileWaitsItsTurnInOrder) {
  int tics = 0;
  QTimer horloge;
  QObject::connect(&horloge, &QTimer::timeout, [&] { ++tics; });
  horloge.start(5);
  // Asked from events handled during the first sequence's first pause, in this order.
  QTimer::singleShot(1, [&] {
    EXPECT_FALSE(s.PeutAgir());
    EXPECT_TRUE(s.HorsDeSesEtapes());
    EXPECT_FALSE(s.Lance(Deux(trace, "b", 30), kLibre));
    EXPECT_FALSE(s.Lance([&] { trace.push_back("c"); }));
  });
  QElapsedTimer duree;
  duree.start();
  EXPECT_TRUE(s.Lance(Longue(trace, tics, duree), kLibre));
  // Back at the first pause: the rest comes from the event loop.
  EXPECT_TRUE(s.EnCours());
  EXPECT_EQ(trace, (std::vector<std::string>{"a1"}));
  Attend([&] { return !s.EnCours() && s.EnAttente() == 0; });
  EXPECT_EQ(trace, (std::vector<std::string>{"a1", "a2 tics", "n1", "n2", "a handler", "a3 on time",
                                             "b1", "b2", "c"}));
  EXPECT_TRUE(s.PeutAgir());
  EXPECT_FALSE(s.HorsDeSesEtapes());
}

TEST_F(Sequences, ABoxAnEventOpensDuringAPauseDoesNotHoldTheSequence) {
  QElapsedTimer duree;
  duree.start();
  qint64 finSequence = -1, finBoite = -1;
  auto sequence = [&]() -> TSequence {
    co_await PauseSequence(50);
    trace.push_back("step 2");
    co_await PauseSequence(50);
    finSequence = duree.elapsed();
  };
  // The box opens in the first pause and stays open well after the sequence's end.
  QTimer::singleShot(10, [&] {
    QEventLoop boite;
    QTimer::singleShot(2'000, &boite, &QEventLoop::quit);
    QTimer::singleShot(1, [&] {
      Attend([&] { return finSequence >= 0; });
      boite.quit();
    });
    boite.exec();
    finBoite = duree.elapsed();
  });
  s.Lance(sequence(), kLibre);
  Attend([&] { return finBoite >= 0; });
  ASSERT_GE(finSequence, 0);
  EXPECT_LT(finSequence, 2'000);  // under the box, not after it
  EXPECT_EQ(trace, (std::vector<std::string>{"step 2"}));
}

TEST_F(Sequences, ASequenceThatHoldsTheWindowSleepsInItsPausesAndDecidesForWhatItAwaits) {
  int tics = 0;
  QTimer horloge;
  QObject::connect(&horloge, &QTimer::timeout, [&] { ++tics; });
  horloge.start(5);
  auto tenue = [&]() -> TSequence {
    co_await PauseSequence(40);
    co_await Deux(trace, "x", 40);  // run by a held one: held too
  };
  QElapsedTimer duree;
  duree.start();
  EXPECT_TRUE(s.Lance(tenue()));
  // Done there and then, no event handled.
  EXPECT_FALSE(s.EnCours());
  EXPECT_GE(duree.elapsed(), 80);
  EXPECT_EQ(tics, 0);
  EXPECT_EQ(trace, (std::vector<std::string>{"x1", "x2"}));
}

TEST_F(Sequences, WhatIsAskedInABoxTheSequenceOpenedWaitsForItsEnd) {
  auto sequence = [&]() -> TSequence {
    QEventLoop boite;
    QTimer::singleShot(1, [&] {
      EXPECT_FALSE(s.PeutAgir());
      s.Lance([&] { trace.push_back("asked in the box"); });
      boite.quit();
    });
    boite.exec();
    trace.push_back("box closed");
    co_await PauseSequence(10);
    trace.push_back("end");
  };
  s.Lance(sequence(), kLibre);
  Attend([&] { return !s.EnCours() && s.EnAttente() == 0; });
  EXPECT_EQ(trace, (std::vector<std::string>{"box closed", "end", "asked in the box"}));
}

TEST_F(Sequences, WhatADialogTheStepsLetActAsksRunsThereWithinTheSequence) {
  auto sequence = [&]() -> TSequence {
    {
      const TSequences::Accueil accueil;
      QEventLoop connexion;
      QTimer::singleShot(1, [&] {
        EXPECT_TRUE(s.PeutAgir());
        s.Lance(Deux(trace, "reload", 10));
        connexion.quit();
      });
      connexion.exec();
    }
    trace.push_back("logged in");
    co_return;
  };
  s.Lance(sequence());
  EXPECT_FALSE(s.EnCours());
  EXPECT_EQ(trace, (std::vector<std::string>{"reload1", "reload2", "logged in"}));
}

TEST_F(Sequences, WaitingSequencesAreDroppedWhenTheWindowClosesAndAFreshStateDropsAll) {
  bool lancee = false;
  auto premiere = [&]() -> TSequence {
    QTimer::singleShot(1, [&] { s.Lance([&] { lancee = true; }); });
    co_await PauseSequence(100);
    EXPECT_EQ(s.EnAttente(), 1);
    s.Abandonne();
  };
  s.Lance(premiere(), kLibre);
  Attend([&] { return !s.EnCours(); });
  // Give a dropped sequence every chance to run.
  bool fin = false;
  QTimer::singleShot(50, [&] { fin = true; });
  Attend([&] { return fin; });
  EXPECT_FALSE(lancee);

  // A fresh state: the sequence in its pause never takes its next step.
  bool suite = false;
  auto seconde = [&]() -> TSequence {
    co_await PauseSequence(20);
    suite = true;
  };
  s.Lance(seconde(), kLibre);
  s.Lance([&] { lancee = true; });
  s.Reinitialise();
  EXPECT_FALSE(s.EnCours());
  fin = false;
  QTimer::singleShot(80, [&] { fin = true; });
  Attend([&] { return fin; });
  EXPECT_FALSE(suite);
  EXPECT_FALSE(lancee);
}

TEST_F(Sequences, AWindowFreeSequenceAHandlerStartsInItsTurnRunsRightAfterIt) {
  // A handler asked during a pause waits its turn; once it runs, the two sequences it starts
  // run right after it, in its order, before one asked while it waited.
  QTimer::singleShot(1, [&] {
    s.Lance([&] {
      trace.push_back("handler");
      EXPECT_FALSE(s.Lance(Deux(trace, "x", 10), kLibre));
      EXPECT_FALSE(s.Lance(Deux(trace, "y", 10), kLibre));
    });
    s.Lance(Deux(trace, "later", 10), kLibre);
  });
  s.Lance(Deux(trace, "first", 60), kLibre);
  Attend([&] { return !s.EnCours() && s.EnAttente() == 0; });
  EXPECT_EQ(trace, (std::vector<std::string>{"first1", "first2", "handler", "x1", "x2", "y1",
                                             "y2", "later1", "later2"}));
}

TEST_F(Sequences, ASequenceAskedFromAnotherThreadRunsThereAndSleeps) {
  bool surAutreFil = false;
  QThread* fil = QThread::create([&] {
    auto sequence = [&]() -> TSequence {
      co_await PauseSequence(10);
      surAutreFil = QThread::currentThread() != QCoreApplication::instance()->thread();
    };
    s.Lance(sequence(), kLibre);
  });
  fil->start();
  fil->wait();
  delete fil;
  EXPECT_TRUE(surAutreFil);
  EXPECT_FALSE(s.EnCours());
}

}  // namespace
