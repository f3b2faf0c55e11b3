// The tiles' own states on a fake window: the test links the tile library and what is below
// it, not the viewer's window. The fake gives the three views the tile states act through and
// records what they do; the mosaic is bound to it with modules that note the maps' and the
// measure windows' calls.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QWidget>
#include <chrono>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "suite/folders.h"
#include "suite/look.h"
#include "tests/support/installation.h"
#include "tests/support/wait.h"
#include "tests/viewer/app/vues_muettes.h"
#include "tests/viewer/live/modules_muets.h"
#include "viewer/app/etat/etat_lecteur.h"
#include "viewer/app/tuiles/tile_states.h"
#include "viewer/core/channel_set.h"
#include "viewer/core/locks.h"
#include "viewer/core/overlay_data.h"
#include "viewer/core/site_model.h"
#include "viewer/live/mosaic.h"
#include "viewer/live/proprietaires.h"
#include "viewer/live/tile_picture.h"

namespace {

// The window as the tile states see it: sixteen tile pictures, the tiles' elements shown or
// hidden, their title colours and overlay captions, the bars' box and the alarm list.
class FenetreTuiles final : public QWidget,
                            public vues_muettes::Tuiles,
                            public vues_muettes::Options,
                            public vues_muettes::Alarmes {
 public:
  FenetreTuiles() {
    for (auto*& image : images) image = new TImageTuile(this);
  }
  TImageTuile* ImageDeTuile(int t) const override {
    return t >= 0 && t < kNbTuilesMax ? images[t] : nullptr;
  }
  void MontreElement(int t, TElementTuile e, bool visible) override { montres[{t, e}] = visible; }
  void CouleurTitre(int t, std::int32_t couleur) override { couleurs[t] = couleur; }
  void LibelleIncrustation(int t, const std::string& famille) override { familles[t] = famille; }
  bool Option(TOptionVue option) const override {
    return option == TOptionVue::MasquerBandeaux && bandeauxMasques;
  }
  void VideAlarmes() override { ++listesVidees; }

  // Shown (true), hidden (false), or never touched (absent).
  std::map<std::pair<int, TElementTuile>, bool> montres;
  std::map<int, std::int32_t> couleurs;
  std::map<int, std::string> familles;
  bool bandeauxMasques = false;
  int listesVidees = 0;
  TImageTuile* images[kNbTuilesMax] = {};
};

constexpr std::int32_t kCouleurTitre = 0x00336699;

class EtatsTuiles : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int v = 0; v < kNbVoies; ++v) ASSERT_TRUE(JeuVoies.CreeVerrou(v));
    JeuVoies.InitialiseVoies();
    Etat = TEtatLecteur{};
    Etat.ModeLive = 1;
    DelaisViewer.DelaisTuiles = {};
    EtatIncrustations.ModeDirectX = EtatIncrustations.IncrustMES = 0;
    ModeleSites.ConnexionAnonyme = 0;
    ModeleSites.NbTuiles = 4;
    Dossiers.RepExe = inst_.Dir().substr(0, inst_.Dir().size() - 1);
    Dossiers.RepDonnees = inst_.Dir() + "DONNEES";
    LookCommun = TLookCommun{};
    LookCommun.LookCouleurTitre = kCouleurTitre;
    for (int t = 0; t < 4; ++t) {
      tampons_[t].assign(54 + 160 * 120 * 3, 0xFF);
      JeuVoies[t].TamponImage = tampons_[t].data();
    }
    modules_.DetruitObjetsPlan = [this](int t) { plansDetruits_.push_back(t); };
    modules_.MasqueFenetresMesures = [this](int t) { mesuresMasquees_.push_back(t); };
    TControlesMosaique controles;
    controles.Fenetre = &fenetre_;
    LieFenetreMosaique(controles, modules_, ProprietairesDuProcessus());
  }
  void TearDown() override {
    DelieFenetreMosaique();
    for (auto& v : JeuVoies) v.TamponImage = v.ImageDirect = nullptr;
    JeuVoies.InitialiseVoies();
    ModeleSites.NbTuiles = 0;
    FermeVerrous(JeuVoies);
  }

  // A picture of one colour at a path of the installation.
  void Image(const std::string& relatif, QColor couleur) {
    inst_.WriteFile(relatif, "");
    QImage i(40, 30, QImage::Format_RGB32);
    i.fill(couleur);
    ASSERT_TRUE(i.save(QString::fromStdString(inst_.Path(relatif))));
  }
  QColor Couleur(int t) { return fenetre_.images[t]->Picture().pixelColor(5, 5); }
  static void Camera(int t, const char* nom, const char* hote) {
    TVoie& v = JeuVoies[t];
    v.IdCamera = 10 + t;
    CopieTexte(v.NomCamera, nom);
    CopieTexte(v.Hote, hote);
  }
  bool Montre(int t, TElementTuile e) const { return fenetre_.montres.at({t, e}); }

  testing_support::TempInstallation inst_;
  FenetreTuiles fenetre_;
  TModulesMosaique modules_ = ModulesMosaiqueMuets();
  std::vector<int> plansDetruits_, mesuresMasquees_;
  std::vector<std::uint8_t> tampons_[4];
};

TEST_F(EtatsTuiles, IconsFollowTheirChannels) {
  Camera(0, "Entree", "10.0.0.1");
  JeuVoies[0].SonDisponible = JeuVoies[0].SonActif = 1;
  JeuVoies[0].PtzAutorise = 1;
  JeuVoies[0].BlocLEO.Nb = 1;
  Camera(1, "Hall", "10.0.0.1");
  JeuVoies[1].SonDisponible = 1;
  JeuVoies[1].NbOMC = 2;
  Camera(2, "Quai", "10.0.0.1");
  JeuVoies[2].SonActif = 1;  // without sound to play: the sound goes off
  JeuVoies[2].BlocAXC.Nb = 1;
  Camera(3, "Bureau", "10.0.0.1");
  JeuVoies[3].NbMesures = 1;
  // A tile emptied (a layout change) keeps its channel's overlay data, never its label.
  for (int t : {4, 5}) {
    JeuVoies[t].BlocLEO.Nb = JeuVoies[t].NbOMC = JeuVoies[t].BlocAXC.Nb = 1;
    JeuVoies[t].NbMesures = 1;
  }
  CopieTexte(JeuVoies[5].NomCamera, "Parking");  // a name without a camera
  MajIconesTuiles(JeuVoies, Tuiles);
  EXPECT_EQ(fenetre_.listesVidees, 1);
  EXPECT_EQ(JeuVoies[2].SonActif, 0);
  struct Cas {
    int tuile;
    bool son, sansSon, ptz;
    const char* famille;
  };
  for (const Cas& c : {Cas{0, true, false, true, "LEO"}, Cas{1, false, true, false, "OMC"},
                       Cas{2, false, false, false, "AXC"}, Cas{3, false, false, false, "MES"},
                       Cas{4, false, false, false, nullptr}, Cas{5, false, false, false, nullptr},
                       Cas{6, false, false, false, nullptr}}) {
    SCOPED_TRACE(c.tuile);
    EXPECT_FALSE(Montre(c.tuile, TElementTuile::Rec));
    EXPECT_TRUE(Montre(c.tuile, TElementTuile::NoRec));
    EXPECT_TRUE(Montre(c.tuile, TElementTuile::Photo));
    EXPECT_EQ(Montre(c.tuile, TElementTuile::Son), c.son);
    EXPECT_EQ(Montre(c.tuile, TElementTuile::NoSon), c.sansSon);
    EXPECT_EQ(Montre(c.tuile, TElementTuile::Ptz), c.ptz);
    EXPECT_EQ(Montre(c.tuile, TElementTuile::Incrustation), c.famille != nullptr);
    if (c.famille != nullptr) {
      EXPECT_EQ(fenetre_.familles.at(c.tuile), c.famille);
    }
  }
  // In playback the recording and photo icons go.
  Etat.ModeLive = 0;
  MajIconesTuiles(JeuVoies, Tuiles);
  EXPECT_FALSE(Montre(0, TElementTuile::NoRec));
  EXPECT_FALSE(Montre(0, TElementTuile::Photo));
}

TEST_F(EtatsTuiles, AlarmMarksOffGiveEveryTitleItsColour) {
  EffaceAlarmesTuiles();
  EXPECT_EQ(fenetre_.listesVidees, 1);
  for (int t = 0; t < kNbTuilesMax; ++t) {
    EXPECT_FALSE(Montre(t, TElementTuile::Alarme)) << t;
    EXPECT_FALSE(Montre(t, TElementTuile::NoAlarme)) << t;
    EXPECT_EQ(fenetre_.couleurs.at(t), kCouleurTitre) << t;
  }
}

TEST_F(EtatsTuiles, AResetShowsTheTitleUnlessTheBarsAreHidden) {
  JeuVoies[1].CompteurMouvement = JeuVoies[1].Defaut = JeuVoies[1].AlarmeExterne = 3;
  JeuVoies[1].TuilePlan = JeuVoies[2].TuilePlan = 1;
  ReinitTuile(JeuVoies, ModeleSites, 1, true);
  EXPECT_TRUE(Montre(1, TElementTuile::Titre));
  EXPECT_EQ(JeuVoies[1].CompteurMouvement, 0);
  EXPECT_EQ(JeuVoies[1].Defaut, 0);
  EXPECT_EQ(JeuVoies[1].AlarmeExterne, 0);
  EXPECT_EQ(JeuVoies[1].TuilePlan, 0);
  fenetre_.bandeauxMasques = true;
  ReinitTuile(JeuVoies, ModeleSites, 2, false);
  EXPECT_FALSE(Montre(2, TElementTuile::Titre));
  EXPECT_EQ(JeuVoies[2].TuilePlan, 1);  // the map stays
  // A tile beyond the layout is left alone.
  ReinitTuile(JeuVoies, ModeleSites, 4, true);
  EXPECT_EQ(fenetre_.montres.count({4, TElementTuile::Titre}), 0u);
  EXPECT_EQ(plansDetruits_, (std::vector<int>{1, 2}));
}

TEST_F(EtatsTuiles, TheDefaultPictureIsTheLogoOrABlackPicture) {
  // No logo: a black 160 x 120 picture made in the channel's buffer.
  AfficheLogoTuile(JeuVoies, 0);
  EXPECT_EQ(fenetre_.images[0]->LargeurImage(), 160);
  EXPECT_EQ(fenetre_.images[0]->HauteurImage(), 120);
  EXPECT_EQ(Couleur(0), QColor(0, 0, 0));
  // The skin's logo, or the look's logo from the data folder.
  ASSERT_NO_FATAL_FAILURE(Image("Skins/logo.bmp", QColor(0, 0, 255)));
  AfficheLogoTuile(JeuVoies, 1);
  EXPECT_EQ(Couleur(1), QColor(0, 0, 255));
  ASSERT_NO_FATAL_FAILURE(Image("DONNEES/marque.bmp", QColor(255, 0, 0)));
  LookCommun.LookLogo = "marque.bmp";
  AfficheLogoTuile(JeuVoies, 1);
  EXPECT_EQ(Couleur(1), QColor(255, 0, 0));
  EXPECT_TRUE(mesuresMasquees_.empty());
  // With measures the tile's measure windows go with its picture.
  EtatIncrustations.IncrustMES = 1;
  AfficheLogoTuile(JeuVoies, 2);
  EXPECT_EQ(mesuresMasquees_, (std::vector<int>{2}));
  // The accelerated display draws no logo.
  EtatIncrustations.ModeDirectX = 1;
  const int avant = fenetre_.images[3]->NbChargements();
  AfficheLogoTuile(JeuVoies, 3);
  EXPECT_EQ(fenetre_.images[3]->NbChargements(), avant);
}

TEST_F(EtatsTuiles, TheConnectionPictureTellsACameraShownTwiceOverASlowLink) {
  ASSERT_NO_FATAL_FAILURE(Image("Skins/noconnect.jpg", QColor(0, 255, 0)));
  ASSERT_NO_FATAL_FAILURE(Image("Skins/dejaconnect.jpg", QColor(255, 255, 0)));
  Camera(0, "Entree", "10.0.0.1");
  Camera(1, "Entree", "10.0.0.1");
  Camera(2, "Quai", "10.0.0.1");
  for (int t = 0; t < 3; ++t) AfficheImageConnexion(JeuVoies, ModeleSites, t);
  // Only over a slow link does a camera count twice.
  EXPECT_GT(Couleur(1).green(), 200);
  EXPECT_LT(Couleur(1).red(), 60);
  Etat.ModeADSL = 1;
  EXPECT_FALSE(CameraDejaAffichee(JeuVoies, 0));
  EXPECT_TRUE(CameraDejaAffichee(JeuVoies, 1));
  EXPECT_FALSE(CameraDejaAffichee(JeuVoies, 2));
  AfficheImageConnexion(JeuVoies, ModeleSites, 1);
  EXPECT_GT(Couleur(1).red(), 200);
  EXPECT_GT(Couleur(1).green(), 200);
  // A tile bound to no camera keeps its picture.
  const int avant = fenetre_.images[3]->NbChargements();
  AfficheImageConnexion(JeuVoies, ModeleSites, 3);
  EXPECT_EQ(fenetre_.images[3]->NbChargements(), avant);
}

TEST_F(EtatsTuiles, TheCleanUpPassTakesTheCamerasNobodyMayWatch) {
  ASSERT_NO_FATAL_FAILURE(Image("DONNEES/plan.bmp", QColor(0, 128, 0)));
  Camera(0, "Entree", "10.0.0.1");
  JeuVoies[0].DirectActif = 1;
  Camera(1, "Quai", "10.0.0.1");
  JeuVoies[2].TuilePlan = JeuVoies[2].ChargerPlan = 1;
  CopieTexte(JeuVoies[2].CheminPlan, Dossiers.RepDonnees + "/plan.bmp");
  // Nobody logged in: the live tiles lose their cameras; the map tile loads its picture.
  NettoieTuiles(ProprietairesDuProcessus());
  EXPECT_EQ(JeuVoies[0].NomCamera[0], '\0');
  EXPECT_EQ(JeuVoies[1].NomCamera[0], '\0');
  EXPECT_EQ(Couleur(0), QColor(0, 0, 0));
  EXPECT_EQ(Couleur(2), QColor(0, 128, 0));
  EXPECT_EQ(JeuVoies[2].ChargerPlan, 0);
  EXPECT_EQ(fenetre_.couleurs.at(0), kCouleurTitre);
  // An anonymous session keeps a tile that shows its camera live.
  ModeleSites.ConnexionAnonyme = 1;
  Camera(0, "Entree", "10.0.0.1");
  JeuVoies[0].DirectActif = 1;
  NettoieTuiles(ProprietairesDuProcessus());
  EXPECT_STREQ(JeuVoies[0].NomCamera, "Entree");
  // In playback a tile keeps the camera it holds and its picture.
  ModeleSites.ConnexionAnonyme = 0;
  Etat.ModeLive = 0;
  JeuVoies[0].DirectActif = 0;
  const int avant = fenetre_.images[0]->NbChargements();
  NettoieTuiles(ProprietairesDuProcessus());
  EXPECT_STREQ(JeuVoies[0].NomCamera, "Entree");
  EXPECT_EQ(fenetre_.images[0]->NbChargements(), avant);
}

TEST_F(EtatsTuiles, TheCleanUpPassRunsOnTheBoundWindowsTimer) {
  DelaisViewer.DelaisTuiles.Nettoyage = 0;
  Camera(0, "Entree", "10.0.0.1");
  DemarreNettoyageTuiles(ProprietairesDuProcessus());
  EXPECT_TRUE(
      testing_support::WaitWithEvents([] { return JeuVoies[0].NomCamera[0] == '\0'; },
                                      std::chrono::milliseconds(testing_support::kLongWaitMs)));
}

}  // namespace
