// The search and export dialogs in the built viewer, as an operator uses them: the program runs
// on a virtual X screen of its own against the simulated recorder's recorded day, its event
// snapshots and its tickets, badges and zone lines; the test clicks the controls (placed
// through the test driver preloaded into the program, tests/support/pilote), types into the
// file dialogs, and looks at the screen, the files written and what the recorder receives.
//
// With KP_VIEWER_GRAB_DIR set, the screens are kept there (viewer-search-events.png,
// viewer-search-access.png, viewer-search-zone.png, viewer-export.png,
// viewer-export-player.png).
#include <gtest/gtest.h>
#include <signal.h>

#include <QImage>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/process/launcher.h"
#include "platform/text/format.h"
#include "recorder_fields.h"
#include "recorder_search.h"
#include "recorder_snapshots.h"
#include "tests/support/bytes.h"
#include "tests/viewer/app/programme_x11_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace programme_x11;
using testing_support::Bytes;
using testing_support::WaitUntil;

class RechercheProgramme : public ProgrammeViewer {
 protected:
  void SetUp() override {
    ProgrammeViewer::SetUp();
    if (IsSkipped()) return;
    ServitJourEnregistre();
    if (IsSkipped()) return;
    std::vector<peers::RecordedSnapshot> vignettes;
    std::string erreur;
    if (!peers::MakeEventSnapshots(KP_FFMPEG, KP_PEER_CACHE, lecture_->Day(), flux_, vignettes, erreur))
      GTEST_SKIP() << erreur;
    vignettes_ = std::make_unique<peers::RecorderSnapshots>(peer_, lecture_->Day(), std::move(vignettes));
    recherches_ =
        std::make_unique<peers::RecorderSearch>(peer_, peers::DefaultRecordedSearches(jour_));
  }
  void TearDown() override {
    ProgrammeViewer::TearDown();
    for (pid_t p : autres_) {
      ::kill(p, SIGKILL);
      plat::process::Wait(p, 10000);
    }
  }

  void Installation() {
    ProgrammeViewer::Installation(CamerasDuJour());
    // A LEO register (code 3) filmed by the first camera, an access control by the second.
    inst_.WriteFile("DONNEES/caisses_v1.dat", Bytes(5116).U32(4, 1).Text(8, "Caisse 1").I32(29, 3)
                                                  .I32(73, 1).U32(77, 101).I32(117, 0).str());
    inst_.WriteFile("DONNEES/acces_v1.dat",
                    Bytes(5072).U32(4, 1).Text(8, "Porte Quai").I32(29, 1).U32(33, 102).str());
    // The register's ticket windows open over the second tile (left, top, height, width).
    inst_.WriteFile("DONNEES/caisse3.ini", "780\r\n120\r\n150\r\n480\r\n");
  }

  void Lance() {
    ProgrammeViewer::Lance();
    if (HasFatalFailure()) return;
    OuvreMagneto();
  }

  // The export dialog of the film from 10:00 to 10:04 (after the hour and the marks chosen).
  void DialogueFilm0004();
  void DeuxChiffres(const std::string& nom, const char* chiffres);
  // The screen once a search is over (its notice hidden) and the dialog painted again.
  void GardeApres(const std::string& notice, const char* nom) {
    WaitUntil([&] { return Position(notice).isEmpty(); }, kAttente);
    Commande("fenetres");
    Garde(screen_.Grab(), nom);
  }
  std::string TextePdf(const std::string& pdf) {
    const std::string txt = pdf + ".txt";
    const plat::process::StartResult r =
        plat::process::Start({KP_PDFTOTEXT, "-layout", "-enc", "UTF-8", pdf, txt});
    if (!r.ok || plat::process::Wait(r.pid, 60000) != 0) return {};
    return testing_support::ReadAll(txt);
  }

  // The snapshot the recorder keeps of a camera's event minute.
  const peers::RecordedSnapshot& Vignette(const std::string& camera) {
    for (const peers::RecordedSnapshot& v : vignettes_->Snapshots())
      if (v.camera == camera) return v;
    ADD_FAILURE() << "no snapshot of " << camera;
    return vignettes_->Snapshots().front();
  }
  // The widget shows that picture on the screen (scaled to its size): most of its points are
  // near the picture's.
  bool MontreImage(const std::string& nom, const std::string& jpeg) {
    const QRect r = Position(nom);
    if (r.isEmpty()) return false;
    const QImage ecran = screen_.Grab().copy(r);
    const QImage attendue = QImage::fromData(reinterpret_cast<const uchar*>(jpeg.data()),
                                             static_cast<int>(jpeg.size()), "JPG")
                                .scaled(r.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    int proches = 0, points = 0;
    for (int y = 2; y + 2 < r.height(); y += 3)
      for (int x = 2; x + 2 < r.width(); x += 3) {
        const QColor a = ecran.pixelColor(x, y), b = attendue.pixelColor(x, y);
        ++points;
        if (std::abs(a.red() - b.red()) < 60 && std::abs(a.green() - b.green()) < 60 &&
            std::abs(a.blue() - b.blue()) < 60)
          ++proches;
      }
    return points > 0 && proches * 10 >= points * 7 && Couleurs(ecran) > 6;
  }
  // The seconds of a "hh:mm:ss" text (-1 when it is none).
  static int Secondes(const std::string& t) {
    if (t.size() != 8 || t[2] != ':' || t[5] != ':') return -1;
    return std::atoi(t.substr(0, 2).c_str()) * 3600 + std::atoi(t.substr(3, 2).c_str()) * 60 +
           std::atoi(t.substr(6, 2).c_str());
  }

  std::string jourTexte_ = jour_.substr(0, 2) + "/" + jour_.substr(3, 2) + "/" + jour_.substr(6);
  std::unique_ptr<peers::RecorderSnapshots> vignettes_;
  std::unique_ptr<peers::RecorderSearch> recherches_;
  std::vector<pid_t> autres_;
};

TEST_F(RechercheProgramme, EventsTicketsAndBadgesAreFoundPrintedAndPlayed) {
  Installation();
  Lance();
  ASSERT_TRUE(Clic("BoutonRecherche"));
  ASSERT_TRUE(screen_.WaitForTitle("Recherche d'\xC3\xA9v\xC3\xA9nements", 60000));

  // Events of the first camera today, from the recorder's day summary.
  ASSERT_TRUE(ClicLigne("ListeCameraG", 0));
  ASSERT_TRUE(Clic("BoutonOKG"));
  std::vector<std::string> lignes;
  ASSERT_TRUE(WaitUntil([&] { return (lignes = Lignes("ListeRes")).size() == 1; }, kAttente))
      << Texte("ListeRes");
  EXPECT_EQ(lignes[0], Utf8("Le " + jourTexte_ + " \xE0 10H02 : Entree->Mouvement d\xE9tect\xE9"));
  EXPECT_TRUE(Recu("MAGNETO;AL_JOURNEE;D:\\rec\\Entree;" + jour_ + ";2;Entree;"));
  // A click on the line shows the recorder's snapshot of the event; the detection's second
  // comes from the recorder's detection file beside it.
  ASSERT_TRUE(ClicLigne("ListeRes", 0));
  const std::string minute = "D:\\rec\\Entree\\" + jour_ + "\\10\\" + jour_ + "-10-02";
  EXPECT_TRUE(WaitUntil([&] { return Recu("MAGNETO;FICHIER;" + minute + ".jpg;"); }, kAttente));
  EXPECT_TRUE(WaitUntil([&] { return Recu("MAGNETO;FICHIER;" + minute + ".dct;"); }, kAttente));
  EXPECT_TRUE(WaitUntil([&] { return MontreImage("ImageEvt", Vignette("Entree").jpeg); }, kAttente));
  EXPECT_FALSE(Visible("LabelPasImage"));
  GardeApres("LabelRechercheG", "viewer-search-events.png");
  // The chosen line plays on one tile from the detection's second (17); the dialog goes.
  ASSERT_TRUE(Entree("ListeRes"));
  EXPECT_TRUE(WaitUntil([&] { return Texte("LabelEtatPlay") == "PLAY"; }, kAttente));
  const int debut = Secondes(Texte("LabelHeure"));
  EXPECT_GE(debut, 10 * 3600 + 2 * 60 + 17) << Texte("LabelHeure");
  EXPECT_LT(debut, 10 * 3600 + 3 * 60) << Texte("LabelHeure");
  EXPECT_TRUE(WaitUntil([&] { return Recu("\\Entree\\" + jour_ + "\\10\\" + jour_ + "-10-02.264"); },
                        kAttente));
  EXPECT_TRUE(WaitUntil([&] { return Position("ListeRes").isEmpty(); }, kAttente));
  EXPECT_TRUE(WaitUntil([&] { return Couleurs(Image("Image1")) > 12; }, kAttente));

  // Tickets of the register: the recorder's summary, a line per ticket; the jump shows the
  // still picture two seconds before the ticket on four tiles.
  ASSERT_TRUE(Clic("BoutonRecherche"));
  ASSERT_TRUE(WaitUntil([&] { return !Position("OngletBarre").isEmpty(); }, kAttente));
  ASSERT_TRUE(Onglet(2));
  ASSERT_TRUE(ClicLigne("ListeCaisses", 0));
  ASSERT_TRUE(Clic("BoutonOKL"));
  ASSERT_TRUE(WaitUntil([&] { return (lignes = Lignes("ListeResL")).size() == 2; }, kAttente))
      << Texte("ListeResL");
  EXPECT_EQ(lignes[0], Utf8("Le " + jour_ + "-10-01 \xE0 10H01M04 : Caisse 1             Entree  "
                            "             Ticket 12 VENTE 3,50 EUR PAUL"));
  ASSERT_TRUE(ClicLigne("ListeResL", 0));
  ASSERT_TRUE(Entree("ListeResL"));
  EXPECT_TRUE(WaitUntil([&] { return Texte("LabelHeure") == "10:01:02"; }, kAttente)) << Texte("LabelHeure");
  // The register's ticket windows (its text window and the one behind it) are shown, where
  // the register's placement puts them.
  EXPECT_TRUE(WaitUntil([&] { return Visible("DCaisses3") && Visible("DCaisses19"); }, kAttente));
  EXPECT_TRUE(
      WaitUntil([&] { return Position("DCaisses3") == QRect(780, 120, 480, 150); }, kAttente))
      << Position("DCaisses3").x() << "," << Position("DCaisses3").y();
  EXPECT_EQ(Texte("LabelEtatPlay"), "STOP");
  // The camera's tile shows the still picture of that moment, without Play.
  EXPECT_TRUE(WaitUntil([&] { return Couleurs(Image("Image1")) > 12; }, kAttente));
  EXPECT_TRUE(Recu("MAGNETO;FIC_BLOC;D:\\rec\\Entree\\" + jour_ + "\\10\\" + jour_ + "-10-01.264;0;"));
  Garde(screen_.Grab(), "viewer-search-still-picture.png");

  // Badges of the access control: 100 lines; printed to a PDF file on two pages of 65 and 35.
  ASSERT_TRUE(Clic("BoutonRecherche"));
  ASSERT_TRUE(WaitUntil([&] { return !Position("OngletBarre").isEmpty(); }, kAttente));
  ASSERT_TRUE(Onglet(3));
  ASSERT_TRUE(ClicLigne("ListeAXC", 0));
  ASSERT_TRUE(Clic("BoutonOKA"));
  ASSERT_TRUE(WaitUntil([&] { return (lignes = Lignes("ListeResA")).size() == 100; }, kAttente))
      << Texte("ListeResA").substr(0, 300);
  EXPECT_EQ(lignes[1], Utf8("Le " + jour_ + "-10-00 \xE0 10H00M40 : Porte Quai           Quai    "
                            "             Martin"));
  GardeApres("LabelRechercheA", "viewer-search-access.png");
  ASSERT_TRUE(Clic("BoutonImpToutA"));
  ASSERT_TRUE(Clic("BoutonPdf"));
  const std::string pdf = inst_.Path("badges.pdf");
  ASSERT_TRUE(SaisitFichier(pdf));
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(pdf) && fs::file_size(pdf) > 1000; }, kAttente));
  std::string texte;
  ASSERT_TRUE(WaitUntil([&] { return !(texte = TextePdf(pdf)).empty() && texte.find("Page 2") != std::string::npos; },
                        kAttente));
  const std::size_t saut = texte.find('\f');
  ASSERT_NE(saut, std::string::npos);
  const std::string page1 = texte.substr(0, saut), page2 = texte.substr(saut + 1);
  auto compte = [](const std::string& t, const std::string& mot) {
    int n = 0;
    for (std::size_t p = t.find(mot); p != std::string::npos; p = t.find(mot, p + 1)) ++n;
    return n;
  };
  EXPECT_EQ(compte(page1, "Porte Quai"), 65);
  EXPECT_EQ(compte(page2, "Porte Quai"), 35);
  EXPECT_NE(page1.find(Utf8("Enregistreur Vid\xE9o")), std::string::npos);
  EXPECT_NE(page1.find("Page 1"), std::string::npos);
  EXPECT_NE(page1.find("Recherche"), std::string::npos);
  // A badge plays from two seconds before it, on four tiles.
  ASSERT_TRUE(ClicLigne("ListeResA", 1));
  ASSERT_TRUE(Entree("ListeResA"));
  EXPECT_TRUE(WaitUntil([&] { return Texte("LabelEtatPlay") == "PLAY"; }, kAttente));
  EXPECT_TRUE(WaitUntil([&] { return Texte("LabelHeure").rfind("10:00:", 0) == 0; }, kAttente));
  EXPECT_TRUE(WaitUntil([&] { return Recu("\\Quai\\" + jour_ + "\\10\\" + jour_ + "-10-00.mp4"); }, kAttente));

  // Back to live mode: the search dialog, open beside the playback, goes with it. (The dialog
  // lies over the button bar; an operator moves it aside to reach "Live": the driver presses
  // the button itself.)
  ASSERT_TRUE(Clic("BoutonRecherche"));
  ASSERT_TRUE(WaitUntil([&] { return !Position("OngletBarre").isEmpty(); }, kAttente));
  ASSERT_EQ(Commande("clic BoutonLive"), "ok");
  EXPECT_TRUE(WaitUntil([&] { return Position("OngletBarre").isEmpty(); }, kAttente))
      << Commande("fenetres");
}

TEST_F(RechercheProgramme, FilmAndAviExportedFromThePlaybackPanel) {
  Installation();
  // The stand-alone player and its decoders beside the viewer, as an installation holds them,
  // and the pictures the player copy takes along.
  for (const auto& [de, vers] : {std::pair<std::string, std::string>{KP_LECTEURKP9, "LecteurKP9"},
                                 {KP_TOVMP4_LIB, "libTovMp4Dll.so"},
                                 {KP_TOVH264_LIB, "libTOV_H264.so"}}) {
    std::error_code e;
    fs::create_hard_link(de, inst_.Path(vers), e);
    if (e) fs::copy_file(de, inst_.Path(vers));
  }
  inst_.WriteFile("Skins/logo.bmp", "BM logo de l'installation");
  inst_.WriteFile("DONNEES/pub.jpg", "publicite");
  Lance();
  // The marks of the film: the cursor at 10:00 for both, so the film is the 10:00 minute.
  ASSERT_TRUE(Clic("H10"));
  ASSERT_TRUE(WaitUntil([&] { return Texte("LabelHeure") == "10:00:00"; }, kAttente));
  // The photo button: the selected tile's picture at the cursor, in the file named.
  ASSERT_TRUE(WaitUntil([&] { return Couleurs(Image("Image1")) > 12; }, kAttente));
  ASSERT_TRUE(Clic("Image1"));
  ASSERT_TRUE(Clic("BoutonPhoto"));
  fs::create_directories(inst_.Path("cle"));
  const std::string photo = inst_.Path("cle/photo.jpg");
  ASSERT_TRUE(SaisitFichier(photo));
  ASSERT_TRUE(Boite("La photo est enregistr\xE9" "e")) << testing_support::ReadAll(inst_.Path("boites.log"));
  EXPECT_EQ(testing_support::ReadAll(photo).substr(0, 3), "\xFF\xD8\xFF");
  EXPECT_GT(Couleurs(QImage(QString::fromStdString(photo))), 12);
  ASSERT_TRUE(Clic("BoutonDebAvi"));
  ASSERT_TRUE(Clic("BoutonFinAvi"));
  ASSERT_TRUE(Clic("BoutonAvi"));
  ASSERT_TRUE(screen_.WaitForTitle("Cr\xC3\xA9" "ation d'un film", 60000));
  EXPECT_EQ(Texte("ListeCamera"), "Entree");
  EXPECT_EQ(Texte("HeureDeb"), "10");
  Garde(screen_.Grab(), "viewer-export.png");
  ASSERT_TRUE(Clic("QSBouton1"));
  const std::string film = inst_.Path("cle/entree");  // the extension comes from the codec
  ASSERT_TRUE(SaisitFichier(film));
  ASSERT_TRUE(Boite("Le film est enregistr\xE9")) << testing_support::ReadAll(inst_.Path("boites.log"));
  const std::string octets = testing_support::ReadAll(film + ".264");
  const peers::RecordedStream& s = flux_.at("Entree");
  ASSERT_EQ(octets.size(), 8 + s.bytes.size());
  EXPECT_EQ(octets.substr(8), s.bytes);
  EXPECT_TRUE(fs::exists(film + ".hrd"));
  // "Visualiser le film": the stand-alone player opens it and shows its pictures.
  ASSERT_TRUE(Clic("BoutonVisu"));
  const auto lecteur = screen_.WaitForTitle("orvaleKP9 : Lecteur autonome", 60000);
  ASSERT_TRUE(lecteur.has_value()) << "the player never came up";
  // Its picture (the upper part of its window, above its controls) shows the test pattern.
  const QRect image(lecteur->geometry.x(), lecteur->geometry.y(), lecteur->geometry.width(),
                    lecteur->geometry.height() * 2 / 3);
  EXPECT_TRUE(WaitUntil([&] { return Couleurs(screen_.Grab().copy(image)) > 12; }, kAttente));
  Garde(screen_.Grab(), "viewer-export-player.png");
  screen_.CloseBox(*lecteur);
  ASSERT_TRUE(WaitUntil([&] {
    const auto encore = screen_.Refresh(lecteur->id);
    return !encore || !encore->viewable;
  }, kAttente)) << "the player stays";

  // "Copier le lecteur KP9": the player, its decoders, the two pictures and the autorun file
  // beside the film.
  ASSERT_TRUE(Clic("BoutonCopierLecteur"));
  ASSERT_TRUE(Boite("Le Lecteur est enregistr\xE9"));
  for (const auto& [installe, copie] : {std::pair<std::string, std::string>{"LecteurKP9", "LecteurKP9"},
                                        {"libTovMp4Dll.so", "libTovMp4Dll.so"},
                                        {"libTOV_H264.so", "libTOV_H264.so"},
                                        {"Skins/logo.bmp", "logo1.jpg"},
                                        {"DONNEES/pub.jpg", "logo2.jpg"}}) {
    SCOPED_TRACE(copie);
    const std::string octets = testing_support::ReadAll(inst_.Path("cle/" + copie));
    EXPECT_FALSE(octets.empty());
    EXPECT_EQ(octets, testing_support::ReadAll(inst_.Path(installe)));
  }
  EXPECT_TRUE(fs::status(inst_.Path("cle/LecteurKP9")).permissions() >= fs::perms::owner_exec);
  EXPECT_EQ(testing_support::ReadAll(inst_.Path("cle/Autorun.inf")),
            "[autorun]\r\nOPEN = LecteurKP9 entree.264\r\n");
  // The medium's autorun line, run in its folder, plays the film with the copied player.
  {
    QProcess copie;
    QProcessEnvironment env = screen_.ProgramEnvironment();
    env.insert("KP9_BOX_LOG", QString::fromStdString(inst_.Path("boites-copie.log")));
    env.insert("SDL_AUDIODRIVER", "dummy");
    const QString asan = env.value("ASAN_OPTIONS");
    env.insert("ASAN_OPTIONS", (asan.isEmpty() ? "" : asan + ":") + "detect_leaks=0");
    copie.setProcessEnvironment(env);
    copie.setWorkingDirectory(QString::fromStdString(inst_.Path("cle")));
    copie.setProcessChannelMode(QProcess::ForwardedChannels);
    copie.start(QString::fromStdString(inst_.Path("cle/LecteurKP9")), {"entree.264"});
    ASSERT_TRUE(copie.waitForStarted(30000));
    const auto fenetre = screen_.WaitForTitle("orvaleKP9 : Lecteur autonome", 60000);
    ASSERT_TRUE(fenetre.has_value()) << "the copied player never came up";
    const QRect zone(fenetre->geometry.x(), fenetre->geometry.y(), fenetre->geometry.width(),
                     fenetre->geometry.height() * 2 / 3);
    EXPECT_TRUE(WaitUntil([&] { return Couleurs(screen_.Grab().copy(zone)) > 12; }, kAttente));
    copie.kill();
    copie.waitForFinished(10000);
  }

  // The same minute as an AVI file, read whole by ffmpeg.
  // The AVI takes the seconds of the period: up to 10:00:30.
  ASSERT_TRUE(Clic("FlagAVI"));
  ASSERT_NO_FATAL_FAILURE(DeuxChiffres("SecondeFin", "30"));
  ASSERT_TRUE(Clic("QSBouton1"));
  const std::string avi = inst_.Path("cle/entree.avi");
  ASSERT_TRUE(SaisitFichier(inst_.Path("cle/entree"))) << [&] { screen_.Grab().save("/tmp/vs-grab/df.png"); return ""; }();
  ASSERT_TRUE(WaitUntil([&] {
    const std::string b = testing_support::ReadAll(inst_.Path("boites.log"));
    return b.find(Utf8("Le film est enregistr\xE9")) != b.rfind(Utf8("Le film est enregistr\xE9"));
  }, kAttente)) << testing_support::ReadAll(inst_.Path("boites.log"));
  ASSERT_TRUE(fs::exists(avi)) << testing_support::ReadAll(inst_.Path("boites.log"));
  const plat::process::StartResult r =
      plat::process::Start({KP_FFMPEG, "-v", "error", "-xerror", "-i", avi, "-f", "null", "-"});
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(plat::process::Wait(r.pid, 120000), 0);
}

}  // namespace

namespace {

// The recorder's film files over a slow link (64 KB every 30 ms, about 2 MB/s) until half of
// the file of the minute `coupee` ("hh-mm", e.g. "10-01") was sent: there the recorder stops,
// in the middle of that reply, and takes no further connection. Files of other minutes (the
// minutes before it, a still picture the panel asked for meanwhile) are served whole.
void LienLentQuiSArrete(peers::RecorderPeer& peer, const peers::RecorderPlayback& jour,
                        const std::string& coupee) {
  const peers::RecorderPeer::Handler avant = peer.HandlerFor("MAGNETO;FICHIER");
  peer.SetHandler("MAGNETO;FICHIER", [&peer, &jour, avant, coupee](peers::RecorderConnection& c,
                                                                   const std::string& r) {
    std::string octets;
    const std::string chemin = peers::RequestField(r, 2);
    if (chemin.size() < 4 || chemin.substr(chemin.size() - 4) != ".264" || !jour.File(chemin, octets)) {
      avant(c, r);
      return;
    }
    const bool coupe = chemin.find("-" + coupee + ".264") != std::string::npos;
    const std::size_t moitie = octets.size() / 2;
    octets += "##HORSLIMITE##";
    std::size_t envoyes = 0;
    for (std::size_t o = 0; o < octets.size(); o += 65536) {
      if (coupe && envoyes >= moitie) {
        peer.SetRefuse(true);
        c.EndConnection();
        return;
      }
      const std::string morceau = octets.substr(o, 65536);
      if (!c.Send(morceau)) return;
      envoyes += morceau.size();
      c.Pause(30);
    }
  });
}

}  // namespace

// The export dialog of a film from 10:00 to 10:04 (five minutes of the first camera), by the
// marks at 10:00 and the end minute typed.
void RechercheProgramme::DialogueFilm0004() {
  ASSERT_TRUE(Clic("H10"));
  ASSERT_TRUE(WaitUntil([&] { return Texte("LabelHeure") == "10:00:00"; }, kAttente));
  ASSERT_TRUE(Clic("BoutonDebAvi"));
  ASSERT_TRUE(Clic("BoutonFinAvi"));
  ASSERT_TRUE(Clic("BoutonAvi"));
  ASSERT_TRUE(screen_.WaitForTitle("Cr\xC3\xA9" "ation d'un film", 60000));
  ASSERT_NO_FATAL_FAILURE(DeuxChiffres("MinuteFin", "04"));
}

// Two digits typed over those of a field of the dialog, from its right end.
void RechercheProgramme::DeuxChiffres(const std::string& nom, const char* chiffres) {
  const QRect r = Position(nom);
  ASSERT_TRUE(Clic(nom, QPoint(r.width() - 3, r.height() / 2)));
  const auto dialogue = FenetreEn(r.center());
  ASSERT_TRUE(dialogue.has_value());
  screen_.Key(*dialogue, 0xff08);  // BackSpace
  screen_.Key(*dialogue, 0xff08);
  screen_.Type(*dialogue, chiffres);
  ASSERT_TRUE(WaitUntil([&] { return Texte(nom) == chiffres; }, kAttente)) << Texte(nom);
}

TEST_F(RechercheProgramme, AnExportTheRecorderStopsFeedingFailsAndLeavesNoFilm) {
  Installation();
  Lance();
  ASSERT_NO_FATAL_FAILURE(DialogueFilm0004());
  // The recorder stops half-way through the second minute's file.
  LienLentQuiSArrete(peer_, *lecture_, "10-01");
  ASSERT_TRUE(Clic("QSBouton1"));
  fs::create_directories(inst_.Path("cle"));
  ASSERT_TRUE(SaisitFichier(inst_.Path("cle/entree")));
  // Reported as failed, naming the minutes that did not come; nothing under the film's name
  // (nor any half-written file beside it).
  EXPECT_TRUE(Boite("Erreur de cr\xE9" "ation (-6) : l'enregistreur n'a pas envoy\xE9 les images "
                    "de 10:01 \xE0 10:04, le film n'est pas enregistr\xE9"))
      << testing_support::ReadAll(inst_.Path("boites.log"));
  EXPECT_EQ(testing_support::ReadAll(inst_.Path("boites.log")).find(Utf8("Le film est enregistr\xE9")),
            std::string::npos);
  EXPECT_TRUE(fs::is_empty(inst_.Path("cle")));
  EXPECT_FALSE(Visible("BoutonVisu"));
  EXPECT_FALSE(Visible("BoutonCopierLecteur"));
}

// The first tile's still picture at the cursor (asked when the hour was chosen) is fetched
// while the export fetches its first minute: the recorder cuts the tile's header requests
// until the export asks for 10:00, and gives that minute only once the tile asked again (a
// retry, as after a recorder that did not answer). The film holds all five minutes.
TEST_F(RechercheProgramme, AStillPictureFetchedDuringAnExportLeavesTheFilmWhole) {
  Installation();
  struct Etat {
    std::atomic<bool> exportDemande{false}, tuilePendant{false};
  };
  auto etat = std::make_shared<Etat>();
  // Bounded waits of a handler (30 s).
  auto attend = [](peers::RecorderConnection& c, const std::atomic<bool>& drapeau) {
    for (int i = 0; i < 600 && !drapeau && !c.Stopping(); ++i) c.Pause(50);
  };
  const std::string minute0 = "\\Entree\\" + jour_ + "\\10\\" + jour_ + "-10-00.264;";
  const peers::RecorderPeer::Handler entete = peer_.HandlerFor("MAGNETO;FIC_INFO");
  peer_.SetHandler("MAGNETO;FIC_INFO", [=](peers::RecorderConnection& c, const std::string& r) {
    if (r.find(minute0) == std::string::npos) return entete(c, r);
    if (!etat->exportDemande) {
      attend(c, etat->exportDemande);
      c.EndConnection();
      return;
    }
    entete(c, r);
    etat->tuilePendant = true;
  });
  const peers::RecorderPeer::Handler fichier = peer_.HandlerFor("MAGNETO;FICHIER");
  peer_.SetHandler("MAGNETO;FICHIER", [=](peers::RecorderConnection& c, const std::string& r) {
    if (r.find(minute0) != std::string::npos && !etat->exportDemande) {
      etat->exportDemande = true;
      attend(c, etat->tuilePendant);
    }
    fichier(c, r);
  });
  Lance();
  ASSERT_NO_FATAL_FAILURE(DialogueFilm0004());
  ASSERT_TRUE(Clic("QSBouton1"));
  fs::create_directories(inst_.Path("cle"));
  ASSERT_TRUE(SaisitFichier(inst_.Path("cle/entree")));
  EXPECT_TRUE(Boite("Le film est enregistr\xE9")) << testing_support::ReadAll(inst_.Path("boites.log"));
  EXPECT_TRUE(etat->tuilePendant);
  const std::string octets = testing_support::ReadAll(inst_.Path("cle/entree.264"));
  const peers::RecordedStream& s = flux_.at("Entree");
  ASSERT_EQ(octets.size(), 8 + 5 * s.bytes.size());
  std::uint32_t images = 0;
  for (int i = 3; i >= 0; --i) images = images << 8 | static_cast<unsigned char>(octets[i]);
  EXPECT_EQ(images, 5 * s.frames);
}

TEST_F(RechercheProgramme, AZoneDrawnOnTheCameraFindsItsMinutesAndAResultPlays) {
  Installation();
  // The message boxes show (the test driver answers them with their default button), in the
  // program's language.
  ProgrammeViewer::Lance("DIRECT", true);
  ASSERT_NO_FATAL_FAILURE(OuvreMagneto());
  ASSERT_TRUE(Clic("BoutonRecherche"));
  ASSERT_TRUE(screen_.WaitForTitle("Recherche d'\xC3\xA9v\xC3\xA9nements", 60000));
  ASSERT_TRUE(Onglet(4));
  ASSERT_TRUE(WaitUntil([&] { return Visible("BoutonOKZone"); }, kAttente));

  // The camera chosen: it goes alone on the main window.
  ASSERT_TRUE(Clic("ListeCameraZone"));
  {
    const auto w = FenetreEn(Position("ListeCameraZone").center());
    ASSERT_TRUE(w.has_value());
    for (int i = 0; i < 3; ++i) screen_.Key(*w, 0xff54);  // Down, to the third camera
    screen_.Key(*w, testing_support::XSession::kReturn);
  }
  ASSERT_TRUE(WaitUntil([&] { return Texte("ListeCameraZone") == "Bureau"; }, kAttente))
      << Texte("ListeCameraZone");
  // A zone over the picture's bottom right corner: the recorder's zone lines give 10:02 (a
  // point at second 5) and 10:03 (second 12), one line a minute.
  {
    const QRect r = Position("ImageZone");
    ASSERT_FALSE(r.isEmpty());
    const auto w = FenetreEn(r.center());
    ASSERT_TRUE(w.has_value());
    auto en = [&](int x, int y) {
      return r.topLeft() + QPoint(x * r.width() / 320, y * r.height() / 240) - w->geometry.topLeft();
    };
    screen_.Drag(*w, en(250, 190), en(316, 236));
    ASSERT_TRUE(WaitUntil([&] { return Visible("RectangleZone"); }, kAttente));
  }
  std::vector<std::string> lignes;
  for (int passe = 0; passe < 2; ++passe) {
    // The second search asks whether to clear the first one's lines (the default: yes).
    ASSERT_TRUE(Clic("BoutonOKZone"));
    ASSERT_TRUE(WaitUntil([&] {
      return (lignes = Lignes("ListeResZone")).size() == 2 &&
             Recu("MAGNETO;RECAP_CRD;Bureau;" + jour_ + ";23;59;") &&
             (passe == 0 || RequetesAvec("RECAP_CRD;Bureau;" + jour_ + ";23;59;").size() == 2);
    }, std::chrono::minutes(3))) << Texte("ListeResZone");
  }
  EXPECT_EQ(lignes[0], Utf8("Le " + jourTexte_ + " \xE0 10H02M05 : Bureau->Mouvement d\xE9tect\xE9"));
  EXPECT_EQ(lignes[1], Utf8("Le " + jourTexte_ + " \xE0 10H03M12 : Bureau->Mouvement d\xE9tect\xE9"));
  // Qt's own buttons of the question speak French.
  EXPECT_TRUE(WaitUntil([&] {
    return testing_support::ReadAll(pilote_ + "/boutons").find(Utf8("Enregistreur Vid\xE9o|&Oui/&Non")) !=
           std::string::npos;
  }, kAttente)) << testing_support::ReadAll(pilote_ + "/boutons");
  EXPECT_NE(testing_support::ReadAll(pilote_ + "/boites").find(Utf8("Effacer la recherche pr\xE9" "c\xE9" "dente ?")),
            std::string::npos);

  // A minute without an event has no snapshot; the suspicious object's minute shows its own.
  ASSERT_TRUE(ClicLigne("ListeResZone", 0));
  EXPECT_TRUE(WaitUntil([&] { return Visible("LabelPasImageZone") && !Visible("ImageEvtZone"); }, kAttente));
  ASSERT_TRUE(ClicLigne("ListeResZone", 1));
  EXPECT_TRUE(WaitUntil([&] { return MontreImage("ImageEvtZone", Vignette("Bureau").jpeg); }, kAttente));
  EXPECT_FALSE(Visible("LabelPasImageZone"));
  Commande("fenetres");
  Garde(screen_.Grab(), "viewer-search-zone.png");

  // The line played: the camera alone from 10:03:12, playing; the dialog goes.
  ASSERT_TRUE(Entree("ListeResZone"));
  EXPECT_TRUE(WaitUntil([&] { return Position("ListeResZone").isEmpty(); }, kAttente));
  EXPECT_TRUE(WaitUntil([&] { return Texte("LabelEtatPlay") == "PLAY"; }, kAttente));
  const int debut = Secondes(Texte("LabelHeure"));
  EXPECT_GE(debut, 10 * 3600 + 3 * 60 + 12) << Texte("LabelHeure");
  EXPECT_LT(debut, 10 * 3600 + 4 * 60) << Texte("LabelHeure");
  EXPECT_TRUE(WaitUntil([&] { return Recu("\\Bureau\\" + jour_ + "\\10\\" + jour_ + "-10-03.mjp"); },
                        kAttente));
}
