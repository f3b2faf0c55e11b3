// The built viewer used as its operator uses it: double-clicks on tiles, a drag out of a tile,
// the tiles' pop-up menu (photo, zoom, virtual keyboard), a rectangle on the one-camera layout,
// the screen files of the multi-site mode, the look and the help.
#include <gtest/gtest.h>

#include "tests/viewer/app/tiles_program_fixture.h"

#ifdef KP_HAVE_X11

namespace {

using namespace tiles_program;  // NOLINT(google-build-using-namespace)

// A camera chosen in the tree shows its live picture in the thumbnail beside the tree;
// dragged from there onto a tile, it shows it in the tile, and the thumbnail's own connection
// to the recorder closes. The viewer reads the machine's real processor figures: this holds
// on a machine other programs keep busy.
TEST_F(TuilesProgramme, TheThumbnailAndADropOnATileShowTheCamerasLivePictures) {
  Enregistreur();
  EcranSauve(2, {":101", ":102", ":-1", ":-1"});
  Lance({"DIRECT"});
  ASSERT_TRUE(Visible("Entree"));
  ASSERT_TRUE(Visible("Parking"));
  EXPECT_EQ(TacheDe("Quai").pixels, 0);

  const auto vignette = Vignette("Quai");
  ASSERT_TRUE(vignette.has_value()) << "no thumbnail showing Quai's live picture";
  Garde("viewer-thumbnail.png");

  // Dragged onto the third tile, which was empty.
  const auto tuile = Ou("place", "Panel3");
  ASSERT_TRUE(tuile.has_value());
  DeposeVignette(*vignette, tuile->center());
  EXPECT_TRUE(Attend([&] { return Couvre("Quai", *tuile); }))
      << "the dropped camera shows no live picture in its tile";
  Garde("viewer-drop.png");
  // The preview channel is no longer wanted: of Quai's connections only the tile's stays.
  EXPECT_TRUE(Attend([&] { return ouverts_["Quai"] == 1; })) << ouverts_["Quai"];
  EXPECT_TRUE(Visible("Entree"));

  // "Affichage": the pictures each tile showed per second since the press. A tile whose
  // backlog the viewer sheds on a busy machine shows fewer, never none.
  CliqueWidget("BoutonAffichage");
  std::string lignes;
  auto cadence = [&](const std::string& camera) {
    const std::size_t p = lignes.find(camera + " : ");
    return p == std::string::npos ? -1 : std::atoi(lignes.c_str() + p + camera.size() + 3);
  };
  EXPECT_TRUE(Attend([&] {
    lignes = Commande("lignes ListeEtats");
    return cadence("Entree") > 0 && cadence("Parking") > 0 && cadence("Quai") > 0 &&
           lignes.find("TOTAL : ") != std::string::npos;
  })) << lignes;
  Garde("viewer-drop-display-rates.png");
  EXPECT_EQ(viewer_.state(), QProcess::Running);
}

// A camera's line of the tree pressed, dragged across the lines below it and released over an
// empty tile, the thumbnail never touched: the tile shows the camera of the line pressed, live,
// and the thumbnail's preview does not stay (of Quai's connections only the tile's is left).
// Released over no tile, a line puts nothing anywhere.
TEST_F(TuilesProgramme, ACameraLineDraggedFromTheTreeOntoATileShowsItThere) {
  Enregistreur();
  EcranSauve(2, {":101", "-1", "-1", "-1"});
  Lance({"DIRECT"});
  ASSERT_TRUE(Visible("Entree"));
  const auto quai = Ou("element", "Tree Quai");
  ASSERT_TRUE(quai.has_value()) << "Quai is not in the camera tree";
  const auto caisse = Ou("element", "Tree Caisse");
  ASSERT_TRUE(caisse.has_value()) << "Caisse is not in the camera tree";
  const auto tuile = Ou("place", "Panel3");
  ASSERT_TRUE(tuile.has_value());
  // The tile lies below the tree's lines: the way there crosses Caisse's line.
  ASSERT_GT(tuile->center().y(), caisse->bottom());

  x_->Drag(*principale_, Fen(quai->center()), Fen(tuile->center()), 24);
  EXPECT_TRUE(Attend([&] {
    return Cherche(Ecran().copy(*tuile), Cam("Quai").couleur).pixels >
           tuile->width() * tuile->height() / 3 / 4;
  })) << "the line dropped on the tile shows no live picture there";
  Garde("viewer-tree-line-drop.png");
  EXPECT_EQ(TacheDe("Caisse").pixels, 0) << "a line crossed on the way was dropped";
  EXPECT_TRUE(Attend([&] { return ouverts_["Quai"] == 1; })) << ouverts_["Quai"];
  EXPECT_TRUE(Visible("Entree"));

  // Caisse's line released over the tree's own empty part: no tile changes.
  const auto arbre = Ou("place", "Tree");
  ASSERT_TRUE(arbre.has_value());
  x_->Drag(*principale_, Fen(caisse->center()),
           Fen(QPoint(caisse->center().x(), arbre->bottom() - 4)));
  auto titres = [&] {
    std::string t;
    for (int n = 1; n <= 4; ++n) t += Commande("texte Titre" + std::to_string(n)) + ";";
    return t;
  };
  EXPECT_EQ(titres(), "ok Entree;ok ;ok Quai;ok ;");
  EXPECT_TRUE(testing_support::NeverWithin(std::chrono::milliseconds(3000), [&] {
    return titres().find("Caisse") != std::string::npos;
  })) << "a line released over no tile put its camera on one: " << titres();
  EXPECT_EQ(viewer_.state(), QProcess::Running);
}

// The "LEO" label of a camera filmed by a cash register leaves its tile with the camera:
// dragged out of its tile, or gone with a layout change that empties every tile.
TEST_F(TuilesProgramme, TheOverlayLabelGoesWithItsCamera) {
  Enregistreur();
  // A LEO register (code 3) filmed by Entree and by Quai.
  inst_.WriteFile("DONNEES/caisses_v1.dat", st::OctetsCaisse(1, "Caisse 1", 3, 0, {101, 103}));
  EcranSauve(2, {":101", ":102", ":103", "-1"});
  Lance({"DIRECT"});
  ASSERT_TRUE(Visible("Entree"));
  ASSERT_TRUE(Visible("Quai"));
  auto etiquette = [&](int tuile) {
    const std::string nom = "L" + std::to_string(tuile);
    return Commande("place " + nom).rfind("ok", 0) == 0 ? Commande("texte " + nom)
                                                        : std::string("hidden");
  };
  ASSERT_TRUE(Attend([&] { return etiquette(1) == "ok LEO" && etiquette(3) == "ok LEO"; }))
      << etiquette(1) << " " << etiquette(3);
  EXPECT_EQ(etiquette(2), "hidden");

  // Entree dragged out to the left of its tile.
  const Tache entree = TacheDe("Entree");
  x_->Drag(*principale_, Fen(entree.bornes.center()),
           Fen(QPoint(entree.bornes.left() - 40, entree.bornes.center().y())));
  ASSERT_TRUE(Attend([&] { return TacheDe("Entree").pixels == 0; })) << "Entree still shown";
  EXPECT_TRUE(testing_support::NeverWithin(std::chrono::milliseconds(3000),
                                           [&] { return etiquette(1) != "hidden"; }))
      << "the emptied tile shows " << etiquette(1);
  EXPECT_EQ(etiquette(3), "ok LEO");
  Garde("viewer-overlay-label.png");

  // The 4-tile layout again, without the automatic filling: every tile is emptied.
  ASSERT_NO_FATAL_FAILURE(DerouleMosaiques());
  CliqueWidget("BoutonMosaique4");
  ASSERT_TRUE(Attend([&] { return TacheDe("Quai").pixels == 0; })) << "Quai still shown";
  EXPECT_TRUE(testing_support::NeverWithin(std::chrono::milliseconds(3000), [&] {
    return etiquette(3) != "hidden" || etiquette(1) != "hidden";
  })) << "the emptied tiles show " << etiquette(1) << " and " << etiquette(3);
}

TEST_F(TuilesProgramme, DoubleClicksADragOutAndThePopUpMenuOfTheTiles) {
  Enregistreur();
  EcranSauve(2, {":101", ":102", ":103", ":104"});
  Lance({"DIRECT"});
  for (const CameraDemo& c : kCameras) ASSERT_TRUE(Visible(c.nom)) << c.nom;
  const Tache avant = TacheDe("Parking");

  // A double-click on Parking: the one-camera view, and the mosaic kept aside.
  x_->DoubleClick(*principale_, Fen(avant.bornes.center()));
  ASSERT_TRUE(Attend([&] {
    return TacheDe("Parking").pixels > 3 * avant.pixels && TacheDe("Entree").pixels == 0;
  })) << "no one-camera view";
  Garde("viewer-one-camera.png");
  const std::string gardee = inst_.ReadFile("DONNEES/TMP___KP9.ini");
  EXPECT_EQ(gardee.substr(0, gardee.find("\r\n:101")),
            "0\r\n1\r\n0\r\n0\r\n0\r\n20\r\n3\r\n3\r\n2");
  // A double-click on the single tile: the mosaic back. The switch blocks the window and the
  // screen keeps its last picture meanwhile; once the driver answers, the window is free and
  // more than the second that separates two switches has passed.
  ASSERT_TRUE(Ou("place", "Image1").has_value());
  x_->DoubleClick(*principale_, Fen(TacheDe("Parking").bornes.center()));
  for (const CameraDemo& c : kCameras) ASSERT_TRUE(Visible(c.nom)) << c.nom;

  // Quai's picture dragged out to the left of its tile: the tile loses its camera.
  const Tache quai = TacheDe("Quai");
  x_->Drag(*principale_, Fen(quai.bornes.center()),
           Fen(QPoint(quai.bornes.left() - 40, quai.bornes.center().y())));
  ASSERT_TRUE(Attend([&] { return TacheDe("Quai").pixels == 0; })) << "Quai still shown";
  EXPECT_GT(TacheDe("Entree").pixels, 1000);

  // "Photo" in Entree's menu: with the recorder's fixed export folder the name is asked in a
  // box proposing the camera's name and the time; Enter keeps it.
  const Tache entree = TacheDe("Entree");
  Menu(entree.bornes.center(), "MenuPhoto");
  const auto nom = x_->WaitForTitle("Nom du fichier");
  ASSERT_TRUE(nom.has_value()) << "no file name box";
  ASSERT_TRUE(x_->WaitForFocus(*nom));
  x_->Key(*nom, XSession::kReturn);
  std::string photo;
  ASSERT_TRUE(Attend([&] {
    for (const auto& e : fs::directory_iterator(inst_.Path("export"))) photo = e.path().filename();
    return !photo.empty() && Boites().find("La photo est enregistr") != std::string::npos;
  })) << Boites();
  EXPECT_EQ(photo.rfind("Entree ", 0), 0u) << photo;
  EXPECT_EQ(photo.size(), std::string("Entree dd-mm-yyyy hh-nn-ss.jpg").size()) << photo;
  const std::string jpeg = inst_.ReadFile("export/" + photo);
  QImage relue;
  ASSERT_TRUE(relue.loadFromData(reinterpret_cast<const uchar*>(jpeg.data()),
                                 static_cast<int>(jpeg.size()), "JPEG"));
  EXPECT_EQ(relue.size(), QSize(320, 240));
  EXPECT_TRUE(Proche(relue.pixel(160, 120), Cam("Entree").couleur));

  // "Zoom": the zoom window follows the pointer over Caisse's tile; its caption gives the
  // picture's size and the factor.
  const Tache caisse = TacheDe("Caisse");
  Menu(caisse.bornes.center(), "MenuZoom");
  const auto zoom = x_->WaitFor([](const Fenetre& w) { return w.title == "(320,240) x 1.0"; });
  ASSERT_TRUE(zoom.has_value()) << "the zoom window shows no picture";
  // The pointer moved while the menu still held it is not the tile's: it moves until the zoom
  // window follows it.
  int pas = 0;
  EXPECT_TRUE(Attend([&] {
    x_->Move(*principale_, Fen(caisse.bornes.center() + QPoint(++pas % 2 * 8, 0)));
    return Attend(
        [&] {
          const auto w = x_->Refresh(zoom->id);
          return w && Cherche(Ecran().copy(w->geometry), Cam("Caisse").couleur).pixels > 1000;
        },
        2000);
  })) << "the zoom window does not follow the pointer";
  Garde("viewer-zoom.png");

  // "Clavier virtuel": the installation's keyboard program of the current folder.
  Script("clavier.bat", "touch \"" + inst_.Path("clavier-lance") + "\"\n");
  Menu(entree.bornes.center(), "Claviervirtuel1");
  EXPECT_TRUE(Attend([&] { return inst_.Exists("clavier-lance"); }));
  EXPECT_EQ(viewer_.state(), QProcess::Running);
}

TEST_F(TuilesProgramme, ARectangleOnTheOneCameraLayoutOpensAMultiViewWindow) {
  // Entree's picture: its left half blue, its right half yellow.
  constexpr std::uint32_t kJaune = 0xE0E020;
  const auto deux = testing_support::FfmpegStream(
      KP_FFMPEG, inst_.Dir(), "deux.h264",
      "color=c=0x2060C0:size=160x240:rate=25[a];color=c=0xE0E020:size=160x240:rate=25[b];"
      "[a][b]hstack",
      {"-t", "2", "-pix_fmt", "yuv420p", "-c:v", "libx264", "-g", "10", "-bf", "0", "-f", "h264"});
  ASSERT_FALSE(deux.empty());
  flux_["Entree"] = std::string(deux.begin(), deux.end());
  Enregistreur();
  EcranSauve(5, {":101"});
  Lance({"DIRECT"});
  ASSERT_TRUE(Visible("Entree", 20000));
  CliqueWidget("FlagMultiVue");
  const QRect image = *Ou("place", "Image1");
  // From a quarter to five eighths of the picture's width: the colours meet two thirds into
  // the zone.
  const QPoint debut(image.left() + image.width() / 4, image.top() + image.height() / 4);
  const QPoint fin(image.left() + image.width() * 5 / 8, image.top() + image.height() / 2);
  std::optional<Fenetre> vue;
  // The box may take the click a moment late: the rectangle is drawn until a window opens.
  ASSERT_TRUE(Attend([&] {
    x_->Drag(*principale_, Fen(debut), Fen(fin));
    vue = x_->WaitFor([](const Fenetre& w) { return w.title == "Multi-vues"; }, 3000);
    return vue.has_value();
  })) << "no multi-view window";
  EXPECT_NEAR(vue->geometry.width(), fin.x() - debut.x(), 4);
  EXPECT_NEAR(vue->geometry.height(), fin.y() - debut.y(), 4);
  // The window stands above the main window and shows the zone: blue, then yellow from two
  // thirds of its width (the tile under it changes colour at another place).
  auto montreLaZone = [&](const QRect& r) {
    const QImage ecran = Ecran();
    const int y = r.center().y();
    return Proche(ecran.pixel(r.left() + r.width() / 3, y), Cam("Entree").couleur) &&
           Proche(ecran.pixel(r.left() + r.width() * 5 / 6, y), kJaune) &&
           Proche(ecran.pixel(r.left() + r.width() * 3 / 5, y), Cam("Entree").couleur);
  };
  ASSERT_TRUE(Attend([&] { return montreLaZone(vue->geometry); }))
      << "the multi-view window does not show its zone";

  // "Mosa\xEFque": the picker's one-tile layout puts the window over the whole picture area.
  CliqueWidget("BoutonMosaiqueMultivues");
  ASSERT_TRUE(x_->WaitForTitle("   Choix d'une mosaique").has_value()) << "no picker";
  CliqueWidget("DChoixMosaique/BoutonMosaique1");
  const QRect zone = *Ou("place", "PanelImage");
  ASSERT_TRUE(Attend([&] {
    const auto w = x_->Refresh(vue->id);
    return w && std::abs(w->geometry.width() - zone.width()) <= 2 &&
           std::abs(w->geometry.left() - zone.left()) <= 2;
  })) << "the window was not arranged";
  ASSERT_TRUE(Attend([&] { return montreLaZone(x_->Refresh(vue->id)->geometry); }));
  Garde("viewer-multi-view.png");
}

TEST_F(TuilesProgramme, ScreensSavedAndLoadedInMultiSiteMode) {
  inst_.WriteFile("DONNEES/sites.ini",
                  "1\r\nNord\r\n127.0.0.1\r\n" + std::to_string(recorder_.Port()) + "\r\n");
  Enregistreur();
  Enregistreur("Nord/");
  EcranSauve(2, {"Nord:101", "Nord:102", "Nord:103", "-1"});
  Lance({"MULTI", "DIRECT"});
  for (const char* c : {"Entree", "Parking", "Quai"}) ASSERT_TRUE(Visible(c)) << c;

  // "Sauver \xE9cran": the name typed in the dialog.
  CliqueWidget("BoutonSauveEcran");
  const std::string titre = plat::text::Cp1252ToUtf8(
      "Choix de l'\xE9"
      "cran");
  auto dialogue = x_->WaitForTitle(titre);
  ASSERT_TRUE(dialogue.has_value()) << "no screen dialog";
  ASSERT_TRUE(x_->WaitForFocus(*dialogue));
  x_->Type(*dialogue, "ronde");
  CliqueWidget("BoutonOK");
  std::vector<std::string> attendu = {"2", "Nord:101", "Nord:102", "Nord:103"};
  attendu.resize(17, "-1");
  ASSERT_TRUE(Attend([&] { return inst_.ReadFile("DONNEES/ronde.moz") == Lignes(attendu); }))
      << inst_.ReadFile("DONNEES/ronde.moz");

  // "Ecrans": a screen written by hand, picked in the list.
  std::vector<std::string> nuit = {"5", "Nord:104"};
  nuit.resize(17, "-1");
  inst_.WriteFile("DONNEES/nuit.moz", Lignes(nuit));
  CliqueWidget("BoutonChoixEcran");
  dialogue = x_->WaitForTitle(titre);
  ASSERT_TRUE(dialogue.has_value());
  ASSERT_TRUE(x_->WaitForFocus(*dialogue));
  x_->Type(*dialogue, "n");  // the list's item starting with n
  CliqueWidget("BoutonOK");
  ASSERT_TRUE(Attend([&] {
    return TacheDe("Caisse").pixels > 4 * 2000 && TacheDe("Entree").pixels == 0;
  })) << "the loaded screen is not shown";
  Garde("viewer-screen-file.png");

  // "Choix d'une cam\xE9ra" in the tile's menu: Quai of Nord, picked in the list of every
  // site's cameras, replaces Caisse.
  Menu(TacheDe("Caisse").bornes.center(), "MenuChoixCamera");
  const auto camera = x_->WaitForTitle(plat::text::Cp1252ToUtf8("Choix d'une cam\xE9ra"));
  ASSERT_TRUE(camera.has_value()) << "no camera choice";
  ASSERT_TRUE(x_->WaitForFocus(*camera));
  x_->Type(*camera, "Q");
  CliqueWidget("DChoixCameraMultiSite/BoutonOK");
  ASSERT_TRUE(Attend([&] {
    return TacheDe("Quai").pixels > 4 * 2000 && TacheDe("Caisse").pixels == 0;
  })) << "the chosen camera is not shown";
}

TEST_F(TuilesProgramme, TheLookTheHelpTheFullWindowAndAFaultyHandler) {
  Enregistreur();
  EcranSauve(2, {":101", ":102", "-1", "-1"});
  QImage fond(160, 120, QImage::Format_RGB888);
  fond.fill(QColor(0xF0, 0xD0, 0x10));
  ASSERT_TRUE(fond.save(QString::fromStdString(inst_.Data("fond.jpg")), "JPEG"));
  // Title bars red (the platform's 0x00BBGGRR), the background picture fond.jpg.
  inst_.WriteFile("DONNEES/redirorurazur.lck",
                  Lignes({"255", "8421504", "orvaleKP9", "fond.jpg", "4019795", "255", "8421504",
                          "12632256", "2396927", "12582911", "12632256", "8421504"}));
  Lance({"DIRECT"});
  ASSERT_TRUE(Visible("Entree"));
  // The empty tiles show the background picture, kept as a BMP beside the JPEG.
  EXPECT_TRUE(inst_.Exists("DONNEES/fond.bmp"));
  ASSERT_TRUE(Attend([&] { return Cherche(Ecran(), 0xF0D010).pixels > 4000; }))
      << "no background picture on the empty tiles";
  const QRect titre = *Ou("place", "Titre3");
  EXPECT_TRUE(Proche(Ecran().pixel(titre.left() + 40, titre.center().y()), 0xFF0000));
  Garde("viewer-look.png");

  // F1: the help document; a right click on the camera-count label: the release notes.
  ASSERT_TRUE(x_->WaitForFocus(*principale_));
  x_->Key(*principale_, 0xffbe);
  const auto r = Ou("place", "LabelInfoNbCam");
  ASSERT_TRUE(r.has_value());
  Clique(r->center(), 3);
  auto ouverts = [&] {
    std::vector<std::string> chemins;
    std::istringstream lignes(inst_.ReadFile("ouverts"));
    for (std::string l; std::getline(lignes, l);) chemins.push_back(fs::path(l).lexically_normal());
    std::sort(chemins.begin(), chemins.end());
    return chemins;
  };
  const std::vector<std::string> attendus = {
      fs::path(inst_.Path("Documents/kp9_evolutions.txt")).lexically_normal(),
      fs::path(inst_.Path("Documents/kp9_redirorurazur.pdf")).lexically_normal()};
  ASSERT_TRUE(Attend([&] { return ouverts() == attendus; })) << inst_.ReadFile("ouverts");

  // "Plein \xE9cran": the tiles take the whole window; Escape brings the side column back.
  const int normal = TacheDe("Entree").pixels;
  CliqueWidget("BoutonMasquer");
  ASSERT_TRUE(Attend([&] {
    return TacheDe("Entree").pixels > normal * 5 / 4 &&
           Commande("place ColonneGauche").rfind("erreur", 0) == 0;
  })) << "no full-window mosaic";
  Garde("viewer-full-window.png");
  ASSERT_TRUE(x_->WaitForFocus(*principale_));
  x_->Key(*principale_, 0xff1b);
  EXPECT_TRUE(Ou("place", "ColonneGauche").has_value()) << "Escape left the full window on";
  EXPECT_TRUE(Attend([&] { return std::abs(TacheDe("Entree").pixels - normal) < normal / 10; }));

  // An exception escaping an event handler: no message, the viewer goes on.
  const std::string boites = Boites();
  ASSERT_EQ(Commande("exception"), "ok");
  EXPECT_TRUE(Ou("place", "Titre3").has_value()) << "the viewer stopped answering";
  EXPECT_EQ(viewer_.state(), QProcess::Running);
  EXPECT_EQ(Boites(), boites);
}

}  // namespace

#endif  // KP_HAVE_X11
