// The built settings program, driven through the preloaded test driver as an installer would
// work it: at the window's design size every page's last control is scrolled to, seen inside
// the page area and clicked; the pan-tilt-zoom pages (tracking, preset tour, pan-tilt-zoom
// schedule) are opened from the tree, changed, stored and sent, and the camera file is read
// back against the bytes written before with the changed bytes given by hand.
#include <gtest/gtest.h>

#include <QRect>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "suite/records/camera.h"
#include "tests/settings/engine/programme_fixture.h"
#include "tests/support/source_tree.h"

namespace {

using programme::Attend;

class PagesPilote : public programme::Programme {
 protected:
  // The language file the installation ships.
  void SetUp() override {
    programme::Programme::SetUp();
    inst.WriteFile("langue/multilingue.xml", testing_support::ReadAll(testing_support::SourcePath(
                                                 "settings/install/langue/multilingue.xml")));
  }
  // "ok X Y W H" of the driver as a rectangle (empty when the control is not shown).
  QRect Rectangle(const std::string& controle) {
    std::istringstream r(Commande("place " + controle));
    std::string ok;
    int x = 0, y = 0, w = 0, h = 0;
    if (!(r >> ok >> x >> y >> w >> h) || ok != "ok") return {};
    return QRect(x, y, w, h);
  }
  bool Visible(const std::string& controle) { return !Rectangle(controle).isEmpty(); }
  // A click of the mouse at the middle of the shown control; the reply names the widget
  // the click fell on.
  std::string ClicSur(const QRect& r, QPoint decalage = {}) {
    const QPoint p = (decalage.isNull() ? r.center() : r.topLeft() + decalage);
    return Commande("clic-ecran " + std::to_string(p.x()) + " " + std::to_string(p.y()));
  }
  // A picture of the main window when KP_CAPTURE_DIR names a folder.
  void Capture(const char* nom) {
    if (const char* dossier = std::getenv("KP_CAPTURE_DIR")) {
      EXPECT_EQ(Commande(std::string("image FormReglage ") + dossier + "/" + nom).rfind("ok", 0), 0u);
    }
  }
};

// At 1024 x 768 the page area is smaller than the camera, schedule, alarm-rule and recorder
// pages: each scrolls, so that its last control is brought into the page area by the
// scroll bars, and a click there uses it (the page turns modified and shows its Ok button
// inside the page area; a second click puts it back).
TEST_F(PagesPilote, EveryPagesLastControlIsReachedAndUsedAtTheDesignSize) {
  Modeles({"#MJPEG:CGI\n#CGI_MJPEG:/video.cgi?user=[u]&pwd=[w]\n"});
  CameraNeuve("Entree");
  Lance();
  ASSERT_EQ(Commande("clic MenuAlarmesAjout"), "ok");
  const QRect fenetre = Rectangle("FormReglage");
  ASSERT_EQ(fenetre.size(), QSize(1024, 768)) << "not the window's design size";
  const struct {
    const char* noeud;
    const char* dernier;  // the page's lowest, rightmost control
  } pages[] = {
      {"RECORDER 1 SETUP", "cbTrfMinuteDistant"},
      {"ENVOIALARME 1 ACTION", "cbConsigne"},
      {"CAMERA 1 PLANNING", "cbFtp"},
      {"CAMERA 1 SETUP", "cbDoubleFlux"},
  };
  for (const auto& p : pages) {
    SCOPED_TRACE(p.noeud);
    ASSERT_EQ(Commande(std::string("noeud ") + p.noeud), "ok");
    ASSERT_TRUE(Attend([&] { return Visible(p.dernier) && !Visible("ButtonOk"); }))
        << Commande(std::string("place ") + p.dernier) << " / Ok " << Commande("place ButtonOk")
        << " / " << Journal("boites");
    const QRect zonePages = Rectangle("PanelForm");
    const QRect saisie = Rectangle("ZoneSaisie");
    EXPECT_TRUE(zonePages.contains(saisie)) << "the input area passes the page area";
    ASSERT_EQ(Commande(std::string("defile ") + p.dernier), "ok");
    const QRect controle = Rectangle(p.dernier);
    EXPECT_TRUE(saisie.contains(controle)) << "not brought into the input area";
    const QPoint caseACocher(8, controle.height() / 2);  // on the box, not past its caption
    EXPECT_EQ(ClicSur(controle, caseACocher), std::string("ok ") + p.dernier);
    ASSERT_TRUE(Attend([&] { return Visible("ButtonOk"); })) << "the click changed nothing";
    EXPECT_TRUE(zonePages.contains(Rectangle("ButtonOk")));
    if (std::string(p.dernier) == "cbDoubleFlux") Capture("camera_page_scrolled.png");
    // A second click puts the box back: the page is as loaded and the next one opens.
    EXPECT_EQ(ClicSur(controle, caseACocher), std::string("ok ") + p.dernier);
    ASSERT_TRUE(Attend([&] { return !Visible("ButtonOk"); })) << "the second click changed nothing";
  }
}

// After switching to German, the texts the users, cash-register, access-control,
// measuring-point, channels and camera pages kept in French come from the language file:
// check boxes, labels, buttons, titles, notes, a grid header and the camera's hints (the
// German is written here as the file gives it; the measuring point keeps its title).
TEST_F(PagesPilote, PageTextsFollowTheLanguage) {
  Modeles({"#MJPEG:CGI\n#CGI_MJPEG:/video.cgi?user=[u]&pwd=[w]\n"});
  CameraNeuve("Entree");
  Lance();
  for (const char* menu : {"MenuUtilAjout", "MenuCaisseAjout", "MenuAccesAjout", "MenuMesuresAjouter"}) {
    ASSERT_EQ(Commande(std::string("clic ") + menu), "ok") << menu;
  }
  const std::string titre = Commande("texte LabelGrandTitre");
  ASSERT_EQ(Commande("clic MenuLang3"), "ok");
  ASSERT_TRUE(Attend([&] { return Commande("texte LabelGrandTitre") != titre; }))
      << "the language never changed";
  const struct {
    const char* noeud;
    std::vector<std::pair<const char*, const char*>> textes;  // control, German text
  } pages[] = {
      {"UTILISATEUR 1 SETUP",
       {{"cbQuit", "Beenden"},
        {"cbAdministrer", "Verwalten"},
        {"cbAccesDistant", "Weboberfl\u00e4che"},
        {"cbMontrerAlarmes", "Alarme anzeigen"},
        {"cbMasquerCommandes", "Bedienelemente ausblenden"},
        {"cbVerrouillerMosaiques", "Nur vordefinierte Monitoring-Bilder"},
        {"cbHistorique", "Verlauf"},
        {"cbLoginAutomatique", "AUTOMATISCHE ANMELDUNG"},
        {"cbMultiSites", "Mehrere Standorte"},
        {"LabelPanelLogin", "Identifikation"},
        {"LabelPanelDroits", "Rechte Live / Wiedergabe"},
        {"ButtonSelectAll", "Alle hinzuf."},
        {"ButtonSupprAll", "Alle entf."}}},
      {"CAISSE 1 SETUP",
       {{"LabelForm", "Registrierkasse"},
        {"LabelLibelle", "Bezeichnung"},
        {"LabelNumero", "Kassencode"},
        {"cbFlagOuverture", "Automatisch \u00f6ffnen"},
        {"ButtonSelect", "Kam. hinzuf."}}},
      {"ACCES 1 SETUP",
       {{"LabelForm", "Zutrittskontrolle"},
        {"LabelLibelle", "Bezeichnung"},
        {"LabelNotaBene",
         "Hinweis: h\u00f6chstens 10 Kameras je Zutrittskontrolle, eine Kamera in h\u00f6chstens 10 "
         "Zutrittskontrollen."}}},
      {"MESURES 1 SETUP",
       {{"LabelForm", "Points de mesures "},
        {"LabelLibelle", "Bezeichnung"},
        {"LabelNotaBene",
         "Hinweis: h\u00f6chstens 10 Kameras je Messpunkt, eine Kamera in h\u00f6chstens 10 "
         "Messpunkten."}}},
  };
  for (const auto& p : pages) {
    SCOPED_TRACE(p.noeud);
    ASSERT_EQ(Commande(std::string("noeud ") + p.noeud), "ok");
    for (const auto& [controle, texte] : p.textes) {
      EXPECT_TRUE(Attend([&] { return Commande(std::string("texte ") + controle) == std::string("ok ") + texte; }))
          << controle << ": " << Commande(std::string("texte ") + controle);
    }
  }
  if (std::getenv("KP_CAPTURE_DIR") != nullptr) {
    ASSERT_EQ(Commande("noeud UTILISATEUR 1 SETUP"), "ok");
    ASSERT_TRUE(Attend([&] { return Visible("cbMultiSites"); }));
    Capture("users_page_de.png");
    ASSERT_EQ(Commande("noeud CAMERA 0 ROOT"), "ok");
    ASSERT_EQ(Commande("clic MenuLang2"), "ok");
    ASSERT_TRUE(Attend([&] { return Commande("texte LabelGrandTitre").find("Einstellungen") == std::string::npos; }));
    ASSERT_EQ(Commande("noeud CAISSE 1 SETUP"), "ok");
    ASSERT_TRUE(Attend([&] { return Commande("texte LabelNumero") == "ok Register code"; }));
    Capture("cash_register_page_en.png");
    ASSERT_EQ(Commande("clic MenuLang3"), "ok");
    ASSERT_TRUE(Attend([&] { return Commande("texte LabelGrandTitre").find("Einstellungen") != std::string::npos; }));
  }
  // The channels grid's header and the camera page's hints (a camera on no channel shows its
  // warning).
  ASSERT_EQ(Commande("noeud RECORDER 1 VOIES"), "ok");
  EXPECT_TRUE(Attend([&] { return Commande("textes").find("|GridVoies|entete|Aktiv\n") != std::string::npos; }));
  ASSERT_EQ(Commande("noeud CAMERA 1 SETUP"), "ok");
  EXPECT_TRUE(Attend([&] {
    const std::string t = Commande("textes");
    return t.find("|ImageWarningVoie|bulle|Die Kamera muss einem Rekorderkanal zugewiesen sein, "
                  "um verwendet zu werden\n") != std::string::npos &&
           t.find("|SpinDaysEnr|bulle|(*) Nach franz\u00f6sischem Recht") != std::string::npos;
  })) << Commande("textes");
}

class PagesPtzPilote : public PagesPilote {
 protected:
  void SetUp() override {
    PagesPilote::SetUp();
    Modeles({"#MJPEG:CGI\n#CGI_MJPEG:/video.cgi?user=[u]&pwd=[w]\n#PTZ:PTZ_AXIS\n"});
    CameraNeuve("Dome").Ptz = 1;
  }
};

// Tracking switched on, the first preset of the third tour given one second, Tuesday's first
// quarter-hour given preset 1 on the pan-tilt-zoom schedule; each page stored with its Ok,
// then everything sent: the camera file is the file as it was with just these bytes changed.
TEST_F(PagesPtzPilote, PanTiltZoomPagesEditedFromTheTreeAreSentAndReadBack) {
  Lance();
  const std::string avant = Donnee("cameras_v1.dat");
  ASSERT_EQ(avant.size(), sizeof(TParamCamera));

  // Tracking page: its check box.
  ASSERT_EQ(Commande("noeud CAMERA 1 TRACKING"), "ok");
  ASSERT_TRUE(Attend([&] { return Visible("cbTracking"); }));
  const QRect tracking = Rectangle("cbTracking");
  EXPECT_EQ(ClicSur(tracking, QPoint(8, tracking.height() / 2)), "ok cbTracking");
  ASSERT_TRUE(Attend([&] { return Visible("ButtonOk"); }));
  ASSERT_EQ(Commande("clic ButtonOk"), "ok");
  ASSERT_TRUE(Attend([&] { return !Visible("ButtonOk"); }));

  // Tour 3 (index 2): the up arrow of its first preset's dwell time; its Ok asks, Yes.
  ASSERT_EQ(Commande("noeud CAMERA 1\t2 PRESET"), "ok");
  ASSERT_TRUE(Attend([&] { return Commande("texte LabelRonde").find('3') != std::string::npos; }));
  const QRect spin = Rectangle("EditPreset1");
  ASSERT_FALSE(spin.isEmpty());
  EXPECT_EQ(ClicSur(spin, QPoint(spin.width() - 6, 4)), "ok EditPreset1");
  ASSERT_TRUE(Attend([&] { return Visible("ButtonOk"); }));
  ASSERT_EQ(Commande("clic ButtonOk"), "ok");
  ASSERT_TRUE(Attend([&] { return !Visible("ButtonOk"); }));

  // Pan-tilt-zoom schedule: Tuesday's first cell selected, then Add with item 0 (preset 1).
  ASSERT_EQ(Commande("noeud CAMERA 1 PLANNING_PTZ"), "ok");
  ASSERT_TRUE(Attend([&] { return Visible("Grille2"); }));
  const QRect mardi = Rectangle("Grille2");
  EXPECT_EQ(ClicSur(mardi, QPoint(2, mardi.height() / 2)), "ok Grille2");
  ASSERT_EQ(Commande("clic BtnPaint"), "ok");
  ASSERT_TRUE(Attend([&] { return Visible("ButtonOk"); }));
  ASSERT_EQ(Commande("clic ButtonOk"), "ok");
  ASSERT_TRUE(Attend([&] { return !Visible("ButtonOk"); }));

  std::string attendu = avant;
  attendu[628] = '\x01';        // TrackingActif
  attendu[737 + 16 * 2] = '\x01';  // tour 3, preset 1: one second
  attendu[801 + 96] = '\x01';   // PlanningPtz, Tuesday 00:00: preset 1
  ASSERT_EQ(Commande("clic MenuFichierEnvoi"), "ok");
  ASSERT_TRUE(Attend([&] { return Donnee("cameras_v1.dat") != avant; })) << "nothing was sent";
  const std::string apres = Donnee("cameras_v1.dat");
  ASSERT_EQ(apres.size(), attendu.size());
  for (std::size_t i = 0; i < apres.size(); ++i) {
    EXPECT_EQ(static_cast<int>(static_cast<unsigned char>(apres[i])),
              static_cast<int>(static_cast<unsigned char>(attendu[i])))
        << "byte +" << i;
  }
}

}  // namespace
