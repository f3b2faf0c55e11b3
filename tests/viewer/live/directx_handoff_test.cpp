// The live decoding thread in the accelerated display mode: real streams fed through the
// channel's reception buffer as the transport thread does, cut and handed to a real display
// control (its renderer without a window), the graph changes done on the main thread by a
// stand-in of the tile routines that records them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QWidget>
#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "suite/rotating_log.h"
#include "tests/support/wait.h"
#include "tests/viewer/harnais_threads.h"
#include "tests/viewer/live/directx_fixture.h"
#include "tests/viewer/live/modules_muets.h"
#include "viewer/core/channel_set.h"
#include "viewer/core/locks.h"
#include "viewer/core/site_model.h"
#include "viewer/live/cpu_meter.h"
#include "viewer/live/liaison_directx.h"
#include "viewer/live/th_decode_client_dx.h"
#include "viewer/live/th_transport_client.h"

using dxtest::Octets;
using dxtest::Stats;
using testing_support::WaitWithEvents;

namespace {

constexpr int kVoie = 2;
constexpr int kTuile = 4;

std::mutex VerrouEnv;
EnvironnementDecodage Env;
EnvironnementDecodage LitEnv() {
  std::lock_guard g(VerrouEnv);
  return Env;
}

struct Changement {
  bool activer;
  int tuile;
  std::int32_t codec;
};
std::vector<Changement> Changements;  // main thread only

class RemiseDirectX : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(registre_.ok);
    ASSERT_EQ(getcwd(ancien_, sizeof ancien_), ancien_);
    ASSERT_EQ(chdir(inst_.Dir().c_str()), 0);
    ASSERT_TRUE(CreeVerrouGlobal());
    ASSERT_TRUE(CreeVerrouDirectX());
    ArretGeneral = 0;
    ChargeDirect.ChargeCpuProcessus = 0;
    LogActifRedirorurazur = true;
    {
      std::lock_guard g(VerrouEnv);
      Env = EnvironnementDecodage{};
      Env.ModeDirectX = true;
    }
    // Never started: its buffer.
    ThreadsDirect.ThTransport[kVoie] = new TH_TransportClient(
        true, kVoie, voies, [this] { return EnvironnementTransportParDefaut(h.Sites()); },
        h.Delais().DelaisTransportClient);
    Changements.clear();

    fenetre_.resize(400, 300);
    controle_ = new TQSDirectX2(&fenetre_, h.Delais());
    controle_->CreateGraph();
    zoom_ = new TQSDirectX2(&fenetre_, h.Delais());
    zoom_->CreateGraph();
    h.JeuTuiles().ControlesDirectX[kTuile] = controle_;
    // What the tile routines do, as far as the thread sees it.
    directX_.ReconnecteGraphe = [this](bool activer, int tuile, std::int32_t codec) {
      EXPECT_TRUE(plat::IsMainThread());
      Changements.push_back({activer, tuile, codec});
      if (activer) {
        controle_->Stop();
        ASSERT_TRUE(controle_->ConstruitGraph(CodecDirectX(codec)));
        controle_->Play();
        controle_->Tag = 1;
      } else {
        controle_->Clear();
        controle_->Stop();
        controle_->Tag = 0;
      }
    };
  }

  void TearDown() override {
    thread_.reset();
    delete ThreadsDirect.ThTransport[kVoie];
    ThreadsDirect.ThTransport[kVoie] = nullptr;
    LogActifRedirorurazur = false;
    FermeVerrous(voies);
    ASSERT_EQ(chdir(ancien_), 0);
  }

  void Demarre(std::int32_t codec) {
    ASSERT_EQ(voies.Verrou(kVoie), 0);
    voies[kVoie].CodecDirect = codec;
    voies[kVoie].DirectActif = 1;
    voies[kVoie].EmplacementAffichage = kTuile;
    voies.Libere(kVoie);
    DelaisDecodage d;
    d.Demarrage = d.AttenteDemarrage = d.Passe = d.Repos = 1;
    d.PremierPassage = 1;
    d.Destructeur = 0;
    TModulesDecodage modules = ModulesDecodageMuets();
    modules.Environnement = &LitEnv;
    thread_.reset(plat::NewThread<TH_DecodeClientDX>(false, kVoie, voies, h.JeuTuiles(),
                                                     ThreadsDirect, modules, directX_, d, remise_));
  }

  // As the transport thread appends; waits until the decoding thread took the bytes.
  bool Alimente(const std::uint8_t* p, std::size_t n) {
    TH_TransportClient* t = ThreadsDirect.ThTransport[kVoie];
    if (voies.Verrou(kVoie) != 0) return false;
    std::memcpy(t->TamponReception + t->RemplissageReception, p, n);
    t->RemplissageReception += static_cast<std::int32_t>(n);
    voies.Libere(kVoie);
    return WaitWithEvents([&] {
      if (voies.Verrou(kVoie) != 0) return false;
      const bool pris = t->RemplissageReception == 0;
      voies.Libere(kVoie);
      return pris;
    });
  }
  bool AlimenteParMorceaux(const Octets& flux) {
    const std::size_t morceaux[] = {1500, 333, 4096, 77, 12000};
    for (std::size_t pos = 0, k = 0; pos < flux.size(); ++k) {
      const std::size_t n = std::min(morceaux[k % 5], flux.size() - pos);
      if (!Alimente(flux.data() + pos, n)) return false;
      pos += n;
    }
    return true;
  }

  void Fixe(const std::function<void(TVoie&)>& f) {
    ASSERT_EQ(voies.Verrou(kVoie), 0);
    f(voies[kVoie]);
    voies.Libere(kVoie);
  }

  std::string Journal() { return inst_.ReadFile("DecodeClient" + std::to_string(kVoie) + ".log"); }

  Octets Flux(const std::string& nom, const std::vector<std::string>& options) {
    std::vector<std::string> tout = {"-frames:v", "25"};
    tout.insert(tout.end(), options.begin(), options.end());
    return dxtest::Flux(inst_, nom, "testsrc=size=320x240:rate=25", tout);
  }

  // The owners the thread and the display controls are handed: the test's own, never the
  // process's.
  testing_support::HarnaisThreads h;
  TJeuVoies& voies = h.Voies();
  testing_support::TempInstallation inst_;
  dxtest::Registre registre_{inst_};
  char ancien_[PATH_MAX] = {};
  QWidget fenetre_;
  TQSDirectX2* controle_ = nullptr;
  TQSDirectX2* zoom_ = nullptr;
  DelaisRemiseDirectX remise_ = [] {
    DelaisRemiseDirectX r;
    r.Defaut = 1;
    r.Activation = 1;
    r.Repos = 1;
    // Pictures handed over back to back: the push source must not lose or tear any.
    r.ApresH264 = 0;
    r.ApresMpeg4 = 0;
    return r;
  }();
  // The accelerated display's routines the thread is made with.
  TModulesDirectX directX_;
  std::unique_ptr<TH_DecodeClientDX> thread_;
};

// Every picture of the stream reaches the renderer whole, after the tile's graph was activated
// for the camera's codec; the channel goes idle and the graph goes back.
struct CasFlux {
  const char* nom;
  std::int32_t codec;
  std::vector<std::string> options;
};

class RemiseFlux : public RemiseDirectX, public ::testing::WithParamInterface<CasFlux> {};

TEST_P(RemiseFlux, HandsEveryPictureToTheTilesGraph) {
  if (std::string(dxtest::kFfmpeg).empty()) GTEST_SKIP() << "ffmpeg not found";
  const CasFlux& c = GetParam();
  // Every picture must come through: the push source's thread may be late on a loaded
  // machine, and the hand-off's give-up time is the back-stop of a stuck graph only.
  h.Delais().DelaisControleDirectX.Prise = testing_support::kLongWaitMs;
  const Octets flux = Flux(c.nom, c.options);
  ASSERT_FALSE(flux.empty());
  const auto images = dxtest::Images(flux, c.codec);
  ASSERT_EQ(images.size(), 25u);
  Demarre(c.codec);
  // The first bytes go to the activation, which starts again from fresh bytes: nothing of
  // them is left once the thread is connected (more bytes fed then would be shown after
  // it, at a pace a loaded machine does not promise).
  ASSERT_TRUE(Alimente(flux.data(), std::min<std::size_t>(1500, flux.size())));
  ASSERT_TRUE(WaitWithEvents([&] { return thread_->Connecte(); }));
  const std::uint64_t avant = Stats(*controle_).framesReceived;
  EXPECT_EQ(thread_->NbRemises(), 0);
  // The second time every picture must come through; a coded picture is cut once the next
  // one begins, so the first picture of the stream follows it.
  Octets encore = flux;
  if (c.codec != kCodecMjpeg) encore.insert(encore.end(), images[0].begin(), images[0].end());
  ASSERT_TRUE(AlimenteParMorceaux(encore));
  EXPECT_TRUE(WaitWithEvents([&] { return Stats(*controle_).framesReceived >= avant + 25; }))
      << Stats(*controle_).framesReceived - avant << " of 25";
  testing_support::RunEventsFor(std::chrono::milliseconds(200));
  EXPECT_EQ(Stats(*controle_).framesReceived, avant + 25);

  ASSERT_FALSE(Changements.empty());
  EXPECT_TRUE(Changements[0].activer);
  EXPECT_EQ(Changements[0].tuile, kTuile);
  EXPECT_EQ(Changements[0].codec, c.codec);
  EXPECT_EQ(Stats(*controle_).width, 320);
  EXPECT_EQ(Stats(*controle_).height, 240);
  EXPECT_GE(std::atomic_ref<std::int32_t>(voies[kVoie].NbImagesMesure).load(), 25);
  EXPECT_NE(Journal().find("DX : CONNEXION"), std::string::npos);

  Fixe([](TVoie& v) { v.DirectActif = 0; });
  ASSERT_TRUE(WaitWithEvents([&] { return !thread_->Connecte(); }));
  EXPECT_FALSE(Changements.back().activer);
  EXPECT_TRUE(WaitWithEvents(
      [&] { return Journal().find("DX : D\xE9" "connexion") != std::string::npos; }));
}

INSTANTIATE_TEST_SUITE_P(
    Codecs, RemiseFlux,
    ::testing::Values(
        CasFlux{"H264", kCodecH264,
                {"-pix_fmt", "yuv420p", "-c:v", "libx264", "-g", "25", "-bf", "0", "-bsf:v",
                 "filter_units=remove_types=6", "-f", "h264"}},
        CasFlux{"MPEG4", kCodecMpeg4,
                {"-c:v", "mpeg4", "-q:v", "4", "-g", "25", "-bf", "0", "-f", "m4v"}},
        CasFlux{"MJPEG", kCodecMjpeg, {"-c:v", "mjpeg", "-q:v", "5", "-f", "mjpeg"}}),
    [](const auto& i) { return std::string(i.param.nom); });

// A fault without data takes the tile's graph down; eleven passes with data clear the fault
// and the graph comes back.
TEST_F(RemiseDirectX, AFaultDeactivatesTheGraphUntilElevenPassesWithData) {
  if (std::string(dxtest::kFfmpeg).empty()) GTEST_SKIP() << "ffmpeg not found";
  const Octets flux = Flux("f.mjpeg", {"-c:v", "mjpeg", "-q:v", "5", "-f", "mjpeg"});
  ASSERT_FALSE(flux.empty());
  Demarre(kCodecMjpeg);
  // The activation starts from fresh bytes: the pictures come after it.
  ASSERT_TRUE(Alimente(flux.data(), flux.size()));
  ASSERT_TRUE(WaitWithEvents([&] { return thread_->Connecte(); }));
  ASSERT_TRUE(Alimente(flux.data(), flux.size()));
  ASSERT_TRUE(WaitWithEvents([&] { return Stats(*controle_).framesReceived >= 5; }));
  ASSERT_EQ(Changements.size(), 1u);

  // The camera fails with part of a picture left (a motion-JPEG buffer of 1,000 bytes or
  // fewer is not cut): the thread holds bytes and gets no more.
  ASSERT_TRUE(Alimente(flux.data(), 800));
  Fixe([](TVoie& v) { v.Defaut = 1; });
  ASSERT_TRUE(WaitWithEvents([&] { return Changements.size() >= 2; }));
  EXPECT_FALSE(Changements[1].activer);
  // The thread writes its line once the main thread has taken the graph down.
  EXPECT_TRUE(WaitWithEvents(
      [&] { return Journal().find("DX : D\xE9" "connexion (d\xE9" "faut)") != std::string::npos; }));
  EXPECT_EQ(controle_->Tag.load(), 0);

  // Ten passes with data leave the fault; the eleventh clears it and the graph comes back.
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(Alimente(flux.data(), 100));
  EXPECT_EQ(Changements.size(), 2u);
  ASSERT_EQ(voies.Verrou(kVoie), 0);
  EXPECT_EQ(voies[kVoie].Defaut, 1);
  voies.Libere(kVoie);
  ASSERT_TRUE(Alimente(flux.data(), 100));
  ASSERT_TRUE(Alimente(flux.data(), flux.size()));
  ASSERT_TRUE(WaitWithEvents([&] { return Changements.size() >= 3; })) << Journal();
  EXPECT_TRUE(Changements[2].activer);
  ASSERT_EQ(voies.Verrou(kVoie), 0);
  EXPECT_EQ(voies[kVoie].Defaut, 0);
  voies.Libere(kVoie);
}

// The zoom window that starts following the tile gets the pictures from the next key
// picture on.
TEST_F(RemiseDirectX, TheZoomWindowGetsThePicturesFromTheNextKeyPicture) {
  if (std::string(dxtest::kFfmpeg).empty()) GTEST_SKIP() << "ffmpeg not found";
  // Without the encoder's information unit: every piece the thread cuts is a picture.
  const Octets flux = Flux("z.264", {"-pix_fmt", "yuv420p", "-c:v", "libx264", "-g", "5", "-bf",
                                     "0", "-bsf:v", "filter_units=remove_types=6", "-f", "h264"});
  ASSERT_FALSE(flux.empty());
  ASSERT_TRUE(zoom_->ConstruitGraph(kCodecDXH264));
  zoom_->Play();
  h.JeuTuiles().ControleZoomDirectX = zoom_;
  std::atomic<bool> suit{true};
  directX_.ZoomVisible = [&] { return suit.load(); };
  directX_.DerniereSourisTuile = [] { return kVoie + 1; };
  Demarre(kCodecH264);
  ASSERT_TRUE(AlimenteParMorceaux(flux));
  ASSERT_TRUE(AlimenteParMorceaux(flux));
  ASSERT_TRUE(WaitWithEvents([&] { return thread_->NbRemisesZoom() >= 10; }))
      << thread_->NbRemises() << " / " << thread_->NbRemisesZoom() << " " << Journal();
  // Nothing the zoom window's decoder could not start on: every picture it got was decoded.
  EXPECT_TRUE(WaitWithEvents([&] {
    return Stats(*zoom_).framesReceived >= static_cast<std::uint64_t>(thread_->NbRemisesZoom());
  }));
  EXPECT_GT(thread_->NbRemises(), thread_->NbRemisesZoom());
}

}  // namespace
