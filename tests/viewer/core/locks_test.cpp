/*
 * Checks the viewer's locks (channel, journal, global, DirectX, Parler), what they log on a
 * time-out, and the list of this machine's addresses. Most lock tests hold a lock on a second
 * thread with PendantQueTenu while the test thread tries to take it; the journal and viewer locks,
 * which have names, are also tried from a forked process. Locks, waits and addresses are
 * process-wide globals, so LocksTest creates the locks and shortens the waits in SetUp, then
 * closes and restores them in TearDown.
 */
#include "viewer/core/locks.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/datetime/datetime.h"
#include "platform/locks/named_mutex.h"
#include "suite/folders.h"
#include "suite/history.h"
#include "suite/rotating_log.h"
#include "tests/support/installation.h"
#include "viewer/core/channel_set.h"

using testing_support::TempInstallation;
namespace fs = std::filesystem;

namespace {

// Tests that expect a time-out sit through the whole wait, so 30 ms replaces defaults of 500 or
// 2500 ms.
constexpr std::uint32_t kAttenteCourte = 30;  // ms

// A fresh installation as current folder (the viewer's logs are relative to it), its own
// runtime folder for the named locks, every lock created, short waits.
class LocksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ancien_ = fs::current_path();
    fs::current_path(inst.Dir());
    fs::create_directory(inst.Path("run"));
    // Set before the locks are created below, and inherited by forked children, so that both
    // processes look for a named lock in the same folder.
    setenv("KP9_RUNTIME_DIR", inst.Path("run").c_str(), 1);
    Dossiers.RepDonnees = inst.Dir() + "DONNEES";
    for (std::atomic<std::uint32_t>* a : Attentes()) {
      // The value must be saved before it is overwritten; the position in attentesAvant_ is that
      // of the lock in Attentes().
      attentesAvant_.push_back(a->load());
      *a = kAttenteCourte;
    }
    // A failed ASSERT here ends SetUp and googletest skips the test body, but TearDown still runs,
    // possibly with some locks not created.
    for (int n = 0; n < kNbVerrousVoies; ++n) ASSERT_TRUE(JeuVoies.CreeVerrou(n));
    ASSERT_TRUE(CreeVerrouJournal());
    ASSERT_TRUE(CreeSemaphoreViewer());
    ASSERT_TRUE(CreeVerrouGlobal());
    ASSERT_TRUE(CreeVerrouDirectX());
    ASSERT_TRUE(CreeVerrouParler());
  }
  void TearDown() override {
    FermeVerrous(JeuVoies);
    LogActifRedirorurazur = false;
    // inst is destroyed after TearDown, so the process has left its folder by then.
    fs::current_path(ancien_);
    // The waits back as the process had them.
    for (std::size_t i = 0; i < attentesAvant_.size(); ++i) *Attentes()[i] = attentesAvant_[i];
  }
  // SetUp saves and TearDown restores by position in this list, so its order must be the same at
  // every call.
  static std::vector<std::atomic<std::uint32_t>*> Attentes() {
    return {&JeuVoies.AttenteVerrou, &AttentesVerrous.Journal, &AttentesVerrous.Global,
            &AttentesVerrous.DirectX, &AttentesVerrous.Parler};
  }

  // Runs f on another thread while that thread holds a lock taken with prendre; returns f's
  // result on this thread's side.
  static void PendantQueTenu(const std::function<std::int32_t()>& prendre,
                             const std::function<void()>& rendre,
                             const std::function<void()>& pendant) {
    // Two promises set the order: tenu tells that the lock is held, fini that it may be released.
    // The lock is taken and released on porteur, while pendant runs on the calling thread, so a
    // lock attempt inside pendant really competes with another owner.
    std::promise<void> tenu, fini;
    std::future<void> finiF = fini.get_future();
    std::thread porteur([&] {
      ASSERT_EQ(prendre(), 0);
      tenu.set_value();
      finiF.wait();
      rendre();
    });
    tenu.get_future().wait();
    pendant();
    fini.set_value();
    // Joining after the signal means the lock has been released by the time the function returns,
    // so a caller may take it straight away.
    porteur.join();
  }

  TempInstallation inst;
  fs::path ancien_;
  std::vector<std::uint32_t> attentesAvant_;
};

// The guarded work of a caller that follows the rule: work and release on 0, skip on -1.
int Garde(const std::function<std::int32_t()>& prendre, const std::function<void()>& rendre,
          int& travail) {
  const std::int32_t r = prendre();
  if (r == 0) {
    ++travail;
    rendre();
  }
  return r;
}

// The attente pointer leads to the live global setting, so writing through it changes the wait of
// the next attempt.
struct Paire {
  const char* nom;
  std::function<std::int32_t()> prendre;
  std::function<void()> rendre;
  std::atomic<std::uint32_t>* attente;
  const char* ligneLog;  // time-out line of the general log (0), or null
};

// The first entry stands for the channel locks through channel 3. Its name is compared as text in
// the DirectX log test, so the two must change together.
std::vector<Paire> Paires() {
  return {
      {"voie 3", [] { return JeuVoies.Verrou(3); }, [] { JeuVoies.Libere(3); },
       &JeuVoies.AttenteVerrou, nullptr},
      {"journal", VerrouJournal, LibereJournal, &AttentesVerrous.Journal, nullptr},
      {"global", VerrouGlobal, LibereGlobal, &AttentesVerrous.Global, nullptr},
      {"directx", VerrouDirectX, LibereDirectX, &AttentesVerrous.DirectX,
       "Timeout SectionCritique DX"},
      {"parler", VerrouParler, LibereParler, &AttentesVerrous.Parler, nullptr},
  };
}

// A plain TEST without the fixture, because LocksTest's SetUp would have replaced these values
// with the short wait.
TEST(LockDefaults, WaitsHaveTheViewersValues) {
  EXPECT_EQ(JeuVoies.AttenteVerrou.load(), 2500u);
  EXPECT_EQ(AttentesVerrous.Journal.load(), 2500u);
  EXPECT_EQ(AttentesVerrous.Global.load(), 500u);
  EXPECT_EQ(AttentesVerrous.DirectX.load(), 500u);
  EXPECT_EQ(AttentesVerrous.Parler.load(), 2500u);
}

TEST(LockDefaults, LocksNotCreatedAreFailuresAndReleasingThemIsHarmless) {
  EXPECT_FALSE(JeuVoies.VerrouCree(0));
  EXPECT_EQ(JeuVoies.Verrou(0), -1);
  EXPECT_EQ(VerrouJournal(), -1);
  EXPECT_EQ(VerrouGlobal(), -1);
  EXPECT_EQ(VerrouDirectX(), -1);
  EXPECT_EQ(VerrouParler(), -1);
  // Nothing is asserted on the releases: the test passes if they return normally on locks that do
  // not exist.
  JeuVoies.Libere(0);
  LibereJournal();
  LibereGlobal();
  LibereDirectX();
  LibereParler();
}

TEST_F(LocksTest, EachPairIsTakenAndReleasedAndTakenAgainByAnotherThread) {
  for (const auto& p : Paires()) {
    SCOPED_TRACE(p.nom);
    ASSERT_EQ(p.prendre(), 0);
    p.rendre();
    // The retake runs on another thread because success on the thread that has just released would
    // not show that the lock is free for others. get() waits for it, so the next pair starts with
    // this one released.
    std::async(std::launch::async, [&] {
      EXPECT_EQ(p.prendre(), 0);
      p.rendre();
    }).get();
  }
}

TEST_F(LocksTest, WaitHeldByAnotherThreadTimesOutAfterItsTimeAndTheWorkIsSkipped) {
  for (const auto& p : Paires()) {
    SCOPED_TRACE(p.nom);
    *p.attente = 60;
    int travail = 0;
    std::chrono::steady_clock::duration duree{};
    // The clock is read inside the callback, so starting and joining the holder thread does not
    // count in the measured time.
    PendantQueTenu(p.prendre, p.rendre, [&] {
      const auto debut = std::chrono::steady_clock::now();
      EXPECT_EQ(Garde(p.prendre, p.rendre, travail), -1);
      duree = std::chrono::steady_clock::now() - debut;
    });
    EXPECT_EQ(travail, 0);
    // The wait is set to 60 ms; the bound of 55 leaves a little room for timer rounding while
    // still failing if the attempt gives up at once.
    EXPECT_GE(duree, std::chrono::milliseconds(55));
    EXPECT_LT(duree, std::chrono::milliseconds(2000));  // not the usual 2.5 s
    // Once the holder has let go the caller gets it again: nothing was left held.
    EXPECT_EQ(Garde(p.prendre, p.rendre, travail), 0);
    EXPECT_EQ(travail, 1);
    *p.attente = kAttenteCourte;
  }
}

TEST_F(LocksTest, ChannelTimeOutWritesOneLineToThatChannelsLogWhenSwitchedOn) {
  // The same time-out is made twice, first with the log off and then with it on, so the single
  // line found below can only come from the second.
  PendantQueTenu([] { return JeuVoies.Verrou(7); }, [] { JeuVoies.Libere(7); },
                 [] { EXPECT_EQ(JeuVoies.Verrou(7), -1); });
  EXPECT_FALSE(inst.Exists("Redirorurazur7.log"));  // log switched off

  LogActifRedirorurazur = true;
  PendantQueTenu([] { return JeuVoies.Verrou(7); }, [] { JeuVoies.Libere(7); },
                 [] { EXPECT_EQ(JeuVoies.Verrou(7), -1); });
  const std::string log = inst.ReadFile("Redirorurazur7.log");
  // The date and time vary, so only the length and the ending are compared. The letters of the
  // pattern stand for one character each, and a second line would make the size differ.
  EXPECT_EQ(log.size(),
            std::string("dd/mm/yyyy hh:nn:ss Timeout SectionCritiqueUnitaire\r\n").size());
  EXPECT_NE(log.find(" Timeout SectionCritiqueUnitaire\r\n"), std::string::npos);
  EXPECT_FALSE(inst.Exists("Redirorurazur0.log"));
}

TEST_F(LocksTest, DirectXTimeOutWritesToTheGeneralLogOtherLocksWriteNothing) {
  LogActifRedirorurazur = true;
  for (const auto& p : Paires()) {
    // The channel lock reports to its own numbered log, which the previous test covers; here the
    // remaining four each time out once.
    if (std::string(p.nom) == "voie 3") continue;
    PendantQueTenu(p.prendre, p.rendre, [&] { EXPECT_EQ(p.prendre(), -1); });
  }
  const std::string log = inst.ReadFile("Redirorurazur0.log");
  EXPECT_NE(log.find(" Timeout SectionCritique DX\r\n"), std::string::npos);
  // The first line end found must be the last two characters of the file, which excludes a second
  // line from any of the other three locks.
  EXPECT_EQ(log.find("\r\n"), log.size() - 2);  // one line only
}

TEST_F(LocksTest, ChannelNumbersOutsideTheTableAreRefusedWithoutTouchingAnyLock) {
  // 101 is the first number past the table, whose last index is 100.
  for (int n : {-1, 101, 1000}) {
    SCOPED_TRACE(n);
    EXPECT_FALSE(JeuVoies.VerrouCree(n));
    EXPECT_EQ(JeuVoies.Verrou(n), -1);
    JeuVoies.Libere(n);
  }
  EXPECT_FALSE(JeuVoies.CreeVerrou(101));
  // Indexes 17..100 exist as well.
  EXPECT_TRUE(JeuVoies.VerrouCree(100));
  ASSERT_EQ(JeuVoies.Verrou(100), 0);
  JeuVoies.Libere(100);
  // Releasing 101 released nothing of 100: another thread takes 100 at once.
  ASSERT_EQ(JeuVoies.Verrou(100), 0);
  JeuVoies.Libere(101);
  // This thread still holds 100, so the other one must get -1; a 0 would mean that releasing 101
  // had freed its neighbour.
  std::async(std::launch::async, [] { EXPECT_EQ(JeuVoies.Verrou(100), -1); }).get();
  JeuVoies.Libere(100);
}

TEST_F(LocksTest, ChannelLocksAreIndependent) {
  PendantQueTenu([] { return JeuVoies.Verrou(0); }, [] { JeuVoies.Libere(0); },
                 [] {
                   // Channel 0 is held by the other thread during the loop. A failed ASSERT leaves
                   // only this lambda, so PendantQueTenu still releases channel 0 and joins.
                   for (int n = 1; n < 17; ++n) {
                     ASSERT_EQ(JeuVoies.Verrou(n), 0);
                     JeuVoies.Libere(n);
                   }
                 });
}

TEST_F(LocksTest, ReleaseByAThreadThatDoesNotHoldTheLockLeavesItHeld) {
  PendantQueTenu(VerrouGlobal, LibereGlobal, [] {
    // This thread does not own the lock, so the call must have no effect: the attempt that follows
    // still times out with -1.
    LibereGlobal();
    EXPECT_EQ(VerrouGlobal(), -1);
  });
}

TEST_F(LocksTest, ClosedLocksAreFailures) {
  // TearDown closes the locks again after this test, so FermeVerrous has to accept locks that are
  // already closed.
  FermeVerrous(JeuVoies);
  EXPECT_FALSE(JeuVoies.VerrouCree(5));
  EXPECT_EQ(JeuVoies.Verrou(5), -1);
  EXPECT_EQ(VerrouJournal(), -1);
  EXPECT_EQ(VerrouGlobal(), -1);
  EXPECT_EQ(VerrouDirectX(), -1);
  EXPECT_EQ(VerrouParler(), -1);
  // The history writer went back to its own lock pair: the event is written.
  EcritHistorique("Demande mode r\xE9glage", 'V', "dupont", 0, "", "");
  // The accented letter is searched as the single byte E9, so the history file must keep the text
  // as given and not convert it to UTF-8.
  EXPECT_NE(inst.ReadFile("DONNEES/historique.txt").find("Demande mode r\xE9glage\tV\tdupont"),
            std::string::npos);
}

// Waits until the child reports on the pipe.
char Lit(int fd) {
  char c = 0;
  // End of file or a read error gives 0, which differs from the letters T, F and R, so the
  // comparison in the parent fails.
  if (read(fd, &c, 1) != 1) return 0;
  return c;
}

TEST_F(LocksTest, JournalLockHeldByAnotherProcessSkipsTheHistoryLine) {
  // The pipes are opened before the fork so that both processes have them. They impose the order:
  // the child takes the lock (T), the parent fails to, a byte lets the child release (R), the
  // parent takes it, and another byte lets the child fail in turn.
  int versParent[2], versEnfant[2];
  ASSERT_EQ(pipe(versParent), 0);
  ASSERT_EQ(pipe(versEnfant), 0);
  const pid_t enfant = fork();
  ASSERT_GE(enfant, 0);
  if (enfant == 0) {
    // The child opens its own mutex by name, which makes it a separate owner instead of a user of
    // the parent's object.
    plat::NamedMutex m(kNomVerrouJournal);
    const bool pris = plat::WaitTaken(m.Wait(2000));
    char c = pris ? 'T' : 'F';
    (void)!write(versParent[1], &c, 1);
    Lit(versEnfant[0]);  // until the parent has tried
    m.Release();
    c = 'R';
    (void)!write(versParent[1], &c, 1);
    Lit(versEnfant[0]);  // the parent holds it now
    // The child reports through its exit status, 0 when its wait timed out as expected. _exit
    // skips the exit handlers and static destructors copied from the parent by the fork.
    _exit(m.Wait(30) == plat::WAIT_TIMEOUT ? 0 : 1);
  }
  ASSERT_EQ(Lit(versParent[0]), 'T');

  int travail = 0;
  EXPECT_EQ(Garde(VerrouJournal, LibereJournal, travail), -1);
  EXPECT_EQ(travail, 0);
  // The history writer takes the same journal lock; when it cannot, the event is dropped and the
  // file is not even created.
  EcritHistorique("Connexion", 'V', "dupont", 0, "", "");
  EXPECT_FALSE(inst.Exists("DONNEES/historique.txt"));

  char c = 'g';
  ASSERT_EQ(write(versEnfant[1], &c, 1), 1);
  ASSERT_EQ(Lit(versParent[0]), 'R');
  EcritHistorique("Connexion", 'V', "dupont", 0, "", "");
  EXPECT_NE(inst.ReadFile("DONNEES/historique.txt").find("Connexion\tV\tdupont"),
            std::string::npos);

  // While this process writes, the other one cannot take the lock.
  ASSERT_EQ(VerrouJournal(), 0);
  ASSERT_EQ(write(versEnfant[1], &c, 1), 1);
  int statut = 0;
  // The parent keeps the lock until the child has ended; releasing earlier could let the child's
  // last 30 ms wait succeed.
  ASSERT_EQ(waitpid(enfant, &statut, 0), enfant);
  LibereJournal();
  EXPECT_TRUE(WIFEXITED(statut) && WEXITSTATUS(statut) == 0);
  for (int fd : {versParent[0], versParent[1], versEnfant[0], versEnfant[1]}) close(fd);
}

TEST_F(LocksTest, JournalLockOfAProcessThatDiedHoldingItCountsAsTaken) {
  const pid_t enfant = fork();
  ASSERT_GE(enfant, 0);
  if (enfant == 0) {
    plat::NamedMutex m(kNomVerrouJournal);
    // _exit runs no destructor, so m is not released by code: the lock is left behind by a dead
    // owner.
    _exit(plat::WaitTaken(m.Wait(2000)) ? 0 : 1);  // dies holding it
  }
  int statut = 0;
  ASSERT_EQ(waitpid(enfant, &statut, 0), enfant);
  ASSERT_TRUE(WIFEXITED(statut));
  ASSERT_EQ(WEXITSTATUS(statut), 0);
  // A lock abandoned this way must give 0, not -1, otherwise one crashed process would stop the
  // history for the others.
  EXPECT_EQ(VerrouJournal(), 0);
  LibereJournal();
  EcritHistorique("Connexion", 'V', "", 0, "", "");
  EXPECT_TRUE(inst.Exists("DONNEES/historique.txt"));
}

TEST_F(LocksTest, SecondViewerOpensTheSameNamedLocks) {
  // "SEM_ORVALEKP9" does not keep a second viewer out: creating it again in another process
  // succeeds while this one keeps it.
  const pid_t enfant = fork();
  ASSERT_GE(enfant, 0);
  if (enfant == 0) {
    plat::NamedMutex sem(kNomSemaphoreViewer);
    // The child only opens the name and does not wait on it, so the test is about creation, not
    // ownership.
    _exit(sem.Valid() ? 0 : 1);
  }
  int statut = 0;
  ASSERT_EQ(waitpid(enfant, &statut, 0), enfant);
  EXPECT_TRUE(WIFEXITED(statut) && WEXITSTATUS(statut) == 0);
  EXPECT_TRUE(CreeSemaphoreViewer());
}

TEST(TraceVide, WritesNothing) {
  TraceVide("Ticket");
  TraceVide(nullptr);
}

class AdressesTest : public ::testing::Test {
 protected:
  // The address list is a global that outlives a test, so each one starts from no addresses.
  void SetUp() override {
    AdressesMachine.AdresseLocale[0] = '\0';
    AdressesMachine.NbAdressesLocales = 0;
  }
};

TEST_F(AdressesTest, TheResolverOrderAtMostTenTheFirstOneAsTheMachinesAddress) {
  std::vector<std::string> resolues;
  for (int i = 1; i <= 12; ++i) resolues.push_back("172.16.0." + std::to_string(i));
  // Twelve addresses go in and ten are kept, from index 0 to index 9; the eleventh and twelfth are
  // dropped.
  RemplitAdressesLocales(resolues);
  ASSERT_EQ(AdressesMachine.NbAdressesLocales, 10);
  EXPECT_STREQ(AdressesMachine.AdressesLocales[0], "172.16.0.1");
  EXPECT_STREQ(AdressesMachine.AdressesLocales[9], "172.16.0.10");
  EXPECT_STREQ(AdressesMachine.AdresseLocale, "172.16.0.1");

  // Debian's host name: its loopback address comes first, as the resolver gives it.
  RemplitAdressesLocales({"127.0.1.1", "192.168.10.20"});
  // A new call replaces the list instead of adding to it: the count falls from 10 to 2.
  ASSERT_EQ(AdressesMachine.NbAdressesLocales, 2);
  EXPECT_STREQ(AdressesMachine.AdresseLocale, "127.0.1.1");
}

TEST_F(AdressesTest, NothingFoundLeavesTheListEmptyAndTheAddressAsItWas) {
  RemplitAdressesLocales({"10.1.2.3"});
  // An empty result resets the count to 0 but keeps the machine's address from the previous call.
  RemplitAdressesLocales({});
  EXPECT_EQ(AdressesMachine.NbAdressesLocales, 0);
  EXPECT_STREQ(AdressesMachine.AdresseLocale, "10.1.2.3");
}

TEST_F(AdressesTest, ARecorderOfThisMachineIsItsFirstAddressOrALoopbackOneAsTyped) {
  RemplitAdressesLocales({"192.168.10.20", "10.0.0.5"});
  const std::pair<const char*, bool> cas[] = {
      {"192.168.10.20", true},  // the host name's first address
      {"127.0.0.1", true},      // loopback: only this machine
      {"127.0.1.1", true},     {"127.255.255.254", true},
      {"10.0.0.5", false},                        // a later address of the list
      {"localhost", false},                       // a name: compared as typed, never resolved here
      {"127.0.0.1 ", false},   {"127.1", false},  // not a dotted address
      {"128.0.0.1", false},    {"", false},
  };
  for (const auto& [adresse, locale] : cas) {
    EXPECT_EQ(EstAdresseDeCetteMachine(adresse), locale) << "\"" << adresse << "\"";
  }
  EXPECT_FALSE(EstAdresseDeCetteMachine(nullptr));
  // An empty list and an empty machine address: only loopback addresses.
  AdressesMachine.AdresseLocale[0] = '\0';
  // The list filled above still has its two entries; only the machine's address was cleared. The
  // false answer shows that the comparison uses that address and not the list.
  EXPECT_FALSE(EstAdresseDeCetteMachine("192.168.10.20"));
  EXPECT_TRUE(EstAdresseDeCetteMachine("127.0.0.1"));
}

TEST_F(AdressesTest, TheMachinesHostNameGivesItsFirstAddress) {
  // 0 means success here; the exact address depends on the machine, so only the bounds and the
  // link between the two fields are checked.
  EXPECT_EQ(LitAdressesLocales(), 0);
  // The test machines' host names resolve (to 127.0.0.1, 127.0.1.1 or a network address).
  ASSERT_GE(AdressesMachine.NbAdressesLocales, 1);
  ASSERT_LE(AdressesMachine.NbAdressesLocales, 10);
  EXPECT_STREQ(AdressesMachine.AdresseLocale, AdressesMachine.AdressesLocales[0]);
}

}  // namespace
