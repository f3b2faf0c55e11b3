// Live pictures in the main window's mosaic: a simulated recorder on 127.0.0.1 serves
// MPEG-4 and motion-JPEG streams encoded by the ffmpeg command line; the channels are bound by
// the mosaic from a screen, and the transport, decoding and display threads made by the
// viewer's own factories carry the pictures into the tiles. The window is grabbed and checked
// pixel by pixel; with KP_TILES_GRAB_DIR set the grabs are saved there as PNG files.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLayout>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/text/format.h"
#include "suite/controls/panel.h"
#include "tests/peers/recorder/recorder_peer.h"
#include "tests/support/ffmpeg_streams.h"
#include "tests/support/installation.h"
#include "tests/viewer/live/tiles_fixture.h"
#include "viewer/app/directx/affichage_directx.h"
#include "viewer/app/fenetre/display_settings.h"
#include "viewer/app/fenetre/lecteur_principale.h"
#include "viewer/app/session/viewer_modes.h"
#include "viewer/app/demarrage/viewer_start.h"
#include "viewer/core/channel_set.h"
#include "viewer/core/locks.h"
#include "viewer/core/site_construction.h"
#include "viewer/core/site_model.h"
#include "viewer/live/mosaic.h"
#include "viewer/live/th_affichage.h"
#include "viewer/live/th_decode_client.h"
#include "viewer/live/th_decode_client_dx.h"
#include "viewer/live/th_transport_client.h"
#include "viewer/live/tile_picture.h"

namespace {

#ifdef KP_FFMPEG
constexpr const char* kFfmpeg = KP_FFMPEG;
#else
constexpr const char* kFfmpeg = "";
#endif

using tiles_test::Attend;

EnvironnementDecodage EnvDecodage() {
  EnvironnementDecodage e;
  e.DemarrageTermine = true;
  e.ModeLive = true;
  return e;
}

struct Flux {
  std::string source;
  std::int32_t codec;
};

class FenetreLive : public ::testing::Test {
 protected:
  FenetreLive() : inst_(Options()) {}
  static testing_support::TempInstallation::Options Options() {
    testing_support::TempInstallation::Options o;
    o.programName = "Redirorurazur";
    return o;
  }

  void SetUp() override {
    if (std::string(kFfmpeg).empty()) GTEST_SKIP() << "ffmpeg not found";
    ConstruitRepertoiresViewer();
    for (int v = 0; v < kNbVoies; ++v) ASSERT_TRUE(JeuVoies.CreeVerrou(v));
    ASSERT_TRUE(CreeVerrouGlobal());
    JeuVoies.InitialiseVoies();
    ModeleSites.Vide();
    ArretGeneral = 0;
    // As after a start-up: a session is open, so the tiles' clean-up after the layout change
    // (whenever a loaded machine lets its timer fire) keeps their cameras.
    ModeleSites.ConnexionAnonyme = 1;
    Etat.ModeLive = 1;
    EtatIncrustations.ModeDirectX = 0;
    Etat.ModeADSL = 0;
    InstalleFabriquesViewer();
    CopieTexte(ModeleSites.AdresseEnregistreur, "127.0.0.1");
    Modes.PortVideo = peer_.Port();
    DelaisViewer.DelaisMosaiqueViewer = DelaisMosaique{0, 0, 0, 0, 0, 0, 0};
    DelaisViewer.DelaisTransportClient.Demarrage = 0;
    DelaisViewer.DelaisTransportClient.AvantBoucle = 0;
    DelaisViewer.DelaisTransportClient.NouvelleCamera = 5;
    DelaisViewer.DelaisTransportClient.AttenteDonnees = 5;
    DelaisViewer.DelaisDecodageClient.Demarrage = 0;
    DelaisViewer.DelaisDecodageClient.PremierPassage = 20;
    DelaisViewer.DelaisDecodageClient.AffichageApresCle = 0;
    DelaisViewer.DelaisAffichageVisu.Demarrage = 0;
    peer_.SetHandler("XNC", [this](peers::RecorderConnection& c, const std::string& requete) {
      Sert(c, requete);
    });
    fenetre_ = new TLecteurPrincipale(nullptr, nullptr, modules_, ProprietairesDuProcessus());
    // Shown (the titles are written on visible tiles only), but not on the offscreen
    // screen, which is smaller than a desktop and would clamp the window.
    fenetre_->setAttribute(Qt::WA_DontShowOnScreen);
    fenetre_->MontrePartie(TPartieVue::CommandesMagneto, false);
    fenetre_->show();
  }

  void TearDown() override {
    if (VerrouGlobal() == 0) {
      ArretGeneral = 1;
      LibereGlobal();
    }
    // Last made, first gone: a decoding thread reads its transport thread's buffer until it
    // ends, so it goes before the transport thread does.
    for (auto it = threads_.rbegin(); it != threads_.rend(); ++it) {
      const auto& [type, voie] = *it;
      if (plat::Thread* t = ThreadCree(type, voie)) {
        if (FabriqueThreadViewer(type).Oublie) FabriqueThreadViewer(type).Oublie(voie);
        delete t;
      }
    }
    threads_.clear();
    delete fenetre_;
    fenetre_ = nullptr;
    FermeVerrous(JeuVoies);
    ModeleSites.ConnexionAnonyme = 0;
  }

  plat::Thread* ThreadCree(TThreadViewer type, int voie) {
    switch (type) {
      case TThreadViewer::TransportClient:
        return ThreadsDirect.ThTransport[voie];
      case TThreadViewer::DecodeClient:
        return ThreadsDirect.ThDecode[voie];
      default:
        return ThreadsDirect.ThVisu[voie];
    }
  }

  // Serves the stream of the camera named in "XNC;name;" over and over until the viewer
  // closes.
  void Sert(peers::RecorderConnection& c, const std::string& requete) {
    const std::size_t a = requete.find(';') + 1;
    const std::string nom = requete.substr(a, requete.find(';', a) - a);
    const auto it = octets_.find(nom);
    if (it == octets_.end()) return;
    const std::string& flux = it->second;
    while (!c.Stopping()) {
      for (std::size_t i = 0; i < flux.size(); i += 16'384) {
        if (!c.Send(flux.substr(i, 16'384))) return;
        c.Pause(8);
        if (c.Stopping()) return;
      }
    }
  }

  std::string Encode(const Flux& f) {
    const std::string cle = f.source + std::to_string(f.codec);
    auto it = encodes_.find(cle);
    if (it != encodes_.end()) return it->second;
    const std::vector<std::string> options =
        f.codec == kCodecMjpeg
            ? std::vector<std::string>{"-t", "2", "-c:v", "mjpeg", "-q:v", "4", "-f", "mjpeg"}
            : std::vector<std::string>{"-t", "2",  "-c:v", "mpeg4", "-q:v", "3",
                                       "-g", "12", "-bf",  "0",     "-f",   "m4v"};
    const auto o = testing_support::FfmpegStream(
        kFfmpeg, inst_.Dir(), "flux" + std::to_string(encodes_.size()), f.source, options);
    return encodes_[cle] = std::string(o.begin(), o.end());
  }

  // Cameras CAM01.. with their streams, a screen naming them, the layout applied from it and
  // the channels' threads started.
  bool Lance(std::int32_t code, const std::vector<Flux>& flux) {
    for (std::size_t i = 0; i < flux.size(); ++i) {
      const std::string nom = plat::text::Format("CAM%02d", static_cast<int>(i + 1));
      const std::string o = Encode(flux[i]);
      if (o.empty()) return false;
      octets_[nom] = o;
      TCameraSite* c = ModeleSites.NouvelleCameraSite();
      c->IdCamera = 100 + static_cast<int>(i);
      CopieTexte(c->Nom, nom);
      CopieTexte(c->Hote, "127.0.0.1");
      c->Port = peer_.Port();
      c->VoieEnregistreur = static_cast<int>(i) + 1;
      c->CodecDirect = flux[i].codec;
      c->PtzAutorise = i % 3 == 0;
      ReglagesAffichage.CamerasTuilesSauvees[i] = c->IdCamera;
    }
    fenetre_->setWindowState(Qt::WindowNoState);
    fenetre_->resize(1280, 800);
    fenetre_->layout()->activate();
    plat::TSequences::Fenetre().Lance(AppliqueMosaique(code, true));
    // The layout asked for a maximised window: put it back at a desktop size.
    fenetre_->setWindowState(Qt::WindowNoState);
    fenetre_->resize(1280, 800);
    fenetre_->layout()->activate();
    QCoreApplication::processEvents();
    PlaceTuiles();
    // The tiles already hold their logo and connection pictures: the streams' pictures come
    // on top of those.
    for (int t = 0; t < kNbTuilesMax; ++t) chargementsAvant_[t] = ImageTuile(t)->NbChargements();
    // The program's decoding threads, as if the start-up were over, on the window's owners.
    TModulesDecodage decodage = ModulesDecodageViewer();
    decodage.Environnement = EnvDecodage;
    const TProprietaires& p = fenetre_->Proprietaires();
    for (int v = 0; v < static_cast<int>(flux.size()); ++v) {
      for (TThreadViewer type :
           {TThreadViewer::TransportClient, TThreadViewer::DecodeClient, TThreadViewer::VisuAff}) {
        if (type == TThreadViewer::DecodeClient) {
          ThreadsDirect.ThDecode[v] = plat::NewThread<TH_DecodeClientDX>(
              false, v, p.Voies, p.JeuTuiles, ThreadsDirect, decodage,
              ModulesDirectXViewer(p.JeuTuiles), p.Delais.DelaisDecodageClient,
              p.Delais.DelaisRemiseDX);
        } else if (FabriqueThreadViewer(type).Cree(false, v) == nullptr) {
          return false;
        }
        threads_.emplace_back(type, v);
      }
    }
    return true;
  }

  bool ImagesDansToutesLesTuiles(int n, int nombre) {
    return Attend(
        [&] {
          for (int t = 0; t < n; ++t)
            if (ImageTuile(t)->NbChargements() - chargementsAvant_[t] < nombre) return false;
          return true;
        },
        30'000);
  }

  QImage Capture(const char* nom) {
    QCoreApplication::processEvents();
    const QImage image = fenetre_->grab().toImage();
    if (const char* dossier = std::getenv("KP_TILES_GRAB_DIR")) {
      image.save(QString::fromLocal8Bit(dossier) + "/" + nom);
    }
    return image;
  }

  // The colour at the middle of a tile's picture, read from the window's grab.
  QColor MilieuTuile(const QImage& capture, int t) {
    TImageTuile* image = ImageTuile(t);
    return capture.pixelColor(image->mapTo(fenetre_, image->rect().center()));
  }

  testing_support::TempInstallation inst_;
  peers::RecorderPeer peer_;
  // The program's own modules; the window keeps a reference.
  TModulesFenetrePrincipale modules_ = ModulesFenetreViewer();
  TLecteurPrincipale* fenetre_ = nullptr;
  int chargementsAvant_[kNbTuilesMax] = {};
  std::map<std::string, std::string> octets_, encodes_;
  std::vector<std::pair<TThreadViewer, int>> threads_;
};

void ProcheDe(const QColor& c, int r, int g, int b) {
  EXPECT_NEAR(c.red(), r, 24);
  EXPECT_NEAR(c.green(), g, 24);
  EXPECT_NEAR(c.blue(), b, 24);
}

const char* kBarres = "smptebars=size=320x240:rate=25";
const char* kMire = "testsrc=size=320x240:rate=25";
const char* kMire2 = "testsrc2=size=320x240:rate=25";
const char* kBleu = "color=c=0x2060C0:size=320x240:rate=25";
const char* kOrange = "color=c=0xE08020:size=320x240:rate=25";

TEST_F(FenetreLive, FourTilesShowMpeg4AndMotionJpegPictures) {
  ASSERT_TRUE(Lance(2, {{kBleu, kCodecMpeg4},
                        {kOrange, kCodecMjpeg},
                        {kMire, kCodecMpeg4},
                        {kBarres, kCodecMjpeg}}));
  ASSERT_TRUE(ImagesDansToutesLesTuiles(4, 3));
  const QImage capture = Capture("mosaic-4.png");
  ASSERT_EQ(capture.size(), QSize(1280, 800));
  // The MPEG-4 picture went through the display thread, the motion-JPEG one through the
  // decoding thread's own route: both reached their tile.
  ProcheDe(MilieuTuile(capture, 0), 0x20, 0x60, 0xC0);
  ProcheDe(MilieuTuile(capture, 1), 0xE0, 0x80, 0x20);
  EXPECT_GT(ThreadsDirect.ThVisu[0]->NbAffichees(), 0);
  EXPECT_EQ(ThreadsDirect.ThVisu[1]->NbAffichees(), 0);
  // Titles carry the camera names; the tiles beyond the layout stay hidden.
  EXPECT_EQ(TitreTuile(2)->text(), QStringLiteral("CAM03"));
  EXPECT_TRUE(PanelTuile(4)->isHidden());
  // The four requests the recorder saw.
  for (int i = 1; i <= 4; ++i) {
    const std::string r = plat::text::Format("XNC;CAM%02d;", i);
    EXPECT_TRUE(peer_.WaitForRequest([&](const std::string& q) { return q == r; }, 30'000)) << r;
  }
}

TEST_F(FenetreLive, SixteenTilesAllReceivePictures) {
  std::vector<Flux> flux;
  const char* sources[] = {kMire, kBarres, kMire2, kBleu};
  for (int i = 0; i < 16; ++i) {
    flux.push_back({sources[i % 4], i % 5 == 4 ? kCodecMjpeg : kCodecMpeg4});
  }
  ASSERT_TRUE(Lance(0, flux));
  ASSERT_TRUE(ImagesDansToutesLesTuiles(16, 2));
  // On a crowded machine a tile may first show its waiting picture (a stream late to come):
  // the camera's own colour follows.
  QImage capture;
  auto bleu = [&] {
    const QColor c = MilieuTuile(capture = Capture("mosaic-16.png"), 3);
    return std::abs(c.red() - 0x20) <= 24 && std::abs(c.green() - 0x60) <= 24 &&
           std::abs(c.blue() - 0xC0) <= 24;
  };
  EXPECT_TRUE(Attend(bleu, 30'000));
  ProcheDe(MilieuTuile(capture, 3), 0x20, 0x60, 0xC0);
  // Every tile sits in its quarter-by-quarter place of the picture area.
  const QRect zone(QPoint(0, 0), fenetre_->RectanglePartie(TPartieVue::Mosaique).size());
  EXPECT_EQ(PanelTuile(15)->geometry(), QRect(3 * zone.width() / 4, 3 * zone.height() / 4,
                                              zone.width() / 4, zone.height() / 4));
}

}  // namespace
