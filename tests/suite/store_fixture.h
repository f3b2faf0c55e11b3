// Shared fixture of the store tests: a fresh installation whose data and backup folders are
// RepDonnees and RepBackupImages, every record table emptied, the journal memo collecting
// the bare journal texts, and the message boxes answered by script.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/forms/memo.h"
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
#include "suite/store.h"
#include "suite/traces.h"
#include "tests/suite/records/fresh_tables.h"
#include "tests/support/bytes.h"
#include "tests/support/installation.h"
#include "tests/support/scripted_boxes.h"

namespace store_test {

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Dossiers = TDossiers{};
    Dossiers.RepDonnees = inst_.Dir() + "DONNEES";
    Dossiers.RepBackupImages = inst_.Dir() + "DONNEES.TMP";
    ModeDebugZorovidi = true;
    TailleMaxJournal = 1000;
    ConfigModifiee = false;
    AttenteFichierGeneralMs = 0;
    Dossiers.MotDePasseCameraDefaut = "kvmz";
    Dossiers.MotDePasseUtilisateurDefaut = "kvmz";
    Dossiers.AdresseIpPoste = "192.168.1.20";
    RemetTablesANeuf();
    PtrMemoJournal = &journal_;
  }
  void TearDown() override {
    PtrMemoJournal = nullptr;
    AvantRemplacementFichier = nullptr;
    EXPECT_EQ(boxes_.PendingAnswers(), 0u) << "an expected box was not shown";
  }

  void Ecrit(const std::string& relatif, const std::string& octets) {
    std::filesystem::create_directories(std::filesystem::path(inst_.Path(relatif)).parent_path());
    inst_.WriteFile(relatif, octets);
  }
  std::string Lit(const std::string& relatif) { return inst_.ReadFile(relatif); }
  bool Existe(const std::string& relatif) { return inst_.Exists(relatif); }

  // The bare texts written to the journal since the start of the test.
  const std::vector<std::string>& Journal() const { return journal_.Lines(); }
  // Lines of the debug trace, without their date-time.
  std::vector<std::string> Trace() {
    std::vector<std::string> lignes;
    const std::string contenu = Lit("Zorovidi.txt");
    std::size_t debut = 0;
    for (std::size_t fin; (fin = contenu.find("\r\n", debut)) != std::string::npos;
         debut = fin + 2) {
      const std::string ligne = contenu.substr(debut, fin - debut);
      // "dd/mm/yyyy hh:nn:ss text"
      lignes.push_back(ligne.size() > 20 ? ligne.substr(20) : ligne);
    }
    return lignes;
  }

  void AttendBoite(std::size_t rang, const std::string& texte, const std::string& titre) {
    ASSERT_LT(rang, boxes_.Shown().size());
    const auto& boite = boxes_.Shown()[rang];
    EXPECT_EQ(boite.text, texte);
    EXPECT_EQ(boite.caption, titre);
    EXPECT_EQ(boite.flags, 0u);
  }

  testing_support::TempInstallation inst_;
  testing_support::ScriptedBoxes boxes_;
  plat::Memo journal_;
};

// A camera record of the table: id, label, storage folder and a few exported fields.
inline void Camera(int index, std::int32_t id, const char* libelle) {
  TParamCamera& c = TableCameras.ParamCameras[index];
  c.IdCamera = id;
  plat::text::CopyField(c.Libelle, libelle);
  plat::text::CopyField(c.RepStockage, std::string("c:\\stockage\\") + libelle);
  if (TableCameras.NbCameras <= index) TableCameras.NbCameras = index + 1;
}

}  // namespace store_test
