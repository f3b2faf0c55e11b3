// The talk entry of the tiles' menu on a fake tile view: the test links the talk library and
// what is below it, not the viewer's window.
#include <gtest/gtest.h>

#include <QObject>
#include <QPoint>
#include <cstring>
#include <functional>
#include <string>

#include "suite/folders.h"
#include "tests/support/installation.h"
#include "tests/viewer/app/vues_muettes.h"
#include "tests/viewer/core/sites_fixture.h"
#include "viewer/app/parler/parler.h"
#include "viewer/core/channel_set.h"
#include "viewer/core/locks.h"
#include "viewer/core/site_model.h"
#include "viewer/live/th_parler.h"

namespace {

// The tiles as the talk entry sees them: the entry's check mark, its caption and its handler.
class VueParler final : public vues_muettes::Tuiles {
 public:
  bool ParlerCoche() const override { return coche; }
  void CocheParler(bool c) override { coche = c; }
  void LibelleParler(const std::string& l) override { libelle = l; }
  // Keeps the handler so that a test can run it by calling choix(), as if the operator had picked
  // the entry. The context object is ignored, so nothing here ties the handler to that object's
  // lifetime.
  void QuandParler(QObject*, std::function<void()> c) override { choix = std::move(c); }

  bool coche = false;
  std::string libelle;
  std::function<void()> choix;
};

// Each test sets choisie_, calls vue_.choix() and reads the outcome in vue_ and in the global
// DemandeParler. JeuVoies, ModeleSites and Dossiers are global too, so SetUp fills them before
// InstalleParler.
class MenuParler : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int v = 0; v < kNbVoies; ++v) JeuVoies.CreeVerrou(v);
    CreeVerrouParler();
    Dossiers.RepDonnees = inst_.Dir() + "DONNEES";
    Dossiers.RepDevices = inst_.Dir() + "DEVICES";
    // A camera's model number counts these lines from 0: 1 leads to parle.txt, which has a
    // #CGI_PARLER line, and 0 to muette.txt, which has none.
    inst_.WriteFile("DEVICES/modeles.lst", "Muette;muette.txt\nParlante;parle.txt\n");
    inst_.WriteFile("DEVICES/parle.txt", "#CGI_PARLER:/axis-cgi/audio/transmit.cgi\n");
    inst_.WriteFile("DEVICES/muette.txt", "#URL:/x\n");
    // The literal is split after \xE9 because a hex escape takes every hex digit that follows, and
    // the final e is one.
    inst_.WriteFile("DONNEES/cameras_v1.dat",
                    Camera("Entr\xE9" "e", 1) + Camera("Quai", 0));
    ModeleSites.NbTuiles = 4;
    CopieTexte(JeuVoies[2].NomCamera, "Entr\xE9" "e");
    CopieTexte(JeuVoies[3].NomCamera, "Quai");
    // This name has no record in cameras_v1.dat, so looking the camera up by its label fails.
    CopieTexte(JeuVoies[1].NomCamera, "Absente");
    DemandeParler.Actif = 0;
    // The lambda reads choisie_ at each call, so a test can change the selected tile after
    // installation.
    InstalleParler(JeuVoies, ModeleSites, contexte_, vue_, [this] { return choisie_; });
  }
  void TearDown() override {
    for (int v = 0; v < kNbVoies; ++v) JeuVoies[v].NomCamera[0] = '\0';
    FermeVerrous(JeuVoies);
  }

  // A camera record of that label, whose model is that line of the catalogue.
  static std::string Camera(const std::string& libelle, std::int32_t modele) {
    sites_test::Camera c;
    c.libelle = libelle;
    c.adresse = "127.0.0.1";
    c.login = "root";
    c.motDePasse = "p\xE9";
    std::string octets = sites_test::OctetsCamera(c);
    const std::int32_t port = 8080;
    // Model and port are written over the encoded record at fixed offsets, in the machine's byte
    // order; the record must hold at least 138 bytes (134 + 4).
    std::memcpy(&octets[40], &modele, 4);
    std::memcpy(&octets[134], &port, 4);
    return octets;
  }

  testing_support::TempInstallation inst_;
  QObject contexte_;
  VueParler vue_;
  std::int32_t choisie_ = -1;
};

TEST_F(MenuParler, ChoosingTheEntryTalksToTheSelectedTilesCameraThenStops) {
  // Calling an empty std::function would throw, so the test stops here if no handler was
  // installed.
  ASSERT_TRUE(vue_.choix);
  choisie_ = 2;
  vue_.choix();
  EXPECT_TRUE(vue_.coche);
  EXPECT_EQ(vue_.libelle, "Parler \xE0 Entr\xE9" "e");
  EXPECT_EQ(DemandeParler.Actif, 1);
  EXPECT_EQ(std::string(DemandeParler.Hote), "127.0.0.1");
  EXPECT_EQ(DemandeParler.Port, 8080);
  EXPECT_EQ(DemandeParler.Identifiants, "root:p\xE9");
  EXPECT_EQ(DemandeParler.Chemin, "/axis-cgi/audio/transmit.cgi");

  vue_.choix();  // chosen again: off, the caption keeps the camera
  EXPECT_FALSE(vue_.coche);
  EXPECT_EQ(vue_.libelle, "Parler \xE0 Entr\xE9" "e");
  EXPECT_EQ(DemandeParler.Actif, 0);
}

TEST_F(MenuParler, WithoutATalkPathOrATileTheEntryStaysOffAndSoDoesTalkBack) {
  struct Cas {
    const char* quoi;
    std::int32_t tuile;
    bool parlait;  // talk-back was on before
  };
  for (const Cas& c : {Cas{"model without talk path", 3, false},
                       Cas{"camera not in the camera file", 1, false},
                       Cas{"no tile selected, talk-back on", -1, true},
                       Cas{"tile outside the layout, talk-back on", 5, true}}) {
    SCOPED_TRACE(c.quoi);
    // Starting the last two cases with talk-back on shows that the handler turns it off, rather
    // than merely leaving it off. Tile 5 is outside because NbTuiles is 4.
    vue_.coche = c.parlait;
    vue_.libelle.clear();
    DemandeParler.Actif = c.parlait ? 1 : 0;
    choisie_ = c.tuile;
    vue_.choix();
    EXPECT_FALSE(vue_.coche);
    EXPECT_EQ(vue_.libelle, "");
    EXPECT_EQ(DemandeParler.Actif, 0);
  }
}

}  // namespace
