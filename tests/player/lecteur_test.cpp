// The player's rules without a window, its playback thread on a simulated clock, and its
// clip and AVI exports checked against bytes written by hand.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>

#include "outside/tovmp4.h"
#include "platform/datetime/datetime.h"
#include "player/export_lecteur.h"
#include "player/lecteur.h"
#include "player/th_lecteur_magneto.h"
#include "tests/player/player_fixture.h"
#include "tests/support/bytes.h"
#include "tests/viewer/harnais_threads.h"
#include "viewer/core/channel_set.h"
#include "viewer/core/locks.h"

namespace {

using namespace player_tests;
using testing_support::Bytes;
using testing_support::TempInstallation;

std::uint32_t Lit32(const std::string& s, std::size_t o) {
  return static_cast<std::uint8_t>(s[o]) | (static_cast<std::uint8_t>(s[o + 1]) << 8) |
         (static_cast<std::uint8_t>(s[o + 2]) << 16) |
         (static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[o + 3])) << 24);
}

TEST(LigneCommande, AcceptsOnlyAReadableFilmOfAtLeastOneSecond) {
  TempInstallation dossier;
  dossier.WriteFile("a.mp4", EnteteFilm(50, 2000) + "xxxx");
  dossier.WriteFile("court.mp4", EnteteFilm(20, 999) + "xxxx");
  dossier.WriteFile("zero.264", EnteteFilm(0, 5000));
  dossier.WriteFile("B.MP4", EnteteFilm(50, 2000));
  dossier.WriteFile("h.264", EnteteFilm(75, 3000));
  struct Cas {
    std::string ligne;
    bool accepte;
    std::int32_t codec;
  } cas[] = {
      {dossier.Path("a.mp4"), true, 0},
      {dossier.Path("h.264"), true, 2},
      {"\"" + dossier.Path("a.mp4") + "\"", false, -1},  // quotes are not removed
      {dossier.Path("B.MP4"), false, -1},                // upper-case extension
      {dossier.Path("court.mp4"), false, -1},            // 999 ms
      {dossier.Path("zero.264"), false, -1},
      {dossier.Path("absent.mjp"), false, -1},
      {".mp4", false, -1},
  };
  for (const Cas& c : cas) {
    TEtatFilm film;
    EXPECT_EQ(VerifieLigneCommandeLecteur(film, c.ligne), c.accepte) << c.ligne;
    EXPECT_EQ(std::string(film.FichierFilm), c.accepte ? c.ligne : "") << c.ligne;
    if (c.accepte) {
      EXPECT_EQ(film.CodecFilm, c.codec);
    }
  }
  TEtatFilm film;
  ASSERT_TRUE(VerifieLigneCommandeLecteur(film, dossier.Path("h.264")));
  EXPECT_EQ(film.NbImagesFilm, 75u);
  EXPECT_EQ(film.DureeFilm, 3u);
}

TEST(ImageVide, HeaderMatchesBytesWrittenByHand) {
  Bytes attendu(54);
  attendu.Text(0, "BM").U32(2, 54 + 160 * 120 * 3).U32(10, 54).U32(14, 40).U32(18, 160);
  attendu.U32(22, 120).U8(26, 1).U8(28, 24).U32(34, 160 * 120 * 3).U32(38, 2835).U32(42, 2835);
  const std::string image = ImageVideLecteur();
  ASSERT_EQ(image.size(), 57654u);
  EXPECT_EQ(image.substr(0, 54), attendu.str());
  EXPECT_EQ(image.find_first_not_of('\0', 54), std::string::npos);
}

TEST(Vitesse, GaugeTable) {
  EXPECT_EQ(LibelleVitesse(5), "x 1");
  EXPECT_DOUBLE_EQ(FacteurVitesse(5), 1.0);
  EXPECT_EQ(LibelleVitesse(0), "x 0.1");
  EXPECT_DOUBLE_EQ(FacteurVitesse(0), 0.1);
  EXPECT_EQ(LibelleVitesse(20), "x 16");
  EXPECT_DOUBLE_EQ(FacteurVitesse(20), 16.0);
  EXPECT_EQ(LibelleVitesse(6), "x 2");
  EXPECT_EQ(LibelleVitesse(21), "x 1");
  EXPECT_DOUBLE_EQ(FacteurVitesse(-1), 1.0);
}

TEST(PlaceImage, AspectRatiosAndFitting) {
  struct Cas {
    int w, h, rw, rh;
  } cas[] = {{704, 528, 4, 3}, {1280, 720, 16, 9}, {1280, 800, 16, 10},
             {640, 640, 1, 1}, {704, 576, 4, 3},   {0, 0, 4, 3}};
  for (const Cas& c : cas) {
    const Rapport r = RapportImage(c.w, c.h);
    EXPECT_EQ(r.w, c.rw) << c.w << "x" << c.h;
    EXPECT_EQ(r.h, c.rh) << c.w << "x" << c.h;
  }
  // Panel 1006 x 300: P_w 1000; 16:9 fits on the height: 533 x 300, centred.
  PlaceImageCalcul p = CalculePlaceImage(1006, 300, 1280, 720, false, false);
  EXPECT_EQ(p.scrollWidth, 533);
  EXPECT_EQ(p.scrollHeight, 300);
  EXPECT_EQ(p.scrollLeft, (1000 - 533) / 2);
  EXPECT_EQ(p.scrollTop, 0);
  // A narrow panel fits on the width.
  p = CalculePlaceImage(406, 600, 320, 240, false, false);
  EXPECT_EQ(p.scrollWidth, 400);
  EXPECT_EQ(p.scrollHeight, 300);
  EXPECT_EQ(p.scrollLeft, 1);
  EXPECT_EQ(p.scrollTop, 150);
  // Real size: the picture keeps its size; the box fills the panel.
  p = CalculePlaceImage(1006, 300, 320, 240, true, false);
  EXPECT_FALSE(p.ajustee);
  EXPECT_EQ(p.imageWidth, 320);
  EXPECT_EQ(p.imageHeight, 240);
  EXPECT_EQ(p.imageLeft, 340);
  EXPECT_EQ(p.imageTop, 30);
  EXPECT_EQ(p.scrollWidth, 1006);
}

TEST(PlaceControles, TheRowFitsEveryWidthTheWindowCanTake) {
  // The design's row at its width and beyond.
  for (int w : {kLargeurBlocDessin, 1600}) {
    const PlaceControlesBloc p = CalculePlaceControles(w);
    EXPECT_EQ(p.bouton, 44);
    EXPECT_EQ(p.debut.x, 10);
    EXPECT_EQ(p.lecture.x, 60);
    EXPECT_EQ(p.son.x, 110);
    EXPECT_EQ(p.avi.x, 160);
    EXPECT_EQ(p.vitesse.x, 218);
    EXPECT_EQ(p.vitesse.largeur, 150);
    EXPECT_EQ(p.opacite.x, 382);
    EXPECT_EQ(p.marqueDebut.x, 510);
    EXPECT_EQ(p.marqueFin.x, 586);
    EXPECT_EQ(p.extraire.x + p.extraire.largeur, 742);
  }
  // Narrower, down to the window's minimum: in order, apart, inside the block.
  for (int w = kLargeurBlocMin; w <= kLargeurBlocDessin; ++w) {
    const PlaceControlesBloc p = CalculePlaceControles(w);
    const PlaceControle ordre[] = {p.debut,   p.lecture,     p.son,       p.avi,     p.vitesse,
                                   p.opacite, p.marqueDebut, p.marqueFin, p.extraire};
    EXPECT_GE(ordre[0].x, 4) << w;
    for (std::size_t i = 1; i < std::size(ordre); ++i)
      EXPECT_GE(ordre[i].x, ordre[i - 1].x + ordre[i - 1].largeur + 4) << w << " " << i;
    EXPECT_LE(p.extraire.x + p.extraire.largeur, w - 4) << w;
  }
  EXPECT_EQ(kLargeurMinFenetreLecteur, 249 + kLargeurBlocMin);
}

TEST(Titre, DurationOrInterpolatedDateTime) {
  TEtatFilm film;
  std::snprintf(film.FichierFilm, sizeof film.FichierFilm, "%s", "c:\\films\\a.mp4");
  film.DureeFilm = 3725;
  EXPECT_EQ(TitreFilm(film, 61, 3725), "c:\\films\\a.mp4 (00:01:01 / 01:02:05)");
  film.HorairesFilm = 1;
  film.DebutFilm = plat::dt::EncodeDate(2026, 3, 1) + plat::dt::EncodeTime(10, 0, 0, 0);
  film.FinFilm = plat::dt::EncodeDate(2026, 3, 1) + plat::dt::EncodeTime(12, 0, 0, 0);
  EXPECT_EQ(TitreFilm(film, 50, 100), "01/03/2026 11:00:00");
}

TEST(Clip, PlanOfTheExampleFilm) {
  const PlanClip p = CalculeClip(6'000'000, 10, 20, 60, 1500);
  EXPECT_EQ(p.Debut, 1'000'000);
  EXPECT_EQ(p.Nombre, 1'000'000);
  EXPECT_EQ(p.DureeMs, 10'000u);
  EXPECT_EQ(p.NbImages, 250u);
}

TEST(Clip, FileIsByteExact) {
  TempInstallation dossier;
  std::string film = EnteteFilm(1500, 60'000);
  film.resize(60'000);
  for (std::size_t i = 8; i < film.size(); ++i) film[i] = static_cast<char>(i * 7 + 3);
  dossier.WriteFile("film.264", film);
  EXPECT_EQ(EcritClip(dossier.Path("film.264"), dossier.Path("clip.264"), 10, 20, 60, 1500),
            "Le fichier est g\xE9n\xE9r\xE9");
  Bytes entete(8);
  entete.U32(0, 250).U32(4, 10'000);
  EXPECT_EQ(dossier.ReadFile("clip.264"), entete.str() + film.substr(10'000, 10'000));
  // From second 0 the clip carries the film's own header as its first stream bytes.
  EcritClip(dossier.Path("film.264"), dossier.Path("debut.264"), 0, 1, 60, 1500);
  EXPECT_EQ(dossier.ReadFile("debut.264").substr(8), film.substr(0, 1000));
  EXPECT_EQ(EcritClip(dossier.Path("absent.264"), dossier.Path("x.264"), 0, 1, 60, 1500),
            "Erreur d'ouverture de fichier");
  EXPECT_EQ(EcritClip(dossier.Path("film.264"), dossier.Path("pas/de/dossier.264"), 0, 1, 60, 1500),
            "Erreur de cr\xE9"
            "ation de fichier");
}

TEST(Clip, ExtensionsAndAviNames) {
  EXPECT_EQ(ExtensionFilm("c:\\a\\film.264"), ".264");
  EXPECT_EQ(ExtensionFilm("film"), ".mp4");
  EXPECT_EQ(FiltreClip(".264"), "Film (*.264)|*.264");
  EXPECT_EQ(CheminAvi("/tmp/sortie"), "/tmp/sortie.avi");
  EXPECT_EQ(CheminAvi("/tmp/SORTIE.AVI"), "/tmp/SORTIE.AVI");
  EXPECT_EQ(CheminAvi(".avi"), ".avi.avi");
  EXPECT_EQ(CheminAvi("a.avx"), "a.avx.avi");
}

// ---- The rules of one opening of the film, on given values ---------------------------------

TEST(Ouverture, StartPositionTakesTheSameShareOfTheBytesAndOfTheFrames) {
  struct Cas {
    std::int64_t longueur;
    std::int32_t seconde;
    std::int64_t duree;
    std::uint32_t nbImages;
    std::int64_t offset, decalage, reste;
  } cas[] = {
      {60'000'008, 30, 60, 1500, 30'000'004, 750, 30'000'004},  // second 30 of 60: the middle
      {60'000'008, 1, 60, 1500, 1'000'000, 25, 59'000'008},
      {1'000, 1, 3, 100, 333, 33, 667},                          // truncated shares
      {60'000'008, 0, 60, 1500, -1, 0, 60'000'000},              // the start: after the header
      {60'000'008, 60, 60, 1500, -1, 0, 60'000'000},             // at the end: from the start
      {60'000'008, 90, 60, 1500, -1, 0, 60'000'000},
      {60'000'008, -5, 60, 1500, -1, 0, 60'000'000},
      {8, 30, 60, 1500, -1, 0, 0},                               // a header alone
  };
  for (const Cas& c : cas) {
    const TDepartFilm d = DepartFilm(c.longueur, c.seconde, c.duree, c.nbImages);
    EXPECT_EQ(d.offset, c.offset) << c.seconde << " of " << c.duree;
    EXPECT_EQ(d.decalageImages, c.decalage) << c.seconde << " of " << c.duree;
    EXPECT_EQ(d.reste, c.reste) << c.seconde << " of " << c.duree;
  }
}

TEST(Ouverture, PeriodAtEachSpeed) {
  struct Cas {
    std::uint32_t duree, nbImages;
    double vitesse;
    std::int32_t periode;
  } cas[] = {
      {60'000, 1500, 1.0, 40}, {60'000, 1500, 2.0, 20}, {60'000, 1500, 0.1, 400},
      {60'000, 1500, 16.0, 2},  // 2.5 truncated
      {2'000, 50, 1.0, 40},
      {60'000, 1500, 0.0, 4000},  // speed 0: a hundred periods
      {1'000, 3, 0.0, 33'300},    // of whole milliseconds
      {1'000, 3, 1.0, 333},
  };
  for (const Cas& c : cas)
    EXPECT_EQ(PeriodeImageFilm(c.duree, c.nbImages, c.vitesse), c.periode)
        << c.duree << " / " << c.nbImages << " x " << c.vitesse;
}

// In normal play picture n is due n periods after the opening, however long each took.
TEST(Ouverture, AbsolutePacingIsAnchoredAtTheOpening) {
  TCadenceFilm c;
  struct Cas {
    double vitesse;
    std::int64_t montrees, maintenant, delai;
  } cas[] = {
      {1.0, 1, 1'010, 30},   // due 40 ms after the opening at 1,000
      {1.0, 2, 1'030, 50},   // a quick decoding does not pull the next one forward
      {1.0, 10, 1'500, 1},   // late: at once, and no catching up beyond that
      {1.0, 20, 1'700, 100}, // still on the opening's schedule
      {2.0, 3, 1'050, 10},   // due 60 ms at x 2
      {0.1, 1, 1'100, 300},  // due 400 ms at x 0.1
  };
  for (const Cas& k : cas) {
    EXPECT_EQ(DelaiImageFilm(c, {.duree = 60'000, .nbImages = 1500, .ouverture = 1'000,
                                 .debut = k.maintenant - 5, .maintenant = k.maintenant,
                                 .periode = PeriodeImageFilm(60'000, 1500, k.vitesse),
                                 .vitesse = k.vitesse, .montrees = k.montrees}),
              k.delai)
        << "picture " << k.montrees << " x " << k.vitesse;
  }
  EXPECT_FALSE(c.relatif);
}

// After a pause or a speed change, and at speed 0, the pictures keep one period apart on one
// schedule: a wait that ran late shortens the next one instead of adding to every period; a
// picture that ends past its due time starts a new schedule from its own start.
TEST(Ouverture, RelativePacingKeepsOnePeriodOnOneSchedule) {
  struct Pas {
    std::int64_t debut, maintenant, delai;
  };
  const Pas pas[] = {
      {5'000, 5'010, 30},  // anchored at its start: due at 5,040
      {5'043, 5'050, 30},  // the wait ran 3 ms late: still due at 5,080
      {5'080, 5'100, 20},  // due at 5,120
      {5'120, 5'300, 1},   // past 5,160: at once, and the schedule starts again
      {5'301, 5'305, 36},  // from its own start: due at 5,341
  };
  for (double vitesse : {1.0, 0.0}) {
    TCadenceFilm c;
    if (vitesse != 0) c.Change();
    std::int64_t montrees = 100;
    for (const Pas& p : pas) {
      EXPECT_EQ(DelaiImageFilm(c, {.duree = 2'000, .nbImages = 50, .ouverture = 0,
                                   .debut = p.debut, .maintenant = p.maintenant, .periode = 40,
                                   .vitesse = vitesse, .montrees = ++montrees}),
                p.delai)
          << "picture at " << p.debut << " x " << vitesse;
    }
  }
}

std::vector<std::uint8_t> Octets(std::initializer_list<int> o) {
  return std::vector<std::uint8_t>(o.begin(), o.end());
}

TEST(Ouverture, SynchronisationOnHandWrittenBytes) {
  struct Cas {
    const char* quoi;
    std::int32_t codec;
    std::vector<std::uint8_t> octets;
    bool synchro;
    std::int64_t debut;
  } cas[] = {
      // MPEG-4: a predicted picture (top bits 01) is passed, the intra one (00) is taken.
      {"mpeg-4 intra", kCodecFilmMpeg4,
       Octets({7, 0, 0, 1, 0xB6, 0x40, 9, 0, 0, 1, 0xB6, 0x3F, 9}), false, 7},
      {"mpeg-4 sequence start", kCodecFilmMpeg4, Octets({1, 2, 0, 0, 1, 0xB0, 1, 0, 0, 1, 0xB6, 0}),
       false, 2},
      {"mpeg-4 in step already", kCodecFilmMpeg4, Octets({0, 0, 1, 0xB0, 1}), true, -1},
      {"mpeg-4 none", kCodecFilmMpeg4, Octets({0, 0, 1, 0xB6, 0x80, 0, 0, 1, 0xB3, 0}), false, -1},
      // The start code needs one byte after it in the data.
      {"mpeg-4 at the very end", kCodecFilmMpeg4, Octets({5, 0, 0, 1, 0xB0}), false, -1},
      // H.264: a predicted slice is passed; the key picture's unit starts at its parameter sets.
      {"h.264 key picture", kCodecFilmH264,
       Octets({0, 0, 0, 1, 0x41, 0x9A, 0x11, 0x22, 0, 0, 0, 1, 0x67, 0x42, 0x00, 0x1E, 0, 0, 0, 1,
               0x68, 0xCE, 0x38, 0x80, 0, 0, 0, 1, 0x65, 0x88, 0x84, 0x00}),
       false, 8},
      {"h.264 none", kCodecFilmH264, Octets({0, 0, 0, 1, 0x41, 0x9A, 0x11, 0x22, 0x33}), false, -1},
      {"motion-jpeg", kCodecFilmMjpeg, Octets({0xFF, 0xD8, 0xFF, 0xD9, 0, 0}), false, -1},
  };
  for (const Cas& c : cas) {
    EXPECT_EQ(DebutSynchroFilm(c.codec, c.octets.data(), static_cast<std::int64_t>(c.octets.size()),
                               c.synchro),
              c.debut)
        << c.quoi;
  }
}

TEST(Ouverture, SkipAfterAFailedPictureOnHandWrittenBytes) {
  // Start codes at 3 (00 00 01), 10 (00 00 00 01 and so 00 00 01 at 11), an end marker at 20.
  std::vector<std::uint8_t> o(40, 0x55);
  o[3] = o[4] = 0;
  o[5] = 1;
  o[10] = o[11] = o[12] = 0;
  o[13] = 1;
  o[20] = 0xFF;
  o[21] = 0xD9;
  const std::int64_t n = static_cast<std::int64_t>(o.size());
  struct Cas {
    std::int32_t codec;
    std::int64_t position, suite;
  } cas[] = {
      {kCodecFilmMpeg4, 0, 3},     {kCodecFilmMpeg4, 3, 11},  // searched after the position
      {kCodecFilmMpeg4, 11, 1011},                            // none: 1,000 bytes on
      {kCodecFilmH264, 0, 10},     {kCodecFilmH264, 10, 1010},
      {kCodecFilmMjpeg, 0, 22},    {kCodecFilmMjpeg, 20, 22},  // from the position, past it
      {kCodecFilmMjpeg, 21, 10021},                           // none: 10,000 bytes on
      {7, 5, 1005},
  };
  for (const Cas& c : cas)
    EXPECT_EQ(SuiteApresEchecFilm(c.codec, o.data(), c.position, n), c.suite)
        << "codec " << c.codec << " at " << c.position;
}

// ---- Playback thread on a simulated clock -------------------------------------------------

class HorlogeSimulee : public HorlogeLecteur {
 public:
  std::int64_t Maintenant() override { return t_.load(); }
  bool Dors(Th_Lecteur_Magneto& th, int ms) override {
    t_ += std::max(ms, 0);
    if (ms > 0) t_ += retard;  // a wait that runs late, as on a busy machine
    std::this_thread::sleep_for(std::chrono::microseconds(20));
    return th.Terminated();
  }

 private:
  std::atomic<std::int64_t> t_{0};

 public:
  std::atomic<int> retard{0};
};

class Lecture : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::string(KP_FFMPEG).empty()) GTEST_SKIP() << "no ffmpeg";
    ASSERT_TRUE(CreeVerrousLecteur(h.Voies()));
    h.Voies().InitialiseVoies();
    ASSERT_TRUE(AlloueTamponsVoieLecteur(h.Voies()));
    h.Lecture().VitesseMagneto = 1.0;
    ArretGeneral = 0;
  }
  void TearDown() override {
    th_.reset();
    LibereTamponsVoieLecteur(h.Voies());
    FermeVerrousLecteur(h.Voies());
  }
  void Film(const std::string& genre, std::uint32_t nb, std::uint32_t dureeMs,
            const std::string& flux) {
    dossier_.WriteFile("film." + genre, EnteteFilm(nb, dureeMs) + flux);
    std::snprintf(film_.FichierFilm, sizeof film_.FichierFilm, "%s",
                  dossier_.Path("film." + genre).c_str());
    film_.CodecFilm = CodecExtension("." + genre);
    film_.NbImagesFilm = nb;
    film_.DureeFilm = dureeMs / 1000;
  }
  void Lance() {
    SortieImagesLecteur sortie;
    sortie.SurFilPrincipal = false;
    sortie.Affiche = [this](const QImage& i) {
      std::lock_guard<std::mutex> g(m_);
      images_.push_back(i);
    };
    th_.reset(plat::NewThread<Th_Lecteur_Magneto>(false, 0, h.Voies(), h.Lecture(), film_, sortie,
                                                  &horloge_));
  }
  bool Fini() {
    return Attend(
        [this] {
          h.Voies().Verrou(0);
          const bool f = h.Voies()[0].MinuteTerminee;
          h.Voies().Libere(0);
          return f;
        },
        testing_support::kLongWaitMs);
  }
  std::vector<QImage> Images() {
    std::lock_guard<std::mutex> g(m_);
    return images_;
  }

  // The owners the playback thread is handed: the test's own, never the process's.
  testing_support::HarnaisThreads h;
  TempInstallation dossier_;
  TEtatFilm film_;  // the player's state, as the start-up makes it
  HorlogeSimulee horloge_;
  std::unique_ptr<Th_Lecteur_Magneto> th_;
  std::mutex m_;
  std::vector<QImage> images_;
};

TEST_F(Lecture, Mpeg4PicturesFollowTheAbsolutePaceAtEachSpeed) {
  const std::string flux = Flux(dossier_, "mp4", 2);
  ASSERT_FALSE(flux.empty());
  for (double vitesse : {1.0, 2.0, 0.1}) {
    Film("mp4", 50, 2000, flux);  // 40 ms a picture
    h.Lecture().VitesseMagneto = vitesse;
    images_.clear();
    LanceVoie(h.Voies(), 0);
    Lance();
    ASSERT_TRUE(Fini());
    const auto instants = th_->InstantsAffichage();
    ASSERT_GE(instants.size(), 45u) << vitesse;
    // Picture n (from 0) is shown 40 n / speed ms after the opening.
    for (std::size_t n = 0; n < instants.size(); ++n) {
      const double du = 40.0 * n / vitesse;
      EXPECT_NEAR(static_cast<double>(instants[n]), du, 2.0) << "speed " << vitesse << " n " << n;
    }
    h.Voies().Verrou(0);
    EXPECT_NEAR(h.Voies()[0].PositionMinute, 100.0, 10.0);
    EXPECT_EQ(h.Voies()[0].IntervalleImage, static_cast<std::int32_t>(2000.5 / (50 * vitesse)));
    h.Voies()[0].LectureActive = 0;
    h.Voies().Libere(0);
    ASSERT_FALSE(Images().empty());
    EXPECT_EQ(Images().back().width(), 160);
    th_.reset();
  }
}

TEST_F(Lecture, SeekShowsOnePictureAndCountsSkippedFrames) {
  const std::string flux = Flux(dossier_, "mp4", 4);
  ASSERT_FALSE(flux.empty());
  Film("mp4", 100, 4000, flux);
  film_.PositionFilm = 2;  // the middle of the film
  h.Voies().Verrou(0);
  h.Voies()[0].DemandeImageFixe = 1;
  h.Voies().Libere(0);
  Lance();
  ASSERT_TRUE(Fini());
  ASSERT_TRUE(Attend([&] { return Images().size() == 2; }));  // the black picture, then one
  EXPECT_EQ(Images()[0].width(), 160);
  EXPECT_EQ(Images()[0].pixel(5, 5), qRgb(0, 0, 0));
  h.Voies().Verrou(0);
  // 50 frames counted as shown by the seek, then the picture at the new second.
  EXPECT_NEAR(h.Voies()[0].PositionMinute, 51.0, 0.01);
  EXPECT_EQ(h.Voies()[0].DemandeImageFixe, 0);
  h.Voies().Libere(0);
}

// Play pressed while the thread shows the one picture of a new film: that picture's opening
// does not end the playback just started; the film plays on.
TEST_F(Lecture, PlayDuringTheSinglePictureOfANewFilmPlays) {
  const std::string flux = Flux(dossier_, "mp4", 2);
  ASSERT_FALSE(flux.empty());
  Film("mp4", 50, 2000, flux);
  h.Voies().Verrou(0);
  h.Voies()[0].DemandeImageFixe = 1;
  h.Voies().Libere(0);
  SortieImagesLecteur sortie;
  sortie.SurFilPrincipal = false;
  std::atomic<int> montrees{0};
  sortie.Affiche = [&](const QImage& i) {
    // The black picture, then the film's first one: Play comes in while it is shown.
    bool noire = true;
    for (int y = 0; y < i.height() && noire; y += 4)
      for (int x = 0; x < i.width() && noire; x += 4) noire = i.pixel(x, y) == qRgb(0, 0, 0);
    if (!noire && montrees++ == 0) LanceVoie(h.Voies(), 0);
  };
  th_.reset(plat::NewThread<Th_Lecteur_Magneto>(false, 0, h.Voies(), h.Lecture(), film_, sortie,
                                                &horloge_));
  ASSERT_TRUE(Attend([&] { return montrees.load() >= 20; })) << montrees.load();
  h.Voies().Verrou(0);
  EXPECT_EQ(h.Voies()[0].LectureActive, 1);
  h.Voies().Libere(0);
  ASSERT_TRUE(Fini());  // then it plays to its end
}

TEST_F(Lecture, PauseSwitchesToRelativePacing) {
  const std::string flux = Flux(dossier_, "264", 2);
  ASSERT_FALSE(flux.empty());
  Film("264", 50, 2000, flux);
  LanceVoie(h.Voies(), 0);
  h.Voies().Verrou(0);
  h.Voies()[0].LecturePause = 1;  // paused from the start: one period between pictures
  h.Voies().Libere(0);
  Lance();
  // Well into the pause: its waits have moved the clock past the opening's (250 ms).
  ASSERT_TRUE(Attend([&] { return horloge_.Maintenant() > 2000; }));
  h.Voies().Verrou(0);
  h.Voies()[0].LecturePause = 0;
  h.Voies().Libere(0);
  ASSERT_TRUE(Fini());
  const auto instants = th_->InstantsAffichage();
  ASSERT_GE(instants.size(), 40u);
  for (std::size_t n = 2; n < instants.size(); ++n) {
    EXPECT_NEAR(static_cast<double>(instants[n] - instants[n - 1]), 40.0, 1.0) << n;
  }
}

// Waits that run 3 ms late: after a pause (as after a speed change) the pictures still come
// one period apart on average; the lateness is not added to every period.
TEST_F(Lecture, RelativePacingDoesNotAddLateWaitsToEveryPeriod) {
  const std::string flux = Flux(dossier_, "mp4", 2);
  ASSERT_FALSE(flux.empty());
  Film("mp4", 50, 2000, flux);
  horloge_.retard = 3;
  LanceVoie(h.Voies(), 0);
  h.Voies().Verrou(0);
  h.Voies()[0].LecturePause = 1;
  h.Voies().Libere(0);
  Lance();
  // Well into the pause: its waits have moved the clock past the opening's (250 ms).
  ASSERT_TRUE(Attend([&] { return horloge_.Maintenant() > 2000; }));
  h.Voies().Verrou(0);
  h.Voies()[0].LecturePause = 0;
  h.Voies().Libere(0);
  ASSERT_TRUE(Fini());
  const auto instants = th_->InstantsAffichage();
  ASSERT_GE(instants.size(), 40u);
  for (std::size_t n = 2; n < instants.size(); ++n) {
    EXPECT_NEAR(static_cast<double>(instants[n] - instants[n - 1]), 40.0, 4.0) << n;
  }
  const double moyenne =
      static_cast<double>(instants.back() - instants[1]) / static_cast<double>(instants.size() - 2);
  EXPECT_NEAR(moyenne, 40.0, 0.5);
}

TEST_F(Lecture, MotionJpegWithoutEndMarkerEndsTheFilm) {
  std::string flux = Flux(dossier_, "mjp", 1);
  ASSERT_FALSE(flux.empty());
  // Cut the stream's end markers: no picture can be completed.
  for (std::size_t p = flux.find("\xFF\xD9"); p != std::string::npos; p = flux.find("\xFF\xD9"))
    flux[p + 1] = 0;
  Film("mjp", 25, 1000, flux);
  LanceVoie(h.Voies(), 0);
  Lance();
  ASSERT_TRUE(Fini());
  EXPECT_TRUE(th_->InstantsAffichage().empty());
}

TEST_F(Lecture, MotionJpegRecordsThePictureSize) {
  const std::string flux = Flux(dossier_, "mjp", 1);
  ASSERT_FALSE(flux.empty());
  Film("mjp", 25, 1000, flux);
  film_.NouveauFilm = 1;
  LanceVoie(h.Voies(), 0);
  Lance();
  ASSERT_TRUE(Fini());
  EXPECT_GE(th_->InstantsAffichage().size(), 24u);
  EXPECT_EQ(film_.LargeurImage.load(), 160);
  EXPECT_EQ(film_.HauteurImage.load(), 120);
  EXPECT_EQ(film_.NouveauFilm.load(), 0);
}

TEST_F(Lecture, MissingFileShowsBlackPictureAndEndsTheFilm) {
  std::snprintf(film_.FichierFilm, sizeof film_.FichierFilm, "%s",
                dossier_.Path("absent.mp4").c_str());
  film_.DureeFilm = 2;
  LanceVoie(h.Voies(), 0);
  Lance();
  ASSERT_TRUE(Fini());
  ASSERT_TRUE(Attend([&] { return !Images().empty(); }));
  EXPECT_EQ(Images()[0].size(), QSize(160, 120));
}

// ---- AVI export ----------------------------------------------------------------------------

std::string Chunk(const std::string& fourcc, const std::string& donnees) {
  Bytes t(8);
  t.Text(0, fourcc).U32(4, static_cast<std::uint32_t>(donnees.size()));
  return t.str() + donnees + (donnees.size() % 2 ? std::string(1, '\0') : "");
}

class Avi : public Lecture {};

TEST_F(Avi, Mpeg4FilmIsCopiedPictureByPicture) {
  const std::string flux = Flux(dossier_, "mp4", 2);
  ASSERT_FALSE(flux.empty());
  Film("mp4", 50, 2000, flux);
  std::vector<std::uint8_t> tampon(15'728'694);
  ASSERT_EQ(ExporteAviLecteur(film_, dossier_.Path("f.avi"), tampon.data()), 0);
  const std::string avi = dossier_.ReadFile("f.avi");
  ASSERT_GT(avi.size(), 300u);
  // The headers, written by hand: one video stream, 25,000 pictures per 1,000 s.
  Bytes strh(56);
  strh.Text(0, "vids").Text(4, "DIVX").U32(20, 1000).U32(24, 25'000);
  strh.U32(36, 0).U32(40, 0).U32(44, 0);
  strh.U8(52, 160).U8(54, 120);
  Bytes strf(40);
  strf.U32(0, 40).U32(4, 160).U32(8, 120).U8(12, 1).U8(14, 24).Text(16, "DX50").U32(20, 1'843'200);
  EXPECT_EQ(avi.substr(0, 4), "RIFF");
  EXPECT_EQ(Lit32(avi, 4), avi.size() - 8);
  EXPECT_EQ(avi.substr(8, 4), "AVI ");
  EXPECT_EQ(avi.substr(12, 4), "LIST");
  EXPECT_EQ(avi.substr(20, 8), "hdrlavih");
  const std::size_t strl = 20 + 4 + 8 + 56;
  EXPECT_EQ(avi.substr(strl, 4), "LIST");
  EXPECT_EQ(Lit32(avi, strl + 4), 4u + 8 + 56 + 8 + 40);
  EXPECT_EQ(avi.substr(strl + 8, 4), "strl");
  // Length and buffer size come from the samples: compare the other fields by hand.
  std::string s = avi.substr(strl + 20, 56);
  const std::uint32_t longueur = Lit32(s, 32);
  s.replace(32, 8, std::string(8, '\0'));
  EXPECT_EQ(s, strh.str());
  EXPECT_EQ(avi.substr(strl + 76, 8), Chunk("strf", strf.str()).substr(0, 8));
  EXPECT_EQ(avi.substr(strl + 84, 40), strf.str());
  const std::size_t movi = strl + 124;
  EXPECT_EQ(avi.substr(movi, 4), "LIST");
  EXPECT_EQ(avi.substr(movi + 8, 4), "movi");
  // Every picture but the last, unchanged; the first begins with the sequence headers.
  std::size_t p = movi + 12;
  const std::size_t debut = flux.find(std::string("\0\0\1\xB0", 4));
  std::size_t dansFlux = debut;
  std::uint32_t n = 0;
  while (avi.substr(p, 4) == "00dc") {
    const std::uint32_t t = Lit32(avi, p + 4);
    EXPECT_EQ(avi.substr(p + 8, t), flux.substr(dansFlux, t)) << n;
    dansFlux += t;
    p += 8 + t + (t % 2);
    ++n;
  }
  EXPECT_EQ(n, longueur);
  EXPECT_EQ(n, 49u);  // 50 pictures, the last one left out
  EXPECT_EQ(avi.substr(p, 4), "idx1");
  EXPECT_EQ(Lit32(avi, p + 4), 16 * n);
  EXPECT_EQ(Lit32(avi, p + 8 + 8), 4u);  // first chunk right after the "movi" type
  // Intra pictures, and only they, are key frames in the index (players seek to them).
  std::uint32_t cles = 0;
  std::size_t chunk = movi + 12;
  for (std::uint32_t k = 0; k < n; ++k) {
    const std::uint32_t t = Lit32(avi, chunk + 4);
    const std::string image = avi.substr(chunk + 8, t);
    const std::size_t vop = image.find(std::string("\0\0\1\xB6", 4));
    ASSERT_NE(vop, std::string::npos) << k;
    const bool intra = (static_cast<std::uint8_t>(image[vop + 4]) >> 6) == 0;
    EXPECT_EQ(Lit32(avi, p + 8 + 16 * k + 4), intra ? 0x10u : 0u) << k;
    cles += intra ? 1 : 0;
    chunk += 8 + t + (t % 2);
  }
  EXPECT_GE(cles, 1u);
  EXPECT_LT(cles, n);
}

TEST_F(Avi, MotionJpegFilmIsReencoded) {
  const std::string flux = Flux(dossier_, "mjp", 1);
  ASSERT_FALSE(flux.empty());
  Film("mjp", 25, 1000, flux);
  std::vector<std::uint8_t> tampon(15'728'694);
  ASSERT_EQ(ExporteAviLecteur(film_, dossier_.Path("j.avi"), tampon.data()), 0);
  const std::string avi = dossier_.ReadFile("j.avi");
  const std::size_t movi = avi.find("movi");
  ASSERT_NE(movi, std::string::npos);
  ASSERT_EQ(avi.substr(movi + 4, 4), "00dc");
  // The first re-encoded picture decodes to the film's size.
  const std::uint32_t t = Lit32(avi, movi + 8);
  TOVMP4_DEC_Init(5);
  std::int32_t lg = 0, c = 0, w = 0, h = 0;
  EXPECT_EQ(
      TOVMP4_DEC_GetFrame(5, reinterpret_cast<const std::uint8_t*>(avi.data()) + movi + 12,
                          static_cast<std::int32_t>(t), tampon.data(), &lg, 0, &c, nullptr, &w, &h),
      0);
  TOVMP4_DEC_Termine(5);
  EXPECT_EQ(w, 160);
  EXPECT_EQ(h, 120);
  EXPECT_EQ(Lit32(avi, 48), 25u);  // total frames of the main header
}

// The rate is frames x 1,000 / seconds in 64 bits: a damaged header whose rate no AVI stream
// header holds fails the export. An H.264 film with B pictures keeps every picture but the
// last one (the decoder's held-back pictures are taken at the end).
TEST_F(Avi, DamagedRatesFailAndBPicturesAreKept) {
  const std::string mp4 = Flux(dossier_, "mp4", 4);
  ASSERT_FALSE(mp4.empty());
  std::vector<std::uint8_t> tampon(15'728'694);
  Film("mp4", 0xFFFFFFFFu, 4000, mp4);
  EXPECT_EQ(ExporteAviLecteur(film_, dossier_.Path("abime.avi"), tampon.data()), -1);
  EXPECT_FALSE(dossier_.Exists("abime.avi"));

  const auto octets = testing_support::FfmpegStream(
      KP_FFMPEG, dossier_.Dir(), "b.h264", "testsrc=size=160x120:rate=25",
      {"-t", "6", "-pix_fmt", "yuv420p", "-c:v", "libx264", "-g", "25", "-bf", "3", "-f", "h264"});
  ASSERT_FALSE(octets.empty());
  Film("264", 150, 6000, std::string(octets.begin(), octets.end()));
  ASSERT_EQ(ExporteAviLecteur(film_, dossier_.Path("b.avi"), tampon.data()), 0);
  const std::string avi = dossier_.ReadFile("b.avi");
  const std::size_t idx = avi.rfind("idx1");
  ASSERT_NE(idx, std::string::npos);
  EXPECT_EQ(Lit32(avi, idx + 4) / 16, 149u);
  EXPECT_EQ(Lit32(avi, 48), 149u);  // total frames of the main header
}

// A failed export is no AVI: an existing file of that name stays as it was and no other file
// is left behind.
TEST_F(Avi, FailuresLeaveAnExistingFileAsItWas) {
  const std::string flux = Flux(dossier_, "mp4", 2);
  ASSERT_FALSE(flux.empty());
  std::vector<std::uint8_t> tampon(15'728'694);
  dossier_.WriteFile("sortie/f.avi", "ancien");
  // A film without one picture in it.
  Film("mp4", 50, 2000, std::string(50'000, '\x55'));
  EXPECT_EQ(ExporteAviLecteur(film_, dossier_.Path("sortie/f.avi"), tampon.data()), -1);
  EXPECT_EQ(dossier_.ReadFile("sortie/f.avi"), "ancien");
  // A disk that fills up during the export.
  Film("mp4", 50, 2000, flux);
  {
    DisquePlein plein(flux.size() / 2);
    EXPECT_EQ(ExporteAviLecteur(film_, dossier_.Path("sortie/f.avi"), tampon.data()), -1);
  }
  EXPECT_EQ(dossier_.ReadFile("sortie/f.avi"), "ancien");
  EXPECT_EQ(Fichiers(dossier_.Path("sortie")), std::vector<std::string>{"f.avi"});
  // With room enough the AVI replaces the file.
  EXPECT_EQ(ExporteAviLecteur(film_, dossier_.Path("sortie/f.avi"), tampon.data()), 0);
  EXPECT_EQ(dossier_.ReadFile("sortie/f.avi").substr(0, 4), "RIFF");
  EXPECT_EQ(Fichiers(dossier_.Path("sortie")), std::vector<std::string>{"f.avi"});
}

TEST_F(Avi, NoDurationFails) {
  film_.DureeFilm = 0;
  std::vector<std::uint8_t> tampon(16);
  EXPECT_EQ(ExporteAviLecteur(film_, dossier_.Path("x.avi"), tampon.data()), -1);
}

}  // namespace
