// The overlay windows of a tile: the overlay label's click by family, where the measure
// windows stand, the OMC properties file's display byte, the keypad index of an access
// control, and the opacity of the background windows.
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QSlider>
#include <string>
#include <vector>

#include "platform/forms/memo.h"
#include "tests/support/bytes.h"
#include "tests/viewer/app/events_fixture.h"
#include "tests/viewer/core/sites_fixture.h"
#include "viewer/app/alarmes/claviers.h"
#include "viewer/app/alarmes/incrustations.h"
#include "viewer/core/channel_set.h"
#include "viewer/core/overlay_data.h"
#include "viewer/playback/mesures.h"

namespace {

using testing_support::Bytes;
using viewer_app_test::Composant;
using viewer_app_test::ComposantTuile;

// Sends both halves of a left click straight to the widget. sendEvent runs the handlers before it
// returns, so a test can check the result on the next line, and the widget need not be on screen.
void Clic(QWidget* w) {
  QMouseEvent appui(QEvent::MouseButtonPress, QPointF(4, 4), QPointF(4, 4), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QMouseEvent relache(QEvent::MouseButtonRelease, QPointF(4, 4), QPointF(4, 4), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &appui);
  QCoreApplication::sendEvent(w, &relache);
}

// Starts from live mode with the four overlay families switched off; a test then raises the flags
// of the family it is about.
class Incrustations : public viewer_events_test::FenetreEvenementsTest {
 protected:
  void SetUp() override {
    FenetreEvenementsTest::SetUp();
    ModeleSites.ModeMulti = ModeleSites.ModeZones = 0;
    EtatIncrustations.IncrustLEO = EtatIncrustations.IncrustOMC = EtatIncrustations.IncrustAXC =
        EtatIncrustations.IncrustMES = 0;
    EtatIncrustations.CamerasAvecLEO = EtatIncrustations.CamerasAvecOMC =
        EtatIncrustations.CamerasAvecAXC = EtatIncrustations.CamerasAvecMES = 0;
    Etat.ModeLive = 1;
    Mosaique(2);
  }
  // The overlay windows sit in global arrays, and a test may have created none, hence the null
  // checks. They go before the base destroys the main window.
  void TearDown() override {
    for (TDClaviers*& f : FenetresClaviers) {
      if (f != nullptr) plat::DestroyForm(f);
    }
    for (TDMesures*& f : FenetresLecture.FenetresMesures) {
      if (f != nullptr) plat::DestroyForm(f);
    }
    FenetreEvenementsTest::TearDown();
  }
  // Gives tile t its keypad names, from index 0 on. The list must fit in Acces.
  static void Claviers(int t, const std::vector<std::string>& noms) {
    JeuVoies[t].BlocAXC.Nb = static_cast<std::int32_t>(noms.size());
    for (std::size_t i = 0; i < noms.size(); ++i)
      CopieTexte(JeuVoies[t].BlocAXC.Acces[i].Libelle, noms[i]);
  }
};

TEST_F(Incrustations, MeasureTextSizeFollowsTheWindowWidth) {
  // The pairs 400/399 and 300/299 fix the lower bounds of sizes 6 and 5 as inclusive: 400 still
  // gives 6, 399 drops to 5.
  const std::pair<int, int> cas[] = {{900, 10}, {800, 10}, {750, 9}, {600, 8}, {500, 7},
                                     {400, 6},  {399, 5},  {350, 5}, {300, 5}, {299, 4}};
  for (const auto& [largeur, taille] : cas) EXPECT_EQ(TaillePoliceMesures(largeur), taille) << largeur;
}

TEST_F(Incrustations, OmcPropertiesFileDecidesWhetherItsWindowsShow) {
  struct Cas {
    const char* nom;
    int taille;  // -1: no file
    std::uint8_t octet375;
    bool montre;
  };
  // In a file of 879 bytes the byte at 375 decides, and of the values tried just 1 shows the
  // windows. Without such a file they show: the last case holds 0 and still expects true, because
  // its length is 878.
  const Cas cas[] = {{"no file", -1, 0, true},
                     {"manual display", 879, 1, true},
                     {"automatic display", 879, 0, false},
                     {"another mode", 879, 2, false},
                     {"a file of another size", 878, 0, true}};
  for (const Cas& c : cas) {
    std::remove(inst_.Data("omc4.ini").c_str());
    if (c.taille >= 0) {
      Bytes b(static_cast<std::size_t>(c.taille));
      // The filler around the one byte is neither 0 nor 1, so reading at a wrong offset would make
      // the manual case fail.
      b.Fill(0, b.size(), 'x').U8(375, c.octet375);
      inst_.WriteFile("DONNEES/omc4.ini", b.str());
    }
    EXPECT_EQ(OMCAMontrer(4), c.montre) << c.nom;
  }
}

TEST_F(Incrustations, KeypadIndexIsThePlaceOfItsAccessControlInItsFile) {
  using sites_test::OctetsAcces;
  // The index counts from 0 in file order and is not the record's number: Porte carries 2 and is
  // found at 1. The five bytes at the end must not upset the search.
  inst_.WriteFile("DONNEES/acces_v1.dat",
                  OctetsAcces(1, "Entree", {5}) + OctetsAcces(2, "Porte", {5}) + "court");
  EXPECT_EQ(IndexAccesDuNom(ModeleSites, "Porte"), 1);
  EXPECT_EQ(IndexAccesDuNom(ModeleSites, "Entree"), 0);
  EXPECT_EQ(IndexAccesDuNom(ModeleSites, "Porte "), -1);
  // In multi-site mode the first site that has it gives its index in its own file.
  ModeleSites.ModeMulti = 1;
  // Nord has no Porte, so the search goes on to Sud, where it is the third record: index 2. Entree
  // is found in Nord, at 0.
  ModeleSites.NbSites = 2;
  CopieTexte(ModeleSites.NomsSites[0], "Nord");
  CopieTexte(ModeleSites.NomsSites[1], "Sud");
  inst_.WriteFile("DONNEES/Nord/acces_v1.dat", OctetsAcces(1, "Entree", {5}));
  inst_.WriteFile("DONNEES/Sud/acces_v1.dat",
                  OctetsAcces(1, "Quai", {5}) + OctetsAcces(2, "Cour", {5}) +
                      OctetsAcces(3, "Porte", {5}));
  EXPECT_EQ(IndexAccesDuNom(ModeleSites, "Porte"), 2);
  EXPECT_EQ(IndexAccesDuNom(ModeleSites, "Entree"), 0);
  ModeleSites.ModeMulti = 0;
  ModeleSites.ModeZones = 1;
  EXPECT_EQ(IndexAccesDuNom(ModeleSites, "Porte"), -1);
}

TEST_F(Incrustations, TheOverlayLabelShowsTheKeypadsOfTheTileCamera) {
  inst_.WriteFile("DONNEES/acces_v1.dat", sites_test::OctetsAcces(1, "Entree", {5}) +
                                              sites_test::OctetsAcces(2, "Porte", {5}));
  EtatIncrustations.IncrustAXC = EtatIncrustations.CamerasAvecAXC = 1;
  CreeFenetresClaviers(fenetre_->Proprietaires().Lecture, nullptr, HorlogeDepuisDemarrage);
  Lie(1, 5, "Quai");
  // Porte is at index 1 of the file. Inconnu is not in it and must open nothing, which the count
  // of two visible windows confirms.
  Claviers(1, {"Porte", "Inconnu"});
  Clic(viewer_app_test::Composant<QLabel>(*fenetre_, "L2"));
  // The keypad of index i has its text window at i + 1 and its background at i + 17, so index 1
  // uses 2 and 18.
  TDClaviers& texte = *FenetresClaviers[2];  // keypad index 1
  EXPECT_TRUE(texte.isVisible());
  EXPECT_TRUE(FenetresClaviers[18]->isVisible());
  EXPECT_STREQ(texte.NomClavier, "Porte");
  EXPECT_EQ(texte.Caption(), "Porte");
  int visibles = 0;
  for (int n = 1; n <= 32; ++n) visibles += FenetresClaviers[n]->isVisible() ? 1 : 0;
  EXPECT_EQ(visibles, 2);

  // The opacity slider: the background windows only.
  for (int n = 1; n <= 32; ++n) FenetresClaviers[n]->TimerInitTimer();
  // Windows 17 to 32 are the backgrounds and take the slider's value, while the text window keeps
  // 255. The test lets events run until the change arrives; 120 of 255 is an opacity of about
  // 0.47.
  Composant<QSlider>(*fenetre_, "OpaciteLEO")->setValue(120);
  ASSERT_TRUE(viewer_app_test::Attend([] { return FenetresClaviers[17]->AlphaBlendValue() == 120; }));
  EXPECT_EQ(FenetresClaviers[32]->AlphaBlendValue(), 120);
  EXPECT_EQ(FenetresClaviers[2]->AlphaBlendValue(), 255);
  EXPECT_DOUBLE_EQ(FenetresClaviers[18]->windowOpacity(), 120 / 255.0);

  // Outside the layout, or in zone mode, the label does nothing.
  texte.hide();
  // Tile 1 falls outside this layout. The text window was hidden just before, so a toggle that
  // took effect would make it visible again.
  Mosaique(5);
  BasculeIncrustationTuile(JeuVoies, ModeleSites, fenetre_->Modules().Incrustations, 1);
  EXPECT_FALSE(texte.isVisible());
  Mosaique(2);
  ModeleSites.ModeZones = 1;
  BasculeIncrustationTuile(JeuVoies, ModeleSites, fenetre_->Modules().Incrustations, 1);
  EXPECT_FALSE(texte.isVisible());
}

TEST_F(Incrustations, MeasureWindowsLieOverTheBottomThirdOfTheirTile) {
  // The family's windows, made by the start-up's creator; its threads on the window's owners.
  const TProprietaires& p = fenetre_->Proprietaires();
  inst_.WriteFile("DONNEES/mesures_v1.dat", sites_test::OctetsAcces(1, "Compteur", {9}));
  InstalleIncrustationsViewer(p, EnvironnementLectureParDefaut);
  ChargeIncrustations(p.Sites, CreeFenetresIncrustation);
  ASSERT_EQ(EtatIncrustations.IncrustMES, 1);
  EtatIncrustations.CamerasAvecMES = 1;
  ASSERT_NE(FenetresLecture.FenetresMesures[32], nullptr);
  EXPECT_EQ(FenetresLecture.FenetresMesures[17]->Index(), 17);
  fenetre_->show();
  // A tile of 600 by 300 puts the measure windows 200 pixels down with a height of 100, and its
  // width of 600 gives font size 8.
  ComposantTuile<QFrame>(*fenetre_, "Panel", 2)->setGeometry(100, 50, 600, 300);
  Lie(2, 9, "Caisse");
  p.Voies[2].NbMesures = 1;
  FenetresLecture.FenetresMesures[3]->Memo1->AddLine("ancienne mesure");
  Clic(viewer_app_test::Composant<QLabel>(*fenetre_, "L3"));
  const QPoint coin = ComposantTuile<QFrame>(*fenetre_, "Panel", 2)->mapToGlobal(QPoint(0, 0));
  // Tile 2 has window 3, its number plus 1, and window 19, its number plus 17.
  for (int i : {3, 19}) {
    TDMesures& m = *FenetresLecture.FenetresMesures[i];
    EXPECT_TRUE(m.isVisible()) << i;
    EXPECT_EQ(m.geometry(), QRect(coin.x(), coin.y() + 200, 600, 100)) << i;
    EXPECT_EQ(m.Memo1->font().pointSize(), 8) << i;
    EXPECT_EQ(m.Memo2->font().pointSize(), 8) << i;
  }
  EXPECT_EQ(FenetresLecture.FenetresMesures[3]->Memo1->LineCount(),
            0);  // shown again in live mode: emptied

  // The window moves: its measure windows go with it.
  fenetre_->move(fenetre_->x() + 30, fenetre_->y() + 10);
  ASSERT_TRUE(viewer_app_test::Attend([&] {
    return FenetresLecture.FenetresMesures[3]->geometry().topLeft() ==
           ComposantTuile<QFrame>(*fenetre_, "Panel", 2)->mapToGlobal(QPoint(0, 200));
  }));
}

TEST_F(Incrustations, LeoTicketsFirstWhenSomeCameraHasARegister) {
  EtatIncrustations.IncrustLEO = EtatIncrustations.CamerasAvecLEO = 1;
  EtatIncrustations.CamerasAvecMES = 1;
  std::vector<std::pair<int, std::string>> montres;
  // Notes the calls in order in place of opening windows. It is set after the window was made, so
  // the test relies on the window seeing later changes to modules_.
  modules_.Incrustations.MontreCaisseLEO = [&](int r, std::uint8_t, const std::string& nom) {
    montres.emplace_back(r, nom);
    return true;
  };
  Lie(0, 9, "Caisse");
  JeuVoies[0].TuilePlan = 0;
  BlocLEO& leo = JeuVoies[0].BlocLEO;
  // Code 17 is passed over and 16, the last with a window, is not. The tile has a measure as well,
  // so both families could answer the click.
  leo.Nb = 3;
  leo.Caisses[0].CodeCaisse = 4;
  CopieTexte(leo.Caisses[0].LibelleCaisse, "Caisse 4");
  leo.Caisses[1].CodeCaisse = 17;  // no window for it
  leo.Caisses[2].CodeCaisse = 16;
  CopieTexte(leo.Caisses[2].LibelleCaisse, "Caisse 16");
  JeuVoies[0].NbMesures = 1;
  BasculeIncrustationTuile(JeuVoies, ModeleSites, fenetre_->Modules().Incrustations, 0);
  EXPECT_EQ(montres, (std::vector<std::pair<int, std::string>>{{4, "Caisse 4"}, {16, "Caisse 16"}}));
}

}  // namespace
