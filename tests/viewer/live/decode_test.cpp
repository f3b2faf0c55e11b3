// Live decoding thread and CPU meter: real streams encoded by the ffmpeg command line fed
// through a channel's reception buffer as the transport thread would, fake decoders for the
// failure paths, and the viewer's own processor share written by hand where the shedding
// that reads it is tested.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "outside/tovh264.h"
#include "outside/tovmp4.h"
#include "suite/rotating_log.h"
#include "tests/support/ffmpeg_streams.h"
#include "tests/support/installation.h"
#include "tests/support/wait.h"
#include "tests/viewer/harnais_threads.h"
#include "tests/viewer/live/modules_muets.h"
#include "viewer/core/channel_events.h"
#include "viewer/core/channel_set.h"
#include "viewer/core/locks.h"
#include "viewer/core/site_model.h"
#include "viewer/live/cpu_meter.h"
#include "viewer/live/delestage.h"
#include "viewer/live/th_decode_client.h"
#include "viewer/live/th_transport_client.h"

namespace {

using Octets = std::vector<std::uint8_t>;
using testing_support::TempInstallation;
using Horloge = std::chrono::steady_clock;

// Waits until pred holds, running the main thread's queued requests meanwhile (the decoding
// thread reaches the tiles through them). Bounded.
bool Attend(const std::function<bool()>& pred) {
  return testing_support::WaitWithEvents(pred);
}

// The owners the threads are handed: the tests' own, never the process's (each case makes
// its channels' locks and records fresh, and closes the locks at its end).
testing_support::HarnaisThreads& Harnais() {
  static testing_support::HarnaisThreads harnais;
  return harnais;
}
TJeuVoies& Voies() {
  return Harnais().Voies();
}

template <class F>
auto SousVerrou(int voie, F f) {
  EXPECT_EQ(Voies().Verrou(voie), 0);
  auto r = f(Voies()[voie]);
  Voies().Libere(voie);
  return r;
}

std::uint32_t Lit32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

#ifdef KP_FFMPEG
constexpr const char* kFfmpeg = KP_FFMPEG;
#else
constexpr const char* kFfmpeg = "";
#endif

#ifdef KP_FFMPEG
#define SAUTE_SANS_FFMPEG() (void)0
#else
#define SAUTE_SANS_FFMPEG() GTEST_SKIP() << "ffmpeg not found"
#endif

DelaisDecodage DelaisCourts() {
  DelaisDecodage d;
  d.Demarrage = 0;
  d.AttenteDemarrage = 1;
  d.Passe = 1;
  d.Repos = 1;
  d.FermetureRepos = 0;
  d.PremierPassage = 1;
  // Bytes written into the reception buffer by a test without a signal are taken soon all
  // the same.
  d.AttenteDonnees = 20;
  d.CoupureFluxInvalide = 30;
  d.ApresErreur = 0;
  d.ErreurNonRecuperee = 0;
  d.Relance = 0;
  d.ReinitDecodeur = 0;
  d.Destructeur = 0;
  d.AffichageApresCle = 0;
  return d;
}

// Read by the decoding thread, written by the tests.
std::mutex VerrouEnvTest;
EnvironnementDecodage EnvTest;
EnvironnementDecodage LitEnvTest() {
  std::lock_guard<std::mutex> g(VerrouEnvTest);
  return EnvTest;
}
void ModifieEnv(const std::function<void(EnvironnementDecodage&)>& f) {
  std::lock_guard<std::mutex> g(VerrouEnvTest);
  f(EnvTest);
}

std::atomic<int> AppelsFluxInvalide{0};
std::atomic<int> TuileFluxInvalide{-2};
void CompteFluxInvalide(int, int tuile) {
  EXPECT_TRUE(plat::IsMainThread());
  TuileFluxInvalide = tuile;
  ++AppelsFluxInvalide;
}

// Fake decoders: counted calls, scripted results.
struct Faux {
  std::atomic<int> init264{0}, ferme264{0}, decode264{0}, initMp4{0}, termineMp4{0}, getMp4{0};
  std::atomic<int> resultat264{TOVH264_ECHEC};
  std::atomic<int> consomme264{5};
  std::atomic<int> cleRef{0};  // ChercheImageRef on the whole buffer
  std::atomic<bool> retiensInitMp4{false};  // the MPEG-4 opening waits while set
};
Faux faux;
std::int32_t FInit264(std::int32_t) {
  return ++faux.init264, 0;
}
std::int32_t FFerme264(std::int32_t) {
  return ++faux.ferme264, 0;
}
std::int32_t FCherche(const std::uint8_t*, std::int32_t n) {
  return n > 0 ? 0 : -1;
}
std::int32_t FChercheRef(const std::uint8_t* d, std::int32_t n, std::int32_t*) {
  // Only the front of the buffer (the key search) finds a key picture; the recovery search
  // (10 bytes on) finds none.
  return (d[0] == 0xAA && n > 0) ? faux.cleRef.load() : -1;
}
std::int32_t FDecode264(std::int32_t, const std::uint8_t*, std::int32_t n, std::uint8_t*,
                        std::int32_t* l, std::int32_t* c, std::int32_t, std::int32_t*,
                        std::int32_t*) {
  ++faux.decode264;
  *l = 0;
  *c = std::min<std::int32_t>(faux.consomme264, n);
  return faux.resultat264;
}
std::int32_t FInitMp4(std::int32_t) {
  ++faux.initMp4;
  const auto fin = Horloge::now() + std::chrono::seconds(60);
  while (faux.retiensInitMp4 && Horloge::now() < fin)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return 0;
}
std::int32_t FTermineMp4(std::int32_t) {
  return ++faux.termineMp4, 0;
}
std::int32_t FGetMp4(std::int32_t, const std::uint8_t*, std::int32_t, std::uint8_t*,
                     std::int32_t* l, std::int32_t, std::int32_t* c, std::uint8_t*, std::int32_t*,
                     std::int32_t*) {
  ++faux.getMp4;
  *l = 0;
  *c = 0;
  return TOVMP4_ERR_DECODAGE;
}
DecodeursVideo DecodeursFaux() {
  return {&FInitMp4,   &FGetMp4,  &FTermineMp4, &FInit264,
          &FDecode264, &FCherche, &FChercheRef, &FFerme264};
}

class Decodage : public ::testing::Test {
 protected:
  static constexpr int kVoie = 3;

  void SetUp() override {
    ASSERT_EQ(getcwd(ancien_, sizeof ancien_), ancien_);
    ASSERT_EQ(chdir(dossier_.Dir().c_str()), 0);
    Harnais().CreeVerrous();
    ASSERT_TRUE(CreeVerrouGlobal());
    Voies().InitialiseVoies();
    ArretGeneral = 0;
    ChargeDirect.ChargeCpuProcessus = 0;
    // The tests feed their streams faster than a camera sends them, so their backlogs are
    // never late: no channel sheds by its backlog unless a test says so.
    ChargeDirect.SeuilsDelestageDirect = SeuilsDelestage{};
    ChargeDirect.SeuilsDelestageDirect.RetardMaxMs = 1e9;
    ModifieEnv([](EnvironnementDecodage& e) { e = EnvironnementDecodage{}; });
    AppelsFluxInvalide = 0;
    TuileFluxInvalide = -2;
    faux.~Faux();
    new (&faux) Faux;
    LogActifRedirorurazur = true;
    for (int n : {kVoie, kVoieVignette}) {
      // Never started: only its buffer.
      ThreadsDirect.ThTransport[n] = new TH_TransportClient(
          true, n, Voies(), [] { return EnvironnementTransportParDefaut(Harnais().Sites()); },
          Harnais().Delais().DelaisTransportClient);
      Voies()[n].TamponImage = imageVoie_;
      Voies()[n].ImageDirect = imageVoie_;
    }
  }

  void TearDown() override {
    thread_.reset();
    for (int n : {kVoie, kVoieVignette}) {
      delete ThreadsDirect.ThTransport[n];
      ThreadsDirect.ThTransport[n] = nullptr;
    }
    LogActifRedirorurazur = false;
    // The thresholds back at the viewer's own (the decision cases read them).
    ChargeDirect.SeuilsDelestageDirect = SeuilsDelestage{};
    ChargeDirect.ChargeCpuProcessus = 0;
    FermeVerrous(Voies());
    ASSERT_EQ(chdir(ancien_), 0);
  }

  // The modules of the thread: the test's values, the bad-stream picture counted.
  static TModulesDecodage Modules() {
    TModulesDecodage m = ModulesDecodageMuets();
    m.Environnement = &LitEnvTest;
    m.AfficheFluxInvalide = &CompteFluxInvalide;
    return m;
  }

  void Demarre(int voie, std::int32_t codec, const DecodeursVideo& d = DecodeursExterieurs()) {
    voie_ = voie;
    SousVerrou(voie, [&](TVoie& v) {
      v.CodecDirect = codec;
      v.DirectActif = 1;
      v.EmplacementAffichage = voie == kVoieVignette ? -1 : 5;
      return 0;
    });
    thread_.reset(plat::NewThread<TH_DecodeClient>(false, voie, Voies(), ThreadsDirect, Modules(),
                                                   delais_, d));
  }

  // Appends bytes to the reception buffer as the transport thread does, then waits until the
  // decoding thread has taken them.
  bool Alimente(const std::uint8_t* p, std::size_t n) {
    TH_TransportClient* t = ThreadsDirect.ThTransport[voie_];
    SousVerrou(voie_, [&](TVoie&) {
      std::memcpy(t->TamponReception + t->RemplissageReception, p, n);
      t->RemplissageReception += static_cast<std::int32_t>(n);
      return 0;
    });
    Voies().SignaleOctets(voie_);  // as the transport thread does after a read
    return Attend(
        [&] { return SousVerrou(voie_, [&](TVoie&) { return t->RemplissageReception; }) == 0; });
  }
  bool Alimente(const Octets& o) { return Alimente(o.data(), o.size()); }

  std::int32_t Reception() {
    return SousVerrou(voie_, [&](TVoie&) { return ThreadsDirect.ThTransport[voie_]->RemplissageReception; });
  }

  std::string Journal() {
    return dossier_.ReadFile("DecodeClient" + std::to_string(voie_) + ".log");
  }
  // What a failed wait shows: the thread's counts, the channel and the thread's log.
  std::string Etat() {
    std::string e;
    if (thread_) {
      e += "passes " + std::to_string(thread_->NbPasses()) + ", restarts " +
           std::to_string(thread_->NbReinitialisations()) + ", sheds " +
           std::to_string(thread_->NbDelestages()) + ", bad stream " +
           std::to_string(thread_->NbReactionsFluxInvalide()) + ", ";
    }
    SousVerrou(voie_, [&](TVoie& v) {
      e += "reception " + std::to_string(ThreadsDirect.ThTransport[voie_]->RemplissageReception) +
           ", live " + std::to_string(v.DirectActif) + ", new " +
           std::to_string(v.NouvelleImageDirect) + ", counted " +
           std::to_string(v.NbImagesMesure) + ", fault " + std::to_string(v.Defaut) + "\n";
      return 0;
    });
    return e + Journal();
  }

  Octets Flux(const std::string& nom, const std::vector<std::string>& options) {
    std::vector<std::string> tout = {"-t", "1"};
    tout.insert(tout.end(), options.begin(), options.end());
    return testing_support::FfmpegStream(kFfmpeg, dossier_.Dir(), nom,
                                         "testsrc=size=320x240:rate=25", tout);
  }

  TempInstallation dossier_;
  char ancien_[PATH_MAX] = {};
  std::uint8_t imageVoie_[64] = {};
  DelaisDecodage delais_ = DelaisCourts();
  std::unique_ptr<TH_DecodeClient> thread_;
  int voie_ = kVoie;
};

// A published picture as the display thread checks it.
void VerifieImage(const std::uint8_t* p, std::int32_t longueur) {
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[0], 'B');
  EXPECT_EQ(p[1], 'M');
  EXPECT_EQ(Lit32(p + 10), 54u);
  EXPECT_EQ(Lit32(p + 14), 40u);
  EXPECT_EQ(Lit32(p + 18), 320u);
  EXPECT_EQ(Lit32(p + 22), 240u);
  EXPECT_EQ(p[26] | (p[27] << 8), 1);
  EXPECT_EQ(p[28] | (p[29] << 8), 24);
  EXPECT_EQ(Lit32(p + 30), 0u);
  EXPECT_EQ(longueur, 320 * 240 * 3 + 54);
  // testsrc is not black.
  std::uint64_t somme = 0;
  for (std::int32_t i = 54; i < longueur; i += 97) somme += p[i];
  EXPECT_GT(somme, 0u);
}

std::uint64_t Empreinte(const std::uint8_t* p, std::int32_t n) {
  std::uint64_t h = 1469598103934665603ull;
  for (std::int32_t i = 0; i < n; i += 7) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

// The display side of a channel in a thread of its own: takes each published picture as soon
// as it is there, checks it is whole and counts it.
class AffichageTest {
 public:
  explicit AffichageTest(int voie) : voie_(voie), fil_([this] { Boucle(); }) {}
  ~AffichageTest() {
    fin_ = true;
    fil_.join();
  }
  int Images() const { return images_; }

 private:
  void Boucle() {
    std::vector<std::uint8_t> copie;
    while (!fin_) {
      bool nouvelle = false;
      if (Voies().Verrou(voie_) == 0) {
        TVoie& v = Voies()[voie_];
        nouvelle = v.NouvelleImageDirect != 0;
        if (nouvelle) {
          copie.assign(v.ImageDirect, v.ImageDirect + v.LongueurImageDirect);
          v.NouvelleImageDirect = 0;
        }
        Voies().Libere(voie_);
      }
      if (nouvelle) {
        VerifieImage(copie.data(), static_cast<std::int32_t>(copie.size()));
        ++images_;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
  const int voie_;
  std::atomic<bool> fin_{false};
  std::atomic<int> images_{0};
  std::thread fil_;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Real streams

struct CasFlux {
  const char* nom;
  const char* fichier;
  std::vector<std::string> options;
  std::int32_t codec;
  int voie;
  int minimum;  // pictures of the 25 expected at least
};

class DecodageFlux : public Decodage, public ::testing::WithParamInterface<CasFlux> {};

// The stream arrives in pieces of any size; every published picture is a whole decoded picture,
// taken by the consumer who clears the flag, as the display thread does.
TEST_P(DecodageFlux, PublishesWholePictures) {
  SAUTE_SANS_FFMPEG();
  const CasFlux& c = GetParam();
  const Octets flux = Flux(c.fichier, c.options);
  if (flux.empty()) GTEST_SKIP() << "ffmpeg could not encode " << c.nom;
  // The consumer below takes every picture; on a loaded machine it may take longer than the
  // display's usual wait, after which the channel would decode pictures only to keep in step.
  // (Once it has stopped, the last picture waits this long before the channel goes idle.)
  delais_.AttenteAffichage = 5'000;
  Demarre(c.voie, c.codec);

  // The consumer takes each picture as soon as it is there, as the display thread does.
  std::atomic<int> images{0};
  std::atomic<bool> fin{false};
  std::thread consommateur([&] {
    std::vector<std::uint8_t> copie;
    while (!fin) {
      std::int32_t longueur = 0;
      if (Voies().Verrou(voie_) == 0) {
        TVoie& v = Voies()[voie_];
        const bool nouvelle = v.NouvelleImageDirect != 0;
        if (nouvelle) {
          longueur = v.LongueurImageDirect;
          copie.assign(v.ImageDirect, v.ImageDirect + longueur);
          v.NouvelleImageDirect = 0;
        }
        Voies().Libere(voie_);
        if (nouvelle) {
          VerifieImage(copie.data(), longueur);
          ++images;
        }
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  // The preview channel does not wait for its consumer (the thumbnail takes five pictures a
  // second): a picture not taken yet is replaced by the next. So each piece that ends a
  // motion-JPEG picture waits for the consumer to take one before the next comes, however
  // slowly a loaded machine runs the consumer.
  const bool parImage = c.codec == kCodecMjpeg;
  const std::size_t morceaux[] = {1500, 333, 4096, 77, 12000};
  for (std::size_t pos = 0, k = 0; pos < flux.size(); ++k) {
    const std::size_t n = std::min(morceaux[k % 5], flux.size() - pos);
    bool finImage = false;
    for (std::size_t i = std::max<std::size_t>(pos, 1); i < pos + n; ++i)
      finImage = finImage || (flux[i - 1] == 0xFF && flux[i] == 0xD9);
    const int avant = images;
    EXPECT_TRUE(Alimente(flux.data() + pos, n));
    if (parImage && finImage) {
      EXPECT_TRUE(Attend([&] { return images > avant; })) << Etat();
    }
    pos += n;
  }
  const int attendues = c.minimum;
  EXPECT_TRUE(Attend([&] { return images >= attendues; })) << Etat();
  fin = true;
  consommateur.join();
  EXPECT_TRUE(SousVerrou(voie_, [](TVoie& v) { return v.DecodeurDirectOuvert == 1; }));
  EXPECT_GE(std::atomic_ref<std::int32_t>(Voies()[voie_].NbImagesMesure).load(), images.load());
  EXPECT_EQ(SousVerrou(voie_, [](TVoie& v) { return v.Defaut; }), 0);

  // Idle: the slot closes and nothing stays published.
  SousVerrou(voie_, [](TVoie& v) { return v.DirectActif = 0; });
  EXPECT_TRUE(Attend([&] {
    return SousVerrou(voie_, [](TVoie& v) {
      return v.DecodeurDirectOuvert == 0 && v.ImageDirect == v.TamponImage;
    });
  }));
}

INSTANTIATE_TEST_SUITE_P(
    Codecs, DecodageFlux,
    ::testing::Values(
        // The last picture has no successor yet: it waits for more bytes.
        CasFlux{"H264",
                "out.264",
                {"-pix_fmt", "yuv420p", "-c:v", "libx264", "-g", "10", "-bf", "0", "-f", "h264"},
                kCodecH264,
                3,
                15},
        CasFlux{"MPEG4",
                "out.m4v",
                {"-c:v", "mpeg4", "-q:v", "2", "-g", "10", "-bf", "0", "-f", "m4v"},
                kCodecMpeg4,
                3,
                15},
        // Motion-JPEG is published by the decoding thread for the preview channel only.
        CasFlux{"MJPEG",
                "out.mjpeg",
                {"-c:v", "mjpeg", "-q:v", "5", "-f", "mjpeg"},
                kCodecMjpeg,
                kVoieVignette,
                15}),
    [](const auto& i) { return std::string(i.param.nom); });

// A motion-JPEG tile channel is decoded (size and count recorded) but not published: the tile
// draws it itself.
TEST_F(Decodage, MotionJpegTileRecordsSizeWithoutPublishing) {
  SAUTE_SANS_FFMPEG();
  const Octets flux = Flux("t.mjpeg", {"-c:v", "mjpeg", "-f", "mjpeg"});
  if (flux.empty()) GTEST_SKIP() << "ffmpeg could not encode motion-JPEG";
  Demarre(kVoie, kCodecMjpeg);
  ASSERT_TRUE(Alimente(flux));
  EXPECT_TRUE(Attend(
      [&] { return std::atomic_ref<std::int32_t>(Voies()[kVoie].NbImagesMesure).load() >= 20; }));
  SousVerrou(kVoie, [](TVoie& v) {
    EXPECT_EQ(v.LargeurJPEGDirect, 320);
    EXPECT_EQ(v.HauteurJPEGDirect, 240);
    EXPECT_EQ(v.NouvelleImageDirect, 0);
    return 0;
  });
}

// While the consumer leaves the flag set, the published picture is never written: pictures
// decoded meanwhile keep the decoder in step, and a picture shown all the same (the consumer
// looks stuck) goes into the other buffer and is published there.
TEST_F(Decodage, PublishedPictureIsNotOverwrittenWhileFlagged) {
  SAUTE_SANS_FFMPEG();
  const Octets flux = Flux("p.m4v", {"-c:v", "mpeg4", "-g", "10", "-bf", "0", "-f", "m4v"});
  if (flux.empty()) GTEST_SKIP() << "ffmpeg could not encode MPEG-4";
  Demarre(kVoie, kCodecMpeg4);
  // Pictures decoded for display are counted before they are published; a picture decoded
  // only to keep the decoder in step is not. With no display decode since the last look, the
  // published picture must be the same one, byte for byte.
  const std::uint8_t* vu = nullptr;
  std::uint64_t empreinte = 0;
  std::int32_t comptees = -1;
  int verifiees = 0, changements = 0;
  // A picture is counted just before the channel lock under which it is published: a look
  // between the two sees the new count with the buffer published before, and the publication
  // of the last picture counted (into the other buffer) may come at the count that look saw.
  bool enRoute = false;
  auto surveille = [&] {
    SousVerrou(kVoie, [&](TVoie& v) {
      const std::int32_t n = std::atomic_ref<std::int32_t>(v.NbImagesMesure).load();
      if (!v.NouvelleImageDirect) return 0;
      if (n == comptees && enRoute && v.ImageDirect != vu) {
        ++changements;
        enRoute = false;
      } else if (n == comptees) {
        EXPECT_EQ(v.ImageDirect, vu);
        EXPECT_EQ(Empreinte(v.ImageDirect, v.LongueurImageDirect), empreinte);
        ++verifiees;
      } else {
        if (v.ImageDirect != vu) ++changements;
        enRoute = true;
      }
      vu = v.ImageDirect;
      empreinte = Empreinte(vu, v.LongueurImageDirect);
      comptees = n;
      return 0;
    });
  };
  for (std::size_t pos = 0; pos < flux.size(); pos += 700) {
    ASSERT_TRUE(Alimente(flux.data() + pos, std::min<std::size_t>(700, flux.size() - pos)));
    surveille();
  }
  surveille();
  EXPECT_GE(verifiees, 5);
  EXPECT_GE(changements, 2);  // "Forçage Dispo" published into the second buffer
  EXPECT_NE(Journal().find("For\xE7"
                           "age Dispo"),
            std::string::npos);
}

// A fresh connection's stream collected while the channel settled (more than the work buffer's
// limit, less than the reception buffer) is taken whole: its first key picture is decoded, not
// purged, and the tile does not wait for the next one.
TEST_F(Decodage, AFreshConnectionsFirstIntakeOverTheLimitKeepsItsKeyPicture) {
  SAUTE_SANS_FFMPEG();
  const Octets flux =
      testing_support::FfmpegStream(kFfmpeg, dossier_.Dir(), "premiere.264",
                                    "testsrc=size=1280x960:rate=25,noise=alls=30:allf=t+u",
                                    {"-t", "1", "-pix_fmt", "yuv420p", "-c:v", "libx264", "-qp",
                                     "23", "-g", "250", "-bf", "0", "-f", "h264"});
  if (flux.empty()) GTEST_SKIP() << "ffmpeg could not encode H.264";
  ASSERT_GT(flux.size(), static_cast<std::size_t>(TH_DecodeClient::kLimiteTravail));
  ASSERT_LT(flux.size(), static_cast<std::size_t>(TH_TransportClient::kTailleTamponReception));
  Demarre(kVoie, kCodecH264);
  // The whole second at once, as the transport thread hands it over after settling.
  ASSERT_TRUE(Alimente(flux));
  // One key picture at the start only: pictures shown at all mean it was kept.
  EXPECT_TRUE(Attend(
      [&] { return std::atomic_ref<std::int32_t>(Voies()[kVoie].NbImagesMesure).load() >= 5; }));
  EXPECT_EQ(Journal().find("PURGE BUFFER PLEIN"), std::string::npos);
}

// A backlog (pictures arriving back to back, as after a stall of the network) is decoded whole
// and every picture reaches the display: none is decoded only to keep the decoder in step, and
// the work buffer is never purged. Each buffer holds the stream's own pictures.
TEST_F(Decodage, BacklogIsDecodedWholeAndEveryPictureIsShown) {
  SAUTE_SANS_FFMPEG();
  // Two seconds of 1280 x 960 pictures delivered as fast as they are taken (a backlog that
  // still fits the work buffer: beyond its limit the purge is the intended back-stop).
  const Octets flux = testing_support::FfmpegStream(
      kFfmpeg, dossier_.Dir(), "rafale.264", "testsrc=size=1280x960:rate=25",
      {"-t", "2", "-pix_fmt", "yuv420p", "-c:v", "libx264", "-b:v", "8M", "-g", "25", "-bf", "0",
       "-f", "h264"});
  if (flux.empty()) GTEST_SKIP() << "ffmpeg could not encode H.264";
  ASSERT_LT(flux.size(), static_cast<std::size_t>(TH_DecodeClient::kLimiteTravail));
  delais_.AttenteAffichage = 60'000;  // the consumer below takes every picture
  Demarre(kVoie, kCodecH264);
  std::atomic<int> montrees{0};
  std::atomic<bool> fin{false};
  std::thread affichage([&] {
    while (!fin) {
      const std::uint64_t vu = Voies().Compte(kVoie);
      if (Voies().Verrou(kVoie) == 0) {
        if (Voies()[kVoie].NouvelleImageDirect != 0) {
          Voies()[kVoie].NouvelleImageDirect = 0;
          ++montrees;
        }
        Voies().Libere(kVoie);
      }
      Voies().Attend(kVoie, vu, 50, {});
    }
  });
  // As the transport thread delivers a connection's waiting bytes: a chunk at a time, each as
  // soon as the previous one was taken.
  for (std::size_t pos = 0; pos < flux.size(); pos += 65'536)
    ASSERT_TRUE(Alimente(flux.data() + pos, std::min<std::size_t>(65'536, flux.size() - pos)));
  // 50 pictures; the last has no successor yet and waits.
  EXPECT_TRUE(Attend([&] { return montrees >= 49; }));
  fin = true;
  affichage.join();
  EXPECT_EQ(std::atomic_ref<std::int32_t>(Voies()[kVoie].NbImagesMesure).load(), 49);
  EXPECT_EQ(montrees, 49);
  EXPECT_EQ(Journal().find("PURGE"), std::string::npos);
  EXPECT_EQ(Journal().find("age Dispo"), std::string::npos);
  EXPECT_EQ(thread_->CapaciteImage(), 54 + 1280 * 960 * 3);
}

// With nothing to do the thread waits for its channel instead of looking again every few
// milliseconds, and starts as soon as the channel is wanted.
TEST_F(Decodage, IdleChannelWaitsUntilItIsWanted) {
  delais_.Repos = 60'000;
  delais_.AttenteDonnees = 60'000;
  faux.cleRef = -1;
  SousVerrou(kVoie, [](TVoie& v) {
    v.CodecDirect = kCodecH264;
    return v.DirectActif = 0;
  });
  thread_.reset(plat::NewThread<TH_DecodeClient>(false, kVoie, Voies(), ThreadsDirect, Modules(),
                                                 delais_, DecodeursFaux()));
  ASSERT_TRUE(Attend([&] { return thread_->NbPasses() >= 1; }));
  // Its own pass settles the record (flags cleared) once; then nothing moves.
  ASSERT_TRUE(testing_support::WaitUntil([&] {
    const int n = thread_->NbPasses();
    return testing_support::NeverWithin(std::chrono::milliseconds(300),
                                        [&] { return thread_->NbPasses() != n; });
  }));
  const int passes = thread_->NbPasses();
  EXPECT_TRUE(testing_support::NeverWithin(std::chrono::milliseconds(500),
                                           [&] { return thread_->NbPasses() > passes; }));
  EXPECT_EQ(faux.init264, 0);
  // Wanted: the decoder slot opens at once (not after a polling period of a minute).
  SousVerrou(kVoie, [](TVoie& v) { return v.DirectActif = 1; });
  EXPECT_TRUE(Attend([] { return faux.init264 == 1; }));
  // Bytes received wake it as well.
  ASSERT_TRUE(Alimente(Octets(100, 0x55)));
}

// In playback the channel's live decoding thread rests while the playback thread hands its
// pictures over in the tile's own buffer; woken by each of them, it leaves them to the display.
TEST_F(Decodage, AtRestAPlaybackPictureIsLeftToTheDisplay) {
  delais_.Repos = 60'000;
  delais_.AttenteDonnees = 60'000;
  SousVerrou(kVoie, [](TVoie& v) {
    v.CodecDirect = kCodecH264;
    return v.DirectActif = 0;
  });
  thread_.reset(plat::NewThread<TH_DecodeClient>(false, kVoie, Voies(), ThreadsDirect, Modules(),
                                                 delais_, DecodeursFaux()));
  auto auRepos = [&] {
    return testing_support::WaitUntil([&] {
      const int n = thread_->NbPasses();
      return n >= 1 && testing_support::NeverWithin(std::chrono::milliseconds(200),
                                                    [&] { return thread_->NbPasses() != n; });
    });
  };
  ASSERT_TRUE(auRepos());
  for (int image = 0; image < 3; ++image) {
    const int passes = thread_->NbPasses();
    // Published by the playback thread, in the tile's buffer.
    SousVerrou(kVoie, [](TVoie& v) {
      v.ImageDirect = v.TamponImage;
      return v.NouvelleImageDirect = 1;
    });
    ASSERT_TRUE(Attend([&] { return thread_->NbPasses() > passes; }));
    ASSERT_TRUE(auRepos());
    EXPECT_EQ(SousVerrou(kVoie, [](TVoie& v) { return v.NouvelleImageDirect; }), 1) << image;
    // The display takes it.
    SousVerrou(kVoie, [](TVoie& v) { return v.NouvelleImageDirect = 0; });
  }
}

// ---------------------------------------------------------------------------------------------
// Failures

// Garbage after a key picture: errors ask every channel to reconnect in live mode only, and the
// 101st failure in a row shows the bad-stream picture once, drops the channel for a moment and
// marks the fault.
TEST_F(Decodage, RepeatedFailuresRestartAndShowBadStreamOnce) {
  for (bool live : {true, false}) {
    SCOPED_TRACE(live ? "live" : "playback");
    TearDown();
    SetUp();
    ModifieEnv([&](EnvironnementDecodage& e) { e.ModeLive = live; });
    faux.cleRef = 0;
    Demarre(kVoie, kCodecH264, DecodeursFaux());
    Octets morceau(100, 0x55);
    morceau[0] = 0xAA;  // the fake key search finds a key picture at the front
    bool relance = false;
    // The bytes the transport still held when the restart was asked are dropped.
    for (int i = 0; i < 400 && AppelsFluxInvalide == 0; ++i) {
      ASSERT_TRUE(Alimente(morceau));
      relance = relance || SousVerrou(kVoie, [](TVoie& v) { return v.RelanceDecodeur == 1; });
    }
    EXPECT_EQ(relance, live);
    EXPECT_EQ(AppelsFluxInvalide, 1);
    EXPECT_EQ(TuileFluxInvalide, 5);
    EXPECT_TRUE(Attend([] {
      return SousVerrou(kVoie, [](TVoie& v) { return v.Defaut == 1 && v.DirectActif == 1; });
    }));
    const int decodes = faux.decode264;
    EXPECT_GE(decodes, 101);
    // The same run of failures does not show it again.
    for (int i = 0; i < 30; ++i) ASSERT_TRUE(Alimente(morceau));
    EXPECT_TRUE(Attend([&] { return faux.decode264 >= decodes + 20; }));
    EXPECT_EQ(AppelsFluxInvalide, 1);
    EXPECT_NE(Journal().find("->R\xE9initialisation"), std::string::npos);
  }
}

// A stream still undecodable after the restart of every channel it asked for: the restart
// connected the channel again, and the channel asks again only once that connection has
// lasted EcartRelances (every tile needs seconds to show a picture after a restart). A
// decoded picture ends the run: the next undecodable stream asks at once.
TEST_F(Decodage, AStreamStillBrokenAfterItsRestartAsksAgainOnceItsNewConnectionHasLasted) {
  constexpr int kEcart = 3000;
  delais_.EcartRelances = kEcart;
  ModifieEnv([](EnvironnementDecodage& e) { e.ModeLive = true; });
  Demarre(kVoie, kCodecH264, DecodeursFaux());
  Octets morceau(100, 0x55);
  morceau[0] = 0xAA;  // the fake key search finds a key picture at the front
  auto demandee = [] { return SousVerrou(kVoie, [](TVoie& v) { return v.RelanceDecodeur == 1; }); };
  auto relances = [&] {
    const std::string j = Journal();
    int n = 0;
    for (std::size_t p = j.find("->R\xE9initialisation"); p != std::string::npos;
         p = j.find("->R\xE9initialisation", p + 1))
      ++n;
    return n;
  };
  // Fed with the stream until cond holds (within the long wait).
  auto alimenteJusqua = [&](const std::function<bool()>& cond) {
    const auto fin = Horloge::now() + testing_support::kLongWait;
    while (!cond() && Horloge::now() < fin)
      if (!Alimente(morceau)) return false;
    return cond();
  };
  // The restart asked, as the display timer and the transport thread carry it out: the
  // request taken, a new connection. Its time is read before the thread can see it.
  auto relance = [&] {
    const auto heure = Horloge::now();
    SousVerrou(kVoie, [](TVoie& v) {
      v.RelanceDecodeur = 0;
      return v.NouvelleConnexion = 1;
    });
    return heure;
  };
  auto depuis = [](Horloge::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Horloge::now() - t).count();
  };

  // The stream turns undecodable: the restart is asked at once.
  ASSERT_TRUE(alimenteJusqua(demandee)) << Etat();
  auto connexion = relance();
  // Still undecodable on the new connection: the errors run on, and no restart is asked
  // while the connection is younger than kEcart (a machine too slow to tell only weakens it).
  const int avant = relances();
  ASSERT_TRUE(alimenteJusqua([&] { return relances() > avant; })) << Etat();
  const bool demandeeTot = demandee();
  if (depuis(connexion) < kEcart) {
    EXPECT_FALSE(demandeeTot) << Etat();
  }
  // It is asked again once the connection has lasted kEcart (the thread counts whole
  // milliseconds of its own clock: the same lapse may read one less here).
  ASSERT_TRUE(alimenteJusqua(demandee)) << Etat();
  EXPECT_GE(depuis(connexion), kEcart - 1);

  // A decoded picture on the next connection, then undecodable pictures: asked at once again.
  connexion = relance();
  faux.resultat264 = TOVH264_OK;
  const int decodes = faux.decode264;
  ASSERT_TRUE(alimenteJusqua([&] { return faux.decode264 > decodes; })) << Etat();
  faux.resultat264 = TOVH264_ECHEC;
  ASSERT_TRUE(alimenteJusqua(demandee)) << Etat();
  EXPECT_LT(depuis(connexion), kEcart);
}

// A result asking for a reset drops the channel until someone assigns it again.
TEST_F(Decodage, H264ResetResultDropsChannel) {
  faux.resultat264 = TOVH264_REINITIALISER;
  Demarre(kVoie, kCodecH264, DecodeursFaux());
  Octets morceau(100, 0x55);
  morceau[0] = 0xAA;
  ASSERT_TRUE(Alimente(morceau));
  EXPECT_TRUE(Attend([] {
    return SousVerrou(kVoie, [](TVoie& v) { return v.DirectActif == 0 && v.Defaut == 1; });
  }));
  // Idle: the slot is closed.
  EXPECT_TRUE(Attend([] { return faux.ferme264 >= 1; }));
  EXPECT_TRUE(SousVerrou(kVoie, [](TVoie& v) { return v.DecodeurDirectOuvert == 0; }));
  EXPECT_EQ(faux.decode264, 1);
}

// MPEG-4 pictures that keep failing restart the decoder after the fourth failure.
TEST_F(Decodage, Mpeg4DecoderRestartsAfterErrors) {
  Demarre(kVoie, kCodecMpeg4, DecodeursFaux());
  // A key picture and later picture starts, past the key search's 10,000 bytes.
  Octets flux(12000, 0x11);
  const std::uint8_t b0[] = {0, 0, 1, 0xB0}, b6[] = {0, 0, 1, 0xB6, 0x10};
  std::memcpy(flux.data(), b0, 4);
  for (std::size_t at : {600u, 3000u, 6000u, 9000u}) std::memcpy(flux.data() + at, b6, 5);
  ASSERT_TRUE(Alimente(flux));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(Alimente(Octets(10, 0x11)));
  // The restart (close, then open again) runs on the decoding thread: wait for all of it.
  EXPECT_TRUE(Attend([this] {
    return faux.getMp4 >= 4 && faux.termineMp4 >= 1 && faux.initMp4 >= 2 &&
           thread_->NbReinitialisations() >= 1;
  }));
  EXPECT_GE(faux.initMp4, 2);
  EXPECT_EQ(thread_->NbReinitialisations(), 1);
}

// A new connection with bytes left drops them, closes the slot and opens it again.
TEST_F(Decodage, NewConnectionPurgesAndReopensSlot) {
  faux.cleRef = -1;  // no key picture: the bytes stay in the work buffer
  Demarre(kVoie, kCodecH264, DecodeursFaux());
  ASSERT_TRUE(Alimente(Octets(5000, 0x55)));
  ASSERT_TRUE(Attend([] { return faux.init264 == 1; }));
  SousVerrou(kVoie, [](TVoie& v) { return v.NouvelleConnexion = 1; });
  EXPECT_TRUE(Attend([] { return faux.ferme264 == 1 && faux.init264 == 2; }));
  EXPECT_EQ(SousVerrou(kVoie, [](TVoie& v) { return v.NouvelleConnexion; }), 0);
  EXPECT_NE(Journal().find("BUFFER \xE0 PRUGER :5000!"), std::string::npos);
}

// A new connection made while a pass is under way (here while it opens a decoder): its first
// bytes, the new stream's parameter sets and key picture, wait for the next pass, which
// purges only what was left of the previous stream; taken at once, they were purged with it.
TEST_F(Decodage, ANewConnectionsFirstBytesAreNotPurgedWithThePreviousStream) {
  faux.cleRef = -1;  // no key picture: the bytes stay in the work buffer
  Demarre(kVoie, kCodecH264, DecodeursFaux());
  ASSERT_TRUE(Alimente(Octets(5000, 0x55)));
  ASSERT_TRUE(Attend([] { return faux.init264 == 1; }));
  // The camera's codec changes: the pass opens a decoder of the new kind, held open here.
  faux.retiensInitMp4 = true;
  SousVerrou(kVoie, [](TVoie& v) { return v.CodecDirect = kCodecMpeg4; });
  ASSERT_TRUE(Attend([] { return faux.initMp4 == 1; }));
  // Meanwhile the transport connects to the new camera and receives its first bytes.
  TH_TransportClient* t = ThreadsDirect.ThTransport[kVoie];
  SousVerrou(kVoie, [&](TVoie& v) {
    v.NouvelleConnexion = 1;
    std::memset(t->TamponReception, 0x66, 3000);
    t->RemplissageReception = 3000;
    return 0;
  });
  faux.retiensInitMp4 = false;
  EXPECT_TRUE(Attend([&] { return Reception() == 0 && faux.initMp4 == 2; })) << Etat();
  EXPECT_EQ(SousVerrou(kVoie, [](TVoie& v) { return v.NouvelleConnexion; }), 0);
  EXPECT_NE(Journal().find("BUFFER \xE0 PRUGER :5000!"), std::string::npos) << Journal();
  EXPECT_EQ(Journal().find("BUFFER \xE0 PRUGER :8000!"), std::string::npos) << Journal();
}

// A decoder opened afresh for a new connection decodes nothing before a key picture: a new
// stream that begins with predicted pictures is not handed to it (they need parameter sets
// and a reference it does not have).
TEST_F(Decodage, ADecoderOpenedForANewConnectionWaitsForAKeyPicture) {
  faux.cleRef = 0;
  faux.consomme264 = 1000;  // a call takes all that waits
  Demarre(kVoie, kCodecH264, DecodeursFaux());
  Octets cle(100, 0x55);
  cle[0] = 0xAA;  // the fake key search finds a key picture at the front
  ASSERT_TRUE(Alimente(cle));
  ASSERT_TRUE(Attend([] { return faux.decode264 == 1; }));
  const int decodes = faux.decode264;
  TH_TransportClient* t = ThreadsDirect.ThTransport[kVoie];
  SousVerrou(kVoie, [&](TVoie& v) {
    v.NouvelleConnexion = 1;
    std::memset(t->TamponReception, 0x55, 150);  // no key picture at the front
    t->RemplissageReception = 150;
    return 0;
  });
  EXPECT_TRUE(Attend([&] { return Reception() == 0 && faux.init264 == 2; })) << Etat();
  EXPECT_TRUE(testing_support::NeverWithinWithEvents(std::chrono::milliseconds(300), [&] {
    return faux.decode264 != decodes;
  })) << "the new decoder was given pictures before a key picture";
}

// A codec change under an open slot closes the slot of the old codec, not of the new one.
TEST_F(Decodage, CodecChangeClosesTheSlotItOpened) {
  faux.cleRef = -1;
  Demarre(kVoie, kCodecMpeg4, DecodeursFaux());
  ASSERT_TRUE(Attend([] { return faux.initMp4 == 1; }));
  SousVerrou(kVoie, [](TVoie& v) { return v.CodecDirect = kCodecH264; });
  EXPECT_TRUE(Attend([] { return faux.termineMp4 == 1 && faux.init264 == 1; }));
  SousVerrou(kVoie, [](TVoie& v) { return v.DirectActif = 0; });
  EXPECT_TRUE(Attend([] { return faux.ferme264 == 1; }));
  EXPECT_EQ(faux.termineMp4, 1);
}

// ---------------------------------------------------------------------------------------------
// Load shedding

// Backlogs written by hand: picture starts, the last key picture and the last picture.
struct CasRetard {
  const char* nom;
  std::int32_t codec;
  Octets octets;
  std::int32_t images, derniereCle, derniereImage;
};
class Retard : public ::testing::TestWithParam<CasRetard> {};

TEST_P(Retard, CountsThePicturesWaiting) {
  const CasRetard& c = GetParam();
  const RetardFlux r = MesureRetard(c.codec, c.octets.data(), static_cast<int>(c.octets.size()));
  EXPECT_EQ(r.Images, c.images);
  EXPECT_EQ(r.DerniereCle, c.derniereCle);
  EXPECT_EQ(r.DerniereImage, c.derniereImage);
}

INSTANTIATE_TEST_SUITE_P(
    Flux, Retard,
    ::testing::Values(
        // SPS, PPS, IDR (4-byte start codes) then two predicted pictures; the second slice of
        // a picture (first_mb_in_slice not 0: first bit clear) opens nothing.
        CasRetard{
            "H264KeyThenPredicted",
            kCodecH264,
            {0, 0, 0, 1,    0x67, 0x42, 0, 0, 0, 1,    0x68, 0xCE, 0, 0, 0, 1,    0x65, 0x88, 0x84,
             0, 0, 1, 0x41, 0x9A, 0x11, 0, 0, 1, 0x41, 0x40, 0x22, 0, 0, 1, 0x41, 0x9A, 0x33},
            3,
            0,
            31},
        // A predicted picture, then a key picture behind the recorder's "H264" marker.
        CasRetard{"H264KeyLater",
                  kCodecH264,
                  {0, 0,    1,    0x41, 0x9A, 0x11, 0,    0,    1,    'H', '2', '6', '4',  0,   0,
                   1, 0x67, 0x42, 0,    0,    1,    0x65, 0x88, 0x84, 0,   0,   1,   0x01, 0x9A},
                  3,
                  13,
                  24},
        CasRetard{"H264Nothing", kCodecH264, {0x12, 0x34, 0, 0, 0, 0, 0x56, 0x78}, 0, -1, -1},
        // Sequence header and intra plane, a predicted plane, an intra plane on its own.
        CasRetard{"Mpeg4",
                  kCodecMpeg4,
                  {0,    0,    1, 0xB0, 1, 0,    0,    1,    0x20, 8, 0, 0,    1,    0xB6,
                   0x10, 0x22, 0, 0,    1, 0xB6, 0x50, 0x33, 0,    0, 1, 0xB6, 0x12, 0x44},
                  3,
                  22,
                  22},
        CasRetard{"Mpeg4PredictedOnly", kCodecMpeg4, {0, 0, 1, 0xB6, 0x50, 0x33, 7}, 1, -1, 0},
        CasRetard{"Jpeg",
                  kCodecMjpeg,
                  {0xFF, 0xD8, 0xFF, 0xE0, 0xFF, 0xD9, 0xFF, 0xD8, 0xFF, 0xDB, 1, 2, 0xFF, 0xD9},
                  2,
                  6,
                  6}),
    [](const auto& i) { return std::string(i.param.nom); });

struct CasDecision {
  const char* nom;
  std::int32_t images;
  double msParImage;
  double partPropre;
  std::int32_t codec;
  bool directX;
  bool delestage;
};
class Decision : public ::testing::TestWithParam<CasDecision> {};

// A channel sheds a backlog it would show more than a second late at its own pace, or a small
// one while the viewer's own share is above its limit (60 motion JPEG, 90 DirectX, 80
// otherwise). Motion JPEG skips its own late pictures.
TEST_P(Decision, FollowsTheBacklogAndTheViewersOwnShare) {
  const CasDecision& c = GetParam();
  RetardFlux r;
  r.Images = c.images;
  EXPECT_EQ(DoitDelester(r, c.msParImage, c.codec != kCodecMjpeg, c.partPropre,
                         LimiteChargePropre(c.codec, c.directX)),
            c.delestage);
}

INSTANTIATE_TEST_SUITE_P(
    Seuils, Decision,
    ::testing::Values(CasDecision{"SecondLate", 26, 40, 0, kCodecH264, false, true},
                      CasDecision{"InTime", 25, 40, 0, kCodecH264, false, false},
                      CasDecision{"ABurstOfSmallPictures", 200, 2, 0, kCodecH264, false, false},
                      CasDecision{"PaceNotKnownYet", 500, 0, 0, kCodecMpeg4, false, false},
                      CasDecision{"MjpegLate", 100, 40, 0, kCodecMjpeg, false, false},
                      CasDecision{"OwnShare85Gdi", 3, 1, 85, kCodecMpeg4, false, true},
                      CasDecision{"OwnShare85DirectX", 3, 1, 85, kCodecMpeg4, true, false},
                      CasDecision{"OwnShare85TwoPictures", 2, 1, 85, kCodecH264, false, false},
                      CasDecision{"OwnShare80", 3, 1, 80, kCodecH264, false, false},
                      CasDecision{"Mjpeg61", 3, 1, 61, kCodecMjpeg, false, true},
                      CasDecision{"Mjpeg60", 3, 1, 60, kCodecMjpeg, false, false}),
    [](const auto& i) { return std::string(i.param.nom); });

// Every processor of the machine kept busy by other processes for as long as the object
// lives: one spinning child per processor this process may run on, each at the lowest
// priority (the machine is full, the test's own threads keep their share) and ended by an
// alarm after two minutes whatever becomes of the test.
class MachineOccupee {
 public:
  MachineOccupee() {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    const int n = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
    for (int i = 0; i < n; ++i) {
      const pid_t fils = fork();
      if (fils == 0) {
        setpriority(PRIO_PROCESS, 0, 19);
        alarm(120);
        volatile unsigned long tours = 0;
        for (;;) {
          tours = tours + 1;
        }
      }
      if (fils > 0) fils_.push_back(fils);
    }
  }
  ~MachineOccupee() {
    for (pid_t f : fils_) kill(f, SIGKILL);
    for (pid_t f : fils_) waitpid(f, nullptr, 0);
  }
  std::size_t Fils() const { return fils_.size(); }

 private:
  std::vector<pid_t> fils_;
};

// However busy other programs keep the machine, a channel that keeps up takes every byte and
// shows every picture: the viewer's CPU meter runs as in the viewer, and what it publishes
// stops nothing.
TEST_F(Decodage, ABusyMachineStopsNoPicture) {
  SAUTE_SANS_FFMPEG();
  const Octets flux =
      Flux("occupe.264", {"-pix_fmt", "yuv420p", "-c:v", "libx264", "-bf", "0", "-f", "h264"});
  if (flux.empty()) GTEST_SKIP() << "ffmpeg could not encode H.264";
  const MachineOccupee occupee;
  ASSERT_GE(occupee.Fils(), 1u);
  ChargeDirect.ChargeCpuProcessus = -1;
  std::unique_ptr<Th_Cpu_Visu> compteur(plat::NewThread<Th_Cpu_Visu>(false, Voies()));
  delais_.AttenteAffichage = 60'000;  // the consumer below takes every picture
  Demarre(kVoie, kCodecH264);
  // The meter's first figure is its reference; from its second on the readers see what it
  // measured.
  ASSERT_TRUE(Attend([] { return ChargeDirect.ChargeCpuProcessus.load() > 0; }));
  const RetardFlux tout = MesureRetard(kCodecH264, flux.data(), static_cast<int>(flux.size()));
  ASSERT_GE(tout.Images, 20);
  AffichageTest affichage(kVoie);
  // The stream in pieces, as a camera sends it.
  for (std::size_t pos = 0; pos < flux.size();) {
    const std::size_t n = std::min<std::size_t>(1500, flux.size() - pos);
    EXPECT_TRUE(Alimente(flux.data() + pos, n));
    pos += n;
  }
  // Every picture but the last (whose end no next picture marks) is decoded and shown.
  EXPECT_TRUE(Attend([&] { return affichage.Images() >= tout.Images - 1; })) << Etat();
  EXPECT_EQ(thread_->NbDelestages(), 0);
  EXPECT_EQ(Journal().find("CPU : Purge urgente"), std::string::npos);
}

// Start of picture k (0-based) of an H.264 stream: the shortest prefix holding k + 1 picture
// starts ends just after it.
std::int32_t DebutImageH264(const Octets& flux, int k) {
  std::int32_t bas = 0, haut = static_cast<std::int32_t>(flux.size());
  while (bas < haut) {
    const std::int32_t milieu = bas + (haut - bas) / 2;
    if (MesureRetard(kCodecH264, flux.data(), milieu).Images >= k + 1) {
      haut = milieu;
    } else {
      bas = milieu + 1;
    }
  }
  return MesureRetard(kCodecH264, flux.data(), bas).DerniereImage;
}

// A backlog the channel cannot work off in time goes down to its newest key picture: the
// decoder goes on from there, in step, with the latest pictures.
TEST_F(Decodage, ABacklogGoesDownToItsNewestKeyPicture) {
  SAUTE_SANS_FFMPEG();
  const Octets flux =
      Flux("retard.264", {"-t", "2", "-pix_fmt", "yuv420p", "-c:v", "libx264", "-g", "10", "-bf",
                          "0", "-f", "h264"});
  if (flux.empty()) GTEST_SKIP() << "ffmpeg could not encode H.264";
  const RetardFlux tout = MesureRetard(kCodecH264, flux.data(), static_cast<int>(flux.size()));
  ASSERT_EQ(tout.Images, 50);
  ASSERT_EQ(tout.DerniereCle, DebutImageH264(flux, 40));
  delais_.AttenteAffichage = 60'000;  // the consumer below takes every picture
  Demarre(kVoie, kCodecH264);
  AffichageTest affichage(kVoie);
  // Five pictures' bytes as they come (the fifth waits for the start of the next): the
  // channel learns its pace.
  const std::int32_t cinq = DebutImageH264(flux, 5);
  ASSERT_TRUE(Alimente(flux.data(), static_cast<std::size_t>(cinq)));
  ASSERT_TRUE(Attend([&] { return affichage.Images() >= 4; })) << Etat();
  // Then the rest at once, as after a stall of the machine, which this channel could not work
  // off in time (the bound is made tiny: any backlog is late).
  ChargeDirect.SeuilsDelestageDirect.RetardMaxMs = 0.001;
  ASSERT_TRUE(Alimente(flux.data() + cinq, flux.size() - static_cast<std::size_t>(cinq)));
  // The pictures from the last key picture on (the last one stays: nothing ends it yet);
  // whole pictures of the stream, each checked by the display.
  EXPECT_TRUE(Attend([&] { return affichage.Images() >= 4 + 9; })) << Etat();
  EXPECT_EQ(thread_->NbDelestages(), 1);
  EXPECT_NE(Journal().find("CPU : Purge urgente"), std::string::npos);
  EXPECT_EQ(Voies()[kVoie].NbImagesMesure, 4 + 9);
}

// ---------------------------------------------------------------------------------------------
// Start and stop

TEST_F(Decodage, WaitsForStartUpAndEndsOnStopFlag) {
  ModifieEnv([](EnvironnementDecodage& e) { e.DemarrageTermine = false; });
  faux.cleRef = -1;
  Demarre(kVoie, kCodecH264, DecodeursFaux());
  // Nothing happens before the main window has started.
  TH_TransportClient* t = ThreadsDirect.ThTransport[kVoie];
  SousVerrou(kVoie, [&](TVoie&) { return t->RemplissageReception = 10; });
  ModifieEnv([](EnvironnementDecodage& e) { e.DemarrageTermine = true; });
  EXPECT_TRUE(Attend([&] { return Reception() == 0; }));
  ASSERT_EQ(VerrouGlobal(), 0);
  ArretGeneral = 1;
  LibereGlobal();
  EXPECT_TRUE(Attend([&] { return thread_->Finished(); }));
  ArretGeneral = 0;
}

TEST_F(Decodage, ChannelOutsideRangeEndsAtOnce) {
  std::unique_ptr<TH_DecodeClient> t(plat::NewThread<TH_DecodeClient>(
      false, 17, Voies(), ThreadsDirect, ModulesDecodageMuets(), DelaisCourts()));
  EXPECT_TRUE(Attend([&] { return t->Finished(); }));
}

// ---------------------------------------------------------------------------------------------
// Decoded picture header and JPEG decoding

TEST(ImageDecodee, HeaderBytes) {
  std::uint8_t e[54];
  EcritEnteteImageDecodee(e, 0x140, 0xF0);
  const std::uint8_t attendu[54] = {'B', 'M', 0x36, 0x84, 0x03, 0,    0, 0,    0,    0, 54, 0, 0, 0,
                                    40,  0,   0,    0,    0x40, 0x01, 0, 0,    0xF0, 0, 0,  0, 1, 0,
                                    24,  0,   0,    0,    0,    0,    0, 0x84, 0x03, 0, 0,  0, 0, 0,
                                    0,   0,   0,    0,    0,    0,    0, 0,    0,    0, 0,  0};
  EXPECT_EQ(std::memcmp(e, attendu, 54), 0);
}

TEST(ImageDecodee, JpegRefusesDamagedAndTooLarge) {
  std::vector<std::uint8_t> image(1000);
  std::int32_t l = 1, w = 1, h = 1;
  const std::uint8_t dechet[] = {0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3, 4, 0xFF, 0xD9};
  EXPECT_EQ(JpegVersImageDecodee(dechet, sizeof dechet, 1, image.data(), 1000, l, w, h), -1);
  EXPECT_EQ(l, 0);
}

// ---------------------------------------------------------------------------------------------
// CPU meter

namespace {
struct Temps {
  std::int64_t horloge = 0, noyau = 0, utilisateur = 0;
  int processeurs = 2;
};
SourceTempsCpu SourceDe(Temps& t) {
  SourceTempsCpu s;
  s.NbProcesseurs = [&t] { return t.processeurs; };
  s.Horloge = [&t] { return t.horloge; };
  s.TempsProcessus = [&t](std::int64_t& n, std::int64_t& u) {
    n = t.noyau;
    u = t.utilisateur;
    return true;
  };
  return s;
}
}  // namespace

TEST(MesureCpu, ProcessShareOfAllProcessors) {
  Temps t;
  t.horloge = 5'000'000;
  t.utilisateur = 123;
  MesureurCpu m(SourceDe(t));
  EXPECT_EQ(m.MesureCpuProcessus(), 0.0);  // first call: reference only
  t.horloge += 1'000'000;                  // 100 ms
  t.noyau += 200'000;                      // 20 ms
  t.utilisateur += 300'000;                // 30 ms
  EXPECT_DOUBLE_EQ(m.MesureCpuProcessus(), 25.0);
  // Same tick of the clock: the previous figure.
  t.noyau += 100'000;
  EXPECT_DOUBLE_EQ(m.MesureCpuProcessus(), 25.0);
  t.horloge += 1'000'000;
  EXPECT_DOUBLE_EQ(m.MesureCpuProcessus(), 5.0);  // the 10 ms since the last real reference
}

TEST(MesureCpu, ThreadPublishesTheFigureAndStops) {
  ChargeDirect.ChargeCpuProcessus = -1;
  Temps t;
  DelaisCpu d;
  d.Periode = d.PeriodeRepos = 1;
  testing_support::HarnaisThreads h;
  std::unique_ptr<Th_Cpu_Visu> th(plat::NewThread<Th_Cpu_Visu>(false, h.Voies(), d, SourceDe(t)));
  EXPECT_TRUE(Attend([] { return ChargeDirect.ChargeCpuProcessus.load() == 0.0; }));
  th->Terminate();
  EXPECT_TRUE(Attend([&] { return th->Finished(); }));
}
