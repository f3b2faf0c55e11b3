// Camera discovery: the probes and the IP-change datagram against bytes written by hand, the
// reply parsers, the result list and its columns, the import defaults per camera kind, the
// dialog on the loopback (probes reaching peers of the test, replies listed once), the table
// import into the camera and recorder records, the hand-over to the camera page, the bulk
// HTTP set-up against an HTTP peer, the IP change and the web page.
//
// Every destination is pointed at peers of the test on 127.0.0.1, and every send and
// connection goes through a guard that refuses anything else and counts it.
#include "settings/pages/camera_discovery.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QNetworkDatagram>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/dialogs/messagebox.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/controls/qs_bouton.h"
#include "suite/deferred_actions.h"
#include "suite/folders.h"
#include "suite/records/camera.h"
#include "suite/records/channels.h"
#include "suite/records/record_file.h"
#include "suite/records/recorder.h"
#include "suite/records/user.h"
#include "suite/startup_load.h"
#include "settings/pages/camera_discovery_protocol.h"
#include "settings/pages/camera_page.h"
#include "settings/pages/ip_camera_dialog.h"
#include "settings/pages/pages.h"
#include "tests/peers/http_camera.h"
#include "tests/support/bytes.h"
#include "tests/support/installation.h"
#include "tests/support/scripted_boxes.h"
#include "tests/support/wait.h"

using plat::dialogs::IDNO;
using plat::dialogs::IDOK;
using plat::dialogs::IDYES;
using plat::text::CopyField;
using plat::text::FieldText;
using plat::text::FromQString;
using plat::text::ToQString;
using testing_support::GetI32;
using testing_support::GetText;
using testing_support::GetU8;
using testing_support::ScriptedBoxes;
using testing_support::TempInstallation;
using namespace recherche;

namespace {

// The explicit length keeps zero bytes inside the literal. Building a std::string from the bare
// pointer would stop at the first zero, which for the mDNS header is its very first byte.
std::string B(const char* octets, std::size_t n) {
  return std::string(octets, n);
}

// A mDNS answer of an Axis camera: the instance name and an SRV record on the given port.
std::string ReponseAxis(const std::string& instance, int port) {
  // The DNS header is twelve bytes. Byte 2 carries the response and authoritative flags, and bytes
  // 6 and 7 hold the answer count, here 1.
  std::string d(12, '\0');
  d[2] = '\x84';
  d[7] = 1;
  // A DNS label starts with one length octet, and plain labels end at 63 characters, so the
  // instance name has to stay within that.
  d += static_cast<char>(instance.size());
  d += instance;
  // The service name takes 24 bytes: 1+11 for _axis-video, 1+4 for _tcp, 1+5 for local, and the
  // closing zero. The count must follow any change to the text.
  d += B("\x0b_axis-video\x04_tcp\x05local\x00", 24);
  // Type 0x0021 is SRV and class 0x8001 is IN with the cache-flush bit. The lifetime is 0x78, or
  // 120 seconds, and the last four bytes are priority and weight, both 0. The port has to come
  // directly after them.
  d += B("\x00\x21\x80\x01\x00\x00\x00\x78\x00\x14\x00\x00\x00\x00", 14);
  // The port goes out in network order: 8080 is 0x1F90, so the bytes are 1F then 90.
  d += static_cast<char>((port >> 8) & 0xFF);
  d += static_cast<char>(port & 0xFF);
  // The literal is split after the length octet because a hex escape takes in all hex digits that
  // follow. Written in one piece, \x05a would be read as the single value 0x5A.
  d +=
      B("\x05"
        "axism\xc0\x1c",
        8);
  return d;
}

// A reply to the maker's probe: MAC at 14, model at 32, web port as text at 50.
std::string ReponsePcEdit(const std::string& modele, const char* port) {
  // Writing into a zero-filled buffer of fixed size keeps the offsets stable. The replacements
  // below put in as many bytes as they take out, so the length stays 80 and the zeros left over
  // end the texts.
  std::string d(80, '\0');
  d.replace(0, 6, "IPCAM\x01");
  const unsigned char mac[] = {0x00, 0x1a, 0x2b, 0xc3, 0xd4, 0xe5};
  for (int i = 0; i < 6; ++i) d[14 + i] = static_cast<char>(mac[i]);
  d.replace(32, modele.size(), modele);
  d.replace(50, std::strlen(port), port);
  return d;
}

// Builds a reply from its fields, which the caller ends with 0xFF. Short replies are padded to 40
// bytes, the smallest length the parser accepts, so a test on missing fields isn't refused for its
// length instead.
std::string ReponseSony(const std::string& champs) {
  std::string d = "\x02" + champs;
  if (d.size() < 40) d.resize(40, '\0');
  return d;
}

// The size is a parameter so that the tests can stand on both sides of the parser's minimum of 68
// bytes. It must be at least 54, since bytes 52 and 53 are written without a check.
std::string ReponseDynlan(int taille) {
  std::string d(static_cast<std::size_t>(taille), '\0');
  d.replace(4, 4, "TCAM");
  const unsigned char mac[] = {0x00, 0x0e, 0xae, 0x01, 0x02, 0xff};
  for (int i = 0; i < 6; ++i) d[24 + i] = static_cast<char>(mac[i]);
  d[52] = '\x90';  // 8080, little-endian
  d[53] = '\x1f';
  return d;
}

// A UDP peer on 127.0.0.1 that records what it receives.
struct Pair {
  QUdpSocket socket;
  std::vector<std::pair<std::string, quint16>> recus;  // bytes, sender's port
  // Port 0 lets the system pick a free port, which SetUp then reads through Port(). The handler
  // captures this, and it runs when events are processed, so recus stays empty until a test waits
  // with events.
  Pair() {
    EXPECT_TRUE(socket.bind(QHostAddress::LocalHost, 0));
    QObject::connect(&socket, &QUdpSocket::readyRead, [this] {
      // The loop drains the socket because one readyRead may stand for several datagrams.
      while (socket.hasPendingDatagrams()) {
        const QNetworkDatagram d = socket.receiveDatagram();
        recus.emplace_back(d.data().toStdString(), static_cast<quint16>(d.senderPort()));
      }
    });
  }
  int Port() const { return socket.localPort(); }
  // Answers the sender of the latest datagram, whose port is known only once a probe has come in.
  // Tests therefore wait for recus to fill first. The ASSERT leaves this method alone, not the
  // calling test.
  void Repond(const std::string& d) {
    ASSERT_FALSE(recus.empty());
    socket.writeDatagram(d.data(), static_cast<qint64>(d.size()), QHostAddress::LocalHost,
                         recus.back().second);
  }
};

// The position in this array matters: it is the model index expected from DefautsImport and found
// in the imported records. Inserting an entry shifts the numbers expected further down.
const char* const kCatalogue[] = {
    "TOV-K220DN;tovk220.drv",       // 0: H.264
    "AXIS M1011;axis.drv",          // 1: motion JPEG
    "TOV-SERV4 encodeur;serv.drv",  // 2
    "Calvora G1;calvora.drv",       // 3
    "Sony SNC CH110;sony.drv",      // 4
};

// Common ground of the dialog tests. The tables and EtatRecherche are globals, so SetUp fills them
// afresh and TearDown empties them; otherwise one test's cameras or settings would reach the next.
class Recherche : public ::testing::Test {
 protected:
  // The files are written before InitialiseRepertoires, and the network settings are in place
  // before a test opens the dialog, because opening it already sends probes.
  void SetUp() override {
    std::string catalogue;
    for (const char* l : kCatalogue) catalogue += std::string(l) + "\r\n";
    inst.WriteFile("DEVICES/modeles.lst", catalogue);
    // This driver lists H.264 and the next one motion JPEG alone. The import test expects
    // compression 2 for a camera that gets model 0, the entry using this file.
    inst.WriteFile("DEVICES/tovk220.drv", "#H264:RTSP\r\n#MJPEG:CGI\r\n");
    inst.WriteFile("DEVICES/axis.drv", "#MJPEG:CGI\r\n");
    inst.WriteFile("DEVICES/serv.drv", "#MJPEG:CGI\r\n#CHANNELS:4\r\n");
    ASSERT_TRUE(InitialiseRepertoires());

    // The tables outlive a test, and clearing the counters alone would leave old records behind
    // them. Several tests read channels and rights past the counts.
    std::memset(TableCameras.ParamCameras, 0, sizeof TableCameras.ParamCameras);
    std::memset(TableEnregistreurs.ParamEnregistreurs, 0,
                sizeof TableEnregistreurs.ParamEnregistreurs);
    TableCameras.NbCameras = 0;
    TableEnregistreurs.NbEnregistreurs = 1;
    TableEnregistreurs.ParamEnregistreurs[0].IdEnregistreur = 1;
    // A hundred channels leave room for the imports. One test lowers this to 2 to show that the
    // recorder's channel count limits how many cameras get in.
    TableEnregistreurs.ParamEnregistreurs[0].NbVoies = 100;
    TableEnregistreurs.ParamEnregistreurs[0].JoursStockDefaut = 30;
    // Imported cameras get their recording folder below this one, for instance c:\stockage\cam1
    // for the first.
    CopyField(TableEnregistreurs.ParamEnregistreurs[0].RepStockage, "c:\\stockage");
    std::memset(TableUtilisateurs.ParamUtilisateurs, 0, sizeof TableUtilisateurs.ParamUtilisateurs);
    TableUtilisateurs.NbUtilisateurs = 1;
    // With the administrator flag set, this user is expected to receive a right on the cameras an
    // import creates.
    TableUtilisateurs.ParamUtilisateurs[0].Administrer = 1;
    ConfigModifiee = false;

    // Starting from a default state drops what an earlier test left, the chosen camera and the
    // partner mode included.
    EtatRecherche = TEtatRecherche{};
    EtatRecherche.ReseauRecherche.AdresseLocale = "127.0.0.1";
    EtatRecherche.ReseauRecherche.GroupeMdns = "127.0.0.1";
    EtatRecherche.ReseauRecherche.BroadcastDefaut = "127.0.0.1";
    // The peers were bound when the fixture was constructed, so their ports are already known
    // here.
    EtatRecherche.ReseauRecherche.PortMdns = mdns.Port();
    EtatRecherche.ReseauRecherche.PortPcEdit = pcedit.Port();
    EtatRecherche.ReseauRecherche.PortSony = sony.Port();
    EtatRecherche.ReseauRecherche.PortDynlan = dynlan.Port();
    EtatRecherche.ReseauRecherche.PortParamIp = paramIp.Port();
    // A local port of 0 means any free port at bind time, so the dialog's sockets don't depend on
    // fixed ports being free on the machine.
    EtatRecherche.ReseauRecherche.PortLocalMdns = EtatRecherche.ReseauRecherche.PortLocalPcEdit =
        EtatRecherche.ReseauRecherche.PortLocalSony =
            EtatRecherche.ReseauRecherche.PortLocalDynlan =
                EtatRecherche.ReseauRecherche.PortLocalParamIp = 0;
    // The destination is noted before the decision, so refused sends appear in destinations too.
    // The lambda captures the fixture, which is why TearDown replaces EtatRecherche before the
    // fixture goes away.
    EtatRecherche.ReseauRecherche.Autorise = [this](const std::string& adresse, int port) {
      destinations.emplace_back(adresse, port);
      if (adresse == "127.0.0.1") return true;
      refus.push_back(adresse);
      return false;
    };
    // The delays are in milliseconds. They are cut down so that the tests don't sit through the
    // program's own pauses.
    EtatRecherche.DelaisRecherche.RelanceRecherche = 5;
    EtatRecherche.DelaisRecherche.EntreEnvoisIp = 0;
    EtatRecherche.DelaisRecherche.ConnexionHttp = 500;
    EtatRecherche.DelaisRecherche.AttenteInfo = 0;
    // Every simulated camera answers the information request: the wait for that reply only
    // ends early, so it is long enough for a busy machine holding the camera back.
    EtatRecherche.DelaisRecherche.DelaiInfo = testing_support::kLongWaitMs;
    EtatRecherche.DelaisRecherche.AvantReconnexion = 0;
    EtatRecherche.DelaisRecherche.ApresReglage = 0;

    services.OuvrePageWeb = [this](const std::string& url) { pagesWeb.push_back(url); };
    services.OuvreJournal = [this](const std::string& c) { journaux.push_back(c); };
    // The three passwords differ so that a test can tell which one was picked for a given kind of
    // camera.
    services.Identifiants = [] {
      TIdentifiantsRecherche id;
      id.LoginAdministrateur = "admin";
      id.MotDePasseAdministrateur = "qelfo";
      id.MotDePasseAxis = "kvmz";
      id.MotDePasseDynlan = "0736";
      return id;
    };
    // The set-up takes its credentials as one login:password text, the form that HTTP Basic
    // authentication encodes in base64. The request bytes expected in the set-up test depend on
    // it.
    services.IdentifiantsReglage = [] { return std::string("admin:qelfo"); };
  }

  void TearDown() override {
    // The dialog goes first, while the settings, services and peers it was opened with still
    // exist.
    if (dialogue != nullptr) plat::DestroyForm(dialogue);
    // Objects released with deleteLater wait for an event loop that a test no longer runs, so
    // their deletion events are delivered here by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (!refusAttendu) {
      // Indexing refus here is valid because gtest evaluates the streamed message only when the
      // check fails, and then the vector holds at least one address.
      EXPECT_TRUE(refus.empty()) << "a send left the loopback: " << refus[0];
    }
    // This also drops the guard lambda, which would otherwise keep a pointer to a fixture that is
    // about to be destroyed.
    EtatRecherche = TEtatRecherche{};
    TableCameras.NbCameras = TableEnregistreurs.NbEnregistreurs = TableUtilisateurs.NbUtilisateurs =
        0;
  }

  // Opens the dialog in full mode with 1, or in the camera page's mode with 0. The mode is set
  // before the form is made, and the pointer is kept so that TearDown can destroy it.
  TDRechercheCameras* Ouvre(std::uint8_t complet) {
    EtatRecherche.RechercheComplete = complet;
    dialogue = plat::NewForm<TDRechercheCameras>(nullptr, services);
    return dialogue;
  }

  // Lines added as if their replies had come from these addresses (no network).
  void Liste(std::initializer_list<std::pair<TCameraTrouvee, bool>> cameras) {
    // The new line is taken to be the last of the list, which holds because AjouteCamera is
    // required to succeed just before. An address already listed would fail there.
    for (const auto& [c, coche] : cameras) {
      ASSERT_TRUE(dialogue->AjouteCamera(c));
      dialogue->Liste->item(dialogue->Liste->count() - 1)
          ->setCheckState(coche ? Qt::Checked : Qt::Unchecked);
    }
  }

  // The MAC comes last here so that it can have a default, whereas the record takes it third,
  // before the address and the port.
  static TCameraTrouvee Cam(const char* marque, const char* modele, const char* adresse, int port,
                            const char* mac = "00-1A-2B-C3-D4-E5") {
    return TCameraTrouvee{marque, modele, mac, adresse, port};
  }

  // Members are destroyed in reverse order, so the temporary installation outlives the peers and
  // the scripted boxes.
  TempInstallation inst;
  ScriptedBoxes boites;
  Pair mdns, pcedit, sony, dynlan, paramIp;
  std::vector<std::pair<std::string, int>> destinations;
  std::vector<std::string> refus;
  // Set by a test that sends outside the loopback on purpose. The refusals are then checked in the
  // test itself instead of failing it in TearDown.
  bool refusAttendu = false;
  std::vector<std::string> pagesWeb, journaux;
  TDRechercheCameras* dialogue = nullptr;
  // The services the dialog a case opens is made with: the program's, with the web pages and
  // logs opened taken note of and the installation's credentials fixed.
  TServicesRecherche services = ServicesRechercheParDefaut();
};

// Gives the record as raw bytes so that fields can be checked at fixed offsets. A change of layout
// then shows up, which reading through the member names would hide.
std::string Octets(const TParamCamera& c) {
  return std::string(reinterpret_cast<const char*>(&c), sizeof c);
}

}  // namespace

// --- Bytes ----------------------------------------------------------------------------

TEST(RechercheOctets, SondesOctetParOctet) {
  // The query is a 12-byte header with a question count of 1, the 24-byte service name, then type
  // 12 (PTR) and class 0x8001, which is IN with the bit asking for a unicast reply: 40 bytes
  // together.
  EXPECT_EQ(RequeteMdns(), B("\x00\x00\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00"
                             "\x0b_axis-video\x04_tcp\x05local\x00"
                             "\x00\x0c\x80\x01",
                             40));
  // The probe is 75 bytes long, seven of them the signature with its command byte 2 and the rest
  // zero. The address change uses the same signature with command 1.
  std::string pcedit(75, '\0');
  pcedit.replace(0, 7, "PCEdit\x02");
  EXPECT_EQ(SondePcEdit(), pcedit);
  // The leading byte stands in a literal of its own because the E of ENQ is a hex digit and would
  // be drawn into the escape.
  EXPECT_EQ(SondeSony(), B("\x02"
                           "ENQ:allinfo\xff\x03",
                           14));
  // The six command bytes are followed by 18 zeros, 24 bytes in total.
  EXPECT_EQ(SondeDynlan(), B("\x34\x52\x34\x87\x01\x05", 6) + std::string(18, '\0'));
}

// Builds the 74 expected bytes field by field: signature and interface name in 0 to 10, address at
// 11, MAC at 15, mask at 21, a 1 at 25, the text gw at 26 and the gateway at 28. What follows
// stays zero.
TEST(RechercheOctets, DatagrammeChangementAdresse) {
  std::string attendu(74, '\0');
  attendu.replace(0, 11,
                  "PCEdit\x01"
                  "eth1");
  const unsigned char ip[] = {192, 168, 1, 50}, mac[] = {0x00, 0x1a, 0x2b, 0xc3, 0xd4, 0xe5},
                      masque[] = {255, 255, 255, 0}, gw[] = {192, 168, 1, 0};
  for (int i = 0; i < 4; ++i) attendu[11 + i] = static_cast<char>(ip[i]);
  for (int i = 0; i < 6; ++i) attendu[15 + i] = static_cast<char>(mac[i]);
  for (int i = 0; i < 4; ++i) attendu[21 + i] = static_cast<char>(masque[i]);
  attendu[25] = 1;
  attendu.replace(26, 2, "gw");
  for (int i = 0; i < 4; ++i) attendu[28 + i] = static_cast<char>(gw[i]);
  // The gateway's missing fourth part counts as 0.
  EXPECT_EQ(DatagrammeParamIp("192.168.1.50", "00-1A-2B-C3-D4-E5", "255.255.255.0", "192.168.1"),
            attendu);
  // The proposed gateway keeps the first three parts of the camera's address and takes 254 as the
  // last.
  EXPECT_EQ(PasserelleProposee("192.168.1.37"), "192.168.1.254");
}

// --- Replies --------------------------------------------------------------------------

TEST(RechercheReponses, MdnsAxis) {
  TCameraTrouvee c;
  // The model is cut at the first dash, not at the blank before it, so "AXIS M1011 - ..." yields
  // "Axis M1011 " with its trailing blank. The twelve digits after " - " become the MAC, grouped
  // in pairs.
  ASSERT_TRUE(AnalyseReponseMdns(ReponseAxis("AXIS M1011 - 00408C9A7BCD", 8080), c));
  EXPECT_EQ(c.Marque, "Axis");
  EXPECT_EQ(c.Modele, "Axis M1011 ");
  EXPECT_EQ(c.Mac, "00-40-8C-9A-7B-CD");
  EXPECT_EQ(c.Port, 8080);

  // Without an SRV record the port is 0; without " - " the MAC is empty.
  std::string sansSrv = std::string(12, '\0') + "\x12" + "AXIS P1344-E cam" + std::string(20, 'x');
  // The dash inside P1344-E has no blanks around it: it still ends the model name, but it doesn't
  // introduce a MAC.
  ASSERT_TRUE(AnalyseReponseMdns(sansSrv, c));
  EXPECT_EQ(c.Modele, "Axis P1344");
  EXPECT_EQ(c.Mac, "");
  EXPECT_EQ(c.Port, 0);

  // The query itself (no "AXIS"), a name without "-", and a short datagram are dropped.
  EXPECT_FALSE(AnalyseReponseMdns(RequeteMdns(), c));
  // At 52 bytes this datagram is long enough, so the missing dash is what gets it refused. The
  // query above is exactly 40 bytes and likewise isn't dropped for its length.
  EXPECT_FALSE(AnalyseReponseMdns(std::string(12, '\0') + "AXIS M1011" + std::string(30, 'x'), c));
  std::string court = std::string(12, '\0') + "AXIS M1011 - 00408C9A7BCD";
  // The text so far is 37 bytes, 12 of header and 25 of name. Filling it to 39 and then 40 puts
  // the two checks on either side of the minimum length.
  court.resize(39, 'x');
  EXPECT_FALSE(AnalyseReponseMdns(court, c));
  court.push_back('x');
  EXPECT_TRUE(AnalyseReponseMdns(court, c));
}

TEST(RechercheReponses, PcEditMarqueSelonLeMode) {
  // Each row gives the model sent, the mode, and the brand and model expected in the list. Partner
  // mode changes the result only for a model that doesn't start with TOV.
  struct Cas {
    const char* modele;
    bool partenaire;
    const char* marque;
    const char* modeleListe;
  };
  // The model comes back ten characters wide: the three zero bytes after IPC-200 show up as three
  // blanks, while TOV-K220DN fills the width. The accented text is in code page 1252.
  const Cas cas[] = {
      {"TOV-K220DN", false, "Tovane", "TOV-K220DN"},
      {"TOV-K220DN", true, "Tovane", "TOV-K220DN"},
      {"IPC-200", false, "Tovane", "IPC-200   "},
      {"IPC-200", true, "Calvora", "G\xE9n\xE9ric"},
  };
  for (const Cas& k : cas) {
    TCameraTrouvee c;
    ASSERT_TRUE(AnalyseReponsePcEdit(ReponsePcEdit(k.modele, "8081"), k.partenaire, c));
    EXPECT_EQ(c.Marque, k.marque) << k.modele << " " << k.partenaire;
    EXPECT_EQ(c.Modele, k.modeleListe);
    EXPECT_EQ(c.Mac, "00-1A-2B-C3-D4-E5");
    EXPECT_EQ(c.Port, 8081);
  }
  TCameraTrouvee c;
  // The probe coming back, and 39 bytes, are dropped; 40 bytes are enough.
  EXPECT_FALSE(AnalyseReponsePcEdit(SondePcEdit(), false, c));
  std::string d = ReponsePcEdit("TOV-X", "80");
  // Cutting to 39 bytes and growing back to 40 leaves the signature, MAC and start of the model
  // intact, so the length alone decides between refusal and acceptance.
  d.resize(39);
  EXPECT_FALSE(AnalyseReponsePcEdit(d, false, c));
  d.resize(40, '\0');
  ASSERT_TRUE(AnalyseReponsePcEdit(d, false, c));
  EXPECT_EQ(c.Port, 0);  // the port text lies beyond the datagram
}

TEST(RechercheReponses, SonyEtDynlan) {
  TCameraTrouvee c;
  // Fields are found by name and end at 0xFF. The listed model is the sent one with the brand in
  // front and its dash turned into a blank, so SNC-CH110 becomes "Sony SNC CH110".
  ASSERT_TRUE(AnalyseReponseSony(
      ReponseSony("MODEL:SNC-CH110\xFFMAC:08-00-46-AA-BB-CC\xFFWEBPORT:8088\xFF"), c));
  EXPECT_EQ(c.Marque, "Sony");
  EXPECT_EQ(c.Modele, "Sony SNC CH110");
  EXPECT_EQ(c.Mac, "08-00-46-AA-BB-CC");
  EXPECT_EQ(c.Port, 8088);
  // Without WEBPORT: port 0; without anything: still listed, fields empty.
  ASSERT_TRUE(AnalyseReponseSony(ReponseSony("MODEL:SNC-X\xFFMAC:1\xFF"), c));
  EXPECT_EQ(c.Port, 0);
  // An empty reply is one byte padded to 40, so it also marks the shortest length accepted. The
  // model stays empty, without the brand in front.
  ASSERT_TRUE(AnalyseReponseSony(ReponseSony(""), c));
  EXPECT_EQ(c.Modele, "");
  EXPECT_EQ(c.Mac, "");
  EXPECT_FALSE(AnalyseReponseSony(std::string(39, 'x'), c));

  // 68 bytes is the shortest reply accepted, and 67 is refused further down. The model name is
  // fixed and not read from the datagram, whose builder writes none.
  ASSERT_TRUE(AnalyseReponseDynlan(ReponseDynlan(68), c));
  EXPECT_EQ(c.Marque, "Dynlan");
  EXPECT_EQ(c.Modele, "Dynlan 690");
  EXPECT_EQ(c.Mac, "00-0E-AE-01-02-FF");
  EXPECT_EQ(c.Port, 8080);
  EXPECT_FALSE(AnalyseReponseDynlan(ReponseDynlan(67), c));
  // This reply is well above the minimum length, so only the altered marker at offset 4 can cause
  // the refusal.
  std::string sansMarque = ReponseDynlan(80);
  sansMarque.replace(4, 4, "XCAM");
  EXPECT_FALSE(AnalyseReponseDynlan(sansMarque, c));
}

TEST(RechercheListe, LigneEtColonnes) {
  // The first four columns are 20 characters wide and followed by a blank, so the port starts at 4
  // x 21 = 84. Longer text is cut: the model here loses everything after its twentieth character.
  const std::string l =
      LigneListe({"Tovane", "TOV-K220DN-UNE-REFERENCE-LONGUE", "00-1A", "192.168.1.10", 8080});
  EXPECT_EQ(l, std::string("Tovane") + std::string(14, ' ') + " TOV-K220DN-UNE-REFER 00-1A" +
                   std::string(15, ' ') + " 192.168.1.10" + std::string(8, ' ') + " 8080");
  EXPECT_EQ(l.substr(84), "8080");
  EXPECT_EQ(ColonneListe(l, kColonneMarque), "Tovane");
  EXPECT_EQ(ColonneListe(l, kColonneModele), "TOV-K220DN-UNE-REFER");
  EXPECT_EQ(ColonneListe(l, kColonneMac), "00-1A");
  EXPECT_EQ(ColonneListe(l, kColonneIp), "192.168.1.10");
  EXPECT_EQ(PortListe(l), 8080);
  EXPECT_TRUE(LigneDeLAdresse(l, "192.168.1.10"));
  EXPECT_FALSE(LigneDeLAdresse(l, "192.168.1.1"));
}

TEST(RechercheListe, DefautsParTypeDeCamera) {
  const std::vector<std::string> catalogue(std::begin(kCatalogue), std::end(kCatalogue));
  const TIdentifiantsRecherche id{"admin", "qelfo", "kvmz", "0736"};
  // The brand and mode give the type, and the type with the model gives the login, password and
  // catalogue index expected at the end of the row.
  struct Cas {
    const char* marque;
    bool partenaire;
    const char* modele;
    int type;
    const char* login;
    const char* motDePasse;
    int index;
  };
  // A model missing from the catalogue falls back by type: 141 for the TOV-SERV name, 103 for the
  // other type 0 models, 0 for Axis and Sony. Dynlan gets 151 without having a catalogue entry.
  // Calvora has a type of its own in partner mode only.
  const Cas cas[] = {
      {"Tovane", false, "tov-k220dn", 0, "admin", "qelfo", 0},  // found without regard to case
      {"Tovane", false, "TOV-SERV9", 0, "admin", "qelfo", 141},
      {"Tovane", false, "TOV-ZZ", 0, "admin", "qelfo", 103},
      {"Tovane", false, "", 0, "admin", "qelfo", 103},
      {"Calvora", true, "G\xE9n\xE9ric", 1, "admin", "qelfo", 3},
      {"Calvora", false, "G\xE9n\xE9ric", 0, "admin", "qelfo", 103},
      {"Axis", false, "Axis M1011", 2, "root", "kvmz", 1},
      {"Axis", false, "Axis Q6000", 2, "root", "kvmz", 0},
      {"Sony", false, "Sony SNC CH110", 3, "admin", "qelfo", 4},
      {"Sony", false, "Sony SNC Z", 3, "admin", "qelfo", 0},
      {"Dynlan", false, "Dynlan 690", 4, "admin", "0736", 151},
  };
  for (const Cas& k : cas) {
    // The type is worked out first because it selects both the credentials and the fallback index
    // in DefautsImport.
    const int type = TypeCamera(k.marque, k.partenaire);
    EXPECT_EQ(type, k.type) << k.marque;
    const TDefautsImport d = DefautsImport(type, k.modele, catalogue, id);
    EXPECT_EQ(d.Login, k.login) << k.modele;
    EXPECT_EQ(d.MotDePasse, k.motDePasse) << k.modele;
    EXPECT_EQ(d.Modele, k.index) << k.modele;
  }
}

// --- The dialog on the loopback -------------------------------------------------------

TEST_F(Recherche, LesQuatreSondesPartentALaCreation) {
  // No button is pressed: creating the form is enough to start a search.
  Ouvre(1);
  ASSERT_TRUE(testing_support::WaitWithEvents(
      [&] {
        return !mdns.recus.empty() && !pcedit.recus.empty() && !sony.recus.empty() &&
               !dynlan.recus.empty();
      }));
  EXPECT_EQ(mdns.recus[0].first, RequeteMdns());
  EXPECT_EQ(pcedit.recus[0].first, SondePcEdit());
  EXPECT_EQ(sony.recus[0].first, SondeSony());
  EXPECT_EQ(dynlan.recus[0].first, SondeDynlan());

  // Full mode shows the table buttons, hides the page's import.
  EXPECT_FALSE(dialogue->BoutonImportCamera->isVisibleTo(dialogue));
  // The dialog isn't shown in this test, so isVisible would be false for its children. isVisibleTo
  // tells whether they would appear along with it.
  EXPECT_TRUE(dialogue->BoutonImport->isVisibleTo(dialogue));
  EXPECT_TRUE(dialogue->BoutonReglage->isVisibleTo(dialogue));
  EXPECT_EQ(dialogue->Caption(), "Recherche de cam\xE9ras");
}

TEST_F(Recherche, UneCameraQuiRepondDeuxFoisNEstListeeQuUneFois) {
  Ouvre(1);
  ASSERT_TRUE(testing_support::WaitWithEvents([&] { return !mdns.recus.empty() && !pcedit.recus.empty(); }));
  mdns.Repond(ReponseAxis("AXIS M1011 - 00408C9A7BCD", 80));
  ASSERT_TRUE(testing_support::WaitWithEvents([&] { return dialogue->Liste->count() == 1; }));
  pcedit.Repond(ReponsePcEdit("TOV-K220DN", "80"));
  // The absence of a second line can't be waited for, so the list is watched for 30 ms while
  // events are processed.
  EXPECT_TRUE(testing_support::NeverWithinWithEvents(std::chrono::milliseconds(30),
                                                     [&] { return dialogue->Liste->count() != 1; }));
  ASSERT_EQ(dialogue->Liste->count(), 1);
  // The first reply keeps the line, with its brand, model and port. The address is the datagram's
  // sender, as the reply itself carries none.
  EXPECT_EQ(dialogue->Ligne(0),
            LigneListe({"Axis", "Axis M1011 ", "00-40-8C-9A-7B-CD", "127.0.0.1", 80}));
  EXPECT_EQ(dialogue->Liste->item(0)->checkState(), Qt::Unchecked);

  // A new search empties the list and probes again.
  dialogue->BoutonRechercheClick();
  EXPECT_EQ(dialogue->Liste->count(), 0);
  // The count is 2 because the peer has kept the probe sent when the dialog was created. The reply
  // then goes to the sender of the newer one.
  ASSERT_TRUE(testing_support::WaitWithEvents([&] { return pcedit.recus.size() == 2; }));
  pcedit.Repond(ReponsePcEdit("TOV-K220DN", "8081"));
  ASSERT_TRUE(testing_support::WaitWithEvents([&] { return dialogue->Liste->count() == 1; }));
  EXPECT_EQ(ColonneListe(dialogue->Ligne(0), kColonneMarque), "Tovane");
  EXPECT_EQ(PortListe(dialogue->Ligne(0)), 8081);
}

TEST_F(Recherche, LesRepliquesSonyEtDynlanArriventParLeursSockets) {
  Ouvre(1);
  ASSERT_TRUE(testing_support::WaitWithEvents([&] { return !sony.recus.empty(); }));
  // This reply names no web port, hence the port 0 expected in the list.
  sony.Repond(ReponseSony("MODEL:SNC-CH110\xFFMAC:08-00-46-AA-BB-CC\xFF"));
  ASSERT_TRUE(testing_support::WaitWithEvents([&] { return dialogue->Liste->count() == 1; }));
  EXPECT_EQ(ColonneListe(dialogue->Ligne(0), kColonneModele), "Sony SNC CH110");
  EXPECT_EQ(PortListe(dialogue->Ligne(0)), 0);

  dialogue->BoutonRechercheClick();
  ASSERT_TRUE(testing_support::WaitWithEvents([&] { return dynlan.recus.size() == 2; }));
  dynlan.Repond(ReponseDynlan(67));  // too short: dropped
  dynlan.Repond(ReponseDynlan(68));
  ASSERT_TRUE(testing_support::WaitWithEvents([&] { return dialogue->Liste->count() == 1; }));
  EXPECT_EQ(ColonneListe(dialogue->Ligne(0), kColonneMarque), "Dynlan");
  EXPECT_EQ(PortListe(dialogue->Ligne(0)), 8080);
}

TEST_F(Recherche, UneAutreAdresseDeBroadcastNeChangePasLeGroupeMdns) {
  refusAttendu = true;
  Ouvre(1);
  // Waiting for a first probe before clearing the destinations leaves the creation's search out of
  // the list compared below.
  ASSERT_TRUE(testing_support::WaitWithEvents([&] { return !mdns.recus.empty(); }));
  destinations.clear();
  // The field replaces the broadcast address of the three vendor probes, while the mDNS query
  // keeps going to its group address.
  dialogue->EditBroadcast->setText("192.168.1.255");
  dialogue->BoutonRechercheClick();
  // The guard refused the three vendor probes (nothing left the loopback).
  const std::vector<std::pair<std::string, int>> attendu = {
      {"127.0.0.1", mdns.Port()},
      {"192.168.1.255", pcedit.Port()},
      {"192.168.1.255", sony.Port()},
      {"192.168.1.255", dynlan.Port()},
  };
  EXPECT_EQ(destinations, attendu);
  // The search run at creation used the loopback address, so the three refusals all come from the
  // click.
  EXPECT_EQ(refus.size(), 3u);
  EXPECT_TRUE(testing_support::WaitWithEvents([&] { return mdns.recus.size() == 2; }));
  // The single datagram is the one sent at creation, so the refused probe didn't reach this peer.
  EXPECT_EQ(pcedit.recus.size(), 1u);
}

TEST_F(Recherche, ModePartenaireAvecLeFichierDuPlugIn) {
  // The presence of the file is enough to turn partner mode on, even when it is empty. It has to
  // exist before the dialog is opened.
  inst.WriteFile("Calvora.dll", "");
  Ouvre(1);
  EXPECT_EQ(EtatRecherche.ModePartenaire, 1);
  // The reply handler is called directly with an address, so a camera outside the loopback can be
  // listed without a datagram from it.
  dialogue->IPCAMSockDataAvailable(ReponsePcEdit("IPC-200", "80"), "10.0.0.9");
  EXPECT_EQ(ColonneListe(dialogue->Ligne(0), kColonneMarque), "Calvora");
  EXPECT_EQ(ColonneListe(dialogue->Ligne(0), kColonneModele), "G\xE9n\xE9ric");

  // Answers are queued before the click because the box opens while the click is being handled. A
  // refusal here ends the action, so no second box follows.
  boites.Answer(IDNO);
  dialogue->BoutonReglageClick();
  ASSERT_EQ(boites.Shown().size(), 1u);
  EXPECT_EQ(boites.Shown()[0].text, "Voulez-vous modifier le r\xE9glage des cam\xE9ras Calvora ?");
  EXPECT_EQ(boites.Shown()[0].caption, "Recherche de cam\xE9ras");
}

// --- Table import ---------------------------------------------------------------------

// Every test process (and every program it starts) carries the unattended-run address, so
// the search's own settings at their defaults (the mDNS group, the broadcast address) reach
// nothing but the loopback address, the first probes of a dialog included.
TEST_F(Recherche, UnTestNeSortJamaisDuBouclage) {
  ASSERT_STREQ(std::getenv(kAdresseRechercheEnv), "127.0.0.1");
  // Going back to the default settings removes the fixture's guard, leaving the limit that comes
  // from the environment variable.
  EtatRecherche.ReseauRecherche = ReseauRechercheParDefaut();
  for (const auto& [adresse, permis] : std::vector<std::pair<std::string, bool>>{
           {"224.0.0.251", false}, {"255.255.255.255", false}, {"192.168.1.255", false},
           {"10.0.0.7", false}, {"127.0.0.1", true}}) {
    EXPECT_EQ(DestinationRechercheAutorisee(adresse, 5353), permis) << adresse;
  }
  // The settings' own refusal still holds for the loopback address.
  EtatRecherche.ReseauRecherche.Autorise = [](const std::string&, int) { return false; };
  // Both conditions have to agree: the address is the permitted one, yet a refusal by the settings
  // is enough to block it.
  EXPECT_FALSE(DestinationRechercheAutorisee("127.0.0.1", 80));
}

TEST_F(Recherche, ImportRemplaceLaTableDesCameras) {
  // Ten cameras are there beforehand so that the import has something to replace. The check on the
  // tenth channel proves they were really assigned, which gives meaning to finding that channel
  // empty afterwards.
  for (int i = 0; i < 10; ++i) {
    InitNouvelleCamera(TableCameras.NbCameras);
    ++TableCameras.NbCameras;
  }
  const std::uint32_t dixieme = TableEnregistreurs.ParamEnregistreurs[0].Voies[9];
  ASSERT_EQ(dixieme, 10u);
  Ouvre(1);
  // The second line is left unchecked in the middle on purpose, to show that imported cameras are
  // numbered without a gap and don't take the number of their row.
  Liste({{Cam("Tovane", "TOV-K220DN", "192.168.1.10", 80), true},
         {Cam("Axis", "Axis M1011", "192.168.1.11", 8080), false},
         {Cam("Axis", "Axis Q6000", "192.168.1.12", 81), true},
         {Cam("Dynlan", "Dynlan 690", "192.168.1.13", 82), true}});
  boites.Answer(IDYES);
  dialogue->BoutonImportClick();

  ASSERT_EQ(boites.Shown().size(), 1u);
  EXPECT_EQ(boites.Shown()[0].text,
            "Attention la configuration de vos cam\xE9ras va \xEAtre \xE9"
            "cras\xE9"
            "e.\nVous avez s\xE9lectionn\xE9 3 cam\xE9ras.\nVoulez-vous continuer ?");
  // The mask keeps the button bits, so the icon flags of the box are not part of the check.
  EXPECT_EQ(boites.Shown()[0].flags & plat::dialogs::MB_TYPEMASK, plat::dialogs::MB_YESNO);
  ASSERT_EQ(TableCameras.NbCameras, 3);
  EXPECT_TRUE(ConfigModifiee);
  // The whole channel table is read: the first three channels hold the new ids, and those that
  // held cameras 4 to 10 must be back to 0.
  for (int v = 0; v < 100; ++v) {
    const std::uint32_t id =
        TableEnregistreurs.ParamEnregistreurs[0].Voies[v];  // packed field: by value
    EXPECT_EQ(id, v < 3 ? static_cast<std::uint32_t>(v + 1) : 0u);
  }
  struct Attendu {
    const char* libelle;
    std::int32_t modele;
    std::int32_t compression;
    const char* adresse;
    const char* login;
    const char* motDePasse;
    std::int32_t port;
    const char* stockage;
  };
  // Axis Q6000 isn't in the catalogue and falls back to model 0, whose driver lists H.264, hence
  // compression 2 for it as well. Model 151 lies outside the five catalogue entries and gets
  // compression 1.
  const Attendu attendus[] = {
      {"CAM1", 0, 2, "192.168.1.10", "admin", "qelfo", 80, "c:\\stockage\\cam1"},
      {"CAM2", 0, 2, "192.168.1.12", "root", "kvmz", 81, "c:\\stockage\\cam2"},
      {"CAM3", 151, 1, "192.168.1.13", "admin", "0736", 82, "c:\\stockage\\cam3"},
  };
  for (int i = 0; i < 3; ++i) {
    // The fields are read at their byte offsets in the record: the id at 4, the label at 8, the
    // model at 40, the address at 52, and so on.
    const std::string b = Octets(TableCameras.ParamCameras[i]);
    const Attendu& a = attendus[i];
    EXPECT_EQ(GetI32(b, 4), i + 1);
    EXPECT_EQ(GetText(b, 8), a.libelle);
    EXPECT_EQ(GetU8(b, 39), 1);
    EXPECT_EQ(GetI32(b, 40), a.modele) << a.libelle;
    EXPECT_EQ(GetI32(b, 44), 0);
    EXPECT_EQ(GetI32(b, 48), a.compression) << a.libelle;
    EXPECT_EQ(GetText(b, 52), a.adresse);
    EXPECT_EQ(GetText(b, 92), a.login);
    EXPECT_EQ(GetText(b, 113), a.motDePasse);
    EXPECT_EQ(GetI32(b, 134), a.port);
    // 554 is the standard RTSP port. It is set by default, since the search results carry only a
    // web port.
    EXPECT_EQ(GetI32(b, 138), 554);
    EXPECT_EQ(GetText(b, 156), a.stockage);
    // The copy is needed because gtest binds its arguments by reference, which a packed field
    // doesn't allow.
    const std::uint32_t droit = TableUtilisateurs.ParamUtilisateurs[0].DroitsCameras[i].IdCamera;
    EXPECT_EQ(droit, static_cast<std::uint32_t>(i + 1));
  }
}

// The imported cameras take the ids 1, 2...: the replaced cameras' rights go with them (an
// operator's right on the old camera 2 must not show him the new camera 2, the administrator
// holds each new camera once), and their recordings folders are to be removed by the
// recorder, except a folder an imported camera records in again.
TEST_F(Recherche, ImportRetireLesDroitsEtLesDossiersDesCamerasRemplacees) {
  // The first folder is the one the import gives to new camera 1, so it must stay. The other two
  // belong to no imported camera.
  const char* dossiers[] = {"c:\\stockage\\cam1", "c:\\stockage\\hall", "c:\\stockage\\quai"};
  for (int i = 0; i < 3; ++i) {
    InitNouvelleCamera(TableCameras.NbCameras);
    CopyField(TableCameras.ParamCameras[TableCameras.NbCameras].RepStockage, dossiers[i]);
    ++TableCameras.NbCameras;
    AjouteCameraDroitsAdministrateurs(static_cast<std::uint32_t>(i + 1));
  }
  TableUtilisateurs.NbUtilisateurs = 2;
  // This user isn't an administrator. He holds live access to old camera 2, whose number a new
  // camera takes over.
  TableUtilisateurs.ParamUtilisateurs[1].IdUtilisateur = 2;
  TableUtilisateurs.ParamUtilisateurs[1].DroitsCameras[0].IdCamera = 2;
  TableUtilisateurs.ParamUtilisateurs[1].DroitsCameras[0].Live = 1;
  // Emptying the pending actions first makes sure the file read at the end holds the work of this
  // import alone.
  SupprimeActionsDiffereesTemp();

  Ouvre(1);
  Liste({{Cam("Axis", "Axis M1011", "192.168.1.11", 80), true},
         {Cam("Axis", "Axis Q6000", "192.168.1.12", 80), true}});
  boites.Answer(IDYES);
  dialogue->BoutonImportClick();
  ASSERT_EQ(TableCameras.NbCameras, 2);

  // Trailing zeros are trimmed, but one between two ids would stay and fail the comparison. A
  // right held twice would show as well.
  const auto ids = [](const TParamUtilisateur& u) {
    std::vector<std::uint32_t> v;
    for (const TDroitCamera& d : u.DroitsCameras) {
      const std::uint32_t id = d.IdCamera;  // packed field: by value
      v.push_back(id);
    }
    while (!v.empty() && v.back() == 0) v.pop_back();
    return v;
  };
  EXPECT_EQ(ids(TableUtilisateurs.ParamUtilisateurs[0]), (std::vector<std::uint32_t>{1, 2}));
  EXPECT_EQ(ids(TableUtilisateurs.ParamUtilisateurs[1]), std::vector<std::uint32_t>{});
  // One line per folder to remove, in the order of the old cameras. cam1 is absent because new
  // camera 1 records there again.
  EXPECT_EQ(testing_support::ReadAll(CheminActionsDiffereesTemp()),
            "RemoveDir\tc:\\stockage\\hall\nRemoveDir\tc:\\stockage\\quai\n");
}

TEST_F(Recherche, ImportBorneParLesVoiesDeLEnregistreur) {
  // The import must stop at this count, whatever number of lines is checked.
  TableEnregistreurs.ParamEnregistreurs[0].NbVoies = 2;
  Ouvre(1);
  for (int i = 0; i < 5; ++i) {
    Liste({{Cam("Tovane", "TOV-ZZ", plat::text::Format("10.0.0.%d", i + 1).c_str(), 80), true}});
  }
  boites.Answer(IDYES);
  dialogue->BoutonImportClick();
  // The question gives the number of checked lines, 5, even though two cameras will be created.
  // The first two of the list are kept.
  EXPECT_NE(boites.Shown()[0].text.find("Vous avez s\xE9lectionn\xE9 5 cam\xE9ras."),
            std::string::npos);
  ASSERT_EQ(TableCameras.NbCameras, 2);
  EXPECT_EQ(FieldText(TableCameras.ParamCameras[1].AdresseIp), "10.0.0.2");
  EXPECT_EQ(TableCameras.ParamCameras[1].Modele, 103u);
}

TEST_F(Recherche, ImportSansCameraCocheeOuRefuse) {
  InitNouvelleCamera(0);
  TableCameras.NbCameras = 1;
  Ouvre(1);
  Liste({{Cam("Tovane", "TOV-ZZ", "10.0.0.1", 80), false}});
  boites.Answer(IDOK);
  dialogue->BoutonImportClick();
  ASSERT_EQ(boites.Shown().size(), 1u);
  EXPECT_EQ(boites.Shown()[0].text, "Veuillez s\xE9lectionner au moins une cam\xE9ra");
  EXPECT_EQ(boites.Shown()[0].caption, "Recherche de cam\xE9ras");

  // This checks the line that was added unchecked, so the same import now gets as far as its
  // question.
  dialogue->BoutonTousClick();
  boites.Answer(IDNO);
  dialogue->BoutonImportClick();
  // Shown() keeps the earlier boxes, so the question is at index 1. The text also covers the
  // singular used for one camera.
  EXPECT_NE(boites.Shown()[1].text.find("1 cam\xE9ra.\n"), std::string::npos);
  EXPECT_EQ(TableCameras.NbCameras, 1);  // declined: the table stays
  EXPECT_FALSE(ConfigModifiee);
}

// --- Hand-over to the camera page -----------------------------------------------------

TEST_F(Recherche, UneCameraRemiseALaPage) {
  Ouvre(0);
  EXPECT_TRUE(dialogue->BoutonImportCamera->isVisibleTo(dialogue));
  EXPECT_FALSE(dialogue->BoutonImport->isVisibleTo(dialogue));
  EXPECT_FALSE(dialogue->BoutonTous->isVisibleTo(dialogue));
  // Both lines stay unchecked: in this mode the selected row counts, not the boxes.
  Liste({{Cam("Axis", "Axis M1011", "192.168.1.30", 8080), false},
         {Cam("Dynlan", "Dynlan 690", "192.168.1.31", 82), false}});

  // Choosing the second row shows that the selection is used and not simply the first line.
  dialogue->Liste->setCurrentRow(1);
  boites.Answer(IDNO);
  dialogue->BoutonImportCameraClick();
  // A refused question must leave no camera chosen, since the flag announces that CameraDecouverte
  // has been filled.
  EXPECT_EQ(EtatRecherche.CameraChoisie, 0);

  boites.Answer(IDYES);
  dialogue->BoutonImportCameraClick();
  EXPECT_EQ(boites.Shown()[1].text,
            "Voulez-vous initialiser l'\xE9"
            "cran avec cette cam\xE9ra ?");
  // The result goes into EtatRecherche with the same defaults as the table import: for a Dynlan,
  // its own password, model 151 and compression 1.
  EXPECT_EQ(EtatRecherche.CameraChoisie, 1);
  EXPECT_EQ(EtatRecherche.CameraDecouverte.AdresseIp, "192.168.1.31");
  EXPECT_EQ(EtatRecherche.CameraDecouverte.PortHttp, 82);
  EXPECT_EQ(EtatRecherche.CameraDecouverte.Login, "admin");
  EXPECT_EQ(EtatRecherche.CameraDecouverte.MotDePasse, "0736");
  EXPECT_EQ(EtatRecherche.CameraDecouverte.Modele, 151);
  EXPECT_EQ(EtatRecherche.CameraDecouverte.Compression, 1);
}

TEST_F(Recherche, LaPageCameraOuvreLeDialogueEnModePage) {
  // The program's own services are taken here, not the fixture's, to check that the camera page is
  // really wired to the dialog.
  const TServicesPageCamera services = ServicesPagesProgramme().Camera;
  ASSERT_TRUE(static_cast<bool>(services.RechercheCameras));
  // Set to the wrong mode on purpose, so that finding 0 inside the dialog proves the service sets
  // the mode itself.
  EtatRecherche.RechercheComplete = 1;
  QWidget page;
  bool vu = false;
  // The service call below returns only once its modal dialog has closed. The timer fires inside
  // that dialog's event loop and plays the user, which is why it must be armed beforehand.
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* d = qobject_cast<TDRechercheCameras*>(w);
      // Other top-level widgets exist, the test's own page among them, so they are passed over
      // until the modal dialog is found.
      if (d == nullptr || !d->Modal()) continue;
      vu = true;
      EXPECT_EQ(EtatRecherche.RechercheComplete, 0);
      d->AjouteCamera(Cam("Axis", "Axis M1011", "192.168.1.40", 80));
      d->Liste->setCurrentRow(0);
      boites.Answer(IDYES);
      d->BoutonImportCameraClick();
    }
  });
  TCameraDecouverte camera;
  EXPECT_TRUE(services.RechercheCameras(&page, camera));
  // Without this check, the expectations inside the timer could be skipped unnoticed.
  EXPECT_TRUE(vu);
  EXPECT_EQ(camera.AdresseIp, "192.168.1.40");
  EXPECT_EQ(camera.Login, "root");
  EXPECT_EQ(camera.Modele, 1);
}

// --- Bulk set-up ----------------------------------------------------------------------

class RechercheReglage : public Recherche {
 protected:
  // The request target of a connection's bytes ("GET <target> HTTP/1.0...").
  static std::string Cible(const std::string& octets) {
    // The target sits between "GET ", four characters, and " HTTP/1.0". The test on fin below 4
    // keeps the subtraction from wrapping round to a huge unsigned length.
    const std::size_t fin = octets.find(" HTTP/1.0");
    return fin == std::string::npos || fin < 4 ? std::string() : octets.substr(4, fin - 4);
  }

  // Runs the set-up ticks until the timer stops (bounded).
  void Deroule() {
    // The handler is called directly instead of waiting for the timer's interval. The limit of 100
    // turns a set-up that never ends into a failed check and not a hang.
    for (int n = 0; n < 100 && dialogue->TimerParametrage->isActive(); ++n) {
      dialogue->TimerParametrageTimer();
    }
    EXPECT_FALSE(dialogue->TimerParametrage->isActive());
  }
};

TEST_F(RechercheReglage, DeuxVoiesAvecLaReponseDInformation) {
  peers::HttpCameraOptions o;
  const std::string info = "HTTP/1.0 200 OK\r\n\r\nVideo_Input_Size=1280x720<br>FpsMax=30<br>";
  // Only this path gets a prepared answer, and it carries the size and frame rate limit that the
  // set-up requests are then built from.
  o.rawPaths["/GetMultimedia.cgi?CH=0"] = {peers::HttpCamera::Bytes(info.begin(), info.end())};
  peers::HttpCamera camera(o);
  ASSERT_TRUE(camera.Start());
  // Starting and stopping a second peer yields a port where nothing listens any more, so
  // connecting to it fails.
  peers::HttpCamera absente{peers::HttpCameraOptions{}};
  ASSERT_TRUE(absente.Start());
  const int portAbsent = absente.Port();
  absente.Stop();

  Ouvre(1);
  Liste({{Cam("Tovane", "TOV-K220DN", "127.0.0.1", camera.Port()), true},
         {Cam("Axis", "Axis M1011", "127.0.0.2", 80), false},
         // A trailing blank lets a second line of the same address into the list.
         {Cam("Tovane", "TOV-K220DN", "127.0.0.1 ", portAbsent), false}});
  // Three boxes are expected: the question on the brand, the confirmation of the addresses and the
  // final count.
  boites.Answer(IDYES);
  boites.Answer(IDYES);
  boites.Answer(IDOK);
  dialogue->BoutonReglageClick();
  ASSERT_GE(boites.Shown().size(), 2u);
  EXPECT_EQ(boites.Shown()[0].text, "Voulez-vous modifier le r\xE9glage des cam\xE9ras Tovane ?");
  // The confirmation lists both Tovane lines, including the one left unchecked: the brand decides
  // here, not the box. The blank added to the second address doesn't appear.
  EXPECT_EQ(boites.Shown()[1].text,
            plat::text::Format("Veuillez confirmer la configuration des cam\xE9ras Tovane "
                               "suivantes:\n127.0.0.1:%d\n127.0.0.1:%d\n",
                               camera.Port(), portAbsent));
  EXPECT_TRUE(dialogue->TimerParametrage->isActive());
  EXPECT_EQ(dialogue->Liste->item(0)->checkState(), Qt::Unchecked);  // every box cleared
  EXPECT_EQ(dialogue->Jauge->maximum(), 3);
  Deroule();

  // The HTTP peer takes its requests apart from this code, so their number is waited for before
  // they are compared.
  ASSERT_TRUE(peers::HttpCamera::WaitUntil([&] { return camera.Requests().size() == 3; }));
  // One connection per request, in this order.
  const std::vector<std::string> attendu = {
      "GET /GetMultimedia.cgi?CH=0 HTTP/1.0\r\nAuthorization: Basic YWRtaW46cWVsZm8=\r\n\r\n",
      "GET /SetMultimedia.cgi?CH=0&Fps=20&Resolution=1280x720&Jpeg_Quality=3&Compression_Type=1&"
      "Mode=h264&StreamMode=1 HTTP/1.0\r\nAuthorization: Basic YWRtaW46cWVsZm8=\r\n\r\n",
      "GET /SetMultimedia.cgi?CH=1&Mode=mjpeg&Fps=5&Resolution=640x480&Jpeg_Quality=3&"
      "StreamMode=1 HTTP/1.0\r\nAuthorization: Basic YWRtaW46cWVsZm8=\r\n\r\n"};
  EXPECT_EQ(camera.ConnectionBytes(), attendu);

  // Only the camera that answered is counted and checked.
  EXPECT_EQ(dialogue->Liste->item(0)->checkState(), Qt::Checked);
  EXPECT_EQ(dialogue->Liste->item(2)->checkState(), Qt::Unchecked);
  ASSERT_EQ(boites.Shown().size(), 3u);
  EXPECT_EQ(boites.Shown()[2].text, "1 cam\xE9ra a \xE9t\xE9 configur\xE9");
  EXPECT_FALSE(dialogue->Jauge->isVisibleTo(dialogue));
  ASSERT_EQ(journaux.size(), 1u);
  // The log holds the resolution and rate requested from the camera that answered, and nothing for
  // the absent one.
  EXPECT_EQ(testing_support::ReadAll(journaux[0]),
            plat::text::Format("127.0.0.1:%d r\xE9solution demand\xE9"
                               "e : 1280x720\r\n127.0.0.1:%d fps demand\xE9"
                               "e : 20\r\n",
                               camera.Port(), camera.Port()));
}

TEST_F(RechercheReglage, QuatreVoiesSeulementPourUnModeleDuCatalogue) {
  peers::HttpCamera camera{peers::HttpCameraOptions{}};
  ASSERT_TRUE(camera.Start());
  Ouvre(1);
  // The first model is in the catalogue; the second is not (two channels as TOV-K220DN); the
  // third is hybrid.
  Liste({{Cam("Tovane", "TOV-SERV4", "127.0.0.1", camera.Port()), false}});
  boites.Answer(IDYES);
  boites.Answer(IDYES);
  boites.Answer(IDOK);
  dialogue->BoutonReglageClick();
  Deroule();
  // Four requests make four channels: this model is set up without the information request that
  // the two-channel models begin with.
  ASSERT_TRUE(peers::HttpCamera::WaitUntil([&] { return camera.Requests().size() == 4; }));
  const auto connexions = camera.ConnectionBytes();
  ASSERT_EQ(connexions.size(), 4u);
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(Cible(connexions[c]),
              plat::text::Format("/SetMultimedia.cgi?i_Set_Channel=%d&i_Video_System=2&"
                                 "i_2Stream_Mode=1&i_Video_Type=3&i_Resolution=0&i2_Video_Type=2&"
                                 "i2_Resolution=0",
                                 c));
  }

  for (const char* modele : {"TOV-SERV9", "TOV-SERV4 HYBRID"}) {
    // The lines in this loop share one address, which the list takes only once, so it is emptied
    // before the next model is added.
    dialogue->Liste->clear();
    // The peer keeps its requests across rounds, so this count serves as the base for the checks
    // below.
    const int avant = static_cast<int>(camera.Requests().size());
    Liste({{Cam("Tovane", modele, "127.0.0.1", camera.Port()), false}});
    boites.Answer(IDYES);
    boites.Answer(IDYES);
    boites.Answer(IDOK);
    dialogue->BoutonReglageClick();
    // A single tick is run by hand to read the label while the camera is being handled, before the
    // rest of the set-up runs.
    dialogue->TimerParametrageTimer();
    // Both models are announced and treated as a TOV-K220DN. The format %19s with an empty text
    // adds 19 blanks at the end.
    EXPECT_EQ(FromQString(dialogue->LabelInfo->text()),
              plat::text::Format("Configuration de Tovane TOV-K220DN (127.0.0.1:%d)"
                                 "%19s",
                                 camera.Port(), ""))
        << modele;
    Deroule();
    // Three more requests are expected per model: information at index avant, then channels 0 and
    // 1. The next check therefore reads avant + 1.
    ASSERT_TRUE(peers::HttpCamera::WaitUntil(
        [&] { return static_cast<int>(camera.Requests().size()) == avant + 3; }))
        << modele;
    // No reply to the information request: the defaults go.
    EXPECT_EQ(Cible(camera.ConnectionBytes()[avant + 1]),
              "/SetMultimedia.cgi?CH=0&Fps=5&Resolution=640x480&Jpeg_Quality=3&"
              "Compression_Type=1&Mode=h264&StreamMode=1");
  }
}

TEST_F(RechercheReglage, SansCameraDuFabricantPasDeConfirmation) {
  Ouvre(1);
  Liste({{Cam("Axis", "Axis M1011", "10.0.0.1", 80), false},
         {Cam("Sony", "Sony SNC", "10.0.0.2", 80), false}});
  // One answer is enough: with no Tovane camera listed, the confirmation doesn't open and the
  // timer isn't started.
  boites.Answer(IDYES);
  dialogue->BoutonReglageClick();
  EXPECT_EQ(boites.Shown().size(), 1u);
  EXPECT_FALSE(dialogue->TimerParametrage->isActive());
}

// --- IP change and web page -----------------------------------------------------------

TEST_F(Recherche, ChangementDAdresseParDatagramme) {
  Ouvre(0);
  // The creation's probe has to arrive before probes are counted further down; a late one would
  // pass for the new search.
  ASSERT_TRUE(testing_support::WaitWithEvents([&] { return !pcedit.recus.empty(); }));
  Liste({{Cam("Tovane", "TOV-K220DN", "192.168.1.37", 80), false},
         {Cam("Sony", "Sony SNC", "192.168.1.38", 80), false}});
  std::vector<std::string> proposes;
  // This stands in for the address dialog. It notes what was proposed, then types a new address
  // and validates, as a user would.
  dialogue->Services().EditeParamIp = [&](QWidget*) {
    proposes = {FieldText(SaisieIpCamera.Param.Mac), FieldText(SaisieIpCamera.Param.Libelle),
                FieldText(SaisieIpCamera.Param.AdresseIp), FieldText(SaisieIpCamera.Param.Masque),
                FieldText(SaisieIpCamera.Param.Passerelle)};
    EXPECT_EQ(SaisieIpCamera.Param.PortHttp, 80);
    CopyField(SaisieIpCamera.Param.AdresseIp, "192.168.1.50");
    SaisieIpCamera.Valide = true;
  };
  dialogue->Liste->setCurrentRow(1);
  // The selected Sony can't be changed by datagram, so a message appears and the address dialog
  // isn't opened.
  boites.Answer(IDOK);
  dialogue->BoutonAdrIPClick();
  ASSERT_EQ(boites.Shown().size(), 1u);
  EXPECT_EQ(boites.Shown()[0].text, "Ce mod\xE8le n'est pas g\xE9r\xE9 : utilisez la page WEB");
  EXPECT_TRUE(proposes.empty());

  const std::size_t sondesAvant = pcedit.recus.size();
  dialogue->Liste->setCurrentRow(0);
  // In the camera page's mode, a double click on a line starts the address change.
  dialogue->ListeDblClick();
  // Checked before events are processed again, because the timer stops as soon as the new search
  // starts.
  EXPECT_TRUE(dialogue->TimerRecherche->isActive());
  const std::vector<std::string> attendus = {"00-1A-2B-C3-D4-E5", "TOV-K220DN", "192.168.1.37",
                                             "255.255.255.0", "192.168.1.254"};
  EXPECT_EQ(proposes, attendus);
  // The same datagram is sent twice, and nothing in this exchange confirms that it arrived.
  ASSERT_TRUE(testing_support::WaitWithEvents([&] { return paramIp.recus.size() == 2; }));
  EXPECT_EQ(paramIp.recus[0].first, DatagrammeParamIp("192.168.1.50", "00-1A-2B-C3-D4-E5",
                                                      "255.255.255.0", "192.168.1.254"));
  EXPECT_EQ(paramIp.recus[1].first, paramIp.recus[0].first);
  // A second later (here 5 ms) the search runs again.
  ASSERT_TRUE(testing_support::WaitWithEvents([&] { return pcedit.recus.size() > sondesAvant; }));
  EXPECT_FALSE(dialogue->TimerRecherche->isActive());
  // The new search emptied the list, and it stays empty because the peers don't answer by
  // themselves.
  EXPECT_EQ(dialogue->Liste->count(), 0);
}

TEST_F(Recherche, ChangementDAdresseAnnule) {
  Ouvre(1);
  Liste({{Cam("Tovane", "TOV-K220DN", "192.168.1.37", 80), false}});
  dialogue->Services().EditeParamIp = [](QWidget*) { SaisieIpCamera.Valide = false; };
  dialogue->Liste->setCurrentRow(0);
  dialogue->ChangeAdresseIp();
  EXPECT_TRUE(testing_support::NeverWithinWithEvents(std::chrono::milliseconds(20),
                                                     [&] { return !paramIp.recus.empty(); }));
  EXPECT_FALSE(dialogue->TimerRecherche->isActive());
}

TEST_F(Recherche, PageWebDeLaLigneChoisie) {
  Ouvre(1);
  Liste({{Cam("Axis", "Axis M1011", "192.168.1.20", 8080), false}});
  // With no line selected, the button must do nothing at all, not open a page with an empty
  // address.
  dialogue->BoutonWebClick();  // nothing selected
  EXPECT_TRUE(pagesWeb.empty());
  dialogue->Liste->setCurrentRow(0);
  dialogue->BoutonWebClick();
  EXPECT_EQ(pagesWeb, std::vector<std::string>{"http://192.168.1.20:8080"});
}

TEST_F(Recherche, DialogueDeParametrageIp) {
  // The input record is a global that another test may have filled, so it is cleared before the
  // fields are set.
  std::memset(&SaisieIpCamera.Param, 0, sizeof SaisieIpCamera.Param);
  CopyField(SaisieIpCamera.Param.Mac, "00-1A-2B-C3-D4-E5");
  CopyField(SaisieIpCamera.Param.Libelle, "TOV-K220DN");
  CopyField(SaisieIpCamera.Param.AdresseIp, "192.168.1.37");
  CopyField(SaisieIpCamera.Param.Masque, "255.255.255.0");
  CopyField(SaisieIpCamera.Param.Passerelle, "192.168.1.254");
  SaisieIpCamera.Param.PortHttp = 80;
  // The form reads its fields from SaisieIpCamera when it is created, so the record has to be
  // filled before this call.
  TDParamIpCamera* d = plat::NewForm<TDParamIpCamera>(nullptr);
  EXPECT_EQ(d->Caption(), "Param\xE9trage ip d'une cam\xE9ra");
  EXPECT_EQ(d->EditPasserelle->text(), "192.168.1.254");
  EXPECT_EQ(d->EditPort->text(), "80");
  EXPECT_EQ(d->EditAdresseIp->maxLength(), 20);
  EXPECT_EQ(d->EditPort->maxLength(), 5);
  // Only the address may be edited. The other fields are shown for information and go into the
  // datagram unchanged.
  for (QLineEdit* e : {d->EditMac, d->EditLibelle, d->EditMasque, d->EditPasserelle, d->EditPort}) {
    EXPECT_TRUE(e->isReadOnly()) << e->objectName().toStdString();
  }
  EXPECT_FALSE(d->EditAdresseIp->isReadOnly());
  // The picture is saved only when the variable names a folder, so an ordinary run writes no file.
  if (const char* dossier = std::getenv("KP_SCREENSHOTS")) {
    d->grab().save(QString::fromLocal8Bit(dossier) + "/ip_camera_dialog.png");
  }

  d->EditAdresseIp->setText("192.168.1.99");
  // The two buttons are tried in this order on one form: closing must leave the entry unvalidated
  // even though the address was changed, and OK then validates it.
  d->BoutonFermerClick();
  EXPECT_FALSE(SaisieIpCamera.Valide);
  d->BoutonOKClick();
  EXPECT_TRUE(SaisieIpCamera.Valide);
  EXPECT_EQ(FieldText(SaisieIpCamera.Param.AdresseIp), "192.168.1.99");
  EXPECT_EQ(FieldText(SaisieIpCamera.Param.Masque), "255.255.255.0");
  // This form isn't kept in dialogue, so TearDown wouldn't destroy it.
  plat::DestroyForm(d);
}

TEST_F(Recherche, Apercu) {
  Ouvre(1);
  Liste({{Cam("Tovane", "TOV-K220DN", "192.168.1.10", 80), true},
         {Cam("Axis", "Axis M1011 ", "192.168.1.11", 8080, "00-40-8C-9A-7B-CD"), false},
         {Cam("Sony", "Sony SNC CH110", "192.168.1.12", 80, "08-00-46-AA-BB-CC"), false},
         {Cam("Dynlan", "Dynlan 690", "192.168.1.13", 8080, "00-0E-AE-01-02-FF"), true}});
  dialogue->Liste->setCurrentRow(1);
  dialogue->show();
  // The window is waited for until it is exposed, so that the picture shows a dialog that has been
  // laid out.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialogue, testing_support::kLongWait.count()));
  // The header's columns stand over the line's.
  EXPECT_EQ(dialogue->LabelEntete->font().family(), dialogue->Liste->font().family());
  if (const char* dossier = std::getenv("KP_SCREENSHOTS")) {
    dialogue->grab().save(QString::fromLocal8Bit(dossier) + "/camera_discovery.png");
  }
}
