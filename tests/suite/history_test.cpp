#include "suite/history.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <map>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/locks/named_mutex.h"
#include "suite/folders.h"
#include "suite/rotating_log.h"
#include "tests/support/installation.h"

using testing_support::TempInstallation;

namespace fs = std::filesystem;

namespace {

plat::dt::TDateTime HeureFixe() {
  plat::dt::DateTimeParts p;
  p.year = 2023;
  p.month = 11;
  p.day = 28;
  p.hour = 23;
  p.minute = 4;
  p.second = 5;
  return plat::dt::EncodeDateTime(p);
}

constexpr const char* kDate = "28/11/2023 23:04:05\t";

class HistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Dossiers.RepDonnees = inst.Dir() + "DONNEES";
    HorlogeDesLogs = &HeureFixe;
  }
  void TearDown() override {
    DefinitVerrouHistorique({}, {});
    AttenteVerrouHistorique = kAttenteVerrouHistorique;
    HorlogeDesLogs = &plat::dt::Now;
  }
  std::string Historique() const { return inst.ReadFile("DONNEES/historique.txt"); }
  // A history of 'taille' bytes made of 100-byte lines, after a first line of 'tete' bytes.
  std::string Fixture(std::size_t tete, std::size_t taille) const {
    std::string s;
    s.reserve(taille);
    if (tete >= 2) s += std::string(tete - 2, 'h') + "\r\n";
    char lettre = 'a';
    while (s.size() + 100 <= taille) {
      s += std::string(98, lettre).append("\r\n");
      lettre = lettre == 'z' ? 'a' : static_cast<char>(lettre + 1);
    }
    if (s.size() < taille) s += std::string(taille - s.size() - 2, '=') + "\r\n";
    return s;
  }

  TempInstallation inst;
};

TEST_F(HistoryTest, PathsAreInTheDataFolder) {
  EXPECT_EQ(CheminHistorique(), inst.Dir() + "DONNEES/historique.txt");
  EXPECT_EQ(CheminTravailHistorique(), inst.Dir() + "DONNEES/journal.tmp");
}

TEST_F(HistoryTest, EngineEventCreatesTheFileWithSevenTabTerminatedFields) {
  EcritHistorique("Sens interdit porte 2", 'E', "", 1, "Cam\xE9ra 1", "");
  EXPECT_EQ(Historique(),
            std::string(kDate) + "Sens interdit porte 2\tE\t\tC\tCam\xE9ra 1\t\t\r\n");
  EcritHistorique("Commande d'enregistrement", 'V', "dupont", 2, "Sortie 3", "Marche");
  EXPECT_EQ(Historique(), std::string(kDate) +
                              "Sens interdit porte 2\tE\t\tC\tCam\xE9ra 1\t\t\r\n" + kDate +
                              "Commande d'enregistrement\tV\tdupont\tP\tSortie 3\tMarche\t\r\n");
}

TEST_F(HistoryTest, EquipmentKindOtherThanOneOrTwoLeavesFieldFiveEmpty) {
  for (std::uint8_t genre : {0, 3, 255}) {
    fs::remove(inst.Data("historique.txt"));
    EcritHistorique("Logon Automatique", 'V', "admin", genre, "", "");
    EXPECT_EQ(Historique(), std::string(kDate) + "Logon Automatique\tV\tadmin\t\t\t\t\r\n")
        << int(genre);
  }
}

TEST_F(HistoryTest, TextsAreCutToOneHundredCharactersAndNullIsEmpty) {
  const std::string l150(150, 'L'), u150(150, 'U'), e150(150, 'Q'), d150(150, 'D');
  EcritHistorique(l150.c_str(), 'V', u150.c_str(), 1, e150.c_str(), d150.c_str());
  EcritHistorique(nullptr, 'E', nullptr, 1, nullptr, nullptr);
  EXPECT_EQ(Historique(), std::string(kDate) + std::string(100, 'L') + "\tV\t" +
                              std::string(100, 'U') + "\tC\t" + std::string(100, 'Q') + "\t" +
                              std::string(100, 'D') + "\t\r\n" + kDate + "\tE\t\tC\t\t\t\r\n");
}

struct CasTaille {
  const char* nom;
  std::size_t tete;    // length of the fixture's first line
  std::size_t taille;  // fixture size before the write
  std::size_t garde;   // offset in the fixture where the kept part starts (npos: no trim)
};

void PrintTo(const CasTaille& cas, std::ostream* os) {
  *os << cas.nom;
}

class HistoryTrimTest : public HistoryTest, public ::testing::WithParamInterface<CasTaille> {};

// The new line is 120 bytes: a label of 91 characters, everything else empty.
TEST_P(HistoryTrimTest, TrimsPastTheLimitAtALineBoundary) {
  const CasTaille& cas = GetParam();
  const std::string fixture = Fixture(cas.tete, cas.taille);
  ASSERT_EQ(fixture.size(), cas.taille);
  inst.WriteFile("DONNEES/historique.txt", fixture);
  const std::string libelle(91, 'N');
  EcritHistorique(libelle.c_str(), 'V', "", 0, "", "");
  const std::string ligne = kDate + libelle + "\tV\t\t\t\t\t\r\n";
  ASSERT_EQ(ligne.size(), 120u);
  const std::string attendu =
      cas.garde == std::string::npos ? fixture + ligne : fixture.substr(cas.garde) + ligne;
  const std::string contenu = Historique();
  EXPECT_EQ(contenu.size(), attendu.size());
  EXPECT_TRUE(contenu == attendu);
  EXPECT_FALSE(inst.Exists("DONNEES/journal.tmp"));
}

INSTANTIATE_TEST_SUITE_P(
    Cas, HistoryTrimTest,
    ::testing::Values(
        // 500,020 bytes: the cut at 50,020 falls inside the line of 50,000..50,099.
        CasTaille{"DansUneLigne", 0, 499'900, 50'100},
        // The CR of a line end lies exactly at 50,020: the file restarts after its LF.
        CasTaille{"CrALaCoupe", 22, 499'900, 50'022},
        // A line that begins exactly at 50,020 is dropped too.
        CasTaille{"DebutDeLigne", 20, 499'900, 50'120},
        // One byte past the limit: trimmed; the cut at 50,001 falls in the line of 50,000.
        CasTaille{"UnOctetDeTrop", 0, 499'881, 50'100},
        // Exactly 500,000 bytes after the write, or one less: kept whole.
        CasTaille{"ALaLimite", 0, 499'880, std::string::npos},
        CasTaille{"SousLaLimite", 0, 499'879, std::string::npos}),
    [](const auto& info) { return std::string(info.param.nom); });

TEST_F(HistoryTest, BareCrAtTheCutKeepsTheByteAfterIt) {
  // A CR without LF straddling the cut must not eat the first byte of what follows.
  std::string fixture = std::string(50'030, 'a') + "\rZsuite\r\n";
  fixture += Fixture(0, 499'900 - fixture.size());
  inst.WriteFile("DONNEES/historique.txt", fixture);
  EcritHistorique(std::string(91, 'N').c_str(), 'V', "", 0, "", "");
  const std::string contenu = Historique();
  EXPECT_EQ(contenu.substr(0, 9), "Zsuite\r\n" + fixture.substr(50'039, 1));
  EXPECT_EQ(contenu.size(), 499'900 + 120 - 50'031);
}

TEST_F(HistoryTest, FailedTrimLeavesTheHistoryForTheNextCall) {
  const std::string fixture = Fixture(0, 499'990);
  inst.WriteFile("DONNEES/historique.txt", fixture);
  fs::create_directory(inst.Data("journal.tmp"));  // the work file cannot be created
  EcritHistorique("un", 'V', "", 0, "", "");
  const std::string un = std::string(kDate) + "un\tV\t\t\t\t\t\r\n";
  EXPECT_TRUE(Historique() == fixture + un);

  fs::remove(inst.Data("journal.tmp"));
  EcritHistorique("deux", 'V', "", 0, "", "");
  const std::string deux = std::string(kDate) + "deux\tV\t\t\t\t\t\r\n";
  const std::string tout = fixture + un + deux;
  // The cut at length - 450,000 falls in a fixture line; the next line starts the file.
  const std::size_t coupe = tout.size() - 450'000;
  ASSERT_GT(fixture.size() + un.size(), 500'000u);
  EXPECT_TRUE(Historique() == tout.substr(tout.find("\r\n", coupe) + 2));
}

TEST_F(HistoryTest, MissingDataFolderLosesTheEventSilently) {
  fs::remove_all(inst.Data(""));
  EcritHistorique("Etat Cam\xE9ra", 'E', "", 1, "Cam", "");
  EXPECT_FALSE(inst.Exists("DONNEES"));
}

TEST_F(HistoryTest, LockHookBracketsTheWriteAndARefusalSkipsIt) {
  int verrous = 0, liberations = 0;
  std::int32_t resultat = -1;
  std::string vuSousVerrou;
  DefinitVerrouHistorique(
      [&] {
        ++verrous;
        return resultat;
      },
      [&] {
        ++liberations;
        vuSousVerrou = Historique();  // the line is written before the release
      });
  EcritHistorique("refus", 'V', "", 0, "", "");
  EXPECT_EQ(verrous, 1);
  EXPECT_EQ(liberations, 0);  // not taken: not released
  EXPECT_FALSE(inst.Exists("DONNEES/historique.txt"));

  resultat = 0;
  EcritHistorique("accord", 'V', "", 0, "", "");
  EXPECT_EQ(verrous, 2);
  EXPECT_EQ(liberations, 1);
  EXPECT_EQ(vuSousVerrou, std::string(kDate) + "accord\tV\t\t\t\t\t\r\n");

  // Empty functions give the default pair back.
  DefinitVerrouHistorique({}, {});
  EcritHistorique("defaut", 'E', "", 0, "", "");
  EXPECT_EQ(verrous, 2);
  EXPECT_NE(Historique().find("defaut\tE"), std::string::npos);
}

TEST_F(HistoryTest, ReplacingTheWholeHistoryTakesTheLock) {
  inst.WriteFile("DONNEES/historique.txt", "ancien\r\n");
  inst.WriteFile("DONNEES/recu.tmp", "telecharge\r\n");
  AttenteVerrouHistorique = 20;
  {
    plat::NamedMutex autre(kNomVerrouHistorique);
    ASSERT_EQ(autre.TryWait(), plat::WAIT_OBJECT_0);
    EXPECT_FALSE(RemplaceHistorique(inst.Data("recu.tmp")));
    EXPECT_EQ(Historique(), "ancien\r\n");
    autre.Release();
  }
  EXPECT_TRUE(RemplaceHistorique(inst.Data("recu.tmp")));
  EXPECT_EQ(Historique(), "telecharge\r\n");
  EXPECT_FALSE(inst.Exists("DONNEES/recu.tmp"));
  EXPECT_FALSE(RemplaceHistorique(inst.Data("absent.tmp")));  // nothing to move
  EXPECT_EQ(Historique(), "telecharge\r\n");
  plat::NamedMutex autre(kNomVerrouHistorique);
  EXPECT_EQ(autre.TryWait(), plat::WAIT_OBJECT_0);  // released after each call
  autre.Release();
}

// The default pair, the settings program's, takes the machine-wide lock that the viewer takes
// around the same file. Another holder of it (another object on the same name, as another
// program would have) makes the writer wait, then skip the event.
TEST_F(HistoryTest, DefaultPairTakesTheMachineWideNamedLock) {
  ASSERT_EQ(AttenteVerrouHistorique.load(), 2500u);
  ASSERT_EQ(VerrouHistorique(), 0);
  {
    plat::NamedMutex autre(kNomVerrouHistorique);
    EXPECT_EQ(autre.TryWait(), plat::WAIT_TIMEOUT);  // held by the default pair
  }
  LibereHistorique();

  AttenteVerrouHistorique = 30;
  plat::NamedMutex autre("JNL_ORVALEKP9");
  ASSERT_EQ(autre.TryWait(), plat::WAIT_OBJECT_0);
  EXPECT_EQ(VerrouHistorique(), -1);
  LibereHistorique();                               // nothing taken, nothing released
  EXPECT_EQ(autre.TryWait(), plat::WAIT_OBJECT_0);  // still ours (recursively)
  autre.Release();
  const auto avant = std::chrono::steady_clock::now();
  EcritHistorique("pendant", 'E', "", 1, "Cam", "");
  EXPECT_GE(std::chrono::steady_clock::now() - avant, std::chrono::milliseconds(30));
  EXPECT_FALSE(inst.Exists("DONNEES/historique.txt"));
  autre.Release();

  EcritHistorique("apres", 'E', "", 1, "Cam", "");
  EXPECT_EQ(Historique(), std::string(kDate) + "apres\tE\t\tC\tCam\t\t\r\n");
  EXPECT_EQ(autre.TryWait(), plat::WAIT_OBJECT_0);  // the writer released it
  autre.Release();
}

TEST_F(HistoryTest, NamedMutexHeldElsewhereTimesOutAndSkipsTheWrite) {
  plat::NamedMutex journal("JNL_ORVALEKP9");
  ASSERT_TRUE(journal.Valid());
  BrancheVerrouHistoriqueNomme(&journal, 0);

  std::promise<void> pris, relacher;
  std::thread detenteur([&] {
    ASSERT_TRUE(plat::WaitTaken(journal.Wait(1000)));
    pris.set_value();
    relacher.get_future().wait();
    journal.Release();
  });
  pris.get_future().wait();
  EcritHistorique("pendant", 'V', "", 0, "", "");
  EXPECT_FALSE(inst.Exists("DONNEES/historique.txt"));
  relacher.set_value();
  detenteur.join();

  EcritHistorique("apres", 'V', "", 0, "", "");
  EXPECT_EQ(Historique(), std::string(kDate) + "apres\tV\t\t\t\t\t\r\n");
  // The writer released it: another thread takes it at once.
  std::thread suivant([&] {
    EXPECT_EQ(journal.TryWait(), plat::WAIT_OBJECT_0);
    journal.Release();
  });
  suivant.join();
}

// Engine threads write from several threads while the settings program's lock takes nothing:
// the writes and the trims they trigger must still not lose or mix lines.
TEST_F(HistoryTest, ConcurrentWritersAcrossTrimsLoseNoLine) {
  inst.WriteFile("DONNEES/historique.txt", Fixture(0, 499'000));
  constexpr int kThreads = 4, kLignes = 60;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kLignes; ++i) {
        const std::string libelle = "fil " + std::to_string(t) + " evenement " + std::to_string(i);
        EcritHistorique(libelle.c_str(), 'E', "", 1, std::string(80, 'c').c_str(), "");
      }
    });
  }
  for (auto& th : threads) th.join();
  const std::string contenu = Historique();
  EXPECT_LE(contenu.size(), 500'000u + 430u);
  int nb = 0;
  for (std::size_t pos = 0; pos < contenu.size();) {
    const std::size_t fin = contenu.find("\r\n", pos);
    ASSERT_NE(fin, std::string::npos);
    const std::string ligne = contenu.substr(pos, fin - pos);
    if (ligne.rfind(kDate, 0) == 0) {
      ++nb;
      EXPECT_EQ(std::count(ligne.begin(), ligne.end(), '\t'), 7) << ligne;
    } else {
      EXPECT_EQ(ligne.size(), 98u);  // a whole fixture line
    }
    pos = fin + 2;
  }
  EXPECT_EQ(nb, kThreads * kLignes);
}

// Two programs append many lines to one history across many trims: this process with the
// settings program's default pair, a child process with its own pair on its own object of the
// named mutex, as the viewer plugs in its journal lock. Under the shared lock every line stays
// whole, and the lines that are kept are, for each writer, an unbroken run ending with its last
// line: none is lost in a trim running while the other one appends.
TEST_F(HistoryTest, TwoProcessesAppendingUnderTheLockLoseNoLine) {
  // Lines of 335 bytes: 4,000 of them, from 400,000 bytes, trim the file about thirty times.
  // The two writers meet after every round of 100 lines, so that they run side by side from
  // the first round to the last whatever the machine's load.
  constexpr int kTours = 20, kParTour = 100, kLignes = kTours * kParTour;
  const std::string utilisateur(100, 'u'), equipement(100, 'q'), detail(100, 'd');
  auto ecrit = [&](char qui, int versAutre, int depuisAutre) {
    for (int i = 0; i < kLignes; ++i) {
      char libelle[32];
      std::snprintf(libelle, sizeof libelle, "%c%04d", qui, i);
      EcritHistorique(libelle, 'E', utilisateur.c_str(), 1, equipement.c_str(), detail.c_str());
      if ((i + 1) % kParTour == 0) {
        char c = 'r';
        if (write(versAutre, &c, 1) != 1 || read(depuisAutre, &c, 1) != 1) return false;
      }
    }
    return true;
  };
  inst.WriteFile("DONNEES/historique.txt", Fixture(0, 400'000));

  int versEnfant[2], versParent[2];
  ASSERT_EQ(pipe(versEnfant), 0);
  ASSERT_EQ(pipe(versParent), 0);
  const pid_t enfant = fork();
  ASSERT_GE(enfant, 0);
  if (enfant == 0) {
    plat::NamedMutex journal(kNomVerrouHistorique);
    BrancheVerrouHistoriqueNomme(&journal, kAttenteVerrouHistorique);
    _exit(ecrit('B', versParent[1], versEnfant[0]) ? 0 : 2);
  }
  const bool fini = ecrit('A', versEnfant[1], versParent[0]);
  for (int fd : {versEnfant[0], versEnfant[1], versParent[0], versParent[1]}) close(fd);
  EXPECT_TRUE(fini);
  int statut = 0;
  ASSERT_EQ(waitpid(enfant, &statut, 0), enfant);
  ASSERT_TRUE(WIFEXITED(statut) && WEXITSTATUS(statut) == 0);

  const std::string contenu = Historique();
  EXPECT_LE(contenu.size(), 500'000u + 430u);
  EXPECT_FALSE(inst.Exists("DONNEES/journal.tmp"));
  const std::string suite = "\tE\t" + utilisateur + "\tC\t" + equipement + "\t" + detail + "\t";
  std::map<char, std::vector<int>> vus;
  std::size_t nbFixture = 0;
  for (std::size_t pos = 0; pos < contenu.size();) {
    const std::size_t fin = contenu.find("\r\n", pos);
    ASSERT_NE(fin, std::string::npos);
    const std::string ligne = contenu.substr(pos, fin - pos);
    pos = fin + 2;
    if (ligne.rfind(kDate, 0) != 0) {
      ASSERT_EQ(ligne.size(), 98u) << "not a whole line: " << ligne.substr(0, 60);
      ASSERT_TRUE(vus.empty()) << "fixture line after the new ones";
      ++nbFixture;
      continue;
    }
    const std::string libelle = ligne.substr(20, 5);
    ASSERT_EQ(ligne, std::string(kDate) + libelle + suite);
    vus[libelle[0]].push_back(std::stoi(libelle.substr(1)));
  }
  EXPECT_EQ(nbFixture, 0u);  // trimmed away long ago
  ASSERT_EQ(vus.size(), 2u);
  std::size_t total = 0;
  for (const auto& [qui, numeros] : vus) {
    ASSERT_FALSE(numeros.empty()) << qui;
    EXPECT_EQ(numeros.back(), kLignes - 1) << qui;
    for (std::size_t i = 1; i < numeros.size(); ++i) {
      ASSERT_EQ(numeros[i], numeros[i - 1] + 1) << qui << ": a line is missing";
    }
    total += numeros.size();
  }
  // The file restarts at the first line beginning in its last 450,000 bytes.
  const std::size_t longueurLigne = 20 + 5 + suite.size() + 2;
  EXPECT_GE(total * longueurLigne, 450'000u - longueurLigne);
}

}  // namespace
