// The ticket windows and the comparison window in the built viewer, as an operator uses them:
// the program runs on a virtual X screen of its own against the simulated recorder; the test
// clicks the window's controls (it learns where they are from the test driver preloaded into
// the program, tests/support/pilote) and reads what they show.
//
// With KP_VIEWER_GRAB_DIR set, the screens are kept there (viewer-tickets.png,
// viewer-comparison.png, viewer-comparison-film.png).
#include <gtest/gtest.h>

#include <QImage>
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/text/format.h"
#include "tests/support/bytes.h"
#include "tests/viewer/app/programme_x11_fixture.h"

namespace {

using namespace programme_x11;
using testing_support::Bytes;
using testing_support::WaitUntil;

// The shared fixture with the few gestures these windows need beside the clicks.
class ProgrammeViewer : public programme_x11::ProgrammeViewer {
 protected:
  bool DoubleClic(const std::string& nom) {
    const QRect r = Position(nom);
    if (r.isEmpty()) return false;
    const QPoint global = r.center();
    const auto f = FenetreEn(global);
    if (!f) return false;
    screen_.DoubleClick(*f, global - f->geometry.topLeft());
    return true;
  }
  // Item `index` of the `nombre` items of a drop-down list, chosen in its list.
  bool Choisit(const std::string& nom, int index, int nombre) {
    if (!Clic(nom)) return false;
    const auto liste = screen_.WaitFor([](const auto& w) { return w.popup && w.viewable; });
    if (!liste) return false;
    const QRect g = liste->geometry;
    screen_.Click(*liste, QPoint(g.width() / 2, (2 * index + 1) * g.height() / (2 * nombre)));
    return true;
  }
};

// ---- The comparison window ------------------------------------------------------------------

// Two motion-JPEG cameras whose recordings lie on this machine (local monitoring), 10:00
// to 10:02 today, and a film of 10 s; the comparison window opened from playback at 10:00:00.
class Comparaison : public ProgrammeViewer {
 protected:
  void Ouvre() {
    const std::string racine = inst_.Path("rec");
    peers::RecordedDay jour;
    jour.day = jour_;
    jour.cameras = {{"Bureau", racine + "\\Bureau", 1, 5},
                    {"Reserve", racine + "\\Reserve", 1, 5}};
    jour.minutes.resize(2);
    for (int c = 0; c < 2; ++c)
      for (int m = 0; m <= 2; ++m) jour.minutes[c].push_back({10, m, false, false, false, false});
    std::map<std::string, peers::RecordedStream> flux;
    std::string erreur;
    if (!peers::MakeRecordedStreams(KP_FFMPEG, KP_PEER_CACHE, jour, flux, erreur)) {
      GTEST_SKIP() << erreur;
    }
    ASSERT_TRUE(peers::WriteRecordedStore(jour, flux, erreur)) << erreur;
    // The film as the film export writes its main file (frame count, duration in ms, the
    // pictures), with the 20 bytes a film ends with.
    std::string film = Bytes(8).U32(0, 50).U32(4, 10000).str();
    for (int i = 0; i < 50; ++i) film += flux["Reserve"].jpegs.at(static_cast<std::size_t>(i));
    film += std::string(20, '\0');
    inst_.WriteFile("Films/essai.mjp", film);
    Installation(
        {{201, "Bureau", 1, racine + "\\Bureau"}, {202, "Reserve", 1, racine + "\\Reserve"}});
    ASSERT_NO_FATAL_FAILURE(Lance("DIRECT MONITORING_LOCAL"));
    ASSERT_NO_FATAL_FAILURE(OuvreMagneto());
    ASSERT_TRUE(Clic("H10"));
    ASSERT_TRUE(WaitUntil([&] { return Texte("LabelHeure") == "10:00:00"; }, kAttente))
        << Texte("LabelHeure");
    ASSERT_TRUE(Clic("BoutonComparer"));
    ASSERT_TRUE(WaitUntil([&] { return Visible("DComparer/ComboChoix1"); }, kAttente));
    debut_ = "Le " + jour_ + " \xC3\xA0 10:00:00";
  }
  std::string debut_;
};

TEST_F(Comparaison, TwoRecordingsPlayChainMinutesStepAndGiveTheCursorBack) {
  Ouvre();
  if (IsSkipped() || HasFatalFailure()) return;
  // Both sides on the first motion-JPEG camera at the playback cursor, each showing its
  // picture there.
  EXPECT_EQ(Texte("DComparer/NomDeLaSequence1"), debut_);
  EXPECT_EQ(Texte("DComparer/NomDeLaSequence2"), debut_);
  EXPECT_EQ(Texte("DComparer/ComboChoix1"), "Bureau");
  for (const char* image : {"DComparer/Image1", "DComparer/Image2"}) {
    EXPECT_TRUE(WaitUntil([&] { return Couleurs(Image(image)) > 12; }, kAttente)) << image;
  }
  // The right side takes the other camera.
  ASSERT_TRUE(Choisit("DComparer/ComboChoix2", 1, 3));
  ASSERT_TRUE(WaitUntil([&] { return Texte("DComparer/ComboChoix2") == "Reserve"; }, kAttente));

  // The left side near the end of its minute, then both played: the left one goes on into
  // 10:01.
  {
    const QRect r = Position("DComparer/CurseurMinutes1");
    ASSERT_FALSE(r.isEmpty());
    ASSERT_TRUE(Clic("DComparer/CurseurMinutes1", QPoint(r.width() * 52 / 3559, r.height() / 2)));
  }
  ASSERT_TRUE(WaitUntil([&] { return Texte("DComparer/NomDeLaSequence1") != debut_; }, kAttente));
  EXPECT_EQ(Texte("DComparer/NomDeLaSequence2"), debut_);  // the other side stays
  ASSERT_TRUE(Clic("DComparer/BoutonPlayC"));
  EXPECT_TRUE(WaitUntil(
      [&] { return Texte("DComparer/NomDeLaSequence1").find("10:01:") != std::string::npos; }, kAttente))
      << Texte("DComparer/NomDeLaSequence1");
  EXPECT_TRUE(WaitUntil([&] { return Texte("DComparer/NomDeLaSequence2") != debut_; }, kAttente));
  Garde(screen_.Grab(), "viewer-comparison.png");

  // Pause, two pictures on, one back: the picture after the first step again (a step back
  // needs two pictures before the one on screen, and the pause may come at a file's first).
  ASSERT_TRUE(Clic("DComparer/BoutonStopC"));
  ASSERT_TRUE(WaitUntil([&] { return Visible("DComparer/BoutonPlay1") && Visible("DComparer/BoutonPlayC"); }, kAttente));
  // A picture the player was decoding when the pause came is still drawn after it: the
  // picture to step from is the one that stays, unchanged for many picture periods.
  QImage avant;
  ASSERT_TRUE(WaitUntil(
      [&] {
        avant = Image("DComparer/Image1");
        return !avant.isNull() && testing_support::NeverWithin(std::chrono::milliseconds(1500), [&] {
                 return Image("DComparer/Image1") != avant;
               });
      },
      kAttente));
  ASSERT_TRUE(Clic("DComparer/BoutonSuivant1"));
  QImage premier;
  ASSERT_TRUE(WaitUntil([&] { return (premier = Image("DComparer/Image1")) != avant; }, kAttente));
  ASSERT_TRUE(Clic("DComparer/BoutonSuivant1"));
  ASSERT_TRUE(WaitUntil(
      [&] {
        const QImage i = Image("DComparer/Image1");
        return i != avant && i != premier;
      },
      kAttente));
  ASSERT_TRUE(Clic("DComparer/BoutonPrecedent1"));
  EXPECT_TRUE(WaitUntil([&] { return Image("DComparer/Image1") == premier; }, kAttente));

  // "Retour": the main window's cursor takes the left side's.
  const std::string gauche = Texte("DComparer/NomDeLaSequence1");
  ASSERT_TRUE(Clic("DComparer/BoutonAccueil"));
  ASSERT_TRUE(WaitUntil([&] { return !Visible("DComparer/ComboChoix1"); }, kAttente));
  EXPECT_TRUE(WaitUntil([&] { return gauche.find(Texte("LabelHeure")) != std::string::npos; },
                        kAttente))
      << Texte("LabelHeure") << " / " << gauche;
}

TEST_F(Comparaison, AFilmPlaysToItsEndBesideBlendingMagnifierAndEnlargedViews) {
  Ouvre();
  if (IsSkipped() || HasFatalFailure()) return;
  // Blending on the right, the magnifier on the left.
  ASSERT_TRUE(Clic("DComparer/BoutonSuperposer2"));
  ASSERT_TRUE(Clic("DComparer/BoutonLoupe1"));
  EXPECT_TRUE(WaitUntil([&] { return Visible("DComparer/PanelZoom1"); }, kAttente));
  EXPECT_TRUE(WaitUntil([&] { return Couleurs(Image("DComparer/ImageZoom1")) > 2; }, kAttente));
  ASSERT_TRUE(Clic("DComparer/BoutonSuperposer2"));  // blending off again

  // One picture enlarged, then side by side again.
  const QRect petite = Position("DComparer/PanelImage2");
  ASSERT_TRUE(DoubleClic("DComparer/Image2"));
  EXPECT_TRUE(WaitUntil([&] { return !Visible("DComparer/BlocLectureC") && !Visible("DComparer/BlocLecture1"); },
                        kAttente));
  EXPECT_GT(Position("DComparer/PanelImage2").width(), petite.width());
  ASSERT_TRUE(DoubleClic("DComparer/Image2"));
  EXPECT_TRUE(WaitUntil([&] { return Visible("DComparer/BlocLectureC") && Visible("DComparer/BlocLecture1"); },
                        kAttente));

  // The right side plays the film until its end.
  ASSERT_TRUE(Choisit("DComparer/ComboChoix2", 2, 3));
  const auto dialogue = screen_.WaitForTitle("Ouvrir", 60000);
  ASSERT_TRUE(dialogue.has_value());
  screen_.Type(*dialogue, inst_.Path("Films/essai.mjp"));
  screen_.Key(*dialogue, testing_support::XSession::kReturn);
  ASSERT_TRUE(WaitUntil(
      [&] { return Texte("DComparer/NomDeLaSequence2") == inst_.Path("Films/essai.mjp"); }, kAttente));
  EXPECT_FALSE(Visible("DComparer/Date2"));
  EXPECT_FALSE(Visible("DComparer/BoutonSynchro1"));
  ASSERT_TRUE(Clic("DComparer/BoutonPlay2"));
  ASSERT_TRUE(WaitUntil([&] { return Visible("DComparer/BoutonStop2"); }, kAttente));
  EXPECT_TRUE(WaitUntil([&] { return Couleurs(Image("DComparer/Image2")) > 12; }, kAttente));
  Garde(screen_.Grab(), "viewer-comparison-film.png");
  EXPECT_TRUE(WaitUntil([&] { return Visible("DComparer/BoutonPlay2"); }, kAttente));  // the film ended
}

// ---- Ticket windows ----------------------------------------------------------------------------

// The simulated recorder's recorded day (tickets and keypad events on "Entree", 10:00 to
// 10:04), "Entree" the installation's one camera with a cash register of the given model and
// code, chosen through the calendar onto a one-tile layout, in playback at 10:00:00.
class Tickets : public ProgrammeViewer {
 protected:
  void Prepare(std::int32_t modele, std::int32_t code) {
    ServitJourEnregistre();
    if (IsSkipped()) return;
    Installation({{101, "Entree", 2, "D:\\rec\\Entree"}});
    inst_.WriteFile("DONNEES/caisses_v1.dat", Bytes(5116)
                                                  .U32(4, 1)
                                                  .Text(8, "Caisse 1")
                                                  .I32(29, code)
                                                  .I32(73, 1)
                                                  .U32(77, 101)
                                                  .I32(117, modele)
                                                  .str());
    // Line styles: code, colour, bold, strike-out, total, minus one.
    inst_.WriteFile("leo.ini",
                    "CODE\tCOULEUR\tGRAS\tBARRE\tTOTAL\tMOINS\r\n"
                    "ENT \tJ\tOUI\tNON\tNON\tNON\r\n"
                    "VEN \tV\tNON\tNON\tNON\tNON\r\n"
                    "ART \tJ\tNON\tNON\tNON\tNON\r\n"
                    "TOT \tR\tOUI\tNON\tOUI\tNON\r\n");
    ASSERT_NO_FATAL_FAILURE(Lance("DIRECT"));
    ASSERT_NO_FATAL_FAILURE(OuvreMagneto());
    // The calendar's multi-camera page: the one camera ticked, on a one-tile layout.
    ASSERT_NO_FATAL_FAILURE(ChoisitToutesLesCameras());
    ASSERT_TRUE(Clic("H10"));
    ASSERT_TRUE(WaitUntil([&] { return Texte("LabelHeure") == "10:00:00"; }, kAttente))
        << Texte("LabelHeure");
  }
};

TEST_F(Tickets, LeoTicketWindowShowsThePlayedTicketsWithTheirStylesAndSteps) {
  // The window's placement from an earlier session, away from the main window's buttons.
  inst_.WriteFile("DONNEES/caisse1.ini", "700\r\n300\r\n260\r\n420\r\n");
  Prepare(0, 1);
  if (IsSkipped() || HasFatalFailure()) return;
  // The tile's overlay label opens the register's ticket window and its backdrop.
  ASSERT_TRUE(WaitUntil([&] { return Texte("L1") == "LEO"; }, kAttente));
  ASSERT_TRUE(Clic("L1"));
  ASSERT_TRUE(WaitUntil([&] { return Visible("DCaisses1") && Visible("DCaisses17"); }, kAttente));
  EXPECT_TRUE(WaitUntil([&] { return Position("DCaisses1") == QRect(700, 300, 420, 260); },
                        kAttente))
      << Position("DCaisses1").x() << "," << Position("DCaisses1").y();
  EXPECT_TRUE(WaitUntil([&] { return Position("DCaisses17").topLeft() == QPoint(700, 300); },
                        kAttente));
  // Played, then held at once: the ticket thread replays a minute from the second at which it
  // first sees the cursor in it, and a loaded machine may let it see the minute only after
  // its first ticket; held, it takes the minute's file before that ticket is due.
  ASSERT_TRUE(Clic("BoutonPlay"));
  ASSERT_TRUE(Clic("BoutonPause"));
  ASSERT_TRUE(WaitUntil([&] { return Texte("LabelEtatPlay") == "PAUSE"; }, kAttente));
  // The minute's ticket file comes from the recorder.
  EXPECT_TRUE(WaitUntil(
      [&] {
        return !RequetesAvec("MAGNETO;FICHIER;D:\\rec\\Entree\\" + jour_ + "\\10\\" + jour_ +
                             "-10-00.cai")
                    .empty();
      },
      kAttente));
  ASSERT_TRUE(Clic("BoutonPause"));
  // 2 s: the header line.
  ASSERT_TRUE(WaitUntil([&] { return Texte("DCaisses1/Panel2") == "TICKET 1000  10H00"; },
                        kAttente))
      << Texte("DCaisses1/Panel2");
  // Paused, the next ticket waits; "next" shows it, and only it. The tickets come at 2 s
  // (header), 4 s (first text area), 6 s (lines) and 8 s (total).
  const auto etape = [&] {
    if (!Texte("DCaisses1/Memo5").empty()) return 3;
    if (Visible("DCaisses1/Label1")) return 2;
    if (!Texte("DCaisses1/Memo4").empty()) return 1;
    return 0;
  };
  ASSERT_TRUE(Clic("BoutonPause"));
  ASSERT_TRUE(WaitUntil([&] { return Texte("LabelEtatPlay") == "PAUSE"; }, kAttente));
  const int k = etape();
  if (k < 3) {
    EXPECT_TRUE(testing_support::NeverWithin(std::chrono::milliseconds(1500),
                                             [&] { return etape() != k; }));
    ASSERT_TRUE(Clic("BoutonSuivant"));
    ASSERT_TRUE(WaitUntil([&] { return etape() == k + 1; }, kAttente));
    EXPECT_TRUE(testing_support::NeverWithin(std::chrono::milliseconds(1500),
                                             [&] { return etape() != k + 1; }));
  }
  // Playing again: the ticket lines, then the text area's carried lines, then the total.
  ASSERT_TRUE(Clic("BoutonPause"));
  ASSERT_TRUE(WaitUntil([&] { return etape() == 3; }, kAttente));
  EXPECT_EQ(Texte("DCaisses1/Memo4"), "Vendeur : Paul\nClient : 17");
  EXPECT_EQ(Texte("DCaisses1/Label1"), "1 x Pain         1.20");
  EXPECT_EQ(Texte("DCaisses1/Label3"), "1 x Cafe         3.10");
  EXPECT_EQ(Texte("DCaisses1/Label4"), "Vendeur : Paul");
  EXPECT_EQ(Texte("DCaisses1/Label5"), "Client : 17");
  EXPECT_FALSE(Visible("DCaisses1/Label6"));
  EXPECT_EQ(Texte("DCaisses1/Memo5"), "TOTAL            6.70");
  Garde(screen_.Grab(), "viewer-tickets.png");
  // Back to live: the live set is shown again.
  ASSERT_TRUE(Clic("BoutonLive"));
  ASSERT_TRUE(screen_.WaitForTitle("Monitoring", 60000));
  EXPECT_TRUE(WaitUntil([&] { return !Visible("DCaisses1/Panel2"); }, kAttente));
}

TEST_F(Tickets, OmcTicketWindowShowsThePlayedRecordsAndItsPropertiesAreSaved) {
  Prepare(1, 2);
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_TRUE(WaitUntil([&] { return Texte("L1") == "OMC"; }, kAttente));
  ASSERT_TRUE(Clic("L1"));
  ASSERT_TRUE(WaitUntil([&] { return Visible("DCaissesOMC2") && Visible("DCaissesOMC18"); },
                        kAttente));
  ASSERT_TRUE(Clic("BoutonPlay"));
  EXPECT_TRUE(WaitUntil(
      [&] { return !RequetesAvec("\\" + jour_ + "\\10\\" + jour_ + "-10-00.omc").empty(); },
      kAttente));
  // Header at 3 s: its first row whole, its second row parted at the TAB.
  ASSERT_TRUE(WaitUntil([&] { return Texte("DCaissesOMC2/Entete1G") == "Magasin Centre"; },
                        kAttente));
  // (A loaded machine may be a minute further on by now: "Ticket 10mm", "10:mm".)
  EXPECT_EQ(Texte("DCaissesOMC2/Entete2G").substr(0, 9), "Ticket 10") << Texte("DCaissesOMC2/Entete2G");
  EXPECT_EQ(Texte("DCaissesOMC2/Entete2D").substr(0, 3), "10:") << Texte("DCaissesOMC2/Entete2D");
  // Details at 6 and 9 s, footer at 12 s.
  ASSERT_TRUE(WaitUntil([&] { return Texte("DCaissesOMC2/Gauche3") == "1 x Cafe            3.10"; },
                        kAttente));
  EXPECT_EQ(Texte("DCaissesOMC2/Gauche1"), "1 x Pain            1.20");
  EXPECT_EQ(Texte("DCaissesOMC2/Gauche2"), "2 x Lait            2.40");
  ASSERT_TRUE(WaitUntil([&] { return Texte("DCaissesOMC2/Pied2D") == "6.70"; }, kAttente));
  EXPECT_EQ(Texte("DCaissesOMC2/Pied1G"), "Merci de votre visite");
  Garde(screen_.Grab(), "viewer-omc-ticket.png");
  // A move of the cursor empties the ticket.
  ASSERT_TRUE(Clic("BoutonStop"));
  ASSERT_TRUE(Clic("CurseurSecondes", QPoint(4, 10)));
  EXPECT_TRUE(WaitUntil([&] { return Texte("DCaissesOMC2/Entete1G").empty(); }, kAttente));

  // The register's properties from the window's right button, saved for this ticket.
  {
    const QRect r = Position("DCaissesOMC2/Corps");
    ASSERT_FALSE(r.isEmpty());
    const auto f = FenetreEn(r.center());
    ASSERT_TRUE(f.has_value());
    screen_.Click(*f, r.center() - f->geometry.topLeft(), 3);
  }
  const auto dialogue = screen_.WaitForTitle("Propri\xC3\xA9t\xC3\xA9s Caisse N\xC2\xB0" "2", 60000);
  ASSERT_TRUE(dialogue.has_value());
  Garde(screen_.Grab(), "viewer-omc-properties.png");
  ASSERT_TRUE(Clic("QSBouton1"));
  EXPECT_TRUE(WaitUntil(
      [&] { return testing_support::ReadAll(inst_.Path("DONNEES/omc2.ini")).size() == 879; },
      kAttente));
}

}  // namespace
