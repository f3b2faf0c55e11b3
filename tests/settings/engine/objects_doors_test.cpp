#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "outside/tovvideo.h"
#include "suite/folders.h"
#include "suite/history.h"
#include "settings/engine/doors.h"
#include "settings/engine/engine_globals.h"
#include "settings/engine/picture_header.h"
#include "settings/engine/suspicious_objects.h"
#include "settings/engine/th_analyse.h"
#include "settings/engine/th_recup_video.h"
#include "tests/support/installation.h"

using testing_support::ReadAll;
using testing_support::TempInstallation;

namespace {

using Octets = std::vector<std::uint8_t>;

std::atomic<std::int32_t> Secondes{5000};
std::int32_t HorlogeFactice() {
  return Secondes.load();
}

// The 54 header bytes of a picture of that size, written out by hand.
Octets Entete(std::uint32_t h, std::uint32_t w) {
  Octets e(54, 0);
  auto mot = [&](int pos, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) e[pos + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  e[0] = 'B';
  e[1] = 'M';
  mot(2, 54 + w * h * 3);
  mot(10, 54);
  mot(14, 40);
  mot(18, w);
  mot(22, h);
  e[26] = 1;
  e[28] = 24;
  mot(34, w * h * 3);
  mot(38, 2835);
  mot(42, 2835);
  return e;
}

class DetectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DelaisMoteur.DelaisRecupVideo.Destruction = 0;
    DelaisMoteur.DelaisAnalyse.Destruction = 0;
    DelaisMoteur.DelaisAnalyse.ResetDetecteur = 0;
    ancienneHorloge_ = SecondesAnalyse.load();
    SecondesAnalyse = &HorlogeFactice;
    Secondes = 5000;
    ancienRepDonnees_ = Dossiers.RepDonnees;
    Dossiers.RepDonnees = inst.Path("DONNEES");
    TParamRecupVideo p;
    std::memset(&p, 0, sizeof p);
    std::strcpy(p.NomCamera, "CAM1");
    p.Compression = kCompressionMjpeg;
    p.Modele = -1;
    p.ModeReglage = 1;
    acq = plat::NewThread<TH_RecupVideo>(true, 1, p);
    ThreadsMoteur.TabRecupVideo[0] = acq;
    ThreadsMoteur.NbRecupVideo = 1;
    InstalleObjetsSuspects();
    InstallePortes();
    analyse = plat::NewThread<TH_analyse>(true, true, 1, 0, 0);
  }
  void TearDown() override {
    delete analyse;
    delete acq;
    ThreadsMoteur = TThreadsMoteur{};
    EtapesAnalyse = TEtapesAnalyse();
    SecondesAnalyse = ancienneHorloge_;
    Dossiers.RepDonnees = ancienRepDonnees_;
    TOVVIDEO_ResetVideo(0);
    TOVVIDEO_ResetVideo(1);
  }

  std::string Historique() const { return ReadAll(CheminHistorique()); }

  TempInstallation inst;
  TH_RecupVideo* acq = nullptr;
  TH_analyse* analyse = nullptr;

 private:
  std::string ancienRepDonnees_;
  HorlogeSecondes ancienneHorloge_ = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Suspicious objects

constexpr std::int32_t kH = 48;
constexpr std::int32_t kW = 64;

class ObjetsTest : public DetectionTest {
 protected:
  // A grey scene, with a white 16 x 16 square whose top-left corner is (x, y) (from the top).
  void Scene(bool carre, int x = 24, int y = 16) {
    std::uint8_t* px = analyse->ImageReduite.get();
    std::memset(px, 0, 54);
    std::memset(px + 54, 90, kW * kH * 3);
    if (carre) {
      for (int r = y; r < y + 16; ++r) {
        const int stockee = kH - 1 - r;
        std::memset(px + 54 + (stockee * kW + x) * 3, 250, 16 * 3);
      }
    }
    analyse->TailleReduite = static_cast<std::int32_t>(TailleImageBMP(kH, kW));
    analyse->HauteurDetecteur = kH;
    analyse->LargeurDetecteur = kW;
  }
  // One analysed picture as the analysis runs it: the live call, then the object step.
  void Passe(bool carre) {
    Secondes += 1;
    Scene(carre);
    TH_analyse& a = *analyse;
    if (!a.ImageFond) {
      a.ImageFond = std::make_unique<std::uint8_t[]>(a.CapaciteReduite());
      a.TailleFond = 0;
    } else {
      std::memcpy(a.ImageFond.get(), a.ImageReduite.get(), a.TailleReduite);
      a.TailleFond = a.TailleReduite;
    }
    TBlobs b;
    ASSERT_EQ(
        TOVVIDEO_NouvelleImage(0, a.Reglages.SensibiliteObjet, a.ImageReduite.get(),
                               a.TailleReduite, &b.Nombre, b.X, b.Y, 1, 100, &a.ReperesObjets),
        0);
    EtapeObjets(a, kH, kW);
  }
  void Prepare() {
    analyse->Reglages.SensibiliteObjet = 30;
    acq->DelaiApparition = 3;
    acq->DelaiDisparition = 2;
    ASSERT_EQ(TOVVIDEO_InitVideo(0, kH, kW), 0);
    ASSERT_EQ(TOVVIDEO_InitVideo(1, kH, kW), 0);
  }
  void Apprend() {
    Scene(false);
    EtapesAnalyse.ApprendReference(*analyse);
  }
};

TEST_F(ObjetsTest, ReferenceIsWrittenWithItsHeaderAndReloadedByteForByte) {
  analyse->ChargeImageReference();
  EXPECT_EQ(analyse->TailleReference, 0);  // no file yet

  // Never loaded: learning writes the file only.
  Apprend();
  EXPECT_EQ(analyse->TailleReference, 0);
  const std::string fichier = ReadAll(inst.Data("CAM1.ref"));
  ASSERT_EQ(fichier.size(), 54u + kW * kH * 3);
  const Octets entete = Entete(kH, kW);
  EXPECT_EQ(Octets(fichier.begin(), fichier.begin() + 54), entete);
  EXPECT_EQ(fichier.find_first_not_of('\x5A', 54), std::string::npos);  // grey 90

  analyse->ChargeImageReference();
  ASSERT_EQ(analyse->TailleReference, static_cast<std::int32_t>(fichier.size()));
  EXPECT_EQ(std::memcmp(analyse->ImageReference.get(), fichier.data(), fichier.size()), 0);
  ASSERT_TRUE(analyse->ImageComparaison);

  // Once loaded, learning again replaces the reference in memory at once.
  Scene(true);
  EtapesAnalyse.ApprendReference(*analyse);
  const std::string nouveau = ReadAll(inst.Data("CAM1.ref"));
  ASSERT_EQ(nouveau.size(), fichier.size());
  EXPECT_NE(nouveau, fichier);
  EXPECT_EQ(std::memcmp(analyse->ImageReference.get(), nouveau.data(), nouveau.size()), 0);
}

TEST_F(ObjetsTest, ObjectAppearsAfterTheDelayAndIsDroppedAfterItLeaves) {
  Prepare();
  Apprend();
  analyse->ChargeImageReference();
  ASSERT_GT(analyse->TailleReference, 0);

  // The comparison that sees the square first is pass 4 (the first blend has no live picture
  // yet, pass 3 is odd); its candidate is dated then and becomes an object on pass 8, once more
  // than 3 seconds have passed.
  std::vector<std::int32_t> nombres;
  for (int passe = 1; passe <= 8; ++passe) {
    Passe(true);
    nombres.push_back(analyse->ReperesObjets.Nombre);
  }
  EXPECT_EQ(nombres, (std::vector<std::int32_t>{0, 0, 0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(analyse->CompteurObjets, 8);
  EXPECT_EQ(analyse->ReperesObjets.Hauteur, kH);
  EXPECT_EQ(analyse->ReperesObjets.Largeur, kW);
  EXPECT_NEAR(analyse->ReperesObjets.X[0], 24 + 8, 2);
  EXPECT_NEAR(analyse->ReperesObjets.Y[0], 16 + 8, 2);

  // Comparison file of the preview slot: the header of the reduced picture.
  const std::string comparaison = ReadAll(inst.Data("001.bmp"));
  ASSERT_EQ(comparaison.size(), 54u + kW * kH * 3);
  EXPECT_EQ(Octets(comparaison.begin(), comparaison.begin() + 54), Entete(kH, kW));

  // The square leaves: last seen on pass 8, dropped once more than 2 seconds have passed.
  nombres.clear();
  for (int passe = 9; passe <= 12; ++passe) {
    Passe(false);
    nombres.push_back(analyse->ReperesObjets.Nombre);
  }
  EXPECT_EQ(nombres, (std::vector<std::int32_t>{1, 1, 1, 0}));
  EXPECT_EQ(analyse->NbCandidats, 0);
}

TEST_F(ObjetsTest, ReferenceOfAnotherSizeIsNotCompared) {
  Prepare();
  Apprend();
  analyse->ChargeImageReference();
  const std::int32_t taille = analyse->TailleReference;
  ASSERT_GT(taille, 0);
  // The stream now gives a larger reduced picture: nothing is read or written past the buffers.
  const std::int32_t h = kH * 2, w = kW * 2;
  std::memset(analyse->ImageReduite.get() + 54, 90, h * w * 3);
  analyse->TailleReduite = static_cast<std::int32_t>(TailleImageBMP(h, w));
  EtapeObjets(*analyse, h, w);
  EtapeObjets(*analyse, h, w);
  EXPECT_EQ(analyse->CompteurObjets, 0);
  EXPECT_FALSE(inst.Exists("DONNEES/001.bmp"));
  EXPECT_EQ(analyse->TailleReference, taille);
}

TEST_F(ObjetsTest, CandidateRulesOfTheTracking) {
  TH_analyse& a = *analyse;
  acq->DelaiApparition = 2;
  acq->DelaiDisparition = 2;

  // Eleven separate blobs: ten candidates. Two blobs 15 pixels apart: one.
  std::int32_t x[11], y[11];
  for (int i = 0; i < 11; ++i) {
    x[i] = 30 * i;
    y[i] = 10;
  }
  SuitObjets(a, 11, x, y);  // the count is clamped to ten blobs
  EXPECT_EQ(a.NbCandidats, 10);
  a.NbCandidats = 0;
  const std::int32_t px[2] = {100, 115}, py[2] = {50, 50};
  SuitObjets(a, 2, px, py);
  ASSERT_EQ(a.NbCandidats, 1);
  EXPECT_EQ(a.Candidats[0].X, 100);

  // A comparison without the blob kills the candidate: appearance time starts again.
  Secondes += 2;
  SuitObjets(a, 0, px, py);
  EXPECT_EQ(a.NbCandidats, 0);
  SuitObjets(a, 1, px, py);
  ASSERT_EQ(a.NbCandidats, 1);
  Secondes += 2;  // not longer than the delay yet
  SuitObjets(a, 1, px, py);
  EXPECT_EQ(a.NbObjets, 0);
  Secondes += 1;
  SuitObjets(a, 1, px + 1, py + 1);  // 15 pixels off still matches
  ASSERT_EQ(a.NbObjets, 1);
  EXPECT_EQ(a.Objets[0].X, 100);
  // The blob that stays restarts a candidate; its promotion is absorbed by the listed object.
  EXPECT_EQ(a.NbCandidats, 1);
  Secondes += 3;
  SuitObjets(a, 1, px, py);
  EXPECT_EQ(a.NbObjets, 1);
  EXPECT_EQ(a.NbCandidats, 1);
  // Unseen for two seconds: kept; for three: dropped.
  const std::int32_t loin[1] = {300};
  Secondes += 2;
  SuitObjets(a, 1, loin, py);
  EXPECT_EQ(a.NbObjets, 1);
  Secondes += 1;
  SuitObjets(a, 1, loin, py);
  EXPECT_EQ(a.NbObjets, 0);
}

// ---------------------------------------------------------------------------------------------
// Doors

class PortesTest : public DetectionTest {
 protected:
  static constexpr std::int32_t kHP = 120;
  static constexpr std::int32_t kWP = 160;
  void Porte(int d, TPointImage p0, TPointImage p1, TPointImage cote, std::int32_t type = 3) {
    acq->AnalyseSensInterdit = 1;
    acq->PorteActive[d] = 1;
    acq->TypePorte[d] = type;
    acq->PointsPorte[d][0] = p0;
    acq->PointsPorte[d][1] = p1;
    acq->PointsPorte[d][2] = cote;
  }
  // One picture with blobs at those points in percent.
  void Image(std::vector<TPointImage> pourcent) {
    TBlobs b;
    for (const TPointImage& p : pourcent) {
      b.X[b.Nombre] = p.X * kWP / 100;
      b.Y[b.Nombre] = p.Y * kHP / 100;
      ++b.Nombre;
    }
    EtapesAnalyse.EtapePortes(*analyse, b, kHP, kWP);
  }
  // Runs the followed blob through three pictures; true when the last one is a passage.
  bool Trajet(TPointImage a, TPointImage b, TPointImage c) {
    Image({a});
    Image({b});
    EXPECT_FALSE(analyse->SensInterdit);
    Image({c});
    return analyse->SensInterdit;
  }
};

TEST_F(PortesTest, VerticalBarrierReportsOnlyThePassageTowardsTheForbiddenSide) {
  Porte(0, {50, 10}, {50, 90}, {70, 50});
  EXPECT_TRUE(Trajet({40, 50}, {45, 50}, {55, 50}));
  EXPECT_EQ(acq->ModePorte[0], 1);
  EXPECT_DOUBLE_EQ(acq->PentePorte[0], 80.0);
  const std::string h = Historique();
  EXPECT_EQ(h.size(), 19u + std::string("\tSens interdit porte 1\tE\t\tC\tCAM1\t\t\r\n").size());
  EXPECT_NE(h.find("\tSens interdit porte 1\tE\t\tC\tCAM1\t\t\r\n"), std::string::npos) << h;
  EXPECT_EQ(analyse->DerniereAlarme, Secondes.load());

  // Back the other way (the blob keeps being followed): no passage, no further line.
  EXPECT_FALSE(Trajet({55, 50}, {50, 50}, {45, 50}));
  EXPECT_EQ(Historique(), h);
}

TEST_F(PortesTest, SlopingBarrierModesAndBox) {
  struct Cas {
    TPointImage cote;
    std::int32_t mode;
    TPointImage a, b, c;
    bool passage;
  };
  const Cas cas[] = {
      {{50, 80}, 3, {50, 30}, {50, 40}, {50, 60}, true},   // down through the line
      {{50, 80}, 3, {50, 70}, {50, 60}, {50, 40}, false},  // up
      {{50, 20}, 4, {50, 70}, {50, 60}, {50, 40}, true},   // up, forbidden side above
      {{50, 20}, 4, {50, 30}, {50, 40}, {50, 60}, false},  // down
  };
  for (const Cas& k : cas) {
    SCOPED_TRACE(k.mode);
    analyse->PortesCalculees = false;
    analyse->SensInterdit = false;
    Porte(0, {0, 50}, {100, 50}, k.cote);
    EXPECT_EQ(Trajet(k.a, k.b, k.c), k.passage);
    EXPECT_EQ(acq->ModePorte[0], k.mode);
    EXPECT_DOUBLE_EQ(acq->PentePorte[0], 0.0);
    EXPECT_DOUBLE_EQ(acq->OrdonneePorte[0], 60.0);
  }
  // Outside the box of a short vertical barrier: never a passage.
  analyse->PortesCalculees = false;
  Porte(0, {50, 40}, {50, 60}, {70, 50});
  EXPECT_FALSE(Trajet({40, 20}, {45, 20}, {55, 20}));
}

TEST_F(PortesTest, DoorsFollowThePagesEditsAndTheCamera) {
  // Fewer than three points: not examined.
  Porte(0, {50, 10}, {50, 90}, {70, 50}, 2);
  EXPECT_FALSE(Trajet({40, 50}, {45, 50}, {55, 50}));
  EXPECT_EQ(acq->ModePorte[0], 0);
  EXPECT_EQ(acq->XCourant[0], 0);
  // Completed on the page after the lines were first computed: computed again, reported.
  acq->TypePorte[0] = 3;
  EXPECT_TRUE(Trajet({40, 50}, {45, 50}, {55, 50}));
  EXPECT_EQ(acq->ModePorte[0], 1);
  EXPECT_NE(Historique().find("\tSens interdit porte 1\t"), std::string::npos);

  // The forbidden side moved to the left: the same crossing is allowed now, the way back is
  // reported.
  analyse->SensInterdit = false;
  acq->PointsPorte[0][2] = {30, 50};
  EXPECT_FALSE(Trajet({40, 50}, {45, 50}, {55, 50}));
  EXPECT_EQ(acq->ModePorte[0], 2);
  EXPECT_TRUE(Trajet({60, 50}, {55, 50}, {45, 50}));

  // A door switched on later is examined too.
  analyse->SensInterdit = false;
  Porte(1, {20, 10}, {20, 90}, {40, 50});
  EXPECT_TRUE(Trajet({10, 50}, {15, 50}, {25, 50}));
  EXPECT_EQ(acq->ModePorte[1], 1);
  EXPECT_NE(Historique().find("\tSens interdit porte 2\t"), std::string::npos);

  // Another camera (the preview link's reset): nothing followed before counts.
  ASSERT_EQ(VerrouDonnees(), 0);
  analyse->RazAnalyse();
  LibereDonnees();
  Image({{60, 50}});
  EXPECT_EQ(acq->XPrecedent[0], 0);
  EXPECT_EQ(acq->XCourant[0], 60 * kWP / 100);
}

TEST_F(PortesTest, FirstDoorWinsOverlayHoldsThreeDoorsAndEmptyPicturesChangeNothing) {
  for (int d = 0; d < 4; ++d) Porte(d, {50, 10}, {50, 90}, {70, 50});
  Image({{40, 50}});
  EXPECT_EQ(analyse->ReperesDetection.Nombre, 9);
  EXPECT_EQ(analyse->ReperesDetection.Hauteur, kHP);
  Image({{45, 50}});
  Image({{55, 50}});
  EXPECT_TRUE(analyse->SensInterdit);
  const std::string h = Historique();
  EXPECT_NE(h.find("Sens interdit porte 1\t"), std::string::npos);
  EXPECT_EQ(h.find("porte 3"), std::string::npos);
  EXPECT_EQ(acq->XCourant[0], 55 * kWP / 100);
  EXPECT_EQ(acq->XCourant[2], 45 * kWP / 100);  // door 3 did not move on

  // No blob: nothing is tested, the flag and the followed positions stay.
  Image({});
  EXPECT_TRUE(analyse->SensInterdit);
  EXPECT_EQ(analyse->ReperesDetection.Nombre, 0);
  EXPECT_EQ(acq->XCourant[0], 55 * kWP / 100);
}

TEST(PortesNearest, NearestBlobToTheLine) {
  const std::int32_t x[3] = {10, 70, 90}, y[3] = {5, 40, 60};
  EXPECT_EQ(BlobLePlusProche(1, 80.0, 0.0, 3, x, y).X, 70);  // |x - 80|: first of equals wins
  EXPECT_EQ(BlobLePlusProche(3, 1.0, 0.0, 3, x, y).X, 10);   // distance to y = x
  const TPointImage vide = BlobLePlusProche(3, 1.0, 0.0, 0, x, y);
  EXPECT_EQ(vide.X, 0);
  EXPECT_EQ(vide.Y, 0);
}

}  // namespace
