// The main window's display timer and statistics list: the reconnection of every live
// channel after one decoder asked for a restart, the expiry of alarm marks (map points and
// zone-mode titles), and the display and recording rates of the bottom list.
#include <gtest/gtest.h>

#include <QListWidget>
#include <string>
#include <utility>
#include <vector>

#include "platform/text/cp1252.h"
#include "suite/controls/panel.h"
#include "tests/viewer/app/events_fixture.h"
#include "viewer/app/alarmes/statistiques.h"
#include "viewer/app/demarrage/timer_affichage.h"
#include "viewer/core/channel_set.h"

namespace {

using viewer_app_test::Composant;
using viewer_app_test::ComposantTuile;
using viewer_events_test::FenetreEvenementsTest;

class TimerAffichageTest : public FenetreEvenementsTest {
 protected:
  void SetUp() override {
    FenetreEvenementsTest::SetUp();
    DelaisViewer.DelaisTimerAffichage.CoupureRelance = 30;
    DelaisViewer.DelaisTimerAffichage.RetourRelance = 30;
    Mosaique(4);
    Etat.ModeLive = 1;
    for (int t = 0; t < 4; ++t) Lie(t, 101 + t, ("Cam" + std::to_string(t)).c_str());
  }
  void TearDown() override {
    ModeleSites.ModeZones = 0;
    Etat.PleinEcran = 0;
    Tuiles.PlanCourant = -1;
    ModeleSites.NbPlansVisu = 0;
    FenetreEvenementsTest::TearDown();
  }
  static std::vector<int> Actifs() {
    std::vector<int> r;
    for (int v = 0; v < 6; ++v) r.push_back(JeuVoies[v].DirectActif);
    return r;
  }
  std::vector<std::string> Lignes() const {
    std::vector<std::string> r;
    const auto* liste = Composant<QListWidget>(*fenetre_, "ListeEtats");
    for (int i = 0; i < liste->count(); ++i)
      r.push_back(plat::text::FromQString(liste->item(i)->text()));
    return r;
  }
};

TEST_F(TimerAffichageTest, ADecoderRestartMakesEveryLiveChannelReconnect) {
  // Three live channels of four (tile 1 idle) and one channel of another screen live too.
  for (int v : {0, 2, 3, 5}) JeuVoies[v].DirectActif = 1;
  JeuVoies[2].RelanceDecodeur = 1;

  // Outside live mode the request waits: playback channels are not reconnected.
  Etat.ModeLive = 0;
  EXPECT_FALSE(RelanceVoiesApresErreur(JeuVoies, ModeleSites, DelaisViewer));
  EXPECT_EQ(JeuVoies[2].RelanceDecodeur, 1);
  Etat.ModeLive = 1;

  TimerAffichageTick(*fenetre_);
  EXPECT_TRUE(RelanceEnCours());
  EXPECT_EQ(JeuVoies[2].RelanceDecodeur, 0);
  EXPECT_EQ(Actifs(), (std::vector<int>{0, 0, 0, 0, 0, 0}));
  // A second request while one runs starts nothing new.
  JeuVoies[0].RelanceDecodeur = 1;
  EXPECT_FALSE(RelanceVoiesApresErreur(JeuVoies, ModeleSites, DelaisViewer));
  JeuVoies[0].RelanceDecodeur = 0;

  // Back after the pause: the channels that were live, and only those; set once more later
  // (a channel dropped meanwhile by its own thread comes back too).
  ASSERT_TRUE(viewer_app_test::Attend([] { return JeuVoies[0].DirectActif == 1; }));
  EXPECT_EQ(Actifs(), (std::vector<int>{1, 0, 1, 1, 0, 1}));
  JeuVoies[3].DirectActif = 0;
  ASSERT_TRUE(viewer_app_test::Attend([] { return !RelanceEnCours(); }));
  EXPECT_EQ(Actifs(), (std::vector<int>{1, 0, 1, 1, 0, 1}));
  // Nothing asked: the tick leaves the channels alone.
  TimerAffichageTick(*fenetre_);
  EXPECT_FALSE(RelanceEnCours());
}

TEST_F(TimerAffichageTest, AlarmMarksOfMapPointsAndZoneTitlesLastFiveSeconds) {
  const std::int64_t maintenant = viewer_events_test::Horloge;
  // A map in tile 0: point 0 alarmed 6 s ago and drawn alarmed, point 1 alarmed 3 s ago and
  // not drawn yet, point 2 quiet and drawn quiet.
  JeuVoies[0].TuilePlan = 1;
  Tuiles.PlanCourant = 0;
  ModeleSites.NbPlansVisu = 1;
  TPlanVisu& plan = ModeleSites.Plans[0];
  plan = TPlanVisu{};
  plan.NbCameras = 3;
  plan.AlarmesCameras[0] = 1;
  plan.AlarmesAffichees[0] = 1;
  plan.AlarmesCameras[1] = 1;
  JeuVoies[0].HeureMouvement = static_cast<std::int32_t>(maintenant - 6);
  JeuVoies[1].HeureMouvement = static_cast<std::int32_t>(maintenant - 3);
  std::vector<std::pair<int, bool>> dessins;
  modules_.DessinePointPlan = [&](int k, bool alarme) {
    dessins.emplace_back(k, alarme);
  };
  // Zone mode: tile 2's motion mark is 6 s old, tile 3's 3 s.
  ModeleSites.ModeZones = 1;
  constexpr TColor kRouge = 0x0000FF;
  LookCommun.LookCouleurTitre = 0x404040;
  for (int t : {2, 3}) {
    JeuVoies[t].CompteurMouvement = 4;
    JeuVoies[t].HeureMouvement = static_cast<std::int32_t>(maintenant - (t == 2 ? 6 : 3));
    CouleurFond(ComposantTuile<QLabel>(*fenetre_, "Titre", t), kRouge);
  }

  TimerAffichageTick(*fenetre_);
  EXPECT_EQ(dessins, (std::vector<std::pair<int, bool>>{{0, false}, {1, true}}));
  EXPECT_EQ(plan.AlarmesCameras[0], 0);
  EXPECT_EQ(plan.AlarmesCameras[1], 1);
  EXPECT_EQ(JeuVoies[2].CompteurMouvement, 0);
  EXPECT_EQ(CouleurTitre(2), LookCommun.LookCouleurTitre);
  EXPECT_EQ(JeuVoies[3].CompteurMouvement, 4);
  EXPECT_EQ(CouleurTitre(3), kRouge);
  // Drawn once: the next tick has nothing to redraw.
  dessins.clear();
  TimerAffichageTick(*fenetre_);
  EXPECT_TRUE(dessins.empty());
}

TEST_F(TimerAffichageTest, DisplayAndRecordingRatesInTheStatisticsList) {
  BoutonAffichageClick(*fenetre_);
  EXPECT_EQ(EtatStatistiques.StatistiquesVisibles, 1);
  EXPECT_EQ(EtatStatistiques.StatistiquesAffichage, 1);
  EXPECT_TRUE(Composant<QListWidget>(*fenetre_, "ListeAlarmes")->isHidden());
  EXPECT_FALSE(Composant<QListWidget>(*fenetre_, "ListeEtats")->isHidden());
  // 250 pictures in 10 s; 7 in 0.3 s rounds to 23; a tile whose measure starts now (or
  // later) is left out, as is one without a camera.
  const std::int32_t maintenant = HorlogeProcessusMs();
  JeuVoies[0].DebutMesure = maintenant - 10'000;
  JeuVoies[0].NbImagesMesure = 250;
  JeuVoies[1].DebutMesure = maintenant - 300;
  JeuVoies[1].NbImagesMesure = 7;
  JeuVoies[2].DebutMesure = maintenant + 60'000;
  JeuVoies[2].NbImagesMesure = 40;
  JeuVoies[3].NomCamera[0] = '\0';
  JeuVoies[3].DebutMesure = maintenant - 1000;
  AfficheStatistiques(*fenetre_);
  const std::vector<std::string> lignes = Lignes();
  ASSERT_EQ(lignes.size(), 4u);
  EXPECT_EQ(lignes[0], "Cam0 : 25 img/s");
  // 7000 + 500 over at least 300 ms: 25 at most, less when the clock moved on meanwhile.
  EXPECT_EQ(lignes[1].rfind("Cam1 : ", 0), 0u);
  EXPECT_EQ(lignes[2], "");
  EXPECT_EQ(lignes[3], "TOTAL : " + std::to_string(25 + JeuVoies[1].ImagesParSeconde) + " img/s");
  EXPECT_EQ(JeuVoies[0].ImagesParSeconde, 25);

  // The full-window mosaic leaves the list as it is.
  Etat.PleinEcran = 1;
  JeuVoies[0].NbImagesMesure = 500;
  AfficheStatistiques(*fenetre_);
  EXPECT_EQ(Lignes(), lignes);
  Etat.PleinEcran = 0;

  // Recording rates, in table order, the cameras that record only; the selection is kept.
  ModeleSites.NbCamerasSites = 3;
  const std::pair<const char*, std::int32_t> cameras[] = {{"Hall", 12}, {"Cour", 0}, {"Rampe", 5}};
  for (int i = 0; i < 3; ++i) {
    CopieTexte(ModeleSites.CamerasSites[i].Nom, cameras[i].first);
    ModeleSites.CamerasSites[i].CadenceEnregistrement = cameras[i].second;
  }
  BoutonEtatCamClick(*fenetre_);
  EXPECT_EQ(EtatStatistiques.StatistiquesAffichage, 0);
  Composant<QListWidget>(*fenetre_, "ListeEtats")->setCurrentRow(1);
  AfficheStatistiques(*fenetre_);
  EXPECT_EQ(Lignes(), (std::vector<std::string>{"Hall : enreg 12 img/s", "Rampe : enreg 5 img/s",
                                                "", "TOTAL : 17 img/s"}));
  EXPECT_EQ(Composant<QListWidget>(*fenetre_, "ListeEtats")->currentRow(), 1);
}

}  // namespace
