#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/datetime/datetime.h"
#include "platform/thread/thread.h"
#include "recorder_peer.h"
#include "suite/folders.h"
#include "tests/support/installation.h"
#include "tests/support/wait.h"
#include "tests/viewer/harnais_threads.h"
#include "viewer/core/channel_set.h"
#include "viewer/core/locks.h"
#include "viewer/core/site_model.h"
#include "viewer/playback/block_fetcher.h"
#include "viewer/playback/query_client.h"

namespace {

using peers::RecorderConnection;
using Horloge = std::chrono::steady_clock;

const std::string kMarqueur = "##HORSLIMITE##";

std::mutex g_envMutex;
EnvironnementMagneto g_env;
EnvironnementMagneto LitEnv() {
  std::lock_guard<std::mutex> lock(g_envMutex);
  return g_env;
}
void ChangeEnv(bool locale, bool adsl, bool live) {
  std::lock_guard<std::mutex> lock(g_envMutex);
  g_env = {locale, adsl, live};
}

// Binary content with zeros and every byte value, so that a lost, repeated or moved byte shows.
std::string Motif(std::size_t n, unsigned graine = 1) {
  std::string s(n, '\0');
  std::uint32_t x = graine;
  for (std::size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    s[i] = static_cast<char>(x >> 24);
  }
  return s;
}

long long DepuisMs(Horloge::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Horloge::now() - t).count();
}

using testing_support::NeverWithin;

bool Attend(const std::function<bool()>& cond) { return testing_support::WaitUntil(cond); }

// A time-out of the code that must never run out in a test where the peer answers, and the
// bound that tells "ended by what the peer sent" from "ended by that time-out".
constexpr int kLongue = 30'000;
constexpr long long kBorne = 10'000;

// "05-03-2024", day 45356 (a function: the date tables are not ready during static start-up).
#define kJour (plat::dt::EncodeDate(2024, 3, 5))

class Requetes : public ::testing::Test {
 protected:
  void SetUp() override {
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    ancien_ = cwd;
    ASSERT_EQ(::chdir(inst.Dir().c_str()), 0);
    Dossiers.RepDonnees = inst.Dir() + "DONNEES";
    ChangeEnv(false, false, false);
    // The waits for the peer are long: it answers at once when the machine is not busy. The
    // silences that end a summary are what those tests wait out, so they stay short, but not
    // so short that a busy machine holding the peer back would end a summary early.
    DelaisMagneto d;
    d.Connexion = kLongue;
    d.Flux = kLongue;
    d.AttenteFichier = kLongue;
    d.EssaisNormal = kLongue;  // tries of 1 ms
    d.PasLent = 20;
    d.EssaisLent = kLongue / 20;
    d.AttenteRecapCaisse = 1000;
    d.AttenteRecapAXC = 1000;
    d.AttenteRecapJournee = 1000;
    d.AttenteRecapCRD = 1000;
    d.PauseNotice = 0;
    d.PauseRecapCRD = 0;
    DelaisViewer.DelaisRequetesMagneto = d;
  }
  void TearDown() override {
    ChangeEnv(false, false, false);
    FermeConnexionMagneto(LitEnv());
    DelaisViewer.DelaisRequetesMagneto = DelaisMagneto{};
    ASSERT_EQ(::chdir(ancien_.c_str()), 0);
  }
  std::string Lit(const std::string& relatif) { return inst.ReadFile(relatif); }
  std::int32_t Recupere(const std::string& chemin, int genre, int index = 0, int taille = 0) {
    return RecupereFichier(DelaisViewer, ModeleSites, chemin, genre, index, "127.0.0.1",
                           peer.Port(), taille);
  }
  std::int32_t Ouvre() {
    return OuvreConnexionMagneto(DelaisViewer, LitEnv(), "127.0.0.1", peer.Port());
  }

  testing_support::TempInstallation inst;
  peers::RecorderPeer peer;

 private:
  std::string ancien_;
};

// ---------------------------------------------------------------------------------------------
// Whole files on a fresh connection

TEST_F(Requetes, FileKindsSendTheirRequestAndFillTheirTemporaryFile) {
  struct Cas {
    int genre;
    int index;
    const char* fichier;
  };
  const Cas cas[] = {
      {kFichierVideo, 3, "magneto_video_3.tmp"},     {kFichierSon, 4, "magneto_son_4.tmp"},
      {kFichierCaisse, 15, "magneto_caisse_15.tmp"}, {kFichierClavier, 0, "magneto_clavier_0.tmp"},
      {kFichierMesures, 7, "magneto_mesures_7.tmp"}, {kFichierTaille, 1, "magneto_video_1.tmp"},
  };
  // 12,345 bytes: several reads of at most 5,000, the marker glued to the last one.
  const std::string contenu = Motif(12'345);
  const std::string chemin = "D:\\rec\\cam1\\05-03-2024\\14\\05-03-2024-14-07.mp4";
  peer.SetFile(chemin, contenu);
  std::size_t n = 0;
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.fichier);
    inst.WriteFile(c.fichier, "stale bytes of an earlier call");
    EXPECT_EQ(Recupere(chemin, c.genre, c.index, 0), 0);
    ASSERT_TRUE(peer.WaitForRequests(++n));
    EXPECT_EQ(peer.Requests().back(),
              "MAGNETO;FICHIER;D:\\rec\\cam1\\05-03-2024\\14\\05-03-2024-14-07.mp4;");
    EXPECT_EQ(Lit(c.fichier), contenu);
  }
  EXPECT_EQ(FichierTemporaireMagneto(kFichierInfo, 2), ".\\magneto_video_2.tmp");
  EXPECT_EQ(FichierTemporaireMagneto(kFichierCamHeb, 0), ".\\magneto_video_0.tmp");
  EXPECT_EQ(FichierTemporaireMagneto(4, 0), "");
}

TEST_F(Requetes, MarkerEndsTheReplyAloneGluedOrSplitAndIsNeverStored) {
  const std::string data = Motif(4990);         // 4,990 + 14: the marker straddles two reads
  struct Cas {
    const char* nom;
    std::vector<std::string> envois;
  };
  const Cas cas[] = {
      {"alone", {data, kMarqueur}},
      {"glued", {data + kMarqueur}},
      {"split", {data + kMarqueur.substr(0, 6), kMarqueur.substr(6)}},
      {"two reads, glued", {data.substr(0, 2000), data.substr(2000) + kMarqueur}},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    const std::vector<std::string> envois = c.envois;
    peer.SetHandler("MAGNETO;FICHIER", [envois](RecorderConnection& r, const std::string&) {
      for (const std::string& e : envois) {
        r.Send(e);
        r.Pause(30);
      }
      r.Pause(kLongue);  // stays silent and open: only the marker can end the transfer
    });
    const auto t0 = Horloge::now();
    EXPECT_EQ(Recupere("f", kFichierVideo), 0);
    EXPECT_LT(DepuisMs(t0), kBorne);
    EXPECT_EQ(Lit("magneto_video_0.tmp"), data);
  }
}

TEST_F(Requetes, MarkerOnlyLeavesAnEmptyFileAndFails) {
  peer.SetFile("vide", "");
  EXPECT_EQ(Recupere("vide", kFichierVideo), -1);
  EXPECT_TRUE(inst.Exists("magneto_video_0.tmp"));
  EXPECT_EQ(Lit("magneto_video_0.tmp"), "");
}

TEST_F(Requetes, HeaderReplyKeepsOnlyItsFirstRead) {
  // Frame count 1,500, duration 60,000 ms, length 2,000,000, by hand.
  const std::string entete("\xDC\x05\x00\x00\x60\xEA\x00\x00\x80\x84\x1E\x00", 12);
  peer.SetHandler("MAGNETO;FIC_INFO", [&](RecorderConnection& r, const std::string&) {
    r.Send(entete);
    r.WaitRead(kLongue);  // a read of its own, however long the viewer takes to read it
    r.Send("second read");
    r.Pause(kLongue);
  });
  const auto t0 = Horloge::now();
  EXPECT_EQ(Recupere("D:\\rec\\a.264", kFichierInfo, 5), 0);
  EXPECT_LT(DepuisMs(t0), kBorne);  // no wait for more
  EXPECT_EQ(Lit("magneto_video_5.tmp"), entete);
  ASSERT_TRUE(peer.WaitForRequests(1));
  EXPECT_EQ(peer.Requests()[0], "MAGNETO;FIC_INFO;D:\\rec\\a.264;");
}

TEST_F(Requetes, HeaderReplyCutInTwoIsReadWhole) {
  const std::string entete("\xDC\x05\x00\x00\x60\xEA\x00\x00\x80\x84\x1E\x00", 12);
  for (std::size_t coupe : {1u, 5u, 11u}) {
    SCOPED_TRACE(coupe);
    peer.SetHandler("MAGNETO;FIC_INFO", [&](RecorderConnection& r, const std::string&) {
      r.Send(entete.substr(0, coupe));
      r.Pause(40);
      r.Send(entete.substr(coupe) + kMarqueur);
      r.Pause(kLongue);
    });
    const auto t0 = Horloge::now();
    EXPECT_EQ(Recupere("D:\\rec\\a.264", kFichierInfo, 2), 0);
    EXPECT_LT(DepuisMs(t0), kBorne);
    EXPECT_EQ(Lit("magneto_video_2.tmp"), entete);
  }
}

TEST_F(Requetes, SizedKindsStopAtTheExpectedSize) {
  const std::string contenu = Motif(9000);
  peer.SetHandler("MAGNETO;FICHIER", [&](RecorderConnection& r, const std::string&) {
    r.Send(contenu);  // more than expected, no marker, then silence
    r.Pause(kLongue);
  });
  const auto t0 = Horloge::now();
  EXPECT_EQ(Recupere("DONNEES\\cameras_v1.dat", kFichierTaille, 0, 6000), 0);
  EXPECT_LT(DepuisMs(t0), kBorne);
  EXPECT_EQ(Lit("magneto_video_0.tmp"), contenu.substr(0, 6000));

  // The hosted-mode camera file: path, login and password of the user.
  CopieTexte(ModeleSites.UtilisateurCourant.Login, "jdupont");
  CopieTexte(ModeleSites.UtilisateurCourant.MotDePasse, "s3cr");
  peer.SetFile("C:\\orvale\\cameras_v1.dat", contenu.substr(0, 5116));
  EXPECT_EQ(Recupere("C:\\orvale\\cameras_v1.dat", kFichierCamHeb, 0, 5116), 0);
  EXPECT_EQ(Lit("magneto_video_0.tmp"), contenu.substr(0, 5116));
  ASSERT_TRUE(peer.WaitForRequests(2));
  EXPECT_EQ(peer.Requests()[1], "MAGNETO;CAM_HEB;C:\\orvale\\cameras_v1.dat;jdupont;s3cr;");
}

TEST_F(Requetes, FileFailures) {
  // A kind outside the table asks nothing.
  EXPECT_EQ(Recupere("f", 4), -1);
  EXPECT_EQ(peer.Connections(), 0);

  // The recorder closes at once; then it stalls (the wait ends it).
  peer.SetFault(peers::RecorderFault::CloseEarly);
  EXPECT_EQ(Recupere("f", kFichierSon, 2), -1);
  EXPECT_EQ(Lit("magneto_son_2.tmp"), "");
  peer.SetFault(peers::RecorderFault::Stall);
  DelaisViewer.DelaisRequetesMagneto.AttenteFichier = 300;
  const auto t0 = Horloge::now();
  EXPECT_EQ(Recupere("f", kFichierSon, 2), -1);
  EXPECT_LT(DepuisMs(t0), kBorne);
  DelaisViewer.DelaisRequetesMagneto.AttenteFichier = kLongue;

  // Garbage without marker, then a close: stored as it came (the callers check the header).
  peer.SetFault(peers::RecorderFault::Garbage);
  EXPECT_EQ(Recupere("f", kFichierCaisse, 1), 0);
  EXPECT_EQ(Lit("magneto_caisse_1.tmp").size(), 4096u);

  // The recorder dies in the middle: the part stays and counts.
  peer.SetFault(peers::RecorderFault::None);
  peer.SetHandler("MAGNETO;FICHIER",
                  [](RecorderConnection& r, const std::string&) { r.Send("partial"); });
  EXPECT_EQ(Recupere("f", kFichierVideo, 0), 0);
  EXPECT_EQ(Lit("magneto_video_0.tmp"), "partial");

  // The temporary file cannot be created: the request went out, nothing is stored.
  ASSERT_EQ(::mkdir((inst.Dir() + "magneto_mesures_9.tmp").c_str(), 0755), 0);
  const std::size_t avant = peer.Requests().size();
  EXPECT_EQ(Recupere("f", kFichierMesures, 9), -1);
  EXPECT_TRUE(peer.WaitForRequests(avant + 1));

  // Nobody listens.
  peer.SetRefuse(true);
  EXPECT_EQ(Recupere("f", kFichierVideo), -1);
}

TEST_F(Requetes, APathInTheRequestNeverNamesTheTemporaryFile) {
  // The file written is chosen by kind and index alone, whatever the path asks for.
  const std::string chemin = "..\\..\\etc\\magneto_video_0.tmp";
  peer.SetFile(chemin, "abc");
  EXPECT_EQ(Recupere(chemin, kFichierVideo, 0), 0);
  EXPECT_EQ(Lit("magneto_video_0.tmp"), "abc");
  peer.SetFile("x", "abc");
  EXPECT_EQ(Recupere("x", kFichierVideo, -1), 0);  // an odd index still names a local file
  EXPECT_TRUE(inst.Exists("magneto_video_-1.tmp"));
}

TEST_F(Requetes, LoginNotice) {
  peer.SetHandler("INFO_KP9", [](RecorderConnection&, const std::string&) {});
  EXPECT_EQ(EnvoieInfo(DelaisViewer, "127.0.0.1", peer.Port(), "jdupont", "CNX"), 0);
  ASSERT_TRUE(peer.WaitForRequests(1));
  EXPECT_EQ(peer.Requests()[0], "INFO_KP9;CNX;jdupont;");
  peer.SetRefuse(true);
  EXPECT_EQ(EnvoieInfo(DelaisViewer, "127.0.0.1", peer.Port(), "j", "DCNX"), -1);
}

// ---------------------------------------------------------------------------------------------
// The persistent query connection

TEST_F(Requetes, TimeMapQueriesShareOneConnection) {
  peer.SetPersistent(true);
  const std::string racine = "D:\\rec\\cam1";
  const std::string heures = "000012000000000000200001";  // 24 digits
  std::string minutes(60, '0');
  minutes[0] = '1';
  minutes[59] = '2';
  minutes[30] = '2';
  peer.SetQueryReply("MAGNETO;AL_HEURE;D:\\rec\\cam1;05-03-2024;14;2;", "2");
  peer.SetQueryReply("MAGNETO;AL_24HEURE;D:\\rec\\cam1;05-03-2024;0;", heures);
  peer.SetQueryReply("MAGNETO;AL_60MINUTE;D:\\rec\\cam1;05-03-2024;14;1;0;", minutes);
  peer.SetQueryReply("MAGNETO;AL_MINUTE;D:\\rec\\cam1;05-03-2024;14;7;2;1;", "3");
  peer.SetQueryReply("MAGNETO;DENS_MINUTE;D:\\rec\\cam1;05-03-2024;14;7;", "1234");

  ASSERT_EQ(Ouvre(), 0);
  EXPECT_TRUE(ConnexionMagnetoOuverte());
  EXPECT_EQ(EtatHeure(DelaisViewer, LitEnv(), racine, kJour, 14, 2), 2);
  std::uint8_t enr[24], evt[24];
  Etat24Heures(DelaisViewer, LitEnv(), racine, kJour, 0, enr, evt);
  for (int h = 0; h < 24; ++h) {
    EXPECT_EQ(enr[h], heures[h] == '1' ? 1 : 0) << h;
    EXPECT_EQ(evt[h], heures[h] == '2' ? 1 : 0) << h;
  }
  std::uint8_t enr60[60], evt60[60];
  Etat60Minutes(DelaisViewer, LitEnv(), racine, kJour, 14, 1, 0, enr60, evt60);
  EXPECT_EQ(enr60[0], 1);
  EXPECT_EQ(evt60[30], 1);
  EXPECT_EQ(evt60[59], 1);
  EXPECT_EQ(enr60[1] + evt60[1], 0);
  EXPECT_EQ(EtatMinute(DelaisViewer, LitEnv(), racine, kJour, 14, 7, 2, 1), 3);
  EXPECT_EQ(DensiteMinute(DelaisViewer, LitEnv(), racine, kJour, 14, 7), 1234);
  EXPECT_EQ(ReponseMagneto(), "1234");
  EXPECT_EQ(peer.Connections(), 1);
  EXPECT_EQ(peer.Requests().size(), 5u);
  EXPECT_EQ(FermeConnexionMagneto(LitEnv()), 0);
  EXPECT_FALSE(ConnexionMagnetoTenue());
  EXPECT_EQ(FermeConnexionMagneto(LitEnv()), -1);
}

TEST_F(Requetes, RepliesCutIntoSegmentsAreReadWholeAndShiftNoLaterReply) {
  peer.SetPersistent(true);
  // Every reply of the batch comes in two segments 30 ms apart.
  auto enDeux = [](const std::string& reponse, std::size_t coupe) {
    return [reponse, coupe](RecorderConnection& r, const std::string&) {
      r.Send(reponse.substr(0, coupe));
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      r.Send(reponse.substr(coupe));
    };
  };
  const std::string heures = "000012000000000000200001";
  std::string minutes(60, '0');
  minutes[45] = '2';
  minutes[46] = '1';
  // A number has no end mark: the digits that follow within the silence make it longer. The
  // silence is long here so that a busy machine holding the peer's second segment back for
  // longer than the usual 50 ms still gives one number.
  DelaisViewer.DelaisRequetesMagneto.SuiteNombre = 2000;
  peer.SetHandler("MAGNETO;AL_24HEURE", enDeux(heures, 10));
  peer.SetHandler("MAGNETO;AL_60MINUTE", enDeux(minutes, 40));
  peer.SetHandler("MAGNETO;DENS_MINUTE", enDeux("1234", 2));
  peer.SetHandler("MAGNETO;AL_HEURE", enDeux(" 2", 1));
  peer.SetQueryReply("MAGNETO;AL_MINUTE;R;05-03-2024;1;2;0;0;", "1");
  ASSERT_EQ(Ouvre(), 0);
  for (int tour = 0; tour < 2; ++tour) {
    SCOPED_TRACE(tour);
    std::uint8_t enr[24], evt[24];
    Etat24Heures(DelaisViewer, LitEnv(), "R", kJour, 0, enr, evt);
    EXPECT_EQ(enr[4], 1);
    EXPECT_EQ(evt[5], 1);
    EXPECT_EQ(evt[18], 1);
    EXPECT_EQ(enr[23], 1);
    std::uint8_t enr60[60], evt60[60];
    Etat60Minutes(DelaisViewer, LitEnv(), "R", kJour, 1, 0, 0, enr60, evt60);
    EXPECT_EQ(evt60[45], 1);
    EXPECT_EQ(enr60[46], 1);
    EXPECT_EQ(DensiteMinute(DelaisViewer, LitEnv(), "R", kJour, 1, 2), 1234);
    EXPECT_EQ(EtatHeure(DelaisViewer, LitEnv(), "R", kJour, 1, 0), 2);
    EXPECT_EQ(EtatMinute(DelaisViewer, LitEnv(), "R", kJour, 1, 2, 0, 0), 1);
  }
  EXPECT_EQ(peer.Connections(), 1);
}

TEST_F(Requetes, RepliesOutsideTheirRangeReadAsNothing) {
  peer.SetPersistent(true);
  struct Cas {
    std::string reponse;
    int heure;   // EtatHeure
    int minute;  // EtatMinute
  };
  const Cas cas[] = {{"7", 0, 0}, {"3", 0, 3},   {"-1", 0, 0},
                     {"x", 0, 0}, {" 1;", 1, 1}, {"99999999999", 0, 0}};
  ASSERT_EQ(Ouvre(), 0);
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.reponse);
    peer.SetQueryReply("MAGNETO;AL_HEURE;R;05-03-2024;1;0;", c.reponse);
    peer.SetQueryReply("MAGNETO;AL_MINUTE;R;05-03-2024;1;2;0;0;", c.reponse);
    EXPECT_EQ(EtatHeure(DelaisViewer, LitEnv(), "R", kJour, 1, 0), c.heure);
    EXPECT_EQ(EtatMinute(DelaisViewer, LitEnv(), "R", kJour, 1, 2, 0, 0), c.minute);
  }
  peer.SetQueryReply("MAGNETO;DENS_MINUTE;R;05-03-2024;1;2;", "99999999999");
  EXPECT_EQ(DensiteMinute(DelaisViewer, LitEnv(), "R", kJour, 1, 2), INT32_MAX);

  // 23 digits set nothing (the reply is not whole: it is waited for until the query gives up);
  // digits other than 1 and 2 set nothing.
  DelaisViewer.DelaisRequetesMagneto.EssaisNormal = 200;
  std::uint8_t enr[24], evt[24];
  peer.SetQueryReply("MAGNETO;AL_24HEURE;R;05-03-2024;0;", std::string(23, '2'));
  Etat24Heures(DelaisViewer, LitEnv(), "R", kJour, 0, enr, evt);
  for (int h = 0; h < 24; ++h) EXPECT_EQ(enr[h] + evt[h], 0);
  peer.SetQueryReply("MAGNETO;AL_24HEURE;R;05-03-2024;0;", std::string(12, '3') + "999999999999");
  Etat24Heures(DelaisViewer, LitEnv(), "R", kJour, 0, enr, evt);
  for (int h = 0; h < 24; ++h) EXPECT_EQ(enr[h] + evt[h], 0);
  std::uint8_t enr60[60], evt60[60];
  peer.SetQueryReply("MAGNETO;AL_60MINUTE;R;05-03-2024;1;0;0;", std::string(59, '1'));
  Etat60Minutes(DelaisViewer, LitEnv(), "R", kJour, 1, 0, 0, enr60, evt60);
  for (int m = 0; m < 60; ++m) EXPECT_EQ(enr60[m] + evt60[m], 0);
}

TEST_F(Requetes, OpenTwiceFailsAndClosesTheFirst) {
  ASSERT_EQ(Ouvre(), 0);
  EXPECT_EQ(Ouvre(), -1);
  EXPECT_FALSE(ConnexionMagnetoTenue());
  EXPECT_EQ(Ouvre(), 0);
  EXPECT_EQ(FermeConnexionMagneto(LitEnv()), 0);

  // A failed connection stays held: the next open closes it and fails too.
  peer.SetRefuse(true);
  {
    const bool echec = Ouvre() == -1 && ConnexionMagnetoTenue();
    FermeConnexionMagneto(LitEnv());
    ASSERT_TRUE(echec);
  }
  ASSERT_EQ(Ouvre(), -1);
  EXPECT_TRUE(ConnexionMagnetoTenue());
  EXPECT_FALSE(ConnexionMagnetoOuverte());
  EXPECT_EQ(EchangeMagneto(DelaisViewer, LitEnv(), "MAGNETO;AL_HEURE;R;d;1;0;"), -1);
  EXPECT_EQ(Ouvre(), -1);
  EXPECT_FALSE(ConnexionMagnetoTenue());

  // Without a connection, every query reads as nothing.
  EXPECT_EQ(EchangeMagneto(DelaisViewer, LitEnv(), "MAGNETO;AL_HEURE;R;d;1;0;"), -1);
  EXPECT_EQ(EtatHeure(DelaisViewer, LitEnv(), "R", kJour, 1, 0), 0);
}

TEST_F(Requetes, UnansweredQueryGivesUpAndALateReplyIsNotTakenForTheNext) {
  peer.SetPersistent(true);
  // The reply leaves once the query has given up (beyond its 20 tries of 1 ms) and the next
  // query has gone out, however long that took; the next query's own reply comes later.
  std::atomic<bool> abandon{false}, envoye{false};
  peer.SetHandler("MAGNETO;AL_HEURE", [&](RecorderConnection& r, const std::string&) {
    testing_support::WaitUntil([&] { return abandon || r.Stopping(); });
    peer.WaitForRequest([](const std::string& q) { return q.rfind("MAGNETO;AL_MINUTE;", 0) == 0; },
                        2000);
    r.Send("2");
    envoye = true;
  });
  peer.SetHandler("MAGNETO;AL_MINUTE", [](RecorderConnection& r, const std::string&) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    r.Send("1");
  });
  DelaisViewer.DelaisRequetesMagneto.EssaisNormal = 20;
  ASSERT_EQ(Ouvre(), 0);
  const auto t0 = Horloge::now();
  EXPECT_EQ(EtatHeure(DelaisViewer, LitEnv(), "R", kJour, 1, 0), 0);
  EXPECT_LT(DepuisMs(t0), kBorne);
  abandon = true;
  DelaisViewer.DelaisRequetesMagneto.EssaisNormal = kLongue;
  EXPECT_EQ(EtatMinute(DelaisViewer, LitEnv(), "R", kJour, 1, 2, 0, 0), 1);
  EXPECT_TRUE(Attend([&] { return envoye.load(); }));
  EXPECT_TRUE(ConnexionMagnetoOuverte());
  EXPECT_EQ(FermeConnexionMagneto(LitEnv()), 0);
}

TEST_F(Requetes, SlowLinkWaitsLongerButGivesUp) {
  peer.SetPersistent(true);
  ChangeEnv(false, true, false);
  peer.SetHandler("MAGNETO;AL_HEURE", [](RecorderConnection& r, const std::string&) {
    r.Pause(300);  // beyond the normal link's 100 x 1 ms, within the slow link's tries
    r.Send("1");
  });
  peer.SetHandler("MAGNETO;AL_MINUTE", [](RecorderConnection&, const std::string&) {});
  ASSERT_EQ(Ouvre(), 0);
  EXPECT_EQ(EtatHeure(DelaisViewer, LitEnv(), "R", kJour, 1, 0), 1);
  DelaisViewer.DelaisRequetesMagneto.EssaisLent = 3;
  const auto t0 = Horloge::now();
  EXPECT_EQ(EtatMinute(DelaisViewer, LitEnv(), "R", kJour, 1, 2, 0, 0), 0);
  EXPECT_LT(DepuisMs(t0), kBorne);  // 3 tries of 20 ms
}

TEST_F(Requetes, RecorderClosingTheQueryConnectionLeavesItHeldNotOpen) {
  peer.SetPersistent(true);
  peer.SetHandler("MAGNETO;AL_HEURE",
                  [](RecorderConnection& r, const std::string&) { r.EndConnection(); });
  ASSERT_EQ(Ouvre(), 0);
  EXPECT_EQ(EchangeMagneto(DelaisViewer, LitEnv(), "MAGNETO;AL_HEURE;R;d;1;0;"), -1);
  EXPECT_TRUE(ConnexionMagnetoTenue());
  EXPECT_FALSE(ConnexionMagnetoOuverte());
  EXPECT_EQ(EtatHeure(DelaisViewer, LitEnv(), "R", kJour, 1, 0), 0);
  EXPECT_EQ(peer.Requests().size(), 1u);  // the next query fails at once
  EXPECT_EQ(FermeConnexionMagneto(LitEnv()), 0);
}

TEST_F(Requetes, LocalReadingOpensNothing) {
  ChangeEnv(true, false, false);
  EXPECT_EQ(Ouvre(), 0);
  EXPECT_FALSE(ConnexionMagnetoTenue());
  EXPECT_EQ(FermeConnexionMagneto(LitEnv()), 0);
  EXPECT_NE(RecapCRD(DelaisViewer, "MAGNETO;RECAP_CRD;c;d;1;2;"), 0);
  EXPECT_EQ(peer.Connections(), 0);
}

// ---------------------------------------------------------------------------------------------
// Summaries

TEST_F(Requetes, CashRegisterSummaryEndsWhenTheRecorderCloses) {
  peer.SetHandler("MAGNETO;RECAP_CAISSE", [](RecorderConnection& r, const std::string&) {
    r.Send("ticket 1\r\n");
    r.Pause(20);
    r.Send("ticket 2\r\n");
  });
  inst.WriteFile("recap.tmp", "old");
  DelaisViewer.DelaisRequetesMagneto.AttenteRecapCaisse = kLongue;
  const auto t0 = Horloge::now();
  EXPECT_EQ(
      RecapCaisse(DelaisViewer, "Caisse 1", "127.0.0.1", peer.Port(), kJour + 0.75, kJour + 1.2, 7),
      0);
  EXPECT_LT(DepuisMs(t0), kBorne);
  EXPECT_EQ(Lit("recap.tmp"), "ticket 1\r\nticket 2\r\n");
  ASSERT_TRUE(peer.WaitForRequests(1));
  EXPECT_EQ(peer.Requests()[0], "MAGNETO;RECAP_CAISSE;Caisse 1;45356;45357;7;");
}

TEST_F(Requetes, KeypadSummaryEndsOnSilence) {
  peer.SetHandler("MAGNETO;RECAP_AXC", [](RecorderConnection& r, const std::string&) {
    r.Send("badge;12;\r\n");
    r.Pause(kLongue);
  });
  const auto t0 = Horloge::now();
  EXPECT_EQ(RecapAXC(DelaisViewer, "Porte", "127.0.0.1", peer.Port(), kJour, kJour + 2), 0);
  EXPECT_LT(DepuisMs(t0), kBorne);  // the silence ended it
  EXPECT_EQ(Lit("recap.tmp"), "badge;12;\r\n");
  EXPECT_EQ(peer.Requests()[0], "MAGNETO;RECAP_AXC;Porte;45356;45358;");

  peer.SetHandler("MAGNETO;RECAP_AXC", [](RecorderConnection&, const std::string&) {});
  EXPECT_EQ(RecapAXC(DelaisViewer, "Porte", "127.0.0.1", peer.Port(), kJour, kJour), -1);
  EXPECT_EQ(Lit("recap.tmp"), "");
}

TEST_F(Requetes, DayEventsAndZoneSummaryOnTheQueryConnection) {
  peer.SetPersistent(true);
  peer.SetHandler("MAGNETO;AL_JOURNEE", [](RecorderConnection& r, const std::string&) {
    r.Send("Le 05/03/2024 \xE0 14H07 : cam1->Mouvement d\xE9tect\xE9\r\n");
  });
  peer.SetHandler("MAGNETO;RECAP_CRD", [](RecorderConnection& r, const std::string& q) {
    if (q.find(";1;") != std::string::npos) {
      r.Send("zone 1;zone 2;");
      r.WaitRead(kLongue);  // the marker alone, however long the viewer takes to read
      r.Send(kMarqueur);
    } else {
      r.Send("zone 3;" + kMarqueur);  // glued: stored, the silence ends it
    }
  });
  peer.SetQueryReply("MAGNETO;AL_HEURE;R;05-03-2024;1;0;", "1");
  ASSERT_EQ(Ouvre(), 0);
  RecapJournee(DelaisViewer, LitEnv(), "D:\\rec\\cam1", kJour, 2, "cam1");
  EXPECT_EQ(Lit("recap.tmp"), "Le 05/03/2024 \xE0 14H07 : cam1->Mouvement d\xE9tect\xE9\r\n");

  DelaisViewer.DelaisRequetesMagneto.AttenteRecapCRD = kLongue;
  const auto t0 = Horloge::now();
  EXPECT_EQ(RecapCRD(DelaisViewer, "MAGNETO;RECAP_CRD;cam1;05-03-2024;1;2;"), 0);
  EXPECT_LT(DepuisMs(t0), kBorne);  // the marker ended it
  EXPECT_EQ(Lit("DONNEES/recap.tmp"), "zone 1;zone 2;");
  DelaisViewer.DelaisRequetesMagneto.AttenteRecapCRD = 1000;
  EXPECT_EQ(RecapCRD(DelaisViewer, "MAGNETO;RECAP_CRD;cam1;05-03-2024;2;2;"), 0);
  EXPECT_EQ(Lit("DONNEES/recap.tmp"), "zone 3;" + kMarqueur);
  EXPECT_EQ(EtatHeure(DelaisViewer, LitEnv(), "R", kJour, 1, 0),
            1);  // the connection still serves queries
  EXPECT_EQ(peer.Connections(), 1);
  const std::vector<std::string> r = peer.Requests();
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[0], "MAGNETO;AL_JOURNEE;D:\\rec\\cam1;05-03-2024;2;cam1;");
  EXPECT_EQ(FermeConnexionMagneto(LitEnv()), 0);

  // Without the connection.
  EXPECT_EQ(RecapJourneeDistante(DelaisViewer, "MAGNETO;AL_JOURNEE;R;d;0;c;"), -1);
  EXPECT_NE(RecapCRD(DelaisViewer, "MAGNETO;RECAP_CRD;c;d;1;2;"), 0);
  // Without a data folder the zone summary has nowhere to go.
  ASSERT_EQ(Ouvre(), 0);
  Dossiers.RepDonnees.clear();
  EXPECT_NE(RecapCRD(DelaisViewer, "MAGNETO;RECAP_CRD;c;d;1;2;"), 0);
}

// ---------------------------------------------------------------------------------------------
// Local reading: the recording store on disk

class Local : public Requetes {
 protected:
  void SetUp() override {
    Requetes::SetUp();
    ChangeEnv(true, false, false);
    racine = inst.Dir() + "rec";
  }
  void Pose(int heure, int minute, const std::string& ext, const std::string& octets = "x") {
    char nom[64];
    std::snprintf(nom, sizeof nom, "rec/05-03-2024/%02d/05-03-2024-%02d-%02d%s", heure, heure,
                  minute, ext.c_str());
    ::mkdir((inst.Dir() + "rec").c_str(), 0755);
    ::mkdir((inst.Dir() + "rec/05-03-2024").c_str(), 0755);
    char dossier[64];
    std::snprintf(dossier, sizeof dossier, "rec/05-03-2024/%02d", heure);
    ::mkdir((inst.Dir() + dossier).c_str(), 0755);
    inst.WriteFile(nom, octets);
  }
  std::string racine;
};

TEST_F(Local, MinuteAndHourStates) {
  Pose(10, 1, ".obj");
  Pose(10, 2, ".obj");
  Pose(10, 2, ".mvt");
  Pose(10, 3, ".264");
  Pose(10, 4, ".mjp");
  EXPECT_EQ(EtatMinute(DelaisViewer, LitEnv(), racine, kJour, 10, 1, 2, 1), 3);
  EXPECT_EQ(EtatMinute(DelaisViewer, LitEnv(), racine, kJour, 10, 1, 2, 0), 2);
  EXPECT_EQ(EtatMinute(DelaisViewer, LitEnv(), racine, kJour, 10, 2, 2, 1), 2);
  EXPECT_EQ(EtatMinute(DelaisViewer, LitEnv(), racine, kJour, 10, 3, 2, 1), 1);
  EXPECT_EQ(EtatMinute(DelaisViewer, LitEnv(), racine, kJour, 10, 3, 0, 1),
            0);  // MPEG-4 looks for ".mp4"
  EXPECT_EQ(EtatMinute(DelaisViewer, LitEnv(), racine, kJour, 10, 4, 9, 1),
            1);  // other codecs: ".mjp"
  EXPECT_EQ(EtatMinute(DelaisViewer, LitEnv(), racine, kJour, 11, 4, 1, 1), 0);  // no hour folder

  Pose(12, 0, ".mp4");
  Pose(13, 0, ".mjp");
  EXPECT_EQ(EtatHeure(DelaisViewer, LitEnv(), racine, kJour, 10, 2), 2);
  EXPECT_EQ(EtatHeure(DelaisViewer, LitEnv(), racine, kJour, 12, 0), 1);
  EXPECT_EQ(EtatHeure(DelaisViewer, LitEnv(), racine, kJour, 12, 2), 0);
  EXPECT_EQ(EtatHeure(DelaisViewer, LitEnv(), racine, kJour, 13, 1), 1);
  EXPECT_EQ(EtatHeure(DelaisViewer, LitEnv(), racine, kJour, 13, 9),
            0);  // other codecs: nothing, by the hour
  EXPECT_EQ(EtatHeure(DelaisViewer, LitEnv(), racine, kJour, 14, 0), 0);

  std::uint8_t enr[24], evt[24];
  Etat24Heures(DelaisViewer, LitEnv(), racine, kJour, 0, enr, evt);
  for (int h = 0; h < 24; ++h) {
    EXPECT_EQ(evt[h], h == 10 ? 1 : 0) << h;
    EXPECT_EQ(enr[h], h == 12 ? 1 : 0) << h;
  }
  std::uint8_t enr60[60], evt60[60];
  Etat60Minutes(DelaisViewer, LitEnv(), racine, kJour, 10, 2, 0, enr60, evt60);
  for (int m = 0; m < 60; ++m) {
    EXPECT_EQ(evt60[m], m == 1 || m == 2 ? 1 : 0) << m;
    EXPECT_EQ(enr60[m], m == 3 ? 1 : 0) << m;
  }
  // A root that climbs out of the store reads as nothing.
  EXPECT_EQ(EtatHeure(DelaisViewer, LitEnv(), racine + "\\..\\rec", kJour, 10, 2), 0);
  EXPECT_EQ(EtatMinute(DelaisViewer, LitEnv(), racine + "\\..\\rec", kJour, 10, 1, 2, 1), 0);
  EXPECT_EQ(peer.Connections(), 0);
}

TEST_F(Local, MotionDensityIsTheFileCount) {
  Pose(8, 30, ".mvt", std::string("\x39\x30\x00\x00trailing", 12));  // 12,345
  Pose(8, 31, ".mvt", std::string("\x39\x30\x00", 3));
  EXPECT_EQ(DensiteMinute(DelaisViewer, LitEnv(), racine, kJour, 8, 30), 12345);
  EXPECT_EQ(DensiteMinute(DelaisViewer, LitEnv(), racine, kJour, 8, 31), 0);
  EXPECT_EQ(DensiteMinute(DelaisViewer, LitEnv(), racine, kJour, 8, 32), 0);
}

TEST_F(Local, DayEventsAreWrittenAsLines) {
  Pose(0, 0, ".mvt");
  Pose(9, 5, ".obj");
  Pose(9, 6, ".264");
  Pose(23, 59, ".mvt");
  inst.WriteFile("recap.tmp", "old");
  RecapJournee(DelaisViewer, LitEnv(), racine, kJour + 0.5, 2,
               std::string("camera-au-nom-tres-long-coupe", 29));
  EXPECT_EQ(Lit("recap.tmp"),
            "Le 05/03/2024 \xE0 00H00 : camera-au-nom-tres-l->Mouvement d\xE9tect\xE9\r\n"
            "Le 05/03/2024 \xE0 09H05 : camera-au-nom-tres-l->Objet suspect d\xE9tect\xE9\r\n"
            "Le 05/03/2024 \xE0 23H59 : camera-au-nom-tres-l->Mouvement d\xE9tect\xE9\r\n");
  EXPECT_EQ(peer.Connections(), 0);
}

// ---------------------------------------------------------------------------------------------
// Stream end detection on its own

TEST(FinFlux, HeldBytesAndMarkerAcrossReads) {
  auto passe = [](const std::vector<std::string>& lectures, bool* fin) {
    FinFluxMarqueur f;
    std::string sortie;
    auto ecrit = [&](const std::uint8_t* p, std::size_t n) {
      sortie.append(reinterpret_cast<const char*>(p), n);
    };
    *fin = false;
    for (const std::string& l : lectures) {
      if (f.Ajoute(reinterpret_cast<const std::uint8_t*>(l.data()), l.size(), ecrit)) {
        *fin = true;
        return sortie;
      }
    }
    f.Vide(ecrit);
    return sortie;
  };
  bool fin = false;
  EXPECT_EQ(passe({"##HORSLIMITE##"}, &fin), "");
  EXPECT_TRUE(fin);
  EXPECT_EQ(passe({"ab", "c##HORS", "LIM", "ITE##"}, &fin), "abc");
  EXPECT_TRUE(fin);
  EXPECT_EQ(passe({"abc##HORSLIMI"}, &fin), "abc##HORSLIMI");  // cut short: data
  EXPECT_FALSE(fin);
  EXPECT_EQ(passe({"##HORSLIMITE##x"}, &fin), "##HORSLIMITE##x");
  EXPECT_FALSE(fin);
  EXPECT_EQ(passe({std::string(20, 'a'), "b"}, &fin), std::string(20, 'a') + "b");
  EXPECT_FALSE(fin);
}

// ---------------------------------------------------------------------------------------------
// Block fetcher

class Fetcher : public ::testing::Test {
 protected:
  // The owners the fetcher is handed: the test's own.
  testing_support::HarnaisThreads h;
  void SetUp() override {
    ASSERT_TRUE(CreeVerrouGlobal());
    h.Voies().InitialiseVoies();
    ArretGeneral = 0;
    ChangeEnv(false, false, false);
    peer.SetPersistent(true);
    peer.SetBlockPastEndSilent(true);
    delais.Demarrage = 0;
    delais.PauseCourte = 1;
    delais.Repos = 5;
    delais.AttenteAvance = 1;
    delais.PauseLecture = 0;
    delais.AttenteTamponPlein = 1;
    // A second of silence ends a block: where the recorder falls silent past the end of a
    // file, the tests wait it out; a busy machine holding the peer back for less mid-block
    // must not cut a block short.
    delais.AttenteDonnees = 50;
    delais.SilenceMax = 20;
    delais.PauseBlocComplet = 1;
    delais.Connexion = kLongue;
    delais.Flux = kLongue;
    Sous([&](TVoie& v) {
      CopieTexte(v.Hote, "127.0.0.1");
      v.Port = peer.Port();
      v.LectureActive = 1;
    });
  }
  void TearDown() override {
    for (auto*& t : ThreadsLecture.ThRecup) t = nullptr;
    fetcher.reset();
    FermeVerrous(h.Voies());
  }
  void Demarre() {
    fetcher.reset(plat::NewThread<ThRecupMagnetoADSL>(false, 0, h.Voies(), LitEnv, delais));
    ThreadsLecture.ThRecup[0] = fetcher.get();
  }
  template <class F>
  void Sous(F f) {
    ASSERT_EQ(h.Voies().Verrou(0), 0);
    f(h.Voies()[0]);
    h.Voies().Libere(0);
  }
  template <class F>
  auto Fetch(F f) {
    EXPECT_EQ(h.Voies().Verrou(0), 0);
    auto r = f(*fetcher);
    h.Voies().Libere(0);
    return r;
  }
  // The player: takes bytes as they come until the fetcher drops the file.
  std::string Joue(std::size_t attendus) {
    std::string recu;
    std::vector<std::uint8_t> tampon(3'000'000);
    Attend(
        [&] {
          const auto r = Fetch([&](ThRecupMagnetoADSL& t) {
            const std::int32_t n = t.Prend(tampon.data(), static_cast<std::int32_t>(tampon.size()));
            return std::make_pair(n, t.Demande);
          });
          recu.append(reinterpret_cast<const char*>(tampon.data()),
                      static_cast<std::size_t>(r.first));
          return r.second == 0 && recu.size() >= attendus;
        });
    return recu;
  }
  std::vector<std::string> Blocs() {
    std::vector<std::string> b;
    for (const std::string& r : peer.Requests())
      if (r.rfind("MAGNETO;FIC_BLOC;", 0) == 0) b.push_back(r);
    return b;
  }

  peers::RecorderPeer peer;
  DelaisRecupMagneto delais;
  std::unique_ptr<ThRecupMagnetoADSL> fetcher;
};

TEST_F(Fetcher, FetchesAFileInBlocksOnOneConnectionAndAsksNothingAfterItsLastBlock) {
  const std::string chemin = "D:\\rec\\cam1\\05-03-2024\\14\\05-03-2024-14-07.264";
  const std::string contenu = Motif(3'200'000, 7);
  peer.SetFile(chemin, contenu);
  Demarre();
  Fetch([&](ThRecupMagnetoADSL& t) {
    t.DemarreFichier(chemin.c_str(), 0);
    return 0;
  });
  const std::string recu = Joue(contenu.size());
  EXPECT_EQ(recu.size(), contenu.size());
  EXPECT_TRUE(recu == contenu);
  const std::vector<std::string> b = Blocs();
  ASSERT_EQ(b.size(), 3u);  // 0, 1 and the short 2, which ends the file
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(b[i], "MAGNETO;FIC_BLOC;" + chemin + ";" + std::to_string(i) + ";");
  EXPECT_EQ(peer.Connections(), 1);
  EXPECT_EQ(Fetch([](ThRecupMagnetoADSL& t) { return t.Demande; }), 0);
}

TEST_F(Fetcher, StartsAtTheFirstBlockAndSurvivesAMarkerAfterAFullBlock) {
  const std::string contenu = Motif(4'000'000, 3);
  // Full blocks come with their marker apart, itself cut in two, 20 ms after the data: within
  // the pause after the block, or after it (the marker then begins the next reply).
  peer.SetHandler("MAGNETO;FIC_BLOC", [&](RecorderConnection& r, const std::string& q) {
    const std::size_t n =
        static_cast<std::size_t>(std::atoi(q.substr(q.rfind(';', q.size() - 2) + 1).c_str()));
    if (n * 1'500'000 >= contenu.size()) return;  // silence past the end
    r.Send(contenu.substr(n * 1'500'000, 1'500'000));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    r.Send(kMarqueur.substr(0, 5));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    r.Send(kMarqueur.substr(5));
  });
  for (int pause : {200, 1}) {
    SCOPED_TRACE(pause);
    const std::size_t avant = Blocs().size();
    delais.PauseBlocComplet = pause;
    Demarre();
    Fetch([&](ThRecupMagnetoADSL& t) {
      t.DemarreFichier("f.mp4", 1);
      return 0;
    });
    const std::string recu = Joue(contenu.size() - 1'500'000);
    EXPECT_TRUE(recu == contenu.substr(1'500'000));
    const std::vector<std::string> b = Blocs();
    ASSERT_EQ(b.size(), avant + 2);  // the short block 2 ends the file
    EXPECT_EQ(b[avant], "MAGNETO;FIC_BLOC;f.mp4;1;");
    EXPECT_EQ(b[avant + 1], "MAGNETO;FIC_BLOC;f.mp4;2;");
  }
}

TEST_F(Fetcher, AfterTheEndOfAFileNoMoreBlocksAreAskedWhileThePlayerStillPlays) {
  // The recorder answers a block past the end with its marker alone; the file is a whole
  // number of blocks, so its end shows only there.
  peer.SetBlockPastEndSilent(false);
  const std::string contenu = Motif(3'000'000, 9);
  peer.SetFile("f.264", contenu);
  Demarre();
  Fetch([&](ThRecupMagnetoADSL& t) {
    t.DemarreFichier("f.264", 0);
    return 0;
  });
  EXPECT_TRUE(Joue(contenu.size()) == contenu);
  EXPECT_EQ(Blocs().size(), 3u);
  // The tile goes on playing its minute: the fetcher stays quiet.
  EXPECT_TRUE(NeverWithin(std::chrono::milliseconds(300), [&] { return Blocs().size() != 3u; }));
  EXPECT_LE(fetcher->BlocsDemandes(), 3);
}

TEST_F(Fetcher, ANewFileEndsThePreviousTransferAndNoneOfItsBytesReachTheBuffer) {
  std::atomic<bool> lent{true};
  peer.SetHandler("MAGNETO;FIC_BLOC", [&](RecorderConnection& r, const std::string& q) {
    if (q.find(";a.264;") != std::string::npos) {
      // The first file trickles in slowly and never ends.
      while (lent && !r.Stopping() && r.Send(std::string(1000, 'a'))) r.Pause(5);
      return;
    }
    r.Send(std::string(500, 'b') + kMarqueur);
  });
  Demarre();
  Fetch([&](ThRecupMagnetoADSL& t) {
    t.DemarreFichier("a.264", 0);
    return 0;
  });
  ASSERT_TRUE(Attend([&] { return Fetch([](ThRecupMagnetoADSL& t) { return t.Remplissage; }) > 0; }));
  // The player moves to the next minute without the wanted flag ever being seen clear.
  Fetch([&](ThRecupMagnetoADSL& t) {
    t.DemarreFichier("b.264", 0);
    return 0;
  });
  EXPECT_EQ(Joue(500), std::string(500, 'b'));
  lent = false;
}

TEST_F(Fetcher, HoldsAtMostFiveBlocksAheadOfThePlayer) {
  peer.SetFile("f", Motif(9'500'000, 5));
  Demarre();
  Fetch([&](ThRecupMagnetoADSL& t) {
    t.DemarreFichier("f", 0);
    return 0;
  });
  ASSERT_TRUE(Attend(
      [&] { return Fetch([](ThRecupMagnetoADSL& t) { return t.Remplissage; }) == 6'000'000; }));
  // 6,000,000 + 1,500,000 reaches the limit: no fifth block.
  EXPECT_TRUE(NeverWithin(std::chrono::milliseconds(50), [&] { return Blocs().size() != 4u; }));
  std::vector<std::uint8_t> tampon(1000);
  Fetch([&](ThRecupMagnetoADSL& t) { return t.Prend(tampon.data(), 1000); });
  EXPECT_TRUE(Attend([&] { return Blocs().size() == 5u; }));
}

TEST_F(Fetcher, StopsWhenTheTileStopsAndKeepsWhatCame) {
  std::atomic<bool> fermee{false};
  peer.SetHandler("MAGNETO;FIC_BLOC", [&](RecorderConnection& r, const std::string&) {
    r.Send(std::string(700'000, 'v'));
    const auto t0 = Horloge::now();
    r.Pause(5000);  // ends early when the viewer closes
    if (DepuisMs(t0) < 4000) fermee = true;
  });
  // The next transfer (which resets the fill count) stays a second off: the bytes kept are
  // read well within it. (The first transfer waits as long.)
  delais.Repos = 1000;
  Demarre();
  Fetch([&](ThRecupMagnetoADSL& t) {
    t.DemarreFichier("f", 0);
    return 0;
  });
  ASSERT_TRUE(Attend(
      [&] { return Fetch([](ThRecupMagnetoADSL& t) { return t.Remplissage; }) >= 699'987; }));
  Sous([](TVoie& v) { v.LectureActive = 0; });
  EXPECT_TRUE(Attend([&] { return fermee.load(); }));
  EXPECT_GE(Fetch([](ThRecupMagnetoADSL& t) { return t.Remplissage; }), 699'987);
  EXPECT_EQ(Fetch([](ThRecupMagnetoADSL& t) { return t.Demande; }), 1);  // the player's to clear
  EXPECT_EQ(Blocs().size(), 1u);
}

TEST_F(Fetcher, MisbehavingRecorderDropsTheFileWithoutLooping) {
  struct Cas {
    const char* nom;
    peers::RecorderFault faute;
  };
  const Cas cas[] = {{"close early", peers::RecorderFault::CloseEarly},
                     {"garbage", peers::RecorderFault::Garbage},
                     {"stall", peers::RecorderFault::Stall}};
  Demarre();
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    peer.SetFault(c.faute);
    const int avant = peer.Connections();
    Fetch([&](ThRecupMagnetoADSL& t) {
      t.DemarreFichier("f", 0);
      return 0;
    });
    ASSERT_TRUE(
        Attend([&] { return Fetch([](ThRecupMagnetoADSL& t) { return t.Demande; }) == 0; }));
    EXPECT_TRUE(NeverWithin(std::chrono::milliseconds(30),
                            [&] { return peer.Connections() != avant + 1; }));
  }
}

TEST_F(Fetcher, IdleInLiveModeOverANormalLinkAndWhenNotWanted) {
  ChangeEnv(false, false, true);
  Demarre();
  Fetch([&](ThRecupMagnetoADSL& t) {
    t.DemarreFichier("f", 0);
    return 0;
  });
  EXPECT_TRUE(NeverWithin(std::chrono::milliseconds(60), [&] { return peer.Connections() > 0; }));

  // Back to live over a slow link: every fetcher drops its file.
  AnnuleRecupMagneto();
  ChangeEnv(false, true, true);
  peer.SetFile("f", Motif(10, 1));
  EXPECT_TRUE(NeverWithin(std::chrono::milliseconds(60), [&] { return peer.Connections() > 0; }));
  EXPECT_EQ(Fetch([](ThRecupMagnetoADSL& t) { return t.Demande; }), 0);

  // Slow link in live mode fetches when asked.
  Fetch([&](ThRecupMagnetoADSL& t) {
    t.DemarreFichier("f", 0);
    return 0;
  });
  EXPECT_EQ(Joue(10), Motif(10, 1));
}

TEST_F(Fetcher, StopFlagEndsTheThread) {
  Demarre();
  ASSERT_EQ(VerrouGlobal(), 0);
  ArretGeneral = 1;
  LibereGlobal();
  EXPECT_TRUE(Attend([&] { return fetcher->Finished(); }));
}

TEST(FetcherPrend, TakesFromTheStartAndMovesTheRest) {
  testing_support::HarnaisThreads h;
  ThRecupMagnetoADSL t(true, 0, h.Voies(), EnvironnementMagnetoParDefaut,
                       h.Delais().DelaisRecupMagnetoADSL);
  ASSERT_NE(t.TamponBlocs, nullptr);
  std::memcpy(t.TamponBlocs, "0123456789", 10);
  t.Remplissage = 10;
  std::uint8_t d[16] = {};
  EXPECT_EQ(t.Prend(d, 4), 4);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(d), 4), "0123");
  EXPECT_EQ(t.Remplissage, 6);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(t.TamponBlocs), 6), "456789");
  EXPECT_EQ(t.Prend(d, 16), 6);
  EXPECT_EQ(t.Remplissage, 0);
  EXPECT_EQ(t.Prend(d, 16), 0);
  t.DemarreFichier(std::string(300, 'p').c_str(), 2);
  EXPECT_EQ(std::strlen(t.Chemin), ThRecupMagnetoADSL::kLongueurChemin);
  EXPECT_EQ(t.PremierBloc, 2);
  EXPECT_EQ(t.Demande, 1);
}

}  // namespace
