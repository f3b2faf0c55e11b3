// Fixture of the detection page tests: a fresh installation, empty record tables with one
// recorder (id 1, simplified detection allowed), scripted message boxes and the preview
// slot's engine objects (acquisition, analysis and simplified analysis, none of them
// running), so that the pages' pushes into the preview can be read back.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPointer>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/forms/form.h"
#include "platform/text/format.h"
#include "suite/controls/panel.h"
#include "suite/folders.h"
#include "suite/records/camera.h"
#include "suite/records/recorder.h"
#include "suite/startup_load.h"
#include "settings/engine/engine_globals.h"
#include "settings/engine/th_ana_simplifiee.h"
#include "settings/engine/th_analyse.h"
#include "settings/engine/th_recup_video.h"
#include "tests/support/bytes.h"
#include "tests/support/installation.h"
#include "tests/support/scripted_boxes.h"

namespace detection_test {

inline void Libere() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The record as it lies in the record file.
inline std::string Octets(const TParamCamera& c) {
  return std::string(reinterpret_cast<const char*>(&c), sizeof c);
}

class DetectionPages : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(InitialiseRepertoires());
    std::memset(TableCameras.ParamCameras, 0, sizeof TableCameras.ParamCameras);
    std::memset(TableEnregistreurs.ParamEnregistreurs, 0,
                sizeof TableEnregistreurs.ParamEnregistreurs);
    TableCameras.NbCameras = 0;
    TableEnregistreurs.NbEnregistreurs = 1;
    TableEnregistreurs.ParamEnregistreurs[0].IdEnregistreur = 1;
    TableEnregistreurs.ParamEnregistreurs[0].NbVoies = 8;
    TableEnregistreurs.ParamEnregistreurs[0].DetectionSimplifiee = 1;
    ConfigModifiee = false;

    DelaisMoteur.DelaisRecupVideo.Raz = 0;
    TParamCamera zero{};
    TParamRecupVideo param;
    RemplitParamRecupVideo(zero, 0, param);
    acq = plat::NewThread<TH_RecupVideo>(true, 0, param);
    ThreadsMoteur.TabRecupVideo[0] = acq;
    ana = plat::NewThread<TH_analyse>(true, true, 0, 0, 0);
    ThreadsMoteur.TabAnalyse[0] = ana;
    simple = plat::NewThread<Th_ana_simplifiee>(true, 0, 0, true);
    ThreadsMoteur.TabAnaSimplifiee[0] = simple;
    IndiceApercu = 0;
  }

  void TearDown() override {
    if (page_ != nullptr) plat::DestroyForm(page_);
    Libere();
    IndiceApercu = -1;
    ThreadsMoteur.TabAnaSimplifiee[0] = nullptr;
    delete simple;
    ThreadsMoteur.TabAnalyse[0] = nullptr;
    delete ana;
    ThreadsMoteur.TabRecupVideo[0] = nullptr;
    delete acq;
    TableCameras.NbCameras = TableEnregistreurs.NbEnregistreurs = 0;
  }

  // A camera record as a new camera gets it (detection values of the store's new camera).
  TParamCamera& Camera(std::int32_t id, const std::string& libelle, std::int32_t codec = 0) {
    TParamCamera& c = TableCameras.ParamCameras[TableCameras.NbCameras++];
    std::memset(&c, 0, sizeof c);
    c.IdCamera = id;
    plat::text::CopyField(c.Libelle, libelle);
    c.Active = 1;
    c.Compression = codec;
    c.MvtSensibilite = 50;
    c.MvtSeuil = 25;
    c.ObjetSensibilite = c.ObjetDelaiApparition = c.ObjetDelaiDisparition = 1;
    c.SensInterditSensibilite = 1;
    c.SensInterditSeuil = 1;
    return c;
  }

  const TParamCamera& Record(std::int32_t id) const {
    return TableCameras.ParamCameras[IndexCamera(static_cast<std::uint32_t>(id))];
  }

  // Creates the page (shown in a panel of the page size when montre) and loads camera id.
  template <class T>
  T* Ouvre(std::int32_t id, bool montre = false) {
    if (page_ != nullptr) plat::DestroyForm(page_);
    Libere();
    T* page = plat::NewForm<T>(nullptr);
    page_ = page;
    page->IdCamera = id;
    if (montre) {
      panneau_ = std::make_unique<QWidget>();
      panneau_->resize(780, 540);
      page->setParent(panneau_.get(), Qt::Widget);
      panneau_->show();
      page->show();
      QApplication::processEvents();
    }
    EXPECT_TRUE(page->ChargeSaisie());
    return page;
  }

  std::string Boite(std::size_t n) const {
    return n < boxes.Shown().size() ? boxes.Shown()[n].text : "(none)";
  }
  std::string Titre(std::size_t n) const {
    return n < boxes.Shown().size() ? boxes.Shown()[n].caption : "(none)";
  }

  // Grabs the page to the PNG file KP_CAPTURE_DIR/<name> when that variable is set.
  static void Capture(QWidget* page, const char* nom) {
    if (const char* dossier = std::getenv("KP_CAPTURE_DIR")) {
      EXPECT_TRUE(page->grab().save(QString::fromLocal8Bit(dossier) + "/" + nom));
    }
  }

  testing_support::TempInstallation inst;
  testing_support::ScriptedBoxes boxes;
  TH_RecupVideo* acq = nullptr;
  TH_analyse* ana = nullptr;
  Th_ana_simplifiee* simple = nullptr;

 private:
  QPointer<plat::Form> page_;
  std::unique_ptr<QWidget> panneau_;
};

}  // namespace detection_test
