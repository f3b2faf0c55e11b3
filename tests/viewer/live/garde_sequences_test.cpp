// The test builds' check of the window sequences: a handler that writes a tile channel's camera
// or the tiles while a sequence that leaves the window free is in a pause stops the program and
// names what wrote it; a handler that waits its turn, reads only, or writes what a pause does not
// hold goes through.
#include <gtest/gtest.h>

#include <QTimer>

#include "platform/forms/sequence.h"
#include "tests/viewer/live/tiles_fixture.h"
#include "viewer/core/channel_set.h"
#include "viewer/live/garde_sequences.h"
#include "viewer/live/tile_set.h"

#ifdef KP_GARDE_SEQUENCES

namespace {

using plat::PauseSequence;
using plat::TSequence;
using plat::TSequences;
using tiles_test::Attend;
using tiles_test::SousVerrou;

class GardeSequences : public tiles_test::TuilesTest {
 protected:
  void SetUp() override {
    TuilesTest::SetUp();
    InstalleGardeSequences(ProprietairesDuProcessus());
  }
  void TearDown() override {
    Attend(
        [] { return !TSequences::Fenetre().EnCours() && TSequences::Fenetre().EnAttente() == 0; });
    TSequences::Fenetre().Reinitialise();
    TSequences::Fenetre().Temoin(nullptr);
    TuilesTest::TearDown();
  }

  // A sequence that puts camera 7 on channel 2, pauses, and puts it on screen.
  static TSequence Depose() {
    SousVerrou(2, [](TVoie& v) { v.IdCamera = 7; });
    co_await PauseSequence(50);
    SousVerrou(2, [](TVoie& v) { v.EmplacementAffichage = 2; });
  }

  // Runs `handler` from the event loop during the pause of Depose, then lets it end.
  static void PendantLaPause(std::function<void()> handler) {
    bool fini = false;
    TSequences::Fenetre().Lance(
        [](bool* f) -> TSequence {
          co_await Depose();
          *f = true;
        }(&fini),
        TSequences::kFenetreLibre);
    ASSERT_TRUE(TSequences::Fenetre().EnCours());
    QTimer::singleShot(0, std::move(handler));
    ASSERT_TRUE(Attend([&] { return fini; }));
  }
};

using GardeSequencesDeathTest = GardeSequences;

TEST_F(GardeSequencesDeathTest, AHandlerWritingWhatAPauseHoldsIsStoppedAndNamed) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A tile channel's camera, written under its lock: the lock's taker is named.
  EXPECT_DEATH(PendantLaPause([] { SousVerrou(5, [](TVoie& v) { v.IdCamera = 3; }); }),
               "channel 5 written by .*tiles_fixture.h.*while a sequence was in a pause");
  // The tiles' selection: the check names the event handled before it was seen.
  EXPECT_DEATH(PendantLaPause([] { Tuiles.SelectionCamera = 4; }),
               "the tiles or the pending drop were written by the handler of event .*"
               "Depose.*garde_sequences_test");
  // The layout, written by a handler the sequence itself resumes after.
  EXPECT_DEATH(PendantLaPause([] { Tuiles.CodeMosaique = 5; }), "the tiles or the pending drop");
}

TEST_F(GardeSequences, HandlersThatWaitTheirTurnOrOnlyReadGoThrough) {
  int vuPendant = -1;
  int vuApres = -1;
  PendantLaPause([&] {
    // Reading the channel and writing what the pictures change (the motion count) is no change of
    // its camera.
    SousVerrou(2, [&](TVoie& v) {
      vuPendant = v.IdCamera;
      v.CompteurMouvement += 1;
    });
    // Changing the tiles waits for the sequence to end.
    TSequences::Fenetre().Lance([&] {
      Tuiles.SelectionCamera = 4;
      vuApres = SousVerrou(2, [](TVoie& v) { return v.EmplacementAffichage; });
    });
  });
  EXPECT_EQ(vuPendant, 7);
  ASSERT_TRUE(Attend([&] { return vuApres != -1; }));
  EXPECT_EQ(vuApres, 2);
  EXPECT_EQ(Tuiles.SelectionCamera, 4);
}

}  // namespace

#endif
