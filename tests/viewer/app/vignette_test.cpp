// The camera tree's selection and the thumbnail window: the site model built from record
// files into the main window's tree, the preview channel 16 served live by the simulated
// recorder, the drag of the thumbnail onto a tile. With KP_VIEWER_GRAB_DIR set the grabs are
// saved there as PNG files.
#include <gtest/gtest.h>

#include <QApplication>
#include <atomic>
#include <QBuffer>
#include <QCheckBox>
#include <QImage>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QTreeWidget>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/text/cp1252.h"
#include "suite/controls/panel.h"
#include "tests/peers/recorder/recorder_peer.h"
#include "tests/support/ffmpeg_streams.h"
#include "tests/viewer/app/events_fixture.h"
#include "tests/viewer/core/sites_fixture.h"
#include "viewer/app/directx/affichage_directx.h"
#include "viewer/core/channel_set.h"
#include "viewer/core/locks.h"
#include "viewer/core/site_construction.h"
#include "viewer/live/th_decode_client.h"
#include "viewer/live/th_decode_client_dx.h"
#include "viewer/live/th_transport_client.h"
#include "viewer/live/tile_picture.h"

namespace {

using viewer_app_test::Composant;
using viewer_app_test::ComposantTuile;

#ifdef KP_FFMPEG
// The build gives the encoder's path, which is needed by the live preview test alone.
constexpr const char* kFfmpeg = KP_FFMPEG;
#else
constexpr const char* kFfmpeg = "";
#endif

using viewer_app_test::Attend;
namespace st = sites_test;

// Names are compared as code page 1252 bytes, where \xE9 is the accented e.
const std::string kCameras = "Cam\xE9ras";

// The pictures used here are of one plain colour, so the centre pixel stands for the whole and
// stays clear of scaled edges. A null pixmap has no such pixel, so the tests first check that a
// picture was shown.
QColor CouleurMilieu(const QPixmap& p) {
  const QImage i = p.toImage();
  return i.pixelColor(i.width() / 2, i.height() / 2);
}

// The margin absorbs the small shifts of scaling and video compression: an expected 0xC0 (192)
// accepts 168 to 216. The test colours lie further apart than that in at least one component.
void ProcheDe(const QColor& c, int r, int g, int b) {
  EXPECT_NEAR(c.red(), r, 24);
  EXPECT_NEAR(c.green(), g, 24);
  EXPECT_NEAR(c.blue(), b, 24);
}

// Gives each test a window whose tree holds two cameras, one predefined screen and one map, loaded
// from record files, with a simulated recorder behind the cameras. Children of a tree group are
// chosen by position: camera 0 is Entree (id 5) and camera 1 is Parking (id 7).
class Arbre : public viewer_events_test::FenetreEvenementsTest {
 protected:
  void SetUp() override {
    FenetreEvenementsTest::SetUp();
    InstalleFabriquesViewer();
    EtatIncrustations.ModeDirectX = 0;  // the live preview is for the GDI display
    modules_.ResoutAdresse = &st::ResolveurTest;
    std::string cameras;
    for (const st::Camera& c : {st::Camera{.id = 5, .libelle = "Entree", .codec = kCodecMpeg4},
                                st::Camera{.id = 7, .libelle = "Parking", .codec = kCodecMpeg4}}) {
      // The records lie end to end in a single file.
      cameras += st::OctetsCamera(c);
    }
    inst_.WriteFile("DONNEES/cameras_v1.dat", cameras);
    // The recorder's port is known once peer_ exists, so this record is built at run time and
    // lists both camera ids.
    inst_.WriteFile("DONNEES/enregistreurs_v1.dat",
                    st::OctetsEnregistreur(1, st::kEnregistreurDistant, {5, 7}, peer_.Port()));
    // One cell showing camera 7 in layout 11: applying this screen must give mosaic code 11 and a
    // single tile.
    inst_.WriteFile(
        "DONNEES/monitorings_v1.dat",
        st::OctetsMonitoring(
            1, {st::Ecran{.libelle = "Parking seul", .disposition = 11, .cellules = {{1, 7, 0}}}}));
    st::Plan plan{.id = 3, .libelle = "Sous-sol", .image = "soussol.png"};
    plan.cameras = {st::Icone{.x = 10, .y = 10, .id = 5}};
    inst_.WriteFile("DONNEES/plans_v1.dat", st::OctetsPlan(plan));
    QImage carte(64, 48, QImage::Format_RGB32);
    carte.fill(QColor(0xC0, 0x40, 0xC0));
    ASSERT_TRUE(carte.save(QString::fromStdString(inst_.Data("PLANS/soussol.png"))));
    // Entree's reference picture, green.
    QImage reference(160, 120, QImage::Format_RGB888);
    reference.fill(QColor(0x20, 0xC0, 0x40));
    // The file carries the camera's label. Parking gets none, which the slow link test uses to see
    // the "no thumbnail" label.
    ASSERT_TRUE(reference.save(QString::fromStdString(inst_.Data("Entree.bmp")), "BMP"));

    // As the start-up reads it from the recorder record.
    Modes.PortVideo = peer_.Port();
    // With the anonymous connection, nodes can be chosen without an identified user. The test on
    // user rights sets it back to 0.
    ModeleSites.ConnexionAnonyme = 1;
    TVueModeleSites vue;
    // The window has to fill the view before the load, since ChargeModeleSites builds the tree
    // through it.
    fenetre_->LieModeleSites(vue);
    ChargeModeleSites(ModeleSites, vue, 1, st::ResolveurTest);
    // If a record file is not read as intended, the test stops here instead of failing later on a
    // missing tree node.
    ASSERT_EQ(ModeleSites.NbCamerasSites, 2);
    ASSERT_EQ(ModeleSites.NbEcrans, 1);
    ASSERT_EQ(ModeleSites.NbPlansVisu, 1);
    Composant<QCheckBox>(*fenetre_, "FlagAutoRemplissage")->setChecked(false);
    // Qt then treats the window as shown and lays it out, without putting it on the screen.
    fenetre_->setAttribute(Qt::WA_DontShowOnScreen);
    Composant<QWidget>(*fenetre_, "GroupeCmdMagneto")->hide();
    fenetre_->show();
    fenetre_->setWindowState(Qt::WindowNoState);
    fenetre_->setGeometry(0, 0, 1280, 800);
    fenetre_->layout()->activate();
    plat::TSequences::Fenetre().Lance(AppliqueMosaique(2, false));
    // State and size are set again after the mosaic was applied, so that the tiles are placed in a
    // 1280x800 window whatever that sequence did to it. activate() applies the layout at once
    // instead of at a later event.
    fenetre_->setWindowState(Qt::WindowNoState);
    fenetre_->setGeometry(0, 0, 1280, 800);
    fenetre_->layout()->activate();
    QCoreApplication::processEvents();
    PlaceTuiles();
    ASSERT_NE(EtatVignette.Vignette, nullptr);
    EtatVignette.Vignette->setAttribute(Qt::WA_DontShowOnScreen);
  }
  // The threads of channel 16 use the window's objects, so they are stopped and deleted before the
  // base class takes the window down.
  void TearDown() override {
    // The stop flag is raised under the global lock, and left alone if the lock cannot be taken.
    if (VerrouGlobal() == 0) {
      ArretGeneral = 1;
      LibereGlobal();
    }
    for (TThreadViewer type : {TThreadViewer::TransportClient, TThreadViewer::DecodeClient}) {
      plat::Thread* t = type == TThreadViewer::TransportClient
                            ? static_cast<plat::Thread*>(ThreadsDirect.ThTransport[16])
                            : static_cast<plat::Thread*>(ThreadsDirect.ThDecode[16]);
      // Two of the slots are filled by the live preview test; the other tests leave them null.
      if (t == nullptr) continue;
      // The factory must drop its pointer first, or it would keep one to a deleted thread.
      FabriqueThreadViewer(type).Oublie(16);
      delete t;
    }
    FenetreEvenementsTest::TearDown();
  }

  // Looks at the top-level nodes and gives null when none bears that text.
  QTreeWidgetItem* Racine(const std::string& texte) {
    const auto* arbre = Composant<QTreeWidget>(*fenetre_, "Tree");
    for (int i = 0; i < arbre->topLevelItemCount(); ++i) {
      QTreeWidgetItem* n = arbre->topLevelItem(i);
      if (plat::text::FromQString(n->text(0)) == texte) return n;
    }
    return nullptr;
  }
  // Chooses a node as the operator does, the pointer resting at a point of the tree.
  void Choisit(QTreeWidgetItem* noeud) {
    QMouseEvent bouge(QEvent::MouseMove, QPointF(40, 60), QPointF(40, 60), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    auto* arbre = Composant<QTreeWidget>(*fenetre_, "Tree");
    // The move goes first because the thumbnail opens relative to the pointer's last place in the
    // tree, as soon as the node is chosen.
    QCoreApplication::sendEvent(arbre->viewport(), &bouge);
    arbre->setCurrentItem(noeud);
  }
  // The point is local to the thumbnail's image and is turned into a screen position at the time
  // of the call, so the same point gives another position once the window has moved. A release
  // reports no button still held, as Qt does.
  void Souris(QEvent::Type type, QPoint point) {
    QMouseEvent e(
        type, QPointF(point), QPointF(EtatVignette.Vignette->Image1->mapToGlobal(point)), Qt::LeftButton,
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(EtatVignette.Vignette->Image1, &e);
  }
  void Grab(QWidget* w, const char* nom) {
    if (const char* dossier = std::getenv("KP_VIEWER_GRAB_DIR")) {
      w->grab().save(QString::fromLocal8Bit(dossier) + "/" + nom);
    }
  }

  // What the simulated recorder serves; its connections end with it, before these go.
  std::string octets_;
  // Raised by the test while the recorder's handler polls it from another thread, hence atomic.
  std::atomic<bool> sert_{false};
  peers::RecorderPeer peer_;
};

TEST_F(Arbre, ACameraChosenInTheTreeIsPreviewedLiveAndDraggedOntoATile) {
  if (std::string(kFfmpeg).empty()) GTEST_SKIP() << "ffmpeg not found";
  // Two seconds at 25 pictures a second make 50 plain blue pictures. A key picture at least every
  // 12 lets a decoder join within about half a second, and without B pictures they come out in the
  // order they were sent.
  const auto flux = testing_support::FfmpegStream(
      kFfmpeg, inst_.Dir(), "bleu.m4v", "color=c=0x2060C0:size=320x240:rate=25",
      {"-t", "2", "-c:v", "mpeg4", "-q:v", "3", "-g", "12", "-bf", "0", "-f", "m4v"});
  // With no bytes, the handler's outer loop below would turn without ever sending or pausing.
  ASSERT_FALSE(flux.empty());
  octets_.assign(flux.begin(), flux.end());
  // The stream starts once the reference picture was seen, so that the two never race.
  peer_.SetHandler("XNC", [this](peers::RecorderConnection& c, const std::string&) {
    const std::string& octets = octets_;
    while (!sert_ && !c.Stopping()) c.Pause(5);
    // The short clip is sent again and again until the connection stops, so pictures keep coming
    // however long the test waits.
    while (!c.Stopping()) {
      for (std::size_t i = 0; i < octets.size(); i += 16'384) {
        // Slices of 16384 bytes: a clip of 40000 would go as 16384, 16384 and 7232. A failed send
        // means that the other side has gone, which ends the handler.
        if (!c.Send(octets.substr(i, 16'384))) return;
        c.Pause(8);
        if (c.Stopping()) return;
      }
    }
  });
  // The delays are set before the two threads that use them are made.
  DelaisViewer.DelaisTransportClient.Demarrage = 0;
  DelaisViewer.DelaisTransportClient.AvantBoucle = 0;
  DelaisViewer.DelaisTransportClient.NouvelleCamera = 5;
  DelaisViewer.DelaisTransportClient.AttenteDonnees = 5;
  DelaisViewer.DelaisDecodageClient.Demarrage = 0;
  DelaisViewer.DelaisDecodageClient.PremierPassage = 20;
  // The program's decoding thread, as if the start-up were over, on the window's owners.
  TModulesDecodage decodage = ModulesDecodageViewer();
  decodage.Environnement = [] {
    EnvironnementDecodage e;
    e.DemarrageTermine = true;
    e.ModeLive = true;
    return e;
  };
  const TProprietaires& p = fenetre_->Proprietaires();
  // Made directly instead of by its factory, so that the changed Environnement can be given to it.
  // Storing it in the slot is what lets TearDown find and delete it.
  ThreadsDirect.ThDecode[kVoieVignette] = plat::NewThread<TH_DecodeClientDX>(
      false, kVoieVignette, p.Voies, p.JeuTuiles, ThreadsDirect, decodage,
      ModulesDirectXViewer(p.JeuTuiles), p.Delais.DelaisDecodageClient, p.Delais.DelaisRemiseDX);
  ASSERT_NE(FabriqueThreadViewer(TThreadViewer::TransportClient).Cree(false, kVoieVignette),
            nullptr);

  QTreeWidgetItem* cameras = Racine(kCameras);
  ASSERT_NE(cameras, nullptr);
  ASSERT_EQ(cameras->childCount(), 2);
  Choisit(cameras->child(0));
  // The thumbnail opens below the pointer with the reference picture...
  ASSERT_TRUE(Attend([&] { return EtatVignette.Vignette->isVisible() && EtatVignette.Vignette->NbAffichages() >= 1; }));
  // This is the position in the site model, not the camera's id, which is 5.
  EXPECT_EQ(Tuiles.SelectionCamera, 0);
  EXPECT_EQ(Tuiles.SelectionPlan, -1);
  EXPECT_STREQ(JeuVoies[kVoieVignette].NomCamera, "Entree");
  EXPECT_EQ(JeuVoies[kVoieVignette].DirectActif, 1);
  EXPECT_EQ(EtatVignette.Vignette->size(), QSize(120, 90));
  // The pointer rested at (40, 60) in the tree, and the thumbnail's corner is expected 50 pixels
  // lower, at (40, 110).
  const QPoint sous =
      Composant<QTreeWidget>(*fenetre_, "Tree")->viewport()->mapToGlobal(QPoint(40, 60 + 50));
  EXPECT_EQ(EtatVignette.Vignette->pos(), sous);
  ProcheDe(CouleurMilieu(EtatVignette.Vignette->Image1->pixmap()), 0x20, 0xC0, 0x40);
  // ... then the camera's live picture from the recorder.
  sert_ = true;
  EXPECT_TRUE(
      peer_.WaitForRequest([](const std::string& r) { return r == "XNC;Entree;"; }, 20'000));
  ASSERT_TRUE(Attend(
      [&] {
        // Blue tells the two pictures apart: 0x40 in the reference and 0xC0 in the stream, while
        // red is 0x20 in both.
        const QColor c = CouleurMilieu(EtatVignette.Vignette->Image1->pixmap());
        return std::abs(c.blue() - 0xC0) < 24 && std::abs(c.red() - 0x20) < 24;
      },
      30'000))
      << "pictures shown: " << EtatVignette.Vignette->NbAffichages();
  EXPECT_TRUE(EtatVignette.Vignette->LabelPasImage->isHidden());
  if (const char* dossier = std::getenv("KP_VIEWER_GRAB_DIR")) {
    // The main window with the thumbnail where it floats over it.
    QImage image = fenetre_->grab().toImage();
    // Grabbing the main window leaves out the thumbnail, which is a window of its own, so it is
    // painted in at its place.
    QPainter peintre(&image);
    peintre.drawPixmap(fenetre_->mapFromGlobal(EtatVignette.Vignette->pos()), EtatVignette.Vignette->grab());
    peintre.end();
    image.save(QString::fromLocal8Bit(dossier) + "/thumbnail.png");
  }

  // Dragged onto tile 3: the camera goes there and the preview stops.
  const QFrame* tuile3 = ComposantTuile<QFrame>(*fenetre_, "Panel", 2);
  const QPoint centreTuile = tuile3->mapToGlobal(tuile3->rect().center());
  const QPoint depart(20, 20);
  Souris(QEvent::MouseButtonPress, depart);
  const QPoint centre = EtatVignette.Vignette->pos() + QPoint(60, 45);
  // The drag moves the window by the distance from the pressed point. With the thumbnail's centre
  // at (100, 200) and the tile's at (500, 300), the pointer goes from (20, 20) to (420, 120) and
  // the window shifts by (400, 100).
  Souris(QEvent::MouseMove, depart + (centreTuile - centre));
  EXPECT_EQ(EtatVignette.Vignette->pos() + QPoint(60, 45), centreTuile);
  // The window has moved since, so this local point now lies further off on the screen. That does
  // not matter: the release reports the window's centre, not the pointer.
  Souris(QEvent::MouseButtonRelease, depart + (centreTuile - centre));
  EXPECT_FALSE(EtatVignette.Vignette->isVisible());
  // The drop is handled through a posted message, so the camera reaches the tile a little later.
  ASSERT_TRUE(Attend([&] { return JeuVoies[2].IdCamera == 5; }));
  EXPECT_STREQ(JeuVoies[2].NomCamera, "Entree");
  EXPECT_EQ(JeuVoies[2].DirectActif, 1);
  EXPECT_EQ(JeuVoies[2].EmplacementAffichage, 2);
  EXPECT_EQ(ComposantTuile<QLabel>(*fenetre_, "Titre", 2)->text(), "Entree");
  EXPECT_EQ(Tuiles.SelectionCamera, -1);
  // The tree goes back to the group node, so choosing Entree again would count as a change.
  EXPECT_EQ(Composant<QTreeWidget>(*fenetre_, "Tree")->currentItem(), cameras);
  EXPECT_TRUE(Attend([&] { return JeuVoies[kVoieVignette].DirectActif == 0; }));
  Grab(fenetre_, "drop-on-tile.png");
}

TEST_F(Arbre, PredefinedScreensMapsAndTheRightToChangeTheMosaic) {
  // A user limited to the predefined screens may apply one, nothing else.
  ModeleSites.ConnexionAnonyme = 0;
  Etat.UtilisateurConnecte = 1;
  ModeleSites.UtilisateurCourant.SeulementEcransPredefinis = 1;
  // Ids from 100 up belong to no camera of this site. Finding -1 afterwards shows that the screen
  // emptied the tiles it does not use.
  for (int v = 0; v < kNbTuilesMax; ++v) JeuVoies[v].IdCamera = 100 + v;
  // The literal is cut after each \xE9 because d and f are hexadecimal digits and would be read as
  // part of the escape.
  Choisit(Racine("Ecrans pr\xE9"
                 "d\xE9"
                 "finis")
              ->child(0));
  ASSERT_TRUE(Attend([&] { return Tuiles.CodeMosaique == 11; }));
  EXPECT_EQ(ModeleSites.NbTuiles, 1);
  EXPECT_STREQ(JeuVoies[0].NomCamera, "Parking");
  for (int t = 1; t < kNbTuilesMax; ++t) EXPECT_EQ(JeuVoies[t].IdCamera, -1) << t;
  EXPECT_TRUE(Attend([&] { return JeuVoies[0].DirectActif == 1; }));  // the screen finished

  // The answer is set before the choice that brings up the box.
  boxes_.Answer(plat::dialogs::IDOK);
  Choisit(Racine(kCameras)->child(1));
  ASSERT_TRUE(Attend([&] { return boxes_.Shown().size() == 1; }));
  EXPECT_EQ(boxes_.Shown()[0].text,
            "Op\xE9ration non autoris\xE9"
            "e pour cet utilisateur.");
  EXPECT_EQ(Tuiles.SelectionCamera, -1);
  // Nobody identified.
  ModeleSites.UtilisateurCourant.SeulementEcransPredefinis = 0;
  Etat.UtilisateurConnecte = 0;
  boxes_.Answer(plat::dialogs::IDOK);
  Choisit(Racine("Plans")->child(0));
  ASSERT_TRUE(Attend([&] { return boxes_.Shown().size() == 2; }));
  EXPECT_EQ(boxes_.Shown()[1].text,
            "Op\xE9ration non autoris\xE9"
            "e : identifiez-vous.");
  EXPECT_EQ(Tuiles.SelectionPlan, -1);

  // A map opens the thumbnail with the map's picture; not while a map tile is shown.
  Etat.UtilisateurConnecte = 1;
  // The refused map may still be the current node, and choosing the current node again signals
  // nothing. Passing by the group makes the next choice a change.
  Choisit(Racine("Plans"));
  // A condition that never holds turns Attend into a plain wait of the given length.
  Attend([] { return false; }, 50);
  Choisit(Racine("Plans")->child(0));
  ASSERT_TRUE(Attend([&] { return EtatVignette.Vignette->isVisible() && EtatVignette.Vignette->NbAffichages() >= 1; }));
  EXPECT_EQ(Tuiles.SelectionPlan, 0);
  ProcheDe(CouleurMilieu(EtatVignette.Vignette->Image1->pixmap()), 0xC0, 0x40, 0xC0);
  // A group node closes the thumbnail and forgets the choice.
  Choisit(Racine("Plans"));
  ASSERT_TRUE(Attend([&] { return !EtatVignette.Vignette->isVisible(); }));
  EXPECT_EQ(Tuiles.SelectionPlan, -1);
  JeuVoies[0].TuilePlan = 1;
  Choisit(Racine("Plans")->child(0));
  // Nothing signals that a choice was ignored, so the test gives the thumbnail 200 ms in which it
  // could have opened.
  Attend([] { return false; }, 200);
  EXPECT_EQ(Tuiles.SelectionPlan, -1);
  EXPECT_FALSE(EtatVignette.Vignette->isVisible());
}

TEST_F(Arbre, OverASlowLinkTheThumbnailShowsOnlyTheReferencePicture) {
  Etat.ModeADSL = 1;
  Choisit(Racine(kCameras)->child(0));
  ASSERT_TRUE(Attend([&] { return EtatVignette.Vignette->isVisible() && EtatVignette.Vignette->NbAffichages() >= 1; }));
  EXPECT_EQ(Tuiles.SelectionCamera, 0);
  // The camera is selected in the tree, yet the preview channel is neither started nor given a
  // name.
  EXPECT_EQ(JeuVoies[kVoieVignette].DirectActif, 0);
  EXPECT_STREQ(JeuVoies[kVoieVignette].NomCamera, "");
  // Parking has no reference picture: "Pas de vignette" (once the last refresh is 200 ms old).
  Attend([] { return false; }, 250);
  Choisit(Racine(kCameras)->child(1));
  ASSERT_TRUE(Attend([&] { return !EtatVignette.Vignette->LabelPasImage->isHidden(); }));
  EXPECT_TRUE(EtatVignette.Vignette->Image1->isHidden());
  EXPECT_EQ(Tuiles.SelectionCamera, 1);
}

TEST_F(Arbre, ThumbnailRefreshesAtMostEveryTwoHundredMilliseconds) {
  QImage rouge(32, 24, QImage::Format_RGB888);
  rouge.fill(Qt::red);
  QByteArray bmp;
  {
    // The inner block closes the buffer before its bytes are used.
    QBuffer tampon(&bmp);
    tampon.open(QIODevice::WriteOnly);
    rouge.save(&tampon, "BMP");
  }
  // Points straight into bmp, which must stay unchanged as long as a message below may read the
  // picture.
  EtatVignette.VignetteCourante.Image = reinterpret_cast<const std::uint8_t*>(bmp.constData());
  EtatVignette.VignetteCourante.Longueur = static_cast<std::int32_t>(bmp.size());
  const int avant = EtatVignette.Vignette->NbAffichages();
  EXPECT_TRUE(EtatVignette.Vignette->ApplicationEvents1Message(IdsMessages.OrvaleKp9WM_NEW_VIGNETTE, 0, 0));
  EXPECT_TRUE(EtatVignette.Vignette->ApplicationEvents1Message(IdsMessages.OrvaleKp9WM_NEW_VIGNETTE, 0, 0));
  // Both messages were handled, but the second came within 200 ms of the first and drew nothing.
  // After the 250 ms wait the next one draws again.
  EXPECT_EQ(EtatVignette.Vignette->NbAffichages(), avant + 1);
  Attend([] { return false; }, 250);
  EtatVignette.Vignette->ApplicationEvents1Message(IdsMessages.OrvaleKp9WM_NEW_VIGNETTE, 0, 0);
  EXPECT_EQ(EtatVignette.Vignette->NbAffichages(), avant + 2);
  ProcheDe(CouleurMilieu(EtatVignette.Vignette->Image1->pixmap()), 0xFF, 0, 0);

  // A release posts the window's centre and hides it, tile or no tile.
  EtatVignette.Vignette->show();
  // Far outside the 1280x800 main window, so the release falls on no tile.
  EtatVignette.Vignette->move(3000, 3000);
  int x = 0, y = 0;
  FenetreMessages ecoute("Ecoute");
  // The message carries the centre's x in the first parameter and its y in the second.
  ecoute.Table().Ajoute(IdsMessages.OrvaleKp9WM_LACHE_VIGNETTE, [&](std::uint32_t w, std::int32_t l) {
    x = static_cast<std::int32_t>(w);
    y = l;
    return true;
  });
  // Half of 120x90 is added to the corner: from (3000, 3000) the centre is (3060, 3045). Press and
  // release use the same point, so the window does not move in between.
  const QPoint attendu = EtatVignette.Vignette->pos() + QPoint(60, 45);
  Souris(QEvent::MouseButtonPress, {5, 5});
  Souris(QEvent::MouseButtonRelease, {5, 5});
  EXPECT_FALSE(EtatVignette.Vignette->isVisible());
  // x starts at 0, so any other value shows that the message has arrived.
  ASSERT_TRUE(Attend([&] { return x != 0; }));
  EXPECT_EQ(QPoint(x, y), attendu);
  // No refresh while the drag state stays set.
  Attend([] { return false; }, 250);
  // The wait above is longer than the 200 ms limit, so the unchanged count comes from the drag
  // state.
  EtatVignette.Vignette->ApplicationEvents1Message(IdsMessages.OrvaleKp9WM_NEW_VIGNETTE, 0, 0);
  EXPECT_EQ(EtatVignette.Vignette->NbAffichages(), avant + 2);
  // The closing notice hides it.
  EtatVignette.Vignette->show();
  EXPECT_TRUE(EtatVignette.Vignette->ApplicationEvents1Message(IdsMessages.OrvaleKp9WM_FIN_DE_VIGNETTE, 0, 0));
  EXPECT_FALSE(EtatVignette.Vignette->isVisible());
  EXPECT_EQ(EtatVignette.VignetteAffichee, 0);
}

}  // namespace
