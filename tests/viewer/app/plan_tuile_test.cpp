// Maps in a tile: the icons of the map shown and where they stand, what the output and link
// buttons queue, the camera points' alarm marks, the state indicators, the alarm action's map,
// and the choice of the channel that carries an output command.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/text/cp1252.h"
#include "suite/folders.h"
#include "tests/viewer/app/events_fixture.h"
#include "tests/viewer/core/sites_fixture.h"
#include "viewer/app/commandes/commandes_camera.h"
#include "viewer/app/alarmes/depot_tuile.h"
#include "viewer/app/fenetre/display_settings.h"
#include "viewer/app/alarmes/evenements.h"
#include "viewer/app/demarrage/plan_tuile.h"
#include "viewer/app/alarmes/selection_arbre.h"
#include "viewer/core/channel_set.h"
#include "viewer/core/overlay_data.h"
#include "viewer/live/commandes_voie.h"
#include "viewer/live/th_transport_client.h"
#include "viewer/live/tile_picture.h"

namespace {

using viewer_app_test::Composant;
using viewer_app_test::ComposantTuile;
using viewer_events_test::Horloge;

// Returns the picture an icon label shows, as ARGB32 so that it can be compared with Uni() and
// Modele(). A null widget, such as an icon that was destroyed, or one that is no QLabel gives a
// null image; the comparison with a real picture then fails instead of crashing.
QImage Image(const QWidget* w) {
  const auto* l = dynamic_cast<const QLabel*>(w);
  return l != nullptr ? l->pixmap().toImage().convertToFormat(QImage::Format_ARGB32) : QImage();
}

// Builds a one-colour picture in ARGB32, the format Image() converts to, so that QImage's ==
// compares the pixels and is not upset by a difference of format.
QImage Uni(int w, int h, QRgb couleur) {
  QImage i(w, h, QImage::Format_ARGB32);
  i.fill(couleur);
  return i;
}

// Sets up tile 0 of a four-tile layout as a map tile and two maps in the site model. Maps go by
// two numbers here: their index in Plans (0 and 1), used by CreeIconesPlan and PlanCourant, and
// their id (1 and 2), used by the link buttons and the alarm action. The static helpers append
// items to a map; a test calls them before CreeIconesPlan, which makes the icons from the model.
class PlanTuile : public viewer_events_test::FenetreEvenementsTest {
 protected:
  // The base class goes first, because the steps after it use the window and the module hooks it
  // provides.
  void SetUp() override {
    FenetreEvenementsTest::SetUp();
    // The display timer redraws the map's points.
    modules_.DessinePointPlan = DessinePointPlanAffiche;
    // The alarm's map is shown by the map display.
    modules_.Evenements.AffichePlanPosteCentral = AffichePlanPosteCentral;
    DelaisViewer.DelaisPlan = TDelaisPlan{0, 0, 60'000, 5};
    // The tests run the follow-up themselves.
    PlanFenetre(*fenetre_)->TimerPlan.stop();
    // The alarm action shows its map in live mode; the last test sets this to 0 and checks that
    // the tile then stays without a map.
    Etat.ModeLive = 1;
    fenetre_->resize(1280, 800);
    std::filesystem::create_directories(Dossiers.RepDonnees + "/BOUTONS");
    // Tile 0 shows the map: its picture control at (0, 20), 400 x 300.
    Mosaique(2);
    // The expected icon positions come from these sizes: x is 400 * percent / 100 and y is 20 +
    // 300 * percent / 100, in the coordinates of the panel, because the picture starts 20 pixels
    // below its top.
    ComposantTuile<QFrame>(*fenetre_, "Panel", 0)->setGeometry(0, 0, 400, 320);
    ComposantTuile<TImageTuile>(*fenetre_, "Image", 0)->setGeometry(0, 20, 400, 300);
    JeuVoies[0].TuilePlan = 1;
    JeuVoies[0].EmplacementAffichage = -1;  // as the binding leaves a map tile
    ModeleSites.NbPlansVisu = 2;
    Carte(0, 1, "Accueil");
    Carte(1, 2, "Sous-sol");
  }
  // The icons are children of the tile panels and are also held in the global ObjetsPlan, so they
  // are removed for each tile before the base class takes its part down.
  void TearDown() override {
    for (int t = 0; t < kNbTuilesMax; ++t) DetruitObjetsPlan(JeuVoies, t);
    FenetreEvenementsTest::TearDown();
  }
  // Clears slot m of the model and gives it an id and a name. The zeroed record has all its
  // counters at 0, which the helpers below rely on: each takes the current counter as its index
  // and then raises it. The reference points into the global model, so changes through it are seen
  // by the code under test.
  static TPlanVisu& Carte(int m, std::uint32_t id, const char* nom) {
    TPlanVisu& p = ModeleSites.Plans[m];
    std::memset(&p, 0, sizeof p);
    p.Id = id;
    CopieTexte(p.Nom, nom);
    return p;
  }
  // Appends a camera point. x and y are percentages of the map picture, not pixels. With the empty
  // image name the point gets the default camera picture.
  static void Camera(TPlanVisu& p, std::int32_t id, const char* nom, int x, int y,
                     const char* image = "") {
    const int k = p.NbCameras++;
    p.Cameras[k].IdCamera = id;
    CopieTexte(p.Cameras[k].Nom, nom);
    CopieTexte(p.Cameras[k].ImageBouton, image);
    p.CamerasX[k] = x;
    p.CamerasY[k] = y;
  }
  // Appends an output button. The genre in modele decides which of the other values counts: a
  // NetIO output (1) goes by its device address, a camera's own output by the camera id. The
  // buttons are spread along the bottom of the map, the first at 10%, the second at 20% across,
  // all at 90% down; a test that wants them elsewhere changes CommandesX and CommandesY
  // afterwards.
  static TCommandePlan& Commande(TPlanVisu& p, const char* libelle, const char* adresse,
                                 std::int32_t modele, std::uint32_t camera, std::int32_t sortie,
                                 bool stable, std::int32_t duree) {
    const int k = p.NbCommandes++;
    TCommandePlan& c = p.Commandes[k];
    CopieTexte(c.Libelle, libelle);
    CopieTexte(c.Adresse, adresse);
    c.Modele = modele;
    c.IdCamera = camera;
    c.Sortie = sortie;
    c.Stable = stable ? 1 : 0;
    c.Duree = duree;
    p.CommandesX[k] = 10 * (k + 1);
    p.CommandesY[k] = 90;
    return c;
  }
  // Appends a link button. What cible means depends on genre: a map id for kBoutonPlanOuvrePlan, a
  // camera id for kBoutonPlanPreset. The preset counts from 1 and is left at 0 for links to maps.
  static void Lien(TPlanVisu& p, std::uint8_t genre, std::uint32_t cible, std::uint8_t preset,
                   const char* image, int x, int y) {
    const int k = p.NbLiens++;
    p.Liens[k].Genre = genre;
    p.Liens[k].IdCible = cible;
    p.Liens[k].Preset = preset;
    CopieTexte(p.Liens[k].Image, image);
    CopieTexte(p.Liens[k].Libelle, "Vers");
    p.LiensX[k] = x;
    p.LiensY[k] = y;
  }
  // Saves a one-colour picture in BOUTONS, where the icons look for theirs, so it has to be called
  // before CreeIconesPlan. A failed ASSERT leaves this helper but not the test that called it.
  void Bouton(const char* nom, QRgb couleur, int w = 12, int h = 10) {
    ASSERT_TRUE(
        Uni(w, h, couleur).save(QString::fromStdString(Dossiers.RepDonnees + "/BOUTONS/" + nom)));
  }
  // The window's own picture for an icon model serves as the reference, so the tests hold whatever
  // the pictures of the models look like.
  QImage Modele(TModeleIcone m) const {
    return ImageModeleIcone(*fenetre_, m).convertToFormat(QImage::Format_ARGB32);
  }
};

// Checks the icons made for a map: their parent, place, tooltip and picture, including the
// fallbacks. A camera point without a usable picture still appears, with the default one, whereas
// a link button without a picture is not made at all.
TEST_F(PlanTuile, IconsStandOverTheTilePictureAndFollowIt) {
  Bouton("cam7.png", qRgb(200, 0, 200));
  Bouton("vers.png", qRgb(0, 200, 200));
  // The state indicator's tooltip takes the device's name from this record: device 3 with input 1
  // gives "Centrale (1)".
  inst_.WriteFile("DONNEES/peripheriques_v2.dat",
                  sites_test::OctetsPeripherique(3, "Centrale", 1, "192.0.2.40"));
  TPlanVisu& p = ModeleSites.Plans[0];
  Camera(p, 7, "Quai", 25, 50, "cam7.png");
  Camera(p, 8, "Hall", 0, 0, "absent.png");
  Camera(p, 9, "Sortie", 10, 10, "..\\cam7.png");  // leaves BOUTONS: the default picture
  p.NbEtats = 1;
  p.Etats[0].IdPeripherique = 3;
  p.Etats[0].Entree = 1;
  p.EtatsX[0] = 99;
  p.EtatsY[0] = 1;
  Commande(p, "Porte", "192.0.2.40", 1, 0, 2, true, 0);
  Lien(p, kBoutonPlanOuvrePlan, 2, 0, "vers.png", 75, 25);
  Lien(p, kBoutonPlanOuvrePlan, 2, 0, "absent.png", 50, 50);  // no picture: no button

  CreeIconesPlan(*fenetre_, 0, 0);
  EXPECT_EQ(Tuiles.PlanCourant, 0);
  ASSERT_FALSE(ObjetsPlan.Cameras[0].isNull());
  EXPECT_EQ(ObjetsPlan.Cameras[0]->pos(), QPoint(100, 170));  // 400 x 25% ; 20 + 300 x 50%
  EXPECT_EQ(ObjetsPlan.Cameras[0]->parentWidget(), ComposantTuile<QFrame>(*fenetre_, "Panel", 0));
  EXPECT_EQ(ObjetsPlan.Cameras[0]->toolTip(), "Quai");
  EXPECT_EQ(Image(ObjetsPlan.Cameras[0]), Uni(12, 10, qRgb(200, 0, 200)));
  EXPECT_EQ(Image(ObjetsPlan.Cameras[1]), Modele(TModeleIcone::Camera));
  EXPECT_EQ(Image(ObjetsPlan.Cameras[2]), Modele(TModeleIcone::Camera));
  EXPECT_EQ(ObjetsPlan.Etats[0]->toolTip(), "Centrale (1)");
  // 400 x 99% = 396 and 20 + 300 x 1% = 23.
  EXPECT_EQ(ObjetsPlan.Etats[0]->pos(), QPoint(396, 23));
  EXPECT_EQ(Image(ObjetsPlan.Etats[0]), Modele(TModeleIcone::EtatOff));
  EXPECT_EQ(ObjetsPlan.Commandes[0]->toolTip(), "Porte (1)");
  EXPECT_EQ(Image(ObjetsPlan.Commandes[0]), Modele(TModeleIcone::PoussoirOff));
  ASSERT_FALSE(ObjetsPlan.Boutons[0].isNull());
  // The tag is the index of the link in the map; the tests hand it to CliqueLienPlan as the icon's
  // click would.
  EXPECT_EQ(static_cast<TIconePlan*>(ObjetsPlan.Boutons[0].data())->Tag(), 0);
  EXPECT_EQ(ObjetsPlan.Boutons[0]->pos(), QPoint(300, 95));
  EXPECT_TRUE(ObjetsPlan.Boutons[1].isNull());

  // The tile is laid out again: the icons follow its picture (a map tile is on no slot).
  ComposantTuile<TImageTuile>(*fenetre_, "Image", 0)->setGeometry(10, 30, 200, 100);
  // The positions are worked out again from the percentages, offset of the picture included: the
  // camera point goes to 10 + 200 x 25% = 60 and 30 + 100 x 50% = 80, the link button to 10 + 150
  // = 160 and 30 + 25 = 55.
  PositionneObjetsPlan(ProprietairesDuProcessus());
  EXPECT_EQ(ObjetsPlan.Cameras[0]->pos(), QPoint(60, 80));
  EXPECT_EQ(ObjetsPlan.Boutons[0]->pos(), QPoint(160, 55));

  // The handles have to be null as soon as the call returns, with no event loop run in between.
  DetruitObjetsPlan(JeuVoies, 0);
  EXPECT_TRUE(ObjetsPlan.Cameras[0].isNull());
  EXPECT_TRUE(ObjetsPlan.Boutons[0].isNull());
}

// The flag that hides the commands counts for a named user but not for an anonymous session, which
// gets the button even with the flag set.
TEST_F(PlanTuile, OutputButtonsOnlyForASessionThatMayDriveOutputs) {
  Commande(ModeleSites.Plans[0], "Porte", "192.0.2.40", 1, 0, 2, true, 0);
  struct Cas {
    bool anonyme;
    std::uint8_t masquer;
    bool bouton;
  };
  for (const Cas c : {Cas{true, 1, true}, Cas{false, 0, true}, Cas{false, 1, false}}) {
    // Clears what an earlier case left in the current user, so that the flag set next is the one
    // thing that differs.
    std::memset(&ModeleSites.UtilisateurCourant, 0, sizeof ModeleSites.UtilisateurCourant);
    ModeleSites.UtilisateurCourant.MasquerCommandes = c.masquer;
    ModeleSites.ConnexionAnonyme = c.anonyme ? 1 : 0;
    CreeIconesPlan(*fenetre_, 0, 0);
    EXPECT_EQ(!ObjetsPlan.Commandes[0].isNull(), c.bouton) << c.anonyme << int(c.masquer);
    // Without this, the button of one case could still be there when the next case expects none.
    DetruitObjetsPlan(JeuVoies, 0);
  }
}

// Follows two kinds of output button through their cycle. A stable one flips its output at each
// click; a momentary one sends 1 when pressed, and a later pass of RelachePoussoirsPlan sends the
// 0. Nothing is sent to a recorder here: the test reads the request fields left on channel 1 and
// clears the request flag by hand, as no channel thread takes it.
TEST_F(PlanTuile, SwitchAndPushButtonsQueueTheirOutputCommands) {
  Mosaique(2);
  Lie(1, 7, "Quai");
  TPlanVisu& p = ModeleSites.Plans[0];
  Commande(p, "Porte", "centrale-nord-avec-un-nom-long", 1, 0, 2, true, 0);
  Commande(p, "Sirene", "", kGenreSortieCamera, 7, 1, false, 3);
  CreeIconesPlan(*fenetre_, 0, 0);

  // The switch turns its output over, on the first tile that shows no map.
  CliqueBoutonPlanES(*fenetre_, 0);
  EXPECT_EQ(JeuVoies[1].DemandeNetIO, 1);
  // The request holds 20 characters of the device's address; the 30 given above are cut, not
  // refused.
  EXPECT_STREQ(JeuVoies[1].PeripheriqueNetIO, "centrale-nord-avec-u");
  EXPECT_EQ(JeuVoies[1].SortieNetIO, 2);
  EXPECT_EQ(JeuVoies[1].EtatNetIO, 1);
  EXPECT_EQ(JeuVoies[1].ValeurNetIO, 1);
  EXPECT_EQ(Image(ObjetsPlan.Commandes[0]), Modele(TModeleIcone::PoussoirOn));
  // Clears the pending request, so that the next click starts from a channel with nothing queued.
  JeuVoies[1].DemandeNetIO = 0;
  CliqueBoutonPlanES(*fenetre_, 0);
  EXPECT_EQ(JeuVoies[1].EtatNetIO, 0);
  EXPECT_EQ(JeuVoies[1].ValeurNetIO, 0);
  EXPECT_EQ(Image(ObjetsPlan.Commandes[0]), Modele(TModeleIcone::PoussoirOff));
  JeuVoies[1].DemandeNetIO = 0;

  // The push button sends its pulse on the tile of its camera, released once its 3 s are
  // over: on the first pass at least 4 whole seconds after the press.
  Horloge = 5000;
  CliqueBoutonPlanES(*fenetre_, 1);
  EXPECT_EQ(JeuVoies[1].DemandeIO, 1);
  EXPECT_EQ(JeuVoies[1].SortieIO, 1);
  EXPECT_EQ(JeuVoies[1].EtatIO, 1);
  EXPECT_EQ(Image(ObjetsPlan.Commandes[1]), Modele(TModeleIcone::PoussoirOn));
  JeuVoies[1].DemandeIO = 0;
  Horloge = 5003;
  // 5003 - 5000 = 3 is not yet more than the button's duration of 3, so nothing is queued; at 5004
  // the difference is 4 and the release goes out.
  RelachePoussoirsPlan(ProprietairesDuProcessus(), Horloge);
  EXPECT_EQ(JeuVoies[1].DemandeIO, 0);
  Horloge = 5004;
  RelachePoussoirsPlan(ProprietairesDuProcessus(), Horloge);
  EXPECT_EQ(JeuVoies[1].DemandeIO, 1);
  EXPECT_EQ(JeuVoies[1].EtatIO, 0);
  EXPECT_EQ(p.Commandes[1].Enfonce, 0);
  EXPECT_EQ(Image(ObjetsPlan.Commandes[1]), Modele(TModeleIcone::PoussoirOff));
  JeuVoies[1].DemandeIO = 0;
  // The button is no longer marked as pressed, so another pass at the same time must not send a
  // second release.
  RelachePoussoirsPlan(ProprietairesDuProcessus(), Horloge);
  EXPECT_EQ(JeuVoies[1].DemandeIO, 0);

  // A button index past the map's buttons does nothing.
  CliqueBoutonPlanES(*fenetre_, 2);
  EXPECT_EQ(JeuVoies[1].DemandeNetIO + JeuVoies[1].DemandeIO, 0);

  // A map shown again shows the switch as it was left.
  CliqueBoutonPlanES(*fenetre_, 0);
  // Removing the icons must not lose the switch's position, so it cannot live in the icon itself.
  DetruitObjetsPlan(JeuVoies, 0);
  CreeIconesPlan(*fenetre_, 0, 0);
  EXPECT_EQ(Image(ObjetsPlan.Commandes[0]), Modele(TModeleIcone::PoussoirOn));
}

// Checks which channel DemandeCommandeSortie picks. A command tied to a camera goes to the first
// tile showing it, or else to the channel just past the tiles; a NetIO command needs no particular
// camera and takes the first tile without a map.
TEST_F(PlanTuile, OutputCommandsGoOnTheChannelOfTheirCamera) {
  struct Cas {
    const char* nom;
    std::int32_t layout;
    std::int32_t genre;
    int voie;  // -1: dropped
    // The request flag this genre of output raises, as a member pointer, so that one loop can
    // check all the genres.
    std::uint8_t TVoie::*demande;
  };
  const Cas cas[] = {
      {"camera on tiles 3 and 5", 0, kGenreSortieCamera, 3, &TVoie::DemandeIO},
      {"own device", 0, kGenreSortieTov, 3, &TVoie::DemandeTovIO},
      {"ISIN", 1, kGenreSortieIsin, 3, &TVoie::DemandeIsinIO},
      {"camera in no tile of 4", 2, kGenreSortieCamera, 4, &TVoie::DemandeIO},
      {"NetIO: the first tile without a map", 2, 1, 1, &TVoie::DemandeNetIO},
  };
  for (const Cas& c : cas) {
    // Drops the bindings and requests of the case before; the map flag of tile 0 goes with them
    // and is set again below.
    JeuVoies.InitialiseVoies();
    Mosaique(c.layout);
    JeuVoies[0].TuilePlan = 1;
    Lie(1, 9, "Hall");
    // The four-tile layout has no tile 5, so camera 7 stays unbound there, which is what the "in
    // no tile" case needs.
    if (ModeleSites.NbTuiles > 5) {
      Lie(3, 7, "Quai");
      Lie(5, 7, "Quai");
    }
    DemandeCommandeSortie(JeuVoies, ModeleSites, "centrale", 6, 1, c.genre, 7);
    // Looks at all the channels and not just the expected one: camera 7 is on tiles 3 and 5, and a
    // command queued on both would drive the output twice.
    for (int v = 0; v < kNbVoies; ++v) {
      EXPECT_EQ(JeuVoies[v].*c.demande, v == c.voie ? 1 : 0) << c.nom << " channel " << v;
    }
    // Channel 4, which no tile used, must have been given camera 7 along with the command. The
    // NetIO command leaves channel 1 on its camera 9.
    EXPECT_EQ(JeuVoies[c.voie].IdCamera, c.genre == 1 ? 9 : 7) << c.nom;
  }
  // With 16 tiles none showing the camera there is no channel left for it.
  JeuVoies.InitialiseVoies();
  Mosaique(0);
  DemandeCommandeSortie(JeuVoies, ModeleSites, "", 1, 1, kGenreSortieCamera, 7);
  for (int v = 0; v < kNbVoies; ++v) EXPECT_EQ(JeuVoies[v].DemandeIO, 0) << v;
}

// Link buttons either change the map of the tile or queue a preset on the tile that shows the
// target camera. The preset needs the pan-tilt-zoom right on that camera and is written to the
// history.
TEST_F(PlanTuile, LinkButtonsShowAnotherMapOrSendACameraToAPreset) {
  inst_.WriteFile("DONNEES/PLANS/sous-sol.png", "");
  ASSERT_TRUE(Uni(40, 30, qRgb(10, 120, 40))
                  .save(QString::fromStdString(Dossiers.RepDonnees + "/PLANS/sous-sol.png")));
  Bouton("vers.png", qRgb(0, 200, 200));
  CopieTexte(ModeleSites.Plans[1].Image, Dossiers.RepDonnees + "/PLANS/sous-sol.png");
  Camera(ModeleSites.Plans[1], 7, "Quai", 50, 50);
  TPlanVisu& p = ModeleSites.Plans[0];
  Camera(p, 8, "Hall", 10, 10);
  Lien(p, kBoutonPlanOuvrePlan, 2, 0, "vers.png", 75, 25);
  Lien(p, kBoutonPlanPreset, 7, 1, "vers.png", 80, 80);
  // No map has the id 99; this link is used at the end of the test.
  Lien(p, kBoutonPlanOuvrePlan, 99, 0, "vers.png", 90, 90);
  Mosaique(2);
  Lie(2, 7, "Quai");
  CreeIconesPlan(*fenetre_, 0, 0);

  // To a preset: the tile that shows the camera, preset 1 being index 0.
  ModeleSites.ConnexionAnonyme = 0;
  sites_test::Connecte({{.camera = 7, .live = true, .ptz = false}});
  CliqueLienPlan(*fenetre_, static_cast<TIconePlan*>(ObjetsPlan.Boutons[1].data())->Tag());
  // The test runs the timer's handler itself, so the refusal below is checked after the click was
  // dealt with and not merely before the timer fired.
  TimerBoutonPlanTimer(*fenetre_);
  EXPECT_EQ(JeuVoies[2].DemandeGpr, 0);  // no pan-tilt-zoom right on the camera
  // The same click with the right granted; the right is the one difference from the refused try.
  sites_test::Connecte({{.camera = 7, .live = true, .ptz = true}});
  CliqueLienPlan(*fenetre_, 1);
  TimerBoutonPlanTimer(*fenetre_);
  EXPECT_EQ(JeuVoies[2].DemandeGpr, 1);
  // Presets count from 1 on the map and from 0 in the request, so preset 1 is queued as 0.
  EXPECT_EQ(JeuVoies[2].NumeroPreset, 0);
  EXPECT_EQ(SelectionTuile.VoiePtz, 2);
  const std::string historique = inst_.ReadFile("DONNEES/historique.txt");
  // The history is in Windows-1252, where \xE9 is the accented e. The escape ends there because
  // the p after it is no hexadecimal digit; a letter from a to f in that place would be read as
  // part of it.
  EXPECT_NE(historique.find("Commande PTZ\tV\toperateur\tC\tQuai\tD\xE9placement au Preset 1\t"),
            std::string::npos)
      << historique;

  // To another map: the tile takes it, with its icons.
  CliqueLienPlan(*fenetre_, 0);
  // The link names map id 2, which is index 1 in the model. This time the window's own event loop
  // carries the change out.
  ASSERT_TRUE(viewer_app_test::Attend([] { return Tuiles.PlanCourant == 1; }));
  EXPECT_EQ(JeuVoies[0].TuilePlan, 1);
  EXPECT_STREQ(JeuVoies[0].NomCamera, "Sous-sol");
  EXPECT_EQ(std::string(JeuVoies[0].CheminPlan), Dossiers.RepDonnees + "/PLANS/sous-sol.png");
  // A map tile has no camera, so the channel's camera id goes back to -1 and camera commands
  // cannot match it.
  EXPECT_EQ(JeuVoies[0].IdCamera, -1);
  EXPECT_TRUE(ComposantTuile<QLabel>(*fenetre_, "Titre", 0)->isHidden());
  ASSERT_FALSE(ObjetsPlan.Cameras[0].isNull());
  EXPECT_EQ(ObjetsPlan.Cameras[0]->toolTip(), "Quai");  // the first map's "Hall" is gone
  EXPECT_TRUE(ObjetsPlan.Boutons[0].isNull());
  EXPECT_EQ(ImageTuile(0)->Picture().convertToFormat(QImage::Format_ARGB32),
            Uni(40, 30, qRgb(10, 120, 40)));

  // A target map that does not exist: the tile is left without a map.
  Tuiles.PlanCourant = 0;
  // The second map has no link buttons, so the first map's icons are made again before its link 2
  // is clicked.
  DetruitObjetsPlan(JeuVoies, 0);
  CreeIconesPlan(*fenetre_, 0, 0);
  CliqueLienPlan(*fenetre_, 2);
  TimerBoutonPlanTimer(*fenetre_);
  EXPECT_EQ(JeuVoies[0].TuilePlan, 0);
}

// A camera point takes the alarm picture on an alarm or motion event and gets its former one back
// after more than 5 seconds. One point has its own picture and the other the default, which covers
// both ways back.
TEST_F(PlanTuile, CameraPointsShowTheAlarmsOfTheEventsForFiveSeconds) {
  Bouton("cam7.png", qRgb(200, 0, 200));
  TPlanVisu& p = ModeleSites.Plans[0];
  Camera(p, 7, "Quai", 25, 50, "cam7.png");
  Camera(p, 8, "Hall", 50, 50);
  CreeIconesPlan(*fenetre_, 0, 0);
  // Kept from before the alarm, to be compared with what the point shows afterwards.
  const QImage normal = Image(ObjetsPlan.Cameras[0]);

  // The recorder reports the camera's alarm: its point is in alarm until 5 s have passed.
  Horloge = 2000;
  EXPECT_TRUE(Envoie(IdsMessages.OrvaleKp9WM_INFO_ALARME, 7, 1));
  MajAlarmesPlan(ProprietairesDuProcessus(), Horloge);
  EXPECT_EQ(Image(ObjetsPlan.Cameras[0]), Modele(TModeleIcone::CameraAlarme));
  EXPECT_EQ(Image(ObjetsPlan.Cameras[1]), Modele(TModeleIcone::Camera));
  Horloge = 2005;
  // 2005 - 2000 = 5 still counts as in alarm; at 2006 the difference is 6 and the mark goes.
  MajAlarmesPlan(ProprietairesDuProcessus(), Horloge);
  EXPECT_EQ(Image(ObjetsPlan.Cameras[0]), Modele(TModeleIcone::CameraAlarme));
  Horloge = 2006;
  MajAlarmesPlan(ProprietairesDuProcessus(), Horloge);
  EXPECT_EQ(Image(ObjetsPlan.Cameras[0]), normal);  // its own picture again
  EXPECT_EQ(p.AlarmesCameras[0], 0);

  // A motion event marks the point the same way.
  Evenement(1, 8);
  MajAlarmesPlan(ProprietairesDuProcessus(), Horloge);
  EXPECT_EQ(Image(ObjetsPlan.Cameras[1]), Modele(TModeleIcone::CameraAlarme));
  // The motion event came at 2006, so 6 seconds have passed.
  Horloge = 2012;
  MajAlarmesPlan(ProprietairesDuProcessus(), Horloge);
  EXPECT_EQ(Image(ObjetsPlan.Cameras[1]), Modele(TModeleIcone::Camera));
}

// Input states are queued by EvenementEtatEntree and shown by MajEtatsPlan, which takes out of the
// queue those that belong to an indicator of the current map.
TEST_F(PlanTuile, StateIndicatorsTakeTheStatesOfTheirInputs) {
  TPlanVisu& p = ModeleSites.Plans[0];
  p.NbEtats = 2;
  p.Etats[0].IdPeripherique = 3;
  p.Etats[0].Entree = 1;
  p.Etats[1].IdPeripherique = 3;
  p.Etats[1].Entree = 2;
  CreeIconesPlan(*fenetre_, 0, 0);
  // Input 1 of device 3 goes on, input 5 is on no indicator.
  EvenementEtatEntree(*fenetre_, 3u << 16, (1 << 16) | 1);
  EvenementEtatEntree(*fenetre_, 3u << 16, (1 << 16) | 5);
  ASSERT_EQ(EtatEvenements.NbEtatsEntrees, 2);
  MajEtatsPlan(Tuiles, ModeleSites);
  EXPECT_EQ(Image(ObjetsPlan.Etats[0]), Modele(TModeleIcone::EtatOn));
  EXPECT_EQ(Image(ObjetsPlan.Etats[1]), Modele(TModeleIcone::EtatOff));
  // The state of input 5 stays queued because no indicator shows it; the one for input 1 was used
  // and removed.
  ASSERT_EQ(EtatEvenements.NbEtatsEntrees, 1);
  EXPECT_EQ(EtatEvenements.EtatsEntrees[0].Entree, 5);
  // The high half is 0 here, so input 1 is reported off.
  EvenementEtatEntree(*fenetre_, 3u << 16, 1);
  MajEtatsPlan(Tuiles, ModeleSites);
  EXPECT_EQ(Image(ObjetsPlan.Etats[0]), Modele(TModeleIcone::EtatOff));
}

// The other ways a map reaches a tile: a saved screen's map cell, the camera tree's map dropped
// on a tile; and a camera point dragged onto a tile.
TEST_F(PlanTuile, SavedScreensAndDropsShowTheMapWithItsIcons) {
  InstalleFabriquesViewer();
  sites_test::Plan enregistrement{.id = 1, .libelle = "Accueil", .image = "accueil.png"};
  enregistrement.cameras = {{.x = 50, .y = 50, .id = 7}};
  inst_.WriteFile("DONNEES/plans_v1.dat", sites_test::OctetsPlan(enregistrement));
  Camera(ModeleSites.Plans[0], 7, "Quai", 50, 50);
  Camera(ModeleSites.Plans[1], 9, "Hall", 10, 10);
  // The drag at the end finds its tile through global coordinates, so the window is given a fixed
  // size and shown.
  fenetre_->setGeometry(0, 0, 1280, 800);
  fenetre_->show();
  DelaisViewer.DelaisDepot = TDelaisDepot{0, 0};

  // The saved screen's tile 0 is map 0 (10001).
  for (std::int32_t& c : ReglagesAffichage.CamerasTuilesSauvees) c = -1;
  ReglagesAffichage.CamerasTuilesSauvees[0] = 10001;
  // The checks follow without a wait, so the sequence has to have made the icons by the time Lance
  // returns.
  plat::TSequences::Fenetre().Lance(AppliqueMosaique(2, true));
  ASSERT_FALSE(ObjetsPlan.Cameras[0].isNull());
  EXPECT_EQ(ObjetsPlan.Cameras[0]->toolTip(), "Quai");
  EXPECT_EQ(ObjetsPlan.Cameras[0]->parentWidget(), ComposantTuile<QFrame>(*fenetre_, "Panel", 0));
  // Placed with the tile.
  EXPECT_EQ(ObjetsPlan.Cameras[0]->pos(),
            PositionIconePlan(ComposantTuile<TImageTuile>(*fenetre_, "Image", 0), 50, 50));

  // Map 1 from the camera tree dropped on tile 3.
  DetruitObjetsPlan(JeuVoies, 0);
  // Tuiles.SelectionPlan stands for the map picked in the tree, by its index and not its id;
  // releasing on tile 3 then shows it there.
  Tuiles.SelectionPlan = 1;
  RelacheTuile(*fenetre_, 3);
  EXPECT_EQ(JeuVoies[3].TuilePlan, 1);
  ASSERT_FALSE(ObjetsPlan.Cameras[0].isNull());
  EXPECT_EQ(ObjetsPlan.Cameras[0]->toolTip(), "Hall");
  EXPECT_EQ(ObjetsPlan.Cameras[0]->parentWidget(), ComposantTuile<QFrame>(*fenetre_, "Panel", 3));

  // Its camera point dragged onto tile 1: the tile shows the camera.
  QWidget* point = ObjetsPlan.Cameras[0];
  const QPoint dans(2, 2);
  // Qt sends the release to the widget that took the press, wherever the pointer is by then. The
  // drop point, (40, 40) in the panel of tile 1, is therefore expressed in the icon's own
  // coordinates.
  const QPoint cible = point->mapFromGlobal(
      ComposantTuile<QFrame>(*fenetre_, "Panel", 1)->mapToGlobal(QPoint(40, 40)));
  QMouseEvent appui(QEvent::MouseButtonPress, dans, point->mapToGlobal(dans), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QMouseEvent relache(QEvent::MouseButtonRelease, cible, point->mapToGlobal(cible), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  // The press records the index of the dragged camera point, here 0; the release uses it to find
  // the camera and puts it back to -1.
  QCoreApplication::sendEvent(point, &appui);
  EXPECT_EQ(Tuiles.CameraPlanGlissee, 0);
  QCoreApplication::sendEvent(point, &relache);
  ASSERT_TRUE(viewer_app_test::Attend([] { return JeuVoies[1].IdCamera == 9; }));
  EXPECT_STREQ(JeuVoies[1].NomCamera, "Hall");
  EXPECT_EQ(JeuVoies[1].TuilePlan, 0);
  EXPECT_EQ(Tuiles.CameraPlanGlissee, -1);
}

// A floor plan: rooms drawn on a light background.
QImage PlanDessine() {
  // ARGB32 and opaque colours, saved as PNG without loss, let the last test compare the tile's
  // picture with this one pixel by pixel.
  QImage i(640, 420, QImage::Format_ARGB32);
  i.fill(qRgb(236, 232, 220));
  QPainter p(&i);
  p.setPen(QPen(QColor(60, 60, 70), 6));
  p.drawRect(20, 20, 600, 380);
  p.drawLine(260, 20, 260, 260);
  p.drawLine(20, 260, 420, 260);
  p.drawLine(420, 160, 420, 400);
  p.setPen(QColor(90, 90, 100));
  p.setFont(QFont("Sans", 16));
  p.drawText(60, 80, "Hall");
  p.drawText(300, 80, "Bureaux");
  p.drawText(60, 320, "Quai");
  p.drawText(460, 320, "Stock");
  return i;
}

// An alarm event naming a map switches to the six-tile layout, puts the map in tile 0 and the
// site's cameras in the tiles after it. The test then checks that the action is ignored outside
// live mode.
TEST_F(PlanTuile, TheAlarmMapTakesTheFirstTileOfTheSixTileLayout) {
  InstalleFabriquesViewer();
  DelaisViewer.DelaisPlan = TDelaisPlan{0, 0, 60'000, 5};
  // Three cameras, CamA to CamC with ids 20 to 22, are what the layout has to spread over tiles 1
  // to 3.
  ModeleSites.NbCamerasSites = 3;
  for (int i = 0; i < 3; ++i) {
    ModeleSites.CamerasSites[i].IdCamera = 20 + i;
    CopieTexte(ModeleSites.CamerasSites[i].Nom, std::string("Cam") + char('A' + i));
    ModeleSites.CamerasSites[i].VoieEnregistreur = i + 1;
  }
  const QImage dessin = PlanDessine();
  ASSERT_TRUE(dessin.save(QString::fromStdString(Dossiers.RepDonnees + "/PLANS/sous-sol.png")));
  CopieTexte(ModeleSites.Plans[1].Image, Dossiers.RepDonnees + "/PLANS/sous-sol.png");
  Camera(ModeleSites.Plans[1], 21, "CamB", 20, 20);
  Camera(ModeleSites.Plans[1], 22, "CamC", 15, 70);
  ModeleSites.Plans[1].NbEtats = 1;
  ModeleSites.Plans[1].Etats[0].IdPeripherique = 3;
  ModeleSites.Plans[1].EtatsX[0] = 50;
  ModeleSites.Plans[1].EtatsY[0] = 30;
  Commande(ModeleSites.Plans[1], "Porte", "centrale", 1, 0, 1, true, 0);
  Commande(ModeleSites.Plans[1], "Sirene", "centrale", 1, 0, 2, false, 3);
  ModeleSites.Plans[1].CommandesX[0] = 60;
  ModeleSites.Plans[1].CommandesY[0] = 30;
  ModeleSites.Plans[1].CommandesX[1] = 75;
  ModeleSites.Plans[1].CommandesY[1] = 75;
  // Starts without a map in tile 0, or the wait below would be over before the event had any
  // effect.
  JeuVoies[0].TuilePlan = 0;
  Composant<QCheckBox>(*fenetre_, "FlagAutoRemplissage")->setChecked(false);

  // The event carries the map's id, 2, which is "Sous-sol" at index 1.
  Evenement(11, 2);
  ASSERT_TRUE(viewer_app_test::Attend([] { return JeuVoies[0].TuilePlan == 1; }));
  EXPECT_EQ(Tuiles.CodeMosaique, 4);
  EXPECT_STREQ(JeuVoies[0].NomCamera, "Sous-sol");
  EXPECT_EQ(JeuVoies[0].IdCamera, -1);
  EXPECT_EQ(JeuVoies[0].VoieEnregistreur, -1);
  EXPECT_STREQ(JeuVoies[1].NomCamera, "CamA");  // the cameras from tile 1 on
  EXPECT_STREQ(JeuVoies[3].NomCamera, "CamC");
  // The action must leave the operator's auto-fill choice as it was set above.
  EXPECT_FALSE(Composant<QCheckBox>(*fenetre_, "FlagAutoRemplissage")->isChecked());
  EXPECT_EQ(Tuiles.PlanEnPremiereTuile, 0);
  EXPECT_EQ(Tuiles.PlanCourant, 1);
  ASSERT_FALSE(ObjetsPlan.Cameras[0].isNull());
  EXPECT_EQ(ObjetsPlan.Cameras[0]->parentWidget(), ComposantTuile<QFrame>(*fenetre_, "Panel", 0));
  EXPECT_TRUE(ComposantTuile<QLabel>(*fenetre_, "Titre", 0)->isHidden());
  EXPECT_EQ(ImageTuile(0)->Picture().convertToFormat(QImage::Format_ARGB32), dessin);
  if (const char* dossier = std::getenv("KP_VIEWER_GRAB_DIR")) {
    // The tiles as a live screen lays them out, one camera point in alarm.
    ModeleSites.Plans[1].AlarmesCameras[1] = 1;
    // The movement is stamped with the present time so that it counts as recent in the picture
    // saved below.
    JeuVoies[1].HeureMouvement = static_cast<std::int32_t>(Horloge);
    MajAlarmesPlan(ProprietairesDuProcessus(), Horloge);
    CliqueBoutonPlanES(*fenetre_, 0);
    fenetre_->setGeometry(0, 0, 1280, 800);
    fenetre_->show();
    PlaceTuiles();
    fenetre_->grab().save(QString::fromLocal8Bit(dossier) + "/map-tile.png");
  }

  // Outside live mode the action does nothing.
  Etat.ModeLive = 0;
  // Empties the tile again, so that a 1 afterwards could come from nothing but the call below.
  // That call takes the map's name and skips the event.
  JeuVoies[0].TuilePlan = 0;
  AffichePlanPosteCentral(*fenetre_, "Accueil");
  EXPECT_EQ(JeuVoies[0].TuilePlan, 0);
}

}  // namespace
