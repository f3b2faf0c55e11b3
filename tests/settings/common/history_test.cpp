#include "settings/common/history.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/locks/named_mutex.h"
#include "settings/common/folders.h"
#include "settings/common/rotating_log.h"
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
    RepDonnees = inst.Dir() + "DONNEES";
    HorlogeDesLogs = &HeureFixe;
  }
  void TearDown() override {
    DefinitVerrouHistorique({}, {});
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
      s += std::string(98, lettre) + "\r\n";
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
        // Exactly 500,000 bytes after the write: kept whole.
        CasTaille{"ALaLimite", 0, 499'880, std::string::npos}),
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

  // The settings program's own pair takes nothing and always succeeds.
  DefinitVerrouHistorique({}, {});
  EXPECT_EQ(VerrouHistorique(), 0);
  EcritHistorique("stub", 'E', "", 0, "", "");
  EXPECT_EQ(verrous, 2);
  EXPECT_NE(Historique().find("stub\tE"), std::string::npos);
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

}  // namespace
