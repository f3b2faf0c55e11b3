// The tile routines, screen files, small dialogs, snapshot, look and zoom of the main window,
// in the window as the start-up makes it (no pauses). The built program's own test
// (tiles_program_test.cpp) drives the same routines with real clicks.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QApplication>
#include <QBuffer>
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLayout>
#include <QLineEdit>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/datetime/datetime.h"
#include "platform/process/launcher.h"
#include "platform/text/cp1252.h"
#include "suite/controls/panel.h"
#include "tests/viewer/app/events_fixture.h"
#include "tests/viewer/core/sites_fixture.h"
#include "viewer/app/commandes/bmp_jpeg.h"
#include "viewer/app/outils/choix_camera_site.h"
#include "viewer/app/outils/choix_fichier.h"
#include "viewer/app/outils/choix_mosaique.h"
#include "viewer/app/commandes/commandes_camera.h"
#include "viewer/app/fenetre/display_settings.h"
#include "viewer/app/fenetre/main_window_look.h"
#include "viewer/app/outils/multi_vue.h"
#include "viewer/app/magneto_fenetre/panneau_magneto.h"
#include "viewer/app/outils/screen_files.h"
#include "viewer/app/outils/tile_interaction.h"
#include "viewer/app/outils/tile_snapshot.h"
#include "viewer/app/outils/view_options.h"
#include "viewer/app/outils/window_tools.h"
#include "viewer/app/outils/zoom_live.h"
#include "viewer/core/channel_set.h"
#include "viewer/live/tile_picture.h"

namespace {

namespace dlg = plat::dialogs;
namespace fs = std::filesystem;
namespace st = sites_test;
using viewer_app_test::Attend;
using viewer_app_test::Composant;
using viewer_app_test::ComposantTuile;

// Texts that the tests compare with message boxes are written as CP1252 bytes, so \xE9 is a single
// byte for the accented e. The comparison is byte for byte: a UTF-8 literal here would never
// match.
constexpr const char* kCaption = "Enregistreur Vid\xE9o";
// The literal is cut after \xE9 because a hex escape takes in every hex digit that follows. Joined
// to the next "e" it would read \xE9e, which does not fit in one char. The other split strings
// below are cut for the same reason.
constexpr const char* kNonAutorise =
    "Op\xE9ration non autoris\xE9"
    "e pour cet utilisateur.";

// Each line ends in CR LF, the last one included: {"2", "-1"} gives "2\r\n-1\r\n". The exact
// comparison of a saved screen depends on that final line end.
std::string Lignes(const std::vector<std::string>& lignes) {
  std::string s;
  for (const std::string& l : lignes) s += l + "\r\n";
  return s;
}

// The structure starts zeroed, so fields not set here read as 0 or empty text. The id also serves
// as the recorder channel, which leaves tests to vary only the id, the name and the site.
TCameraSite Camera(std::int32_t id, const char* nom, const char* site = "") {
  TCameraSite c{};
  c.IdCamera = id;
  CopieTexte(c.Nom, nom);
  CopieTexte(c.Site, site);
  CopieTexte(c.Hote, "192.0.2.7");
  c.Port = 6000;
  c.VoieEnregistreur = id;
  return c;
}

// Inside these tests the plain name Tuiles means this fixture class. The program's global of the
// same name therefore has to be written ::Tuiles, and dropping the colons would not compile.
class Tuiles : public viewer_events_test::FenetreEvenementsTest {
 protected:
  // The base set-up comes first because the steps after it use fenetre_ and inst_. The delays are
  // then cut so that routines called directly return without waiting, and the window gets a fixed
  // size on which the tile geometry of the tests depends.
  void SetUp() override {
    FenetreEvenementsTest::SetUp();
    DelaisViewer.DelaisInteraction = TDelaisInteraction{0, 0, 0, 500, 1000};
    DelaisViewer.DelaisEcrans = TDelaisEcrans{0, 0, 0, 0};
    DelaisViewer.DelaisDepot = TDelaisDepot{0, 0, 0, 0};
    DelaisViewer.DelaisOptionsVue = TDelaisOptionsVue{0, 0};
    DelaisViewer.DelaisPanneauMagneto.AttenteRetourLive = 0;
    // The snapshot goes through a file of the current folder: each test has its own.
    dossierAvant_ = fs::current_path();
    // The current folder belongs to the whole process, so the old one is kept in dossierAvant_ and
    // put back by TearDown. Without that, later tests would resolve relative paths in this test's
    // folder.
    fs::current_path(inst_.Dir());
    // This attribute must be set before show(). The window then counts as visible for Qt, so
    // isVisible(), isHidden() and the layouts behave normally, yet nothing appears on the screen.
    fenetre_->setAttribute(Qt::WA_DontShowOnScreen);
    fenetre_->show();
    fenetre_->setWindowState(Qt::WindowNoState);
    // The window is put back to the normal state first, so that this size is the one that applies.
    // Activating the layout and running the pending events then gives the child controls their
    // final sizes before a test reads them.
    fenetre_->setGeometry(0, 0, 1280, 800);
    fenetre_->layout()->activate();
    QCoreApplication::processEvents();
  }
  void TearDown() override {
    // The folder is restored before the base class tears down, so the process is no longer inside
    // the test's own folder at that point.
    fs::current_path(dossierAvant_);
    FenetreEvenementsTest::TearDown();
  }
  fs::path dossierAvant_;
  // Layout code with its tiles placed.
  void Disposition(std::int32_t code) {
    // The layout code has to be set before the tiles are placed. Tests that measure controls need
    // both steps, since a tile's size follows from the layout.
    Mosaique(code);
    PlaceTuiles();
  }
  // A plain picture of w x h in a tile.
  void Image(int t, int w, int h, QColor couleur) {
    QImage i(w, h, QImage::Format_RGB32);
    i.fill(couleur);
    TImageTuile* image = ComposantTuile<TImageTuile>(*fenetre_, "Image", t);
    // The control is made visible as well as loaded, because a photo is refused when the picture
    // control is hidden, as a snapshot test below checks.
    image->setVisible(true);
    image->ChargeImage(i);
  }
};

// ---- Screen files ----------------------------------------------------------------------------

TEST_F(Tuiles, ASavedScreenHoldsTheLayoutAndAllSixteenTiles) {
  ModeleSites.ModeMulti = 1;
  ModeleSites.CamerasSites[0] = Camera(12, "Hall", "NORD");
  // Camera 12 exists in both NORD and SUD, so the number alone would be ambiguous. This is why the
  // expected lines carry the site, as in "NORD:12".
  ModeleSites.CamerasSites[1] = Camera(7, "Quai", "NORD");
  ModeleSites.CamerasSites[2] = Camera(12, "Hall", "SUD");
  ModeleSites.NbCamerasSites = 3;
  CopieTexte(ModeleSites.Plans[0].Nom, "Sous-sol");
  ModeleSites.NbPlansVisu = 1;
  Disposition(2);
  Lie(0, 12, "Hall");
  CopieTexte(JeuVoies[0].Site, "NORD");
  Lie(1, 7, "Quai");
  CopieTexte(JeuVoies[1].Site, "NORD");
  // This tile shows a map, not a camera. Its name matches Plans[0], the first map of the model,
  // and the file holds 10001 for it.
  JeuVoies[2].TuilePlan = 1;
  CopieTexte(JeuVoies[2].NomCamera, "Sous-sol");
  // Beyond the layout: a map no longer in the model, a camera no longer in the model.
  JeuVoies[4].TuilePlan = 1;
  CopieTexte(JeuVoies[4].NomCamera, "Ancien plan");
  Lie(5, 99, "Disparue");
  std::vector<std::string> attendu = {"2", "NORD:12", "NORD:7", "10001", "-1", "-1", "-1"};
  // A file has 17 lines: the layout code, then one line for each of the 16 tiles. The seven values
  // above are padded with -1, which is also what tile 4, with its unknown map, and tile 5, with
  // camera 99, must give.
  attendu.resize(17, "-1");
  EXPECT_EQ(TexteFichierEcran(JeuVoies, ::Tuiles, ModeleSites), Lignes(attendu));
}

TEST_F(Tuiles, AScreenFileIsReadLineByLineIntoTheSavedScreen) {
  // Every tile starts with a value of its own, 500 to 515, and the site "AVANT". An entry that the
  // reader leaves alone can then be told from one it has written, for instance 504 in tile 4 after
  // the first case.
  for (int t = 0; t < kNbTuilesMax; ++t) {
    ReglagesAffichage.CamerasTuilesSauvees[t] = 500 + t;
    CopieTexte(ReglagesAffichage.SitesTuilesSauves[t], "AVANT");
  }
  Etat.CodeMosaiqueDemande = ::Tuiles.CodeMosaique = 0;
  struct Cas {
    const char* texte;
    std::int32_t code;
    std::vector<std::pair<std::int32_t, std::string>> tuiles;  // from tile 0
  };
  // The cases run in order on the same state, so the second builds on the first. Its tile 0 reads
  // -1 but keeps "NORD", and its tile 2, for which the file has no line, still holds 3 and the
  // shortened site. Changing their order would break the expected values.
  const Cas cas[] = {
      // Short file: the rest keeps its values; a line without ':' keeps the site; a long
      // site keeps its first 20 characters; a text without digits reads as 0.
      {"5\r\nNORD:12\r\n7\r\nUN_SITE_DE_VINGT_CINQ_CAR:3\r\nabc\r\n",
       5,
       {{12, "NORD"}, {7, "AVANT"}, {3, "UN_SITE_DE_VINGT_CIN"}, {0, "AVANT"}, {504, "AVANT"}}},
      // A code that names no layout leaves the layout; LF alone ends a line too.
      {"20\n-1\n10001\n", 5, {{-1, "NORD"}, {10001, "AVANT"}, {3, "UN_SITE_DE_VINGT_CIN"}}},
  };
  for (const Cas& c : cas) {
    // The same file is rewritten for each case, so the reader has to open it afresh on every call.
    inst_.WriteFile("DONNEES/ecran.moz", c.texte);
    ASSERT_TRUE(LitFichierEcran(::Tuiles, CheminFichierEcran("ecran")));
    EXPECT_EQ(Etat.CodeMosaiqueDemande, c.code) << c.texte;
    for (std::size_t t = 0; t < c.tuiles.size(); ++t) {
      EXPECT_EQ(ReglagesAffichage.CamerasTuilesSauvees[t], c.tuiles[t].first)
          << c.texte << " tile " << t;
      EXPECT_EQ(std::string(ReglagesAffichage.SitesTuilesSauves[t]), c.tuiles[t].second)
          << c.texte << " tile " << t;
    }
  }
  // Seventeen lines are read, not one more.
  std::vector<std::string> lignes = {"1"};
  // Tile t gets 100 + t, so the last tile must hold 115. The line "2" added after them is the
  // eighteenth: it must change neither the layout code, which stays 1, nor tile 15.
  for (int t = 0; t < 16; ++t) lignes.push_back(std::to_string(100 + t));
  lignes.push_back("2");
  inst_.WriteFile("DONNEES/ecran.moz", Lignes(lignes));
  ASSERT_TRUE(LitFichierEcran(::Tuiles, CheminFichierEcran("ecran")));
  EXPECT_EQ(Etat.CodeMosaiqueDemande, 1);
  EXPECT_EQ(ReglagesAffichage.CamerasTuilesSauvees[15], 115);
  // A missing file is reported by the return value, which callers have to check.
  EXPECT_FALSE(LitFichierEcran(::Tuiles, CheminFichierEcran("absent")));
}

TEST_F(Tuiles, TheFileChoiceListsTheScreensAndGuardsAnExistingOne) {
  inst_.WriteFile("DONNEES/ronde.moz", "0\r\n");
  inst_.WriteFile("DONNEES/UN_ECRAN_DE_VINGT_CINQ_X.moz", "0\r\n");
  inst_.WriteFile("DONNEES/nuit.MOZ", "0\r\n");
  inst_.WriteFile("DONNEES/notes.txt", "");
  std::vector<std::string> noms = NomsEcransSauves();
  // The order in which a folder is listed is not fixed, so the names are sorted before the
  // comparison. The sort goes by bytes, which puts capitals before lower case:
  // "UN_ECRAN_DE_VINGT_CI", then "nuit".
  std::sort(noms.begin(), noms.end());
  // Names come without their extension and are cut to 20 characters. "nuit.MOZ" is listed, so the
  // extension is matched whatever its case here, unlike in the typed name below. "notes.txt" is
  // left out.
  EXPECT_EQ(noms, (std::vector<std::string>{"UN_ECRAN_DE_VINGT_CI", "nuit", "ronde"}));

  // Save mode: a typed name; ".moz" in lower case is dropped, in capitals kept.
  auto* choix = plat::NewForm<TDChoixFichier>(fenetre_, true);
  EXPECT_TRUE(choix->ChoixEcran->isEditable());
  EXPECT_EQ(choix->ChoixEcran->count(), 3);
  choix->ChoixEcran->setEditText("matin.moz");
  choix->BoutonOKClick();
  EXPECT_EQ(choix->Choix.Valide, 1);
  EXPECT_STREQ(choix->Choix.Nom, "matin");
  // Valide is cleared by hand between clicks, so that a result left by an earlier click cannot be
  // taken for the result of the next one.
  choix->Choix.Valide = 0;
  choix->ChoixEcran->setEditText("matin.MOZ");
  choix->BoutonOKClick();
  EXPECT_STREQ(choix->Choix.Nom, "matin.MOZ");
  // An existing screen is replaced only after "Yes".
  choix->Choix.Valide = 0;
  choix->ChoixEcran->setEditText("ronde");
  // The answer is given before the click because the question is asked, and has to be answered,
  // while BoutonOKClick is running.
  boxes_.Answer(dlg::IDNO);
  choix->BoutonOKClick();
  EXPECT_EQ(choix->Choix.Valide, 0);
  // One box in all: the two names typed before matched no existing screen and were accepted
  // without a question.
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].text,
            "Le fichier existe d\xE9j\xE0.\nVoulez-vous \xE9"
            "craser ?");
  boxes_.Answer(dlg::IDYES);
  choix->BoutonOKClick();
  EXPECT_EQ(choix->Choix.Valide, 1);
  plat::DestroyForm(choix);

  // Open mode: a pick-only list; "Appliquer" with nothing picked gives an empty name.
  choix = plat::NewForm<TDChoixFichier>(fenetre_, false);
  EXPECT_FALSE(choix->ChoixEcran->isEditable());
  choix->BoutonOKClick();
  EXPECT_EQ(choix->Choix.Valide, 1);
  EXPECT_STREQ(choix->Choix.Nom, "");
  // Cancelling has to undo the acceptance as well: Valide goes from 1 back to 0 on the same form,
  // so the caller can rely on Valide alone.
  choix->BoutonAnnulerClick();
  EXPECT_EQ(choix->Choix.Valide, 0);
  plat::DestroyForm(choix);
}

TEST_F(Tuiles, TheCameraChoiceListsEverySitesCamerasSorted) {
  ModeleSites.NbSites = 3;
  CopieTexte(ModeleSites.NomsSites[0], "Sud");
  CopieTexte(ModeleSites.NomsSites[1], "Nord");
  CopieTexte(ModeleSites.NomsSites[2], "Vide");  // no camera file: skipped
  st::Camera hall{.id = 1, .libelle = "Hall"};
  st::Camera quai{.id = 2, .libelle = "Quai@Est", .active = false};
  // The file lists Quai before Hall and the model lists Sud before Nord, so the expected order can
  // only come from sorting the finished "label@site" entries. Quai is inactive and is still
  // offered.
  inst_.WriteFile("DONNEES/Sud/cameras_v1.dat", st::OctetsCamera(quai) + st::OctetsCamera(hall));
  inst_.WriteFile("DONNEES/Nord/cameras_v1.dat", st::OctetsCamera(hall));
  auto* choix = plat::NewForm<TDChoixCameraMultiSite>(fenetre_, ModeleSites);
  std::vector<std::string> elements;
  for (int i = 0; i < choix->ListeCameras->count(); ++i)
    elements.push_back(plat::text::FromQString(choix->ListeCameras->itemText(i)));
  EXPECT_EQ(elements, (std::vector<std::string>{"Hall@Nord", "Hall@Sud", "Quai@Est@Sud"}));
  EXPECT_EQ(choix->ListeCameras->currentIndex(), 0);
  // The entry "Hall@Sud" is split into name and site, which is what tells apart two cameras of the
  // same name on different sites.
  choix->ListeCameras->setCurrentIndex(1);
  choix->ValideChoixCamera();
  EXPECT_EQ(choix->Choix.Valide, 1);
  EXPECT_STREQ(choix->Choix.Nom, "Hall");
  EXPECT_STREQ(choix->Choix.Site, "Sud");
  // A label holding the at sign is split there.
  choix->ListeCameras->setCurrentIndex(2);
  choix->ValideChoixCamera();
  EXPECT_STREQ(choix->Choix.Nom, "Quai");
  EXPECT_STREQ(choix->Choix.Site, "Est@Sud");
  plat::DestroyForm(choix);

  // No site file: an empty list, and "OK" does nothing.
  ModeleSites.NbSites = 1;
  CopieTexte(ModeleSites.NomsSites[0], "Vide");
  choix = plat::NewForm<TDChoixCameraMultiSite>(fenetre_, ModeleSites);
  EXPECT_EQ(choix->ListeCameras->count(), 0);
  choix->ValideChoixCamera();
  EXPECT_EQ(choix->Choix.Valide, 0);
  plat::DestroyForm(choix);
}

// ---- Snapshot --------------------------------------------------------------------------------

TEST(Photo, FileNamesGetTheJpegExtensionUnlessTheyHaveIt) {
  // The extension is recognised whatever its case, but needs a name before it: ".jpg" alone
  // becomes ".jpg.jpg". Near matches do not count, so "x.jpeg" gets a second extension.
  const std::pair<const char*, const char*> cas[] = {
      {"photo.JPG", "photo.JPG"}, {"photo", "photo.jpg"}, {"a.jpg", "a.jpg"},
      {".jpg", ".jpg.jpg"},       {"x.jpeg", "x.jpeg.jpg"}};
  for (const auto& [nom, attendu] : cas) EXPECT_EQ(AvecExtensionJpg(nom), attendu) << nom;
  const double t = plat::dt::EncodeDateTime({2024, 3, 3, 14, 5, 9, 0});
  // The proposed name is the camera name, a space, then day-month-year and the time, padded with
  // zeros. Dashes separate the time because Windows does not allow a colon in a file name.
  EXPECT_EQ(NomPhotoLive("Entr\xE9" "e", t), "Entr\xE9" "e 03-03-2024 14-05-09.jpg");
}

TEST(Photo, ABmpBecomesAJpegOfTheSameSize) {
  QImage image(64, 48, QImage::Format_RGB888);
  image.fill(QColor(200, 30, 30));
  QByteArray bmp;
  {
    QBuffer tampon(&bmp);
    tampon.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&tampon, "BMP"));
  }
  // The BMP's own size is ample room for the JPEG: the 64 x 48 picture has 9216 bytes of pixels,
  // and one plain colour compresses to far less.
  std::vector<std::uint8_t> sortie(bmp.size());
  std::int32_t longueur = 0;
  ASSERT_EQ(ConvertitBmpEnJpeg(reinterpret_cast<const std::uint8_t*>(bmp.constData()),
                               static_cast<std::int32_t>(bmp.size()), sortie.data(), longueur,
                               static_cast<std::int32_t>(sortie.size())),
            0);
  ASSERT_GT(longueur, 4);
  // FF D8 is the marker that opens every JPEG stream, so these two bytes show that the output was
  // really encoded and is not the BMP copied through.
  EXPECT_EQ(sortie[0], 0xFF);
  EXPECT_EQ(sortie[1], 0xD8);
  QImage relue;
  ASSERT_TRUE(relue.loadFromData(sortie.data(), longueur, "JPEG"));
  EXPECT_EQ(relue.size(), QSize(64, 48));
  // JPEG loses some precision, so the colour is compared with a margin of 20 and at the centre of
  // the picture.
  EXPECT_NEAR(relue.pixelColor(32, 24).red(), 200, 20);
  // Too little room: the length is given, nothing copied; not a BMP: -1.
  std::uint8_t petit[8] = {};
  std::int32_t besoin = 0;
  // The return value is 0 here too. A caller learns that nothing was copied only by comparing the
  // returned length with the room it gave.
  EXPECT_EQ(ConvertitBmpEnJpeg(reinterpret_cast<const std::uint8_t*>(bmp.constData()),
                               static_cast<std::int32_t>(bmp.size()), petit, besoin, 8),
            0);
  EXPECT_EQ(besoin, longueur);
  EXPECT_EQ(petit[0], 0);
  // The eight bytes are still zero and lack the "BM" signature that begins a BMP, so the input is
  // refused with -1.
  EXPECT_EQ(ConvertitBmpEnJpeg(petit, 8, sortie.data(), besoin, 100), -1);
}

TEST_F(Tuiles, TheLivePhotoOfATileIsAJpegInTheFixedExportFolder) {
  EtatIncrustations.ModeDirectX = 0;
  Disposition(2);
  Lie(1, 5, "Entree");
  Image(1, 80, 60, QColor(30, 200, 40));
  fs::create_directories(inst_.Path("export"));
  // With a forced export folder only a file name is asked for, through DemandeNom. The hook for
  // the save dialog below therefore makes the test fail if it is ever called.
  Etat.ExportForce = 1;
  CopieTexte(Etat.RepExportForce, inst_.Path("export"));
  std::string propose;
  // The hook keeps the proposed name for the checks below and returns another one without an
  // extension. The file found later is "porte.jpg", so the extension is added after the user's
  // answer.
  modules_.Photo.DemandeNom = [&](QWidget*, const std::string& defaut) {
    propose = defaut;
    return std::string("porte");
  };
  modules_.Photo.ChoixFichier = [](QWidget*, const std::string&, const std::string&) {
    ADD_FAILURE() << "no save dialog with a fixed folder";
    return std::string();
  };
  boxes_.Answer(dlg::IDOK);
  EnregistrePhotoLive(*fenetre_, 1);
  // Taking the photo selects the tile as a side effect: the caller passes tile 1 and does not
  // select it first.
  EXPECT_EQ(SelectionTuile.TuileSelectionnee, 1);
  // The middle of the name holds the current time, which a test cannot predict, so only the start
  // and the extension are checked.
  EXPECT_EQ(propose.rfind("Entree ", 0), 0u) << propose;
  EXPECT_EQ(propose.substr(propose.size() - 4), ".jpg");
  const std::string jpeg = inst_.ReadFile("export/porte.jpg");
  ASSERT_GT(jpeg.size(), 4u);
  EXPECT_EQ(jpeg.substr(0, 2), "\xFF\xD8");
  QImage relue;
  ASSERT_TRUE(relue.loadFromData(reinterpret_cast<const uchar*>(jpeg.data()),
                                 static_cast<int>(jpeg.size()), "JPEG"));
  // The photo has the size of the loaded picture, 80 x 60, whatever the size at which the tile
  // shows it.
  EXPECT_EQ(relue.size(), QSize(80, 60));
  EXPECT_NEAR(relue.pixelColor(40, 30).green(), 200, 20);
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].text, "La photo est enregistr\xE9" "e");
  EXPECT_EQ(boxes_.Shown()[0].caption, kCaption);
  EXPECT_NE(inst_.ReadFile("DONNEES/historique.txt").find("Enregistrement Photo Monitoring"),
            std::string::npos);
  EXPECT_EQ(::Tuiles.PhotoEnCours, 0);
}

TEST_F(Tuiles, ThePhotoAsksWhereToSaveAndSavesNothingWithoutAPicture) {
  EtatIncrustations.ModeDirectX = 0;
  Disposition(2);
  Lie(0, 5, "Entree");
  Image(0, 40, 30, QColor(10, 10, 220));
  Etat.ExportForce = 0;
  std::string dossier, nom;
  std::string reponse = inst_.Path("choisie");
  // The hook captures reponse by reference, so emptying that string later turns the same hook into
  // a cancelled dialog.
  modules_.Photo.ChoixFichier = [&](QWidget*, const std::string& d, const std::string& n) {
    dossier = d;
    nom = n;
    return reponse;
  };
  boxes_.Answer(dlg::IDOK);
  // EnregistrePhoto takes no tile number and works on the selected tile, so the selection is set
  // by hand. EnregistrePhotoLive makes the selection itself.
  SelectionTuile.TuileSelectionnee = 0;
  EXPECT_TRUE(EnregistrePhoto(*fenetre_, "Entree 01-01-2024 10-00-00.jpg", false));
  EXPECT_EQ(dossier, Dossiers.RepExe);
  EXPECT_EQ(nom, "Entree 01-01-2024 10-00-00.jpg");
  EXPECT_TRUE(inst_.Exists("choisie.jpg"));
  // Cancelled: nothing, no box.
  reponse.clear();
  EXPECT_FALSE(EnregistrePhoto(*fenetre_, "x.jpg", false));
  // A hidden picture control saves nothing (no dialog either).
  ComposantTuile<TImageTuile>(*fenetre_, "Image", 0)->hide();
  modules_.Photo.ChoixFichier = [](QWidget*, const std::string&, const std::string&) {
    ADD_FAILURE() << "no dialog without a picture";
    return std::string();
  };
  EXPECT_FALSE(EnregistrePhoto(*fenetre_, "x.jpg", false));
  // A user without the photo right on the camera: nothing at all.
  ModeleSites.ConnexionAnonyme = 0;
  EnregistrePhotoLive(*fenetre_, 0);
  // The boxes are counted over the whole test. The single one comes from the first save, so the
  // cancelled save, the hidden picture and the missing right all end in silence.
  EXPECT_EQ(boxes_.Shown().size(), 1u);
}

// ---- Look ------------------------------------------------------------------------------------

TEST(Look, TheBannerTextColourContrastsEachByte) {
  // Byte by byte, 0x010203 is doubled to 0x020406 and 0x40 to 0x80, while 0x00 turns into 0xFF and
  // 0xFF is halved to 0x7F. 0x3D5653 does not follow the doubling, so keep every row when changing
  // the calculation.
  const std::pair<std::int32_t, std::int32_t> cas[] = {
      {0x000040, 0xFFFF80}, {0x3D5653, 0x00FFFF}, {0xFFFFFF, 0x7F7F7F}, {0x808080, 0xFFFFFF},
      {0x010203, 0x020406}};
  for (const auto& [bandeau, texte] : cas) EXPECT_EQ(CouleurContraste(bandeau), texte) << bandeau;
}

TEST_F(Tuiles, AJpegBackgroundIsCopiedAsBmpAndTheLookApplies) {
  QImage fond(40, 30, QImage::Format_RGB888);
  fond.fill(QColor(250, 200, 0));
  ASSERT_TRUE(fond.save(QString::fromStdString(inst_.Data("fond.jpg")), "JPEG"));
  // The function takes and returns a bare file name, resolved in the data folder. The caller has
  // to go on with the returned name, since that is the copy to load.
  EXPECT_EQ(ConvertitFondJpeg("fond.jpg"), "fond.bmp");
  QImage copie;
  ASSERT_TRUE(copie.load(QString::fromStdString(inst_.Data("fond.bmp")), "BMP"));
  EXPECT_EQ(copie.size(), QSize(40, 30));
  // Four inputs come back unchanged: another extension, a name too short to hold one, a path that
  // leaves the folder, and a file that does not exist. The caller then simply keeps the name it
  // had.
  for (const char* inchange : {"fond.png", "a.j", "../fond.jpg", "absent.jpg"})
    EXPECT_EQ(ConvertitFondJpeg(inchange), inchange);

  // Lines 1 to 10 of the look file: title bars, banner, the count label in the contrast.
  inst_.WriteFile("DONNEES/redirorurazur.lck",
                  Lignes({"255", "16711680", "Nom", "fond.jpg", "64", "255", "1", "2", "3", "4",
                          "777", "888"}));
  AppliqueLook(*fenetre_);
  // The file names "fond.jpg" and the stored look holds "fond.bmp": applying the look runs the
  // JPEG conversion itself.
  EXPECT_EQ(LookCommun.LookLogo, "fond.bmp");
  EXPECT_EQ(LookCommun.LookCouleurTitre, 255);
  EXPECT_EQ(CouleurTitre(3), 255);
  EXPECT_EQ(ColorFromQColor(viewer_app_test::Composant<QLabel>(*fenetre_, "LabelInfoNbCam")->palette().color(QPalette::WindowText)),
            CouleurContraste(64));
  // This value comes from the tenth line of the file. The lines "777" and "888" after it must not
  // shift or replace what was read.
  EXPECT_EQ(LookViewer.LookBoutonSurvolTo, 4);
  // The side panels' boxes take the background colour.
  {
    // The box is painted into an image and sampled 3 pixels from its right edge at mid-height,
    // away from the check mark on the left. The colour must be 16711680, the second line of the
    // look file.
    const QImage g = viewer_app_test::Composant<QCheckBox>(*fenetre_, "CaseAjuster")->grab().toImage();
    EXPECT_EQ(ColorFromQColor(g.pixelColor(g.width() - 3, g.height() / 2)), 16711680);
  }
}

// ---- Zoom and multi-view ---------------------------------------------------------------------

TEST(Zoom, TheAreaRoundThePointerIsCutAtThePictureEdges) {
  TZoneZoom z;
  // At zoom 10 the area is a quarter of the picture each way: 1280 / 4 = 320 and 960 / 4 = 240.
  // Centred on (640, 480), it starts at 640 - 160 = 480 and 480 - 120 = 360. At zoom 40 both sides
  // are four times smaller.
  ASSERT_TRUE(ZoneZoomLive(10, 640, 480, 1280, 960, z));  // "x1": 320 x 240
  EXPECT_EQ(z.X0, 480);
  EXPECT_EQ(z.Y0, 360);
  EXPECT_EQ(z.Largeur, 320);
  EXPECT_EQ(z.Hauteur, 240);
  ASSERT_TRUE(ZoneZoomLive(40, 640, 480, 1280, 960, z));  // "x4": 80 x 60
  EXPECT_EQ(z.Largeur, 80);
  EXPECT_EQ(z.Hauteur, 60);
  // Round (0, 0) the area would run from -160 to 160 and from -120 to 120. The part outside is cut
  // off and the area is not moved inwards, hence 160 x 120.
  ASSERT_TRUE(ZoneZoomLive(10, 0, 0, 1280, 960, z));  // the top-left corner: a smaller area
  EXPECT_EQ(z.X0, 0);
  EXPECT_EQ(z.Y0, 0);
  EXPECT_EQ(z.Largeur, 160);
  EXPECT_EQ(z.Hauteur, 120);
  EXPECT_FALSE(ZoneZoomLive(10, 1, 1, 3, 100, z));  // narrower than 4 pixels
  // A zoom of 0 is refused and not treated as the whole picture.
  EXPECT_FALSE(ZoneZoomLive(0, 10, 10, 100, 100, z));
  // The arguments are the centre and the size in percent. At the left and top edges the rectangle
  // is moved and keeps its full size: centre 0 and width 50 give 0 to 50, not 0 to 25.
  const TRectPourcent r = RectangleZoomNumerique(0, 0, 50, 50);
  EXPECT_EQ(r.Gauche, 0);
  EXPECT_EQ(r.Haut, 0);
  EXPECT_EQ(r.Largeur, 50);
  // At the right edge the rectangle is cut instead: 99 - 40 / 2 = 79, which leaves 100 - 79 = 21
  // of the 40 asked for. Vertically nothing is cut: 50 - 20 / 2 = 40.
  const TRectPourcent bord = RectangleZoomNumerique(99, 50, 40, 20);
  EXPECT_EQ(bord.Gauche, 79);
  EXPECT_EQ(bord.Largeur, 21);
  EXPECT_EQ(bord.Haut, 40);
}

TEST_F(Tuiles, ARectangleOpensAMultiViewWindowWhicheverWayItIsDrawn) {
  EtatIncrustations.ModeDirectX = 0;
  CreeMultiVues();
  // The multi-view windows are windows of their own, so each needs the attribute the main window
  // got in SetUp, and needs it before it is first shown.
  for (TDMultiVue* m : FenetresMultiVue) m->setAttribute(Qt::WA_DontShowOnScreen);
  Disposition(5);
  Lie(0, 5, "Entree");
  Image(0, 320, 240, QColor(200, 100, 0));
  Composant<QCheckBox>(*fenetre_, "FlagMultiVue")->setEnabled(true);
  Composant<QCheckBox>(*fenetre_, "FlagMultiVue")->setChecked(true);
  // Setting a check box from code does not send Qt's clicked signal, so the tests call the click
  // routine themselves, after the new state is in place.
  FlagMultiVueClick(*fenetre_);
  Composant<QComboBox>(*fenetre_, "RatioMultiVue")->setCurrentIndex(1);  // "X2"
  const QSize controle = ComposantTuile<TImageTuile>(*fenetre_, "Image", 0)->size();
  // The corners used below are fractions of the control's size. On a tiny control, integer
  // division could bring them together and leave no rectangle to draw.
  ASSERT_GT(controle.width(), 100);
  // One complete drag: press at the first point, move to the middle, release at the second. The
  // three routines share state, so they are called in this order.
  auto dessine = [&](QPoint a, QPoint b) {
    DebutRectangle(*fenetre_, a.x(), a.y());
    DeplaceSourisTuile(*fenetre_, 1, (a.x() + b.x()) / 2, (a.y() + b.y()) / 2);
    FinRectangle(*fenetre_, b.x(), b.y());
  };
  const QPoint haut(controle.width() / 4, controle.height() / 4);
  const QPoint bas(controle.width() / 2, controle.height() / 2);
  // The first rectangle is drawn from bottom right to top left. The window must still get its
  // corners in ascending order, with X1 taken from the left point.
  dessine(bas, haut);
  ASSERT_TRUE(FenetresMultiVue[0]->isVisible());
  TDMultiVue& m = *FenetresMultiVue[0];
  // Positions in the control are scaled to the 320 x 240 picture with integer division. In a
  // control 400 wide, for example, x = 100 gives 320 * 100 / 400 = 80. EcranX1 keeps the unscaled
  // position.
  EXPECT_EQ(m.ImageX1, 320 * haut.x() / controle.width());
  EXPECT_EQ(m.ImageX2, 320 * bas.x() / controle.width());
  EXPECT_EQ(m.ImageY1, 240 * haut.y() / controle.height());
  EXPECT_EQ(m.EcranX1, haut.x());
  EXPECT_STREQ(m.NomCamera, "Entree");
  // The window is twice the drawn rectangle each way, because the ratio chosen above is "X2".
  EXPECT_EQ(m.size(), QSize(2 * (bas.x() - haut.x()), 2 * (bas.y() - haut.y())));
  EXPECT_EQ(::Tuiles.ClicIgnore, 1);
  EXPECT_EQ(EtatAnalyse.SelectionFaite, 1);
  const QRect premier = m.geometry();
  // The same rectangle drawn the other way takes the next free window and must match the first one
  // exactly, in its place as well as in its picture area.
  dessine(haut, bas);
  ASSERT_TRUE(FenetresMultiVue[1]->isVisible());
  EXPECT_EQ(FenetresMultiVue[1]->geometry(), premier);
  EXPECT_EQ(FenetresMultiVue[1]->ImageX1, m.ImageX1);
  // A release where the press was is no rectangle.
  dessine(haut, haut);
  EXPECT_FALSE(FenetresMultiVue[2]->isVisible());
  // With the 16 in use, nothing more opens.
  for (TDMultiVue* v : FenetresMultiVue) v->show();
  // All sixteen windows are now shown. The last one's geometry is kept to prove that a further
  // rectangle does not take over a window already in use.
  const QRect dernier = FenetresMultiVue[15]->geometry();
  dessine(QPoint(5, 5), bas);
  EXPECT_EQ(FenetresMultiVue[15]->geometry(), dernier);
  // Unchecking the box closes them all and gives "Taille r\xE9elle" back.
  Composant<QCheckBox>(*fenetre_, "FlagMultiVue")->setChecked(false);
  FlagMultiVueClick(*fenetre_);
  for (TDMultiVue* v : FenetresMultiVue) EXPECT_FALSE(v->isVisible());
  EXPECT_FALSE(Composant<QCheckBox>(*fenetre_, "CaseTailleReelle")->isHidden());
}

TEST_F(Tuiles, MultiViewWindowsAreArrangedInTheChosenLayout) {
  EtatIncrustations.ModeDirectX = 0;
  CreeMultiVues();
  for (TDMultiVue* m : FenetresMultiVue) {
    m->setAttribute(Qt::WA_DontShowOnScreen);
    // Every window starts from the same small rectangle, which no cell of the layout produces, so
    // a window that was not arranged can be recognised.
    m->setGeometry(7, 7, 50, 50);
  }
  // The open windows have gaps between their numbers. Cells must go to them in order, skipping the
  // closed ones: 1, 3, 4 and 6 fill the four cells and 9 is left over.
  for (int k : {1, 3, 4, 6, 9}) FenetresMultiVue[k]->show();
  // The layout picker is modal, so the call below does not return until it closes. The timer is
  // queued beforehand and fires inside the picker's own event loop, where the choice can be made.
  QTimer::singleShot(0, [] {
    auto* picker = qobject_cast<TDChoixMosaique*>(QApplication::activeModalWidget());
    ASSERT_NE(picker, nullptr);
    picker->ImageClick(2);  // four tiles
  });
  BoutonMosaiqueMultivuesClick(*fenetre_);
  const QWidget* mosaique = Composant<QWidget>(*fenetre_, "PanelImage");
  const int W = mosaique->width(), H = mosaique->height();
  // The cells are in screen coordinates. Horizontally they start at the panel's left edge,
  // vertically at 27 pixels below the top of the window's inner area, whatever the panel's own y
  // is.
  const QPoint o(fenetre_->geometry().left() + mosaique->x(), fenetre_->geometry().top() + 27);
  EXPECT_EQ(FenetresMultiVue[1]->geometry(), QRect(o, QSize(W / 2, H / 2)));
  EXPECT_EQ(FenetresMultiVue[3]->geometry(), QRect(o + QPoint(W / 2, 0), QSize(W / 2, H / 2)));
  EXPECT_EQ(FenetresMultiVue[6]->geometry(), QRect(o + QPoint(W / 2, H / 2), QSize(W / 2, H / 2)));
  EXPECT_EQ(FenetresMultiVue[9]->geometry(), QRect(7, 7, 50, 50));  // the fifth stays
  // Closed without a choice: nothing moves.
  QTimer::singleShot(0, [] {
    // The picker is closed through its base form type, as no choice is made. The call can then
    // return, and the fifth window shows that nothing was rearranged.
    if (auto* picker = qobject_cast<plat::Form*>(QApplication::activeModalWidget())) picker->Close();
  });
  BoutonMosaiqueMultivuesClick(*fenetre_);
  EXPECT_EQ(FenetresMultiVue[9]->geometry(), QRect(7, 7, 50, 50));
}

// ---- Tile routines ---------------------------------------------------------------------------

TEST_F(Tuiles, AClickArmsThePanTiltZoomTimerOnlyWithTheRight) {
  Disposition(2);
  Lie(0, 5, "Entree");
  JeuVoies[0].PtzAutorise = 1;
  TCommandesCamera* tf =
      InstalleCommandesCamera(fenetre_->Proprietaires(), *fenetre_, *fenetre_, fenetre_->Modules());
  ASSERT_NE(tf, nullptr);
  // The timer is stopped before each click, so that finding it active can only be the effect of
  // that click.
  tf->TimerPtz.stop();
  CliqueTuile(*fenetre_, 0);  // anonymous: every right
  EXPECT_TRUE(tf->TimerPtz.isActive());
  EXPECT_EQ(SelectionTuile.TuileSelectionnee, 0);
  tf->TimerPtz.stop();
  // A named user without the pan-tilt-zoom right on the camera.
  ModeleSites.ConnexionAnonyme = 0;
  Etat.UtilisateurConnecte = 1;
  // All rights of the user are cleared, then camera 5 is entered in the rights list. The user thus
  // has an entry for this camera, but with the pan-tilt-zoom right at zero.
  std::memset(&ModeleSites.UtilisateurCourant, 0, sizeof ModeleSites.UtilisateurCourant);
  ModeleSites.UtilisateurCourant.DroitsCameras[0].IdCamera = 5;
  boxes_.Answer(dlg::IDOK);
  CliqueTuile(*fenetre_, 0);
  EXPECT_FALSE(tf->TimerPtz.isActive());
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].text, kNonAutorise);
  // A tile without a camera or outside the layout: nothing.
  CliqueTuile(*fenetre_, 2);
  // Layout 2 has four tiles, so tile 2 is in the layout but has no camera, while tile 9 lies
  // outside it. Both must return before the rights check, which would show a second box.
  CliqueTuile(*fenetre_, 9);
  EXPECT_EQ(boxes_.Shown().size(), 1u);
  // These globals outlive the test, so the logged-in mark is taken back at the end.
  Etat.UtilisateurConnecte = 0;
}

TEST_F(Tuiles, ReleasingLeftOfThePictureTakesTheTilesCameraOff) {
  Disposition(2);
  Lie(1, 7, "Parking");
  // Sound, live state and the icon are switched on first. Otherwise the checks below would pass
  // even if the release had reset nothing.
  JeuVoies[1].SonDisponible = 1;
  JeuVoies[1].DirectActif = 1;
  ComposantTuile<QLabel>(*fenetre_, "NoSon", 1)->show();
  ::Tuiles.SelectionCamera = ::Tuiles.SelectionPlan = -1;
  ::Tuiles.DerniereSourisX = -12;
  // The last mouse position is -12, left of the tile's edge, and nothing is selected for dropping.
  // That combination is what makes the release remove the camera.
  RelacheTuile(*fenetre_, 1);
  EXPECT_STREQ(JeuVoies[1].NomCamera, "");
  EXPECT_EQ(JeuVoies[1].IdCamera, -1);
  EXPECT_EQ(JeuVoies[1].VoieEnregistreur, -1);
  EXPECT_EQ(JeuVoies[1].EmplacementAffichage, -1);
  EXPECT_EQ(JeuVoies[1].DirectActif, 0);
  EXPECT_EQ(JeuVoies[1].SonDisponible, 0);
  EXPECT_TRUE(ComposantTuile<QLabel>(*fenetre_, "NoSon", 1)->isHidden());
  // Besides clearing the tile, the release has to mark the layout as changed.
  EXPECT_EQ(::Tuiles.MosaiqueModifiee.load(), 1);
  // Within half a second of a one-camera switch, a release does nothing.
  Lie(1, 7, "Parking");
  ::Tuiles.DerniereBascule = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count();
  // The switch time was just set to now, in milliseconds of the steady clock, so this release
  // falls inside the half second and the camera stays. The time is set back to 0 afterwards, so
  // later releases are not ignored.
  RelacheTuile(*fenetre_, 1);
  EXPECT_STREQ(JeuVoies[1].NomCamera, "Parking");
  ::Tuiles.DerniereBascule = 0;
}

TEST_F(Tuiles, TheCyclePeriodFallsBackToHalfASecond) {
  ModeleSites.NbEcrans = 2;
  ModeleSites.Ecrans[0].CodeMosaique = 2;
  ModeleSites.Ecrans[1].CodeMosaique = 5;
  // The timer belongs to an object attached to the window, so the test can read its interval
  // without waiting for a tick.
  TTuilesFenetre* tf = TuilesFenetre(*fenetre_);
  for (const char* texte : {"0", "abc", "3"}) {
    Composant<QLineEdit>(*fenetre_, "DureeCycle")->setText(QString::fromLatin1(texte));
    Composant<QCheckBox>(*fenetre_, "FlagCycle")->setChecked(true);
    FlagCycleClick(*fenetre_);
    EXPECT_TRUE(tf->TimerCycle.isActive()) << texte;
    // The text is in seconds and the timer in milliseconds: "3" gives 3000. Both "0" and "abc"
    // fall back to 500, which keeps the timer from running with no pause at all.
    EXPECT_EQ(tf->TimerCycle.interval(), std::string(texte) == "3" ? 3000 : 500) << texte;
    EXPECT_EQ(::Tuiles.EcranCourant, 0);
  }
  // A period text that is no number stops the timer until a number comes back.
  Composant<QLineEdit>(*fenetre_, "DureeCycle")->setText("x");
  // No click routine is called here: changing the text is enough to act on the running timer. Text
  // that is no number stops it at this point, whereas the same kind of text at the moment of the
  // click gives 500 ms.
  EXPECT_FALSE(tf->TimerCycle.isActive());
  Composant<QLineEdit>(*fenetre_, "DureeCycle")->setText("1");
  EXPECT_TRUE(tf->TimerCycle.isActive());
  Composant<QCheckBox>(*fenetre_, "FlagCycle")->setChecked(false);
  FlagCycleClick(*fenetre_);
  EXPECT_FALSE(tf->TimerCycle.isActive());
}

TEST_F(Tuiles, TheAllSoundButtonLeavesTilesWithoutSoundAlone) {
  Disposition(2);
  Lie(0, 5, "Entree");
  Lie(1, 7, "Parking");
  // Only tile 0 is given sound. Tile 1 has a camera but no sound, so it shows that the button goes
  // by available sound and not by the presence of a camera.
  JeuVoies[0].SonDisponible = 1;
  TOptionsVueFenetre* o = OptionsVueFenetre(*fenetre_);
  ASSERT_NE(o, nullptr);
  o->BoutonToutSon->setChecked(true);
  BoutonToutSonClick(*fenetre_);
  EXPECT_EQ(JeuVoies[0].SonActif, 1);
  EXPECT_FALSE(ComposantTuile<QLabel>(*fenetre_, "Son", 0)->isHidden());
  EXPECT_TRUE(ComposantTuile<QLabel>(*fenetre_, "NoSon", 0)->isHidden());
  EXPECT_EQ(JeuVoies[1].SonActif, 0);
  EXPECT_TRUE(ComposantTuile<QLabel>(*fenetre_, "Son", 1)->isHidden());
  // The sound icons of a tile switch it.
  BasculeSonTuile(JeuVoies, ModeleSites, *fenetre_, 0, false);
  // The sound was on, so one call turns it off and brings back the "NoSon" icon. State and icons
  // have to change together.
  EXPECT_EQ(JeuVoies[0].SonActif, 0);
  EXPECT_FALSE(ComposantTuile<QLabel>(*fenetre_, "NoSon", 0)->isHidden());
}

TEST_F(Tuiles, RealSizeAndMultiViewExcludeEachOtherAndFullScreenOnlyEnters) {
  EtatIncrustations.ModeDirectX = 0;
  Disposition(5);
  Composant<QCheckBox>(*fenetre_, "FlagMultiVue")->setEnabled(true);
  Composant<QCheckBox>(*fenetre_, "FlagMultiVue")->setChecked(true);
  FlagMultiVueClick(*fenetre_);
  EXPECT_TRUE(Composant<QCheckBox>(*fenetre_, "CaseTailleReelle")->isHidden());
  EXPECT_FALSE(Composant<QComboBox>(*fenetre_, "RatioMultiVue")->isHidden());
  Composant<QCheckBox>(*fenetre_, "FlagMultiVue")->setChecked(false);
  // Multi-view is switched off before real size is tried, since its box stays hidden as long as
  // multi-view is on.
  FlagMultiVueClick(*fenetre_);
  Composant<QCheckBox>(*fenetre_, "CaseTailleReelle")->setChecked(true);
  CaseTailleReelleClick(*fenetre_);
  EXPECT_EQ(Etat.TailleReelle, 1);
  // The exclusion differs by direction: multi-view hides the real-size box, while real size only
  // disables the multi-view box and leaves it in place.
  EXPECT_FALSE(Composant<QCheckBox>(*fenetre_, "FlagMultiVue")->isEnabled());
  Composant<QCheckBox>(*fenetre_, "CaseTailleReelle")->setChecked(false);
  CaseTailleReelleClick(*fenetre_);
  EXPECT_TRUE(Composant<QCheckBox>(*fenetre_, "FlagMultiVue")->isEnabled());

  PasseEnPleinEcran(*fenetre_);
  EXPECT_EQ(Etat.PleinEcran, 1);
  EXPECT_TRUE(Composant<QWidget>(*fenetre_, "GroupeBoutons")->isHidden());
  // A second call must leave the state at 1. A routine that toggled would leave full screen here,
  // and the menu item below would then enter it again.
  PasseEnPleinEcran(*fenetre_);  // the button only enters
  EXPECT_EQ(Etat.PleinEcran, 1);
  MenuPleinEcranClick(*fenetre_);  // the menu item toggles
  EXPECT_EQ(Etat.PleinEcran, 0);
  EXPECT_FALSE(Composant<QWidget>(*fenetre_, "GroupeBoutons")->isHidden());
}

TEST_F(Tuiles, TheShellExplorerOnlyForANamedUserWithTheSystemToolsRight) {
  // The desktop's opener: a script noting what it opens.
  inst_.WriteFile("ouvreur", "#!/bin/sh\necho \"$1\" >> \"$(dirname \"$0\")/ouverts\"\n");
  ::chmod(inst_.Path("ouvreur").c_str(), 0755);
  // The opener is a setting of the whole process, so the test replaces it with its script and puts
  // "xdg-open" back at the end.
  plat::process::SetDocumentOpener(inst_.Path("ouvreur"));
  // Before the script has run there is no file, which reads as empty text. The same function
  // therefore serves for waiting and for checking.
  auto ouverts = [&] { return inst_.Exists("ouverts") ? inst_.ReadFile("ouverts") : std::string(); };
  // Anonymous: nothing, not even the history line.
  ModeleSites.ConnexionAnonyme = 1;
  Explorer1Click(*fenetre_);
  askManager1Click(*fenetre_);
  // A named user without the right, then with it but in ZONES mode.
  ModeleSites.ConnexionAnonyme = 0;
  Etat.UtilisateurConnecte = 1;
  std::memset(&ModeleSites.UtilisateurCourant, 0, sizeof ModeleSites.UtilisateurCourant);
  CopieTexte(ModeleSites.UtilisateurCourant.Login, "chef");
  Explorer1Click(*fenetre_);
  ModeleSites.UtilisateurCourant.Administrer = 1;
  // ZONES mode overrides the right: the user is now an administrator and is still refused until
  // the mode is cleared.
  ModeleSites.ModeZones = 1;
  Explorer1Click(*fenetre_);
  ModeleSites.ModeZones = 0;
  // The four calls so far were all refused, and the missing history file proves that none of them
  // left a line. The check has to come before the permitted call, which creates the file.
  EXPECT_FALSE(inst_.Exists("DONNEES/historique.txt"));
  Explorer1Click(*fenetre_);
  // The script runs as a separate process, so its output may appear after the click routine has
  // returned. The test waits for it instead of reading at once.
  ASSERT_TRUE(Attend([&] { return !ouverts().empty(); }));
  // The script's echo adds a line end, which is cut off first. Both paths are normalised so that
  // only the folder counts, not the way it is spelled.
  EXPECT_EQ(fs::path(ouverts().substr(0, ouverts().size() - 1)).lexically_normal(),
            fs::path(inst_.Dir()).lexically_normal());
  const std::string historique = inst_.ReadFile("DONNEES/historique.txt");
  EXPECT_NE(historique.find("Utilisation de l'explorateur"), std::string::npos);
  EXPECT_NE(historique.find("chef"), std::string::npos);
  // The task manager this system does not have is named in a box; the viewer goes on.
  boxes_.Answer(dlg::IDOK);
  askManager1Click(*fenetre_);
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_NE(boxes_.Shown()[0].text.find("taskmgr.exe"), std::string::npos);
  Etat.UtilisateurConnecte = 0;
  plat::process::SetDocumentOpener("xdg-open");
}

}  // namespace
