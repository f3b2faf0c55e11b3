// Shared fixture of the record-table tests: a fresh installation whose data folder is
// RepDonnees, every record table empty as at the program's start (the tests share one
// process), the default passwords of the INI file, and the capture of the reports (the
// debug trace holds "<date-time> <text>(<caption>)" for each, the journal "<date-time> <text>").
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/text/format.h"
#include "suite/folders.h"
#include "suite/records/alarm.h"
#include "suite/records/camera.h"
#include "suite/records/device.h"
#include "suite/records/holiday.h"
#include "suite/records/map.h"
#include "suite/records/monitoring.h"
#include "suite/records/recipient.h"
#include "suite/records/record_file.h"
#include "suite/records/recorder.h"
#include "suite/records/telecommande.h"
#include "suite/records/till.h"
#include "suite/records/transmitter.h"
#include "suite/records/user.h"
#include "suite/traces.h"
#include "tests/suite/records/fresh_tables.h"
#include "tests/support/bytes.h"
#include "tests/support/installation.h"
#include "tests/support/scripted_boxes.h"

namespace records_test {

using Rapports = std::vector<std::pair<std::string, std::string>>;  // text, caption

class RecordsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RemetTablesANeuf();
    Dossiers = TDossiers{};
    Dossiers.RepDonnees = inst_.Dir() + "DONNEES";
    Dossiers.MotDePasseCameraDefaut = "kvmz";
    Dossiers.MotDePasseUtilisateurDefaut = "kvmz";
    Dossiers.AdresseIpPoste = "192.168.1.20";
    ModeDebugZorovidi = true;
    ConfigModifiee = false;
    ouverture_ = OuvertureFichierEnregistrements;
  }
  void TearDown() override {
    OuvertureFichierEnregistrements = ouverture_;
    AvantRemplacementFichier = nullptr;
    EXPECT_TRUE(boxes_.Shown().empty()) << "a loader or saver showed a box";
  }

  void Ecrit(const std::string& nom, const std::string& octets) {
    inst_.WriteFile("DONNEES/" + nom, octets);
  }
  std::string Lit(const std::string& nom) { return inst_.ReadFile("DONNEES/" + nom); }
  bool Existe(const std::string& nom) { return inst_.Exists("DONNEES/" + nom); }

  static std::vector<std::string> Lignes(const std::string& contenu) {
    std::vector<std::string> lignes;
    std::size_t debut = 0;
    for (std::size_t fin; (fin = contenu.find("\r\n", debut)) != std::string::npos;
         debut = fin + 2) {
      lignes.push_back(contenu.substr(debut, fin - debut));
    }
    return lignes;
  }
  static bool FinitPar(const std::string& s, const std::string& fin) {
    return s.size() >= fin.size() && s.compare(s.size() - fin.size(), fin.size(), fin) == 0;
  }

  // Every report since the start of the test, in order, with exact texts and captions; each
  // also reached the journal (the silent path, never a box).
  void AttendRapports(const Rapports& attendus) {
    const auto trace = Lignes(inst_.ReadFile("Zorovidi.txt"));
    const auto journal = Lignes(inst_.ReadFile("Zorovidi.log"));
    ASSERT_EQ(trace.size(), attendus.size()) << inst_.ReadFile("Zorovidi.txt");
    ASSERT_EQ(journal.size(), attendus.size()) << inst_.ReadFile("Zorovidi.log");
    for (std::size_t i = 0; i < attendus.size(); ++i) {
      const auto& [texte, titre] = attendus[i];
      EXPECT_TRUE(FinitPar(trace[i], " " + texte + "(" + titre + ")"))
          << "report " << i << ": " << trace[i];
      EXPECT_TRUE(FinitPar(journal[i], " " + texte)) << "journal " << i << ": " << journal[i];
    }
  }
  void AttendAucunRapport() { AttendRapports({}); }

  testing_support::TempInstallation inst_;
  testing_support::ScriptedBoxes boxes_;
  int (*ouverture_)(const char*, int, mode_t) = nullptr;
};

// A packed field by value (gtest binds its arguments to references, which a packed field
// may not give).
template <typename T>
T Val(T valeur) {
  return valeur;
}

// The bytes of a record in memory, to check it at the offsets of the file layout.
template <typename T>
std::string Octets(const T& record) {
  return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

inline std::string Repete(const std::string& bloc, int fois) {
  std::string s;
  for (int i = 0; i < fois; ++i) s += bloc;
  return s;
}

}  // namespace records_test

namespace records_test {

// A camera record as a file holds it, every value in range (the repair changes nothing), and
// recognisable bytes in the areas no program reads.
inline testing_support::Bytes CameraOctets(std::int32_t id, const std::string& libelle) {
  testing_support::Bytes b(15928);
  b.Fill(0, 4, '\x5A')
      .I32(4, id)
      .Text(8, libelle)
      .Fill(29, 10, '\x11')
      .U8(39, 1)
      .I32(40, 3)
      .I32(48, 2)
      .Text(52, "10.0.0.5")
      .Text(92, "root")
      .Text(113, "secret")
      .I32(134, 8080)
      .I32(138, 554)
      .I32(144, 2)
      .I32(148, 10)
      .I32(152, 30)
      .Text(156, "c:\\stockage\\" + libelle)
      .Fill(414, 101, '\x22')
      .I32(516, 5)
      .I32(520, 1)
      .I32(524, 1)
      .Fill(528, 100, '\x33')
      .I32(629, 4)
      .I32(633, 10)
      .Fill(637, 100, '\x44')
      .U8(801 + 96, 17)
      .Fill(5505, 4032, '\x55')
      .I32(9538, 50)
      .I32(10204, 25)
      .Fill(10208, 96, '\x66')
      .I32(10305, 1)
      .I32(10425, 1)
      .Fill(10429, 96, '\x77')
      .U8(10570, 1)
      .U8(10571, 1)
      .Fill(10572, 100, '\x88')
      .Fill(10703, 225, '\x99')
      .U8(10928, 1)
      .I32(11269, 20)
      .I32(11279, 10000)
      .Fill(11304, 59, '\xAA')
      .I32(11363, 22136)
      .I32(11367, 7)
      .Fill(11375, 4553, '\xBB');
  return b;
}

// A recorder record with every value in range and patterns in its reserved and unread areas.
inline testing_support::Bytes EnregistreurOctets() {
  testing_support::Bytes b(7815);
  b.Fill(0, 4, '\x5A')
      .U32(4, 1)
      .Text(8, "10.0.0.1")
      .Text(48, "ENR NORD")
      .I32(79, 16)
      .U32(83, 12)
      .U32(83 + 4 * 2, 15)
      .Fill(483, 2000, '\x11')
      .Text(2483, "d:\\enr")
      .I32(2739, 15)
      .I32(2743, 8080)
      .I32(2747, 6100)
      .I32(2751, 6001)
      .Text(2755, "10.0.0.2")
      .I32(2795, 6003)
      .I32(2799, 70)
      .I32(2803, 7001)
      .I32(2807, 8000)
      .I32(2811, 90)
      .I32(2815, 9000)
      .I32(2819, 14)
      .I32(2823, 1000)
      .I32(2828, 9001)
      .I32(2833, 9002)
      .I32(3094, 800)
      .U8(3098, 1)
      .I32(3100, 9003)
      .Text(3109, "\\\\serveur\\partage\\cameras.csv")
      .Fill(3310, 22, '\x22')
      .F64(3333, 45000.0)
      .F64(3341, 45010.5)
      .U8(3350, 1)
      .Text(3352, "9.1.4")
      .Fill(3575, 4240, '\x33');
  return b;
}

}  // namespace records_test
