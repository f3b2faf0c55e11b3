// The playback threads of a tile against the simulated recorder's recorded day: the video
// playback thread in its three ways of getting a minute (blocks through the fetcher, whole
// files, local reading), its pace rules, pause and steps, a missing minute and a still
// picture; the zone body's searches; the reduced slow-link playback; the pure rules of the
// panel and the analysis filter.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "recorder_peer.h"
#include "recorder_playback.h"
#include "tests/support/bytes.h"
#include "tests/support/installation.h"
#include "tests/support/wait.h"
#include "tests/viewer/harnais_threads.h"
#include "viewer/core/channel_set.h"
#include "viewer/core/locks.h"
#include "viewer/core/site_model.h"
#include "viewer/live/proprietaires.h"
#include "viewer/live/tile_picture.h"
#include "viewer/playback/analyse_lecture.h"
#include "viewer/playback/block_fetcher.h"
#include "viewer/playback/environnement_lecture.h"
#include "viewer/playback/query_client.h"
#include "viewer/playback/th_magneto_adsl_reduit.h"
#include "viewer/playback/th_magneto_minute.h"
#include "viewer/playback/th_magneto_son.h"
#include "viewer/playback/th_magneto_voie.h"

namespace {

using testing_support::WaitUntil;
using testing_support::WaitWithEvents;

constexpr const char* kJour = "05-03-2024";

std::mutex g_envMutex;
EnvironnementMagnetoVoie g_env;
EnvironnementMagnetoVoie LitEnv() {
  std::lock_guard<std::mutex> l(g_envMutex);
  return g_env;
}
EnvironnementMagneto g_envRequetes;
EnvironnementMagneto LitEnvRequetes() {
  return g_envRequetes;
}
EnvironnementReduit g_envReduit;
EnvironnementReduit LitEnvReduit() {
  std::lock_guard<std::mutex> l(g_envMutex);
  return g_envReduit;
}

// The recorded day's streams, made once per build tree.
const std::map<std::string, peers::RecordedStream>* Flux() {
  static std::map<std::string, peers::RecordedStream> flux;
  static bool fait = false, ok = false;
  if (!fait) {
    fait = true;
    std::string erreur;
    ok = peers::MakeRecordedStreams(KP_FFMPEG, KP_PEER_CACHE, peers::DefaultRecordedDay(kJour),
                                    flux, erreur);
  }
  return ok ? &flux : nullptr;
}

class Lecture : public ::testing::Test {
 protected:
  void SetUp() override {
    if (Flux() == nullptr) GTEST_SKIP() << "no ffmpeg to make the recorded day";
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    ancien_ = cwd;
    ASSERT_EQ(::chdir(inst.Dir().c_str()), 0);
    ASSERT_TRUE(CreeVerrouGlobal());
    ArretGeneral = 0;
    h.Lecture().VitesseMagneto = 16;
    std::snprintf(h.Lecture().CurseurMagneto.Date, sizeof h.Lecture().CurseurMagneto.Date, "%s",
                  kJour);
    h.Lecture().CurseurMagneto.Heure = 10;
    h.Lecture().CurseurMagneto.Minute = 0;
    h.Lecture().CurseurMagneto.Seconde = 0;
    h.DonneTampon(0);
    h.Pointe(0, "127.0.0.1", peer.Port());
    Sous([&](TVoie& v) { v.EmplacementAffichage = 0; });
    {
      std::lock_guard<std::mutex> l(g_envMutex);
      g_env = {};
      g_env.NbTuiles = 1;
      g_env.CodeMosaique = 5;
      g_envReduit = {};
    }
    g_envRequetes = {};
    DelaisMagneto d;
    d.Connexion = d.Flux = d.AttenteFichier = 30'000;
    d.EssaisNormal = 30'000;
    h.Delais().DelaisRequetesMagneto = d;
    delais.Demarrage = 0;
    delais.Decodeur = 1;
    delais.FinLecture = 1;
    delais.ApresSynchro = 1;
    delais.AttenteBlocs = 5;
    lecture_ = std::make_unique<peers::RecorderPlayback>(peer, peers::DefaultRecordedDay(kJour),
                                                         *Flux());
    // The tile's display: takes every published picture.
    h.Affiche(0);
  }
  void TearDown() override {
    h.ArreteAffichage();
    thread_.reset();
    reduit_.reset();
    ThreadsLecture.ThRecup[0] = nullptr;
    recup_.reset();
    lecture_.reset();
    if (!ancien_.empty()) ::chdir(ancien_.c_str());
    FermeVerrous(h.Voies());
  }
  template <class F>
  void Sous(F f) {
    ASSERT_EQ(h.Voies().Verrou(0), 0);
    f(h.Voies()[0]);
    h.Voies().Libere(0);
  }
  template <class T>
  T Lit(T TVoie::*champ) {
    T r{};
    if (h.Voies().Verrou(0) == 0) {
      r = h.Voies()[0].*champ;
      h.Voies().Libere(0);
    }
    return r;
  }
  void Camera(int index) {
    const peers::RecordedCamera& c = lecture_->Day().cameras[index];
    Sous([&](TVoie& v) {
      CopieTexte(v.NomCamera, c.name);
      CopieTexte(v.RacineEnregistrement, c.root);
      v.CodecEnregistre = c.codec;
    });
  }
  void Environnement(const std::function<void(EnvironnementMagnetoVoie&)>& f) {
    std::lock_guard<std::mutex> l(g_envMutex);
    f(g_env);
  }
  // What the playback threads read (the test's values) and draw besides their tile: the
  // search dialog's picture when a test gives one, nothing else.
  TModulesMagnetoVoie ModulesMagneto() {
    return {.Environnement = LitEnv,
            .CibleRecherche = [this] { return cibleRecherche_; },
            .AfficheZoomLive = [] {},
            .AfficheMultiVues = [](int) {}};
  }
  TImageTuile* cibleRecherche_ = nullptr;

  void Demarre() {
    if (!g_env.LectureLocale && !g_env.TransfertMinuteEntiere) {
      DelaisRecupMagneto d;
      d.Demarrage = 0;
      d.PauseCourte = 1;
      d.Repos = reposRecup;
      d.PauseBlocComplet = 1;
      // A loaded machine can hold the simulated recorder back for seconds: a block is given
      // up only after a long silence, so that no transfer fails for it.
      d.SilenceMax = 400;
      recup_.reset(plat::NewThread<ThRecupMagnetoADSL>(false, 0, h.Voies(), LitEnvRequetes, d));
      ThreadsLecture.ThRecup[0] = recup_.get();
    }
    thread_.reset(plat::NewThread<ThMagnetoVoie>(false, 0, h.Voies(), h.Lecture(), h.JeuTuiles(),
                                                 h.Sites(), h.Delais(), ModulesMagneto(), delais));
  }
  void Joue(bool actif) {
    Sous([&](TVoie& v) { v.LectureActive = actif ? 1 : 0; });
  }
  std::vector<std::string> Requetes(const std::string& debut) {
    std::vector<std::string> r;
    for (const std::string& q : peer.Requests())
      if (q.rfind(debut, 0) == 0) r.push_back(q);
    return r;
  }
  bool MinuteFinie() { return Lit(&TVoie::MinuteTerminee) != 0; }
  // The recorder drops the first whole-file request without a byte: the viewer's copy is
  // empty; the later ones are served.
  void PerdPremiereDemandeFichier() {
    peer.SetHandler("MAGNETO;FICHIER",
                    [this, fichier = peer.HandlerFor("MAGNETO;FICHIER")](
                        peers::RecorderConnection& c, const std::string& r) {
                      if (demandesFichier_++ == 0) {
                        c.EndConnection();
                        return;
                      }
                      fichier(c, r);
                    });
  }
  std::atomic<int> demandesFichier_{0};
  void MinuteSuivante() {
    ASSERT_EQ(VerrouGlobal(), 0);
    ++h.Lecture().CurseurMagneto.Minute;
    h.Lecture().CurseurMagneto.Seconde = 0;
    LibereGlobal();
    Sous([](TVoie& v) { v.MinuteTerminee = 0; });
  }

  // The owners the threads are handed: the test's own, never the process's.
  testing_support::HarnaisThreads h;
  testing_support::TempInstallation inst;
  peers::RecorderPeer peer;
  std::unique_ptr<peers::RecorderPlayback> lecture_;
  DelaisMagnetoVoie delais;
  std::unique_ptr<ThMagnetoVoie> thread_;
  std::unique_ptr<ThRecupMagnetoADSL> recup_;
  std::unique_ptr<TH_MagnetoADSLReduit> reduit_;
  int reposRecup = 5;  // the block fetcher's idle wait

 private:
  std::string ancien_;
};

TEST_F(Lecture, RemoteMinutesComeInBlocksAndFollowEachOtherWhenTheDisplayGivesTheNext) {
  Camera(0);  // H.264, 600 pictures a minute, more than one block
  Demarre();
  Joue(true);
  ASSERT_TRUE(WaitUntil([&] { return MinuteFinie(); }));
  const std::string chemin = "D:\\rec\\Entree\\05-03-2024\\10\\05-03-2024-10-00.264";
  EXPECT_EQ(Requetes("MAGNETO;FIC_INFO;"), std::vector<std::string>{"MAGNETO;FIC_INFO;" + chemin + ";"});
  const auto blocs = Requetes("MAGNETO;FIC_BLOC;");
  ASSERT_EQ(blocs.size(), 2u);  // the file's two blocks, nothing after its end
  EXPECT_EQ(blocs[1], "MAGNETO;FIC_BLOC;" + chemin + ";1;");
  EXPECT_EQ(thread_->ImagesMontrees(), 600);  // every picture decoded, the last one too
  EXPECT_GT(h.ImagesAffichees(), 0);
  EXPECT_NEAR(Lit(&TVoie::PositionMinute), 100.0, 0.2);
  // The tile holds its last picture until the next minute is given.
  EXPECT_TRUE(testing_support::NeverWithin(std::chrono::milliseconds(100),
                                           [&] { return Requetes("MAGNETO;FIC_INFO;").size() > 1; }));
  MinuteSuivante();
  ASSERT_TRUE(WaitUntil([&] { return Requetes("MAGNETO;FIC_INFO;").size() == 2; }));
  EXPECT_NE(Requetes("MAGNETO;FIC_INFO;")[1].find("05-03-2024-10-01.264"), std::string::npos);
  ASSERT_TRUE(WaitUntil([&] { return MinuteFinie(); }));
  EXPECT_EQ(thread_->ImagesMontrees(), 1200);
  EXPECT_EQ(thread_->MinutesJouees(), 2);
}

// A playback thread plays on the channel set it is handed, and on no other: its pictures are
// decoded into that set's channel buffer and published to that set's tile, while the
// process's own set (its lock made and a buffer given, as the start-up leaves them) is never
// written.
TEST_F(Lecture, AThreadHandedAChannelSetPublishesItsPicturesThereAndLeavesTheProcesssSetAlone) {
  TJeuVoies& processus = ProprietairesDuProcessus().Voies;
  ASSERT_TRUE(processus.CreeVerrou(0));
  std::vector<std::uint8_t> tamponProcessus(kTailleTamponImage, 0x5A);
  ASSERT_TRUE(processus.SousVerrou(0, [&](TVoie& v) {
    v.TamponImage = v.ImageDirect = tamponProcessus.data();
    v.EmplacementAffichage = 0;
  }));
  std::string processusAvant;
  processus.SousVerrou(0, [&](TVoie& v) { processusAvant = EtatGardeVoie(v); });
  Environnement([](EnvironnementMagnetoVoie& e) { e.TransfertMinuteEntiere = true; });
  Camera(1);  // MPEG-4: decoded into the channel's buffer
  std::uint8_t* tampon = h.Lit(0, &TVoie::ImageDirect);
  Demarre();
  Joue(true);
  EXPECT_TRUE(WaitUntil([&] { return h.ImagesAffichees() > 0; }));
  Joue(false);
  thread_.reset();
  EXPECT_TRUE(std::any_of(tampon, tampon + 100'000, [](std::uint8_t o) { return o != 0; }));
  processus.SousVerrou(0, [&](TVoie& v) {
    EXPECT_EQ(v.NouvelleImageDirect, 0);
    EXPECT_EQ(v.NouvelleImageLecture, 0);
    EXPECT_EQ(EtatGardeVoie(v), processusAvant);
    InitialiseVoie(v);
    v.TamponImage = v.ImageDirect = nullptr;
  });
  processus.FermeVerrous();
  EXPECT_TRUE(std::all_of(tamponProcessus.begin(), tamponProcessus.end(),
                          [](std::uint8_t o) { return o == 0x5A; }));
}

// Idle, the tile's playback, block fetcher and sound threads wait for a change of the
// channel's playback state, however long their idle waits: playback starts at once.
TEST_F(Lecture, IdleThreadsStartAtOnceWhenPlaybackIsWanted) {
  delais.Live = delais.Prete = delais.Arret = 3'600'000;
  reposRecup = 3'600'000;
  DelaisMagnetoSon ds;
  ds.Demarrage = 0;
  ds.Veille = 3'600'000;
  std::unique_ptr<ThMagnetoSon> son(plat::NewThread<ThMagnetoSon>(
      false, 0, h.Voies(), h.Lecture(), h.Sites(), h.Delais(), EnvironnementLectureParDefaut, ds));
  Camera(0);  // H.264 with sound
  Demarre();
  // Their first looks find nothing to do.
  EXPECT_TRUE(testing_support::NeverWithin(std::chrono::milliseconds(200),
                                           [&] { return !peer.Requests().empty(); }));
  Sous([](TVoie& v) {
    v.SonDisponible = v.SonActif = 1;
    v.LectureActive = 1;
  });
  ASSERT_TRUE(WaitUntil([&] { return MinuteFinie() && thread_->ImagesMontrees() == 600; }));
  EXPECT_EQ(Requetes("MAGNETO;FIC_BLOC;").size(), 2u);
  EXPECT_TRUE(WaitUntil([&] { return son->DernierFichier().find(".tmp") != std::string::npos; }));
  Joue(false);
  son.reset();  // ends at once, though its wait is an hour long
}

TEST_F(Lecture, WholeFilesAreFetchedOncePerMinuteAndASecondStartsInsideTheFile) {
  Environnement([](EnvironnementMagnetoVoie& e) { e.TransfertMinuteEntiere = true; });
  Camera(1);  // MPEG-4, 300 pictures
  Demarre();
  Joue(true);
  ASSERT_TRUE(WaitUntil([&] { return MinuteFinie(); }));
  EXPECT_EQ(thread_->ImagesMontrees(), 300);
  Joue(false);
  ASSERT_TRUE(WaitUntil([&] { return Lit(&TVoie::DecodeurLectureOuvert) == 0; }));
  // The same minute from second 30: no new request, and the minute starts half-way.
  ASSERT_EQ(VerrouGlobal(), 0);
  h.Lecture().CurseurMagneto.Seconde = 30;
  LibereGlobal();
  Sous([](TVoie& v) { v.MinuteTerminee = 0; });
  const std::int64_t avant = thread_->ImagesMontrees();
  Joue(true);
  ASSERT_TRUE(WaitUntil([&] { return MinuteFinie() && thread_->ImagesMontrees() > avant; }));
  const std::int64_t jouees = thread_->ImagesMontrees() - avant;
  EXPECT_GT(jouees, 120);
  EXPECT_LT(jouees, 180);  // about half the minute, from the first key picture after 30 s
  EXPECT_EQ(Requetes("MAGNETO;FICHIER;").size(), 1u);
  EXPECT_TRUE(Requetes("MAGNETO;FIC_BLOC;").empty());
}

TEST_F(Lecture, AWholeFileTransferCutShortIsAskedForAgain) {
  Environnement([](EnvironnementMagnetoVoie& e) { e.TransfertMinuteEntiere = true; });
  PerdPremiereDemandeFichier();
  Camera(1);  // MPEG-4, 300 pictures
  Demarre();
  Joue(true);
  ASSERT_TRUE(WaitUntil([&] { return MinuteFinie() && thread_->ImagesMontrees() == 300; }));
  EXPECT_EQ(Requetes("MAGNETO;FICHIER;").size(), 2u);
}

// A minute that failed once counts as finished only until it plays: were the tile still
// counted finished while playing its second try, the display timer would move the cursor on
// as soon as every tile had failed once, and the tiles would skip the minute.
TEST_F(Lecture, AMinutePlayingAfterAFailedTryIsNoLongerFinished) {
  Environnement([](EnvironnementMagnetoVoie& e) { e.TransfertMinuteEntiere = true; });
  PerdPremiereDemandeFichier();
  Camera(1);  // MPEG-4, 300 pictures: a minute at speed 1
  h.Lecture().VitesseMagneto = 1;
  Demarre();
  Joue(true);
  ASSERT_TRUE(WaitUntil([&] { return thread_->ImagesMontrees() >= 3; }));
  EXPECT_EQ(Requetes("MAGNETO;FICHIER;").size(), 2u);
  EXPECT_FALSE(MinuteFinie());
  Joue(false);
}

TEST_F(Lecture, LocalMotionJpegIsDrawnIntoTheTargetPictureAndAMissingMinuteEndsAtOnce) {
  // The store on this machine.
  peers::RecordedDay jour = peers::DefaultRecordedDay(kJour);
  for (auto& c : jour.cameras) c.root = inst.Dir() + "rec\\" + c.name;
  std::string erreur;
  ASSERT_TRUE(peers::WriteRecordedStore(jour, *Flux(), erreur)) << erreur;
  Environnement([](EnvironnementMagnetoVoie& e) { e.LectureLocale = true; });
  Sous([&](TVoie& v) {
    CopieTexte(v.NomCamera, "Bureau");
    CopieTexte(v.RacineEnregistrement, jour.cameras[2].root);
    v.CodecEnregistre = 1;
    v.AnalyseVersRecherche = 1;  // the pictures go to the search dialog's picture
  });
  TImageTuile image;
  image.Place(0, 0, 160, 120);
  cibleRecherche_ = &image;
  h.Lecture().VitesseMagneto = 1;
  Demarre();
  Joue(true);
  ASSERT_TRUE(WaitWithEvents([&] { return image.NbChargements() >= 3; }));
  EXPECT_EQ(image.LargeurImage(), 320);  // one tile: full size
  EXPECT_EQ(Lit(&TVoie::LargeurJPEG), 320);
  EXPECT_FALSE(MinuteFinie());
  Joue(false);
  // A minute that the store does not hold.
  ASSERT_TRUE(WaitWithEvents([&] { return Lit(&TVoie::DecodeurLectureOuvert) == 0; }));
  ASSERT_EQ(VerrouGlobal(), 0);
  h.Lecture().CurseurMagneto.Heure = 11;
  LibereGlobal();
  Sous([](TVoie& v) { v.MinuteTerminee = 0; });
  Joue(true);
  EXPECT_TRUE(WaitWithEvents([&] { return MinuteFinie(); }));
  Joue(false);
}

TEST_F(Lecture, PausedTilesShowOnePictureForEachStepOfTheirInterval) {
  Environnement([](EnvironnementMagnetoVoie& e) { e.TransfertMinuteEntiere = true; });
  Camera(0);  // 100 ms a picture
  h.Lecture().VitesseMagneto = 1;
  Demarre();
  Sous([](TVoie& v) { v.LecturePause = 1; });
  Joue(true);
  ASSERT_TRUE(WaitUntil([&] { return Lit(&TVoie::IntervalleImage) == 100; }));
  const std::int64_t avant = thread_->ImagesMontrees();
  EXPECT_TRUE(testing_support::NeverWithin(std::chrono::milliseconds(300),
                                           [&] { return thread_->ImagesMontrees() != avant; }));
  // Steps of half the interval: a picture on the first step, then on every second one.
  for (int pas = 1; pas <= 5; ++pas) {
    Sous([](TVoie& v) {
      v.DureePas = 50;
      v.PasSuivant = 1;
    });
    ASSERT_TRUE(WaitUntil([&] { return Lit(&TVoie::PasSuivant) == 0; }));
    testing_support::NeverWithin(std::chrono::milliseconds(60), [] { return false; });
  }
  EXPECT_EQ(thread_->ImagesMontrees() - avant, 3);  // steps 1, 2 and 4
  Joue(false);
}

// A still picture asked while stopped is one picture at the cursor, whether the minute comes
// in blocks (the fetcher brings it although the tile does not play) or as a whole file.
TEST_F(Lecture, AStillPictureAtTheCursorIsShownWhileStoppedInEveryTransferMode) {
  for (const bool entiere : {false, true}) {
    SCOPED_TRACE(entiere ? "whole file" : "blocks");
    Environnement([&](EnvironnementMagnetoVoie& e) { e.TransfertMinuteEntiere = entiere; });
    Camera(0);
    Demarre();
    const int affichees = h.ImagesAffichees();
    Sous([](TVoie& v) { v.DemandeImageFixe = 1; });
    ASSERT_TRUE(WaitUntil([&] { return thread_->ImagesMontrees() == 1; }));
    EXPECT_TRUE(WaitUntil([&] { return h.ImagesAffichees() > affichees; }));
    EXPECT_FALSE(Requetes(entiere ? "MAGNETO;FICHIER;" : "MAGNETO;FIC_BLOC;").empty());
    EXPECT_TRUE(testing_support::NeverWithin(std::chrono::milliseconds(100),
                                             [&] { return thread_->ImagesMontrees() != 1; }));
    EXPECT_FALSE(MinuteFinie());
    thread_.reset();
    recup_.reset();
    ThreadsLecture.ThRecup[0] = nullptr;
  }
}

// A still picture asked while stopped (an hour or a cursor just chosen) reports no minute
// finished, in either body: a Play given meanwhile would find its first minute over and the
// display timer would move the cursor past it.
TEST_F(Lecture, AStillPictureReportsNoFinishedMinute) {
  for (const bool zones : {false, true}) {
    SCOPED_TRACE(zones ? "zone-mode body" : "normal body");
    Environnement([&](EnvironnementMagnetoVoie& e) {
      e.ModeZones = zones;
      e.TransfertMinuteEntiere = true;
    });
    Camera(0);
    Sous([](TVoie& v) { v.MinuteTerminee = 0; });
    Demarre();
    if (!zones) {
      // The normal body shows a still picture over this link once a minute was read whole.
      Joue(true);
      ASSERT_TRUE(WaitUntil([&] { return MinuteFinie(); }));
      Joue(false);
      Sous([](TVoie& v) { v.MinuteTerminee = 0; });
    }
    const std::int64_t avant = thread_->ImagesMontrees();
    Sous([](TVoie& v) { v.DemandeImageFixe = 1; });
    ASSERT_TRUE(WaitUntil([&] { return thread_->ImagesMontrees() == avant + 1; }));
    EXPECT_TRUE(testing_support::NeverWithin(std::chrono::milliseconds(300),
                                             [&] { return MinuteFinie(); }));
    thread_.reset();
    recup_.reset();
    ThreadsLecture.ThRecup[0] = nullptr;
  }
}

// Play over a slow link given while a still picture is on its way: once it is shown, the
// playback thread gives the decoder slot back to the reduced playback, which takes the tile.
TEST_F(Lecture, AStillPictureShownAfterPlayOverASlowLinkLeavesTheDecoderToTheReducedPlayback) {
  Environnement([](EnvironnementMagnetoVoie& e) { e.TransfertMinuteEntiere = true; });
  auto retenue = std::make_shared<std::atomic<bool>>(true);
  peer.SetHandler("MAGNETO;FICHIER", [retenue, fichier = peer.HandlerFor("MAGNETO;FICHIER")](
                                         peers::RecorderConnection& c, const std::string& r) {
    while (*retenue && !c.Stopping()) c.Pause(5);
    fichier(c, r);
  });
  Camera(0);
  Demarre();
  Sous([](TVoie& v) { v.DemandeImageFixe = 1; });
  ASSERT_TRUE(peer.WaitForRequest(
      [](const std::string& r) { return r.rfind("MAGNETO;FICHIER;", 0) == 0; }));
  ASSERT_EQ(Lit(&TVoie::DecodeurLectureOuvert), 1);
  Sous([](TVoie& v) {
    v.LectureActive = 1;
    v.LectureReduite = 1;
  });
  *retenue = false;
  ASSERT_TRUE(WaitUntil([&] { return thread_->ImagesMontrees() == 1; }));
  EXPECT_TRUE(WaitUntil([&] { return Lit(&TVoie::DecodeurLectureOuvert) == 0; }));
}

TEST_F(Lecture, ReducedPlaybackShowsTheSlowLinkPicturesFromTheCursorSecond) {
  g_envReduit.ModeADSL = true;
  g_envReduit.AdresseEnregistreur = "127.0.0.1";
  g_envReduit.PortVideo = peer.Port();
  g_envReduit.Qualite = 3;
  lecture_->SetReducedIntervalMs(15);
  Camera(0);
  ASSERT_EQ(VerrouGlobal(), 0);
  h.Lecture().CurseurMagneto.Seconde = 30;
  LibereGlobal();
  DelaisReduit d;
  d.Demarrage = 0;
  d.Decodeur = 1;
  d.ApresImage = 1;
  d.ApresSynchro = 1;
  reduit_.reset(plat::NewThread<TH_MagnetoADSLReduit>(
      false, 0, h.Voies(), h.Lecture(),
      TModulesReduit{.Environnement = LitEnvReduit, .AfficheMultiVues = [](int) {}}, d));
  Sous([](TVoie& v) {
    v.LectureActive = 1;
    v.LectureReduite = 1;
  });
  ASSERT_TRUE(WaitUntil([&] { return MinuteFinie(); }));
  ASSERT_FALSE(Requetes("MAG_ADSL_REDUIT;").empty());
  EXPECT_EQ(Requetes("MAG_ADSL_REDUIT;")[0], "MAG_ADSL_REDUIT;Entree;3;05-03-2024;10;0;30;");
  // 300 pictures in the minute: from the 150th on, one a read (two in one read wait for the
  // next one; those still held when the end marker comes are left).
  EXPECT_GE(reduit_->ImagesMontrees(), 100);
  EXPECT_LE(reduit_->ImagesMontrees(), 150);
  EXPECT_NEAR(Lit(&TVoie::PositionMinute),
              (150.0 + static_cast<double>(reduit_->ImagesMontrees())) * 100.0 / 300.0, 0.01);
  EXPECT_EQ(Lit(&TVoie::LargeurJPEG), 320);
  EXPECT_TRUE(reduit_->RunOuvert());
  // Stop: the tile's decoder is given back.
  Sous([](TVoie& v) { v.LectureActive = 0; });
  EXPECT_TRUE(WaitUntil([&] { return Lit(&TVoie::DecodeurLectureOuvert) == 0; }));
}

// In blocks mode a minute started at a second inside its first block starts at that second's
// place, not at the block's start: the tile shows the moment of the cursor.
TEST_F(Lecture, ABlockMinuteStartsAtTheCursorSecondsPlaceInItsBlock) {
  Camera(0);  // H.264, 600 pictures, two blocks: second 30 lies in the first
  ASSERT_EQ(VerrouGlobal(), 0);
  h.Lecture().CurseurMagneto.Seconde = 30;
  LibereGlobal();
  Demarre();
  Joue(true);
  ASSERT_TRUE(WaitUntil([&] { return MinuteFinie(); }));
  EXPECT_EQ(Requetes("MAGNETO;FIC_BLOC;")[0].substr(Requetes("MAGNETO;FIC_BLOC;")[0].size() - 3), ";0;");
  EXPECT_GT(thread_->ImagesMontrees(), 270);  // from the first key picture after 30 s
  EXPECT_LE(thread_->ImagesMontrees(), 300);
  EXPECT_NEAR(Lit(&TVoie::PositionMinute), 100.0, 0.2);
}

// The steps of a minute, run one at a time on a thread that was never started, as the thread
// runs them. The thread follows a cursor of the test's own, handed to it (the fixture's start
// values copied in).
class EtapesLecture : public Lecture {
 protected:
  using Etape = ThMagnetoVoie::Etape;
  void SetUp() override {
    Lecture::SetUp();
    if (IsSkipped()) return;
    delais.NouvelEssai = 1;
    delais.EchecMinute = 1;
    curseur_ = h.Lecture();
    joueur_ = std::make_unique<ThMagnetoVoie>(true, 0, h.Voies(), curseur_, h.JeuTuiles(),
                                              h.Sites(), h.Delais(), ModulesMagneto(), delais);
  }
  void TearDown() override {
    joueur_.reset();
    Lecture::TearDown();
  }
  // The minute at the cursor, up to its first data: the step that stops it, else Suite.
  Etape JusquAuxDonnees(ThMagnetoVoie::Minute& m) {
    joueur_->PrepareMinute(m, LitEnv(), false);
    Etape e = joueur_->Recupere(m);
    if (e == Etape::Suite) e = joueur_->Ouvre(m);
    if (e == Etape::Suite) e = joueur_->Positionne(m);
    if (e == Etape::Suite) e = joueur_->PremieresDonnees(m);
    if (e == Etape::Suite) joueur_->PremiereImageCle(m);
    return e;
  }
  // Pictures until one more is shown, or the step that ends the minute.
  Etape UneImage(ThMagnetoVoie::Minute& m) {
    const std::int64_t avant = joueur_->ImagesMontrees();
    for (int i = 0; i < 100'000; ++i) {
      const Etape e = joueur_->ImageSuivante(m);
      if (e != Etape::Suite || joueur_->ImagesMontrees() > avant) return e;
    }
    return Etape::Suite;
  }
  void Seconde(int s) {
    ASSERT_EQ(VerrouGlobal(), 0);
    curseur_.CurseurMagneto.Seconde = s;
    LibereGlobal();
  }
  TLectureMagneto curseur_;
  std::unique_ptr<ThMagnetoVoie> joueur_;
};

// A minute whose data hold no picture ends its picture loop and counts finished.
TEST_F(EtapesLecture, AMinuteWithoutAPictureEndsAndCountsFinished) {
  Environnement([](EnvironnementMagnetoVoie& e) { e.TransfertMinuteEntiere = true; });
  const std::string vide = "D:\\rec\\Vide\\05-03-2024\\10\\05-03-2024-10-00.mjp";
  peer.SetHandler("MAGNETO;FICHIER", [vide, fichier = peer.HandlerFor("MAGNETO;FICHIER")](
                                         peers::RecorderConnection& c, const std::string& r) {
    if (r != "MAGNETO;FICHIER;" + vide + ";") return fichier(c, r);
    c.Send(testing_support::Bytes(8).U32(0, 300).U32(4, 60'000).str() + std::string(5000, '\x11') +
           "##HORSLIMITE##");
  });
  Sous([](TVoie& v) {
    CopieTexte(v.NomCamera, "Vide");
    CopieTexte(v.RacineEnregistrement, "D:\\rec\\Vide");
    v.CodecEnregistre = 1;
    v.LectureActive = 1;
  });
  ThMagnetoVoie::Minute m;
  ASSERT_EQ(JusquAuxDonnees(m), Etape::Suite);
  EXPECT_EQ(UneImage(m), Etape::FinDonnees);
  EXPECT_EQ(joueur_->ImagesMontrees(), 0);
  Joue(false);  // the synchronisation does not wait for the others
  EXPECT_EQ(joueur_->Termine(m, Etape::FinDonnees), ThMagnetoVoie::Fin::Suite);
  EXPECT_TRUE(MinuteFinie());
}

// A jump while playing: the panel stops and plays again within a moment, LectureActive set
// all along. The minute being played is left unreported at its next picture, and the next
// minute starts at the new second.
TEST_F(EtapesLecture, AJumpMidMinuteLeavesTheMinuteUnreportedAndStartsAtTheNewSecond) {
  Environnement([](EnvironnementMagnetoVoie& e) { e.TransfertMinuteEntiere = true; });
  Camera(2);  // motion JPEG, 300 pictures
  Joue(true);
  ThMagnetoVoie::Minute m;
  ASSERT_EQ(JusquAuxDonnees(m), Etape::Suite);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(UneImage(m), Etape::Suite);
  Seconde(30);
  Sous([](TVoie& v) {
    v.MinuteTerminee = 0;
    NoteDemarrageLecture(0);
  });
  EXPECT_EQ(UneImage(m), Etape::Interrompue);
  EXPECT_EQ(joueur_->Termine(m, Etape::Interrompue), ThMagnetoVoie::Fin::Suite);
  EXPECT_FALSE(MinuteFinie());
  // The minute again, from the new second: the replay reads the copy it has.
  ThMagnetoVoie::Minute suite;
  ASSERT_EQ(JusquAuxDonnees(suite), Etape::Suite);
  EXPECT_EQ(suite.seconde, 30);
  EXPECT_EQ(suite.P, 150);
  ASSERT_EQ(UneImage(suite), Etape::Suite);
  EXPECT_NEAR(Lit(&TVoie::PositionMinute), 151.0 * 100.0 / 300.0, 0.01);
  EXPECT_EQ(Requetes("MAGNETO;FICHIER;").size(), 1u);
}

// The recorder out of reach: the minute is not counted finished, however often it is tried
// (the tile notes its recorder out of reach for the display timer), and it plays once the
// recorder answers. A minute the recorder says it does not hold counts finished from its
// second try, as one not played.
TEST_F(EtapesLecture, AFailedFetchNeverCountsTheMinuteFinishedAndItsRetryPlays) {
  Camera(0);  // blocks through the fetcher
  Demarre();
  thread_.reset();  // the fetcher alone
  Joue(true);
  peer.SetRefuse(true);
  for (int essai = 0; essai < 3; ++essai) {
    ThMagnetoVoie::Minute m;
    ASSERT_EQ(JusquAuxDonnees(m), Etape::Injoignable);
    joueur_->Termine(m, Etape::Injoignable);
    EXPECT_FALSE(MinuteFinie()) << essai;
    EXPECT_EQ(Lit(&TVoie::EnregistreurInjoignable), 1) << essai;
  }
  peer.SetRefuse(false);
  ThMagnetoVoie::Minute m;
  ASSERT_EQ(JusquAuxDonnees(m), Etape::Suite);
  EXPECT_EQ(Lit(&TVoie::EnregistreurInjoignable), 0);
  EXPECT_FALSE(Requetes("MAGNETO;FIC_BLOC;").empty());
  joueur_->Termine(m, Etape::Interrompue);
  // 11 h: nothing recorded.
  ASSERT_EQ(VerrouGlobal(), 0);
  curseur_.CurseurMagneto.Heure = 11;
  LibereGlobal();
  for (const bool finie : {false, true}) {
    ThMagnetoVoie::Minute absente;
    ASSERT_EQ(JusquAuxDonnees(absente), Etape::Absente);
    joueur_->Termine(absente, Etape::Absente);
    EXPECT_EQ(MinuteFinie(), finie);
  }
}

// ---- Pure rules ----------------------------------------------------------------------------

TEST(ReglesLecture, PaceIsCumulativeFromTheMinutesTimeBase) {
  // 600 pictures over 60,000 ms: picture n at n x 100 ms, halved at x2.
  EXPECT_EQ(EcheanceImage(1, 60000, 600, 1.0), 100);
  EXPECT_EQ(EcheanceImage(600, 60000, 600, 1.0), 60000);
  EXPECT_EQ(EcheanceImage(7, 60000, 600, 2.0), 350);
  EXPECT_EQ(EcheanceImage(3, 40000, 0, 1.0), 0);
}

TEST(ReglesLecture, MotionJpegScaleFollowsTheTileHeight) {
  struct Cas {
    bool analyse;
    int tuiles, h, t, attendu;
  };
  const Cas cas[] = {{false, 4, 360, 100, 2 * 2},  // 100 < 360 / 3: one quarter
                     {false, 4, 360, 120, 2},      // 120 < 270: one half
                     {false, 4, 360, 70, 8},       // 70 < 72: one eighth
                     {false, 4, 360, 300, 1},      // full
                     {false, 1, 360, 70, 1},       // one tile: always full
                     {true, 4, 360, 70, 1},        // the analysis needs full size
                     {false, 4, 0, 70, 1}};        // size not known yet
  for (const Cas& c : cas) {
    EXPECT_EQ(EchelleJPEGLecture(c.analyse, c.tuiles, c.h, 480, c.t), c.attendu)
        << c.tuiles << " " << c.h << " " << c.t;
  }
}

TEST(ReglesLecture, ZoneFilterKeepsTheAreasInsideTheRectangleWhateverTheDragDirection) {
  std::int32_t x[10] = {5, 50, 95, 60}, y[10] = {5, 50, 95, 40};
  const TZoneSelection glisseVersLaGauche{80, 70, 20, 30};
  EXPECT_EQ(FiltreZoneDetections(glisseVersLaGauche, 4, x, y), 2);
  EXPECT_EQ(x[0], 50);
  EXPECT_EQ(y[1], 40);
}

TEST(ReglesLecture, ZoneBodySearchesInHandWrittenStreams) {
  using testing_support::Bytes;
  // MPEG-4: a picture, a sequence start with its headers, then its first picture at 20.
  const std::uint8_t mp4[] = {0, 0, 1, 0xB6, 0x40, 9, 9, 9, 0, 0,    1, 0xB0, 1,  0, 0, 1,
                              0xB5, 7,  7, 7, 0, 0, 1, 0xB6, 0x00, 1, 2, 3, 4, 5, 6, 7};
  std::int32_t sautees = -1;
  EXPECT_EQ(ChercheImageRefMPEG4Zones(mp4, sizeof mp4, sautees), 20);
  EXPECT_EQ(sautees, 1);
  EXPECT_EQ(ChercheImageRefMPEG4Zones(mp4, 12, sautees), -1);
  // Motion JPEG: exactly the previous picture.
  const std::uint8_t mjpg[] = {0xFF, 0xD8, 1, 2, 0xFF, 0xD9, 0xFF, 0xD8, 3, 0xFF, 0xD9, 0xFF, 0xD8, 4};
  std::int32_t traversees = 0;
  EXPECT_EQ(PositionPrecedente(1, mjpg, 11, traversees), 6);
  EXPECT_EQ(traversees, 1);
  EXPECT_EQ(PositionPrecedente(1, mjpg, 6, traversees), 0);
  EXPECT_EQ(PositionPrecedente(1, mjpg, 2, traversees), -1);  // nothing earlier
  // H.264: the sequence parameter set at least 400 bytes before the start found 100 back.
  std::vector<std::uint8_t> h264(1200, 0x55);
  const std::uint8_t sps[] = {0, 0, 1, 0x67}, tranche[] = {0, 0, 1, 0x41};
  std::memcpy(h264.data() + 10, sps, 4);
  std::memcpy(h264.data() + 300, tranche, 4);
  std::memcpy(h264.data() + 700, tranche, 4);
  std::memcpy(h264.data() + 1000, tranche, 4);
  EXPECT_EQ(PositionPrecedente(2, h264.data(), 1100, traversees), 10);
  EXPECT_EQ(traversees, 2);  // the start at 300 and the parameter set
}

}  // namespace
