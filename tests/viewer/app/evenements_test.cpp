// The main window's message dispatcher: camera events, the alarm list and tile indicators, the
// drop rules of the event table, the alarm actions and the stop messages.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QTimer>
#include <string>
#include <vector>

#include "platform/forms/memo.h"
#include "platform/text/cp1252.h"
#include "suite/controls/qs_bouton.h"
#include "tests/viewer/app/events_fixture.h"
#include "viewer/app/alarmes/consigne.h"
#include "viewer/app/session/viewer_modes.h"
#include "viewer/core/alarmes_zones.h"
#include "viewer/core/channel_set.h"

namespace {

using viewer_app_test::Attend;
using viewer_events_test::Horloge;
using Lignes = std::vector<std::string>;
using viewer_app_test::Composant;
using viewer_app_test::ComposantTuile;

constexpr std::uint32_t kEtat = 1u << 16;  // the high word of an event's data: "on"

class Evenements : public viewer_events_test::FenetreEvenementsTest {};

TEST_F(Evenements, AlarmListAndTileIndicatorsFollowTheEvents) {
  Mosaique(2);
  Lie(0, 101, "Entree");
  Lie(1, 102, "Parking");
  Lie(2, 103, "Quai");
  Lie(3, 104, "Hall");
  inst_.WriteFile("DONNEES/visu103.tmp", "1;40;50;352;288;");

  EXPECT_TRUE(Evenement(0, static_cast<std::int32_t>(101 | kEtat)));  // fault
  ++Horloge;
  EXPECT_TRUE(Evenement(1, 101));  // motion on the faulty camera
  EXPECT_TRUE(Evenement(1, 102));
  EXPECT_TRUE(Evenement(2, 103));                                     // suspicious object
  EXPECT_TRUE(Evenement(8, static_cast<std::int32_t>(104 | kEtat)));  // outside alarm

  EXPECT_EQ(ListeAlarmes(), (Lignes{"Cam\xE9ra Entree : en d\xE9"
                                    "faut",
                                    "Cam\xE9ra Parking : mouvements d\xE9tect\xE9s",
                                    "Cam\xE9ra Quai : objet suspect d\xE9tect\xE9",
                                    "Cam\xE9ra Hall : alarme ext\xE9rieure"}));
  // A faulty camera shows no alarm icon; motion and outside alarms the red one, objects the
  // lesser one; every alarmed title bar takes the alarm colour.
  EXPECT_TRUE(ComposantTuile<QLabel>(*fenetre_, "Alarme", 0)->isHidden());
  EXPECT_TRUE(ComposantTuile<QLabel>(*fenetre_, "NoAlarme", 0)->isHidden());
  EXPECT_EQ(CouleurTitre(0), LookCommun.LookCouleurTitre);
  EXPECT_FALSE(ComposantTuile<QLabel>(*fenetre_, "Alarme", 1)->isHidden());
  EXPECT_TRUE(ComposantTuile<QLabel>(*fenetre_, "NoAlarme", 1)->isHidden());
  EXPECT_EQ(CouleurTitre(1), LookViewer.LookCouleurAlarme);
  EXPECT_TRUE(ComposantTuile<QLabel>(*fenetre_, "Alarme", 2)->isHidden());
  EXPECT_FALSE(ComposantTuile<QLabel>(*fenetre_, "NoAlarme", 2)->isHidden());
  EXPECT_EQ(CouleurTitre(2), LookViewer.LookCouleurAlarme);
  EXPECT_FALSE(ComposantTuile<QLabel>(*fenetre_, "Alarme", 3)->isHidden());
  EXPECT_EQ(JeuVoies[2].ObjetX[0], 40);
  EXPECT_EQ(JeuVoies[2].ObjetLargeurRef, 352);
  EXPECT_EQ(JeuVoies[2].ObjetHauteurRef, 288);

  // The fault ends: the motion that came meanwhile shows.
  ++Horloge;
  EXPECT_TRUE(Evenement(0, 101));
  EXPECT_EQ(ListeAlarmes().front(), "Cam\xE9ra Entree : mouvements d\xE9tect\xE9s");
  EXPECT_FALSE(ComposantTuile<QLabel>(*fenetre_, "Alarme", 0)->isHidden());

  // The marks expire (the display thread clears them): the list and the icons follow.
  for (int t = 0; t < 4; ++t) {
    JeuVoies[t].CompteurMouvement = JeuVoies[t].CompteurObjet = 0;
    JeuVoies[t].AlarmeExterne = 0;
  }
  MajListeAlarmes(*fenetre_);
  EXPECT_TRUE(ListeAlarmes().empty());
  for (int t = 0; t < 4; ++t) {
    EXPECT_TRUE(ComposantTuile<QLabel>(*fenetre_, "Alarme", t)->isHidden()) << t;
    EXPECT_TRUE(ComposantTuile<QLabel>(*fenetre_, "NoAlarme", t)->isHidden()) << t;
    EXPECT_EQ(CouleurTitre(t), LookCommun.LookCouleurTitre) << t;
  }
}

TEST_F(Evenements, DropRulesOfTheEventTable) {
  Mosaique(2);
  Lie(0, 101, "Entree");
  Lie(1, 102, "Parking");
  // Suspicious objects: a second one within the same second is dropped, whatever camera.
  Horloge = 5000;
  Evenement(2, 101);
  Evenement(2, 102);
  EXPECT_EQ(JeuVoies[0].HeureObjet, 5000);
  EXPECT_EQ(JeuVoies[1].HeureObjet, 0);
  Horloge = 5001;
  Evenement(2, 102);
  EXPECT_EQ(JeuVoies[1].HeureObjet, 5001);
  // Faults and motion are never dropped.
  Evenement(0, static_cast<std::int32_t>(101 | kEtat));
  Evenement(0, static_cast<std::int32_t>(102 | kEtat));
  EXPECT_EQ(JeuVoies[0].Defaut, 1);
  EXPECT_EQ(JeuVoies[1].Defaut, 1);
  // The two directions of the wrong way keep stamps of their own.
  Evenement(3, 101);
  Evenement(4, 102);
  Evenement(3, 102);
  EXPECT_EQ(JeuVoies[0].CompteurSensInterdit, 1);
  EXPECT_EQ(JeuVoies[1].CompteurSensInterdit, 0);  // code 4 takes no time and its 3 was dropped
  // Types 5, 6 and 16 and above carry nothing for the viewer.
  const Lignes avant = ListeAlarmes();
  for (std::uint32_t code : {5u, 6u, 16u, 999u}) EXPECT_TRUE(Evenement(code, 101));
  EXPECT_EQ(ListeAlarmes(), avant);

  // The camera pop-up: once within 6 s.
  TCameraSite* a = ModeleSites.NouvelleCameraSite();
  a->IdCamera = 201;
  CopieTexte(a->Nom, "Quai");
  TCameraSite* b = ModeleSites.NouvelleCameraSite();
  b->IdCamera = 202;
  CopieTexte(b->Nom, "Hall");
  Horloge = 6000;
  Evenement(10, 201);
  EXPECT_EQ(Tuiles.CodeMosaique, 5);
  EXPECT_STREQ(JeuVoies[0].NomCamera, "Quai");
  EXPECT_TRUE(Composant<QCheckBox>(*fenetre_, "FlagAutoRemplissage")->isChecked());  // given back
  Horloge = 6005;
  Evenement(10, 202);
  EXPECT_STREQ(JeuVoies[0].NomCamera, "Quai");
  Horloge = 6006;
  Evenement(10, 202);
  EXPECT_STREQ(JeuVoies[0].NomCamera, "Hall");
  EXPECT_EQ(JeuVoies[0].IdCamera, 202);

  // In ZONES mode the dispatcher's events are not the viewer's.
  ModeleSites.ModeZones = 1;
  Horloge = 7000;
  EXPECT_TRUE(Evenement(0, static_cast<std::int32_t>(202 | kEtat)));
  EXPECT_EQ(JeuVoies[0].Defaut, 0);
}

TEST_F(Evenements, MultiSiteCodesNameTheSite) {
  ModeleSites.ModeMulti = 1;
  ModeleSites.NbSites = 2;
  CopieTexte(ModeleSites.AdressesSites[0], "10.0.0.1");
  CopieTexte(ModeleSites.AdressesSites[1], "10.0.0.2");
  Mosaique(2);
  Lie(0, 5, "Nord", "10.0.0.1");
  Lie(1, 5, "Sud", "10.0.0.2");
  Evenement(1005, 5);  // site 0, type 5: nothing
  Evenement(1004, 5);  // type 4 has no site form
  Evenement(3001, 5);  // site 2 is not in the list
  EXPECT_TRUE(ListeAlarmes().empty());
  Evenement(2003, 5);  // wrong way on site 1
  EXPECT_EQ(JeuVoies[0].CompteurSensInterdit, 0);
  EXPECT_EQ(JeuVoies[1].CompteurSensInterdit, 1);
  Evenement(1001, 5);  // motion on site 0
  EXPECT_EQ(JeuVoies[0].CompteurMouvement, 1);
  EXPECT_EQ(JeuVoies[1].CompteurMouvement, 0);
  EXPECT_EQ(ListeAlarmes(), (Lignes{"Cam\xE9ra Nord : mouvements d\xE9tect\xE9s",
                                    "Cam\xE9ra Sud : sens interdit d\xE9tect\xE9"}));
  // A code below 1000 is the single recorder's: its site address "" matches no channel here.
  Horloge += 1;
  Evenement(1, 5);
  EXPECT_EQ(JeuVoies[1].CompteurMouvement, 0);
}

TEST_F(Evenements, ZoneDatagramsMarkTheirTile) {
  ModeleSites.ModeZones = 1;
  Mosaique(2);
  Lie(0, 12, "Quai", "10.0.0.5");
  Lie(1, 12, "Quai", "10.0.0.6");
  UDPAlDataAvailable(JeuVoies, ModeleSites, "MVT;12;", "10.0.0.5", ModulesAlarmesZonesViewer());
  EXPECT_FALSE(ComposantTuile<QLabel>(*fenetre_, "NoAlarme", 0)->isHidden());
  EXPECT_EQ(CouleurTitre(0), LookViewer.LookCouleurAlarme);
  // Another recorder's camera of that id.
  EXPECT_TRUE(ComposantTuile<QLabel>(*fenetre_, "NoAlarme", 1)->isHidden());
}

TEST_F(Evenements, PointsOfTheDispatchersVisuFile) {
  struct Cas {
    const char* texte;
    int nb;
    int x0, yDernier;
    int a, b;
  };
  const Cas cas[] = {
      {"2;120;80;130;90;352;288;", 2, 120, 90, 352, 288},
      {"12;1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18;19;20;21;22;23;24;640;480;", 10, 1, 20, 640,
       480},
      {"0;", 0, 0, 0, 0, 0},
      {"2;120;80;130;", 0, 0, 0, 0, 0},  // the text ends before the fields it announces
      {"-3;9;9;", 0, 0, 0, 0, 0},
  };
  Mosaique(2);
  Lie(0, 7, "Quai");
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.texte);
    inst_.WriteFile("DONNEES/visu7.tmp", c.texte);
    JeuVoies[0].ObjetLargeurRef = JeuVoies[0].SensInterditLargeurRef = 0;
    ++Horloge;
    Evenement(2, 7);
    EXPECT_EQ(JeuVoies[0].CompteurObjet, c.nb);
    Evenement(3, 7);
    EXPECT_EQ(JeuVoies[0].CompteurSensInterdit, 1);
    EXPECT_EQ(JeuVoies[0].NbPointsSensInterdit, c.nb);
    if (c.nb > 0) {
      EXPECT_EQ(JeuVoies[0].ObjetX[0], c.x0);
      EXPECT_EQ(JeuVoies[0].SensInterditY[c.nb - 1], c.yDernier);
      EXPECT_EQ(JeuVoies[0].ObjetLargeurRef, c.a);
      EXPECT_EQ(JeuVoies[0].SensInterditHauteurRef, c.b);
    } else {
      EXPECT_EQ(JeuVoies[0].ObjetLargeurRef, 0);
    }
  }
  // No file: no object, and a wrong way without points.
  std::remove(inst_.Data("visu7.tmp").c_str());
  ++Horloge;
  Evenement(2, 7);
  Evenement(3, 7);
  EXPECT_EQ(JeuVoies[0].CompteurObjet, 0);
  EXPECT_EQ(JeuVoies[0].NbPointsSensInterdit, 0);
  EXPECT_EQ(ListeAlarmes(), (Lignes{"Cam\xE9ra Quai : sens interdit d\xE9tect\xE9"}));
}

TEST_F(Evenements, RecordingStatesRatesAndInputStates) {
  Mosaique(2);
  Lie(0, 7, "Quai");
  TCameraSite* c = ModeleSites.NouvelleCameraSite();
  c->IdCamera = 7;
  Composant<QListWidget>(*fenetre_, "ListeAlarmes")->addItem("rien");
  Evenement(7, static_cast<std::int32_t>(7 | kEtat));
  EXPECT_EQ(JeuVoies[0].Enregistrement, 1);
  EXPECT_EQ(c->Enregistrement, 1);
  EXPECT_EQ(ListeAlarmes(), (Lignes{"rien"}));  // the recording state rebuilds no list
  Evenement(7, 7);
  EXPECT_EQ(JeuVoies[0].Enregistrement, 0);
  EXPECT_EQ(c->Enregistrement, 0);

  int statistiques = 0;
  modules_.Evenements.AfficheStatistiques = [&](TLecteurPrincipale&) { ++statistiques; };
  EXPECT_TRUE(Envoie(IdsMessages.OrvaleKp9WM_INFO_ENREG, 7, LParamInfoEnreg(true, 12)));
  EXPECT_EQ(c->CadenceEnregistrement, 12);
  EXPECT_TRUE(Envoie(IdsMessages.OrvaleKp9WM_INFO_ENREG, 7, LParamInfoEnreg(false, 25)));
  EXPECT_TRUE(Envoie(IdsMessages.OrvaleKp9WM_INFO_ENREG, 8, LParamInfoEnreg(true, 25)));
  EXPECT_EQ(c->CadenceEnregistrement, 12);
  EXPECT_EQ(statistiques, 1);

  // Input states: device in wParam's high word, input and state in lParam's two words.
  auto etat = [&](std::uint32_t peripherique, std::uint32_t entree, std::uint32_t valeur) {
    ++Horloge;
    Evenement(13 | (peripherique << 16), static_cast<std::int32_t>(entree | (valeur << 16)));
  };
  etat(3, 1, 1);
  etat(3, 2, 0);
  etat(3, 1, 0);
  ASSERT_EQ(EtatEvenements.NbEtatsEntrees, 2);
  EXPECT_EQ(EtatEvenements.EtatsEntrees[0].IdPeripherique, 3);
  EXPECT_EQ(EtatEvenements.EtatsEntrees[0].Entree, 1);
  EXPECT_EQ(EtatEvenements.EtatsEntrees[0].Etat, 0);
  for (std::uint32_t i = 0; i < 120; ++i) etat(4, i, 1);
  EXPECT_EQ(EtatEvenements.NbEtatsEntrees, kNbMaxEtatsEntrees);  // a full table drops the new pairs
  EXPECT_EQ(EtatEvenements.EtatsEntrees[99].Entree, 97);
}

TEST_F(Evenements, MapPointsOfTheMapShown) {
  Mosaique(2);
  ModeleSites.NbPlansVisu = 1;
  TPlanVisu& plan = ModeleSites.Plans[0];
  plan.NbCameras = 2;
  plan.Cameras[0].IdCamera = 7;
  plan.Cameras[1].IdCamera = 8;
  Tuiles.PlanCourant = 0;
  JeuVoies[0].TuilePlan = 1;
  Lie(1, 7, "Quai");
  Horloge = 100;
  EXPECT_TRUE(Envoie(IdsMessages.OrvaleKp9WM_INFO_ALARME, 8, 1));
  EXPECT_EQ(plan.AlarmesCameras[1], 1);
  Horloge = 101;  // within 2 s of the last one handled: only marked handled
  EXPECT_TRUE(Envoie(IdsMessages.OrvaleKp9WM_INFO_ALARME, 8, 0));
  EXPECT_EQ(plan.AlarmesCameras[1], 1);
  Horloge = 102;
  Envoie(IdsMessages.OrvaleKp9WM_INFO_ALARME, 8, 0);
  EXPECT_EQ(plan.AlarmesCameras[1], 0);
  // Motion of a camera of the map: its point's alarm and, in channel 0, its alarm time.
  Evenement(1, 7);
  EXPECT_EQ(plan.AlarmesCameras[0], 1);
  EXPECT_EQ(JeuVoies[0].HeureMouvement, 102);
  EXPECT_EQ(JeuVoies[1].CompteurMouvement, 1);
  // Without a map tile the map is left alone.
  JeuVoies[0].TuilePlan = 0;
  Horloge = 110;
  Envoie(IdsMessages.OrvaleKp9WM_INFO_ALARME, 7, 0);
  EXPECT_EQ(plan.AlarmesCameras[0], 1);
}

TEST_F(Evenements, AlarmActionsNeedTheRightToShowAlarms) {
  Mosaique(2);
  Lie(0, 7, "Quai");
  inst_.WriteFile("DONNEES/MESSAGES/sirene.wav", "RIFF");
  inst_.WriteFile("al_info.tmp", "sirene.wav");
  ModeleSites.ConnexionAnonyme = 0;
  CopieTexte(ModeleSites.UtilisateurCourant.Login, "marie");
  ModeleSites.UtilisateurCourant.MontrerAlarmes = 0;
  TAlarmesFenetre* alarmes = AlarmesFenetre(*fenetre_);
  ASSERT_NE(alarmes, nullptr);
  Evenement(9, 0);
  Evenement(14, 0);
  Evenement(1, 7);
  EXPECT_FALSE(alarmes->TimerBipSonore.isActive());
  EXPECT_TRUE(alarmes->BoutonAcquitter->isHidden());
  EXPECT_TRUE(sons_.empty());
  EXPECT_EQ(ListeAlarmes().size(), 1u);  // the list changes all the same

  ModeleSites.UtilisateurCourant.MontrerAlarmes = 1;
  ++Horloge;
  Evenement(9, 0);
  EXPECT_TRUE(alarmes->TimerBipSonore.isActive());
  EXPECT_FALSE(alarmes->BoutonAcquitter->isHidden());
  EXPECT_TRUE(Attend([&] { return boxes_.Beeps() >= 2; }));
  EXPECT_GE(EtatEvenements.CompteurBips, 2);
  alarmes->BoutonAcquitter->OnClick(alarmes->BoutonAcquitter);
  EXPECT_FALSE(alarmes->TimerBipSonore.isActive());
  EXPECT_TRUE(alarmes->BoutonAcquitter->isHidden());
  const std::string historique = inst_.ReadFile("DONNEES/historique.txt");
  EXPECT_NE(historique.find("Acquittement d'alarme"), std::string::npos) << historique;
  EXPECT_NE(historique.find("marie"), std::string::npos);

  // Not in playback mode.
  Etat.ModeLive = 0;
  ++Horloge;
  Evenement(14, 0);
  EXPECT_TRUE(sons_.empty());
}

TEST_F(Evenements, SoundAndInstructionFilesStayInTheirFolders) {
  inst_.WriteFile("DONNEES/MESSAGES/sirene.wav", "RIFF");
  inst_.WriteFile("DONNEES/sirene.wav", "RIFF");
  inst_.WriteFile("DONNEES/CONSIGNES/incendie.txt", "Evacuer le b\xE2timent\r\nAppeler le 18\r\n");
  inst_.WriteFile("DONNEES/secret.txt", "secret\r\n");
  ASSERT_NE(DConsigne, nullptr);
  struct Cas {
    int code;
    const char* nom;
    bool accepte;
  };
  const Cas cas[] = {
      {14, "sirene.wav", true},
      {14, "../sirene.wav", false},
      {14, "..\\sirene.wav", false},
      {14, "absent.wav", false},
      {14, "", false},
      {15, "../secret.txt", false},
      {15, "..\\..\\DONNEES\\secret.txt", false},
      {15, "incendie.txt", true},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    sons_.clear();
    DConsigne->hide();
    inst_.WriteFile("al_info.tmp", c.nom);
    ++Horloge;
    Evenement(static_cast<std::uint32_t>(c.code), 0);
    if (c.code == 14) {
      ASSERT_EQ(sons_.size(), c.accepte ? 1u : 0u);
      if (c.accepte) {
        EXPECT_EQ(sons_[0], inst_.Data("MESSAGES/sirene.wav"));
      }
    } else {
      EXPECT_EQ(DConsigne->isVisible(), c.accepte);
    }
  }
  EXPECT_EQ(DConsigne->Memo1->Lines(),
            (std::vector<std::string>{"Evacuer le b\xE2timent", "Appeler le 18"}));
  EXPECT_EQ(DConsigne->windowTitle(), "Consignes ");
  // Its close box and "Acquitter" only hide it.
  DConsigne->Close();
  EXPECT_FALSE(DConsigne->isVisible());
  EXPECT_NE(DConsigne, nullptr);
}

TEST_F(Evenements, MapActionRemembersTheMapAndStopsTheChannels) {
  ModeleSites.NbPlansVisu = 2;
  CopieTexte(ModeleSites.Plans[1].Nom, "Sous-sol");
  for (int v = 0; v < kNbVoies; ++v) JeuVoies[v].DirectActif = 1;
  std::string affiche;
  modules_.Evenements.AffichePlanPosteCentral = [&](TLecteurPrincipale&, const std::string& nom) {
    affiche = nom;
  };
  Evenement(12, 3);  // no third map
  EXPECT_EQ(JeuVoies[0].DirectActif, 1);
  Horloge += 10;
  Evenement(11, 2);
  EXPECT_STREQ(EtatEvenements.PlanPosteCentral, "Sous-sol");
  for (int v = 0; v < kNbVoies; ++v) EXPECT_EQ(JeuVoies[v].DirectActif, 0) << v;
  EXPECT_TRUE(Attend([&] { return affiche == "Sous-sol"; }));
}

TEST_F(Evenements, StopMessages) {
  bool ferme = false;
  int fermetures = 0;
  fenetre_->ApresFermeture = [&] {
    ferme = true;
    ++fermetures;
  };
  // On the recorder's own machine the stop request and the reload notice change nothing.
  Modes.MonitoringLocal = 1;
  EXPECT_TRUE(Envoie(IdsMessages.OrvaleKp9WM_ARRET_DEMANDE));
  EXPECT_TRUE(Envoie(IdsMessages.OrvaleKp9WM_RELOAD));
  Attend([] { return false; }, 100);
  EXPECT_FALSE(ferme);
  EXPECT_TRUE(boxes_.Shown().empty());

  Modes.MonitoringLocal = 0;
  boxes_.Answer(plat::dialogs::IDOK);
  EXPECT_TRUE(Envoie(IdsMessages.OrvaleKp9WM_RELOAD));
  EXPECT_TRUE(Attend([&] { return !boxes_.Shown().empty(); }));
  EXPECT_EQ(boxes_.Shown()[0].text,
            "La base de donn\xE9"
            "es a \xE9t\xE9 modifi\xE9"
            "e, vous devez arr\xEAter et red\xE9marrer");
  EXPECT_EQ(boxes_.Shown()[0].caption, "Enregistreur Vid\xE9o");

  // The stop request closes the window the normal way, once.
  EXPECT_TRUE(Envoie(IdsMessages.OrvaleKp9WM_ARRET_DEMANDE));
  EXPECT_TRUE(ferme);
  EXPECT_EQ(Etat.FermetureEnCours, 1);
  EXPECT_EQ(ArretGeneral, 1);
  EXPECT_TRUE(inst_.Exists("DONNEES/all_visu.ini"));
  EXPECT_TRUE(Envoie(IdsMessages.OrvaleKp9WM_FIN_DE_VISU));
  EXPECT_EQ(fermetures, 1);
  EXPECT_EQ(viewer_app_test::CodeFin, -1);

  EXPECT_TRUE(Envoie(IdsMessages.OrvaleKp9WM_ARRET_URGENT));
  EXPECT_EQ(viewer_app_test::CodeFin, 0);
  // Messages the window does not take go to its own table.
  EXPECT_FALSE(Envoie(IdsMessages.OrvaleKp9WM_NEW_VIGNETTE));
  EXPECT_FALSE(Envoie(0));
}

TEST_F(Evenements, EndOfVisuClosesWithoutTheQuestion) {
  int fermetures = 0;
  fenetre_->ApresFermeture = [&] { ++fermetures; };
  EXPECT_TRUE(Envoie(IdsMessages.OrvaleKp9WM_FIN_DE_VISU));
  EXPECT_TRUE(Envoie(IdsMessages.OrvaleKp9WM_FIN_DE_VISU));
  EXPECT_EQ(fermetures, 1);
  EXPECT_EQ(Etat.FermetureEnCours, 1);
}

TEST_F(Evenements, MessagesArriveOverTheBus) {
  Mosaique(2);
  Lie(1, 55, "Parking");
  ASSERT_NE(fenetre_->MessagesPrincipale, nullptr);
  EXPECT_NE(fenetre_->MessagesPrincipale->Handle(), 0u);
  EXPECT_EQ(plat::msg::FindWindowByTitle("Monitoring"), fenetre_->MessagesPrincipale->Handle());
  EXPECT_GE(PosteMessageFenetre(IdsMessages.OrvaleKp9WM_DISPATCH_AL, 1, 55), 1);
  EXPECT_TRUE(Attend([&] { return ListeAlarmes().size() == 1; }));
  EXPECT_FALSE(ComposantTuile<QLabel>(*fenetre_, "Alarme", 1)->isHidden());
  // The window's own table still gets what the dispatcher leaves.
  int recus = 0;
  fenetre_->MessagesPrincipale->Table().Ajoute(IdsMessages.OrvaleKp9WM_MY_HWND,
                                               [&](std::uint32_t, std::int32_t) {
                                                 ++recus;
                                                 return true;
                                               });
  AnnonceFenetrePrincipale(fenetre_->MessagesPrincipale->Handle());
  EXPECT_TRUE(Attend([&] { return recus == 1; }));
}

}  // namespace
