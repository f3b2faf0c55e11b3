// The built viewer, driven by an operator who does a second thing while the window is still in
// the middle of the first (a layout change, a drop on a tile), and by the events that come in
// meanwhile (the recorder's reload notice, a camera whose stream turns undecodable): each action
// lands whole, in one order or the other, and a box opened meanwhile does not hold the first.
// The test sees what the screen shows and what the recorder is asked.
#include <gtest/gtest.h>

#include "platform/msgbus/msgbus.h"
#include "tests/viewer/app/tiles_program_fixture.h"
#include "tests/viewer/app/utilisateurs_fixture.h"

#ifdef KP_HAVE_X11

namespace {

using namespace tiles_program;  // NOLINT(google-build-using-namespace)

class ActionsProgramme : public TuilesProgramme {
 protected:
  // The share of the picture area the camera's colour covers (its pixels are counted one in
  // four).
  double Part(const QImage& ecran, const char* camera, const QRect& zone) {
    return Cherche(ecran, Cam(camera).couleur).pixels * 4.0 / (zone.width() * zone.height());
  }
  // Each camera's colour covers about a tile of the nine-tile layout (a ninth of the picture
  // area, less its title; a tile of the four-tile layout covers a quarter).
  bool EnNeuf(const std::vector<const char*>& cameras, const QRect& zone) {
    const QImage ecran = Ecran();
    for (const char* c : cameras) {
      const double part = Part(ecran, c, zone);
      if (part < 0.05 || part > 0.13) return false;
    }
    return true;
  }
};

// Four tiles live, the nine-tile layout filled from the first camera asked for, and the
// recorder's notice that its database changed coming in while the layout change is between two
// steps: the notice's box shows at once, and under it the layout change goes on: the four
// cameras are asked for again and shown in the nine-tile layout while the box is still open.
TEST_F(ActionsProgramme, ABoxOpenedDuringALayoutChangeDoesNotHoldIt) {
  Enregistreur();
  EcranSauve(2, {":101", ":102", ":103", ":104"}, "all_visu.ini", true);
  boitesOuvertes_ = true;
  Lance({"DIRECT"});
  for (const CameraDemo& c : kCameras) ASSERT_TRUE(Visible(c.nom)) << c.nom;
  ASSERT_NO_FATAL_FAILURE(DerouleMosaiques());
  const auto bouton = Ou("place", "BoutonMosaique9");
  const auto zone = Ou("place", "PanelImage");
  ASSERT_TRUE(bouton && zone);
  std::map<std::string, int> avant;
  for (const CameraDemo& c : kCameras) avant[c.nom] = Demandes(c.nom);

  Clique(bouton->center());
  ASSERT_TRUE(AttendSequence()) << "the layout change was never seen in progress";
  ASSERT_GT(
      plat::msg::BroadcastMessage(plat::msg::RegisterWindowMessage("OrvaleKp9WM_RELOAD"), 0, 0), 0);
  const auto boite = x_->WaitForTitle(plat::text::Cp1252ToUtf8("Enregistreur Vid\xE9o"), 60000);
  ASSERT_TRUE(boite.has_value()) << "no box for the reload notice";

  EXPECT_TRUE(Attend(
      [&] {
        for (const CameraDemo& c : kCameras)
          if (Demandes(c.nom) <= avant[c.nom]) return false;
        return true;
      },
      30000))
      << "the layout change stood still under the box";
  EXPECT_TRUE(Attend([&] {
    return EnNeuf({"Entree", "Parking", "Quai", "Caisse"}, *zone);
  })) << "the nine-tile layout is not shown under the box";
  const auto encore = x_->Refresh(boite->id);
  EXPECT_TRUE(encore && encore->viewable) << "the box went away by itself";
  Garde("viewer-box-during-layout-change.png");

  x_->Key(*boite, XSession::kReturn);
  EXPECT_TRUE(Attend([&] {
    const auto w = x_->Refresh(boite->id);
    return !w || !w->viewable;
  }));
  EXPECT_TRUE(EnNeuf({"Entree", "Parking", "Quai", "Caisse"}, *zone));
  EXPECT_EQ(viewer_.state(), QProcess::Running);
}

// A camera dropped on a tile, and another one picked in the tree while the drop is still
// binding the first: the drop ends with its camera on its tile, the pick is kept (the thumbnail
// shows the camera picked), and that camera dropped in turn shows on its own tile.
TEST_F(ActionsProgramme, ACameraPickedDuringADropIsPickedAfterItAndDrops) {
  Enregistreur();
  EcranSauve(2, {":101", ":102", ":-1", ":-1"});
  Lance({"DIRECT"});
  ASSERT_TRUE(Visible("Entree"));
  ASSERT_TRUE(Visible("Parking"));
  const auto caisse = Ou("element", "Tree Caisse");
  const auto tuile3 = Ou("place", "Panel3");
  const auto tuile4 = Ou("place", "Panel4");
  ASSERT_TRUE(caisse && tuile3 && tuile4);
  auto vignette = Vignette("Quai");
  ASSERT_TRUE(vignette.has_value()) << "no thumbnail showing Quai";

  // The thumbnail tells the window of the drop through the message bus: the click comes once
  // the drop is seen in progress, where Caisse stood in the tree before (the driver tells
  // where things are between sequences only).
  DeposeVignette(*vignette, tuile3->center());
  (void)AttendSequence();
  Clique(caisse->center());
  EXPECT_TRUE(Attend([&] { return Couvre("Quai", *tuile3); })) << "the drop did not end whole";

  vignette = VignetteMontre("Caisse");
  ASSERT_TRUE(vignette.has_value()) << "the camera picked during the drop is not picked";
  DeposeVignette(*vignette, tuile4->center());
  EXPECT_TRUE(Attend([&] { return Couvre("Caisse", *tuile4); }))
      << "the camera picked during the drop does not drop";
  EXPECT_TRUE(Couvre("Quai", *tuile3));
  EXPECT_TRUE(Couvre("Entree", *Ou("place", "Panel1")));
  Garde("viewer-pick-during-drop.png");
}

// The cycle of the predefined screens ticked while a layout change (the nine-tile layout filled
// from the first camera) is in progress: the window ends as one order or the other leaves it,
// never between the two: the cycle's first screen (Caisse alone in the first of four tiles)
// after the nine-tile layout, or the nine-tile layout after the screen.
TEST_F(ActionsProgramme, TheCycleTickedDuringALayoutChangeEndsAsOneOrderWould) {
  Enregistreur();
  inst_.WriteFile(
      "DONNEES/monitorings_v1.dat",
      st::OctetsMonitoring(
          1, {st::Ecran{.libelle = "Caisse seule", .disposition = 2, .cellules = {{1, 104, 0}}}}));
  // The cycle's next screen an hour later: what the window shows is what the two actions left.
  EcranSauve(2, {":101", ":102", ":103", ":-1"}, "all_visu.ini", true, 3600);
  Lance({"DIRECT"});
  for (const char* c : {"Entree", "Parking", "Quai"}) ASSERT_TRUE(Visible(c)) << c;
  ASSERT_NO_FATAL_FAILURE(DerouleMosaiques());
  const auto bouton = Ou("place", "BoutonMosaique9");
  const auto cycle = Ou("place", "FlagCycle");
  const auto zone = Ou("place", "PanelImage");
  ASSERT_TRUE(bouton && cycle && zone);

  // The tick comes while the layout change waits to fill its tiles: they are empty.
  Clique(bouton->center());
  ASSERT_TRUE(Attend([&] {
    const QImage ecran = Ecran();
    for (const CameraDemo& c : kCameras)
      if (Part(ecran, c.nom, *zone) > 0) return false;
    return true;
  })) << "the layout change never emptied the tiles";
  Clique(cycle->center());
  // The screen: Caisse alone in the first tile of four.
  auto ecranDuCycle = [&] {
    const QImage ecran = Ecran();
    const double caisse = Part(ecran, "Caisse", *zone);
    return caisse > 0.15 && caisse < 0.3 && Part(ecran, "Entree", *zone) == 0 &&
           Part(ecran, "Parking", *zone) == 0 && Part(ecran, "Quai", *zone) == 0;
  };
  auto neufTuiles = [&] { return EnNeuf({"Entree", "Parking", "Quai", "Caisse"}, *zone); };
  EXPECT_TRUE(Attend([&] { return !EnSequence() && (ecranDuCycle() || neufTuiles()); }))
      << "the window ended between the layout asked for and the cycle's screen";
  Garde("viewer-cycle-during-layout-change.png");
}

// A user logged in, a camera dropped on a tile, and the logoff clicked while the drop is in
// progress: once the button offers the logon again, the recorder is asked for no live picture
// and no tile shows one.
TEST_F(ActionsProgramme, ALogoffDuringADropLeavesNoLivePictureAfterIt) {
  Enregistreur();
  inst_.WriteFile("DONNEES/utilisateurs_v1.dat",
                  viewer_app_test::OctetsUtilisateurs({{.login = "paul",
                                                        .motDePasse = "pw",
                                                        .quitter = true,
                                                        .automatique = true,
                                                        .camerasLive = {101, 102, 103, 104}}}));
  recorder_.SetHandler("INFO_KP9", [](peers::RecorderConnection&, const std::string&) {});
  EcranSauve(2, {":101", ":102", ":-1", ":-1"}, "paul.ini");
  Lance({"DIRECT"});
  ASSERT_TRUE(Visible("Entree"));
  ASSERT_EQ(Commande("texte BoutonLogon"), "ok Logoff");
  const auto logon = Ou("place", "BoutonLogon");
  const auto tuile3 = Ou("place", "Panel3");
  ASSERT_TRUE(logon && tuile3);
  const auto vignette = Vignette("Quai");
  ASSERT_TRUE(vignette.has_value()) << "no thumbnail showing Quai";

  // The thumbnail tells the window of the drop through the message bus: the click comes once
  // the drop is seen in progress.
  DeposeVignette(*vignette, tuile3->center());
  (void)AttendSequence();
  Clique(logon->center());
  auto demandes = [&] {
    int n = 0;
    for (const CameraDemo& c : kCameras) n += Demandes(c.nom);
    return n;
  };
  int apresLogoff = -1;
  ASSERT_TRUE(Attend([&] {
    if (Commande("direct texte BoutonLogon") != "ok Logon") return false;
    apresLogoff = demandes();
    return true;
  })) << "the logoff never ended";
  // Everything asked before has ended (the driver answers between sequences only).
  ASSERT_EQ(Commande("texte BoutonLogon"), "ok Logon");
  EXPECT_EQ(demandes(), apresLogoff) << "a live picture was asked for after the logoff";
  EXPECT_TRUE(Attend([&] {
    const QImage ecran = Ecran();
    for (const CameraDemo& c : kCameras)
      if (Cherche(ecran, c.couleur).pixels > 0) return false;
    return true;
  })) << "a tile still shows a live picture after the logoff";
  Garde("viewer-logoff-during-drop.png");
}

// A camera whose stream turns undecodable makes the viewer drop every live channel and connect
// them again. A camera dropped, while that restart is in progress, on a tile emptied before
// keeps its tile through it (the restart gives back only the live flags of the channels it
// cut, not the empty tile's), once the broken camera sends good pictures again.
TEST_F(ActionsProgramme, ACameraDroppedDuringADecoderRestartKeepsItsTile) {
  Enregistreur();
  EcranSauve(2, {":101", ":104", ":103", ":-1"});
  Lance({"DIRECT"});
  for (const char* c : {"Entree", "Caisse", "Quai"}) ASSERT_TRUE(Visible(c)) << c;
  const auto tuile3 = Ou("place", "Panel3");
  ASSERT_TRUE(tuile3.has_value());
  // Quai dragged out of its tile, to the left: the tile is empty and its channel off.
  const Tache quai = TacheDe("Quai");
  x_->Drag(*principale_, Fen(quai.bornes.center()),
           Fen(QPoint(quai.bornes.left() - 40, quai.bornes.center().y())));
  ASSERT_TRUE(Attend([&] { return TacheDe("Quai").pixels == 0; })) << "Quai still shown";
  const auto vignette = Vignette("Quai");
  ASSERT_TRUE(vignette.has_value()) << "no thumbnail showing Quai";

  casses_["Caisse"] = true;
  // The restart drops every live channel (Entree's connection closes), gives them their live
  // flag back half a second later and once more a second after that: the camera is dropped
  // as it begins.
  ASSERT_TRUE(Attend([&] { return ouverts_["Entree"] == 0; }, 90000)) << "no restart";
  DeposeVignette(*vignette, tuile3->center());
  casses_["Caisse"] = false;
  EXPECT_TRUE(Attend([&] { return Couvre("Quai", *tuile3); }))
      << "the camera dropped during the restart lost its tile";
  EXPECT_TRUE(Attend([&] { return Couvre("Entree", *Ou("place", "Panel1")); }));
  Garde("viewer-drop-during-restart.png");
  EXPECT_EQ(viewer_.state(), QProcess::Running);
}

}  // namespace

#endif  // KP_HAVE_X11
