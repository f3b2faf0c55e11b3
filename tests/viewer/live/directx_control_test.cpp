// The accelerated display control with its real graph: the push source and the filter
// modules created by class identifier from a registry of the test's own, the graph manager
// and the renderer served by the process. Without OpenGL (the offscreen platform) the
// renderer takes the pictures without a window; the tests of what is drawn run on a virtual
// X screen of their own.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QWidget>
#include <cstdlib>

#include "platform/videorender/video_surface.h"
#include "tests/support/wait.h"
#include "tests/viewer/live/directx_fixture.h"
#ifdef KP_HAVE_X11
#include "tests/support/x11_session.h"
#endif

using namespace plat::com;
using namespace plat::dshow;
using dxtest::Octets;
using dxtest::Stats;
using testing_support::WaitWithEvents;

namespace {

class ControleDirectX : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(registre_.ok) << LastModuleLoadError();
    DelaisViewer.DelaisControleDirectX = DelaisDirectX{};
    // A loaded machine may leave the push source's thread late: hand-offs here are waited
    // for, not given up (the give-up has a test of its own with its own bound).
    DelaisViewer.DelaisControleDirectX.Prise = testing_support::kLongWaitMs;
    fenetre_.resize(640, 480);
    controle_ = new TQSDirectX2(&fenetre_, DelaisViewer);
    controle_->setGeometry(0, 0, 640, 480);
    fenetre_.show();
    controle_->CreateGraph();
  }

  int NbFiltres() {
    int n = 0;
    for (;; ++n) {
      ComPtr<IBaseFilter> f;
      if (controle_->Graph()->GetFilter(n, f.Put()) != S_OK) return n;
    }
  }
  bool AFiltre(const char* nom) {
    ComPtr<IBaseFilter> f;
    return controle_->Graph()->FindFilterByName(nom, f.Put()) == S_OK;
  }
  void SourceRect(std::int32_t r[4]) {
    ComPtr<IBasicVideo> video;
    ASSERT_EQ(controle_->Graph()->QueryInterface(IID_IBasicVideo, video.PutVoid()), S_OK);
    ASSERT_EQ(video->GetSourcePosition(&r[0], &r[1], &r[2], &r[3]), S_OK);
  }

  testing_support::TempInstallation inst_;
  dxtest::Registre registre_{inst_};
  QWidget fenetre_;
  TQSDirectX2* controle_ = nullptr;
};

TEST_F(ControleDirectX, BuildsPlaysStopsAndRebuildsForAnotherCodec) {
  // Only the renderer until a build.
  EXPECT_EQ(NbFiltres(), 1);
  EXPECT_TRUE(AFiltre("Video"));

  // Not running: hand-offs, blanking, size and aspect are ignored; Stop does nothing.
  int w = -7, h = -9;
  const std::int32_t n = 4;
  const std::uint8_t octets[4] = {0, 0, 1, 0x65};
  controle_->SetPointeur(octets, &n);
  controle_->Clear();
  controle_->AspectRatio(1);
  controle_->GetSize(&w, &h);
  controle_->Stop();
  EXPECT_EQ(w, -7);
  EXPECT_EQ(h, -9);
  EXPECT_EQ(controle_->NbRemises(), 0);

  ASSERT_TRUE(controle_->ConstruitGraph(kCodecDXH264));
  EXPECT_TRUE(controle_->Built());
  EXPECT_TRUE(AFiltre("PUSH264") && AFiltre("Decode H264"));
  controle_->Play();
  ASSERT_TRUE(controle_->Running());
  // A running graph is not rebuilt.
  EXPECT_FALSE(controle_->ConstruitGraph(kCodecDXMpeg4));
  EXPECT_EQ(NbFiltres(), 3);
  EXPECT_TRUE(AFiltre("PUSH264"));

  // Stop empties the graph; the next build may take another codec.
  controle_->Stop();
  EXPECT_FALSE(controle_->Running());
  EXPECT_EQ(NbFiltres(), 1);
  ASSERT_TRUE(controle_->ConstruitGraph(kCodecDXMjpeg));
  EXPECT_TRUE(AFiltre("PUSHMJPG") && AFiltre("Decode JPEG"));
  EXPECT_FALSE(controle_->ConstruitGraph(7));
  EXPECT_EQ(NbFiltres(), 1);
}

TEST_F(ControleDirectX, ABuildWhoseDecoderIsNotRegisteredLeavesNothingInTheGraph) {
  ASSERT_EQ(RegisterServerModule(FILTRES_MODULE_FILE, true), S_OK);
  EXPECT_FALSE(controle_->ConstruitGraph(kCodecDXH264));
  EXPECT_FALSE(controle_->Built());
  EXPECT_EQ(NbFiltres(), 1);
  EXPECT_FALSE(AFiltre("PUSH264"));
}

// Clear hands the stored blank picture over piece by piece, each only once the push source
// has taken the previous one: all four H.264 pictures reach the renderer (a hand-off that
// replaced a pending one would leave the decoder without its key picture).
struct CasBlanc {
  int codec;
  int remises;
  int largeur, hauteur;
};

class BlancDirectX : public ControleDirectX, public ::testing::WithParamInterface<CasBlanc> {};

TEST_P(BlancDirectX, ClearShowsEveryPieceOfTheBlankPicture) {
  const CasBlanc c = GetParam();
  ASSERT_TRUE(controle_->ConstruitGraph(c.codec));
  controle_->Play();
  controle_->Clear();
  EXPECT_EQ(controle_->NbRemises(), c.remises);
  ASSERT_TRUE(WaitWithEvents([&] { return Stats(*controle_).framesReceived >= std::uint64_t(c.remises); }));
  const auto s = Stats(*controle_);
  EXPECT_EQ(s.framesReceived, std::uint64_t(c.remises));
  EXPECT_EQ(s.width, c.largeur);
  EXPECT_EQ(s.height, c.hauteur);
  int w = 0, h = 0;
  controle_->GetSize(&w, &h);
  EXPECT_EQ(w, c.largeur);
  EXPECT_EQ(h, c.hauteur);
}

INSTANTIATE_TEST_SUITE_P(Codecs, BlancDirectX,
                         ::testing::Values(CasBlanc{kCodecDXH264, 4, 640, 480},
                                           CasBlanc{kCodecDXMpeg4, 1, 320, 240},
                                           CasBlanc{kCodecDXMjpeg, 1, 320, 240}),
                         [](const auto& i) {
                           return std::string(i.param.codec == kCodecDXH264    ? "H264"
                                              : i.param.codec == kCodecDXMpeg4 ? "MPEG4"
                                                                               : "MJPEG");
                         });

TEST_F(ControleDirectX, SetZoomSetsTheSourceRectangleInPercentOfThePicture) {
  ASSERT_TRUE(controle_->ConstruitGraph(kCodecDXH264));
  controle_->Play();
  controle_->Clear();
  ASSERT_TRUE(WaitWithEvents([&] { return Stats(*controle_).width == 640; }));
  std::int32_t r[4];
  controle_->SetZoom(25, 25, 50, 50);
  SourceRect(r);
  EXPECT_EQ(r[0], 160);
  EXPECT_EQ(r[1], 120);
  EXPECT_EQ(r[2], 320);
  EXPECT_EQ(r[3], 240);
  int w = 0, h = 0;
  controle_->GetSize(&w, &h);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 240);
  controle_->SetZoom(10, 10, 0, 50);
  SourceRect(r);
  EXPECT_EQ(r[0], 0);
  EXPECT_EQ(r[1], 0);
  EXPECT_EQ(r[2], 640);
  EXPECT_EQ(r[3], 480);
}

TEST_F(ControleDirectX, PictureSearchOfTheBlankPicture) {
  struct Cas {
    Octets octets;
    std::int32_t debut, fin;
  };
  Octets sps(420, 0x11);
  sps[0] = 0, sps[1] = 0, sps[2] = 1, sps[3] = 0x67;
  sps[10] = 0, sps[11] = 0, sps[12] = 1, sps[13] = 0x68;  // inside the 400 bytes: not an end
  Octets fin = {0, 0, 1, 0x41, 0x9A, 0, 0, 0};
  Octets avecFin = sps;
  avecFin.insert(avecFin.end(), fin.begin(), fin.end());
  const Cas cas[] = {
      {{0, 0, 1, 0x41, 0, 0, 1}, -1, 0},                       // too short
      {{0, 0, 1, 0x41, 0x88, 0, 0, 1, 0x41, 0, 0}, 0, 5},      // next start code 4 on
      {{0, 0, 1, 'H', '2', '6', '4', 0, 0, 1, 0x41, 1, 0, 0, 1, 0, 0}, 7, 12},  // marker skipped
      {sps, -1, 0},                                            // no end after 400 bytes
      {avecFin, 0, 420},
  };
  for (const Cas& c : cas) {
    EXPECT_EQ(controle_->ChercheImageH264(c.octets.data(), std::int32_t(c.octets.size())), c.debut);
    if (c.debut >= 0) {
      EXPECT_EQ(controle_->ImageStart(), c.debut);
      EXPECT_EQ(controle_->ImageEnd(), c.fin);
    }
  }
}

// AttendPrise: a hand-off that the push source cannot take (its graph paused) is withdrawn
// after the bound, so the caller may rewrite its buffer; a running graph takes at once.
TEST_F(ControleDirectX, WaitsForTheTakeOrWithdrawsTheHandOff) {
  ASSERT_TRUE(controle_->ConstruitGraph(kCodecDXMjpeg));
  controle_->Play();
  static const Octets image(BlackMJPG, BlackMJPG + BlackMJPGTaille);
  const std::int32_t n = static_cast<std::int32_t>(image.size());
  controle_->SetPointeur(image.data(), &n);
  EXPECT_TRUE(controle_->AttendPrise(testing_support::kLongWaitMs));
  ASSERT_TRUE(WaitWithEvents([&] { return Stats(*controle_).framesReceived == 1; }));

  // The decoder stops taking: its graph is stopped under the control's feet.
  ComPtr<IMediaControl> media;
  ASSERT_EQ(controle_->Graph()->QueryInterface(IID_IMediaControl, media.PutVoid()), S_OK);
  media->Stop();
  controle_->SetPointeur(image.data(), &n);
  EXPECT_FALSE(controle_->AttendPrise(20));
  media->Run();
  EXPECT_TRUE(testing_support::NeverWithinWithEvents(std::chrono::milliseconds(200), [&] {
    return Stats(*controle_).framesReceived > 1;
  }));
}

#ifdef KP_HAVE_X11
// What the operator sees: the colour conversion, the zoom and the letter box, on the screen
// and in the control's photo, drawn with OpenGL and (where OpenGL is only a software
// rasterizer, as on a virtual X screen) with the processor. Native video windows need a
// window system: the test runs itself again on a virtual X screen of its own (the xcb
// platform), once per way of drawing, where the second run does the work.
TEST(ControleDirectXEcran, ShowsThePictureZoomedAndLetterBoxed) {
  if (std::string(dxtest::kFfmpeg).empty()) GTEST_SKIP() << "ffmpeg not found";
  const char* dessin = std::getenv("KP_DX_SUR_ECRAN");
  if (dessin == nullptr) {
    for (const char* facon : {"opengl", "processeur"}) {
      SCOPED_TRACE(facon);
      testing_support::XSession ecran(800, 600);
      if (!ecran.Ok()) GTEST_SKIP() << ecran.Why();
      QProcess enfant;
      QProcessEnvironment env = ecran.ProgramEnvironment();
      env.insert("KP_DX_SUR_ECRAN", facon);
      if (std::string(facon) == "opengl") env.insert("KP9_VIDEO_OPENGL", "1");
      // The software renderer's library keeps a few bytes to the end of the process, from
      // code that is unloaded by then (nothing to name in a suppression): no leak check there.
      env.insert("ASAN_OPTIONS", "detect_leaks=0");
      enfant.setProcessEnvironment(env);
      enfant.setProcessChannelMode(QProcess::ForwardedChannels);
      enfant.start(QCoreApplication::applicationFilePath(),
                   {"--gtest_filter=ControleDirectXEcran.ShowsThePictureZoomedAndLetterBoxed"});
      ASSERT_TRUE(enfant.waitForStarted(testing_support::kLongWaitMs));
      ASSERT_TRUE(enfant.waitForFinished(4 * testing_support::kLongWaitMs));
      EXPECT_EQ(enfant.exitStatus(), QProcess::NormalExit);
      EXPECT_EQ(enfant.exitCode(), 0);
    }
    return;
  }
  ASSERT_TRUE(plat::video::OpenGLAvailable());
  const bool processeur = std::string(dessin) == "processeur";
  // A virtual X screen has no graphics processor: OpenGL there is the software rasterizer.
  ASSERT_EQ(plat::video::DrawsWithProcessor(), processeur);
  testing_support::TempInstallation inst;
  dxtest::Registre registre(inst);
  ASSERT_TRUE(registre.ok);

  // Four quadrants: red, green / blue, white.
  const Octets flux = dxtest::Flux(
      inst, "quadrants.h264", "color=c=red:s=160x120:r=25",
      {"-filter_complex",
       "color=c=red:s=160x120:r=25[a];color=c=green:s=160x120:r=25[b];"
       "color=c=blue:s=160x120:r=25[c];color=c=white:s=160x120:r=25[d];"
       "[a][b]hstack[h];[c][d]hstack[l];[h][l]vstack",
       "-frames:v", "5", "-pix_fmt", "yuv420p", "-c:v", "libx264", "-bf", "0", "-f", "h264"});
  ASSERT_FALSE(flux.empty());
  const auto images = dxtest::Images(flux, 2);
  ASSERT_GE(images.size(), 2u);

  QWidget fenetre;
  fenetre.resize(640, 480);
  auto* c = new TQSDirectX2(&fenetre, DelaisViewer);
  c->setGeometry(0, 0, 640, 480);
  fenetre.show();
  c->CreateGraph();
  ASSERT_TRUE(c->ConstruitGraph(kCodecDXH264));
  c->Play();
  c->AspectRatio(1);  // stretched
  for (const Octets& i : images) {
    const std::int32_t n = static_cast<std::int32_t>(i.size());
    c->SetPointeur(i.data(), &n);
    ASSERT_TRUE(c->AttendPrise(testing_support::kLongWaitMs));
  }
  ASSERT_TRUE(WaitWithEvents([&] { return Stats(*c).framesDrawn >= 1 && Stats(*c).width == 320; }))
      << "received " << Stats(*c).framesReceived << " drawn " << Stats(*c).framesDrawn
      << " width " << Stats(*c).width << " window " << Stats(*c).hasWindow;
  // Each picture is drawn once: once the window's first exposures and the pictures sent are
  // drawn, nothing more is drawn with no new picture and nothing changed (a window that drew
  // without end would never be still for 300 ms).
  EXPECT_TRUE(WaitWithEvents([&] {
    const auto avant = Stats(*c).framesDrawn;
    return testing_support::NeverWithinWithEvents(std::chrono::milliseconds(300),
                                                  [&] { return Stats(*c).framesDrawn != avant; });
  }));
  EXPECT_LE(Stats(*c).picturesShown, Stats(*c).framesReceived);

  // The same point in the control's photo and on the screen: their colour, or purple (near
  // none of those looked for) when they differ.
  auto couleur = [&](int x, int y) {
    QImage image;
    c->Snapshot(image);
    const QColor photo = image.isNull() ? QColor() : image.pixelColor(x, y);
    const QPoint g = c->mapToGlobal(QPoint(x, y));
    const QImage ecran = fenetre.screen()->grabWindow(0, g.x(), g.y(), 1, 1).toImage();
    const QColor vu = ecran.isNull() ? QColor() : ecran.pixelColor(0, 0);
    const bool pareil = std::abs(photo.red() - vu.red()) < 12 &&
                        std::abs(photo.green() - vu.green()) < 12 &&
                        std::abs(photo.blue() - vu.blue()) < 12;
    return pareil ? vu : QColor(128, 0, 128);
  };
  auto proche = [](QColor a, QColor b) {
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 &&
           std::abs(a.blue() - b.blue()) < 40;
  };
  const QColor rouge(255, 0, 0), vert(0, 128, 0), bleu(0, 0, 255), blanc(255, 255, 255),
      noir(0, 0, 0);
  EXPECT_TRUE(WaitWithEvents([&] { return proche(couleur(160, 120), rouge); }))
      << couleur(160, 120).name().toStdString();
  EXPECT_TRUE(proche(couleur(480, 120), vert)) << couleur(480, 120).name().toStdString();
  EXPECT_TRUE(proche(couleur(160, 360), bleu)) << couleur(160, 360).name().toStdString();
  EXPECT_TRUE(proche(couleur(480, 360), blanc)) << couleur(480, 360).name().toStdString();

  // The bottom right quarter fills the control.
  c->SetZoom(50, 50, 50, 50);
  EXPECT_TRUE(WaitWithEvents([&] { return proche(couleur(20, 20), blanc); }))
      << couleur(20, 20).name().toStdString();
  c->SetZoom(0, 0, 0, 0);

  // Proportions kept in a wide control: black bars on both sides.
  c->setGeometry(0, 0, 640, 240);
  c->AspectRatio(0);
  EXPECT_TRUE(WaitWithEvents([&] { return proche(couleur(20, 120), noir); }))
      << couleur(20, 120).name().toStdString();
  EXPECT_TRUE(proche(couleur(620, 120), noir));
  EXPECT_TRUE(proche(couleur(250, 60), rouge)) << couleur(250, 60).name().toStdString();
  c->Stop();
}
#endif

}  // namespace
