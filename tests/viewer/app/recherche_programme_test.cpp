// The search and export dialogs in the built viewer, as an operator uses them: the program runs
// on a virtual X screen of its own against the simulated recorder's recorded day and its
// tickets, badges and zone lines; the test clicks the controls (placed through the test
// driver preloaded into the program, tests/support/pilote), types into the file dialogs, and
// looks at the screen, the files written and what the recorder receives.
//
// With KP_VIEWER_GRAB_DIR set, the screens are kept there (viewer-search-events.png,
// viewer-search-access.png, viewer-export.png, viewer-export-player.png).
#include <gtest/gtest.h>
#include <signal.h>

#include <QImage>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/process/launcher.h"
#include "platform/text/format.h"
#include "recorder_search.h"
#include "tests/support/bytes.h"
#include "tests/viewer/app/programme_x11_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace programme_x11;
using testing_support::Bytes;
using testing_support::WaitUntil;

std::string Utf8(const std::string& cp1252) {
  std::string u;
  for (unsigned char c : cp1252) {
    if (c < 0x80) {
      u += static_cast<char>(c);
    } else {
      u += static_cast<char>(0xC0 | (c >> 6));
      u += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return u;
}

class RechercheProgramme : public ProgrammeViewer {
 protected:
  void SetUp() override {
    ProgrammeViewer::SetUp();
    if (IsSkipped()) return;
    ServitJourEnregistre();
    if (IsSkipped()) return;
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
  }

  void Lance() {
    ProgrammeViewer::Lance();
    if (HasFatalFailure()) return;
    OuvreMagneto();
  }

  std::vector<std::string> Lignes(const std::string& nom) {
    std::vector<std::string> l;
    const std::string t = Texte(nom);
    if (t.empty() || t[0] == '<') return l;
    std::size_t o = 0;
    while (o <= t.size()) {
      const std::size_t f = t.find('\n', o);
      l.push_back(t.substr(o, f == std::string::npos ? std::string::npos : f - o));
      if (f == std::string::npos) break;
      o = f + 1;
    }
    return l;
  }
  // Row i of a list widget (rows of the default style are at most 20 pixels high).
  bool ClicLigne(const std::string& liste, int i) { return Clic(liste, QPoint(60, 8 + i * 17)); }
  bool Entree(const std::string& nom) {
    const QRect r = Position(nom);
    const auto w = FenetreEn(r.center());
    if (!w) return false;
    screen_.Key(*w, testing_support::XSession::kReturn);
    return true;
  }
  // Tab i of the search dialog (tabs of 180 pixels).
  bool Onglet(int i) { return Clic("OngletBarre", QPoint(90 + 180 * i, 12)); }
  // A path typed into the file dialog that has just opened.
  bool SaisitFichier(const std::string& chemin) {
    const auto d = screen_.WaitForTitle("Save As", 60000);
    if (!d || !screen_.WaitForFocus(*d)) return false;
    screen_.Type(*d, chemin);
    screen_.Key(*d, testing_support::XSession::kReturn);
    const bool parti = WaitUntil([&] {
      const auto encore = screen_.Refresh(d->id);
      return !encore || !encore->viewable;
    }, kAttente);
    if (!parti) screen_.Grab().save(QString::fromStdString(inst_.Path("dialogue-fichier.png")));
    return parti;
  }
  bool Boite(const std::string& fragment) {
    return WaitUntil([&] {
      return testing_support::ReadAll(inst_.Path("boites.log")).find(Utf8(fragment)) != std::string::npos;
    }, kAttente);
  }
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

  std::string jourTexte_ = jour_.substr(0, 2) + "/" + jour_.substr(3, 2) + "/" + jour_.substr(6);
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
  GardeApres("LabelRechercheG", "viewer-search-events.png");
  // The chosen line plays from its minute on one tile; the dialog goes.
  ASSERT_TRUE(ClicLigne("ListeRes", 0));
  ASSERT_TRUE(Entree("ListeRes"));
  EXPECT_TRUE(WaitUntil([&] { return Texte("LabelEtatPlay") == "PLAY"; }, kAttente));
  EXPECT_TRUE(WaitUntil([&] { return Texte("LabelHeure").rfind("10:02:", 0) == 0; }, kAttente))
      << Texte("LabelHeure");
  EXPECT_TRUE(WaitUntil([&] { return Recu("\\Entree\\" + jour_ + "\\10\\" + jour_ + "-10-02.264"); },
                        kAttente));
  EXPECT_TRUE(WaitUntil([&] { return Position("ListeRes").isEmpty(); }, kAttente));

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
  EXPECT_EQ(Texte("LabelEtatPlay"), "STOP");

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
}

TEST_F(RechercheProgramme, FilmAndAviExportedFromThePlaybackPanel) {
  Installation();
  // The stand-alone player beside the viewer, as an installation holds it.
  std::error_code e;
  fs::create_hard_link(KP_LECTEURKP9, inst_.Path("LecteurKP9"), e);
  if (e) fs::copy_file(KP_LECTEURKP9, inst_.Path("LecteurKP9"));
  Lance();
  // The marks of the film: the cursor at 10:00 for both, so the film is the 10:00 minute.
  ASSERT_TRUE(Clic("H10"));
  ASSERT_TRUE(WaitUntil([&] { return Texte("LabelHeure") == "10:00:00"; }, kAttente));
  ASSERT_TRUE(Clic("BoutonDebAvi"));
  ASSERT_TRUE(Clic("BoutonFinAvi"));
  ASSERT_TRUE(Clic("BoutonAvi"));
  ASSERT_TRUE(screen_.WaitForTitle("Cr\xC3\xA9" "ation d'un film", 60000));
  EXPECT_EQ(Texte("ListeCamera"), "Entree");
  EXPECT_EQ(Texte("HeureDeb"), "10");
  Garde(screen_.Grab(), "viewer-export.png");
  ASSERT_TRUE(Clic("QSBouton1"));
  fs::create_directories(inst_.Path("cle"));
  const std::string film = inst_.Path("cle/entree");  // the extension comes from the codec
  ASSERT_TRUE(SaisitFichier(film));
  ASSERT_TRUE(Boite("Le film est enregistr\xE9"));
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

  // The same minute as an AVI file, read whole by ffmpeg.
  // The AVI takes the seconds of the period: up to 10:00:30.
  ASSERT_TRUE(Clic("FlagAVI"));
  {
    const QRect r = Position("SecondeFin");
    ASSERT_TRUE(Clic("SecondeFin", QPoint(r.width() - 3, r.height() / 2)));
    const auto dialogue = FenetreEn(r.center());
    ASSERT_TRUE(dialogue.has_value());
    screen_.Key(*dialogue, 0xff08);  // BackSpace
    screen_.Key(*dialogue, 0xff08);
    screen_.Type(*dialogue, "30");
    ASSERT_TRUE(WaitUntil([&] { return Texte("SecondeFin") == "30"; }, kAttente)) << Texte("SecondeFin");
  }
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
