// The window thread's sequences: events go on during the pauses of one that leaves the window
// free, a sequence asked meanwhile waits its turn, the order of asking is kept, and a pause
// of a sequence that holds the window (or of none) blocks as before.
#include "platform/forms/sequence.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <string>
#include <vector>

namespace {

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

TEST(Sequences, EventsGoOnDuringAPauseAndASecondSequenceWaitsItsTurn) {
  TSequences& s = TSequences::Fenetre();
  std::vector<std::string> trace;
  int tics = 0;
  QTimer horloge;
  QObject::connect(&horloge, &QTimer::timeout, [&] { ++tics; });
  horloge.start(5);
  // Asked from events handled during the first sequence's first pause, in this order.
  QTimer::singleShot(1, [&] {
    s.Lance(
        [&] {
          trace.push_back("b1");
          s.Pause(30);
          trace.push_back("b2");
        },
        kLibre);
    s.Lance([&] { trace.push_back("c"); });
  });
  QElapsedTimer duree;
  duree.start();
  const bool maintenant = s.Lance(
      [&] {
        trace.push_back("a1");
        const int avant = tics;
        s.Pause(200);
        // The clock ticked while the sequence waited.
        trace.push_back(tics > avant ? "a2 tics" : "a2 still");
        // Called by the sequence itself: runs now, within it.
        s.Lance([&] { trace.push_back("a nested"); });
        s.Pause(20);
        trace.push_back("a3");
      },
      kLibre);
  EXPECT_TRUE(maintenant);
  EXPECT_GE(duree.elapsed(), 220);  // the pauses keep their length
  EXPECT_EQ(s.EnAttente(), 2);
  EXPECT_EQ(trace, (std::vector<std::string>{"a1", "a2 tics", "a nested", "a3"}));
  Attend([&] { return s.EnAttente() == 0 && !s.EnCours() && trace.size() == 7; });
  EXPECT_EQ(trace, (std::vector<std::string>{"a1", "a2 tics", "a nested", "a3", "b1", "b2", "c"}));
}

TEST(Sequences, APauseNothingStartedBlocksAndALoopTheSequenceOpenedDoesNotRunAnother) {
  TSequences& s = TSequences::Fenetre();
  int tics = 0;
  QTimer horloge;
  QObject::connect(&horloge, &QTimer::timeout, [&] { ++tics; });
  horloge.start(5);
  s.Pause(60);  // no sequence: a plain sleep, no event handled
  EXPECT_EQ(tics, 0);
  // A sequence that holds the window, and one that leaves it free called from it: the outer
  // one decides.
  s.Lance([&] { s.Lance([&] { s.Pause(60); }, kLibre); });
  EXPECT_EQ(tics, 0);
  std::vector<std::string> trace;
  s.Lance(
      [&] {
        // A loop of the sequence's own (a box it shows): a sequence asked from it waits, and a
        // pause inside it blocks rather than stretch the loop under it.
        QEventLoop boite;
        QTimer::singleShot(1, [&] {
          s.Lance([&] { trace.push_back("asked in the box"); });
          const int avant = tics;
          s.Pause(40);
          trace.push_back(tics == avant ? "box pause blocked" : "box pause ran events");
          boite.quit();
        });
        boite.exec();
        trace.push_back("box closed");
      },
      kLibre);
  Attend([&] { return s.EnAttente() == 0 && !s.EnCours() && trace.size() == 3; });
  EXPECT_EQ(trace,
            (std::vector<std::string>{"box pause blocked", "box closed", "asked in the box"}));
}

TEST(Sequences, WaitingSequencesAreDroppedWhenTheWindowCloses) {
  TSequences& s = TSequences::Fenetre();
  bool lancee = false;
  s.Lance(
      [&] {
        QTimer::singleShot(1, [&] { s.Lance([&] { lancee = true; }); });
        s.Pause(100);
        EXPECT_EQ(s.EnAttente(), 1);
        s.Abandonne();
      },
      kLibre);
  // Give a dropped sequence every chance to run.
  bool fin = false;
  QTimer::singleShot(50, [&] { fin = true; });
  Attend([&] { return fin; });
  EXPECT_FALSE(lancee);
  EXPECT_FALSE(s.EnCours());
}

}  // namespace
