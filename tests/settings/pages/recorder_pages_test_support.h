// What the tests of the three recorder pages share: a fresh installation with empty record
// tables, one recorder record, cameras put on its channels, references to cameras in the
// other tables, and the record's bytes.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <cstring>
#include <string>

#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/folders.h"
#include "suite/records/alarm.h"
#include "suite/records/camera.h"
#include "suite/records/map.h"
#include "suite/records/monitoring.h"
#include "suite/records/recipient.h"
#include "suite/records/recorder.h"
#include "suite/records/till.h"
#include "suite/startup_load.h"
#include "settings/pages/recorder_pages_common.h"
#include "settings/window/language.h"
#include "tests/support/bytes.h"
#include "tests/support/installation.h"
#include "tests/support/scripted_boxes.h"

namespace recorder_pages_tests {

// Puts a small known installation into the global record tables before each case: one monitoring,
// one recorder at index 0 and nothing else in use. A case then adds cameras and references with
// the fixture's helpers, opens its pages and compares message boxes or raw record bytes. The
// tables are globals that outlive a case, so SetUp has to reset them each time. Posted deferred
// deletions are delivered by hand, because a case may end without returning to an event loop.
inline void Libere() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Copies the record's whole memory, zero bytes included, so a comparison also notices a change in
// a field the case does not name.
inline std::string Octets(const TParamEnregistreur& e) {
  return std::string(reinterpret_cast<const char*>(&e), sizeof e);
}

inline std::string Octets(const TParamCamera& c) {
  return std::string(reinterpret_cast<const char*>(&c), sizeof c);
}

// Puts hand-written bytes over the recorder record.
inline void EcritEnregistreur(const testing_support::Bytes& b) {
  // The size check must come first, since memcpy takes its length from b. A failure returns from
  // this helper only; the calling case goes on.
  ASSERT_EQ(b.size(), sizeof(TParamEnregistreur));
  std::memcpy(&TableEnregistreurs.ParamEnregistreurs[0], b.str().data(), b.size());
}

class PagesEnregistreur : public ::testing::Test {
 protected:
  void SetUp() override {
    // Members are built before SetUp, so the temporary installation already exists here. A fatal
    // failure in SetUp keeps the case's body from running.
    ASSERT_TRUE(InitialiseRepertoires());
    // No language file: the pages show their own French texts.
    for (std::string& t : Libelles) t.clear();
    for (std::string& t : Messages) t.clear();
    std::memset(TableCameras.ParamCameras, 0, sizeof TableCameras.ParamCameras);
    std::memset(TableEnregistreurs.ParamEnregistreurs, 0,
                sizeof TableEnregistreurs.ParamEnregistreurs);
    std::memset(TableMonitorings.ParamMonitorings, 0, sizeof TableMonitorings.ParamMonitorings);
    std::memset(TablePlans.ParamPlans, 0, sizeof TablePlans.ParamPlans);
    std::memset(TableCaisses.ParamCaisses, 0, sizeof TableCaisses.ParamCaisses);
    // For alarms, recipients, accesses and measures only the count is reset; their rows keep what
    // an earlier case left.
    TableCameras.NbCameras = TablePlans.NbPlans = TableCaisses.NbCaisses = TableAlarmes.NbAlarmes =
        TableDestinataires.NbDestinataires = TableAcces.NbAcces = TableMesures.NbMesures = 0;
    TableMonitorings.NbMonitorings = 1;
    TableMonitorings.ParamMonitorings[0].IdMonitoring = 1;
    TableEnregistreurs.NbEnregistreurs = 1;
    TParamEnregistreur& e = TableEnregistreurs.ParamEnregistreurs[0];
    e.IdEnregistreur = 1;
    plat::text::CopyField(e.Libelle, "Enregistreur");
    plat::text::CopyField(e.AdresseIp, "192.168.1.2");
    plat::text::CopyField(e.AlarmeGestionIp, "192.168.1.3");
    plat::text::CopyField(e.RepStockage, "c:\\stockage");
    e.NbVoies = 16;
    // The eleven ports all differ, so the starting record holds no clash between them.
    e.ServeurWebPort = 80;
    e.RedistVideoPort = 6000;
    e.EnvoiAlarmeMonitoringPort = 6001;
    e.AlarmeGestionPort = 6003;
    e.AlarmeNetIoPort = 70;
    e.AlarmeCameraPort = 7001;
    e.AlarmeConfigPort = 8000;
    e.PortCaissesLeo = 9000;
    e.PortCaissesOmc = 9002;
    e.PortAxc = 9001;
    e.PortMesure = 9003;
    e.JournalMaxKo = 500;
    e.DisqueMin = 10;
    e.JoursStockDefaut = 30;
    ConfigModifiee = false;
  }

  // Runs while services, inst and boxes still exist, so pages deleted here can still use them.
  void TearDown() override { Libere(); }

  // The dialogs the pages a case opens are made with (the program's, unless the case
  // replaces them before it opens the page).
  TServicesPagesEnregistreur services = ServicesPagesEnregistreurParDefaut();

  // A camera, on channel voie (from 1) when voie > 0.
  TParamCamera& Camera(std::uint32_t id, const std::string& libelle, int voie = 0,
                       std::uint8_t active = 1) {
    // The result refers to the table row itself, so a case goes on editing the record through it.
    TParamCamera& c = TableCameras.ParamCameras[TableCameras.NbCameras++];
    std::memset(&c, 0, sizeof c);
    c.IdCamera = id;
    plat::text::CopyField(c.Libelle, libelle);
    c.Active = active;
    plat::text::CopyField(c.AdresseIp, plat::text::Format("10.0.0.%u", id));
    plat::text::CopyField(c.RepStockage, "c:\\stockage\\" + plat::text::LowerCase(libelle));
    // A channel holds the camera's id, not its table index: voie 1 goes to Voies[0]. With voie 0
    // the camera stays off the recorder.
    if (voie > 0) TableEnregistreurs.ParamEnregistreurs[0].Voies[voie - 1] = id;
    return c;
  }

  // The camera shown in cell 0 of screen 1, on map 1 and in cash register 1.
  void Reference(std::uint32_t idCamera) {
    TParamMonitoring& m = TableMonitorings.ParamMonitorings[0];
    if (m.NbEcrans == 0) {
      m.NbEcrans = 1;
      m.Ecrans[0].IdEcran = 1;
      plat::text::CopyField(m.Ecrans[0].Libelle, "ECRAN 1");
    }
    // A second call replaces the camera in this cell, whereas the map and the cash register below
    // each gain another entry.
    m.Ecrans[0].Cellules[0].IdEnregistreur = 1;
    m.Ecrans[0].Cellules[0].IdCamera = idCamera;
    if (TablePlans.NbPlans == 0) {
      TablePlans.NbPlans = 1;
      TablePlans.ParamPlans[0].IdPlan = 1;
      plat::text::CopyField(TablePlans.ParamPlans[0].Libelle, "PLAN 1");
    }
    TParamPlan& p = TablePlans.ParamPlans[0];
    p.Cameras[p.NbCameras].IdCamera = idCamera;
    p.Cameras[p.NbCameras].X = 10;
    p.Cameras[p.NbCameras].Y = 20;
    ++p.NbCameras;
    if (TableCaisses.NbCaisses == 0) {
      TableCaisses.NbCaisses = 1;
      TableCaisses.ParamCaisses[0].IdCaisse = 1;
      plat::text::CopyField(TableCaisses.ParamCaisses[0].Libelle, "CAISSE 1");
    }
    TParamCaisse& k = TableCaisses.ParamCaisses[0];
    k.Cameras[k.NbCameras++] = idCamera;
  }

  // An index past the last box gives "(none)", so a missing box fails as a text mismatch instead
  // of reading out of bounds.
  std::string Boite(std::size_t n) const {
    return n < boxes.Shown().size() ? boxes.Shown()[n].text : "(none)";
  }
  std::string Titre(std::size_t n) const {
    return n < boxes.Shown().size() ? boxes.Shown()[n].caption : "(none)";
  }

  testing_support::TempInstallation inst;
  testing_support::ScriptedBoxes boxes;
};

}  // namespace recorder_pages_tests
