/*
 * Checks how the main window's position and display settings are written to and read back from
 * small text files with one value per line, one pair of files per login. Most tests set widgets
 * and global state, save, and compare the bytes, or write a file by hand, load it and look at the
 * same widgets and globals. Position goes to the .ecr file and the rest to the .ini file, whose
 * meaning depends on line numbers alone. The globals outlive a window, so a test that expects a
 * value to be read must first give it a different one.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QSlider>
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "viewer/app/fenetre/display_settings.h"
#include "viewer/app/fenetre/lecteur_principale.h"
#include "viewer/core/channel_set.h"
#include "viewer/core/site_model.h"

namespace {

using viewer_app_test::Composant;
using viewer_app_test::ViewerAppTest;

// The ending follows each line, the last one included, so {"1"} gives "1\r\n". Passing "\n" as fin
// builds the LF variant that the reader must also accept.
std::string Lignes(const std::vector<std::string>& lignes, const char* fin = "\r\n") {
  std::string texte;
  for (const std::string& l : lignes) texte += l + fin;
  return texte;
}

// The 192 lines of a settings file, all "0" but the ones a test sets.
std::vector<std::string> Fichier192() {
  // Indices are one less than line numbers. 0 to 8 hold the general settings, 9 to 24 the sixteen
  // tiles, 25 the multi-view flag, 26 to 185 sixteen view windows of ten values each, and 186 to
  // 191 the closing settings. An inserted line would shift the meaning of those after it.
  std::vector<std::string> l(192, "0");
  // A tile line uses -1 for "nothing shown", because 0 would read as a number like another.
  for (int t = 0; t < 16; ++t) l[9 + t] = "-1";
  return l;
}

// Gives each test a fresh window on top of the base fixture's temporary installation, plus helpers
// that fill the channel and site globals directly, without going through the user interface.
class DisplaySettingsTest : public ViewerAppTest {
 protected:
  void SetUp() override {
    ViewerAppTest::SetUp();
    EtatIncrustations.ModeDirectX = 1;  // no frame buffers: the files do not depend on them
    JeuVoies.InitialiseVoies();
    // Components only, no creation sequence.
    fenetre_.reset(new TLecteurPrincipale(nullptr, nullptr, modules_, ProprietairesDuProcessus()));
  }
  void TearDown() override {
    // The window was built with the base fixture's modules_, so it goes before the base class
    // tears its own state down.
    fenetre_.reset();
    ViewerAppTest::TearDown();
  }
  // A map tile keeps the map's name in NomCamera, which is why the callers pass an empty site and
  // -1 as the camera for one.
  void Voie(int t, bool plan, const char* nom, const char* site, int id) {
    JeuVoies[t].TuilePlan = plan ? 1 : 0;
    CopieTexte(JeuVoies[t].NomCamera, nom);
    CopieTexte(JeuVoies[t].Site, site);
    JeuVoies[t].IdCamera = id;
  }
  void Camera(const char* site, int id) {
    TCameraSite* c = ModeleSites.NouvelleCameraSite();
    // A fatal assertion in a helper leaves only the helper. The test goes on, but the null pointer
    // is not used.
    ASSERT_NE(c, nullptr);
    CopieTexte(c->Site, site);
    c->IdCamera = id;
  }
  // Maps are appended, so the order of the calls fixes their index, and with it the number a tile
  // line holds.
  void Plan(const char* nom) {
    TPlanVisu& p = ModeleSites.Plans[ModeleSites.NbPlansVisu++];
    CopieTexte(p.Nom, nom);
  }

  std::unique_ptr<TLecteurPrincipale> fenetre_;
};

TEST(DisplaySettingsNames, UserFilesAndTheSharedOnes) {
  testing_support::TempInstallation inst;
  ConstruitRepertoiresViewer();
  EXPECT_EQ(CheminPositionFenetre(""), inst.Data("all_visu.ecr"));
  EXPECT_EQ(CheminParametresAffichage(""), inst.Data("all_visu.ini"));
  EXPECT_EQ(CheminParametresAffichage("marie"), inst.Data("marie.ini"));
  // A login longer than 20 characters shares the files of its first 20.
  EXPECT_EQ(CheminPositionFenetre("abcdefghijklmnopqrstuvwxyz"),
            inst.Data("abcdefghijklmnopqrst.ecr"));
}

// The five lines are the maximized flag, top, left, width and height. Top comes before left, the
// reverse of setGeometry: (20, 10, 300, 200) is written 0, 10, 20, 300, 200.
TEST_F(DisplaySettingsTest, PlacementOfANormalWindow) {
  fenetre_->setWindowState(Qt::WindowNoState);
  fenetre_->setGeometry(20, 10, 300, 200);
  SauvePositionFenetre(*fenetre_, "marie");
  EXPECT_EQ(inst_.ReadFile("DONNEES/marie.ecr"), "0\r\n10\r\n20\r\n300\r\n200\r\n");

  // LF line ends are read as well; lines after the fifth are not read.
  inst_.WriteFile("DONNEES/paul.ecr", "0\n11\n22\n333\n222\n999\n");
  // Starts maximized so that the 0 on the first line has something to undo.
  fenetre_->setWindowState(Qt::WindowMaximized);
  ChargePositionFenetre(*fenetre_, "paul");
  EXPECT_FALSE(fenetre_->windowState() & Qt::WindowMaximized);
  EXPECT_EQ(fenetre_->geometry(), QRect(22, 11, 333, 222));
}

// Works on a made-up pair of screens side by side, so the result does not depend on the machine's
// display. The second screen spans x from 1280 to 3200 and y from 0 to 1080. A rectangle that
// needs moving keeps its size if that fits, and is shifted just far enough to lie on one screen:
// 3150 becomes 3200 - 800 = 2400, and 500 becomes 1080 - 600 = 480.
TEST(DisplaySettingsPlacement, AWindowOffEveryScreenComesBackOnOne) {
  const std::vector<QRect> ecrans = {QRect(0, 0, 1280, 1024), QRect(1280, 0, 1920, 1080)};
  struct Cas {
    QRect lu;  // as the file gives it (left, top, width, height)
    QRect attendu;
  };
  const Cas cas[] = {
      // Kept: on the first screen, on the second, partly beyond the right edge.
      {{20, 10, 300, 200}, {20, 10, 300, 200}},
      {{1500, 100, 800, 600}, {1500, 100, 800, 600}},
      {{1100, 50, 800, 600}, {1100, 50, 800, 600}},
      // Beyond every screen, its title bar above the screens, a size of 0 or less.
      {{70000, -90000, 5, -7}, {640, 0, 640, 480}},
      {{100, -40, 800, 600}, {100, 0, 800, 600}},
      {{3150, 500, 800, 600}, {2400, 480, 800, 600}},
      {{200, 300, 0, 0}, {200, 300, 640, 480}},
      // Its title bar above the screens and larger than the screen it overlaps most: on that
      // one, no larger than it.
      {{-5000, -5, 9000, 3000}, {1280, 0, 1920, 1080}},
  };
  for (const Cas& c : cas) {
    EXPECT_EQ(PlacementSurUnEcran(c.lu.x(), c.lu.y(), c.lu.width(), c.lu.height(), ecrans),
              c.attendu)
        << c.lu.x() << " " << c.lu.y() << " " << c.lu.width() << " " << c.lu.height();
  }
  // The file's numbers may be the extremes of a 32-bit integer: no overflow.
  EXPECT_EQ(PlacementSurUnEcran(INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, ecrans),
            QRect(0, 0, 1280, 1024));
  // The negative size is replaced by 640 by 480 before placing, while the huge one above is cut to
  // the first screen's 1280 by 1024.
  EXPECT_EQ(PlacementSurUnEcran(INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, ecrans),
            QRect(0, 0, 640, 480));
}

TEST_F(DisplaySettingsTest, AMaximizedWindowWritesOneLine) {
  fenetre_->setWindowState(Qt::WindowNoState);
  // These normal bounds are set before maximizing so that the file can be seen to leave them out.
  fenetre_->setGeometry(5, 6, 400, 300);
  fenetre_->setWindowState(Qt::WindowMaximized);
  SauvePositionFenetre(*fenetre_, "");
  EXPECT_EQ(inst_.ReadFile("DONNEES/all_visu.ecr"), "1\r\n");

  // Reading it maximizes the window and leaves the normal bounds alone, whatever follows.
  fenetre_->setWindowState(Qt::WindowNoState);
  fenetre_->setGeometry(5, 6, 400, 300);
  // If the extra lines were applied, the normal bounds would become QRect(60, 50, 70, 80).
  inst_.WriteFile("DONNEES/all_visu.ecr", "1\r\n50\r\n60\r\n70\r\n80\r\n");
  ChargePositionFenetre(*fenetre_, "");
  EXPECT_TRUE(fenetre_->windowState() & Qt::WindowMaximized);
  EXPECT_EQ(fenetre_->normalGeometry(), QRect(5, 6, 400, 300));
}

// Fixes the exact bytes of a full save, with values chosen so that most lines differ from the "0"
// of the template.
TEST_F(DisplaySettingsTest, SettingsFileBytes) {
  // SetUp chose mode 1, in which the view windows are written as zeros; their real values need
  // mode 0.
  EtatIncrustations.ModeDirectX = 0;
  ModeleSites.ModeMulti = 1;
  Composant<QCheckBox>(*fenetre_, "FlagAutoRemplissage")->setChecked(false);
  viewer_app_test::Composant<QLineEdit>(*fenetre_, "DebutAutoRemplissage")->setText("12a");
  viewer_app_test::Composant<QCheckBox>(*fenetre_, "CaseAjuster")->setChecked(true);
  Composant<QCheckBox>(*fenetre_, "CaseTailleReelle")->setChecked(true);
  Composant<QCheckBox>(*fenetre_, "FlagCycle")->setChecked(true);
  Composant<QLineEdit>(*fenetre_, "DureeCycle")->setText("45");
  Composant<QSlider>(*fenetre_, "QMjpeg")->setValue(2);
  Composant<QSlider>(*fenetre_, "FMjpeg")->setValue(5);
  // Saving takes the mosaic from Tuiles.CodeMosaique, whereas loading stores it in
  // Etat.CodeMosaiqueDemande.
  Tuiles.CodeMosaique = 7;
  Composant<QCheckBox>(*fenetre_, "FlagMultiVue")->setChecked(true);
  Composant<QSlider>(*fenetre_, "OpaciteLEO")->setValue(200);
  Composant<QCheckBox>(*fenetre_, "FlagMasquerBandeaux")->setChecked(true);
  Etat.PleinEcran = 1;
  viewer_app_test::Composant<QCheckBox>(*fenetre_, "CbToujoursVisible")->setChecked(false);
  Etat.FenetreNormale = 1;
  ReglagesAffichage.ReglagesMultiVue[0] = {1, 10, 20, 320, 240, 3, 1, 2, 161, 121};
  // The last of the sixteen windows, to check the end of the block; its negative position must
  // keep its sign.
  ReglagesAffichage.ReglagesMultiVue[15] = {0, -5, 0, 100, 80, 15, 0, 0, 50, 40};

  Plan("Entrepot");
  Plan("Hall");
  Plan("Quai");
  Plan("Parking");
  Camera("Sud", 12);
  Camera("Nord", 12);
  Camera("Nord", 13);
  Voie(0, true, "Parking", "", -1);     // map 3
  Voie(1, false, "cam12", "Nord", 12);  // the site's own entry, not Sud's
  Voie(2, false, "cam14", "Nord", 14);  // on no entry of the model
  Voie(3, true, "Jardin", "", -1);      // a map the model does not hold
  Voie(4, false, "cam13", "Est", 13);   // another site's camera
  SauveParametresAffichage(*fenetre_, "marie", false);
  // With false as the last argument the position file is neither written nor created.
  EXPECT_FALSE(inst_.Exists("DONNEES/marie.ecr"));

  std::vector<std::string> l = Fichier192();
  l[0] = "0";
  // The field held "12a": the number in front is kept and the rest dropped.
  l[1] = "12";
  l[2] = "1";
  l[3] = "1";
  l[4] = "1";
  l[5] = "45";
  l[6] = "2";
  l[7] = "5";
  l[8] = "7";
  // A map is written as 10001 plus its index, so "Parking" at index 3 gives 10004.
  l[9] = "10004";
  // A camera is written as site, colon, id. Tiles 2, 3 and 4 stay at the template's -1, since
  // neither their camera nor their map is found in the model; for tile 4 the id 13 exists, but
  // under "Nord" and not "Est".
  l[10] = "Nord:12";
  l[25] = "1";
  const char* fenetre0[] = {"1", "10", "20", "320", "240", "3", "1", "2", "161", "121"};
  const char* fenetre15[] = {"0", "-5", "0", "100", "80", "15", "0", "0", "50", "40"};
  for (int f = 0; f < 10; ++f) {
    // Window n starts at index 26 + 10 * n, so window 15 fills 176 to 185, right before the
    // opacity at 186.
    l[26 + f] = fenetre0[f];
    l[26 + 150 + f] = fenetre15[f];
  }
  l[186] = "200";
  l[187] = "0";
  l[188] = "1";
  l[189] = "1";
  l[190] = "0";
  l[191] = "1";
  EXPECT_EQ(inst_.ReadFile("DONNEES/marie.ini"), Lignes(l));
}

TEST_F(DisplaySettingsTest, OutsideMultiSiteTheFirstEntryOfTheIdCounts) {
  ModeleSites.ModeMulti = 0;
  Camera("", 12);
  Voie(0, false, "cam12", "", 12);
  Voie(1, false, "", "", -1);
  // The site is empty here, yet the colon stays, which keeps a camera line distinct from a map
  // number.
  EXPECT_EQ(LigneTuile(JeuVoies, ModeleSites, 0), ":12");
  EXPECT_EQ(LigneTuile(JeuVoies, ModeleSites, 1), "-1");
  // Tiles run from 0 to 15, so an index past the end gives the empty-tile value.
  EXPECT_EQ(LigneTuile(JeuVoies, ModeleSites, 16), "-1");
}

TEST_F(DisplaySettingsTest, DirectXModeWritesZerosForTheViewWindows) {
  EtatIncrustations.ModeDirectX = 1;
  ReglagesAffichage.ReglagesMultiVue[2] = {1, 10, 20, 320, 240, 3, 1, 2, 161, 121};
  SauveParametresAffichage(*fenetre_, "", false);
  const std::string texte = inst_.ReadFile("DONNEES/all_visu.ini");
  std::vector<std::string> l;
  std::size_t debut = 0;
  // Only text closed by CRLF is collected, so a last line without its ending would make the count
  // below fall short.
  for (std::size_t fin; (fin = texte.find("\r\n", debut)) != std::string::npos; debut = fin + 2) {
    l.push_back(texte.substr(debut, fin - debut));
  }
  // Fatal because the loop after it indexes up to l[185].
  ASSERT_EQ(l.size(), 192u);
  for (int n = 27; n <= 186; ++n) EXPECT_EQ(l[n - 1], "0") << n;

  // And reading skips those lines.
  std::vector<std::string> lu = Fichier192();
  for (int n = 27; n <= 186; ++n) lu[n - 1] = "77";
  inst_.WriteFile("DONNEES/all_visu.ini", Lignes(lu));
  ReglagesAffichage.ReglagesMultiVue[2] = {};
  ChargeParametresAffichage(*fenetre_, "", false);
  EXPECT_EQ(ReglagesAffichage.ReglagesMultiVue[2].Gauche, 0);
}

TEST_F(DisplaySettingsTest, ReadingAppliesEveryLine) {
  EtatIncrustations.ModeDirectX = 0;
  std::vector<std::string> l = Fichier192();
  l[0] = "1";
  l[1] = "5";
  l[2] = "1";
  l[3] = "1";
  l[4] = "1";
  l[5] = "30";
  l[6] = "2";
  l[7] = "4";
  // 14 is the highest mosaic code accepted; 15 is refused in the out-of-range test.
  l[8] = "14";
  l[9] = "10004";
  l[10] = "Nord:12";
  // The site is cut to its first 20 characters, and the id after the colon must still be found.
  l[11] = "abcdefghijklmnopqrstuvwxyz:7";
  l[25] = "1";
  const char* fenetre3[] = {"1", "10", "20", "320", "240", "3", "1", "2", "161", "121"};
  for (int f = 0; f < 10; ++f) l[26 + 30 + f] = fenetre3[f];
  l[186] = "300";  // no range check
  l[188] = "1";
  l[189] = "1";
  l[190] = "1";
  l[191] = "0";
  inst_.WriteFile("DONNEES/paul.ini", Lignes(l, "\n"));
  // Set to the opposite of the file's last line, so that the 0 checked at the end can only come
  // from reading.
  Etat.FenetreNormale = 1;
  ChargeParametresAffichage(*fenetre_, "paul", false);

  EXPECT_TRUE(Composant<QCheckBox>(*fenetre_, "FlagAutoRemplissage")->isChecked());
  EXPECT_EQ(viewer_app_test::Composant<QLineEdit>(*fenetre_, "DebutAutoRemplissage")->text(), "5");
  EXPECT_TRUE(viewer_app_test::Composant<QCheckBox>(*fenetre_, "CaseAjuster")->isChecked());
  EXPECT_TRUE(Composant<QCheckBox>(*fenetre_, "CaseTailleReelle")->isChecked());
  EXPECT_EQ(Etat.TailleReelle, 1);
  EXPECT_TRUE(Composant<QCheckBox>(*fenetre_, "FlagCycle")->isChecked());
  EXPECT_EQ(Composant<QLineEdit>(*fenetre_, "DureeCycle")->text(), "30");
  EXPECT_EQ(Composant<QSlider>(*fenetre_, "QMjpeg")->value(), 2);
  EXPECT_EQ(Composant<QSlider>(*fenetre_, "FMjpeg")->value(), 4);
  EXPECT_EQ(Etat.CodeMosaiqueDemande, 14);
  // A map number is stored undecoded in the camera array; turning it back into a map is left to
  // later code.
  EXPECT_EQ(ReglagesAffichage.CamerasTuilesSauvees[0], 10004);
  EXPECT_STREQ(ReglagesAffichage.SitesTuilesSauves[1], "Nord");
  EXPECT_EQ(ReglagesAffichage.CamerasTuilesSauvees[1], 12);
  EXPECT_STREQ(ReglagesAffichage.SitesTuilesSauves[2], "abcdefghijklmnopqrst");
  EXPECT_EQ(ReglagesAffichage.CamerasTuilesSauvees[2], 7);
  EXPECT_EQ(ReglagesAffichage.CamerasTuilesSauvees[3], -1);
  EXPECT_TRUE(Composant<QCheckBox>(*fenetre_, "FlagMultiVue")->isChecked());
  const TReglageMultiVue& r = ReglagesAffichage.ReglagesMultiVue[3];
  EXPECT_EQ(r.Visible, 1);
  EXPECT_EQ(r.Gauche, 10);
  EXPECT_EQ(r.Hauteur, 240);
  EXPECT_EQ(r.Source, 3);
  // SourceBas is the last of the ten values, so a right result here means no field before it was
  // skipped.
  EXPECT_EQ(r.SourceBas, 121);
  EXPECT_EQ(Composant<QSlider>(*fenetre_, "OpaciteLEO")->value(), 250);  // the slider's own bound
  EXPECT_TRUE(Composant<QCheckBox>(*fenetre_, "FlagMasquerBandeaux")->isChecked());
  // Loading does not switch to full screen itself but starts a timer for it.
  EXPECT_TRUE(Composant<QTimer>(*fenetre_, "TimerPleinEcran")->isActive());
  EXPECT_TRUE(viewer_app_test::Composant<QCheckBox>(*fenetre_, "CbToujoursVisible")->isChecked());
  EXPECT_EQ(Etat.FenetreNormale, 0);
}

// A refused number leaves the earlier value in place instead of being clamped: quality 7 keeps the
// slider at 3, not at its maximum. Text that is no number counts as 0, so "x" selects mosaic 0,
// which is a valid code.
TEST_F(DisplaySettingsTest, OutOfRangeValuesAreIgnored) {
  struct {
    const char* qualite;
    const char* fluidite;
    const char* mosaique;
    int qualiteLue, fluiditeLue, mosaiqueLue;
  } cas[] = {{"7", "6", "15", 3, 3, 9},
             {"0", "0", "-1", 3, 3, 9},
             {"4", "1", "0", 4, 1, 0},
             {"1", "5", "x", 1, 5, 0}};
  for (const auto& c : cas) {
    SCOPED_TRACE(c.mosaique);
    // Each case starts again from 3, 3 and 9, otherwise a value accepted by the previous one would
    // pass for "unchanged".
    Composant<QSlider>(*fenetre_, "QMjpeg")->setValue(3);
    Composant<QSlider>(*fenetre_, "FMjpeg")->setValue(3);
    Etat.CodeMosaiqueDemande = 9;
    std::vector<std::string> l = {"1", "1", "0", "0", "0", "20", c.qualite, c.fluidite, c.mosaique};
    inst_.WriteFile("DONNEES/all_visu.ini", Lignes(l));
    ChargeParametresAffichage(*fenetre_, "", false);
    EXPECT_EQ(Composant<QSlider>(*fenetre_, "QMjpeg")->value(), c.qualiteLue);
    EXPECT_EQ(Composant<QSlider>(*fenetre_, "FMjpeg")->value(), c.fluiditeLue);
    EXPECT_EQ(Etat.CodeMosaiqueDemande, c.mosaiqueLue);
  }
}

TEST_F(DisplaySettingsTest, AShortFileChangesOnlyItsLines) {
  Composant<QCheckBox>(*fenetre_, "FlagMultiVue")->setChecked(true);
  Composant<QSlider>(*fenetre_, "OpaciteLEO")->setValue(120);
  viewer_app_test::Composant<QCheckBox>(*fenetre_, "CbToujoursVisible")->setChecked(true);
  ReglagesAffichage.CamerasTuilesSauvees[0] = -1;
  Etat.FenetreNormale = 1;
  // Nine lines, ending with the mosaic code. The settings that come later were given non-zero
  // values above, so treating an absent line as 0 would show.
  inst_.WriteFile("DONNEES/all_visu.ini", Lignes({"0", "3", "1", "0", "1", "10", "2", "2", "1"}));
  ChargeParametresAffichage(*fenetre_, "", false);
  EXPECT_FALSE(Composant<QCheckBox>(*fenetre_, "FlagAutoRemplissage")->isChecked());
  EXPECT_EQ(Composant<QLineEdit>(*fenetre_, "DureeCycle")->text(), "10");
  EXPECT_EQ(Etat.CodeMosaiqueDemande, 1);
  EXPECT_TRUE(Composant<QCheckBox>(*fenetre_, "FlagMultiVue")->isChecked());
  EXPECT_EQ(Composant<QSlider>(*fenetre_, "OpaciteLEO")->value(), 120);
  EXPECT_TRUE(viewer_app_test::Composant<QCheckBox>(*fenetre_, "CbToujoursVisible")->isChecked());
  EXPECT_EQ(ReglagesAffichage.CamerasTuilesSauvees[0], -1);
  EXPECT_EQ(Etat.FenetreNormale, 1);
  EXPECT_FALSE(Composant<QTimer>(*fenetre_, "TimerPleinEcran")->isActive());
}

TEST_F(DisplaySettingsTest, MissingFilesChangeNothing) {
  fenetre_->setWindowState(Qt::WindowNoState);
  fenetre_->setGeometry(1, 2, 300, 200);
  Composant<QLineEdit>(*fenetre_, "DureeCycle")->setText("20");
  // True asks for the position file too, so this covers both files being absent.
  ChargeParametresAffichage(*fenetre_, "personne", true);
  EXPECT_EQ(fenetre_->geometry(), QRect(1, 2, 300, 200));
  EXPECT_EQ(Composant<QLineEdit>(*fenetre_, "DureeCycle")->text(), "20");
}

TEST_F(DisplaySettingsTest, SaveThenLoadGivesTheSameFile) {
  EtatIncrustations.ModeDirectX = 0;
  fenetre_->setWindowState(Qt::WindowNoState);
  fenetre_->setGeometry(30, 40, 640, 480);
  Composant<QCheckBox>(*fenetre_, "FlagCycle")->setChecked(true);
  Composant<QSlider>(*fenetre_, "FMjpeg")->setValue(1);
  // Nearly all the fields differ, so two swapped on the way out or back would change the copy.
  ReglagesAffichage.ReglagesMultiVue[7] = {1, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  SauveParametresAffichage(*fenetre_, "marie", true);
  const std::string ecr = inst_.ReadFile("DONNEES/marie.ecr");
  const std::string ini = inst_.ReadFile("DONNEES/marie.ini");

  fenetre_.reset();  // one main window at a time: it owns the channels' buffers
  fenetre_.reset(new TLecteurPrincipale(nullptr, nullptr, modules_, ProprietairesDuProcessus()));
  // These globals survive the new window; without clearing them the second save could succeed with
  // nothing loaded.
  ReglagesAffichage.ReglagesMultiVue[7] = {};
  Tuiles.CodeMosaique = 0;
  ChargeParametresAffichage(*fenetre_, "marie", true);
  // Stands in for the step that applies the requested mosaic, since saving reads the current code
  // and not the requested one.
  Tuiles.CodeMosaique = Etat.CodeMosaiqueDemande;
  // Another login gives other file names, so the copy is compared with a first save that it cannot
  // have overwritten.
  SauveParametresAffichage(*fenetre_, "copie", true);
  EXPECT_EQ(inst_.ReadFile("DONNEES/copie.ecr"), ecr);
  EXPECT_EQ(inst_.ReadFile("DONNEES/copie.ini"), ini);
}

}  // namespace
