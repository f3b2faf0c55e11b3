// The wake-ups of the channel threads: what a release of a channel lock signals, and that a
// waiter never misses a change made between its look and its wait.
#include "viewer/core/channel_events.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "tests/support/wait.h"
#include "viewer/core/channel_set.h"
#include "viewer/core/locks.h"
#include "viewer/core/site_model.h"

namespace {

using namespace std::chrono_literals;

class EvenementsVoies : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int n = 0; n < kNbVoies; ++n) ASSERT_TRUE(JeuVoies.CreeVerrou(n));
    for (TVoie& v : JeuVoies) v = TVoie{};
    // A first release records the state the channels start from.
    for (int n = 0; n < kNbVoies; ++n) Touche(n, [](TVoie&) {});
  }
  void TearDown() override { FermeVerrous(JeuVoies); }

  template <class F>
  static void Touche(int voie, F f) {
    ASSERT_EQ(JeuVoies.Verrou(voie), 0);
    f(JeuVoies[voie]);
    JeuVoies.Libere(voie);
  }
};

TEST_F(EvenementsVoies, ReleaseSignalsOnlyWhatTheThreadsFollow) {
  struct Cas {
    const char* quoi;
    void (*change)(TVoie&);
    bool signale;
    bool commande;
  } cas[] = {
      {"live flag", [](TVoie& v) { v.DirectActif = 1; }, true, false},
      {"new picture", [](TVoie& v) { v.NouvelleImageDirect = 1; }, true, false},
      {"tile slot", [](TVoie& v) { v.EmplacementAffichage = 3; }, true, false},
      {"camera name", [](TVoie& v) { CopieTexte(v.NomCamera, "Quai"); }, true, false},
      {"motion mark", [](TVoie& v) { v.CompteurMouvement = 1; }, true, false},
      {"camera command", [](TVoie& v) { v.DemandeZoomPlus = 1; }, true, true},
      {"output command", [](TVoie& v) { v.DemandeNetIO = 1; }, true, true},
      // Counters and picture bytes move with every picture: they wake nobody.
      {"picture count", [](TVoie& v) { ++v.NbImagesMesure; }, false, false},
      {"picture length", [](TVoie& v) { v.LongueurImageDirect += 100; }, false, false},
      {"nothing", [](TVoie&) {}, false, false},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.quoi);
    const std::uint64_t avant = JeuVoies.Compte(2), commandesAvant = JeuVoies.CompteCommandes();
    const std::uint64_t autre = JeuVoies.Compte(5);
    Touche(2, c.change);
    EXPECT_EQ(JeuVoies.Compte(2) != avant, c.signale);
    EXPECT_EQ(JeuVoies.CompteCommandes() != commandesAvant, c.commande);
    EXPECT_EQ(JeuVoies.Compte(5), autre);  // another channel is left alone
    // Released again unchanged: no second signal.
    const std::uint64_t apres = JeuVoies.Compte(2);
    Touche(2, [](TVoie&) {});
    EXPECT_EQ(JeuVoies.Compte(2), apres);
  }
  // A command taken (flag cleared) while none is left pending moves the channel, not the
  // command count: nobody has anything to send.
  Touche(2, [](TVoie& v) { v.DemandeZoomPlus = v.DemandeNetIO = 0; });
  const std::uint64_t commandes = JeuVoies.CompteCommandes();
  Touche(2, [](TVoie& v) { v.DemandeGpr = 1; v.DemandeSpr = 1; });
  EXPECT_NE(JeuVoies.CompteCommandes(), commandes);
  // One of two pending commands taken: the other is still pending, the senders look again.
  const std::uint64_t encore = JeuVoies.CompteCommandes();
  Touche(2, [](TVoie& v) { v.DemandeSpr = 0; });
  EXPECT_NE(JeuVoies.CompteCommandes(), encore);
}

TEST_F(EvenementsVoies, WaitEndsOnAChangeMadeBeforeOrDuringIt) {
  // A change made between the look (the count read) and the wait ends the wait at once.
  std::uint64_t vu = JeuVoies.Compte(1);
  Touche(1, [](TVoie& v) { v.DirectActif = 1; });
  const auto debut = std::chrono::steady_clock::now();
  EXPECT_TRUE(JeuVoies.Attend(1, vu, 60'000, {}));
  EXPECT_LT(std::chrono::steady_clock::now() - debut, 20s);

  // A change made by another thread while waiting wakes the waiter.
  vu = JeuVoies.Compte(1);
  std::atomic<bool> reveille{false};
  std::thread attente([&] {
    JeuVoies.Attend(1, vu, 60'000, {});
    reveille = true;
  });
  EXPECT_TRUE(testing_support::NeverWithin(50ms, [&] { return reveille.load(); }));
  Touche(1, [](TVoie& v) { v.TuilePlan = 1; });
  EXPECT_TRUE(testing_support::WaitUntil([&] { return reveille.load(); }));
  attente.join();

  // A waiter asked to end is woken without any change; with no change and no end request
  // the wait runs to its limit.
  std::atomic<bool> fin{false};
  vu = JeuVoies.Compte(1);
  std::thread arret(
      [&] { EXPECT_TRUE(JeuVoies.Attend(1, vu, 60'000, [&] { return fin.load(); })); });
  fin = true;
  JeuVoies.Reveille(1);
  arret.join();
  EXPECT_EQ(JeuVoies.Compte(1), vu);
  EXPECT_FALSE(JeuVoies.Attend(1, vu, 1, {}));

  // An idle transport follows the command count too: a command raised on another channel.
  vu = JeuVoies.Compte(0);
  const std::uint64_t commandes = JeuVoies.CompteCommandes();
  std::thread commande([&] { EXPECT_TRUE(JeuVoies.Attend(0, vu, 60'000, {}, true, commandes)); });
  Touche(9, [](TVoie& v) { v.DemandeIO = 1; });
  commande.join();
}

TEST_F(EvenementsVoies, BytesWakeTheirOwnWaitersAndEveryChangeWakesThemToo) {
  // Received or taken bytes leave the channel's count alone: the display thread, which waits
  // on that count only, sleeps through them.
  std::uint64_t vu = JeuVoies.Compte(4), octets = JeuVoies.CompteOctets(4);
  JeuVoies.SignaleOctets(4);
  EXPECT_EQ(JeuVoies.Compte(4), vu);
  EXPECT_FALSE(JeuVoies.Attend(4, vu, 1, {}));
  EXPECT_TRUE(JeuVoies.AttendOuOctets(4, vu, octets, 60'000, {}));

  // A waiter on the bytes is woken by the bytes of another thread...
  octets = JeuVoies.CompteOctets(4);
  std::thread octetsRecus([&] { EXPECT_TRUE(JeuVoies.AttendOuOctets(4, vu, octets, 60'000, {})); });
  JeuVoies.SignaleOctets(4);
  octetsRecus.join();
  // ...by any change of the channel (a restart request, a picture taken)...
  octets = JeuVoies.CompteOctets(4);
  std::thread change([&] { EXPECT_TRUE(JeuVoies.AttendOuOctets(4, vu, octets, 60'000, {})); });
  Touche(4, [](TVoie& v) { v.RelanceDecodeur = 1; });
  change.join();
  // ...and when asked to end.
  vu = JeuVoies.Compte(4);
  std::atomic<bool> fin{false};
  std::thread arret([&] {
    EXPECT_TRUE(JeuVoies.AttendOuOctets(4, vu, octets, 60'000, [&] { return fin.load(); }));
  });
  fin = true;
  JeuVoies.Reveille(4);
  arret.join();
  EXPECT_EQ(JeuVoies.CompteOctets(4), octets);
}

TEST_F(EvenementsVoies, APictureTakenMovesOnlyTheHandOverCount) {
  // A new picture is a change for everyone; its take (and the playback picture flag the
  // display sets with it) moves only the hand-over count, which wakes who waits for the take.
  std::uint64_t vu = JeuVoies.Compte(6), prise = JeuVoies.ComptePrise(6);
  Touche(6, [](TVoie& v) { v.NouvelleImageDirect = 1; });
  EXPECT_NE(JeuVoies.Compte(6), vu);
  EXPECT_EQ(JeuVoies.ComptePrise(6), prise);
  vu = JeuVoies.Compte(6);
  std::thread attente([&] { EXPECT_TRUE(JeuVoies.AttendPrise(6, vu, prise, 60'000, {})); });
  Touche(6, [](TVoie& v) { v.NouvelleImageLecture = 1; });
  attente.join();
  prise = JeuVoies.ComptePrise(6);
  Touche(6, [](TVoie& v) { v.NouvelleImageDirect = 0; });
  EXPECT_EQ(JeuVoies.Compte(6), vu);
  EXPECT_NE(JeuVoies.ComptePrise(6), prise);
  // A take that comes with another change is a change.
  Touche(6, [](TVoie& v) { v.NouvelleImageDirect = 1; });
  vu = JeuVoies.Compte(6);
  prise = JeuVoies.ComptePrise(6);
  Touche(6, [](TVoie& v) { v.NouvelleImageDirect = 0, v.Defaut = 1; });
  EXPECT_NE(JeuVoies.Compte(6), vu);
  // A hand-over waiter also wakes for any change of the channel.
  vu = JeuVoies.Compte(6);
  prise = JeuVoies.ComptePrise(6);
  std::thread change([&] { EXPECT_TRUE(JeuVoies.AttendPrise(6, vu, prise, 60'000, {})); });
  Touche(6, [](TVoie& v) { v.RelanceDecodeur = 1; });
  change.join();
}

}  // namespace
