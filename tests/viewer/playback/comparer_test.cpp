// The comparison players: pacing rules, the magnifier's window, the blend, and a player on
// channel 0 reading motion-JPEG minute files and films written by hand (start at the cursor
// second, progress with the pictures missing from a short minute, one picture while stopped,
// steps forward and back while paused, every second picture drawn while blending, the default
// picture for a missing file, a film too short to hold a picture).
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <filesystem>

#include "platform/text/format.h"
#include "suite/folders.h"
#include "tests/support/bytes.h"
#include "tests/support/installation.h"
#include "tests/support/wait.h"
#include "viewer/core/channel_set.h"
#include "viewer/core/locks.h"
#include "viewer/live/tile_picture.h"
#include "viewer/playback/th_comparer.h"

namespace {

using testing_support::NeverWithinWithEvents;
using testing_support::TempInstallation;
using testing_support::WaitWithEvents;

TEST(ComparerRegles, PacingOnTheScheduleThenPictureByPicture) {
  // 1,500 pictures over 60,000 ms: one every 40 ms, counted from the opening of the file.
  EXPECT_EQ(AttentePlanifiee(1, 60'000, 1500, 1.0, 0), 40);
  EXPECT_EQ(AttentePlanifiee(10, 60'000, 1500, 1.0, 385), 15);
  EXPECT_EQ(AttentePlanifiee(10, 60'000, 1500, 1.0, 500), 1);  // late: at once
  // After a pause: 40 ms less the time this picture took.
  EXPECT_EQ(AttenteParImage(60'000, 1500, 1.0, 12), 28);
  EXPECT_EQ(AttenteParImage(60'000, 1500, 1.0, 60), 1);
  // Slow motion 0.02: 2,000 ms a picture (the player caps it at 1,000).
  EXPECT_EQ(AttenteParImage(60'000, 1500, 0.02, 0), 2000);
}

TEST(ComparerRegles, MagnifierWindowAndBlend) {
  // A 320 x 240 picture in a 640 x 480 control.
  TFenetreLoupe f = FenetreLoupe(320, 240, 10, 10, 640, 480);
  EXPECT_EQ(f.Gauche, 0);
  EXPECT_EQ(f.Droite, 44);  // 45 rounded down to a multiple of 4
  EXPECT_EQ(f.Haut, 0);
  EXPECT_EQ(f.Bas, 35);
  f = FenetreLoupe(320, 240, 320, 240, 640, 480);
  EXPECT_EQ(f.Gauche, 120);
  EXPECT_EQ(f.Droite, 200);
  EXPECT_EQ(f.Haut, 90);
  EXPECT_EQ(f.Bas, 150);
  EXPECT_TRUE(FenetreLoupe(320, 240, 5, 5, 0, 480).Vide());
  QImage a(4, 2, QImage::Format_RGB888), b(4, 2, QImage::Format_RGB888);
  a.fill(QColor(200, 100, 0));
  b.fill(QColor(101, 0, 50));
  const QImage m = MelangeImages(a, b);
  EXPECT_EQ(m.pixelColor(3, 1), QColor(150, 50, 25));
}

// A JPEG picture of one colour.
std::string Jpeg(int i) {
  QImage image(32, 24, QImage::Format_RGB888);
  image.fill(QColor((i * 37) % 256, (i * 91) % 256, (i * 13) % 256));
  QByteArray octets;
  QBuffer tampon(&octets);
  tampon.open(QIODevice::WriteOnly);
  image.save(&tampon, "JPG", 90);
  return octets.toStdString();
}

std::string Le32(std::uint32_t v) {
  return testing_support::Bytes(4).U32(0, v).str();
}

// A minute or film file: count, duration, pictures; the offsets of the pictures.
std::string Fichier(int images, std::uint32_t duree, std::vector<std::int64_t>* offsets = nullptr) {
  std::string s = Le32(static_cast<std::uint32_t>(images)) + Le32(duree);
  for (int i = 0; i < images; ++i) {
    if (offsets) offsets->push_back(static_cast<std::int64_t>(s.size()));
    s += Jpeg(i);
  }
  return s;
}

class Comparer : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int v = 0; v < 2; ++v) ASSERT_TRUE(voies_.CreeVerrou(v));
    ASSERT_TRUE(CreeVerrouGlobal());
    voies_.InitialiseVoies();
    ArretGeneral = 0;
    Dossiers.RepExe = inst_.Dir() + "/";
    Dossiers.RepDonnees = inst_.Path("DONNEES");
    tampon_.reset(new std::uint8_t[kTailleTamponImage]);
    EtatComparaison = TEtatComparaison{};
    for (int n = 0; n < 2; ++n) {
      images_[n] = new TImageTuile();
      images_[n]->Place(0, 0, 320, 240);
      EtatComparaison.ImagesComparaison[n] = images_[n];
    }
    Voie([&](TVoie& v) {
      v.TamponImage = v.ImageDirect = tampon_.get();
      v.Comparaison = 1;
      CopieTexte(v.CheminPlan, inst_.Path("rec"));
    });
    Curseur(0);
  }
  void TearDown() override {
    thread_.reset();
    for (auto*& i : images_) delete i;
    EtatComparaison = TEtatComparaison{};
    voies_[0].TamponImage = voies_[0].ImageDirect = nullptr;
    FermeVerrous(voies_);
  }
  template <class F>
  void Voie(F f) {
    ASSERT_EQ(voies_.Verrou(0), 0);
    f(voies_[0]);
    voies_.Libere(0);
  }
  template <class T>
  T LitVoie(T TVoie::*champ) {
    T r{};
    Voie([&](TVoie& v) { r = v.*champ; });
    return r;
  }
  void Curseur(int seconde) {
    ASSERT_EQ(VerrouGlobal(), 0);
    CopieTexte(EtatComparaison.CurseurComparaison[0].Date, "15-12-2026");
    EtatComparaison.CurseurComparaison[0].Heure = 10;
    EtatComparaison.CurseurComparaison[0].Minute = 0;
    EtatComparaison.CurseurComparaison[0].Seconde = seconde;
    EtatComparaison.VitesseComparaison[0] = 1.0;
    EtatComparaison.FilmComparaison[0] = 0;
    EtatComparaison.CheminFilmComparaison[0][0] = '\0';
    EtatComparaison.DureeFilmComparaison[0] = 0;
    EtatComparaison.PositionFilmComparaison[0] = 0;
    LibereGlobal();
  }
  void Minute(const std::string& octets) {
    inst_.WriteFile("rec/15-12-2026/10/15-12-2026-10-00.mjp", octets);
  }
  void Lance() {
    DelaisComparer d;
    d.Demarrage = 0;
    thread_.reset(plat::NewThread<Th_Comparer>(false, 0, voies_, d));
  }
  // The test's own channel set, handed to the player.
  TJeuVoies voies_;
  TempInstallation inst_;
  std::unique_ptr<std::uint8_t[]> tampon_;
  TImageTuile* images_[2] = {};
  std::unique_ptr<Th_Comparer> thread_;
};

TEST_F(Comparer, OnePictureWhileStoppedStartsAtTheCursorSecondWithItsProgress) {
  std::vector<std::int64_t> offsets;
  const std::string minute = Fichier(60, 60'000, &offsets);
  Minute(minute);
  Curseur(30);
  Voie([](TVoie& v) { v.DemandeImageFixe = 1; });
  Lance();
  ASSERT_TRUE(WaitWithEvents([&] { return LitVoie(&TVoie::MinuteTerminee) != 0; }));
  ASSERT_EQ(thread_->ImagesMontrees(), 1);
  // Reading starts in the middle of the file: the first whole picture after it.
  const std::int64_t milieu = static_cast<std::int64_t>(minute.size()) * 30 / 60;
  const auto premiere = *std::upper_bound(offsets.begin(), offsets.end(), milieu - 1);
  EXPECT_EQ(thread_->Positions().at(0), premiere);
  EXPECT_NEAR(LitVoie(&TVoie::PositionMinute), (30 + 1) * 100.0 / 60, 0.01);
  EXPECT_TRUE(images_[0]->APicture());
  EXPECT_EQ(images_[0]->LargeurImage(), 32);

  // A minute of 30 pictures over 30 s stands for the end of the minute: 30 pictures missing,
  // the progress starts at 50 per cent; the cursor second is not applied to it.
  Minute(Fichier(30, 30'000, &(offsets = {})));
  Voie([](TVoie& v) {
    v.MinuteTerminee = 0;
    v.DemandeImageFixe = 1;
  });
  ASSERT_TRUE(WaitWithEvents([&] { return thread_->ImagesMontrees() == 2; }));
  EXPECT_EQ(thread_->Positions().at(0), offsets[0]);
  EXPECT_NEAR(LitVoie(&TVoie::PositionMinute), (30 + 1) * 100.0 / 60, 0.01);
}

TEST_F(Comparer, StepsWhilePausedShowTheNextAndThePreviousPicture) {
  std::vector<std::int64_t> offsets;
  Minute(Fichier(600, 60'000, &offsets));  // one picture every 100 ms
  Voie([](TVoie& v) { v.LectureActive = 1; });
  Lance();
  ASSERT_TRUE(WaitWithEvents([&] { return thread_->ImagesMontrees() >= 3; }));
  Voie([](TVoie& v) { v.LecturePause = 1; });
  const auto indice = [&](std::int64_t position) {
    return std::find(offsets.begin(), offsets.end(), position) - offsets.begin();
  };
  // Paused: the pictures stop.
  std::int64_t montrees = 0;
  ASSERT_TRUE(WaitWithEvents([&] {
    const std::int64_t avant = thread_->ImagesMontrees();
    const bool stable = NeverWithinWithEvents(std::chrono::milliseconds(250),
                                              [&] { return thread_->ImagesMontrees() != avant; });
    montrees = avant;
    return stable;
  }));
  const auto ecran = indice(thread_->Positions().back());
  Voie([](TVoie& v) { v.PasSuivant = 1; });
  ASSERT_TRUE(WaitWithEvents([&] { return thread_->ImagesMontrees() == montrees + 1; }));
  EXPECT_EQ(indice(thread_->Positions().back()), ecran + 1);
  Voie([](TVoie& v) { v.PasPrecedent = 1; });
  ASSERT_TRUE(WaitWithEvents([&] { return thread_->ImagesMontrees() == montrees + 2; }));
  EXPECT_EQ(indice(thread_->Positions().back()), ecran);
  EXPECT_TRUE(NeverWithinWithEvents(std::chrono::milliseconds(250),
                                    [&] { return thread_->ImagesMontrees() != montrees + 2; }));
  EXPECT_EQ(LitVoie(&TVoie::PasPrecedent), 0);
}

TEST_F(Comparer, BlendingDrawsEverySecondPictureAveragedWithTheOtherSide) {
  Minute(Fichier(600, 60'000));
  QImage autre(32, 24, QImage::Format_RGB888);
  autre.fill(QColor(0, 0, 0));
  images_[1]->ChargeImage(autre);
  EtatComparaison.SuperpositionComparaison[0] = 1;
  Voie([](TVoie& v) { v.LectureActive = 1; });
  const int avant = images_[0]->NbChargements();
  Lance();
  ASSERT_TRUE(WaitWithEvents([&] { return thread_->ImagesMontrees() >= 6; }));
  Voie([](TVoie& v) { v.LectureActive = 0; });
  ASSERT_TRUE(WaitWithEvents([&] { return LitVoie(&TVoie::MinuteTerminee) != 0; }));
  const std::int64_t montrees = thread_->ImagesMontrees();
  const int dessinees = images_[0]->NbChargements() - avant;
  EXPECT_EQ(dessinees, static_cast<int>((montrees + 1) / 2));
  // Picture 0 is black too, so take the last drawn: half of its colour at most.
  const QColor c = images_[0]->Picture().pixelColor(16, 12);
  EXPECT_LE(c.red(), 128);
  EXPECT_LE(c.green(), 128);
}

TEST_F(Comparer, MissingFilesShowTheDefaultPictureAndShortFilmsNothing) {
  // No minute file: the default picture, and the end of the file for the window.
  QImage logo(16, 8, QImage::Format_RGB888);
  logo.fill(Qt::green);
  std::filesystem::create_directories(inst_.Path("Skins"));
  ASSERT_TRUE(logo.save(QString::fromStdString(inst_.Path("Skins/logo.bmp"))));
  Voie([](TVoie& v) { v.DemandeImageFixe = 1; });
  Lance();
  ASSERT_TRUE(WaitWithEvents([&] { return LitVoie(&TVoie::MinuteTerminee) != 0; }));
  ASSERT_TRUE(WaitWithEvents([&] { return images_[0]->APicture(); }));
  EXPECT_EQ(images_[0]->LargeurImage(), 16);
  EXPECT_EQ(thread_->ImagesMontrees(), 0);

  // A film of 28 bytes holds no picture for the player.
  inst_.WriteFile("film.mjp", Le32(1) + Le32(1000) + std::string(20, '\xFF'));
  ASSERT_EQ(VerrouGlobal(), 0);
  EtatComparaison.FilmComparaison[0] = 1;
  CopieTexte(EtatComparaison.CheminFilmComparaison[0], inst_.Path("film.mjp"));
  EtatComparaison.DureeFilmComparaison[0] = 1;
  LibereGlobal();
  const std::int64_t ouverts = thread_->FichiersOuverts();
  Voie([](TVoie& v) {
    v.MinuteTerminee = 0;
    v.DemandeImageFixe = 1;
  });
  ASSERT_TRUE(WaitWithEvents([&] { return thread_->FichiersOuverts() == ouverts + 1; }));
  ASSERT_TRUE(WaitWithEvents([&] { return LitVoie(&TVoie::MinuteTerminee) != 0; }));
  EXPECT_EQ(thread_->ImagesMontrees(), 0);

  // Without a frame buffer the player stays idle.
  Voie([](TVoie& v) {
    v.TamponImage = nullptr;
    v.DemandeImageFixe = 1;
  });
  EXPECT_TRUE(NeverWithinWithEvents(std::chrono::milliseconds(300), [&] {
    return thread_->FichiersOuverts() != ouverts + 1;
  }));
  EXPECT_EQ(LitVoie(&TVoie::DemandeImageFixe), 1);
}

}  // namespace
