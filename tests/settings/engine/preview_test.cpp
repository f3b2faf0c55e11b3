// Preview link and display step: the camera settings copied into the preview slot, the
// refusals and their reports, the stop of the slot, the switch between cameras, the door
// arrow geometry, and the pictures drawn into the open page on the main thread.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/forms/memo.h"
#include "suite/folders.h"
#include "suite/records/camera.h"
#include "suite/traces.h"
#include "settings/engine/engine_globals.h"
#include "settings/engine/open_pages.h"
#include "settings/engine/preview_link.h"
#include "settings/engine/th_affichage_reglage.h"
#include "settings/engine/th_analyse.h"
#include "settings/engine/th_recup_video.h"

namespace {

std::string Message(int n) {
  return "M" + std::to_string(n);
}
std::string Libelle(int n) {
  return "L" + std::to_string(n);
}

// State shared with the fake Ping below. The fake records its arguments and answers as ReponsePing
// says. SetUp resets the count and the answer but not the recorded address and time-out, so read
// those two only after a ping made in the same test.
int NbPings = 0;
std::string AdressePing;
int TimeOutPing = 0;
enum class Reponse { Oui, Non, Exception } ReponsePing = Reponse::Oui;
bool Ping(const std::string& adresse, int timeOut) {
  ++NbPings;
  AdressePing = adresse;
  TimeOutPing = timeOut;
  if (ReponsePing == Reponse::Exception) throw std::runtime_error("ping");
  return ReponsePing == Reponse::Oui;
}

// Fake clocks read through the display hooks set in SetUp. Time moves when a test writes these
// variables, so durations come out exact without waiting.
std::int32_t Secondes = 1000;
std::int64_t Millis = 0;

// A complete 24-bit BMP file image of w x h pixels of one colour.
std::string Bmp(int w, int h, unsigned char r, unsigned char g, unsigned char b) {
  // BMP rows are padded to a multiple of 4 bytes: 2 pixels take 6 bytes, and (6 + 3) / 4 * 4 gives
  // 8; 4 pixels take 12 bytes and stay at 12.
  const int ligne = (w * 3 + 3) / 4 * 4;
  const int taille = 54 + ligne * h;
  std::string f(static_cast<size_t>(taille), '\0');
  // BMP header numbers are little-endian: the lowest byte goes first, whatever the byte order of
  // the machine running the test.
  auto u32 = [&f](int off, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) f[off + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  f[0] = 'B';
  f[1] = 'M';
  u32(2, static_cast<std::uint32_t>(taille));
  u32(10, 54);
  u32(14, 40);
  u32(18, static_cast<std::uint32_t>(w));
  u32(22, static_cast<std::uint32_t>(h));
  f[26] = 1;
  f[28] = 24;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int o = 54 + y * ligne + x * 3;
      // BMP stores a pixel as blue, green, red. Because the picture has a single colour, the
      // bottom-up order of the rows makes no difference to the tests.
      f[o] = static_cast<char>(b);
      f[o + 1] = static_cast<char>(g);
      f[o + 2] = static_cast<char>(r);
    }
  }
  return f;
}

// Builds one preview slot by hand (acquisition, analysis and display objects at index 0) with two
// cameras in the table. The tests then call the link functions directly and read the slot's
// fields, the memo and the widgets to see what happened.
class Apercu : public ::testing::Test {
 protected:
  void SetUp() override {
    // Delays are cut to zero so that waits do not slow the tests. They are set again for each
    // test, which lets Deconnecte change them without putting them back.
    DelaisMoteur.DelaisRecupVideo.Raz = 0;
    DelaisMoteur.DelaisApercu = TDelaisApercu{0, 0, 0, 3, 0};
    DelaisMoteur.DelaisAffichage = TDelaisAffichage{0, 0};
    MessageLangueApercu = Message;
    LibelleLangueApercu = Libelle;
    PingCameraApercu = Ping;
    NbPings = 0;
    ReponsePing = Reponse::Oui;
    Dossiers = TDossiers{};
    Dossiers.PingTimeOutMs = 3000;
    ReconnexionDemandee = false;
    ModeDebugZorovidi = false;
    // The hooks take plain functions without captures, which is why the clocks are file-level
    // variables and not members of the fixture.
    HorlogeSecondesAffichage = [] { return Secondes; };
    HorlogeMsAffichage = [] { return Millis; };
    Secondes = 1000;
    Millis = 0;
    // Must follow the reset of Millis, so that the frame rate measure starts from the same clock
    // value in each test of this fixture.
    RazMesureFps();
    // Index of the preview slot in the thread tables; -1 means that there is no preview, a state
    // several tests set on purpose.
    IndiceApercu = 0;

    RemetANeuf(TableCameras);
    TableCameras.NbCameras = 2;
    // The ids 7 and 9 differ from the table indexes 0 and 1, so code that took an id for an index
    // would be caught.
    Camera(0, 7, "ENTREE");
    Camera(1, 9, "PARKING");

    // The slot is made from a zeroed record, not from a camera of the table. Its PortHttp
    // therefore stays 0 until a connection copies a real one, which is how the refusal tests see
    // that the slot was left alone.
    TParamCamera zero{};
    TParamRecupVideo param;
    RemplitParamRecupVideo(zero, 0, param);
    acq = plat::NewThread<TH_RecupVideo>(true, 0, param);
    ThreadsMoteur.TabRecupVideo[0] = acq;
    ana = plat::NewThread<TH_analyse>(true, true, 0, 0, 0);
    ThreadsMoteur.TabAnalyse[0] = ana;
    ThreadsMoteur.ThAffichage = plat::NewThread<TH_AffichageReglage>(true);

    // Receives the report lines; the tests read them back through Rapports().
    memo = std::make_unique<plat::Memo>();
    PtrMemoMessages = memo.get();
  }

  void TearDown() override {
    for (int t = 0; t < kNbPagesApercu; ++t) RetirePageApercu(static_cast<TTypePageApercu>(t));
    PagesOuvertes = TPagesOuvertes{};
    PtrMemoMessages = nullptr;
    // The display object goes first because it reads the pictures held by the analysis object. It
    // may already be null when a test has deleted it itself; delete on a null pointer does
    // nothing.
    delete ThreadsMoteur.ThAffichage;
    ThreadsMoteur.ThAffichage = nullptr;
    // The table entries are cleared before the two slot objects are deleted, so the global tables
    // do not keep pointers to freed objects.
    ThreadsMoteur.TabAnalyse[0] = nullptr;
    delete ana;
    ThreadsMoteur = TThreadsMoteur{};
    delete acq;
    TableCameras.NbCameras = 0;
    IndiceApercu = -1;
    Dossiers.PingAvantConnexion = true;
  }

  // Fills a record that ConnecteCamera accepts, so a test can spoil one field and know the refusal
  // comes from it. It writes just the fields below: motion regions set earlier in the record are
  // kept.
  void Camera(int i, int id, const char* libelle) {
    TParamCamera& c = TableCameras.ParamCameras[i];
    c.IdCamera = id;
    std::strcpy(c.Libelle, libelle);
    c.Modele = 0;
    c.Entree = 1;
    c.Compression = 2;
    std::strcpy(c.AdresseIp, " 127.0.0.1\t");
    std::strcpy(c.Login, "root");
    std::strcpy(c.MotDePasse, "secret");
    c.PortHttp = 8080;
    c.PortRtsp = 554;
    // Zero is accepted for this port, since connections succeed with it, whereas 70000 is reported
    // as wrong.
    c.PortRtspUnicast = 0;
    c.MvtSimplifiee = 1;
  }

  // Ends each report line with "|", so an empty line shows up as two bars in a row: "M39", an
  // empty line and "Login camera" give "M39||Login camera|".
  std::string Rapports() const {
    std::string r;
    for (const auto& l : memo->Lines()) r += l + "|";
    return r;
  }

  // Plays the part of the analysis thread: under the data lock it copies the bytes, then sets the
  // size and the ready flag. An empty string leaves that picture and its flag as they were, so a
  // test can publish the live picture, the motion view or both.
  void Publie(const std::string& apercu, const std::string& vue) {
    ASSERT_EQ(VerrouDonnees(), 0);
    if (!apercu.empty()) {
      std::memcpy(ana->ImageApercu.get(), apercu.data(), apercu.size());
      ana->TailleApercu = static_cast<std::int32_t>(apercu.size());
      ana->ApercuPret = true;
    }
    if (!vue.empty()) {
      std::memcpy(ana->VueMouvement.get(), vue.data(), vue.size());
      ana->TailleVueMouvement = static_cast<std::int32_t>(vue.size());
      ana->VueMouvementPrete = true;
    }
    LibereDonnees();
  }

  void Affiche(bool actif) { ThreadsMoteur.ThAffichage->AffichageActif = actif; }

  // Top-left pixel without its alpha byte, to compare with 0xRRGGBB. On a message picture this
  // corner shows the grey background, 0x808080.
  static QRgb Pixel(const QLabel& l) { return l.pixmap().toImage().pixel(0, 0) & 0xFFFFFF; }

  // Also reachable through ThreadsMoteur, but owned by the fixture: TearDown deletes both.
  TH_RecupVideo* acq = nullptr;
  TH_analyse* ana = nullptr;
  std::unique_ptr<plat::Memo> memo;
};

TEST_F(Apercu, ConnecteCopieLesRegionsDeLaCameraEditee) {
  // The slot was made from the first record, whose regions are not the edited camera's.
  TableCameras.ParamCameras[0].MvtParRegions = 1;
  // Region 0 is put in the first camera's record and in the slot. If the connection to camera 9
  // read the wrong record, or merged regions instead of replacing them, region 0 would still be
  // active with 4 points.
  TableCameras.ParamCameras[0].MvtRegionActive[0] = 1;
  acq->ZonesActives = 1;
  acq->ZoneActive[0] = 1;
  acq->NbPointsZone[0] = 4;
  TParamCamera& c = TableCameras.ParamCameras[1];
  c.MvtParRegions = 1;
  c.MvtExclusion = 1;
  c.MvtRegionActive[2] = 1;
  c.MvtNbPoints[2] = 3;
  c.MvtPoints[2][0] = {10, 20};
  c.MvtPoints[2][1] = {90, 20};
  c.MvtPoints[2][2] = {50, 80};
  // Region 3 is not switched on and gets no point count, yet its point 19 must arrive: the point
  // tables are copied whole, not just up to the count.
  c.MvtPoints[3][19] = {7, 8};
  ASSERT_TRUE(ConnecteCamera(nullptr, 9));
  EXPECT_EQ(acq->ZonesActives, 1);
  EXPECT_EQ(acq->ZoneExclusion, 1);
  EXPECT_EQ(acq->ZoneActive[0], 0);
  EXPECT_EQ(acq->ZoneActive[2], 1);
  EXPECT_EQ(acq->NbPointsZone[0], 0);
  EXPECT_EQ(acq->NbPointsZone[2], 3);
  EXPECT_EQ(acq->PointsZone[2][2].X, 50);
  EXPECT_EQ(acq->PointsZone[2][2].Y, 80);
  EXPECT_EQ(acq->PointsZone[3][19].Y, 8);
}

TEST_F(Apercu, ConnecteCopieLesReglagesDeLaCamera) {
  // Leftovers of a previous camera. The connection must clear both flags and the counter, or an
  // old picture would be shown under the new camera's name.
  ana->ApercuPret = true;
  ana->VueMouvementPrete = true;
  acq->CompteurImages = 42;
  // A 20-character label and login check that neither is cut short on the way to the slot.
  std::strcpy(TableCameras.ParamCameras[1].Libelle, "ABCDEFGHIJKLMNOPQRST");  // 20 characters
  std::strcpy(TableCameras.ParamCameras[1].Login, "administrateur_long_");
  TableCameras.ParamCameras[1].Compression = 1;
  TableCameras.ParamCameras[1].Entree = 3;

  ASSERT_TRUE(ConnecteCamera(nullptr, 9));
  EXPECT_STREQ(acq->NomCamera, "ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(acq->Compression, 1);
  // The slot counts inputs from 1 and the record from 0: Entree 3 becomes Voie 4.
  EXPECT_EQ(acq->Voie, 4);
  // The rate of 20 here and the RTP port 55555 below are not among the values this test puts in
  // the record.
  EXPECT_EQ(acq->CadenceImages, 20);
  EXPECT_STREQ(acq->AdresseIp, "127.0.0.1");
  EXPECT_STREQ(acq->Login, "administrateur_long_");
  EXPECT_STREQ(acq->MotDePasse, "secret");
  EXPECT_EQ(acq->PortHttp, 8080);
  EXPECT_EQ(acq->PortRtsp, 554);
  EXPECT_EQ(acq->PortRtp, 55555);
  EXPECT_EQ(acq->DetectionSimplifiee, 1);
  EXPECT_EQ(acq->AcquisitionActive, 1);
  EXPECT_EQ(acq->DemandeConnexion, 1);
  EXPECT_TRUE(ThreadsMoteur.ThAffichage->AffichageActif);
  EXPECT_FALSE(ana->ApercuPret);
  EXPECT_FALSE(ana->VueMouvementPrete);
  EXPECT_EQ(acq->CompteurImages, 0);
  EXPECT_EQ(NbPings, 0);  // ping switched off
  EXPECT_EQ(Rapports(), "");
}

// Whatever the reason for a refusal, the display must be switched off and the acquisition left
// inactive with its port still 0. An id of 0, a missing slot and a blank address are refused
// without a report; the other cases name what is wrong.
TEST_F(Apercu, ConnecteRefuseSansToucherAuSlot) {
  struct Cas {
    const char* nom;
    int id;
    std::function<void()> prepare;
    std::string rapport;
  };
  // Accented letters in the expected reports are single bytes, 0xE9 for e acute, not UTF-8 pairs.
  // Faults found in the fields are gathered under one message 39 instead of stopping at the first.
  const Cas cas[] = {
      {"id 0", 0, [] {}, ""},
      {"apercu absent", 7, [] { IndiceApercu = -1; }, ""},
      {"inconnue", 5, [] {}, "Cam\xE9ra introuvable|"},
      {"adresse blanche", 7, [] { std::strcpy(TableCameras.ParamCameras[0].AdresseIp, "  \t "); },
       ""},
      {"login et port", 7,
       [] {
         TableCameras.ParamCameras[0].Login[0] = 0;
         // One above the largest port number, 65535.
         TableCameras.ParamCameras[0].PortHttp = 65536;
       },
       "M39||Login camera|Port http|"},
      {"tout faux", 7,
       [] {
         TParamCamera& c = TableCameras.ParamCameras[0];
         c.Modele = -1;
         c.Entree = -1;
         c.Compression = -1;
         c.MotDePasse[0] = 0;
         c.PortRtsp = -1;
         c.PortRtspUnicast = 70000;
       },
       "M39||Mod\xE8le|N\xB0 de voie|Compression|Password|Port rtsp|Port rtsp unicast|"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    // Undo the previous case: it may have removed the slot or spoiled the record. The display is
    // switched on again so that finding it off afterwards proves the refusal did it.
    IndiceApercu = 0;
    Camera(0, 7, "ENTREE");
    memo->Clear();
    ThreadsMoteur.ThAffichage->AffichageActif = true;
    c.prepare();
    EXPECT_FALSE(ConnecteCamera(nullptr, c.id));
    EXPECT_EQ(Rapports(), c.rapport);
    EXPECT_FALSE(ThreadsMoteur.ThAffichage->AffichageActif);
    EXPECT_EQ(acq->AcquisitionActive, 0);
    EXPECT_EQ(acq->PortHttp, 0);
  }
}

// An exception from the ping counts as no answer: both give state 3 and refuse the connection,
// while an answer gives state 2. The three calls counted at the end are the two refusals and the
// success.
TEST_F(Apercu, PingAvantConnexion) {
  Dossiers.PingAvantConnexion = true;
  for (Reponse r : {Reponse::Non, Reponse::Exception}) {
    ReponsePing = r;
    EXPECT_FALSE(ConnecteCamera(nullptr, 7));
    EXPECT_EQ(Dossiers.EtatPing, 3);
    EXPECT_EQ(acq->AcquisitionActive, 0);
  }
  ReponsePing = Reponse::Oui;
  EXPECT_TRUE(ConnecteCamera(nullptr, 7));
  EXPECT_EQ(Dossiers.EtatPing, 2);
  EXPECT_EQ(AdressePing, "127.0.0.1");
  EXPECT_EQ(TimeOutPing, 3000);
  EXPECT_EQ(NbPings, 3);
}

TEST_F(Apercu, ConnecteEchoueQuandLeVerrouNePeutEtrePris) {
  // With no waiting time, the connection gives up at once if the lock is taken, instead of holding
  // up the test.
  AttenteVerrouDonnees = 0;
  std::atomic<bool> tenu{false}, fin{false};
  std::thread autre([&] {
    if (VerrouDonnees() == 0) {
      tenu = true;
      while (!fin) std::this_thread::yield();
      LibereDonnees();
    }
  });
  while (!tenu) std::this_thread::yield();
  const bool ok = ConnecteCamera(nullptr, 7);
  // The other thread is released and joined before the checks, because destroying a std::thread
  // that is still joinable ends the program.
  fin = true;
  autre.join();
  // SetUp does not reset this waiting time, so it is put back here for the tests that follow.
  AttenteVerrouDonnees = 60000;
  EXPECT_FALSE(ok);
  EXPECT_EQ(acq->AcquisitionActive, 0);
  EXPECT_EQ(acq->PortHttp, 0);
}

// Walks through the outcomes of a disconnection in turn, using one slot. The steps depend on their
// order: each starts from the state the one before left behind.
TEST_F(Apercu, Deconnecte) {
  QLabel image;
  image.resize(40, 30);
  TPageApercu page;
  page.Image = &image;
  EnregistrePageApercu(TTypePageApercu::Sensor, page);
  // Registering the widgets is not enough: the page must also be marked open for the grey picture
  // to reach it.
  PagesOuvertes.Entree<TFormSensor>().Ouverte = 1;

  // No preview slot: nothing done.
  IndiceApercu = -1;
  EXPECT_TRUE(DeconnecteCamera(nullptr, 7));
  EXPECT_FALSE(ReconnexionDemandee);
  IndiceApercu = 0;

  EXPECT_FALSE(DeconnecteCamera(nullptr, 5));
  EXPECT_EQ(Rapports(), "DeconnecteCamera: camera id_cam 5 introuvable|");
  memo->Clear();

  // Already stopped: grey picture, display off, reconnection asked.
  acq->Arrete = 1;
  Affiche(true);
  // An arbitrary non-zero time, so that the reset to 0 can be seen. ChangeCamera uses the same
  // mark to tell whether a disconnection took place.
  ThreadsMoteur.ThAffichage->HeureDerniereImage = 55;
  EXPECT_TRUE(DeconnecteCamera(nullptr, 7));
  EXPECT_FALSE(ThreadsMoteur.ThAffichage->AffichageActif);
  EXPECT_EQ(ThreadsMoteur.ThAffichage->HeureDerniereImage, 0);
  EXPECT_TRUE(ReconnexionDemandee);
  EXPECT_EQ(Pixel(image), 0x808080u);
  EXPECT_EQ(Rapports(), "");

  // Never stops: the camera's name and message 67, still true.
  ASSERT_TRUE(ConnecteCamera(nullptr, 7));
  // Nothing sets this back to 1, so the polls run out. The stop is still requested and the result
  // is true: a slow camera gives a report, not a failure.
  acq->Arrete = 0;
  ReconnexionDemandee = false;
  EXPECT_TRUE(DeconnecteCamera(nullptr, 7));
  EXPECT_EQ(acq->AcquisitionActive, 0);
  EXPECT_TRUE(ReconnexionDemandee);
  EXPECT_EQ(Rapports(), "ENTREE M67|");
  memo->Clear();

  // Stop confirmed during the polls: the slot's buffers are emptied. A stand-in for the
  // acquisition loop confirms the stop once it sees the connection dropped.
  ASSERT_TRUE(ConnecteCamera(nullptr, 7));
  acq->TailleImageFraiche = 100;
  acq->TailleBufferAnalyse = 200;
  ana->ReperesObjets.Nombre = 3;
  // The fixture's short polling could run out before the helper thread answers; 2000 polls with a
  // non-zero period give it time.
  DelaisMoteur.DelaisApercu.PeriodeArret = 1;
  DelaisMoteur.DelaisApercu.NbPollsArret = 2000;
  // The helper waits for AcquisitionActive to drop, so the slot must be connected before it
  // starts; otherwise it would confirm a stop that nobody had asked for.
  std::thread boucle([this] {
    while (acq->AcquisitionActive != 0) std::this_thread::yield();
    acq->Arrete = 1;
  });
  const bool ok = DeconnecteCamera(nullptr, 7);
  boucle.join();
  EXPECT_TRUE(ok);
  EXPECT_EQ(acq->TailleImageFraiche, 0);
  EXPECT_EQ(acq->TailleBufferAnalyse, 0);
  EXPECT_TRUE(ana->FermerDecodeur);
  EXPECT_EQ(ana->ReperesObjets.Nombre, 0);
  EXPECT_EQ(Rapports(), "");
}

// The current camera changes when the connection succeeds, whereas the displayed one follows the
// request even if it fails: after asking for the missing camera 4, current is still 7 and
// displayed is 4.
TEST_F(Apercu, ChangeCamera) {
  acq->Arrete = 1;
  // From the first camera to a missing one: no label in the report.
  std::int32_t courante = 7, affichee = 0;
  const std::int32_t manquante = 4;
  EXPECT_FALSE(ChangeCamera(nullptr, courante, manquante, affichee));
  EXPECT_EQ(courante, 7);
  EXPECT_EQ(affichee, 4);
  EXPECT_EQ(Rapports(), "Cam\xE9ra introuvable|Echec connexion |");
  memo->Clear();

  // To a known camera: current follows, the reconnection request is spent.
  const std::int32_t parking = 9;
  EXPECT_TRUE(ChangeCamera(nullptr, courante, parking, affichee));
  EXPECT_EQ(courante, 9);
  EXPECT_EQ(affichee, 9);
  EXPECT_FALSE(ReconnexionDemandee);
  EXPECT_STREQ(acq->NomCamera, "PARKING");

  // Same camera with a reconnection asked: one connection, no disconnection.
  ReconnexionDemandee = true;
  // A disconnection would reset this time to 0, so 55 surviving shows that none took place. The
  // emptied name, filled in again, shows that a connection did.
  ThreadsMoteur.ThAffichage->HeureDerniereImage = 55;
  acq->NomCamera[0] = 0;
  // The same variable is passed as current and as wanted camera, so the function must cope with
  // both references naming one object.
  EXPECT_TRUE(ChangeCamera(nullptr, courante, courante, affichee));
  EXPECT_EQ(ThreadsMoteur.ThAffichage->HeureDerniereImage, 55);
  EXPECT_STREQ(acq->NomCamera, "PARKING");
  EXPECT_FALSE(ReconnexionDemandee);
  EXPECT_EQ(Rapports(), "");

  // A refused connection names the wanted camera.
  TableCameras.ParamCameras[0].Login[0] = 0;
  const std::int32_t entree = 7;
  EXPECT_FALSE(ChangeCamera(nullptr, courante, entree, affichee));
  EXPECT_EQ(courante, 9);
  EXPECT_EQ(affichee, 7);
  EXPECT_EQ(Rapports(), "M39||Login camera|Echec connexion ENTREE|");
}

// A restart goes on to the connection even when the disconnection fails, hence three reports for
// an unknown camera: one from each half, then its own.
TEST_F(Apercu, RedemarreRapporteUnEchec) {
  acq->Arrete = 1;
  EXPECT_TRUE(RedemarreCamera(nullptr, 7));
  EXPECT_EQ(acq->AcquisitionActive, 1);
  EXPECT_FALSE(RedemarreCamera(nullptr, 5));
  EXPECT_EQ(Rapports(),
            "DeconnecteCamera: camera id_cam 5 introuvable|Cam\xE9ra introuvable|"
            "Echec red\xE9marrage cam\xE9ra|");
}

TEST(ApercuGeometrie, AnglesEtFleche) {
  // The angle is the turn at the second point, from the direction first-to-second to the direction
  // second-to-third. A point on the same line gives 0, ahead or behind (see a2 below), and so do
  // two equal first points, which give no direction.
  EXPECT_NEAR(AngleVecteurs(-10, 0, 0, 0, 0, -10), 1.5708, 1e-4);
  EXPECT_EQ(AngleVecteurs(-10, 0, 0, 0, 10, 0), 0.0);
  EXPECT_EQ(AngleVecteurs(0, 0, 0, 0, 5, 5), 0.0);
  EXPECT_NEAR(AngleVecteurs(10, 0, 0, 0, 0, 10), 1.5708, 1e-4);
  EXPECT_NEAR(AngleVecteurs(10, 0, 0, 0, 0, -10), -1.5708, 1e-4);

  // Door A (0, 0), B (100, 0), third point (50, 50).
  const double a1 = AngleVecteurs(0, 0, 50, 0, 50, 50);
  const double a2 = AngleVecteurs(40, 0, 50, 0, 0, 0);
  EXPECT_LT(a1, 0);
  EXPECT_EQ(a2, 0.0);
  // The sign of a1 tells on which side of the door the third point lies. Here a1 is negative, so t
  // is a quarter turn and the arrow leaves the middle of the door (50, 0) towards (50, 50).
  const double t = a2 + (a1 >= 0 ? 4.712389 : 1.5707963);
  const int ex = PolaireX(50, 50, t), ey = PolaireY(0, 50, t);
  EXPECT_EQ(ex, 50);
  // 49, not 50: the constant is slightly below a quarter turn, so 50 * sin(t) falls just short of
  // 50 and is truncated.
  EXPECT_EQ(ey, 49);
  // The two barbs are 20 long, 45 degrees either side of the way back. The offset is truncated
  // before it is added: 20 * sin gives -14.14, cut to -14, so y is 49 - 14 = 35, where truncating
  // the sum 34.86 would give 34.
  EXPECT_EQ(PolaireX(ex, 20, t + 3.141592 + 0.785398), 64);
  EXPECT_EQ(PolaireY(ey, 20, t + 3.141592 + 0.785398), 35);
  EXPECT_EQ(PolaireX(ex, 20, t + 3.141592 - 0.785398), 36);
  EXPECT_EQ(PolaireY(ey, 20, t + 3.141592 - 0.785398), 35);
}

// Adds an open camera page to the slot. The label sizes differ from those of the published
// pictures, so a pixmap's size tells whether it is a camera picture, a message picture or a
// thumbnail.
class Affichage : public Apercu {
 protected:
  void SetUp() override {
    Apercu::SetUp();
    image.resize(40, 30);
    vignette.resize(8, 6);
    page.Image = &image;
    page.ImageVignette = &vignette;
    page.BtnConnecte = &connecte;
    page.ButtonOk = &ok;
    page.LabelStatVitesse = &vitesse;
    page.DemandeVignette = &demande;
    page.VignetteAuto = &automatique;
    page.VignetteModifiee = &modifiee;
    // Notes the calling thread as well as the count, since widgets may be touched on the main
    // thread only; the last test compares it.
    page.MajEtatSaisie = [this] {
      ++majs;
      fil = std::this_thread::get_id();
    };
    vitesse.setText("x");
    EnregistrePageApercu(TTypePageApercu::Camera, page);
    PagesOuvertes.Entree<TFormCamera>().Ouverte = 1;
  }

  // Members, not locals of SetUp: they are destroyed after TearDown has withdrawn the page that
  // points to them.
  QLabel image, vignette, vitesse;
  QPushButton connecte, ok;
  bool demande = false, automatique = false, modifiee = false;
  int majs = 0;
  std::thread::id fil;
  TPageApercu page;
};

TEST_F(Affichage, RienSansApercuSansPageOuSansPicture) {
  Affiche(true);
  // No preview slot: the flags stay for later.
  IndiceApercu = -1;
  Publie(Bmp(4, 2, 255, 0, 0), "");
  ThreadsMoteur.ThAffichage->AfficheImage();
  EXPECT_TRUE(ana->ApercuPret);
  EXPECT_TRUE(image.pixmap().isNull());
  IndiceApercu = 0;

  // No page open: the picture is taken but drawn nowhere.
  PagesOuvertes.Entree<TFormCamera>().Ouverte = 0;
  // With a slot but no open page the ready flag is still consumed, so a page opened later waits
  // for a new picture instead of getting an old one.
  ThreadsMoteur.ThAffichage->AfficheImage();
  EXPECT_FALSE(ana->ApercuPret);
  EXPECT_TRUE(image.pixmap().isNull());

  // Page open, no ready flag: nothing drawn.
  PagesOuvertes.Entree<TFormCamera>().Ouverte = 1;
  ThreadsMoteur.ThAffichage->AfficheImage();
  EXPECT_TRUE(image.pixmap().isNull());
  EXPECT_EQ(vitesse.text(), "x");
}

TEST_F(Affichage, AffichageCoupeVideLeLibelleDeVitesse) {
  Publie(Bmp(4, 2, 255, 0, 0), "");
  Affiche(false);
  ThreadsMoteur.ThAffichage->AfficheImage();
  EXPECT_EQ(vitesse.text(), "");
  EXPECT_TRUE(ana->ApercuPret);  // not taken
  EXPECT_TRUE(image.pixmap().isNull());
}

TEST_F(Affichage, PingSansReponseMontreLeMessage35) {
  Affiche(true);
  Dossiers.PingAvantConnexion = true;
  Dossiers.EtatPing = 3;
  // Both buttons are hidden beforehand, so finding the connect button shown proves that the
  // display step did it.
  ok.hide();
  connecte.hide();
  Publie(Bmp(4, 2, 255, 0, 0), "");
  ThreadsMoteur.ThAffichage->AfficheImage();
  EXPECT_TRUE(ana->ApercuPret);
  ASSERT_FALSE(image.pixmap().isNull());
  EXPECT_EQ(image.pixmap().size(), QSize(40, 30));
  EXPECT_EQ(Pixel(image), 0x808080u);
  EXPECT_FALSE(connecte.isHidden());
}

TEST_F(Affichage, PageCameraRecoitLaPictureEtLaVignette) {
  Affiche(true);
  const std::string chemin = ::testing::TempDir() + "vignette_apercu.bmp";
  // A file left by an earlier run would make the final check pass without anything being written.
  QFile::remove(QString::fromStdString(chemin));
  page.CheminVignette = &chemin;
  demande = true;
  EnregistrePageApercu(TTypePageApercu::Camera, page);

  // Both pictures are ready, but the camera page must show the red live one, not the green motion
  // view.
  Publie(Bmp(4, 2, 255, 0, 0), Bmp(2, 2, 0, 255, 0));
  ThreadsMoteur.ThAffichage->AfficheImage();
  EXPECT_FALSE(ana->ApercuPret);
  EXPECT_FALSE(ana->VueMouvementPrete);
  ASSERT_FALSE(image.pixmap().isNull());
  EXPECT_EQ(image.pixmap().size(), QSize(4, 2));
  EXPECT_EQ(Pixel(image), 0xFF0000u);
  EXPECT_TRUE(connecte.isHidden());
  // The speed is 0 on this first measure; it is followed by language label 77.
  EXPECT_EQ(vitesse.text(), "  0 L77");
  EXPECT_EQ(ThreadsMoteur.ThAffichage->HeureDerniereImage, 1000);
  // Thumbnail taken on request.
  ASSERT_FALSE(vignette.pixmap().isNull());
  // The thumbnail is scaled to its own label, 8 x 6, unlike the main picture, which keeps its 4 x
  // 2 pixels. The request flag is cleared, so one request gives one thumbnail.
  EXPECT_EQ(vignette.pixmap().size(), QSize(8, 6));
  EXPECT_EQ(Pixel(vignette), 0xFF0000u);
  EXPECT_FALSE(demande);
  EXPECT_TRUE(modifiee);
  EXPECT_EQ(majs, 1);
  QImage lu(QString::fromStdString(chemin));
  EXPECT_EQ(lu.size(), QSize(8, 6));
}

// The tracking page has a label for each picture, whereas the object page has a single one and its
// radio buttons choose which picture goes there.
TEST_F(Affichage, PagesDeDetection) {
  Affiche(true);
  PagesOuvertes.Entree<TFormCamera>().Ouverte = 0;
  QLabel suivi, vue, objet;
  QRadioButton normale, montrer;
  TPageApercu tracking;
  tracking.Image = &suivi;
  tracking.ImageFeedback = &vue;
  EnregistrePageApercu(TTypePageApercu::Tracking, tracking);
  PagesOuvertes.Entree<TFormTracking>().Ouverte = 1;

  Publie("", Bmp(2, 2, 0, 255, 0));
  ThreadsMoteur.ThAffichage->AfficheImage();
  EXPECT_EQ(Pixel(vue), 0x00FF00u);
  EXPECT_TRUE(suivi.pixmap().isNull());
  Publie(Bmp(4, 2, 255, 0, 0), "");
  ThreadsMoteur.ThAffichage->AfficheImage();
  EXPECT_EQ(Pixel(suivi), 0xFF0000u);

  // Object page showing the motion view: a new live picture alone changes nothing.
  PagesOuvertes.Entree<TFormTracking>().Ouverte = 0;
  TPageApercu pageObjet;
  pageObjet.Image = &objet;
  pageObjet.rbVisuNormale = &normale;
  pageObjet.rbVisuMontrer = &montrer;
  montrer.setChecked(true);
  EnregistrePageApercu(TTypePageApercu::Objet, pageObjet);
  PagesOuvertes.Entree<TFormObjet>().Ouverte = 1;
  Publie(Bmp(4, 2, 255, 0, 0), "");
  ThreadsMoteur.ThAffichage->AfficheImage();
  EXPECT_TRUE(objet.pixmap().isNull());
  // Both pictures are published: blue in the label shows that the motion view was chosen over the
  // red live picture.
  Publie(Bmp(4, 2, 255, 0, 0), Bmp(2, 2, 0, 0, 255));
  ThreadsMoteur.ThAffichage->AfficheImage();
  EXPECT_EQ(Pixel(objet), 0x0000FFu);
}

TEST_F(Affichage, UnePictureAbsenteDepuis5SecondesMontreLeMessage66) {
  Affiche(true);
  PagesOuvertes.Entree<TFormCamera>().Ouverte = 0;
  QLabel suivi;
  TPageApercu tracking;
  tracking.Image = &suivi;
  suivi.resize(20, 10);
  EnregistrePageApercu(TTypePageApercu::Tracking, tracking);
  PagesOuvertes.Entree<TFormTracking>().Ouverte = 1;
  // The clock stands at 1000, so the last picture is 6 seconds old. The motion view published next
  // does not count as a live picture, and the message still appears.
  ThreadsMoteur.ThAffichage->HeureDerniereImage = 994;
  Publie("", Bmp(2, 2, 0, 255, 0));
  ThreadsMoteur.ThAffichage->AfficheImage();
  EXPECT_EQ(suivi.pixmap().size(), QSize(20, 10));  // the message picture
  EXPECT_EQ(Pixel(suivi), 0x808080u);
  // Clock set back: 100 seconds.
  ThreadsMoteur.ThAffichage->HeureDerniereImage = 2000;
  EXPECT_EQ(ThreadsMoteur.ThAffichage->DureeConnexion(), 100);
}

// A camera that stops sending: its last picture does not stay on the camera page as if it
// were live. After the time-out the page shows the message picture, and a stopped
// acquisition the grey one, though no new picture came.
TEST_F(Affichage, UneCameraMuetteNeLaissePasSaDernierePicture) {
  Affiche(true);
  // Makes a message picture 20 x 10, which cannot be mistaken for the 4 x 2 camera picture.
  image.resize(20, 10);
  EnregistrePageApercu(TTypePageApercu::Camera, page);
  Publie(Bmp(4, 2, 255, 0, 0), "");
  ThreadsMoteur.ThAffichage->AfficheImage();
  ASSERT_EQ(Pixel(image), 0xFF0000u);
  ThreadsMoteur.ThAffichage
      ->AfficheImage();  // no new picture within the time-out: the picture stays
  EXPECT_EQ(Pixel(image), 0xFF0000u);

  ThreadsMoteur.ThAffichage->HeureDerniereImage = 994;  // six seconds without a picture
  ThreadsMoteur.ThAffichage->AfficheImage();
  EXPECT_EQ(image.pixmap().size(), QSize(20, 10));
  EXPECT_EQ(Pixel(image), 0x808080u);

  Publie(Bmp(4, 2, 255, 0, 0), "");  // the next picture replaces the message
  ThreadsMoteur.ThAffichage->AfficheImage();
  EXPECT_EQ(Pixel(image), 0xFF0000u);
  // The picture just drawn is recent, so the time-out plays no part here: the stopped acquisition
  // alone turns the page grey.
  acq->Arrete = 1;
  ThreadsMoteur.ThAffichage->AfficheImage();
  EXPECT_EQ(Pixel(image), 0x808080u);
}

// The program's reachability check: a real echo to the loopback address sets the reply
// state through the window's reply handler; an unattended run sends to no other address.
TEST(PingApercu, LEchoDuBouclageEtLeGestionnaireDeReponse) {
  // State 1 is neither outcome of the reply handler, which sets 3 for no reply and 2 for a reply.
  // Finding 1 afterwards therefore means that no reply was handled.
  Dossiers.EtatPing = 1;
  PingDeviceEchoReply(0);
  EXPECT_EQ(Dossiers.EtatPing, 3);
  PingDeviceEchoReply(1);
  EXPECT_EQ(Dossiers.EtatPing, 2);
  Dossiers.EtatPing = 1;
  EXPECT_TRUE(PingIcmpApercu("127.0.0.1", 10000));
  EXPECT_TRUE(Dossiers.EtatPing == 2 || Dossiers.EtatPing == 1)
      << Dossiers.EtatPing;  // 1: no ICMP socket here
  Dossiers.EtatPing = 1;
  EXPECT_TRUE(PingIcmpApercu("192.168.1.30", 10000));  // not sent: counts as answering
  EXPECT_EQ(Dossiers.EtatPing, 1);
}

TEST_F(Affichage, ImagesParSeconde) {
  struct Pas {
    std::int64_t ms;
    std::int32_t compteur;
    std::int32_t attendu;
  };
  // The non-zero rates equal the counter divided by 3, truncated: 40 gives 13, 70 gives 23, 5
  // gives 1. The first call gives 0, as does the one half a second later. In the last step the
  // counter has dropped, as it does after a reconnection, and the rate must not turn negative.
  const Pas pas[] = {{1000, 10, 0}, {1500, 15, 0}, {2000, 40, 13}, {3000, 70, 23}, {4000, 5, 1}};
  for (const Pas& p : pas) {
    Millis = p.ms;
    acq->CompteurImages = p.compteur;
    EXPECT_EQ(ThreadsMoteur.ThAffichage->ImagesParSeconde(), p.attendu) << p.ms;
  }
}

TEST_F(Affichage, LeFilDessineDansLeFilPrincipal) {
  // The fixture's display object is replaced by one that runs by itself. This test does not call
  // AfficheImage, so whatever gets drawn comes from that thread's work.
  delete ThreadsMoteur.ThAffichage;
  ThreadsMoteur.ThAffichage = plat::NewThread<TH_AffichageReglage>(false, 1);
  Affiche(true);
  image.setPixmap(QPixmap(4, 4));  // a picture to take the thumbnail from
  demande = true;
  EnregistrePageApercu(TTypePageApercu::Camera, page);
  Publie(Bmp(4, 2, 255, 0, 0), "");

  // Drawing is handed to the main thread, which has to process events for it to happen; without
  // this loop nothing would be drawn.
  QEventLoop boucle;
  QTimer sonde, limite;
  QObject::connect(&sonde, &QTimer::timeout, [&] {
    if (!ana->ApercuPret && majs > 0) boucle.quit();
  });
  QObject::connect(&limite, &QTimer::timeout, &boucle, &QEventLoop::quit);
  sonde.start(1);
  limite.setSingleShot(true);
  // Upper limit of 2 seconds: if nothing is drawn the loop ends anyway, and the checks below fail
  // instead of the test hanging.
  limite.start(2000);
  boucle.exec();
  // Deleted before the checks so that the counters no longer change, and set to null because
  // TearDown deletes the same pointer.
  delete ThreadsMoteur.ThAffichage;
  ThreadsMoteur.ThAffichage = nullptr;
  EXPECT_EQ(majs, 1);
  EXPECT_EQ(fil, std::this_thread::get_id());
  EXPECT_EQ(Pixel(image), 0xFF0000u);
}

}  // namespace
