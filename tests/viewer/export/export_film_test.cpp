// The export writers against the simulated recorder's recorded day and against a local store
// written by hand: the film set's bytes, its side files, the conversion of measures and
// tickets, failures that leave no file behind (a recorder that stops sending among them), AVI
// files that ffprobe and ffmpeg read whole,
// key-frame flags in their index, the stop button, and the outside WMV encoder's launch.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <map>

#include "platform/datetime/datetime.h"
#include "platform/process/launcher.h"
#include "recorder_fields.h"
#include "recorder_peer.h"
#include "recorder_playback.h"
#include "suite/rotating_log.h"
#include "tests/support/bytes.h"
#include "tests/support/console_file.h"
#include "tests/support/installation.h"
#include "viewer/core/delais_viewer.h"
#include "viewer/core/site_model.h"
#include "viewer/export/export_film.h"
#include "viewer/playback/query_client.h"

namespace {

namespace fs = std::filesystem;
constexpr const char* kJour = "05-03-2024";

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

std::uint32_t Le32(const std::string& s, std::size_t o) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(s[o + i]);
  return v;
}

// Files of a folder whose name ends in ".tmp" (temporary outputs left behind).
int Provisoires(const std::string& dossier) {
  int n = 0;
  for (const auto& e : fs::directory_iterator(dossier))
    n += e.path().filename().string().find(".tmp") != std::string::npos &&
                 e.path().filename().string().rfind("magneto_", 0) != 0
             ? 1
             : 0;
  return n;
}

// ffprobe / ffmpeg on a file: exit status and what they said on the error stream.
int Outil(const std::vector<std::string>& argv, std::string& erreurs, const std::string& dossier) {
  const std::string sortie = dossier + "outil.err";
  std::vector<std::string> a = {"/bin/sh", "-c"};
  std::string ligne;
  for (const std::string& x : argv) ligne += "'" + x + "' ";
  a.push_back(ligne + "2>'" + sortie + "' >/dev/null");
  const plat::process::StartResult r = plat::process::Start(a);
  if (!r.ok) return -1;
  const int e = plat::process::Wait(r.pid, 120'000);
  erreurs = testing_support::ReadAll(sortie);
  return e;
}

// The index of an AVI: the flags of its video chunks.
std::vector<std::uint32_t> DrapeauxVideo(const std::string& avi) {
  std::vector<std::uint32_t> d;
  const std::size_t idx = avi.rfind("idx1");
  if (idx == std::string::npos) return d;
  const std::uint32_t n = Le32(avi, idx + 4);
  for (std::size_t o = idx + 8; o + 16 <= idx + 8 + n; o += 16)
    if (avi.compare(o, 4, "00dc") == 0) d.push_back(Le32(avi, o + 4));
  return d;
}

class Export : public ::testing::Test {
 protected:
  void SetUp() override {
    if (Flux() == nullptr) GTEST_SKIP() << "no ffmpeg to make the recorded day";
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    ancien_ = cwd;
    ASSERT_EQ(::chdir(inst.Dir().c_str()), 0);
    lecture_ = std::make_unique<peers::RecorderPlayback>(peer, peers::DefaultRecordedDay(kJour), *Flux());
    DelaisMagneto d;
    d.Connexion = d.Flux = d.AttenteFichier = 30'000;
    DelaisViewer.DelaisRequetesMagneto = d;
    ASSERT_TRUE(plat::dt::ParseDay(kJour, jour_));
  }
  void TearDown() override {
    lecture_.reset();
    DelaisViewer.DelaisRequetesMagneto = DelaisMagneto{};
    if (!ancien_.empty()) ::chdir(ancien_.c_str());
  }
  TDemandeExport Demande(int camera) {
    const peers::RecordedCamera& c = lecture_->Day().cameras[camera];
    TDemandeExport d;
    d.Camera.Libelle = c.name;
    d.Camera.Stockage = c.root;
    d.Camera.CodecDirect = d.Camera.CodecEnregistre = c.codec;
    d.Date = jour_;
    d.HeureDeb = d.HeureFin = 10;
    d.Hote = "127.0.0.1";
    d.Port = peer.Port();
    d.Utilisateur = "test";
    d.DossierProgramme = inst.Dir();
    return d;
  }
  const peers::RecordedStream& FluxDe(int camera) {
    return Flux()->at(lecture_->Day().cameras[camera].name);
  }

  testing_support::TempInstallation inst;
  peers::RecorderPeer peer;
  std::unique_ptr<peers::RecorderPlayback> lecture_;
  plat::dt::TDateTime jour_ = 0;
  std::string ancien_;
};

TEST_F(Export, FilmSetFromTheRecorderHoldsTheMinutesAndItsSideFiles) {
  TDemandeExport d = Demande(0);  // Entree, H.264, 10:00 to 10:04
  d.MinuteDeb = 0;
  d.MinuteFin = 1;  // the end minute is part of the film
  d.Audio = true;
  d.Mesures = true;
  d.Camera.LienMesures = 1;
  int pas = 0;
  d.Avance = [&] { ++pas; };
  const std::string film = inst.Path("sortie/film.264");
  fs::create_directories(inst.Path("sortie"));
  ASSERT_EQ(ExporteFilm(DelaisViewer, ModeleSites, d, film), kExportOk);
  const peers::RecordedStream& s = FluxDe(0);
  const std::string principal = testing_support::ReadAll(film);
  ASSERT_EQ(principal.size(), 8 + 2 * s.bytes.size());
  EXPECT_EQ(Le32(principal, 0), 2 * s.frames);
  EXPECT_EQ(Le32(principal, 4), 120'000u);
  EXPECT_EQ(principal.substr(8), s.bytes + s.bytes);
  // Start and end as platform date-times.
  const std::string hrd = testing_support::ReadAll(inst.Path("sortie/film.hrd"));
  ASSERT_EQ(hrd.size(), 16u);
  double bornes[2];
  std::memcpy(bornes, hrd.data(), 16);
  EXPECT_NEAR(bornes[0], jour_ + 10.0 / 24, 1e-6);
  EXPECT_NEAR(bornes[1], jour_ + 10.0 / 24 + 1.0 / 1440, 1e-6);
  EXPECT_EQ(testing_support::ReadAll(inst.Path("sortie/film.pcm")),
            peers::MinuteSoundFile(0) + peers::MinuteSoundFile(1));
  // Measure times run from the film start: the second minute's lines come after 60,000 ms.
  const std::string msr = testing_support::ReadAll(inst.Path("sortie/film.msr"));
  EXPECT_NE(msr.find("\r\n6"), std::string::npos);
  EXPECT_GE(pas, 6);
  EXPECT_EQ(Provisoires(inst.Path("sortie")), 0);
}

TEST_F(Export, LocalMeasuresTicketsAndAMinuteWithoutPicturesFollowTheFilmClock) {
  // A local store written by hand: minute 0 with 0 frames, minutes 1 and 2 with pictures.
  const std::string racine = inst.Path("store/Cam");
  const std::string dossier = racine + "/" + kJour + "/10/";
  fs::create_directories(dossier);
  auto video = [](std::uint32_t images, const std::string& flux) {
    return testing_support::Bytes(8).U32(0, images).U32(4, 60'000).str() + flux;
  };
  testing_support::WriteAll(dossier + kJour + "-10-00.264", video(0, "SANS"));
  testing_support::WriteAll(dossier + kJour + "-10-01.264", video(600, "AAAA"));
  testing_support::WriteAll(dossier + kJour + "-10-02.264", video(600, "BBBB"));
  // Measures: a line of 6 digits and its line end only; a last line without a line end.
  testing_support::WriteAll(dossier + kJour + "-10-01.msr", "012500;T;21,5;\r\n001000\r\nabc\r\n030000;fin");
  // Tickets: a second text area without a line break (line 2, line 3 cleared), then ticket
  // lines, then a record too short.
  auto ticket = [](const std::string& ms, char genre, const std::string& texte) {
    char tete[32];
    std::snprintf(tete, sizeof tete, "%6s%06d", ms.c_str(), static_cast<int>(texte.size()) + 20);
    return std::string(tete) + "000003" + std::string(9, ' ') + "VENT" + genre + texte;
  };
  testing_support::WriteAll(dossier + kJour + "-10-02.cai",
                            ticket("000500", '2', "Bienvenue") + ticket("001000", '4', "L1\r\nL2") +
                                "000002000005xxxxx");
  TDemandeExport d = Demande(0);
  d.Camera.Stockage = racine;
  d.Camera.CodecEnregistre = 2;
  d.LectureLocale = true;
  d.MinuteDeb = 0;
  d.MinuteFin = 2;
  d.Mesures = true;
  d.Camera.LienMesures = 1;
  ASSERT_EQ(ExporteFilm(DelaisViewer, ModeleSites, d, inst.Path("m.264")), kExportOk);
  const std::string principal = testing_support::ReadAll(inst.Path("m.264"));
  EXPECT_EQ(principal, video(1200, "AAAABBBB").replace(4, 4, testing_support::Bytes(4).U32(0, 120'000).str()));
  // Minute 0 adds no time: minute 1's lines begin at 0.
  EXPECT_EQ(testing_support::ReadAll(inst.Path("m.msr")),
            "12500;T;21,5;\r\n1000\r\n30000;fin\r\n");

  d.Camera.LienMesures = 0;
  d.Camera.LienCaisses = 1;
  ASSERT_EQ(ExporteFilm(DelaisViewer, ModeleSites, d, inst.Path("t.264")), kExportOk);
  EXPECT_EQ(testing_support::ReadAll(inst.Path("t.msr")),
            "60500;2;Bienvenue;\r\n60500;3;  ;\r\n"
            "61000;5;L1;\r\n61000;6;L2;\r\n"
            "60002;\r\n");
}

TEST_F(Export, AFilmWithoutPicturesOrAFailedWriteLeavesTheOldFileWhole) {
  const std::string film = inst.Path("film.264");
  testing_support::WriteAll(film, "ANCIEN");
  testing_support::WriteAll(inst.Path("film.hrd"), "ANCIEN HRD");
  TDemandeExport d = Demande(0);
  // The end before the start: no picture, reported as such.
  d.MinuteDeb = 3;
  d.MinuteFin = 1;
  EXPECT_EQ(ExporteFilm(DelaisViewer, ModeleSites, d, film), kExportVide);
  // A minute the recorder does not have.
  d.HeureDeb = d.HeureFin = 3;
  d.MinuteDeb = d.MinuteFin = 0;
  EXPECT_EQ(ExporteFilm(DelaisViewer, ModeleSites, d, film), kExportVide);
  EXPECT_EQ(ExporteAVI(DelaisViewer, ModeleSites, d, inst.Path("film.avi")), kExportVide);
  EXPECT_FALSE(fs::exists(inst.Path("film.avi")));

  // A disk that fills up while the film is written (a file size limit, read locally so that
  // only the export writes).
  std::string erreur;
  ASSERT_TRUE(peers::WriteRecordedStore(lecture_->Day(), *Flux(), erreur)) << erreur;
  d = Demande(0);
  d.LectureLocale = true;
  d.MinuteDeb = 0;
  d.MinuteFin = 3;
  struct rlimit ancienne;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &ancienne), 0);
  auto ancienSignal = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limite = ancienne;
  limite.rlim_cur = FluxDe(0).bytes.size() + 1000;  // the film's second minute does not fit
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limite), 0);
  const int r = ExporteFilm(DelaisViewer, ModeleSites, d, film);
  ::setrlimit(RLIMIT_FSIZE, &ancienne);
  ::signal(SIGXFSZ, ancienSignal);
  EXPECT_EQ(r, kExportEchec);
  EXPECT_EQ(testing_support::ReadAll(film), "ANCIEN");
  EXPECT_EQ(testing_support::ReadAll(inst.Path("film.hrd")), "ANCIEN HRD");
  EXPECT_EQ(Provisoires(inst.Dir()), 0);
  // The files an export reads, which the dialog refuses as outputs.
  const std::vector<std::string> lus = FichiersLus(d);
  EXPECT_NE(std::find(lus.begin(), lus.end(),
                      "D:/rec/Entree/" + std::string(kJour) + "/10/" + kJour + "-10-01.264"),
            lus.end());
}

TEST_F(Export, AviOfEachCodecIsReadWholeByFfprobeAndFfmpegWithItsKeyPicturesFlagged) {
  if (std::string(KP_FFPROBE).empty()) GTEST_SKIP() << "no ffprobe";
  for (int camera = 0; camera < 3; ++camera) {
    SCOPED_TRACE(lecture_->Day().cameras[camera].name);
    TDemandeExport d = Demande(camera);
    d.MinuteDeb = 0;
    d.SecondeDeb = 10;
    d.MinuteFin = 1;
    d.SecondeFin = 5;
    d.Audio = camera == 0;  // with sound: whole minutes
    const std::string avi = inst.Path("film" + std::to_string(camera) + ".avi");
    ASSERT_EQ(ExporteAVI(DelaisViewer, ModeleSites, d, avi), kExportOk);
    std::string erreurs;
    EXPECT_EQ(Outil({KP_FFPROBE, "-v", "error", avi}, erreurs, inst.Dir()), 0);
    EXPECT_EQ(erreurs, "");
    EXPECT_EQ(Outil({KP_FFMPEG, "-v", "error", "-i", avi, "-f", "null", "-"}, erreurs, inst.Dir()), 0);
    EXPECT_EQ(erreurs, "");
    const std::vector<std::uint32_t> drapeaux = DrapeauxVideo(testing_support::ReadAll(avi));
    ASSERT_GT(drapeaux.size(), 20u);
    EXPECT_EQ(drapeaux[0], 0x10u);
    const auto cles = std::count(drapeaux.begin(), drapeaux.end(), 0x10u);
    EXPECT_GE(cles, 2);
    EXPECT_LT(cles, static_cast<long>(drapeaux.size()));
    // The first and last minutes are cut at their seconds; with sound the AVI has whole
    // minutes and a sound stream.
    const std::string texte = testing_support::ReadAll(avi);
    EXPECT_EQ(texte.find("auds") != std::string::npos, camera == 0);
  }
}

TEST_F(Export, StopEndsTheAviShortButPlayable) {
  TDemandeExport d = Demande(1);  // Quai, MPEG-4
  d.MinuteDeb = 0;
  d.MinuteFin = 2;
  std::atomic<bool> arret{false};
  int pas = 0;
  d.Arret = &arret;
  d.Avance = [&] {
    if (++pas == 8) arret = true;  // after the counting passes, within the first minute
  };
  const std::string avi = inst.Path("court.avi");
  ASSERT_EQ(ExporteAVI(DelaisViewer, ModeleSites, d, avi), kExportRaccourci);
  EXPECT_GT(DrapeauxVideo(testing_support::ReadAll(avi)).size(), 0u);
}

TEST_F(Export, WmvRunsTheOutsideEncoderWithThePathAsOneArgument) {
  TDemandeExport d = Demande(1);
  d.MinuteDeb = d.MinuteFin = 0;
  std::string absent;
  EXPECT_EQ(ExporteWMV(DelaisViewer, ModeleSites, d, inst.Path("a b.wmv"), &absent), -1);
  EXPECT_EQ(absent, inst.Dir() + "mencoder");
  EXPECT_FALSE(fs::exists(inst.Path("film.mp4")));
  // A stand-in encoder: writes its arguments and the stream size, then its output, and fails.
  testing_support::WriteAll(inst.Path("a b.wmv"), "ANCIEN");
  auto encodeur = [&](int sortie) {
    testing_support::WriteAll(inst.Path("mencoder"),
                              "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > args.txt\n"
                              "wc -c < film.mp4 > taille.txt\necho WMV > \"$2\"\nexit " +
                                  std::to_string(sortie) + "\n");
    ::chmod(inst.Path("mencoder").c_str(), 0755);
  };
  encodeur(3);
  EXPECT_EQ(ExporteWMV(DelaisViewer, ModeleSites, d, inst.Path("a b.wmv"), &absent), 3);
  EXPECT_EQ(testing_support::ReadAll(inst.Path("a b.wmv")), "ANCIEN");
  const std::string args = testing_support::ReadAll(inst.Path("args.txt"));
  const std::string sortie = args.substr(3, args.find('\n', 3) - 3);
  EXPECT_EQ(sortie.rfind(inst.Path("a b.wmv."), 0), 0u) << sortie;  // one argument, blanks kept
  EXPECT_EQ(sortie.substr(sortie.size() - 4), ".wmv");
  EXPECT_FALSE(fs::exists(sortie));
  EXPECT_EQ(args.substr(3 + sortie.size()),
            "\n-oac\nlavc\n-lavcopts\nvcodec=wmv2\n-ovc\nlavc\n-lavcopts\nacodec=mp3\n-fps\n5\nfilm.mp4\n");
  EXPECT_GT(std::stoi(testing_support::ReadAll(inst.Path("taille.txt"))), 1000);
  // Succeeding, it gives the file.
  encodeur(0);
  EXPECT_EQ(ExporteWMV(DelaisViewer, ModeleSites, d, inst.Path("a b.wmv"), &absent), 0);
  EXPECT_EQ(testing_support::ReadAll(inst.Path("a b.wmv")), "WMV\n");
  EXPECT_FALSE(fs::exists(inst.Path("film.mp4")));
  // What the encoder prints goes into the viewer's general log (written in DEBUG mode), none
  // of it onto the terminal the viewer was started from.
  testing_support::WriteAll(inst.Path("mencoder"),
                            "#!/bin/sh\necho 'MEncoder 1.5 (Debian)'\n"
                            "printf 'Pos: 0.2s 1f\\rPos: 0.4s 2f\\r\\n'\n"
                            "echo 'Cannot open audio' >&2\necho WMV > \"$2\"\n");
  ModeDebugLogs = true;
  testing_support::ConsoleFile console(inst.Path("console.txt"));
  ASSERT_TRUE(console.ok());
  const int code = ExporteWMV(DelaisViewer, ModeleSites, d, inst.Path("a b.wmv"), &absent);
  const std::string imprime = console.Restore();
  ModeDebugLogs = false;
  EXPECT_EQ(code, 0);
  EXPECT_EQ(imprime, "");
  const std::string log = testing_support::ReadAll(inst.Path("Redirorurazur0.log"));
  for (const char* ligne : {"mencoder : MEncoder 1.5 (Debian)\r\n", "mencoder : Pos: 0.2s 1f\r\n",
                            "mencoder : Pos: 0.4s 2f\r\n", "mencoder : Cannot open audio\r\n"}) {
    EXPECT_NE(log.find(ligne), std::string::npos) << ligne << " in\n" << log;
  }
  EXPECT_EQ(CommandeWMV("/p/", 2, "x y.wmv", 10),
            (std::vector<std::string>{"/p/ffmpeg", "-i", "film.h264", "-q:v", "2", "-r", "10", "-y",
                                      "x y.wmv"}));
}

// The recorder stops sending in the middle of a minute's file, or cannot be reached at all:
// every format fails from that minute, says what was missing, and leaves no file behind (an
// old file of that name stays as it was). A minute the recorder has no file for is no such
// failure.
TEST_F(Export, DataThatStopsComingFailsTheExportAndNamesWhatIsMissing) {
  std::string coupe;  // the file whose reply breaks off half-way
  const peers::RecorderPeer::Handler avant = peer.HandlerFor("MAGNETO;FICHIER");
  peer.SetHandler("MAGNETO;FICHIER", [&](peers::RecorderConnection& c, const std::string& r) {
    std::string octets;
    const std::string chemin = peers::RequestField(r, 2);
    if (!coupe.empty() && chemin.find(coupe) != std::string::npos && lecture_->File(chemin, octets)) {
      c.Send(octets.substr(0, octets.size() / 2));
      c.EndConnection();
      return;
    }
    avant(c, r);
  });
  const std::string film = inst.Path("film.264");
  testing_support::WriteAll(film, "ANCIEN");
  TDemandeExport d = Demande(0);  // Entree, 10:00 to 10:03
  d.MinuteFin = 3;
  struct Cas {
    const char* coupe;
    bool audio;
    plat::dt::TDateTime depuis;
    const char* texte;
  };
  const double minute = 1.0 / 1440;
  for (const Cas& k : {Cas{"-10-01.264", false, jour_ + 10.0 / 24 + minute, "les images de 10:01 \xE0 10:03"},
                       Cas{"-10-02.pcm", true, jour_ + 10.0 / 24 + 2 * minute, "le son de 10:02 \xE0 10:03"},
                       Cas{"-10-03.264", false, jour_ + 10.0 / 24 + 3 * minute, "les images de 10:03"}}) {
    SCOPED_TRACE(k.coupe);
    coupe = k.coupe;
    d.Audio = k.audio;
    TDonneesManquantes manque;
    EXPECT_EQ(ExporteFilm(DelaisViewer, ModeleSites, d, film, nullptr, &manque), kExportIncomplet);
    EXPECT_NEAR(manque.Depuis, k.depuis, 1e-6);
    EXPECT_NEAR(manque.Jusqua, jour_ + 10.0 / 24 + 3 * minute, 1e-6);
    EXPECT_EQ(TexteDonneesManquantes(manque), k.texte);
    EXPECT_EQ(testing_support::ReadAll(film), "ANCIEN");
    EXPECT_FALSE(fs::exists(inst.Path("film.hrd")));
    EXPECT_FALSE(fs::exists(inst.Path("film.pcm")));
    manque = {};
    EXPECT_EQ(ExporteAVI(DelaisViewer, ModeleSites, d, inst.Path("film.avi"), &manque),
              kExportIncomplet);
    EXPECT_EQ(TexteDonneesManquantes(manque), k.texte);
    EXPECT_FALSE(fs::exists(inst.Path("film.avi")));
    EXPECT_EQ(Provisoires(inst.Dir()), 0);
  }
  // A recorder that cannot be reached: nothing of the period came.
  coupe.clear();
  d.Audio = false;
  peer.SetRefuse(true);
  TDonneesManquantes manque;
  EXPECT_EQ(ExporteFilm(DelaisViewer, ModeleSites, d, film, nullptr, &manque), kExportIncomplet);
  EXPECT_EQ(TexteDonneesManquantes(manque), "les images de 10:00 \xE0 10:03");
  std::string absent;
  EXPECT_EQ(ExporteWMV(DelaisViewer, ModeleSites, d, inst.Path("film.wmv"), &absent, &manque),
            kExportIncomplet);
  EXPECT_TRUE(absent.empty());
  EXPECT_FALSE(fs::exists(inst.Path("film.h264")));
  EXPECT_FALSE(fs::exists(inst.Path("film.wmv")));
  peer.SetRefuse(false);
  // Back, it gives the whole film; a minute it has no file for (10:05) adds nothing.
  d.MinuteFin = 5;
  EXPECT_EQ(ExporteFilm(DelaisViewer, ModeleSites, d, film, nullptr, &manque), kExportOk);
  EXPECT_EQ(Le32(testing_support::ReadAll(film), 0), 5 * FluxDe(0).frames);
}

}  // namespace
