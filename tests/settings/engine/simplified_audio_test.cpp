/*
 * Exercises two engine threads: a motion detector that measures the size of compressed pictures in
 * a video stream, and an audio reader that fetches sound from a camera over HTTP. A shared fixture
 * puts a suspended acquisition object in slot 0, and both threads work with its fields. Most
 * motion tests push bytes into the work buffer of a detector that is not running and call its
 * steps directly, while one runs the thread and feeds it through the accessor. The audio tests
 * mostly run the reader against a local HTTP peer and act as the consumer that empties the sound
 * buffer. State shared with a running thread is mostly touched under the data lock, so the usual
 * pattern is to poll a condition that takes the lock briefly.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "suite/folders.h"
#include "suite/records/camera.h"
#include "suite/traces.h"
#include "settings/engine/engine_globals.h"
#include "settings/engine/th_ana_simplifiee.h"
#include "settings/engine/th_distrib.h"
#include "settings/engine/th_recup_audio.h"
#include "settings/engine/th_recup_video.h"
#include "tests/peers/http_camera.h"
#include "tests/support/installation.h"
#include "tests/support/wait.h"

using testing_support::TempInstallation;
using Octets = std::vector<std::uint8_t>;

namespace {

using Horloge = std::chrono::steady_clock;

// The condition is evaluated repeatedly, so it may have side effects such as consuming audio. It
// should take the lock itself and release it before returning, otherwise the thread being waited
// for could not progress.
bool Attend(const std::function<bool()>& condition) {
  return testing_support::WaitUntil(condition);
}

// Runs fn with the data lock held and returns its result by value, so the caller compares a copy
// after the lock is released. The result is stored in a variable, so fn cannot return void; that
// is why some lambdas below end with return 0.
template <class F>
auto SousVerrou(F fn) {
  EXPECT_EQ(VerrouDonnees(), 0);
  auto r = fn();
  LibereDonnees();
  return r;
}

Octets Concat(std::initializer_list<Octets> parties) {
  Octets o;
  for (const Octets& p : parties) o.insert(o.end(), p.begin(), p.end());
  return o;
}

Octets Texte(const std::string& s) {
  return Octets(s.begin(), s.end());
}

// An H.264 unit measured as `taille` when a three-byte start code follows it.
Octets UniteH264(int taille) {
  Octets u = {0x00, 0x00, 0x01, 0x41};
  // The size counted is the distance between two 00 00 01 patterns minus one, hence the extra
  // byte: for 100 the unit holds 101 bytes. The 0xAA filler cannot form a start code by accident.
  u.resize(static_cast<std::size_t>(taille) + 1, 0xAA);
  return u;
}

// Shared fixture: acquisition object of slot 0 created suspended (it never connects), short
// waits, globals restored.
class MoteurTest : public ::testing::Test {
 protected:
  // The delays are shortened before any thread object exists, so that threads created by a test
  // run with the short values.
  void SetUp() override {
    ancienRepDevices_ = Dossiers.RepDevices;
    Dossiers.RepDevices = inst.Path("DEVICES");
    DelaisMoteur.DelaisRecupVideo.Destruction = 0;
    DelaisMoteur.DelaisAnaSimplifiee.Demarrage = 0;
    DelaisMoteur.DelaisAnaSimplifiee.Cycle = 1;
    DelaisMoteur.DelaisAnaSimplifiee.Image = 0;
    DelaisMoteur.DelaisRecupAudio.Demarrage = 0;
    DelaisMoteur.DelaisRecupAudio.Passe = 1;
    DelaisMoteur.DelaisRecupAudio.AttenteVide = 1;
    DelaisMoteur.DelaisRecupAudio.AttenteDonnees = 5;
    DelaisMoteur.DelaisRecupAudio.Lecture = 200;
    DelaisMoteur.DelaisRecupAudio.Connexion = 200;
    DelaisMoteur.DelaisRecupAudio.Erreur = 1;
    DelaisMoteur.DelaisRecupAudio.FinConnexion = 1;
    TParamRecupVideo p;
    std::memset(&p, 0, sizeof p);
    std::strcpy(p.NomCamera, "CAM1");
    std::strcpy(p.AdresseIp, "127.0.0.1");
    std::strcpy(p.Login, "root");
    std::strcpy(p.MotDePasse, "secret");
    p.Compression = kCompressionH264;
    p.Modele = -1;
    p.ModeReglage = 1;
    p.PortRtp = kPortRtpReglage;
    video.reset(plat::NewThread<TH_RecupVideo>(true, 1, p));
    // The table holds a plain pointer; ownership stays with the fixture's unique_ptr.
    ThreadsMoteur.TabRecupVideo[0] = video.get();
    ThreadsMoteur.NbRecupVideo = 1;
  }
  void TearDown() override {
    // The analysis thread goes first because it depends on the acquisition object in the same
    // slot, which is freed below. The call must also accept an empty slot: many tests create no
    // analysis object, and one has already destroyed its own.
    DetruitAnaSimplifiee(0);
    EntreeAnaSimplifiee = nullptr;
    // A test may have raised the stop flag; left at 1, it would end the threads of the next test.
    FinApplication = 0;
    video.reset();
    // Clears the slot tables once the objects are gone, so no stale pointer reaches the next test.
    ThreadsMoteur = TThreadsMoteur{};
    Dossiers.RepDevices = ancienRepDevices_;
  }

  TempInstallation inst;
  std::unique_ptr<TH_RecupVideo> video;

 private:
  std::string ancienRepDevices_;
};

// --- Simplified motion detection -------------------------------------------------------------

using AnaSimplifieeTest = MoteurTest;

// An object that never runs: the tests drive its steps themselves.
std::unique_ptr<Th_ana_simplifiee> NouvelleAna(std::int32_t compression, std::int32_t sens = 0,
                                               std::int32_t seuilMouvement = 1) {
  // Created suspended, so no run loop competes with the test for the buffers and the steps can be
  // called without the lock.
  std::unique_ptr<Th_ana_simplifiee> a(plat::NewThread<Th_ana_simplifiee>(true, 5, 9, true));
  a->CompressionLue = compression;
  a->SensibiliteLue = sens;
  a->SeuilMouvementLu = seuilMouvement;
  return a;
}

// Appends bytes to the work buffer and analyses them at once, leaving any unfinished picture there
// for the next call. The function returns void because the ASSERT macros need it; a failed ASSERT
// leaves this helper but does not by itself stop the calling test.
void Pousse(Th_ana_simplifiee& a, const Octets& o) {
  ASSERT_LT(static_cast<std::size_t>(a.TailleTravail) + o.size(),
            static_cast<std::size_t>(kTailleBufferAnaSimplifiee));
  std::memcpy(a.BufferTravail.get() + a.TailleTravail, o.data(), o.size());
  a.TailleTravail += static_cast<std::int32_t>(o.size());
  ASSERT_TRUE(a.AnalyseTravail());
}

// Copies the entries written so far. This holds only until the ring of 100 wraps: after 102
// pictures the index is back at 2 and the result would be two entries long.
std::vector<std::int32_t> Historique(const Th_ana_simplifiee& a) {
  return std::vector<std::int32_t>(a.HistoriqueTailles, a.HistoriqueTailles + a.IndiceHistorique);
}

TEST_F(AnaSimplifieeTest, MeasuresPicturesBetweenStartCodes) {
  struct Cas {
    const char* nom;
    std::int32_t compression;
    Octets flux;
    std::vector<std::int32_t> tailles;
    Octets reste;  // what stays in the work buffer
  };
  // A last start code is needed to end the picture before it. This unit has no successor, so it is
  // not measured and stays in the buffer.
  const Octets finH264 = {0x00, 0x00, 0x01, 0x41, 0x00};
  Octets vos = {0x00, 0x00, 0x01, 0xB0};
  vos.resize(100, 0x11);
  const Octets pCache = {0x00, 0x00, 0x01, 0xB6, 0x40};  // at offset 100: inside the skip
  Octets apresVos = vos;
  apresVos.insert(apresVos.end(), pCache.begin(), pCache.end());
  // The padding puts the next unit at offset 500, past the skipped range of offsets 1 to 400. The
  // picture start at offset 100 is therefore never seen, and the 10-byte picture at 500 is the
  // first one measured, as 9.
  apresVos.resize(500, 0x22);
  // Expected sizes are the distance between start patterns minus one. In the first case the
  // patterns after the SPS lie at offsets 6, 13, 22 and 30, giving distances 7, 9 and 8 and sizes
  // 6, 8 and 7; the leading zero of the four-byte code counts towards the picture before it. In
  // the second, P pictures of 8, 10 and 12 bytes give 7, 9 and 11, while an intra picture ends a
  // measurement without starting one.
  const Cas cas[] = {
      {"h264: SPS skipped, 3- then 4-byte next start code",
       kCompressionH264,
       Concat({{0x00, 0x00, 0x01, 0x67, 0xAA, 0xBB},
               {0x00, 0x00, 0x01, 0x41, 0x11, 0x22, 0x33},
               {0x00, 0x00, 0x01, 0x65, 0x44, 0x55, 0x66, 0x77},
               {0x00, 0x00, 0x00, 0x01, 0x41, 0x99, 0x99, 0x99, 0x99},
               finH264}),
       {6, 8, 7},
       finH264},
      {"mpeg4: I P P I P I, intra pictures only end",
       kCompressionMp4,
       Concat({{0x00, 0x00, 0x01, 0xB6, 0x00, 0xAA},
               {0x00, 0x00, 0x01, 0xB6, 0x40, 0x11, 0x22, 0x33},
               {0x00, 0x00, 0x01, 0xB6, 0x50, 1, 2, 3, 4, 5},
               {0x00, 0x00, 0x01, 0xB6, 0x00, 0xAA},
               {0x00, 0x00, 0x01, 0xB6, 0xC0, 1, 2, 3, 4, 5, 6, 7},
               {0x00, 0x00, 0x01, 0xB6, 0x00, 0xAA, 0xBB}}),
       {7, 9, 11},
       {7, 0x00, 0x00, 0x01, 0xB6, 0x00, 0xAA, 0xBB}},  // from the last byte of the last P
      {"mpeg4: VOS header skips the 400 bytes after its first byte",
       kCompressionMp4,
       Concat({apresVos,
               {0x00, 0x00, 0x01, 0xB6, 0x40, 1, 2, 3, 4, 5},
               {0x00, 0x00, 0x01, 0xB6, 0x00, 0xAA}}),
       {9},
       {5, 0x00, 0x00, 0x01, 0xB6, 0x00, 0xAA}},
      {"mpeg4: VOS after a picture start neither starts nor ends",
       kCompressionMp4,
       Concat({{0x00, 0x00, 0x01, 0xB6, 0x40, 1},
               {0x00, 0x00, 0x01, 0xB0, 2, 3},
               {0x00, 0x00, 0x01, 0xB6, 0x40, 4, 5}}),
       {11},
       {0x00, 0x00, 0x01, 0xB6, 0x40, 4, 5}},
      {"motion-JPEG: nothing is ever found",
       kCompressionMjpeg,
       Concat({{0xFF, 0xD8, 0x00, 0x00, 0x01, 0x41, 0x00}, {0x00, 0x00, 0x01, 0x41, 0xFF, 0xD9}}),
       {},
       Concat({{0xFF, 0xD8, 0x00, 0x00, 0x01, 0x41, 0x00}, {0x00, 0x00, 0x01, 0x41, 0xFF, 0xD9}})},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    auto a = NouvelleAna(c.compression);
    Pousse(*a, c.flux);
    EXPECT_EQ(Historique(*a), c.tailles);
    ASSERT_EQ(a->TailleTravail, static_cast<std::int32_t>(c.reste.size()));
    EXPECT_EQ(Octets(a->BufferTravail.get(), a->BufferTravail.get() + a->TailleTravail), c.reste);
    // The flag is raised only if at least one picture was completed, so the motion-JPEG case must
    // leave it down.
    EXPECT_EQ(a->NouvelleTaille.load(), !c.tailles.empty());
    if (!c.tailles.empty()) {
      EXPECT_EQ(a->DerniereTaille.load(), c.tailles.back());
    }
  }
}

TEST_F(AnaSimplifieeTest, ThresholdIsAverageOfLastHundredPlusSensitivity) {
  // With sensitivity 0 the threshold is the plain average. Each push completes the previous unit,
  // so the threshold lags one push behind the data.
  auto a = NouvelleAna(kCompressionH264, 0);
  Pousse(*a, UniteH264(100));
  Pousse(*a, UniteH264(300));
  EXPECT_EQ(a->Seuil.load(), 1);  // 100 / 100: unwritten entries count as 0
  Pousse(*a, UniteH264(100));
  EXPECT_EQ(a->Seuil.load(), 4);  // (100 + 300) / 100
  // These pushes complete pictures 3 to 102. The 102nd overwrites ring entry 1, which held the
  // 300, and leaves the write index at 2.
  for (int k = 0; k < 100; ++k) Pousse(*a, UniteH264(100));
  EXPECT_EQ(a->Seuil.load(), 100);  // the 300 has left the ring
  EXPECT_EQ(a->IndiceHistorique, 2);
  // The sensitivity is a percentage added to the average: 101 units complete 100 pictures of 1000,
  // and 1000 plus 50 percent is 1500.
  auto b = NouvelleAna(kCompressionH264, 50);
  for (int k = 0; k < 101; ++k) Pousse(*b, UniteH264(1000));
  EXPECT_EQ(b->Seuil.load(), 1500);
}

TEST_F(AnaSimplifieeTest, WarmUpThenConsecutiveExceedancesMakeTheAlarm) {
  // Every warm-up picture reaches the climbing threshold, yet no alarm is raised.
  auto a = NouvelleAna(kCompressionH264, 0, 1);
  // Completes 100 pictures, not 101, because the last unit still waits for the next start code.
  for (int k = 0; k < 101; ++k) Pousse(*a, UniteH264(100));
  Pousse(*a, UniteH264(100));  // ends the 101st picture
  EXPECT_EQ(a->NbImages, 101);
  EXPECT_FALSE(a->Alarme.load());
  EXPECT_EQ(a->DerniereTaille.load(), 100);
  EXPECT_EQ(a->Seuil.load(), 100);
  Pousse(*a, UniteH264(100));  // 102nd: equal to the threshold counts
  EXPECT_TRUE(a->Alarme.load());

  auto b = NouvelleAna(kCompressionH264, 0, 3);
  for (int k = 0; k < 101; ++k) Pousse(*b, UniteH264(100));
  struct Pas {
    int taille;
    int exces;
    bool alarme;
  };
  // A picture below the threshold resets the count of exceedances, so two large pictures, a small
  // one and two more large ones raise nothing; the alarm needs three in a row.
  const Pas pas[] = {{1000, 1, false}, {1000, 2, false}, {10, 0, false},
                     {1000, 1, false}, {1000, 2, false}, {1000, 3, true}};
  Pousse(*b, UniteH264(pas[0].taille));  // ends the last warm-up picture
  ASSERT_EQ(b->NbImages, 101);
  for (std::size_t k = 0; k < std::size(pas); ++k) {
    // Pushing the next step's unit is what completes the current one. After the last step a filler
    // unit of 10 plays that part.
    Pousse(*b, UniteH264(k + 1 < std::size(pas) ? pas[k + 1].taille : 10));
    SCOPED_TRACE(k);
    EXPECT_EQ(b->DerniereTaille.load(), pas[k].taille);
    EXPECT_EQ(b->NbExces, pas[k].exces);
    EXPECT_EQ(b->Alarme.load(), pas[k].alarme);
  }
}

TEST_F(AnaSimplifieeTest, InputIsAppendedOrDroppedWithTheWorkBufferAtTheBound) {
  auto a = NouvelleAna(kCompressionH264);
  // Ten bytes short of capacity: adding 9 stops one byte below it, adding 10 would reach it
  // exactly, and the total must stay strictly below.
  const std::int32_t base = kTailleBufferAnaSimplifiee - 10;
  a->TailleTravail = base;
  std::memcpy(a->BufferEntree.get(), "ABCDEFGHI", 9);
  a->TailleEntree = 9;  // reaches 16,777,215: fits
  ASSERT_TRUE(a->PrendEntree());
  EXPECT_EQ(a->TailleTravail, base + 9);
  EXPECT_EQ(std::memcmp(a->BufferTravail.get() + base, "ABCDEFGHI", 9), 0);
  EXPECT_EQ(a->TailleEntree, 0);
  a->TailleTravail = base;
  a->TailleEntree = 10;  // would reach 16,777,216: both dropped
  ASSERT_TRUE(a->PrendEntree());
  EXPECT_EQ(a->TailleTravail, 0);
  EXPECT_EQ(a->TailleEntree, 0);
}

TEST_F(AnaSimplifieeTest, RunningThreadTakesTheDistributedStreamAndStopsOnTheFlag) {
  video->AnalyseMouvement = 1;
  video->DetectionSimplifiee = 0;
  SousVerrou([&] {
    video->SensibiliteMouvement = 0;
    video->Compression = kCompressionH264;
    return 0;
  });
  TParamCamera camera{};
  camera.IdCamera = 7;
  CreeAnaSimplifiee(camera, 0);
  Th_ana_simplifiee* a = ThreadsMoteur.TabAnaSimplifiee[0];
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->NumeroCamera, 7);
  // The distribution thread's road: the accessor, under the slot lock.
  const Octets flux = Concat({UniteH264(40), UniteH264(55), UniteH264(10)});
  ASSERT_TRUE(SousVerrou([&] {
    TEntreeSimplifiee e;
    const AccesEntreeSimplifiee acces = EntreeAnaSimplifiee.load();
    if (acces == nullptr || !acces(0, e)) return false;
    // The entry gives a pointer to the slot's buffer and one to its fill level. New data goes
    // after the bytes already waiting, and the level has to be advanced through the pointer for
    // the thread to see them.
    std::memcpy(e.Buffer + *e.Taille, flux.data(), flux.size());
    *e.Taille += static_cast<std::int32_t>(flux.size());
    return true;
  }));
  // Detection off: the input waits.
  EXPECT_TRUE(testing_support::NeverWithin(std::chrono::milliseconds(20),
                                           [&] { return a->NouvelleTaille.load(); }));
  EXPECT_GT(SousVerrou([&] { return a->TailleEntree; }), 0);
  video->DetectionSimplifiee = 1;
  // The units of 40 and 55 are each ended by the one that follows, while the 10 stays unfinished,
  // so 55 is the last size reported.
  ASSERT_TRUE(Attend([&] { return a->DerniereTaille.load() == 55; }));
  EXPECT_TRUE(a->NouvelleTaille.exchange(false));  // as the motion page reads it
  // Two pictures are far from the 101 of the warm-up, so no alarm can be raised yet.
  EXPECT_FALSE(a->Alarme.load());
  EXPECT_EQ(SousVerrou([&] { return a->TailleEntree; }), 0);
  FinApplication = 1;
  EXPECT_TRUE(Attend([&] { return a->Finished(); }));
  DetruitAnaSimplifiee(0);
  EXPECT_EQ(ThreadsMoteur.TabAnaSimplifiee[0], nullptr);
  TEntreeSimplifiee e;
  // The accessor itself remains callable after the object is destroyed; it reports the empty slot
  // by returning false.
  EXPECT_FALSE(SousVerrou([&] { return EntreeAnaSimplifiee.load()(0, e); }));
}

// --- Audio -----------------------------------------------------------------------------------

TEST(AudioBlocs, BlockHeadersAreRemovedOnlyWhenTheModelFramesItsAudio) {
  Octets bloc = Texte("3297");
  bloc.resize(20, 'h');
  // The payload bytes rise by one and wrap at 256, so the marker digits cannot occur in it and
  // only the real header can be removed.
  for (int k = 0; k < 1024; ++k) bloc.push_back(static_cast<std::uint8_t>(k));
  ASSERT_EQ(bloc.size(), 1044u);
  std::vector<std::uint8_t> dest(kTailleBufferSon);
  EXPECT_EQ(CopieBlocSon(dest.data(), kTailleBufferSon, bloc.data(), 1044, 20), 1024);
  EXPECT_EQ(Octets(dest.begin(), dest.begin() + 1024), Octets(bloc.begin() + 20, bloc.end()));
  EXPECT_EQ(CopieBlocSon(dest.data(), kTailleBufferSon, bloc.data(), 1044, 0), 1044);
  // A marker starting less than four bytes before the end is copied; a header cut by the
  // block end is skipped without reading past it.
  const Octets fin = Texte("ab3297");
  // The marker starts exactly four bytes before the end, so it is recognised and just the two
  // bytes before it are copied. The last argument is 1 here, yet more than one byte is skipped: it
  // does not give the skip length.
  EXPECT_EQ(CopieBlocSon(dest.data(), kTailleBufferSon, fin.data(), 6, 1), 2);
  const Octets coupe = Texte("ab329");
  // Three marker bytes are not enough for a match, so all five bytes are copied.
  EXPECT_EQ(CopieBlocSon(dest.data(), kTailleBufferSon, coupe.data(), 5, 1), 5);
  // The destination capacity limits the copy: 3 of the 100 bytes are written.
  EXPECT_EQ(CopieBlocSon(dest.data(), 3, bloc.data() + 20, 100, 0), 3);
}

class AudioTest : public MoteurTest {
 protected:
  static constexpr const char* kCgi = "/axis-cgi/audio/receive.cgi?httptype=singlepart";

  // Starts the peer first because its port is known only then, and fills in the port and audio
  // path before creating the reader, which is not suspended and may connect at once. Fields such
  // as the header size have to be set before this call.
  void Demarre(peers::HttpCameraOptions o) {
    o.user = "root";
    o.password = "secret";
    camera = std::make_unique<peers::HttpCamera>(o);
    ASSERT_TRUE(camera->Start());
    SousVerrou([&] {
      video->PortHttp = camera->Port();
      std::strcpy(video->CgiAudio, kCgi);
      return 0;
    });
    audio.reset(plat::NewThread<TH_RecupAudio>(false, 0, *video));
  }
  void TearDown() override {
    // The reader must end first: it uses the peer's connection, and its destruction resets the
    // sound fields of the acquisition object, which the base class frees last.
    audio.reset();
    if (camera) camera->Stop();
    MoteurTest::TearDown();
  }
  // Takes the waiting bytes as a consumer does.
  std::string Prend() {
    return SousVerrou([&] {
      std::string s;
      if (video->TailleSon > 0 && video->BufferSon != nullptr) {
        s.assign(reinterpret_cast<const char*>(video->BufferSon),
                 static_cast<std::size_t>(video->TailleSon));
        // A level of zero hands the buffer back to the reader, which holds its next block until
        // then.
        video->TailleSon = 0;
      }
      return s;
    });
  }
  std::int32_t Niveau() {
    return SousVerrou([&] { return video->TailleSon; });
  }

  std::unique_ptr<peers::HttpCamera> camera;
  std::unique_ptr<TH_RecupAudio> audio;
};

TEST_F(AudioTest, SendsTheGetAndHandsOnEveryBlockButTheFirst) {
  peers::HttpCameraOptions o;
  o.frameIntervalMs = 30;
  o.itemsReadApart = true;  // the reader's blocks are its reads
  o.rawPaths[kCgi] = {Texte("HTTP/1.0 200 OK\r\nContent-Type: audio/basic\r\n\r\n"),
                      Texte("AUDIO-BLOCK-2"), Texte("AUDIO-BLOCK-3")};
  Demarre(o);
  ASSERT_TRUE(Attend([&] { return SousVerrou([&] { return video->BufferSon != nullptr; }); }));
  // A level below zero must not make the thread write before the buffer.
  SousVerrou([&] { return video->TailleSon = -100; });
  ASSERT_TRUE(Attend([&] { return Niveau() > 0; }));
  EXPECT_EQ(SousVerrou([&] { return video->CompteurSon; }), 1);
  ASSERT_EQ(camera->Requests().size(), 1u);
  // One request serves all the blocks, and it carries the login and password of the acquisition
  // object as HTTP Basic authentication.
  EXPECT_EQ(camera->Requests()[0].raw,
            std::string("GET ") + kCgi +
                " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Basic cm9vdDpzZWNyZXQ=\r\n\r\n");
  // No consumer: the next block waits until the buffer is emptied.
  ASSERT_TRUE(Attend([&] { return camera->FramesSent() >= 3; }));
  EXPECT_TRUE(testing_support::NeverWithin(std::chrono::milliseconds(30),
                                           [&] { return Niveau() != 13; }));  // block 2 alone
  EXPECT_EQ(Prend(), "AUDIO-BLOCK-2");
  ASSERT_TRUE(Attend([&] { return Niveau() > 0; }));
  EXPECT_EQ(Prend(), "AUDIO-BLOCK-3");
  EXPECT_EQ(SousVerrou([&] { return video->CompteurSon; }), 2);
}

TEST_F(AudioTest, AudioPathWithALineEndIsNeverSent) {
  ModeDebugZorovidi = true;
  peers::HttpCameraOptions o;
  camera = std::make_unique<peers::HttpCamera>(o);
  ASSERT_TRUE(camera->Start());
  SousVerrou([&] {
    video->PortHttp = camera->Port();
    // Sent as it stands, the line end would close the request line and turn the rest into a header
    // of its own.
    std::strcpy(video->CgiAudio, "/audio\r\nX-Inj: 1");
    return 0;
  });
  audio.reset(plat::NewThread<TH_RecupAudio>(false, 0, *video));
  // A refused path produces no connection to wait for, so the trace line is the signal that the
  // reader has handled it. The trace names the field but must not repeat its content.
  ASSERT_TRUE(Attend([&] {
    return testing_support::ReadAll(CheminTrace()).find("champ #CGI_AUDIO:") != std::string::npos;
  }));
  ModeDebugZorovidi = false;
  EXPECT_EQ(camera->Connections(), 0);
  EXPECT_EQ(testing_support::ReadAll(CheminTrace()).find("X-Inj"), std::string::npos);
}

TEST_F(AudioTest, FramedAudioDropsShortReadsAndStripsHeaders) {
  Octets bloc = Texte("3297");
  bloc.resize(20, 'h');
  for (int k = 0; k < 1024; ++k) bloc.push_back(static_cast<std::uint8_t>('a' + k % 26));
  peers::HttpCameraOptions o;
  o.frameIntervalMs = 30;
  o.itemsReadApart = true;  // the reader's blocks are its reads
  // The first chunk is dropped as the reply header. The second is exactly as long as the 20-byte
  // block header and is dropped too, so the first audio delivered is the 1024-byte payload of the
  // third.
  o.rawPaths[kCgi] = {Texte("HTTP/1.0 200 OK\r\n\r\n"), Texte("twenty-bytes-exactly"), bloc};
  SousVerrou([&] { return video->TailleEnteteAudio = 20; });
  Demarre(o);
  ASSERT_TRUE(Attend([&] { return Niveau() > 0; }));
  EXPECT_EQ(Prend(), std::string(bloc.begin() + 20, bloc.end()));
}

TEST_F(AudioTest, ReconnectsWhenTheCameraClosesAndStopsOnTheFlags) {
  peers::HttpCameraOptions o;
  o.frameIntervalMs = 30;
  o.itemsReadApart = true;  // the reader's blocks are its reads
  o.fault = peers::HttpCameraOptions::Fault::kCloseEarly;
  o.faultAfterFrames = 2;  // the third chunk is never sent: the camera closes instead
  o.rawPaths[kCgi] = {Texte("HDR"), Texte("DATA"), Texte("NEVER")};
  Demarre(o);
  std::string recu;
  // Consuming inside the condition is required: a block waits for an empty buffer, so without it
  // the reader would stall and never reconnect. Three requests mean at least two reconnections.
  ASSERT_TRUE(Attend([&] {
    recu += Prend();
    return camera->CountTarget(kCgi) >= 3;
  }));
  // Only the very first block is dropped: later replies' headers are taken as audio.
  EXPECT_EQ(recu.substr(0, 4), "DATA");
  EXPECT_NE(recu.find("HDR"), std::string::npos);

  // Acquisition stopped: the thread idles without connecting. (A hand-off still waits for
  // the consumer, so the test keeps consuming.)
  SousVerrou([&] { return video->Arrete = 1; });
  // A pass begun before the flag may still connect once: wait for a quiet spell, however long
  // that pass takes on a busy machine; then nothing more comes.
  const auto calme = [&] {
    // True only if no connection is open and no new one appears during the whole interval;
    // otherwise the outer wait tries again with a fresh count.
    const int avant = camera->Connections();
    return testing_support::NeverWithin(std::chrono::milliseconds(20), [&] {
      Prend();
      return camera->OpenConnections() != 0 || camera->Connections() != avant;
    });
  };
  ASSERT_TRUE(Attend(calme));
  const int connexions = camera->Connections();
  EXPECT_TRUE(testing_support::NeverWithin(std::chrono::milliseconds(30), [&] {
    Prend();
    return camera->Connections() != connexions;
  }));

  // No consumer and a full buffer: the stop flag still ends the thread promptly.
  SousVerrou([&] {
    video->Arrete = 0;
    return video->TailleSon = 10;
  });
  ASSERT_TRUE(Attend([&] { return camera->Connections() > connexions; }));
  FinApplication = 1;
  EXPECT_TRUE(Attend([&] { return audio->Finished(); }));
  audio.reset();
  // Destroying the reader releases the sound buffer and clears the level, so the acquisition
  // object keeps no pointer to freed memory.
  EXPECT_EQ(video->BufferSon, nullptr);
  EXPECT_EQ(video->TailleSon, 0);
}

TEST_F(AudioTest, AcquisitionObjectCreatesItsAudioThreadOnlyWithAnAudioPath) {
  // Registers the audio thread with the acquisition protocols, which is how the acquisition object
  // comes to create one; the last line of the test undoes it.
  InstalleRecupAudio();
  TParamRecupVideo p;
  std::memset(&p, 0, sizeof p);
  p.Modele = -1;
  p.ModeReglage = 1;
  p.SonCamera = 1;  // no model line: no audio path
  std::unique_ptr<TH_RecupVideo> r(plat::NewThread<TH_RecupVideo>(true, 2, p));
  EXPECT_EQ(r->ThSon, nullptr);
  p.SonLocal = 1;
  // The new object is built before reset deletes the previous one, so both exist for a moment.
  r.reset(plat::NewThread<TH_RecupVideo>(true, 2, p));
  // The cast gives null both for a missing thread and for one of another type, so this checks
  // presence and type together.
  EXPECT_NE(dynamic_cast<TH_RecupAudio*>(r->ThSon), nullptr);
  r.reset();
  ProtocolesAcquisition = TProtocolesAcquisition();
}

}  // namespace
