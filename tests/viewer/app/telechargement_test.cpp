// Configuration download against the simulated recorder: the single, hosted and multi-site
// dialogs fill DONNEES with what the recorder served, and a download that fails leaves the
// old copy whole.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>
#include <filesystem>
#include <map>
#include <memory>
#include "suite/controls/qs_bouton.h"

#include "app_fixture.h"
#include "platform/forms/form.h"
#include "recorder_config.h"
#include "recorder_peer.h"
#include "suite/passwords.h"
#include "suite/records/user.h"
#include "viewer/app/fenetre/telechargement.h"
#include "viewer/core/site_construction.h"
#include "viewer/core/site_model.h"
#include "viewer/playback/query_client.h"

namespace {

namespace dlg = plat::dialogs;
namespace fs = std::filesystem;
using testing_support::Bytes;
using viewer_app_test::EnregistreurOctets;

// A camera record is 15928 bytes here, with the number at offset 4, the label at 8 and a flag byte
// at 39. Files are records laid end to end, so two cameras make 31856 bytes, the total quoted in
// the "cut short" message of the failure test.
std::string Camera(int id, const std::string& libelle) {
  return Bytes(15928).I32(4, id).Text(8, libelle).U8(39, 1).str();
}

// Each list is a count followed directly by its entries: the count at 291 is 4 bytes, so the first
// entry starts at 295 with its name 16 bytes in, and the count at 2111 puts the other first entry
// at 2115 with its name 14 bytes in. Both counts stay 1 even when the name passed is empty.
std::string Plan(const std::string& image, const std::string& bouton, const std::string& icone) {
  return Bytes(5871)
      .U32(0, 1)
      .Text(4, "Rez")
      .Text(35, image)
      .I32(291, 1)
      .Text(295 + 16, icone)
      .I32(2111, 1)
      .Text(2115 + 14, bouton)
      .str();
}

// The file name is written whatever the flag at 2026 says, so a test can have an alarm that names
// a file while its flag is off.
std::string Alarme(bool consigne, const std::string& fichier) {
  return Bytes(7331).U8(2026, consigne ? 1 : 0).Text(2028, fichier).str();
}

// Builds a user record as the recorder stores it, with the password scrambled by
// ChiffreMotDePasse. The same arguments are used to serve a record and to state the expected file,
// so both sides hold the same bytes.
std::string Utilisateur(const std::string& login, const std::string& motDePasse, int droit) {
  char clair[21] = {};
  // At most 20 characters are copied into a zeroed buffer of 21, so the last byte stays zero and a
  // longer password is cut, not left unterminated.
  std::strncpy(clair, motDePasse.c_str(), 20);
  char chiffre[21];
  ChiffreMotDePasse(clair, chiffre);
  Bytes b(7873);
  b.Text(8, login);
  // The scrambled password is copied as 21 raw bytes, to offsets 39 to 59, not written as text.
  for (int i = 0; i < 21; ++i) b.U8(39 + i, static_cast<std::uint8_t>(chiffre[i]));
  b.U8(7000, static_cast<std::uint8_t>(droit));
  return b.str();
}

// Every file of the installation but the logs and the file client's temporary file.
std::map<std::string, std::string> Contenu(const std::string& dossier) {
  // Keys are paths relative to the installation and values are whole file contents, so comparing
  // two maps shows a file added, removed or altered. Empty folders do not appear in it.
  std::map<std::string, std::string> fichiers;
  for (const auto& e : fs::recursive_directory_iterator(dossier)) {
    if (!e.is_regular_file()) continue;
    const std::string rel = fs::relative(e.path(), dossier).string();
    // The ".log" test looks anywhere in the relative path, dot included, so "DONNEES/logo.bmp" is
    // still kept. The "magneto_" test matches only at the start of the path, that is, directly in
    // the installation folder.
    if (rel.find(".log") != std::string::npos || rel.find("magneto_") == 0) continue;
    fichiers[rel] = testing_support::ReadAll(e.path().string());
  }
  return fichiers;
}

// Fixture with one simulated recorder and the dialogs opened on it. A test prepares the recorder
// and the globals first, then calls Dialogue, because the form takes its address and port from
// ModeleSites and Modes while it is being created.
class DownloadTest : public viewer_app_test::ViewerAppTest {
 protected:
  void SetUp() override {
    ViewerAppTest::SetUp();
    // The current folder belongs to the whole process, so it is remembered before being changed
    // and put back in TearDown.
    dossier_ = fs::current_path().string();
    fs::current_path(inst_.Dir());  // the file client's temporary file lies in the current folder
    DelaisViewer.DelaisTelechargement.AttenteFin = 0;
    NouvelEnregistreur();
  }
  void TearDown() override {
    // The folder is restored first, so that neither the base teardown nor the next test runs with
    // the installation as current folder.
    fs::current_path(dossier_);
    ViewerAppTest::TearDown();
  }
  // Replaces the recorder with one that has no files, faults or logged requests from before, and
  // points the globals at its new port. A dialog created earlier still shows the old port, so call
  // this before Dialogue.
  void NouvelEnregistreur() {
    // The configuration was built on the current peer, so it goes before that peer is replaced.
    config_.reset();
    peer_ = std::make_unique<peers::RecorderPeer>();
    config_ = std::make_unique<peers::RecorderConfig>(*peer_);
    CopieTexte(ModeleSites.AdresseEnregistreur, "127.0.0.1");
    Modes.PortVideo = peer_->Port();
  }
  // A recorder serving a full configuration.
  void ConfigurationComplete() {
    config_->SetDataFile("enregistreurs_v1.dat", EnregistreurOctets("192.0.2.7").str());
    // The fourth line names the logo file, which is served just below.
    config_->SetDataFile("redirorurazur.lck", "1\r\n2\r\nSite\r\nlogo.bmp\r\n5\r\n");
    config_->SetDataFile("logo.bmp", "LOGO");
    // The second label would climb out of DONNEES if it were used as a file name.
    config_->SetDataFile("cameras_v1.dat", Camera(1, "Hall") + Camera(2, "../evasion"));
    config_->SetDataFile("monitorings_v1.dat", "MON");
    config_->SetDataFile("utilisateurs_v1.dat", Utilisateur("paul", "pw", 1));
    config_->SetFile(".\\leo.txt", "LEO");
    config_->SetDataFile("alarmes_v1.dat", Alarme(true, "evac.txt") + Alarme(false, "non.txt"));
    config_->SetFile(".\\DONNEES\\CONSIGNES\\evac.txt", "Sortez");
    // The plan names three pictures, served below: its image from PLANS, its button and its icon
    // both from BOUTONS.
    config_->SetDataFile("plans_v1.dat", Plan("rdc.bmp", "fleche.bmp", "cam.bmp"));
    // A camera's picture is named after its label, so "Hall" gives Hall.bmp.
    config_->SetDataFile("Hall.bmp", "HALL");
    config_->SetFile(".\\DONNEES\\PLANS\\rdc.bmp", "RDC");
    config_->SetFile(".\\DONNEES\\BOUTONS\\fleche.bmp", "FLECHE");
    config_->SetFile(".\\DONNEES\\BOUTONS\\cam.bmp", "ICONE");
  }
  // An earlier download whose contents all differ from what ConfigurationComplete serves. It
  // includes leo.txt, which lies beside DONNEES, and feries_v1.dat, which the recorder does not
  // have.
  void AncienneCopie() {
    inst_.WriteFile("DONNEES/enregistreurs_v1.dat", EnregistreurOctets("10.1.1.1").str());
    inst_.WriteFile("DONNEES/cameras_v1.dat", Camera(9, "Ancienne"));
    inst_.WriteFile("DONNEES/feries_v1.dat", "ANCIENS FERIES");
    inst_.WriteFile("DONNEES/plans_v1.dat", "ANCIENS PLANS");
    inst_.WriteFile("DONNEES/PLANS/rdc.bmp", "ANCIEN RDC");
    inst_.WriteFile("leo.txt", "ANCIEN LEO");
  }
  TDTelechargement* Dialogue() {
    // The typed recorder name is taken as its address.
    auto* d = plat::NewForm<TDTelechargement>(
        nullptr, ModeleSites, DelaisViewer,
        [](const std::string& h) -> std::optional<std::string> { return h; });
    // The fixture owns the form and releases it through DestroyForm; callers only borrow the
    // pointer. Forms from earlier passes of a loop stay alive until the fixture is destroyed.
    dialogues_.emplace_back(d, [](TDTelechargement* f) { plat::DestroyForm(f); });
    return d;
  }
  std::vector<std::string> Textes() const {
    std::vector<std::string> t;
    for (const auto& b : boxes_.Shown()) t.push_back(b.text);
    return t;
  }

  std::string dossier_;
  std::unique_ptr<peers::RecorderPeer> peer_;
  // Declared after peer_, so it is destroyed before the peer it was built on.
  std::unique_ptr<peers::RecorderConfig> config_;
  std::vector<std::unique_ptr<TDTelechargement, void (*)(TDTelechargement*)>> dialogues_;
};

TEST_F(DownloadTest, SingleRecorderFillsDonneesWithWhatTheRecorderServed) {
  AncienneCopie();
  ConfigurationComplete();
  // The dialog offers the default port; the typed one is used for the transfer.
  Modes.PortVideo = 0;
  TDTelechargement* d = Dialogue();
  EXPECT_EQ(d->AdresseIP->text(), "127.0.0.1");
  EXPECT_EQ(d->Port->text(), "6000");
  d->Port->setText(QString::number(peer_->Port()));
  // The click handler is called directly and the whole transfer is over when it returns, so the
  // results can be checked at once.
  d->QSBouton1Click(d->QSBouton1);

  EXPECT_TRUE(boxes_.Shown().empty()) << (Textes().empty() ? "" : Textes()[0]);
  EXPECT_EQ(d->ModalResult(), plat::mrOk);
  EXPECT_EQ(Modes.PortVideo, 0);  // the previous port is back
  // The record names the recorder as typed, and the recorder as alarm server.
  Bytes attendu = EnregistreurOctets("192.0.2.7");
  // Both 40-byte address fields, 8 to 47 and 2755 to 2794, are expected to be cleared before the
  // new address is written, with nothing of the old one left behind it. The rest of the record
  // must be as served.
  attendu.Fill(8, 40, '\0').Text(8, "127.0.0.1").Fill(2755, 40, '\0').Text(2755, "127.0.0.1");
  EXPECT_EQ(inst_.ReadFile("DONNEES/enregistreurs_v1.dat"), attendu.str());
  // Contents are compared byte for byte, so a file left from the old copy, such as cameras_v1.dat
  // or PLANS/rdc.bmp, would show up as well as a missing one.
  const std::map<std::string, std::string> servis = {
      {"DONNEES/redirorurazur.lck", "1\r\n2\r\nSite\r\nlogo.bmp\r\n5\r\n"},
      {"DONNEES/logo.bmp", "LOGO"},
      {"DONNEES/cameras_v1.dat", Camera(1, "Hall") + Camera(2, "../evasion")},
      {"DONNEES/monitorings_v1.dat", "MON"},
      {"DONNEES/utilisateurs_v1.dat", Utilisateur("paul", "pw", 1)},
      {"leo.txt", "LEO"},
      {"DONNEES/alarmes_v1.dat", Alarme(true, "evac.txt") + Alarme(false, "non.txt")},
      {"DONNEES/CONSIGNES/evac.txt", "Sortez"},
      {"DONNEES/plans_v1.dat", Plan("rdc.bmp", "fleche.bmp", "cam.bmp")},
      {"DONNEES/Hall.bmp", "HALL"},
      {"DONNEES/PLANS/rdc.bmp", "RDC"},
      {"DONNEES/BOUTONS/fleche.bmp", "FLECHE"},
      {"DONNEES/BOUTONS/cam.bmp", "ICONE"},
  };
  for (const auto& [fichier, octets] : servis) {
    EXPECT_EQ(inst_.ReadFile(fichier), octets) << fichier;
  }
  // Files the recorder does not have are gone; nothing else was asked for them.
  EXPECT_FALSE(inst_.Exists("DONNEES/feries_v1.dat"));
  // The second alarm names this file, but its flag is 0.
  EXPECT_FALSE(inst_.Exists("DONNEES/CONSIGNES/non.txt"));
  // A label that is no plain file name is never fetched nor written.
  for (const std::string& r : peer_->Requests()) {
    EXPECT_EQ(r.find("evasion"), std::string::npos) << r;
  }
  // From DONNEES, the label "../evasion" with ".bmp" added would land here, directly in the
  // installation folder.
  EXPECT_FALSE(fs::exists(inst_.Path("evasion.bmp")));
  EXPECT_FALSE(fs::exists(DossierDepotTelechargement()));
}

TEST_F(DownloadTest, SlowLinkWithoutPicturesAndLocalNetworkAlwaysWithThem) {
  struct Cas {
    bool adsl, recup, images;
  };
  // On the local network the picture is expected even with the box unticked; on ADSL the box
  // decides. Hall.bmp is deleted in each pass because the passes share one installation: otherwise
  // the file from the first would make the second, which expects none, fail.
  for (const Cas c : {Cas{false, false, true}, Cas{true, false, false}, Cas{true, true, true}}) {
    NouvelEnregistreur();
    ConfigurationComplete();
    ::unlink(inst_.Data("Hall.bmp").c_str());
    TDTelechargement* d = Dialogue();
    (c.adsl ? d->FlagAdsl : d->FlagLocal)->setChecked(true);
    d->FlagRecupImages->setChecked(c.recup);
    d->QSBouton1Click(d->QSBouton1);
    EXPECT_EQ(Etat.ModeADSL, c.adsl ? 1 : 0);
    EXPECT_EQ(inst_.Exists("DONNEES/Hall.bmp"), c.images) << c.adsl << c.recup;
  }
}

TEST_F(DownloadTest, FailedDownloadLeavesTheOldCopyWhole) {
  struct Cas {
    const char* nom;
    // Spoils one thing on a recorder that is otherwise complete, so each message can be traced to
    // a single cause.
    std::function<void(peers::RecorderPeer&, peers::RecorderConfig&)> prepare;
    std::string message;
  };
  const std::string rec = ".\\DONNEES\\enregistreurs_v1.dat";
  const std::string cam = ".\\DONNEES\\cameras_v1.dat";
  // Messages are compared as bytes, with accented letters in a single-byte code page: \xE9 is "é".
  // The figures follow from the camera record size: 15928 of 31856 is one record out of two, and
  // 1592800 is 100 records of 15928.
  const std::vector<Cas> cas = {
      {"recorder unreachable", [](auto& p, auto&) { p.SetRefuse(true); }, "Serveur injoignable"},
      {"record refused", [&](auto&, auto& c) { c.SetFault(rec, peers::ConfigFault::Refuse); },
       "Serveur injoignable (enregistreurs_v1.dat)"},
      // A recorder that answers, but wrongly, is not called unreachable: the message says
      // what was wrong.
      {"cameras cut short",
       [&](auto&, auto& c) { c.SetFault(cam, peers::ConfigFault::CloseEarly); },
       "R\xE9ponse incorrecte de l'enregistreur (cameras_v1.dat) : 15928 octets re\xE7us sur "
       "31856 annonc\xE9s"},
      {"garbage header", [&](auto&, auto& c) { c.SetFault(cam, peers::ConfigFault::Garbage); },
       "R\xE9ponse incorrecte de l'enregistreur (cameras_v1.dat) : en-t\xEAte de fichier sans "
       "longueur"},
      // No more than 100 camera records is ever asked for: nothing of the 100 MB is written.
      {"cameras oversized",
       [&](auto&, auto& c) { c.SetFault(cam, peers::ConfigFault::Oversized); },
       "R\xE9ponse incorrecte de l'enregistreur (cameras_v1.dat) : 100000000 octets "
       "annonc\xE9s, 1592800 au plus pour ce fichier"},
      {"record missing", [&](auto&, auto& c) { c.SetFault(rec, peers::ConfigFault::Missing); },
       "Ce type de connexion est interdit"},
      {"non-hosted clients forbidden",
       [](auto&, auto& c) {
         // Byte 3093 set to 1 makes the record itself refuse this kind of connection, which ends
         // in the same message as having no record at all.
         c.SetDataFile("enregistreurs_v1.dat", EnregistreurOctets("192.0.2.7").U8(3093, 1).str());
       },
       "Ce type de connexion est interdit"},
  };
  AncienneCopie();
  // Taken once, before the loop: every case must give back exactly this state, so the cases can
  // share one old copy.
  const auto avant = Contenu(inst_.Dir());
  for (const Cas& c : cas) {
    NouvelEnregistreur();
    ConfigurationComplete();
    // Must follow ConfigurationComplete, since one case replaces a file which that call sets.
    c.prepare(*peer_, *config_);
    // The answer is queued before the click because the box opens while the handler is running.
    boxes_.Answer(dlg::IDOK);
    TDTelechargement* d = Dialogue();
    d->QSBouton1Click(d->QSBouton1);
    // A fatal check, because back() on an empty list would be undefined behaviour.
    ASSERT_FALSE(boxes_.Shown().empty()) << c.nom;
    EXPECT_EQ(boxes_.Shown().back().text, c.message) << c.nom;
    EXPECT_EQ(boxes_.Shown().back().caption, "Enregistreur Vid\xE9o");
    EXPECT_EQ(d->ModalResult(), 0) << c.nom << ": the dialog stays open for another try";
    // Contenu leaves out files starting with "magneto_", which is why the temporary file gets its
    // own check below.
    EXPECT_EQ(Contenu(inst_.Dir()), avant) << c.nom;
    EXPECT_FALSE(fs::exists(DossierDepotTelechargement())) << c.nom;
    // Nothing is left of the transfer in the current folder.
    EXPECT_FALSE(inst_.Exists("magneto_video_0.tmp")) << c.nom;
  }
  // After a failure "OK" starts again and can succeed.
  NouvelEnregistreur();
  ConfigurationComplete();
  TDTelechargement* d = Dialogue();
  d->QSBouton1Click(d->QSBouton1);
  EXPECT_EQ(d->ModalResult(), plat::mrOk);
  EXPECT_EQ(inst_.ReadFile("DONNEES/monitorings_v1.dat"), "MON");
}

TEST_F(DownloadTest, CancelSetsTheFlagAndEscapeClosesWithoutIt) {
  TDTelechargement* d = Dialogue();
  d->QSBouton2Click(d->QSBouton2);
  EXPECT_EQ(Etat.TelechargementAnnule, 1);
  EXPECT_TRUE(peer_->Requests().empty());
  // Cleared so that the second half sees only what Escape does.
  Etat.TelechargementAnnule = 0;
  TDTelechargement* e = Dialogue();
  e->Show();
  QKeyEvent echap(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  // The key goes to the address field, not to the form, and the form still has to close.
  QApplication::sendEvent(e->AdresseIP, &echap);
  EXPECT_FALSE(e->isVisible());
  EXPECT_EQ(Etat.TelechargementAnnule, 0);
  EXPECT_TRUE(peer_->Requests().empty());
}

// Fixture for hosted mode, where the recorder checks a login and password before giving out the
// cameras. Call Connexion before the download, as the credentials are read from
// ModeleSites.UtilisateurCourant.
class HostedDownloadTest : public DownloadTest {
 protected:
  void SetUp() override {
    DownloadTest::SetUp();
    Modes.ModeHeberge = 1;
    ConfigurationComplete();
    // "paul" shares marie's password and "marie" appears twice with different ones, so login alone
    // or password alone would pick a wrong record. Only the third matches on both, and its right,
    // 3, identifies it.
    config_->SetDataFile("utilisateurs_v1.dat", Utilisateur("paul", "secret", 1) +
                                                    Utilisateur("marie", "autre", 2) +
                                                    Utilisateur("marie", "secret", 3));
    config_->SetHostedUser("marie", "secret");
  }
  // What the login dialog leaves: the login and the password as typed.
  void Connexion(const std::string& login, const std::string& motDePasse) {
    // The whole record is cleared, including the right at offset 7000, so a value found there
    // after the download can only have come from the download.
    std::memset(&ModeleSites.UtilisateurCourant, 0, sizeof ModeleSites.UtilisateurCourant);
    CopieTexte(ModeleSites.UtilisateurCourant.Login, login);
    std::strncpy(ModeleSites.UtilisateurCourant.MotDePasse, motDePasse.c_str(), 20);
  }
};

TEST_F(HostedDownloadTest, RightPasswordTakesTheCamerasAndTheUsersOwnRecord) {
  AncienneCopie();
  Connexion("marie", "secret");
  TDTelechargement* d = Dialogue();
  d->QSBouton1Click(d->QSBouton1);
  EXPECT_TRUE(boxes_.Shown().empty());
  EXPECT_EQ(d->ModalResult(), plat::mrOk);
  EXPECT_EQ(inst_.ReadFile("DONNEES/cameras_v1.dat"), Camera(1, "Hall") + Camera(2, "../evasion"));
  // The one record of the user whose password matches, scrambled as served.
  EXPECT_EQ(inst_.ReadFile("DONNEES/utilisateurs_v1.dat"), Utilisateur("marie", "secret", 3));
  EXPECT_STREQ(ModeleSites.UtilisateurCourant.Login, "marie");
  // Offset 7000 is where Utilisateur puts the right. Connexion left it at 0, so 3 shows that the
  // served record was loaded as the current user.
  EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(&ModeleSites.UtilisateurCourant)[7000], 3);
  // Only the record, the look with its logo, the cameras and the users are fetched, and the
  // cameras only through the hosted request with the typed credentials.
  std::vector<std::string> chemins;
  for (const std::string& r : peer_->Requests()) {
    // rfind with position 0 is a prefix test. Requests of other kinds are passed over.
    if (r.rfind("MAGNETO;FIC_INFO;", 0) == 0) chemins.push_back(peers::ConfigRequestPath(r));
    if (r.rfind("MAGNETO;CAM_HEB;", 0) == 0) {
      EXPECT_EQ(r, "MAGNETO;CAM_HEB;.\\DONNEES\\cameras_v1.dat;marie;secret;");
    }
  }
  // The order counts as well as the contents, and nothing may be added: no plans, alarms or
  // pictures are asked for in this mode.
  EXPECT_EQ(chemins, (std::vector<std::string>{".\\DONNEES\\enregistreurs_v1.dat",
                                               ".\\DONNEES\\redirorurazur.lck",
                                               ".\\DONNEES\\logo.bmp", ".\\DONNEES\\cameras_v1.dat",
                                               ".\\DONNEES\\utilisateurs_v1.dat"}));
  // The recorder does not have this file, yet the old one stays, because hosted mode does not ask
  // for it. The full download removes it.
  EXPECT_EQ(inst_.ReadFile("DONNEES/feries_v1.dat"), "ANCIENS FERIES");
}

TEST_F(HostedDownloadTest, WrongPasswordIsRefusedByTheRecorderAndChangesNothing) {
  AncienneCopie();
  const auto avant = Contenu(inst_.Dir());
  Connexion("marie", "mauvais");
  boxes_.Answer(dlg::IDOK);
  TDTelechargement* d = Dialogue();
  d->QSBouton1Click(d->QSBouton1);
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  // The password travels with the camera request, so the refusal appears at that file and is
  // reported as an unreachable server.
  EXPECT_EQ(boxes_.Shown()[0].text, "Serveur injoignable (cameras_v1.dat)");
  EXPECT_EQ(d->ModalResult(), 0);
  EXPECT_EQ(Contenu(inst_.Dir()), avant);
}

TEST_F(HostedDownloadTest, AcceptedLoginWithoutItsRecordLeavesAnEmptyUsersFile) {
  // The recorder still accepts marie, but its users file holds only paul, with the same password.
  // His record must not be taken in her place.
  config_->SetDataFile("utilisateurs_v1.dat", Utilisateur("paul", "secret", 1));
  Connexion("marie", "secret");
  TDTelechargement* d = Dialogue();
  d->QSBouton1Click(d->QSBouton1);
  EXPECT_TRUE(boxes_.Shown().empty());
  EXPECT_TRUE(inst_.Exists("DONNEES/utilisateurs_v1.dat"));
  EXPECT_EQ(inst_.ReadFile("DONNEES/utilisateurs_v1.dat"), "");
}

class MultiDownloadTest : public DownloadTest {
 protected:
  // Two sites served, a third whose recorder is gone.
  void TroisSites() {
    for (auto* p : {&nord_, &sud_}) {
      *p = std::make_unique<peers::RecorderPeer>();
    }
    configNord_ = std::make_unique<peers::RecorderConfig>(*nord_);
    configSud_ = std::make_unique<peers::RecorderConfig>(*sud_);
    configNord_->SetDataFile("cameras_v1.dat", Camera(1, "Nord1"));
    configNord_->SetDataFile("enregistreurs_v1.dat", EnregistreurOctets("10.0.0.1").str());
    // The fourth line is empty, so this site names no logo.
    configNord_->SetDataFile("redirorurazur.lck", "1\r\n2\r\nNord\r\n\r\n5\r\n");
    configNord_->SetDataFile("plans_v1.dat", Plan("carte.bmp", "", ""));
    configNord_->SetFile(".\\DONNEES\\PLANS\\carte.bmp", "CARTE NORD");
    configSud_->SetDataFile("cameras_v1.dat", Camera(2, "Sud1"));
    configSud_->SetDataFile("enregistreurs_v1.dat", EnregistreurOctets("10.0.0.2").str());
    {
      // A recorder is started only to obtain a port and is destroyed at the closing brace, leaving
      // nothing listening there. The two others are already running, so their ports cannot be the
      // one it gets.
      peers::RecorderPeer parti;
      portParti_ = parti.Port();
    }
    ModeleSites.NbSites = 3;
    const std::pair<const char*, int> sites[] = {
        {"Nord", nord_->Port()}, {"Est", portParti_}, {"Sud", sud_->Port()}};
    for (int i = 0; i < 3; ++i) {
      CopieTexte(ModeleSites.NomsSites[i], sites[i].first);
      CopieTexte(ModeleSites.AdressesSites[i], "127.0.0.1");
      ModeleSites.PortsSites[i] = sites[i].second;
    }
    // An old copy for the site that cannot be reached, to show whether skipping it leaves its
    // files alone.
    inst_.WriteFile("DONNEES/Est/cameras_v1.dat", "ANCIEN EST");
    inst_.WriteFile("DONNEES/sites.ini", "1\r\nVieux\r\n1.2.3.4\r\n6000\r\n");
  }
  // Hides the base version. Call TroisSites first, because the rows are filled from ModeleSites,
  // and call this once per test, because only the last form is remembered for TearDown.
  TDTelechargementMulti* Dialogue() {
    multi_ = plat::NewForm<TDTelechargementMulti>(nullptr, ModeleSites, DelaisViewer);
    return multi_;
  }
  void TearDown() override {
    if (multi_ != nullptr) plat::DestroyForm(multi_);
    DownloadTest::TearDown();
  }
  std::unique_ptr<peers::RecorderPeer> nord_, sud_;
  std::unique_ptr<peers::RecorderConfig> configNord_, configSud_;
  int portParti_ = 0;
  TDTelechargementMulti* multi_ = nullptr;
};

TEST_F(MultiDownloadTest, ASiteAnsweredYesIsSkippedAndAllRowsAreListed) {
  TroisSites();
  TDTelechargementMulti* d = Dialogue();
  ASSERT_EQ(d->Lignes.size(), 3u);
  EXPECT_EQ(d->Lignes[1].Nom->text(), "Est");
  EXPECT_EQ(d->Lignes[2].PortTcp->geometry(), QRect(481, 44, 81, 21));
  boxes_.Answer(dlg::IDYES);
  d->QSBouton1Click(d->QSBouton1);
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].text, "Serveur Est injoignable, voulez continuer sans celui-ci ?");
  EXPECT_EQ(d->ModalResult(), plat::mrOk);
  // The file holds the number of sites, then name, address and port for each, one per line. Est is
  // listed although it was skipped.
  EXPECT_EQ(inst_.ReadFile("DONNEES/sites.ini"),
            "3\r\nNord\r\n127.0.0.1\r\n" + std::to_string(nord_->Port()) +
                "\r\nEst\r\n127.0.0.1\r\n" + std::to_string(portParti_) +
                "\r\nSud\r\n127.0.0.1\r\n" + std::to_string(sud_->Port()) + "\r\n");
  EXPECT_EQ(inst_.ReadFile("DONNEES/Nord/cameras_v1.dat"), Camera(1, "Nord1"));
  EXPECT_EQ(inst_.ReadFile("DONNEES/Nord/enregistreurs_v1.dat"),
            EnregistreurOctets("10.0.0.1").str());
  EXPECT_EQ(inst_.ReadFile("DONNEES/Nord/PLANS/carte.bmp"), "CARTE NORD");
  // Of the two live recorders only Nord serves this file, and it is stored in DONNEES itself.
  EXPECT_EQ(inst_.ReadFile("DONNEES/redirorurazur.lck"), "1\r\n2\r\nNord\r\n\r\n5\r\n");
  EXPECT_EQ(inst_.ReadFile("DONNEES/Sud/cameras_v1.dat"), Camera(2, "Sud1"));
  EXPECT_EQ(inst_.ReadFile("DONNEES/Est/cameras_v1.dat"), "ANCIEN EST");
  EXPECT_EQ(ModeleSites.NbSites, 3);
}

TEST_F(MultiDownloadTest, ASiteAnsweredNoEndsWithNothingChanged) {
  TroisSites();
  const auto avant = Contenu(inst_.Dir());
  TDTelechargementMulti* d = Dialogue();
  // Changing the number takes effect at once on the rows and on NbSites. Nord and Est remain, so
  // the unreachable site is still among them.
  d->NbEnreg->setText("2");
  EXPECT_EQ(d->Lignes.size(), 2u);
  EXPECT_EQ(ModeleSites.NbSites, 2);
  boxes_.Answer(dlg::IDNO);
  d->QSBouton1Click(d->QSBouton1);
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(d->ModalResult(), plat::mrCancel);
  EXPECT_EQ(ModeleSites.NbSites, 2);
  auto apres = Contenu(inst_.Dir());
  // Nord answers and has files to give, but none of them may appear, and the old sites.ini must
  // still be there.
  EXPECT_EQ(apres, avant);
  // Answering No closes with mrCancel but does not set the flag that the Cancel button sets.
  EXPECT_EQ(Etat.TelechargementAnnule, 0);
}

TEST_F(MultiDownloadTest, AnEmptySiteNameDownloadsNothing) {
  TroisSites();
  TDTelechargementMulti* d = Dialogue();
  d->Lignes[2].Nom->clear();
  boxes_.Answer(dlg::IDOK);
  d->QSBouton1Click(d->QSBouton1);
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].text, "Tous les libell\xE9s doivent \xEAtre renseign\xE9s");
  // Nord's own row is complete, so an empty log shows that all names are checked before the first
  // transfer starts.
  EXPECT_TRUE(nord_->Requests().empty());
}

}  // namespace
