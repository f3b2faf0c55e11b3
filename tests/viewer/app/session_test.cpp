// The viewer's session: the login dialog in its three ways (local users file, rights server,
// hosted), the first connection of the main window, the logon button, the stop question and
// the settings start, against a simulated recorder and rights server on 127.0.0.1.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "platform/paths/paths.h"
#include "platform/text/format.h"
#include "recorder_peer.h"
#include "rights_server.h"
#include "suite/controls/qs_bouton.h"
#include "suite/passwords.h"
#include "tests/support/wait.h"
#include "tests/viewer/app/utilisateurs_fixture.h"
#include "tests/viewer/core/sites_fixture.h"
#include "viewer/app/demarrage/identification.h"
#include "viewer/app/demarrage/premiere_connexion.h"
#include "viewer/app/demarrage/viewer_start.h"
#include "viewer/app/fenetre/display_settings.h"
#include "viewer/app/fenetre/lecteur_principale.h"
#include "viewer/app/session/session.h"
#include "viewer/app/tuiles/tile_states.h"
#include "viewer/core/channel_set.h"
#include "viewer/core/site_construction.h"
#include "viewer/core/site_model.h"
#include "viewer/core/window_messages.h"
#include "viewer/live/mosaic.h"
#include "viewer/playback/query_client.h"

namespace {

namespace dlg = plat::dialogs;
using testing_support::Bytes;
using viewer_app_test::Attend;
using viewer_app_test::Composant;
using viewer_app_test::EnregistreurOctets;

// The strings are Latin-1 bytes, as the boxes receive them: \xE9 is one byte, and the letter o
// after it is no hex digit, so the escape ends there.
constexpr const char* kCaption = "Enregistreur Vid\xE9o";
constexpr const char* kIncorrecte = "Identification incorrecte";
constexpr const char* kInjoignable = "Serveur de droit injoignable";
constexpr const char* kQuestionArret = "Voulez-vous arr\xEAter l'application ?";

using viewer_app_test::OctetsUtilisateur;
using viewer_app_test::OctetsUtilisateurs;
using viewer_app_test::Utilisateur;

// Counts exact matches over every box noted in the test so far, so a later count includes the
// boxes of earlier steps.
std::size_t NbBoites(const testing_support::ScriptedBoxes& boites, const std::string& texte) {
  std::size_t n = 0;
  for (const auto& b : boites.Shown()) n += b.text == texte ? 1 : 0;
  return n;
}

// Acts on the login dialog once it is shown (modally, by the code under test).
void PiloteDialogue(std::function<void(TDIdentification&)> action) {
  // A modal dialog holds the calling code until it closes, so the action has to come from a timer
  // running in the dialog's own event loop. Arm it before the call that opens the dialog.
  auto* t = new QTimer;
  t->setInterval(5);
  QObject::connect(t, &QTimer::timeout, [t, action] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      // The cast passes over other top-level windows such as the main window; a dialog that is
      // built but not yet visible is left for a later tick, 5 ms on.
      auto* d = dynamic_cast<TDIdentification*>(w);
      if (d == nullptr || !d->isVisible()) continue;
      // Stopped before the action runs: the action may run events itself, and another tick would
      // then act on the dialog a second time. The timer is inside its own signal here, so its
      // deletion is deferred.
      t->stop();
      t->deleteLater();
      action(*d);
      return;
    }
  });
  t->start();
}

// Gives each test a simulated recorder on this machine and helpers that look at the two traces a
// login can leave: a notice to the recorder or a line in the history file.
class SessionTest : public viewer_app_test::ViewerAppTest {
 protected:
  void SetUp() override {
    ViewerAppTest::SetUp();
    EnregistreMessagesFenetre();
    CopieTexte(ModeleSites.AdresseEnregistreur, "127.0.0.1");
    // The peer is a member, so it exists and has its port before SetUp runs; the settings must
    // point at it before a dialog or window is made.
    Modes.PortVideo = recorder_.Port();
    // The notices get no answer; the peer still keeps them among its requests, which is where
    // Notices and NoticeRecue look.
    recorder_.SetHandler("INFO_KP9", [](peers::RecorderConnection&, const std::string&) {});
  }
  void Utilisateurs(const std::vector<Utilisateur>& us) {
    inst_.WriteFile("DONNEES/utilisateurs_v1.dat", OctetsUtilisateurs(us));
  }
  std::vector<std::string> Notices() {
    std::vector<std::string> n;
    // Other requests may be mixed in with the notices, so only those starting with INFO_KP9; are
    // kept, in the order received.
    for (const std::string& r : recorder_.Requests())
      if (r.rfind("INFO_KP9;", 0) == 0) n.push_back(r);
    return n;
  }
  bool NoticeRecue(const std::string& texte) {
    // Waits up to 5 seconds for a request equal to the whole text, since the notice travels over a
    // socket and may arrive after the login call has returned.
    return recorder_.WaitForRequest([&](const std::string& r) { return r == texte; }, 5000);
  }
  std::string Historique() { return inst_.ReadFile("DONNEES/historique.txt"); }

  peers::RecorderPeer recorder_;
};

// ---- Rights replies and zone-client rights --------------------------------------------------

// (The reply chunks themselves are read by the protocol's reader: recorder_protocol_test.)
TEST(ZoneRights, RightsOfAReplyAndOfTheCommandLine) {
  // 3 = live and playback; flags 1101 then a letter: cameras 0, 1 and 3, the rest untouched.
  std::memset(ModeleSites.AutorisationsZones, 1, sizeof ModeleSites.AutorisationsZones);
  // All the flags were set to 1 first, so the result shows both effects: index 2 is cleared by the
  // 0 of 1101, while index 4, past the four flags, keeps its 1.
  AppliqueDroitsZones(ModeleSites, 3, "1101");
  EXPECT_EQ(ModeleSites.DroitLiveZones, 1);
  EXPECT_EQ(ModeleSites.DroitMagnetoZones, 1);
  EXPECT_EQ(Session.DroitPtzZones, 0);
  EXPECT_EQ(std::vector<int>(ModeleSites.AutorisationsZones, ModeleSites.AutorisationsZones + 5),
            (std::vector<int>{1, 1, 0, 1, 1}));
  // A zone client with rights number 5: live view and pan-tilt-zoom, no playback.
  std::memset(ModeleSites.AutorisationsZones, 0, sizeof ModeleSites.AutorisationsZones);
  // The rights numbers in these tests add up as 1 for live, 2 for playback and 4 for
  // pan-tilt-zoom: 3 is 1 + 2, and 5 is 1 + 4.
  LitDroitsZoneClient(ModeleSites, 5, "0110a1");
  EXPECT_EQ(ModeleSites.DroitLiveZones, 1);
  EXPECT_EQ(ModeleSites.DroitMagnetoZones, 0);
  EXPECT_EQ(Session.DroitPtzZones, 1);
  // The letter ends the flags: 0110 sets indexes 1 and 2, and the 1 after the a does not reach
  // index 5, which stays 0.
  EXPECT_EQ(std::vector<int>(ModeleSites.AutorisationsZones, ModeleSites.AutorisationsZones + 6),
            (std::vector<int>{0, 1, 1, 0, 0, 0}));
}

// ---- The login dialog ----------------------------------------------------------------------

TEST_F(SessionTest, LocalLoginComparesExactlyAndTellsTheRecorder) {
  // Written before the form is made, because the name list is already filled when NewForm returns.
  // Bob comes first in the file so that the sorted order can be told from the file order.
  Utilisateurs({{"bob", "pw"}, {"alice", "Secret", true}});
  TDIdentification* d = plat::NewForm<TDIdentification>(nullptr, ModeleSites, DelaisViewer);
  ASSERT_FALSE(d->ListeNom->isHidden());
  ASSERT_EQ(d->ListeNom->count(), 2);
  EXPECT_EQ(d->ListeNom->itemText(0), QStringLiteral("alice"));  // sorted, first selected
  EXPECT_EQ(d->ListeNom->currentText(), QStringLiteral("alice"));
  // Wrong case, a missing last letter and an empty password: the comparison must be exact, neither
  // folded nor by prefix.
  for (const char* faux : {"secret", "Secre", ""}) {
    // The answer is queued before the call, as the box is shown and answered inside Identifie.
    boxes_.Answer(dlg::IDOK);
    d->Mdp->setText(QString::fromLatin1(faux));
    d->Identifie();
    EXPECT_EQ(Session.IdentificationReussie, 0) << faux;
  }
  EXPECT_EQ(NbBoites(boxes_, kIncorrecte), 3u);
  EXPECT_EQ(boxes_.Shown()[0].caption, kCaption);
  // The name is compared exactly too: the right password under Alice instead of alice is refused.
  d->ListeNom->setEditText(QStringLiteral("Alice"));
  d->Mdp->setText(QStringLiteral("Secret"));
  boxes_.Answer(dlg::IDOK);
  d->Identifie();
  EXPECT_EQ(Session.IdentificationReussie, 0);
  d->ListeNom->setEditText(QStringLiteral("alice"));
  // No answer is queued for this attempt, as a successful login shows no box.
  d->Identifie();
  EXPECT_EQ(Session.IdentificationReussie, 1);
  EXPECT_STREQ(ModeleSites.UtilisateurCourant.Login, "alice");
  EXPECT_STREQ(ModeleSites.UtilisateurCourant.MotDePasse, "Secret");  // unscrambled in place
  // Comes from the true after the password in alice's record; the window tests use the same field
  // to decide who may stop the viewer.
  EXPECT_EQ(ModeleSites.UtilisateurCourant.Quitter, 1);
  EXPECT_TRUE(NoticeRecue("INFO_KP9;CNX;alice;"));
  // Away from the recorder's machine the login is told to the recorder only, so the history stays
  // empty.
  EXPECT_EQ(Historique(), "");
  plat::DestroyForm(d);

  // Reading locally, the login goes to the history instead.
  Modes.LectureLocale = 1;
  d = plat::NewForm<TDIdentification>(nullptr, ModeleSites, DelaisViewer);
  d->ListeNom->setEditText(QStringLiteral("bob"));
  d->Mdp->setText(QStringLiteral("pw"));
  d->Identifie();
  EXPECT_EQ(Session.IdentificationReussie, 1);
  // The literal is cut after \xE9 because a hex escape takes in every hex digit that follows, and
  // the b of "but" is one.
  EXPECT_NE(Historique().find("\tIdentification\tV\tbob\t\t\tD\xE9"
                              "but\t"),
            std::string::npos)
      << Historique();
  // The single notice is the one from alice's earlier login; bob's local login added none.
  EXPECT_EQ(Notices().size(), 1u);
  plat::DestroyForm(d);
}

// An unreadable file must be told apart from a wrong password: the box carries the file error,
// with the system's error number in its caption.
TEST_F(SessionTest, UnreadableUsersFileClosesTheDialogWithItsError) {
  // A folder at the file's path: unreadable, also for root.
  ASSERT_EQ(::mkdir(inst_.Data("utilisateurs_v1.dat").c_str(), 0755), 0);
  TDIdentification* d = plat::NewForm<TDIdentification>(nullptr, ModeleSites, DelaisViewer);
  EXPECT_EQ(d->ListeNom->count(), 0);
  d->ListeNom->setEditText(QStringLiteral("alice"));
  boxes_.Answer(dlg::IDOK);
  d->Identifie();
  // One box in all: making the form with the unreadable file left the list empty without showing
  // anything, and the error came only with the attempt to log in.
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].text, "Erreur Fichier Utilisateurs");
  EXPECT_EQ(boxes_.Shown()[0].caption, "Erreur 21");  // EISDIR
  EXPECT_EQ(Session.IdentificationReussie, 0);
  EXPECT_FALSE(d->isVisible());
  plat::DestroyForm(d);
}

// No users file is written here: in hosted mode the dialog has nothing to compare with, so any
// typed name and password are accepted and kept for the session.
TEST_F(SessionTest, HostedModeTakesTheNameAndPasswordAsTyped) {
  // The mode is set before the form is made, and the login goes through the OK button's handler
  // instead of a direct call to Identifie.
  Modes.ModeHeberge = 1;
  TDIdentification* d = plat::NewForm<TDIdentification>(nullptr, ModeleSites, DelaisViewer);
  d->ListeNom->setEditText(QStringLiteral("client7"));
  d->Mdp->setText(QStringLiteral("motdepasse"));
  d->BoutonOKClick(d->BoutonOK);
  EXPECT_EQ(Session.IdentificationReussie, 1);
  EXPECT_STREQ(ModeleSites.UtilisateurCourant.Login, "client7");
  EXPECT_STREQ(ModeleSites.UtilisateurCourant.MotDePasse, "motdepasse");
  EXPECT_TRUE(NoticeRecue("INFO_KP9;CNX;client7;"));
  EXPECT_TRUE(boxes_.Shown().empty());
  plat::DestroyForm(d);
}

// Sets up zone mode, where the name and password go to a simulated rights server and its reply
// decides which cameras the site model loads.
class ZoneLoginTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    ModeleSites.ModeZones = 1;
    // The zone tables must exist before LitZones fills them; TearDown frees them before the base
    // fixture is taken down.
    ASSERT_TRUE(ModeleSites.AlloueZones());
    Session.ParametresServeurDroits.Port = rights_.Port();
    // The rights server answers at once when the machine is not busy; only a test of its
    // silence waits this out, with a short wait of its own.
    Session.ParametresServeurDroits.AttenteMs = testing_support::kLongWaitMs;
    // Five zone cameras of one recorder, rights indexes 0..4.
    std::string zones = "ZONES\r\n127.0.0.1\r\n";
    // Each pass writes one camera line. For i = 3 it holds channel text 3, the name CAM3 and,
    // further on, 103 and 3.
    for (int i = 1; i <= 5; ++i) {
      zones += plat::text::Format(
          "accueil;127.0.0.1;6000;%d;CAM%d;2;1;0;0;0;c:\\v;%d;0;0;0;0;%d;\r\n", i, i, 100 + i, i);
    }
    inst_.WriteFile("zones.ini", zones);
    LitZones(ModeleSites);
    ASSERT_EQ(ModeleSites.NbZones, 5);
  }
  void TearDown() override {
    ModeleSites.LibereZones();
    SessionTest::TearDown();
  }
  // Fills the dialog but neither shows it nor logs in; the caller does that and destroys the form.
  // Zone mode takes the name from EditNom, not from the ListeNom used by the local login.
  TDIdentification* Dialogue(const char* nom, const char* mdp) {
    TDIdentification* d = plat::NewForm<TDIdentification>(nullptr, ModeleSites, DelaisViewer);
    d->EditNom->setText(QString::fromLatin1(nom));
    d->Mdp->setText(QString::fromLatin1(mdp));
    return d;
  }
  peers::RightsServerPeer rights_;
};

TEST_F(ZoneLoginTest, RightPasswordGivesTheRightsAndTheSiteModelFollowsThem) {
  // The reply has text on both sides of the useful part: HELLO before user= is skipped, and the x
  // ends the flags.
  rights_.SetUser("jean", "pw", "HELLO user=3@1101x");
  TDIdentification* d = Dialogue("jean", "pw");
  EXPECT_FALSE(d->EditNom->isHidden());
  EXPECT_TRUE(d->ListeNom->isHidden());
  d->Identifie();
  ASSERT_EQ(Session.IdentificationReussie, 1);
  ASSERT_EQ(rights_.Requests().size(), 1u);
  // The fields follow one another without a separator, so the request is compared as one string.
  EXPECT_EQ(rights_.Requests()[0], "login=jeanpass=pwsoft=orvaleKP9");
  EXPECT_EQ(Session.DroitPtzZones, 0);
  EXPECT_TRUE(NoticeRecue("INFO_KP9;CNX;jean;"));
  plat::DestroyForm(d);
  // Live: the allowed cameras only; playback is allowed too.
  TVueModeleSites vue;
  // The third argument picks the tree to load: 1 for live, 0 for playback.
  ChargeModeleSites(ModeleSites, vue, 1, ResolveurAdresseSysteme);
  std::vector<std::string> noms;
  for (int i = 0; i < ModeleSites.NbCamerasSites; ++i)
    noms.push_back(ModeleSites.CamerasSites[i].Nom);
  // The flags 1101 stand for indexes 0, 1 and 3, hence CAM1, CAM2 and CAM4. CAM5 at index 4 has no
  // flag and stays out.
  EXPECT_EQ(noms, (std::vector<std::string>{"CAM1", "CAM2", "CAM4"}));
  ChargeModeleSites(ModeleSites, vue, 0, ResolveurAdresseSysteme);
  EXPECT_EQ(ModeleSites.NbCamerasSites, 3);

  // Rights without live view: no camera in the live tree.
  rights_.SetUser("paul", "x", "user=2@11111");
  d = Dialogue("paul", "x");
  d->Identifie();
  ASSERT_EQ(Session.IdentificationReussie, 1);
  ChargeModeleSites(ModeleSites, vue, 1, ResolveurAdresseSysteme);
  EXPECT_EQ(ModeleSites.NbCamerasSites, 0);
  ChargeModeleSites(ModeleSites, vue, 0, ResolveurAdresseSysteme);
  EXPECT_EQ(ModeleSites.NbCamerasSites, 5);
  plat::DestroyForm(d);
}

TEST_F(ZoneLoginTest, RefusalsAndSilenceKeepTheDialogOpen) {
  rights_.SetUser("jean", "pw", "user=3@1101");
  // One failed login: what is typed, how the servers are prepared just before it, and the message
  // the user must see.
  struct Cas {
    const char* nom;
    const char* mdp;
    std::function<void()> prepare;
    const char* message;
  } cas[] = {
      {"jean", "PW", [] {}, kIncorrecte},
      {"jean", "pw",
       [this] {
         // The reply is cut between the number and the flags; a login on half a reply must be
         // refused, not granted with the number alone.
         rights_.SetChunks({"user=3", "@1101"});
       },
       kIncorrecte},
      // A rights number past 64 bits is no reply (it would read as every right).
      {"jean", "pw",
       [this] {
         // The number has 20 digits and is above 18446744073709551615, the largest value 64 bits
         // can hold.
         rights_.SetChunks({"user=99999999999999999999@1101"});
       },
       kIncorrecte},
      {"jean", "pw",
       [this] {
         // Clears the reply left by the case before, then keeps the server silent; the 500 ms wait
         // replaces the long one so that the test does not sit it out.
         rights_.SetChunks({});
         rights_.SetSilent(true);
         Session.ParametresServeurDroits.AttenteMs = 500;
       },
       kInjoignable},
      {"jean", "pw", [] { Session.ParametresServeurDroits.Port = 1; }, kInjoignable},
  };
  // The cases share the server and the settings, and nothing is put back between them. The silence
  // and the changed port therefore come last, after the cases that need a reply.
  for (const Cas& c : cas) {
    c.prepare();
    TDIdentification* d = Dialogue(c.nom, c.mdp);
    // Shown without a modal loop, so that the visibility checked after the refusal tells whether
    // Identifie closed the dialog.
    d->show();
    boxes_.Answer(dlg::IDOK);
    d->Identifie();
    EXPECT_EQ(Session.IdentificationReussie, 0) << c.message;
    ASSERT_FALSE(boxes_.Shown().empty());
    // The boxes add up over the cases, so the last one belongs to this case.
    EXPECT_EQ(boxes_.Shown().back().text, c.message);
    EXPECT_TRUE(d->isVisible());
    plat::DestroyForm(d);
  }
  // A refused login must not be announced to the recorder, whatever the reason for the refusal.
  EXPECT_TRUE(Notices().empty());
}

// ---- The main window's session ---------------------------------------------------------------

class SessionWindowTest : public SessionTest {
 protected:
  void SetUp() override {
    // The base fixture comes first: it sets the recorder's port, which Enregistreur later writes
    // into the recorder file.
    SessionTest::SetUp();
    EtatIncrustations.ModeDirectX = 1;  // no frame buffers
    inst_.WriteFile("kp9_directx.ini", "1");
    inst_.WriteFile("DONNEES/reseau.adsl", "0");
    Modes.SansQuestion = 1;
    FauxProgramme("Derevevuzed");
    // Very short delays, so that the start and the tile steps run within the waits of the tests.
    DelaisViewer.DelaisLecteur.TimerInitNormal = 5;
    DelaisViewer.DelaisMosaiqueViewer = DelaisMosaique{0, 0, 0, 0, 0, 0, 0};
    DelaisViewer.DelaisTuiles = TDelaisTuiles{5, 5, 5};
    InstalleFabriquesViewer();  // the viewer's readers of its own values (no thread is made)
    // DirectX mode only spares the frame buffers here: no check of the machine's OpenGL.
    modules_ = ModulesFenetreViewer();
    // The end of the process is only noted, as a real one would take the test program with it;
    // tests read CodeFin and find -1 when no end was asked for.
    modules_.TermineProcessus = viewer_app_test::FinEnregistree;
    modules_.AffichageDirectXPossible = nullptr;
    // Four active cameras on the recorder's channels.
    std::string cameras;
    // Makes the cameras 101 to 104, named CAM1 to CAM4; the user records and the recorder file
    // refer to them by these numbers.
    for (int i = 1; i <= 4; ++i) {
      sites_test::Camera c;
      c.id = 100 + i;
      c.libelle = plat::text::Format("CAM%d", i);
      c.codec = 2;
      cameras += sites_test::OctetsCamera(c);
    }
    inst_.WriteFile("DONNEES/cameras_v1.dat", cameras);
  }
  void TearDown() override {
    // Null when the test never made a window or has already destroyed it itself.
    if (fenetre_ != nullptr) plat::DestroyForm(fenetre_);
    SessionTest::TearDown();
  }
  // The recorder of another machine unless an address is given (127.0.0.1: this machine's).
  void Enregistreur(bool anonyme, bool interdireNonHeberges = false,
                    const char* adresse = sites_test::kEnregistreurDistant) {
    Bytes b = EnregistreurOctets(adresse);
    b.I32(2747, recorder_.Port()).I32(79, 4).U8(2832, anonyme).U8(3093, interdireNonHeberges);
    // Writes the camera numbers 101 to 104 at offsets 83, 87, 91 and 95, matching the camera file
    // written in SetUp.
    for (int i = 0; i < 4; ++i) b.U32(83 + 4 * i, static_cast<std::uint32_t>(101 + i));
    inst_.WriteFile("DONNEES/enregistreurs_v1.dat", b.str());
    // The settings already held in memory are read again from the new file; without this the
    // window would start on the former ones.
    LitCopiesEnregistreur();
  }
  // The window made and its first connection run to its end.
  void Demarre() {
    // The window takes modules_ as it stands now, so SetUpPremiere has to be called before
    // Demarre.
    fenetre_ = plat::NewForm<TLecteurPrincipale>(nullptr, InstalleFonctionsFenetre, modules_,
                                                 ProprietairesDuProcessus());
    fenetre_->ApresFermeture = [this] { ferme_ = true; };
    // Qt treats the window as shown, with its events and visibility, but puts nothing on the
    // screen.
    fenetre_->setAttribute(Qt::WA_DontShowOnScreen);
    fenetre_->show();
    // Started once the first connection and what it asked meanwhile have run.
    ASSERT_TRUE(Attend(
        [this] {
          // All three are needed: the start timer has stopped, the first connection has returned,
          // and no window sequence is still busy. Without SetUpPremiere the flag stays false and
          // the wait runs out.
          return !Composant<QTimer>(*fenetre_, "TimerInit")->isActive() && premiere_ &&
                 plat::TSequences::Fenetre().PeutAgir();
        },
        10000));
  }
  std::vector<std::string> Cameras() {
    std::vector<std::string> n;
    for (int i = 0; i < ModeleSites.NbCamerasSites; ++i)
      n.push_back(ModeleSites.CamerasSites[i].Nom);
    return n;
  }
  void SetUpPremiere() {
    // Notes the end of the first connection.
    auto premiere = modules_.PremiereConnexion;
    // The former function is copied into the new one before being replaced, so the wrapper does
    // not call itself. The flag is raised only after it returns, which includes the time spent in
    // modal dialogs.
    modules_.PremiereConnexion = [this, premiere] {
      premiere();
      premiere_ = true;
    };
  }

  // Owned by the fixture: TearDown destroys it, and a test that destroys it earlier must set it
  // back to null.
  TLecteurPrincipale* fenetre_ = nullptr;
  // Raised by the window's ApresFermeture callback, so it tells a real close from a refused one.
  bool ferme_ = false;
  bool premiere_ = false;
};

// The fourth field of a user record marks an automatic logon. Bob lacks it, alice and carol have
// it, and alice is taken because she comes before carol.
TEST_F(SessionWindowTest, AutomaticLogonNeedsNoDialogAndTheModelFollowsTheRights) {
  Enregistreur(false);
  Utilisateurs({{"bob", "pw", true},
                {"alice", "a", false, true, {102, 104}},
                {"carol", "c", true, true, {101}}});
  // Alice's saved screen: layout 1 (nine tiles).
  inst_.WriteFile("DONNEES/alice.ini", "1\r\n1\r\n0\r\n0\r\n0\r\n10\r\n3\r\n3\r\n1\r\n");
  SetUpPremiere();
  Demarre();
  EXPECT_TRUE(boxes_.Shown().empty());
  EXPECT_STREQ(ModeleSites.UtilisateurCourant.Login, "alice");  // the first in file order
  EXPECT_EQ(Etat.UtilisateurConnecte, 1);
  EXPECT_EQ(ModeleSites.ConnexionAnonyme, 0);
  EXPECT_EQ(Composant<QLabel>(*fenetre_, "LabelUser")->text(), QStringLiteral("alice"));
  EXPECT_EQ(Composant<TQSBouton>(*fenetre_, "BoutonLogon")->Caption(), "Logoff");
  // The layout comes from alice's saved screen, which shows that her settings were loaded with the
  // logon.
  EXPECT_EQ(Tuiles.CodeMosaique, 1);
  // Alice's record lists 102 and 104, so two of the four cameras are left in the model.
  EXPECT_EQ(Cameras(), (std::vector<std::string>{"CAM2", "CAM4"}));
  EXPECT_TRUE(NoticeRecue("INFO_KP9;CNX;alice;"));
  EXPECT_EQ(Historique(), "");
  // Alice may not stop the viewer.
  boxes_.Answer(dlg::IDOK);
  // Alice's third field is false, so the close is refused with one box, and the stop question is
  // not asked.
  fenetre_->Close();
  EXPECT_FALSE(ferme_);
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].text, "Op\xE9ration non autoris\xE9 pour cet utilisateur");
}

TEST_F(SessionWindowTest, AnonymousSessionAnnouncesTheWindowAndStopsAfterTheQuestion) {
  Enregistreur(true);
  inst_.WriteFile("DONNEES/all_visu.ini", "1\r\n1\r\n0\r\n0\r\n0\r\n10\r\n3\r\n3\r\n2\r\n:103\r\n");
  std::uint32_t annonce = 0;
  FenetreMessages autre("Autre programme");
  // Listens as another program would. It is registered before the window starts, otherwise the
  // announcement could be missed.
  autre.Table().Ajoute(IdsMessages.OrvaleKp9WM_MY_HWND, [&](std::uint32_t w, std::int32_t) {
    annonce = w;
    return true;
  });
  SetUpPremiere();
  Demarre();
  EXPECT_EQ(ModeleSites.ConnexionAnonyme, 1);
  EXPECT_TRUE(Composant<TQSBouton>(*fenetre_, "BoutonLogon")->isHidden());
  EXPECT_EQ(Cameras().size(), 4u);
  // The camera tree names them.
  const auto noeuds =
      Composant<QTreeWidget>(*fenetre_, "Tree")
          ->findItems(QStringLiteral("CAM"),
                      Qt::MatchStartsWith | Qt::MatchCaseSensitive | Qt::MatchRecursive);
  EXPECT_EQ(noeuds.size(), 4);
  // The saved screen: four tiles, the first showing camera 103.
  EXPECT_EQ(Tuiles.CodeMosaique, 2);
  // The :103 in the saved screen is a camera number, and number 103 was written under the name
  // CAM3.
  EXPECT_STREQ(JeuVoies[0].NomCamera, "CAM3");
  ASSERT_NE(fenetre_->MessagesPrincipale, nullptr);
  ASSERT_TRUE(Attend([&] { return annonce != 0; }, 5000));
  EXPECT_EQ(annonce, static_cast<std::uint32_t>(fenetre_->MessagesPrincipale->Handle()));
  // The same close is tried with both answers: No keeps the window, Yes closes it, and the
  // question is counted twice.
  boxes_.Answer(dlg::IDNO);
  fenetre_->Close();
  EXPECT_FALSE(ferme_);
  boxes_.Answer(dlg::IDYES);
  fenetre_->Close();
  EXPECT_TRUE(ferme_);
  EXPECT_EQ(NbBoites(boxes_, kQuestionArret), 2u);
  EXPECT_NE(Historique().find("\tDemande d'arr\xEAt d'application\tV\t\t"), std::string::npos);
}

TEST_F(SessionWindowTest, LogonButtonLogsInAndOff) {
  Enregistreur(false);
  // The fourth field is false, so there is no automatic logon and the start opens the login
  // dialog.
  Utilisateurs({{"alice", "Secret", true, false, {101, 102, 103, 104}}});
  // The login at start is cancelled: nobody is logged in.
  PiloteDialogue([](TDIdentification& d) { d.BoutonAnnulerClick(d.BoutonAnnuler); });
  SetUpPremiere();
  Demarre();
  EXPECT_EQ(Etat.UtilisateurConnecte, 0);
  EXPECT_EQ(ModeleSites.ConnexionAnonyme, 0);
  EXPECT_EQ(Composant<TQSBouton>(*fenetre_, "BoutonLogon")->Caption(), "Logon");
  EXPECT_FALSE(Composant<TQSBouton>(*fenetre_, "BoutonLogon")->isHidden());
  EXPECT_TRUE(Cameras().empty());
  boxes_.Answer(dlg::IDOK);
  // With nobody logged in and no anonymous session, the close is refused with a request to log in.
  fenetre_->Close();
  EXPECT_FALSE(ferme_);
  EXPECT_EQ(boxes_.Shown().back().text, "Op\xE9ration non autoris\xE9 : identifiez-vous.");

  // Logon with the right password.
  PiloteDialogue([](TDIdentification& d) {
    d.ListeNom->setEditText(QStringLiteral("alice"));
    d.Mdp->setText(QStringLiteral("Secret"));
    d.BoutonOKClick(d.BoutonOK);
  });
  // Does not return until the dialog closes, which the action armed just above brings about by
  // pressing OK.
  fenetre_->BoutonLogonClick(Composant<TQSBouton>(*fenetre_, "BoutonLogon"));
  EXPECT_EQ(Etat.UtilisateurConnecte, 1);
  EXPECT_EQ(Composant<TQSBouton>(*fenetre_, "BoutonLogon")->Caption(), "Logoff");
  EXPECT_EQ(Composant<QLabel>(*fenetre_, "LabelUser")->text(), QStringLiteral("alice"));
  EXPECT_EQ(Cameras().size(), 4u);
  EXPECT_TRUE(NoticeRecue("INFO_KP9;CNX;alice;"));

  // Logoff: one notice, no history line, the user's settings saved, four empty tiles.
  fenetre_->BoutonLogonClick(Composant<TQSBouton>(*fenetre_, "BoutonLogon"));
  EXPECT_TRUE(NoticeRecue("INFO_KP9;DCNX;alice;"));
  EXPECT_EQ(Etat.UtilisateurConnecte, 0);
  EXPECT_EQ(Composant<TQSBouton>(*fenetre_, "BoutonLogon")->Caption(), "Logon");
  EXPECT_EQ(Tuiles.CodeMosaique, 2);
  EXPECT_TRUE(inst_.Exists("DONNEES/alice.ini"));
  EXPECT_EQ(Historique().find("Identification"), std::string::npos);

  // A cancelled logon brings the previous record back and logs nobody in.
  PiloteDialogue([](TDIdentification& d) { d.BoutonAnnulerClick(d.BoutonAnnuler); });
  fenetre_->BoutonLogonClick(Composant<TQSBouton>(*fenetre_, "BoutonLogon"));
  EXPECT_EQ(Etat.UtilisateurConnecte, 0);
  // Still the connection and disconnection notices of alice; the cancelled logon sent nothing.
  EXPECT_EQ(Notices().size(), 2u);
}

TEST_F(SessionWindowTest, LogoffWhileReadingLocallyWritesTheHistory) {
  Enregistreur(false, false, "127.0.0.1");  // the recorder of this machine
  Utilisateurs({{"alice", "a", true, true, {101}}});
  SetUpPremiere();
  Demarre();
  ASSERT_EQ(Modes.LectureLocale, 1);
  EXPECT_NE(Historique().find("\tLogon Automatique\tV\talice\t\t\tD\xE9"
                              "but\t"),
            std::string::npos);
  fenetre_->BoutonLogonClick(Composant<TQSBouton>(*fenetre_, "BoutonLogon"));
  // The start wrote "Logon Automatique", but the logoff line uses "Identification" with Fin,
  // whichever way the session was opened.
  EXPECT_NE(Historique().find("\tIdentification\tV\talice\t\t\tFin\t"), std::string::npos);
  EXPECT_TRUE(Notices().empty());
}

// There is no users file and the recorder refuses anonymous sessions, so nobody can connect; the
// viewer explains this and starts the settings program without arguments.
TEST_F(SessionWindowTest, RefusedAnonymousConnectionStartsTheSettingsProgram) {
  Enregistreur(false);
  FauxProgramme("Zorovidi");
  boxes_.Answer(dlg::IDOK);
  SetUpPremiere();
  Demarre();
  ASSERT_FALSE(boxes_.Shown().empty());
  EXPECT_EQ(boxes_.Shown()[0].text.rfind("La connexion anonyme n'est pas autoris\xE9"
                                         "e.\r\n",
                                         0),
            0u);
  EXPECT_EQ(ArgumentsDe("Zorovidi"), "");
  EXPECT_EQ(Session.ConnexionAnonymeRefusee, 1);
  EXPECT_EQ(ModeleSites.ConnexionAnonyme, 0);
  // Starting the settings program must not end the viewer: no process end was asked for and the
  // window is still open.
  EXPECT_EQ(viewer_app_test::CodeFin, -1);
  EXPECT_FALSE(ferme_);
}

TEST_F(SessionWindowTest, AMissingSettingsProgramIsReportedAndTheViewerGoesOn) {
  Enregistreur(false);  // no user, anonymous refused: the settings program is started
  // One answer for each box expected: the refused anonymous connection, the missing program at the
  // start, and the missing program after the settings button.
  for (int i = 0; i < 3; ++i) boxes_.Answer(dlg::IDOK);
  SetUpPremiere();
  Demarre();
  const std::string echec = "Programme introuvable :";
  EXPECT_EQ(boxes_.Shown().back().text.rfind(echec, 0), 0u) << boxes_.Shown().back().text;
  EXPECT_NE(boxes_.Shown().back().text.find("Zorovidi"), std::string::npos);
  EXPECT_EQ(boxes_.Shown().back().caption, kCaption);
  // The settings button the same way.
  Etat.EnregistreurViewer.AdmDistance = 1;
  fenetre_->BoutonZorovidiClick(Composant<TQSBouton>(*fenetre_, "BoutonZorovidi"));
  // Counts the failures since the start of the test: the first connection gave one, so the
  // button's own brings the total to 2.
  auto echecs = [&] {
    std::size_t n = 0;
    for (const auto& b : boxes_.Shown()) n += b.text.rfind(echec, 0) == 0 ? 1 : 0;
    return n;
  };
  ASSERT_TRUE(Attend([&] { return echecs() == 2; }));
  EXPECT_EQ(viewer_app_test::CodeFin, -1);
  EXPECT_FALSE(fenetre_->FinDemandee());
  // The launch state is back to 0 after the failure, with no close under way, so the viewer can
  // carry on.
  EXPECT_EQ(Etat.LancementReglageEnCours, 0);
  EXPECT_EQ(Etat.FermetureEnCours, 0);
}

// An unreadable table must not pass for an empty one: the recorder accepts anonymous sessions
// here, yet none is opened.
TEST_F(SessionWindowTest, AnUnreadableUsersFileOpensNoSession) {
  Enregistreur(true);  // anonymous connections would be accepted on an empty table
  ASSERT_EQ(::mkdir(inst_.Data("utilisateurs_v1.dat").c_str(), 0755), 0);
  boxes_.Answer(dlg::IDOK);
  SetUpPremiere();
  Demarre();
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  const std::string& texte = boxes_.Shown()[0].text;
  EXPECT_NE(texte.find("ne peut pas \xEAtre lu"), std::string::npos);
  EXPECT_NE(texte.find(inst_.Data("utilisateurs_v1.dat")), std::string::npos) << texte;
  EXPECT_EQ(ModeleSites.ConnexionAnonyme, 0);
  EXPECT_EQ(Etat.UtilisateurConnecte, 0);
  EXPECT_TRUE(ferme_);  // the viewer stops
  // The viewer closes by itself after the error box, without asking the user to confirm.
  EXPECT_EQ(NbBoites(boxes_, kQuestionArret), 0u);
}

TEST_F(SessionWindowTest, ForbiddenConnectionClosesAPlainRemoteViewerOnly) {
  for (const bool heberge : {false, true}) {
    Modes.ModeHeberge = heberge ? 1 : 0;
    // Only the plain viewer shows the box, so only that pass queues an answer.
    if (!heberge) boxes_.Answer(dlg::IDOK);
    Enregistreur(true, true);
    // Left at true from the first pass, premiere_ would let Demarre return before the second
    // window had connected.
    premiere_ = ferme_ = false;
    SetUpPremiere();
    Demarre();
    // The count runs over both passes: the plain one shows the box once, and the hosted one must
    // leave the total at 1.
    EXPECT_EQ(NbBoites(boxes_, "Ce type de connexion est interdit"), 1u) << heberge;
    EXPECT_EQ(ferme_, !heberge);
    plat::DestroyForm(fenetre_);
    // Keeps TearDown from destroying the window a second time.
    fenetre_ = nullptr;
  }
}

TEST_F(SessionWindowTest, FourTileButtonBindsTheCamerasAndNamesTheTiles) {
  Enregistreur(true);
  SetUpPremiere();
  Demarre();
  ASSERT_EQ(ModeleSites.ConnexionAnonyme, 1);
  auto* bouton = fenetre_->findChild<QPushButton*>(NomBoutonMosaique(2));
  ASSERT_NE(bouton, nullptr);
  // Automatic filling must be on, as it is what gives the cameras to the tiles when the layout
  // button is clicked.
  ASSERT_TRUE(Composant<QCheckBox>(*fenetre_, "FlagAutoRemplissage")->isChecked());
  bouton->click();
  // The tiles are bound after the click has returned, so the test waits for the title of the
  // fourth tile before checking all four.
  ASSERT_TRUE(Attend([] { return TitreTuile(3)->text() == QStringLiteral("CAM4"); }));
  for (int t = 0; t < 4; ++t) {
    // Tiles count from 0 and cameras from 1: tile 0 shows CAM1 and tile 3 shows CAM4.
    EXPECT_EQ(TitreTuile(t)->text().toStdString(), plat::text::Format("CAM%d", t + 1));
    EXPECT_EQ(JeuVoies[t].DirectActif, 1) << t;
    EXPECT_FALSE(TitreTuile(t)->isHidden());
  }
  EXPECT_EQ(ModeleSites.NbTuiles, 4);
}

}  // namespace
