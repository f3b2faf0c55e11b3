// The keypad windows and the keypad playback threads: the placement file, the event files and
// the messages that announce them, and the replay of a minute's keypad file in step with the
// playback cursor (remote through the simulated recorder, or from this machine's disk).
#include <gtest/gtest.h>

#include <QLabel>
#include <QRegularExpression>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/forms/memo.h"
#include "platform/text/cp1252.h"
#include "suite/folders.h"
#include "tests/peers/recorder/recorder_peer.h"
#include "tests/viewer/app/app_fixture.h"
#include "tests/viewer/harnais_threads.h"
#include "viewer/app/alarmes/claviers.h"
#include "viewer/core/channel_set.h"
#include "viewer/core/locks.h"
#include "viewer/core/site_model.h"
#include "viewer/core/window_messages.h"
#include "viewer/playback/query_client.h"
#include "viewer/playback/th_magneto_axc.h"

namespace {

using viewer_app_test::Attend;

std::int64_t HorlogeTest = 1000;
std::int64_t Horloge() {
  return HorlogeTest;
}

bool LectureLocale = true;
EnvironnementLecture Environnement() {
  EnvironnementLecture e;
  e.LectureLocale = LectureLocale;
  return e;
}

std::string Memo(const plat::Memo* m) {
  std::string s;
  for (const std::string& l : m->Lines()) s += l;
  return s;
}

class Claviers : public viewer_app_test::ViewerAppTest {
 protected:
  void SetUp() override {
    ViewerAppTest::SetUp();
    // The file client's copies lie in the current folder.
    dossier_ = std::filesystem::current_path().string();
    std::filesystem::current_path(inst_.Dir());
    EnregistreMessagesFenetre();
    h.Voies().InitialiseVoies();
    ArretGeneral = 0;
    LectureLocale = true;
    HorlogeTest = 1000;
    CopieTexte(h.Lecture().CurseurMagneto.Date, "12-03-2024");
    h.Lecture().CurseurMagneto.Heure = 10;
    h.Lecture().CurseurMagneto.Minute = 15;
    h.Lecture().CurseurMagneto.Seconde = 0;
    ecoute_.Table().Ajoute(IdsMessages.OrvaleKp9WM_MAG_CLAVIER,
                           [this](std::uint32_t, std::int32_t) {
                             evenements_.push_back(inst_.ReadFile("DONNEES/clavier_mag.tmp"));
                             return true;
                           });
  }
  void TearDown() override {
    threads_.clear();
    for (TDClaviers*& f : FenetresClaviers) {
      if (f != nullptr) plat::DestroyForm(f);
    }
    std::filesystem::current_path(dossier_);
    ViewerAppTest::TearDown();
  }

  // Channel v plays the camera whose recordings lie under racine, with these keypads.
  void Joue(int v, const std::vector<std::string>& claviers, const std::string& racine = "") {
    ASSERT_EQ(h.Voies().Verrou(v), 0);
    TVoie& voie = h.Voies()[v];
    voie.BlocAXC.Nb = static_cast<std::int32_t>(claviers.size());
    for (std::size_t i = 0; i < claviers.size(); ++i) CopieTexte(voie.BlocAXC.Acces[i].Libelle, claviers[i]);
    CopieTexte(voie.RacineEnregistrement, racine);
    voie.LectureActive = 1;
    h.Voies().Libere(v);
  }
  void Curseur(int heure, int minute, int seconde) {
    ASSERT_EQ(VerrouGlobal(), 0);
    h.Lecture().CurseurMagneto.Heure = heure;
    h.Lecture().CurseurMagneto.Minute = minute;
    h.Lecture().CurseurMagneto.Seconde = seconde;
    LibereGlobal();
  }
  ThMagnetoAXC& Lance(int v) {
    threads_.push_back(std::unique_ptr<ThMagnetoAXC>(
        plat::NewThread<ThMagnetoAXC>(false, v, h.Voies(), h.Lecture(), h.Sites(), h.Delais(),
                                      Environnement, DelaisMagnetoAXC{0, 1, 20, 1, 10, 5})));
    return *threads_.back();
  }
  // A keypad minute file of the store, on this machine's disk.
  void Minute(const std::string& heureMinute, const std::string& lignes) {
    inst_.WriteFile("VIDEO/12-03-2024/10/12-03-2024-" + heureMinute + ".axc", lignes);
  }
  std::string Racine() const { return inst_.Dir() + "VIDEO"; }
  bool Recus(std::size_t n) {
    return Attend([&] { return evenements_.size() >= n; });
  }

  // The owners the keypad threads and windows are handed: the test's own.
  testing_support::HarnaisThreads h;
  std::string dossier_;
  FenetreMessages ecoute_{"Ecoute"};
  std::vector<std::string> evenements_;
  std::vector<std::unique_ptr<ThMagnetoAXC>> threads_;
};

TEST_F(Claviers, EventFilesNameTheirKeypad) {
  struct Cas {
    const char* contenu;
    bool trouve;
    const char* clavier;
    const char* texte;
  };
  const Cas cas[] = {
      {"CLAVIER;Porte Nord;Badge 42;", true, "Porte Nord", "Badge 42"},
      {"x\r\nCLAVIER;Porte;Code faux;\r\nCLAVIER;Quai;Ouvert;\r\n", true, "Quai", "Ouvert"},
      {"CLAVIER;Porte;Badge;\r\nCLAVIER;Quai", true, "Quai", "Badge"},  // no text: kept
      {"CLAVIER;Un nom bien trop long pour un clavier;Texte;", true, "Un nom bien trop lon",
       "Texte"},
      {"rien", false, "", ""},
  };
  for (const Cas& c : cas) {
    const TEvenementClavier e = LitEvenementClavier(c.contenu);
    EXPECT_EQ(e.Trouve, c.trouve) << c.contenu;
    EXPECT_EQ(e.Clavier, c.clavier) << c.contenu;
    EXPECT_EQ(e.Texte, c.texte) << c.contenu;
  }
}

TEST_F(Claviers, PlacementFileRoundTripsWithHandWrittenBytes) {
  CreeFenetresClaviers(h.Lecture(), nullptr, Horloge);
  ASSERT_NE(FenetresClaviers[32], nullptr);
  TDClaviers& texte = *FenetresClaviers[3];
  TDClaviers& fond = *FenetresClaviers[19];
  EXPECT_EQ(texte.NumeroFenetre, 3);
  EXPECT_EQ(texte.Partenaire(), &fond);
  EXPECT_EQ(fond.Partenaire(), &texte);
  EXPECT_TRUE(texte.isHidden());

  inst_.WriteFile("DONNEES/clavier3.ini", "110\r\n220\r\n130\r\n340\r\n");
  texte.TimerAffichageTimer();
  fond.TimerAffichageTimer();  // the background window reads its text window's file
  for (TDClaviers* f : {&texte, &fond}) {
    EXPECT_EQ(f->pos(), QPoint(110, 220));
    EXPECT_EQ(f->size(), QSize(340, 130));
  }
  // Two lines restore only the position.
  inst_.WriteFile("DONNEES/clavier3.ini", "15\r\n25\r\n");
  texte.TimerAffichageTimer();
  EXPECT_EQ(texte.pos(), QPoint(15, 25));
  EXPECT_EQ(texte.size(), QSize(340, 130));

  // Saving: the text window writes left, top, height, width; its partner takes its place.
  texte.move(40, 60);
  texte.resize(280, 90);
  texte.TimerSauveTimer();
  EXPECT_EQ(inst_.ReadFile("DONNEES/clavier3.ini"), "40\r\n60\r\n90\r\n280\r\n");
  EXPECT_EQ(fond.pos(), QPoint(40, 60));
  EXPECT_EQ(fond.size(), QSize(280, 90));
  std::remove(inst_.Data("clavier3.ini").c_str());
  fond.SauvePositionClavier();
  EXPECT_FALSE(inst_.Exists("DONNEES/clavier3.ini"));

  // Closing only hides the pair.
  texte.show();
  fond.show();
  texte.Close();
  EXPECT_TRUE(texte.isHidden());
  EXPECT_TRUE(fond.isHidden());
  EXPECT_NE(FenetresClaviers[3], nullptr);
}

TEST_F(Claviers, TheWindowOfTheKeypadShowsTheLiveEvent) {
  CreeFenetresClaviers(h.Lecture(), nullptr, Horloge);
  TDClaviers& porte = *FenetresClaviers[1];
  CopieTexte(porte.NomClavier, "Porte");
  porte.show();
  HorlogeTest = 2000;

  // Another keypad's event is left for its own window.
  inst_.WriteFile("DONNEES/clavier.tmp", "CLAVIER;Quai;Ouvert;");
  EXPECT_TRUE(porte.ApplicationEvents1Message(IdsMessages.OrvaleKp9WM_NEW_CLAVIER, 0, 0));
  EXPECT_TRUE(inst_.Exists("DONNEES/clavier.tmp"));
  EXPECT_TRUE(porte.Panel1->text().isEmpty());

  inst_.WriteFile("DONNEES/clavier.tmp", "CLAVIER;Porte;Badge 42;");
  HorlogeTest = 2019;  // within 20 ms of the last message: ignored
  porte.ApplicationEvents1Message(IdsMessages.OrvaleKp9WM_NEW_CLAVIER, 0, 0);
  EXPECT_TRUE(inst_.Exists("DONNEES/clavier.tmp"));
  HorlogeTest = 2020;
  porte.ApplicationEvents1Message(IdsMessages.OrvaleKp9WM_NEW_CLAVIER, 0, 0);
  EXPECT_FALSE(inst_.Exists("DONNEES/clavier.tmp"));
  EXPECT_EQ(Memo(porte.Memo1), "Badge 42");
  const std::string bandeau = plat::text::FromQString(porte.Panel1->text());
  const QRegularExpression forme(
      QString::fromLatin1("^Porte le \\d\\d/\\d\\d/\\d{4} \xE0 \\d\\d:\\d\\d:\\d\\d$"));
  EXPECT_TRUE(forme.match(QString::fromLatin1(bandeau.c_str())).hasMatch()) << bandeau;

  // A hidden window, or a background window, leaves the file.
  inst_.WriteFile("DONNEES/clavier.tmp", "CLAVIER;Porte;Badge 43;");
  porte.hide();
  HorlogeTest = 3000;
  porte.ApplicationEvents1Message(IdsMessages.OrvaleKp9WM_NEW_CLAVIER, 0, 0);
  CopieTexte(FenetresClaviers[17]->NomClavier, "Porte");
  FenetresClaviers[17]->show();
  FenetresClaviers[17]->ApplicationEvents1Message(IdsMessages.OrvaleKp9WM_NEW_CLAVIER, 0, 0);
  EXPECT_TRUE(inst_.Exists("DONNEES/clavier.tmp"));
}

TEST_F(Claviers, PlaybackFollowsTheCursorFromTheSecondTheMinuteBeganAt) {
  Minute("10-15",
         "000000;Porte;A;\r\n"
         "010500;Porte;B;\r\n"
         "012000;Quai;pas suivi;\r\n"
         "x\r\n"  // too short: skipped
         "030000;Porte;C;\r\n");
  Minute("10-16",
         "000000;Porte;avant;\r\n"
         "029999;Porte;avant aussi;\r\n"
         "030000;Porte;D;\r\n"
         "045000;Porte;E;\r\n");
  Joue(2, {"Porte"}, Racine());
  Lance(2);
  // Second 0 of the minute: the event at 000000 at once, the next when its time has come.
  ASSERT_TRUE(Recus(1));
  EXPECT_EQ(evenements_[0], "CLAVIER;Porte;A;");
  Attend([] { return false; }, 200);
  EXPECT_EQ(evenements_.size(), 1u);
  Curseur(10, 15, 11);
  ASSERT_TRUE(Recus(2));
  EXPECT_EQ(evenements_[1], "CLAVIER;Porte;B;");
  Curseur(10, 15, 30);
  ASSERT_TRUE(Recus(3));
  EXPECT_EQ(evenements_[2], "CLAVIER;Porte;C;");

  // The next minute, entered at its second 30: the events before 30,000 ms are passed over.
  Curseur(10, 16, 30);
  ASSERT_TRUE(Recus(4));
  EXPECT_EQ(evenements_[3], "CLAVIER;Porte;D;");
  Curseur(10, 16, 45);
  ASSERT_TRUE(Recus(5));
  EXPECT_EQ(evenements_[4], "CLAVIER;Porte;E;");
  Attend([] { return false; }, 200);
  EXPECT_EQ(evenements_.size(), 5u);
}

TEST_F(Claviers, AKeypadOnTwoTilesIsReplayedByTheLowerOne) {
  Minute("10-15", "000000;Porte;A;\r\n000000;Quai;B;\r\n");
  Joue(2, {"Porte"}, Racine());
  Joue(5, {"Porte", "Quai"}, Racine());
  // Both threads write the one event file the message points at: the second starts once the
  // first one's event was read, so that each message is read with its own file.
  ThMagnetoAXC& deux = Lance(2);
  ASSERT_TRUE(Recus(1));
  ThMagnetoAXC& cinq = Lance(5);
  ASSERT_TRUE(Recus(2));
  Attend([] { return false; }, 200);
  std::sort(evenements_.begin(), evenements_.end());
  EXPECT_EQ(evenements_, (std::vector<std::string>{"CLAVIER;Porte;A;", "CLAVIER;Quai;B;"}));
  EXPECT_EQ(deux.NbClaviersSuivis(), 1);
  ASSERT_EQ(cinq.NbClaviersSuivis(), 1);
  EXPECT_EQ(cinq.ClavierSuivi(0), "Quai");
}

TEST_F(Claviers, EachStepLetsOneMoreEventThroughWhilePaused) {
  // Every event is due at once, but playback is paused.
  Minute("10-15", "000000;Porte;A;\r\n000000;Porte;B;\r\n000000;Porte;C;\r\n");
  Joue(0, {"Porte"}, Racine());
  h.Voies()[0].LecturePause = 1;
  Lance(0);
  Attend([] { return false; }, 200);
  EXPECT_TRUE(evenements_.empty());
  for (std::size_t n = 1; n <= 2; ++n) {
    ASSERT_EQ(h.Voies().Verrou(0), 0);
    h.Voies()[0].TicketSuivant = 1;
    h.Voies().Libere(0);
    ASSERT_TRUE(Recus(n));
    ASSERT_TRUE(Attend([this] { return h.Voies()[0].TicketSuivant == 0; }));
    EXPECT_EQ(h.Voies()[0].LecturePause, 1);
    Attend([] { return false; }, 150);
    EXPECT_EQ(evenements_.size(), n);
  }
  EXPECT_EQ(evenements_[1], "CLAVIER;Porte;B;");
}

// The keypad file fetched from the recorder, and the window of the keypad showing the event
// under the cursor's time.
TEST_F(Claviers, TheKeypadWindowShowsTheRecordedEventAtTheCursor) {
  peers::RecorderPeer enregistreur;
  const std::string chemin = "D:\\VIDEO\\Entree\\12-03-2024\\10\\12-03-2024-10-15.axc";
  enregistreur.SetFile(chemin, "031000;Porte;Badge 42;\r\n");
  LectureLocale = false;
  CreeFenetresClaviers(h.Lecture(), nullptr, Horloge);
  TDClaviers& porte = *FenetresClaviers[1];
  CopieTexte(porte.NomClavier, "Porte");
  porte.AspectLecture();
  porte.show();
  ecoute_.Table().Retire(IdsMessages.OrvaleKp9WM_MAG_CLAVIER);
  Joue(4, {"Porte"}, "D:\\VIDEO\\Entree");
  CopieTexte(h.Voies()[4].Hote, "127.0.0.1");
  h.Voies()[4].Port = enregistreur.Port();
  Curseur(10, 15, 31);
  HorlogeTest = 5000;  // long after the window was made
  Lance(4);
  ASSERT_TRUE(Attend([&] { return !Memo(porte.Memo2).empty(); }));
  EXPECT_EQ(Memo(porte.Memo2), "Badge 42");
  EXPECT_EQ(plat::text::FromQString(porte.Panel2->text()), "Porte le 12-03-2024 \xE0 10:15:31");
  EXPECT_TRUE(porte.Panel1->isHidden());
  EXPECT_FALSE(inst_.Exists("DONNEES/clavier_mag.tmp"));
  const auto demandes = enregistreur.Requests();
  EXPECT_NE(std::find(demandes.begin(), demandes.end(), "MAGNETO;FICHIER;" + chemin + ";"),
            demandes.end());
}

}  // namespace
