// The operator's commands in the main window built by the test: rights and zone mode of the
// tile commands, the click timer and the wheel, the pan-tilt-zoom window's queue, the
// joystick's axis arithmetic, the talk menu's model lookup, and talk-back to a loopback peer
// with the sound captured through SDL's disk driver.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/audio/g711.h"
#include "platform/dialogs/messagebox.h"
#include "suite/controls/qs_bouton.h"
#include "suite/folders.h"
#include "tests/support/local_listener.h"
#include "tests/viewer/app/app_fixture.h"
#include "tests/viewer/core/sites_fixture.h"
#include "viewer/app/commandes/commandes_camera.h"
#include "viewer/app/commandes/fenetre_ptz.h"
#include "viewer/app/parler/parler.h"
#include "viewer/app/commandes/th_joystick.h"
#include "viewer/app/demarrage/viewer_start.h"
#include "viewer/core/channel_set.h"
#include "viewer/core/site_construction.h"
#include "viewer/live/audio_in.h"
#include "viewer/live/audio_out.h"
#include "viewer/live/th_parler.h"

// SDL keeps the error text of a thread it did not make (the talk-back thread) until the
// process ends: its own bookkeeping, not ours.
extern "C" const char* __lsan_default_suppressions() {
  // LeakSanitizer calls this hook by its fixed name and skips a leak when the pattern matches a
  // frame of its allocation stack, so the entry covers allocations made through libSDL2 in
  // general, not just the error text.
  return "leak:libSDL2";
}

namespace dlg = plat::dialogs;
using viewer_app_test::Attend;

namespace {

using viewer_app_test::ComposantTuile;

// Builds the real main window over a temporary installation, with four tiles, live mode, anonymous
// access and camera 31 on channel 2. The channels, the site model and the selection are globals,
// so a test that changes a right or a mode sees the effect in its next call.
class Commandes : public viewer_app_test::ViewerAppTest {
 protected:
  void SetUp() override {
    ViewerAppTest::SetUp();
    EtatIncrustations.ModeDirectX = 1;
    inst_.WriteFile("kp9_directx.ini", "1");
    inst_.WriteFile("DONNEES/reseau.adsl", "0");
    FauxProgramme("Derevevuzed");
    // The recorder file has to be on disk before LitCopiesEnregistreur is called.
    inst_.WriteFile("DONNEES/enregistreurs_v1.dat",
                    viewer_app_test::EnregistreurOctets("127.0.0.1").str());
    LitCopiesEnregistreur();
    CreeVerrouParler();
    // OuvrePtz and a click on the picture reach the pan-tilt-zoom window through this hook; the
    // tests then look for it in the global CmdPtz.
    modules_.OuvreFenetrePtz = [] { CreeFenetrePtz(JeuVoies, ModeleSites); };
    fenetre_ = plat::NewForm<TLecteurPrincipale>(nullptr, InstalleFonctionsFenetre, modules_,
                                                 ProprietairesDuProcessus());
    ModeleSites.NbTuiles = 4;
    Etat.ModeLive = 1;
    ModeleSites.ConnexionAnonyme = 1;
    ModeleSites.ModeZones = 0;
    TVoie& v = JeuVoies[2];
    CopieTexte(v.NomCamera, "Entr\xE9" "e");
    v.IdCamera = 31;
    v.PtzAutorise = 1;
    v.EmplacementAffichage = 2;
    // The size matters: move requests carry the picture's height and width, and centring is
    // computed from them, so the 288 and 352 expected further down come from here.
    ComposantTuile<QLabel>(*fenetre_, "Image", 2)->resize(352, 288);
  }
  void TearDown() override {
    // Not every test opens this window, hence the null check; when it exists it is destroyed
    // before the main window.
    if (CmdPtz != nullptr) plat::DestroyForm(CmdPtz);
    if (fenetre_ != nullptr) plat::DestroyForm(fenetre_);
    ViewerAppTest::TearDown();
  }
  // Reads the whole file again at each call, and lines add up during a test. Checking that a text
  // is absent therefore means something only before the first action that writes it.
  std::string Historique() { return inst_.ReadFile("DONNEES/historique.txt"); }

  TLecteurPrincipale* fenetre_ = nullptr;
};

TEST_F(Commandes, RecordingIconsQueueTheirCommandWithHistoryAndRespectRightsAndZoneMode) {
  CommandeEnregistrement(JeuVoies, ModeleSites, 2, false);  // "Rec3": the camera records, stop it
  EXPECT_EQ(JeuVoies[2].DemandeEnrNon, 1);
  EXPECT_EQ(JeuVoies[2].EnregistrementCoupe, 1);
  EXPECT_EQ(JeuVoies[2].EnregistrementManuel, 0);
  EXPECT_NE(Historique().find("Commande d'enregistrement"), std::string::npos);
  EXPECT_NE(Historique().find("Fin"), std::string::npos);
  CommandeEnregistrement(JeuVoies, ModeleSites, 2, true);
  EXPECT_EQ(JeuVoies[2].DemandeEnrOui, 1);
  EXPECT_EQ(JeuVoies[2].EnregistrementManuel, 1);
  EXPECT_EQ(JeuVoies[2].EnregistrementCoupe, 0);
  EXPECT_NE(Historique().find("D\xE9" "but"), std::string::npos);

  // A named user needs the camera's recording right; zone mode never sends one.
  JeuVoies[2].DemandeEnrOui = 0;
  // The rights table is zeroed, then camera 31 gets the pan-tilt-zoom right alone. The request
  // flag was cleared just before, so finding it still at 0 shows that this right does not stand in
  // for the recording right.
  ModeleSites.ConnexionAnonyme = 0;
  std::memset(&ModeleSites.UtilisateurCourant, 0, sizeof ModeleSites.UtilisateurCourant);
  ModeleSites.UtilisateurCourant.DroitsCameras[0].IdCamera = 31;
  ModeleSites.UtilisateurCourant.DroitsCameras[0].Ptz = 1;
  CommandeEnregistrement(JeuVoies, ModeleSites, 2, true);
  EXPECT_EQ(JeuVoies[2].DemandeEnrOui, 0);
  // The right is now granted while zone mode is on, so the refusal that follows can only come from
  // the mode.
  ModeleSites.UtilisateurCourant.DroitsCameras[0].Enregistrement = 1;
  ModeleSites.ModeZones = 1;
  CommandeEnregistrement(JeuVoies, ModeleSites, 2, true);
  EXPECT_EQ(JeuVoies[2].DemandeEnrOui, 0);
  ModeleSites.ModeZones = 0;
  // Channel 7 is past the four tiles and the call must simply be harmless; the call after it, with
  // right and mode both in order, is the one that raises the flag.
  CommandeEnregistrement(JeuVoies, ModeleSites, 7, true);  // outside the layout
  CommandeEnregistrement(JeuVoies, ModeleSites, 2, true);
  EXPECT_EQ(JeuVoies[2].DemandeEnrOui, 1);

  // Without the preset right the window opens without its store option.
  OuvrePtz(JeuVoies, ModeleSites, 2);
  ASSERT_NE(CmdPtz, nullptr);
  EXPECT_FALSE(CmdPtz->FlagSetPreset->isEnabled());
  EXPECT_EQ(SelectionTuile.VoiePtz, 2);
}

TEST_F(Commandes, ClickMovesUnlessADoubleClickFollowsAndTheWheelZoomsOncePerPeriod) {
  TCommandesCamera* c = CommandesCamera(*fenetre_);
  ASSERT_NE(c, nullptr);
  // A click only starts the timer; the move is requested when it runs out. That delay leaves room
  // for a second click to turn the gesture into a double click, which must not move the camera.
  c->ClicImage(2, 100, 50);
  EXPECT_TRUE(c->TimerPtz.isActive());
  c->DoubleClicImage();
  ASSERT_TRUE(Attend([&] { return !c->TimerPtz.isActive(); }));
  EXPECT_EQ(JeuVoies[2].DemandePtz, 0);
  // The cancel mark is used up when the timer runs out. Left at 1, it would swallow the next
  // single click, which is what the following lines try.
  EXPECT_EQ(SelectionTuile.AnnuleClicPtz, 0);

  c->ClicImage(2, 100, 50);
  ASSERT_TRUE(Attend([&] { return JeuVoies[2].DemandePtz == 1; }));
  EXPECT_EQ(JeuVoies[2].ZoneX, 100);
  EXPECT_EQ(JeuVoies[2].ZoneY, 50);
  EXPECT_EQ(JeuVoies[2].ZoneH, 288);
  EXPECT_EQ(JeuVoies[2].ZoneW, 352);
  EXPECT_NE(Historique().find("D\xE9placement manuel"), std::string::npos);
  EXPECT_NE(CmdPtz, nullptr);  // the clicked tile is the one the window drives

  // Three notches within the period: one zoom request.
  for (int i = 0; i < 3; ++i) MoletteZoom(JeuVoies, ModeleSites, true);
  EXPECT_EQ(JeuVoies[2].DemandeZoomPlus, 1);
  // The request is a flag, so 1 does not tell one accepted notch from three. It is cleared and a
  // fourth notch sent inside the same period: still 0 means that notch was dropped.
  JeuVoies[2].DemandeZoomPlus = 0;
  MoletteZoom(JeuVoies, ModeleSites, true);
  EXPECT_EQ(JeuVoies[2].DemandeZoomPlus, 0);
  ASSERT_TRUE(Attend([&] { return !c->TimerZoom.isActive(); }));
  // Once the period is over a notch counts again, and the other direction raises a flag of its
  // own.
  MoletteZoom(JeuVoies, ModeleSites, false);
  EXPECT_EQ(JeuVoies[2].DemandeZoomMoins, 1);
}

TEST_F(Commandes, PanTiltZoomWindowQueuesPresetsMovesAndCentring) {
  sites_test::Camera camera;
  camera.id = 31;
  camera.libelle = "Entr\xE9" "e";
  camera.presets = {{0, "Porte"}};
  // Written before the window opens because the captions come from it: preset 0 shows its label
  // "Porte", while preset 1, which has none, shows its number counted from one, "2".
  inst_.WriteFile("DONNEES/cameras_v1.dat", sites_test::OctetsCamera(camera));
  SelectionTuile.DroitDefinirPreset = 1;
  OuvrePtz(JeuVoies, ModeleSites, 2);
  ASSERT_NE(CmdPtz, nullptr);
  TCmdPtz& w = *CmdPtz;
  EXPECT_EQ(w.Caption(), "Entr\xE9" "e");
  EXPECT_EQ(w.QSBouton[0]->Caption(), "Porte");
  EXPECT_EQ(w.QSBouton[1]->Caption(), "2");

  // The request keeps the index counted from zero, whereas the history and the message boxes show
  // index plus one: 0 here is "Preset 1", and 4 below is "PRESET 5".
  w.CommandePreset(0);  // "Atteindre"
  EXPECT_EQ(JeuVoies[2].DemandeGpr, 1);
  EXPECT_EQ(JeuVoies[2].NumeroPreset, 0);
  EXPECT_NE(Historique().find("D\xE9placement au Preset 1"), std::string::npos);

  // With the store option checked, the same command redefines the preset instead of going to it,
  // and asks first. Answering no must leave neither a request nor a history line.
  w.FlagSetPreset->setChecked(true);
  boxes_.Answer(dlg::IDNO);
  w.CommandePreset(4);
  EXPECT_EQ(JeuVoies[2].DemandeSpr, 0);
  EXPECT_EQ(Historique().find("Modification du Preset 5"), std::string::npos);
  boxes_.Answer(dlg::IDYES);
  // An accepted change shows two boxes, the question and then the confirmation, so two answers are
  // queued.
  boxes_.Answer(dlg::IDOK);
  w.CommandePreset(4);
  EXPECT_EQ(JeuVoies[2].DemandeSpr, 1);
  EXPECT_EQ(JeuVoies[2].NumeroPreset, 4);
  ASSERT_GE(boxes_.Shown().size(), 3u);
  // Entry 0 is the question that was refused; the accepted change starts at entry 1.
  EXPECT_EQ(boxes_.Shown()[1].text, "Voulez-vous modifier la d\xE9" "finition du PRESET 5?");
  EXPECT_EQ(boxes_.Shown()[2].text, "Le PRESET est modifi\xE9");
  EXPECT_NE(Historique().find("Modification du Preset 5"), std::string::npos);

  // Expected request for a direction and a speed. Slow gives steps of 20 and fast 40, with up and
  // right positive. In these rows h is 2*|x|+1 and w is 2*|y|+1, so slow up (0, 20) gives h=1,
  // w=41 and fast right (40, 0) gives h=81, w=1.
  struct Cas {
    TDirectionPtz d;
    std::int32_t v, x, y, h, w;
  };
  for (const Cas& k : {Cas{TDirectionPtz::Haut, VitesseLente, 0, 20, 1, 41},
                       Cas{TDirectionPtz::BasGauche, VitesseRapide, -40, -40, 81, 81},
                       Cas{TDirectionPtz::Droite, VitesseRapide, 40, 0, 81, 1}}) {
    w.CommandeMouvementContinu(k.d, k.v);
    EXPECT_EQ(JeuVoies[2].DemandeMvt, 1);
    EXPECT_EQ(JeuVoies[2].ZoneX, k.x);
    EXPECT_EQ(JeuVoies[2].ZoneY, k.y);
    EXPECT_EQ(JeuVoies[2].ZoneH, k.h);
    EXPECT_EQ(JeuVoies[2].ZoneW, k.w);
  }
  w.CommandeArretMouvement();
  EXPECT_EQ(JeuVoies[2].DemandeStp, 1);

  // Centring aims at a point of the picture, not at a speed: bottom right is three quarters of
  // each side, 3*352/4 = 264 and 3*288/4 = 216.
  w.CommandeCentrage(TDirectionPtz::BasDroite);
  EXPECT_EQ(JeuVoies[2].DemandePtz, 1);
  EXPECT_EQ(JeuVoies[2].ZoneX, 264);
  EXPECT_EQ(JeuVoies[2].ZoneY, 216);
  EXPECT_EQ(JeuVoies[2].ZoneH, 288);
  EXPECT_EQ(JeuVoies[2].ZoneW, 352);

  w.FlagPlanningRondes->setChecked(false);
  // In Qt, setChecked does not emit clicked(), so the handler is called by hand after the box is
  // changed.
  w.FlagPlanningRondesClick();
  EXPECT_EQ(JeuVoies[2].DemandeRnd, 1);
  EXPECT_EQ(JeuVoies[2].EtatRondes, 0);
  EXPECT_EQ(Etat.PlanningRondesActif[2], 0);

  // Outside the layout the window does nothing.
  SelectionTuile.VoiePtz = 9;
  // Channel 9 is beyond the four tiles; its flag is cleared first so that a 0 afterwards is the
  // result of the refusal.
  JeuVoies[9].DemandeZoomPlus = 0;
  w.BoutonZoomPlusClick();
  EXPECT_EQ(JeuVoies[9].DemandeZoomPlus, 0);
}

TEST(Joystick, AxisValuesAndZones) {
  // The axis range is brought to -50..50 around its middle. Position 36068 is 55.04 % of 65535,
  // which gives 5 and the slow zone 20; 35668 is 54.4 %, which would give 4 but falls in the dead
  // band and reads 0. A value of 28 is already in the fast zone 40.
  struct Cas {
    std::uint32_t position;
    std::int32_t valeur, zone;
    bool rapide;
  };
  for (const Cas& c : {Cas{32768, 0, 0, false}, Cas{32768 + 6554, 10, 20, false},
                       Cas{65535, 50, 40, true}, Cas{0, -50, -40, true},
                       Cas{32768 - 6554, -10, -20, false}, Cas{32768 + 2900, 0, 0, false},
                       Cas{32768 + 3300, 5, 20, false}, Cas{32768 + 18350, 28, 40, true}}) {
    SCOPED_TRACE(c.position);
    const std::int32_t v = ValeurAxe(c.position, 0, 65535);
    EXPECT_EQ(v, c.valeur);
    // Starts at the opposite of the expected value, so a ZoneAxe that left it unwritten would
    // fail.
    bool rapide = !c.rapide;
    EXPECT_EQ(ZoneAxe(v, rapide), c.zone);
    EXPECT_EQ(rapide, c.rapide);
  }
}

TEST_F(Commandes, TalkPathOfTheModelFromTheCatalogueAndItsDriver) {
  const std::string chemin150 = "/" + std::string(149, 'a');
  // The model number is the line's rank from zero. The files mix line endings and the expected
  // paths carry no trailing carriage return, so both endings must be accepted.
  inst_.WriteFile("DEVICES/modeles.lst",
                  "Sans pilote\nParlante;parle.txt\nMuette;muette.txt\r\nLongue;longue.txt\n");
  inst_.WriteFile("DEVICES/parle.txt", "#URL:/x\n#CGI_PARLER:/axis-cgi/audio/transmit.cgi\r\n");
  inst_.WriteFile("DEVICES/muette.txt", "#URL:/x\n");
  inst_.WriteFile("DEVICES/longue.txt", "#CGI_PARLER:" + chemin150 + "\n");
  EXPECT_EQ(CheminParlerModele(Dossiers.RepDevices, 0), "");  // a line without ";"
  EXPECT_EQ(CheminParlerModele(Dossiers.RepDevices, 1), "/axis-cgi/audio/transmit.cgi");
  EXPECT_EQ(CheminParlerModele(Dossiers.RepDevices, 2), "");
  // The path is 150 characters long and is cut to its first 100.
  EXPECT_EQ(CheminParlerModele(Dossiers.RepDevices, 3), chemin150.substr(0, 100));
  // A rank past the end of the list gives an empty path, like a model without a driver or without
  // a talk line.
  EXPECT_EQ(CheminParlerModele(Dossiers.RepDevices, 9), "");

  // The menu of the selected tile switches talk-back on with the camera's own values.
  sites_test::Camera camera;
  camera.id = 31;
  camera.libelle = "Entr\xE9" "e";
  camera.adresse = "127.0.0.1";
  camera.login = "root";
  camera.motDePasse = "p\xE9";
  std::string octets = sites_test::OctetsCamera(camera);
  const std::int32_t modele = 1, port = 8080;
  // Model and port are patched into the record at fixed byte offsets. Copying bytes avoids an
  // unaligned write, 134 not being a multiple of 4. Model 1 is the "Parlante" line, which explains
  // the path expected below.
  std::memcpy(&octets[40], &modele, 4);
  std::memcpy(&octets[134], &port, 4);
  inst_.WriteFile("DONNEES/cameras_v1.dat", octets);
  MenuParlerClick(JeuVoies, ModeleSites, *fenetre_, 2);
  EXPECT_TRUE(viewer_app_test::Composant<QAction>(*fenetre_, "MenuParler")->isChecked());
  // The label is stored in Latin-1 but toStdString returns UTF-8, so the byte E9 becomes C3 A9
  // here, while the credentials below keep the single byte.
  EXPECT_EQ(viewer_app_test::Composant<QAction>(*fenetre_, "MenuParler")->text().toStdString(), "Parler \xC3\xA0 Entr\xC3\xA9" "e");
  EXPECT_EQ(DemandeParler.Actif, 1);
  EXPECT_EQ(std::string(DemandeParler.Hote), "127.0.0.1");
  EXPECT_EQ(DemandeParler.Port, 8080);
  EXPECT_EQ(DemandeParler.Identifiants, "root:p\xE9");
  EXPECT_EQ(DemandeParler.Chemin, "/axis-cgi/audio/transmit.cgi");
  // A tile outside the layout: off all the same.
  MenuParlerClick(JeuVoies, ModeleSites, *fenetre_, 5);
  EXPECT_FALSE(viewer_app_test::Composant<QAction>(*fenetre_, "MenuParler")->isChecked());
  EXPECT_EQ(DemandeParler.Actif, 0);
}

TEST(TalkBack, Base64OfEveryByteValue) {
  // A byte above 7F is negative where char is signed, so it must be treated as unsigned. E9 is
  // 11101001: the groups 111010 and 010000 are 58 and 16, that is "6" and "Q", then padding.
  EXPECT_EQ(EncodeBase64("\xE9"), "6Q==");
  EXPECT_EQ(EncodeBase64("a\xE9"), "Yek=");
  EXPECT_EQ(EncodeBase64("root:pass"), "cm9vdDpwYXNz");
  // Input that is too long yields an empty string, not a truncated one; 3000 bytes still pass and
  // give 4000 characters.
  EXPECT_EQ(EncodeBase64(std::string(3069, 'x')), "");
  EXPECT_EQ(EncodeBase64(std::string(3000, 'x')).size(), 4000u);
}

TEST(TalkBack, SendsTheHeadThenTheCapturedSoundUntilSwitchedOff) {
  // What the microphone hears: 16-bit samples whose mu-law bytes are known.
  std::string octets, echantillons;
  // The bytes cycle through 80 values from 0x20 to 0x6F. Each is expanded to the sample the
  // microphone file holds, so encoding the capture again must give back exactly these bytes.
  for (int i = 0; i < 4000; ++i) {
    const auto b = static_cast<std::uint8_t>(0x20 + i % 0x50);
    octets.push_back(static_cast<char>(b));
    const std::int16_t e = plat::audio::MuLawToLinear(b);
    echantillons.append(reinterpret_cast<const char*>(&e), 2);
  }
  testing_support::TempInstallation inst;
  inst.WriteFile("micro.raw", echantillons);
  // SDL reads these variables when audio is started, so they are set before the talk thread
  // exists.
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILEIN", inst.Path("micro.raw").c_str(), 1);
  setenv("SDL_DISKAUDIOFILE", inst.Path("hp.raw").c_str(), 1);
  // The file device hands a buffer over every 100 ms instead of at the sound's own pace: as on
  // a real device, samples that come while every buffer waits to be handed on are lost, and
  // a machine kept busy must not delay the talk thread that long.
  setenv("SDL_DISKAUDIODELAY", "100", 1);
  ASSERT_TRUE(CreeVerrouParler());
  ASSERT_TRUE(CreeVerrouGlobal());
  ArretGeneral = 0;

  testing_support::LocalListener camera;  // the camera's web server
  // The thread sleeps far longer than the test waits while nobody talks: only the request
  // waking it explains that the conversation starts.
  DelaisParler delais;
  delais.Repos = 10 * testing_support::kLongWaitMs;
  std::unique_ptr<Th_Parler> th(plat::NewThread<Th_Parler>(false, DemandeParler, delais));
  // While nothing is requested the microphone must stay closed.
  EXPECT_TRUE(testing_support::NeverWithin(std::chrono::milliseconds(200),
                                           [&] { return CaptureAudio.Active != 0; }));
  // The request is filled in under the lock and the thread is signalled only after release, so it
  // never wakes to a host without its port or path.
  ASSERT_EQ(VerrouParler(), 0);  // as the talk menu does
  CopieTexte(DemandeParler.Hote, "127.0.0.1");
  DemandeParler.Port = camera.Port();
  DemandeParler.Identifiants = "root:pass";
  DemandeParler.Chemin = "/axis-cgi/audio/transmit.cgi";
  DemandeParler.Actif = 1;
  LibereParler();
  SignaleParler();
  const std::string tete =
      "POST /axis-cgi/audio/transmit.cgi HTTP/1.1\r\nContent-Type:audio/basic\r\n"
      "Content-Length: 9999999\r\nCache-Control: no-cache\r\nHost: 127.0.0.1\r\n"
      "Authorization: Basic cm9vdDpwYXNz\r\n\r\n";
  // Waits for the head and 2000 sound bytes, half of what the file holds, so the comparison does
  // not depend on what happens at the end of the file.
  ASSERT_TRUE(testing_support::WaitUntil([&] { return camera.Received().size() >= tete.size() + 2000; }));
  const std::string recu = camera.Received();
  EXPECT_EQ(recu.substr(0, tete.size()), tete);
  EXPECT_EQ(recu.substr(tete.size(), 2000), octets.substr(0, 2000));

  ASSERT_EQ(VerrouParler(), 0);
  DemandeParler.Actif = 0;
  LibereParler();
  SignaleParler();
  // Switching off takes effect in the thread, at its own pace: the closing of the connection and
  // the end of the capture are each waited for.
  EXPECT_TRUE(testing_support::WaitUntil([&] { return camera.Closed(); }));
  EXPECT_TRUE(testing_support::WaitUntil([] { return CaptureAudio.Active == 0; }));
  // The thread goes before the locks it uses are closed.
  th.reset();
  FermeVerrous(JeuVoies);
}

}  // namespace
