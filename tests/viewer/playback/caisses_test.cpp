// Tickets in playback: the LEO ticket thread replaying a ".cai" minute file at the cursor's
// seconds, the ticket window reading the files it hands over (styles, carried lines, the
// message filters, the placement file), the OMC thread and window (row split, key colour,
// display modes) and the OMC properties file and dialog, all against bytes written by hand.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <filesystem>

#include "platform/forms/memo.h"
#include "platform/paths/paths.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/folders.h"
#include "tests/support/bytes.h"
#include "tests/support/installation.h"
#include "tests/support/wait.h"
#include "tests/viewer/harnais_threads.h"
#include "viewer/core/channel_set.h"
#include "viewer/core/locks.h"
#include "viewer/core/overlay_data.h"
#include "viewer/core/window_messages.h"
#include "viewer/playback/caisses_leo.h"
#include "viewer/playback/caisses_omc.h"
#include "viewer/playback/environnement_lecture.h"

namespace {

using testing_support::Bytes;
using testing_support::NeverWithinWithEvents;
using testing_support::TempInstallation;
using testing_support::WaitWithEvents;

constexpr const char* kJour = "15-12-2026";

EnvironnementLecture Locale() {
  EnvironnementLecture e;
  e.LectureLocale = true;
  return e;
}

// One ".cai" record: time, length, then the ticket (register, 9 unread bytes, style, kind,
// text).
std::string Cai(int ms, int registre, const char* style, int genre, const std::string& texte) {
  const std::string ticket = plat::text::Format("%6d", registre) + "xxxxxxxxx" + style +
                             std::to_string(genre) + texte;
  return plat::text::Format("%06d%6d", ms, static_cast<int>(ticket.size())) + ticket;
}

// The ticket text itself, followed by the separator, as a ticket file holds it.
std::string Ticket(int registre, const char* style, int genre, const std::string& texte) {
  return plat::text::Format("%6d", registre) + "xxxxxxxxx" + style + std::to_string(genre) +
         texte + "\x02";
}

std::string Lit(const std::string& chemin) {
  return testing_support::ReadAll(plat::paths::Local(chemin));
}

bool Existe(const std::string& chemin) {
  return std::filesystem::exists(plat::paths::Local(chemin));
}

std::string TexteLabel(const QLabel* l) {
  return plat::text::FromQString(l->text());
}

std::string Lignes(const plat::Memo* m) {
  std::string t;
  for (int i = 0; i < m->LineCount(); ++i) t += (i ? "|" : "") + m->Line(i);
  return t;
}

class Caisses : public ::testing::Test {
 protected:
  // The owners the threads and windows are handed: the test's own.
  testing_support::HarnaisThreads harnais;
  void SetUp() override {
    ASSERT_TRUE(CreeVerrouGlobal());
    harnais.Voies().InitialiseVoies();
    ArretGeneral = 0;
    Dossiers.RepDonnees = inst_.Path("DONNEES");
    EnregistreMessagesFenetre();
    racine_ = inst_.Path("rec");
    harnais.Sites().NbTuiles = 4;
    Curseur(10, 0, 0);
  }
  void TearDown() override {
    threads_.clear();
    for (auto& f : FenetresLecture.FenetresLEO) delete f;
    for (auto& f : FenetresLecture.FenetresOMC) delete f;
    FenetresLecture = TFenetresLecture{};
    TableLeo.NbEntreesLeo = 0;
    FermeVerrous(harnais.Voies());
  }
  void Curseur(int h, int m, int s) {
    ASSERT_EQ(VerrouGlobal(), 0);
    CopieTexte(harnais.Lecture().CurseurMagneto.Date, kJour);
    harnais.Lecture().CurseurMagneto.Heure = h;
    harnais.Lecture().CurseurMagneto.Minute = m;
    harnais.Lecture().CurseurMagneto.Seconde = s;
    LibereGlobal();
  }
  void Seconde(int s) {
    ASSERT_EQ(VerrouGlobal(), 0);
    harnais.Lecture().CurseurMagneto.Seconde = s;
    LibereGlobal();
  }
  template <class F>
  void Voie(int n, F f) {
    ASSERT_EQ(harnais.Voies().Verrou(n), 0);
    f(harnais.Voies()[n]);
    harnais.Voies().Libere(n);
  }
  // Tile n plays a camera with these LEO registers.
  void JoueLEO(int n, std::initializer_list<int> registres) {
    Voie(n, [&](TVoie& v) {
      CopieTexte(v.RacineEnregistrement, racine_);
      v.IdCamera = 100 + n;
      v.BlocLEO.Nb = 0;
      for (int r : registres) v.BlocLEO.Caisses[v.BlocLEO.Nb++].CodeCaisse = r;
      v.LectureActive = 1;
    });
  }
  void Minute(const char* ext, const std::string& octets, int minute = 0) {
    inst_.WriteFile(plat::text::Format("rec/%s/10/%s-10-%02d.%s", kJour, kJour, minute, ext),
                    octets);
  }
  // The thread of a tile reading local files; then what its kind takes (the OMC draw, the
  // waits).
  template <class T, class... A>
  T* Lance(int tuile, const A&... a) {
    auto* t = plat::NewThread<T>(false, tuile, harnais.Voies(), harnais.Lecture(), harnais.Sites(),
                                 harnais.Delais(), Locale, a...);
    threads_.emplace_back(t);
    return t;
  }
  static DelaisMagnetoCaisse DelaisLEO() {
    DelaisMagnetoCaisse d;
    d.Demarrage = 0;
    d.ApresMessage = 1;
    return d;
  }
  TempInstallation inst_;
  std::string racine_;
  std::vector<std::unique_ptr<plat::Thread>> threads_;
};

// ---- LEO playback thread ----------------------------------------------------------------------

TEST_F(Caisses, LeoTicketsFallDueAtTheCursorSecondFromThePointPlaybackEntered) {
  const std::string avant = Cai(1000, 1, "ART ", 4, "avant\r\n!");
  const std::string entree = Cai(2000, 1, "ART ", 4, "entree\r\n!");
  const std::string vide = "002000     0";             // length 0: 12 bytes only
  // 19 bytes of ticket: skipped whole.
  const std::string court19 = plat::text::Format("%06d%6d", 2000, 19) + std::string(19, 'z');
  const std::string autre = Cai(2500, 3, "ART ", 4, "registre 3\r\n!");
  const std::string plusTard = Cai(6000, 2, "ART ", 4, "six\r\n!");
  const std::string coupe = plat::text::Format("%06d%6d", 7000, 500) + "     1 trop court";
  Minute("cai", avant + entree + vide + court19 + autre + plusTard + coupe);
  Curseur(10, 0, 2);
  JoueLEO(0, {1, 2});
  auto* t = Lance<ThMagnetoCaisse>(0, DelaisLEO());

  // The record at the entry second is shown, the one before it is not.
  ASSERT_TRUE(WaitWithEvents([&] { return t->TicketsPostes() == 1; }));
  EXPECT_EQ(Lit(FichierCaisseLecture(1)), entree.substr(12) + "\x02");
  EXPECT_EQ(t->CaissesSuiviesCopie(), (std::vector<std::int32_t>{1, 2}));
  // Register 3 is no register of the tile; the ticket of 6 s waits for its second.
  EXPECT_TRUE(NeverWithinWithEvents(std::chrono::milliseconds(300),
                                    [&] { return t->TicketsPostes() > 1; }));
  Seconde(6);
  ASSERT_TRUE(WaitWithEvents([&] { return t->TicketsPostes() == 2; }));
  EXPECT_EQ(Lit(FichierCaisseLecture(2)), plusTard.substr(12) + "\x02");
  EXPECT_FALSE(Existe(FichierCaisseLecture(3)));
  // The record running past the end ends the minute.
  Seconde(30);
  EXPECT_TRUE(NeverWithinWithEvents(std::chrono::milliseconds(300),
                                    [&] { return t->TicketsPostes() > 2; }));
}

TEST_F(Caisses, APausedTileWaitsAndNextShowsExactlyOneTicketThenPausesAgain) {
  // Both tickets are due at once, from the entry second 0.
  Minute("cai", Cai(0, 1, "ART ", 4, "un\r\n!") + Cai(0, 1, "ART ", 4, "deux\r\n!"));
  JoueLEO(0, {1});
  Voie(0, [](TVoie& v) { v.LecturePause = 1; });
  auto* t = Lance<ThMagnetoCaisse>(0, DelaisLEO());
  EXPECT_TRUE(NeverWithinWithEvents(std::chrono::milliseconds(300),
                                    [&] { return t->TicketsPostes() > 0; }));
  // The playback panel's "next" while a ticket window is shown.
  Voie(0, [](TVoie& v) {
    v.LecturePause = 0;
    v.TicketSuivant = 1;
  });
  ASSERT_TRUE(WaitWithEvents([&] { return t->TicketsPostes() == 1; }));
  bool pause = false, pas = true;
  ASSERT_TRUE(WaitWithEvents([&] {
    Voie(0, [&](TVoie& v) {
      pause = v.LecturePause != 0;
      pas = v.TicketSuivant != 0;
    });
    return pause && !pas;
  }));
  EXPECT_NE(Lit(FichierCaisseLecture(1)).find("un"), std::string::npos);
  EXPECT_TRUE(NeverWithinWithEvents(std::chrono::milliseconds(300),
                                    [&] { return t->TicketsPostes() > 1; }));
}

TEST_F(Caisses, ARegisterShownOnSeveralTilesIsFollowedByTheLowestPlayingTileOnly) {
  JoueLEO(2, {7, 8});
  JoueLEO(5, {9, 7});
  Minute("cai", Cai(0, 9, "ART ", 4, "x\r\n!"));
  auto* t2 = Lance<ThMagnetoCaisse>(2, DelaisLEO());
  auto* t5 = Lance<ThMagnetoCaisse>(5, DelaisLEO());
  ASSERT_TRUE(WaitWithEvents([&] { return t5->TicketsPostes() == 1; }));
  // Tile 2's thread takes its registers in its own first pass, which a loaded machine may
  // run after tile 5's ticket.
  EXPECT_TRUE(WaitWithEvents(
      [&] { return t2->CaissesSuiviesCopie() == std::vector<std::int32_t>{7, 8}; }))
      << t2->CaissesSuiviesCopie().size();
  EXPECT_EQ(t5->CaissesSuiviesCopie(), (std::vector<std::int32_t>{9}));
  EXPECT_TRUE(t5->CaisseSuivieAilleurs(7));
  EXPECT_FALSE(t2->CaisseSuivieAilleurs(9));
}

// ---- The LEO ticket window -------------------------------------------------------------------

class FenetresCaisses : public Caisses {
 protected:
  void SetUp() override {
    Caisses::SetUp();
    // Styles: "TOT " red bold with the total flag, "MUN " green with the minus-one flag,
    // "VEN " blue (no flag).
    auto style = [](int i, const char* code, char couleur, int gras, int total, int moins) {
      TEntreeLeo& e = TableLeo.Entrees[i];
      std::memset(&e, 0, sizeof e);
      std::memcpy(e.Code, code, 4);
      e.LettreCouleur = couleur;
      e.Gras = static_cast<std::uint8_t>(gras);
      e.Option3 = static_cast<std::uint8_t>(total);
      e.Option4 = static_cast<std::uint8_t>(moins);
    };
    style(0, "TOT ", 'R', 1, 1, 0);
    style(1, "MUN ", 'v', 0, 0, 1);
    style(2, "VEN ", 'B', 0, 0, 0);
    TableLeo.NbEntreesLeo = 3;
    horloge_ = 1000;
    CreeFenetresLEO(nullptr, [] { return horloge_; });
    f_ = FenetresLecture.FenetresLEO[1];
  }
  bool Mag(int registre = 1) {
    return f_->ApplicationEvents1Message(IdsMessages.OrvaleKp9WM_MAG_CAISSES,
                                         static_cast<std::uint32_t>(registre), 0);
  }
  void Fichier(const std::string& octets) {
    testing_support::WriteAll(plat::paths::Local(FichierCaisseLecture(1)), octets);
  }
  TDCaisses* f_ = nullptr;
  static inline std::int64_t horloge_ = 0;
};

TEST_F(FenetresCaisses, ATicketFileFillsThePlaybackSetAndCarriesTextAreaLinesOnce) {
  ASSERT_EQ(f_->Numero, 1);
  ASSERT_EQ(FenetresLecture.FenetresLEO[17]->Numero, 17);
  Fichier(Ticket(1, "XXXX", 1, "TICKET 42\n") + Ticket(1, "VEN ", 2, "Vendeur Paul\r\nClient 17\n") +
          Ticket(2, "XXXX", 1, "autre registre\n") + Ticket(1, "XXXX", 7, "genre inconnu\n") +
          Ticket(1, "ART ", 4, "1 Pain\r\n2 Lait\r\n3 sans fin") + "reste sans separateur");
  EXPECT_TRUE(Mag());
  EXPECT_EQ(TexteLabel(f_->Lecture.Entete), "TICKET 42");
  EXPECT_EQ(Lignes(f_->Lecture.Zone1), "Vendeur Paul|Client 17");
  // Only the lines ended by CR LF show, then the carried lines of the known style.
  const auto& l = f_->Lecture.Lignes;
  EXPECT_EQ(TexteLabel(l[0]), "1 Pain");
  EXPECT_EQ(TexteLabel(l[1]), "2 Lait");
  EXPECT_EQ(TexteLabel(l[2]), "Vendeur Paul");
  EXPECT_EQ(TexteLabel(l[3]), "Client 17");
  EXPECT_TRUE(l[4]->isHidden());
  EXPECT_FALSE(l[3]->isHidden());
  EXPECT_EQ(l[2]->palette().color(QPalette::WindowText), QColor(0x00, 0x40, 0x80));
  EXPECT_TRUE(f_->LignesReportees().empty());
  // The live set did not change; the file is gone.
  EXPECT_TRUE(TexteLabel(f_->Direct.Entete).empty());
  EXPECT_FALSE(Existe(FichierCaisseLecture(1)));

  // More than ten carried lines keep the first ten.
  horloge_ += 100;
  std::string douze;
  for (int i = 1; i <= 12; ++i) douze += "L" + std::to_string(i) + "\r\n";
  Fichier(Ticket(1, "VEN ", 2, douze + "x"));
  EXPECT_TRUE(Mag());
  ASSERT_EQ(f_->LignesReportees().size(), 10u);
  EXPECT_EQ(f_->LignesReportees()[9].Texte, "L10");
}

TEST_F(FenetresCaisses, TotalAndMinusOneStylesMarkTheSecondTextArea) {
  Fichier(Ticket(1, "XXXX", 3, "TOTAL 6.70\n") + Ticket(1, "MUN ", 4, "a\r\nb\r\nc\r\n"));
  EXPECT_TRUE(Mag());
  // One "-1 " for every line shown.
  EXPECT_EQ(Lignes(f_->Lecture.Zone2), "-1 -1 -1 TOTAL 6.70");
  horloge_ += 100;
  Fichier(Ticket(1, "TOT ", 3, "TOTAL 9.99\n"));
  EXPECT_TRUE(Mag());
  const QFont police = f_->Lecture.Zone2->font();
  EXPECT_TRUE(police.bold());
  EXPECT_TRUE(police.strikeOut());
  EXPECT_EQ(f_->Lecture.Zone2->palette().color(QPalette::Text), QColor(255, 0, 0));
}

TEST_F(FenetresCaisses, MessagesAreFilteredAndOutOfBoundsFilesStayOnDisk) {
  const std::string t = Ticket(1, "XXXX", 1, "PREMIER\n");
  Fichier(t);
  EXPECT_FALSE(Mag(2));  // another register's window: not for this one
  EXPECT_TRUE(Existe(FichierCaisseLecture(1)));
  EXPECT_TRUE(Mag());
  EXPECT_EQ(TexteLabel(f_->Lecture.Entete), "PREMIER");
  // The same broadcast 1 to 19 ms later is ignored; at the same clock or 20 ms later it acts.
  Fichier(Ticket(1, "XXXX", 1, "SECOND\n"));
  for (int ecart : {1, 19}) {
    horloge_ = 1000 + ecart;
    EXPECT_TRUE(Mag());
    EXPECT_EQ(TexteLabel(f_->Lecture.Entete), "PREMIER") << ecart;
  }
  horloge_ = 1000;
  EXPECT_TRUE(Mag());
  EXPECT_EQ(TexteLabel(f_->Lecture.Entete), "SECOND");
  Fichier(Ticket(1, "XXXX", 1, "TROIS\n"));
  horloge_ = 1020;
  EXPECT_TRUE(Mag());
  EXPECT_EQ(TexteLabel(f_->Lecture.Entete), "TROIS");
  // Files of 19 and of 5,001 bytes are left alone.
  for (std::size_t taille : {19u, 5001u}) {
    horloge_ += 100;
    std::string octets = Ticket(1, "XXXX", 1, "TAILLE\n");
    octets.resize(taille, 'y');
    if (taille < 22) octets = std::string(taille, 'y');
    Fichier(octets);
    EXPECT_TRUE(Mag());
    EXPECT_TRUE(Existe(FichierCaisseLecture(1))) << taille;
    EXPECT_EQ(TexteLabel(f_->Lecture.Entete), "TROIS");
  }
  // Live: a repeated sequence number is ignored.
  testing_support::WriteAll(plat::paths::Local(FichierCaisseDirect(1, 5)),
                            Ticket(1, "XXXX", 1, "DIRECT\n"));
  EXPECT_TRUE(f_->ApplicationEvents1Message(IdsMessages.OrvaleKp9WM_NEW_CAISSES, 5, 0));
  EXPECT_EQ(TexteLabel(f_->Direct.Entete), "DIRECT");
  testing_support::WriteAll(plat::paths::Local(FichierCaisseDirect(1, 5)),
                            Ticket(1, "XXXX", 1, "ENCORE\n"));
  EXPECT_TRUE(f_->ApplicationEvents1Message(IdsMessages.OrvaleKp9WM_NEW_CAISSES, 5, 0));
  EXPECT_EQ(TexteLabel(f_->Direct.Entete), "DIRECT");
  EXPECT_TRUE(Existe(FichierCaisseDirect(1, 5)));
  // The end of live tickets hides the window.
  f_->show();
  EXPECT_TRUE(f_->ApplicationEvents1Message(IdsMessages.OrvaleKp9WM_FIN_DE_CAISSES, 0, 0));
  EXPECT_FALSE(f_->isVisible());
}

TEST_F(FenetresCaisses, PlacementFileAndClosing) {
  // Missing file: 0, 0, 400 x 200.
  TPlacementCaisse p = LitPlacementCaisse(1);
  EXPECT_EQ(p.Left, 0);
  EXPECT_EQ(p.Height, 200);
  EXPECT_EQ(p.Width, 400);
  // A file of two lines sets left and top only.
  testing_support::WriteAll(plat::paths::Local(FichierPlacementCaisse(1)), "15\r\n25\r\n");
  p = LitPlacementCaisse(1);
  EXPECT_EQ(p.Left, 15);
  EXPECT_EQ(p.Top, 25);
  EXPECT_EQ(p.Height, 200);
  ASSERT_TRUE(EcritPlacementCaisse(2, {10, 20, 300, 410}));
  EXPECT_EQ(Lit(FichierPlacementCaisse(2)), "10\r\n20\r\n300\r\n410\r\n");

  // Window 16 is a text window whose backdrop is 32; 17 is the backdrop of 1.
  EXPECT_EQ(FenetresLecture.FenetresLEO[16]->Partenaire(), FenetresLecture.FenetresLEO[32]);
  EXPECT_EQ(FenetresLecture.FenetresLEO[17]->Partenaire(), FenetresLecture.FenetresLEO[1]);
  EXPECT_FALSE(FenetresLecture.FenetresLEO[17]->FenetreTexte());
  // Automatic opening: a close does nothing; otherwise the pair hides and the placement stays.
  ASSERT_TRUE(MontreCaisseLEO(1, 1, "Caisse 1"));
  EXPECT_EQ(f_->Caption(), "Caisse 1");
  EXPECT_TRUE(FenetresLecture.FenetresLEO[17]->isVisible());
  f_->Close();
  EXPECT_TRUE(f_->isVisible());
  ASSERT_TRUE(MontreCaisseLEO(1, 0, "Caisse 1"));
  f_->move(40, 60);
  f_->resize(320, 240);
  f_->Close();
  EXPECT_FALSE(f_->isVisible());
  EXPECT_FALSE(FenetresLecture.FenetresLEO[17]->isVisible());
  const TPlacementCaisse sauve = LitPlacementCaisse(1);
  EXPECT_EQ(sauve.Width, 320);
  EXPECT_EQ(sauve.Height, 240);
}

// ---- OMC: rows, key colour, properties -------------------------------------------------------

TEST(DecoupeOMC, RowsAreSplitAsTheWindowShowsThem) {
  struct Cas {
    const char* texte;
    std::vector<std::pair<std::string, std::string>> lignes;
  } cas[] = {
      {"Magasin\tCaisse", {{"Magasin", "Caisse"}}},
      {"r1\nL2\tR2\nr3\nL4\tR4\n", {{"r1", ""}, {"L2", "R2"}, {"r3", ""}, {"L4", "R4"}}},
      {"a\tb\nc\n", {{"a\tb", ""}, {"c", ""}}},
      {"un\n\ntrois\n", {{"un", ""}, {"", ""}, {"trois", ""}}},
  };
  for (const Cas& c : cas) {
    const TLignesOMC l = DecoupeLignesOMC(c.texte);
    for (std::size_t i = 0; i < c.lignes.size(); ++i) {
      EXPECT_EQ(l.Gauche[i], c.lignes[i].first) << c.texte << " row " << i;
      EXPECT_EQ(l.Droite[i], c.lignes[i].second) << c.texte << " row " << i;
    }
    EXPECT_EQ(l.Gauche[c.lignes.size() + 1], "") << c.texte;
  }
}

TEST(DecoupeOMC, KeyColourNeverEqualsTheDetailFontColour) {
  const std::pair<std::int32_t, std::int32_t> cas[] = {
      {0x000000, 0x800001}, {0x0000FF, 0x00007F}, {0x00FF00, 0xFFFFFE}, {0x800000, 0x000001},
      {0x808080, 0xA4A09F}, {0xA4A0A0, 0x80807F}, {0xC0DCC0, 0xF0CAA5}, {0xF0CAA6, 0xC0DCBF},
      {0xF0FBFF, 0x00FFFE}, {0xFF00FF, 0x00007F}, {0xFFFF00, 0xFEFFFF}, {0xFFFFFF, 0x00FFFE},
      {0x123456, 0x123455}, {0x000100, 0x000101}, {0x000FFF, 0x000FFE}, {0x000FFE, 0x000FFF}};
  for (const auto& [couleur, cle] : cas) EXPECT_EQ(CouleurCleOMC(couleur), cle) << std::hex << couleur;
}

// A properties file written by hand: placement, opacity, three areas, display time and mode.
std::string ProprietesAMain(int left, int top, int mode) {
  Bytes b(879);
  b.I32(0, left).I32(4, top).I32(8, 300).I32(12, 250).I32(16, 150);
  const int zones[] = {20, 137, 254};
  for (int i = 0; i < 3; ++i) {
    const int z = zones[i];
    b.I32(z, 0x0000FF * (i == 1)).Text(z + 4, "Courier New").I32(z + 105, 12 + i);
    b.U8(z + 109, i == 0).U8(z + 110, 0).U8(z + 111, i == 2).U8(z + 112, 0).I32(z + 113, 0x00FF00);
  }
  b.I32(371, 2).I32(375, mode);
  return b.str();
}

TEST_F(Caisses, OmcPropertiesFileRoundTripsThroughTheWindowAndTheDialog) {
  CreeFenetresOMC(harnais.Voies(), harnais.Sites(), nullptr, HorlogeSecondesOMC);
  TDCaissesOMC* f = FenetresLecture.FenetresOMC[3];
  const std::string octets = ProprietesAMain(33, 44, kModeManuel);
  testing_support::WriteAll(plat::paths::Local(FichierProprietesCaisseOMC(3)), octets);
  TProprietesTicketOMC p{};
  ASSERT_TRUE(LitProprietesOMC(3, p));
  const std::int32_t couleur = p.Detail.Couleur, taille = p.Pied.Taille, temps = p.TempsAffichage;
  EXPECT_EQ(couleur, 0x0000FF);
  EXPECT_STREQ(p.Pied.Police, "Courier New");
  EXPECT_EQ(taille, 14);
  EXPECT_EQ(temps, 2);
  // The window takes its place and look from it; red detail characters key on 0x00007F.
  f->TimerAffichageTimer();
  EXPECT_EQ(f->pos(), QPoint(33, 44));
  EXPECT_EQ(f->width(), 250);
  EXPECT_EQ(f->CouleurTransparente, 0x00007F);
  // Saving keeps the look and puts the window's new place in.
  f->move(70, 80);
  f->SauveProprietes();
  std::string attendu = octets;
  attendu.replace(0, 8, Bytes(8).I32(0, 70).I32(4, 80).str());
  EXPECT_EQ(Lit(FichierProprietesCaisseOMC(3)), attendu);
  // A file of another size is no file: the window's defaults are saved.
  testing_support::WriteAll(plat::paths::Local(FichierProprietesCaisseOMC(4)), "court");
  FenetresLecture.FenetresOMC[4]->SauveProprietes();
  const std::string defaut = Lit(FichierProprietesCaisseOMC(4));
  ASSERT_EQ(defaut.size(), 879u);
  EXPECT_EQ(testing_support::GetI32(defaut, 16), 50);
  EXPECT_EQ(testing_support::GetText(defaut, 137 + 4), "Tahoma");
  EXPECT_EQ(testing_support::GetI32(defaut, 137 + 105), 10);
  EXPECT_EQ(testing_support::GetI32(defaut, 137 + 113), 0xFF0000);
  EXPECT_EQ(testing_support::GetI32(defaut, 371), 3);
  EXPECT_EQ(testing_support::GetI32(defaut, 375), kModeManuel);

  // "Valider pour tous les tickets": one look for the 16 registers, each keeping its place.
  auto* d = plat::NewForm<TDPropTicketOMC>(nullptr, 3);
  EXPECT_EQ(d->Caption(), "Propri\xE9t\xE9s Caisse N\xB0" "3");
  EXPECT_EQ(d->Opacite->value(), 150);  // loaded from the file
  d->Opacite->setValue(200);
  d->ModeAffichage->setCurrentIndex(kModeAutomatique);
  d->TempsAffichage->setText("7");
  d->QSBouton3Click();
  EXPECT_EQ(d->Resultat(), 0);
  plat::DestroyForm(d);
  for (int n = 1; n <= 16; ++n) {
    const std::string o = Lit(FichierProprietesCaisseOMC(n));
    ASSERT_EQ(o.size(), 879u) << n;
    EXPECT_EQ(testing_support::GetI32(o, 16), 200) << n;
    EXPECT_EQ(testing_support::GetI32(o, 371), 7) << n;
    EXPECT_EQ(testing_support::GetI32(o, 375), kModeAutomatique) << n;
    EXPECT_EQ(testing_support::GetText(o, 137 + 4), "Courier New") << n;
    const int left = n == 3 ? 70 : n == 4 ? FenetresLecture.FenetresOMC[4]->x() : 0;
    EXPECT_EQ(testing_support::GetI32(o, 0), left) << n;
    EXPECT_EQ(testing_support::GetI32(o, 8), n == 3   ? 300
                                             : n == 4 ? FenetresLecture.FenetresOMC[4]->height()
                                                      : 500)
        << n;
  }
  const std::int32_t o3 = FenetresLecture.FenetresOMC[3]->Proprietes.Opacite;
  const std::int32_t o19 = FenetresLecture.FenetresOMC[19]->Proprietes.Opacite;
  EXPECT_EQ(o3, 200);
  EXPECT_EQ(o19, 200);
}

// ---- OMC thread and window -------------------------------------------------------------------

std::string Omc(int minute, int ms, std::int32_t type, const std::string& texte, int gras = 0) {
  Bytes b(959);
  b.Text(25, plat::text::Format("2026121510%02d%02d%03d", minute, ms / 1000, ms % 1000));
  b.I32(141, type).Text(145, texte).U8(946, static_cast<std::uint8_t>(gras));
  return b.str();
}

TEST_F(Caisses, OmcRecordsFollowTheCursorAndAnEarlierMinuteCountsAsSecondZero) {
  // Minute 1 played from second 0: the record stamped 10:00:50 comes at once.
  Minute("omc", Omc(0, 50'000, 2, "vieux") + Omc(1, 3000, 3, "trois") + Omc(1, 500, 3, "tot") +
                    Omc(2, 45000, 4, "plus tard") + std::string(100, 'x'),
         1);
  Curseur(10, 1, 0);
  Voie(0, [&](TVoie& v) {
    CopieTexte(v.RacineEnregistrement, racine_);
    v.NbOMC = 4;
    v.LectureActive = 1;
  });
  static int q = 100;
  const TTirageOMC tirage = [] { return ++q; };
  DelaisMagnetoCaisseOMC d;
  d.Demarrage = 0;
  auto* t = Lance<ThMagnetoCaisseOMC>(0, tirage, d);
  ASSERT_TRUE(WaitWithEvents([&] { return t->EnregistrementsPostes() == 1; }));
  EXPECT_EQ(Lit(FichierOMCLecture(4, 101)).substr(145, 5), "vieux");
  // The record of 3 s waits for its second, and so does everything after it.
  EXPECT_TRUE(NeverWithinWithEvents(std::chrono::milliseconds(300),
                                    [&] { return t->EnregistrementsPostes() > 1; }));
  Seconde(3);
  // 3 s, the record of 0.5 s behind it, and the later minute's record, which is not waited
  // for.
  ASSERT_TRUE(WaitWithEvents([&] { return t->EnregistrementsPostes() == 4; }));
  EXPECT_EQ(Lit(FichierOMCLecture(4, 102)).size(), 959u);
  EXPECT_EQ(Lit(FichierOMCLecture(4, 104)).substr(145, 9), "plus tard");

  // Entering minute 1 at second 20: the earlier-minute record lies before the entry point.
  Voie(0, [](TVoie& v) { v.LectureActive = 0; });
  threads_.clear();
  std::filesystem::remove_all(plat::paths::Local(Dossiers.RepDonnees));
  std::filesystem::create_directories(plat::paths::Local(Dossiers.RepDonnees));
  Curseur(10, 1, 20);
  Voie(0, [](TVoie& v) { v.LectureActive = 1; });
  auto* t2 = Lance<ThMagnetoCaisseOMC>(0, tirage, d);
  ASSERT_TRUE(WaitWithEvents([&] { return t2->EnregistrementsPostes() == 1; }));
  EXPECT_EQ(Lit(FichierOMCLecture(4, q)).substr(145, 9), "plus tard");
}

// A minute whose ticket file is not there when the cursor enters it (a late or failed
// transfer) is read again while the cursor stays in the minute, from the second it was
// entered at: the LEO and the OMC thread alike.
TEST_F(Caisses, AMinuteWhoseTicketFileCameLateIsReadAgainFromItsEntrySecond) {
  static int q = 0;
  const TTirageOMC tirage = [] { return ++q; };
  DelaisMagnetoCaisseOMC dOmc;
  dOmc.Demarrage = 0;
  JoueLEO(0, {1});
  Voie(1, [&](TVoie& v) {
    CopieTexte(v.RacineEnregistrement, racine_);
    v.NbOMC = 4;
    v.LectureActive = 1;
  });
  // Both threads follow minute 0.
  Minute("cai", Cai(0, 1, "ART ", 4, "zero\r\n!"));
  Minute("omc", Omc(0, 0, 3, "zero"));
  auto* leo = Lance<ThMagnetoCaisse>(0, DelaisLEO());
  auto* omc = Lance<ThMagnetoCaisseOMC>(1, tirage, dOmc);
  ASSERT_TRUE(WaitWithEvents(
      [&] { return leo->TicketsPostes() == 1 && omc->EnregistrementsPostes() == 1; }));

  // Minute 1 entered at second 2, its files not there yet.
  Curseur(10, 1, 2);
  EXPECT_TRUE(NeverWithinWithEvents(std::chrono::milliseconds(300), [&] {
    return leo->TicketsPostes() > 1 || omc->EnregistrementsPostes() > 1;
  }));
  // They come, each whole at once; the records before the entry second stay out, the one of
  // 3 s comes at 3 s.
  auto arrive = [&](const char* ext, const std::string& octets) {
    const std::string fichier = plat::text::Format("rec/%s/10/%s-10-01.%s", kJour, kJour, ext);
    inst_.WriteFile(fichier + ".part", octets);
    std::filesystem::rename(inst_.Path(fichier + ".part"), inst_.Path(fichier));
  };
  arrive("cai", Cai(1000, 1, "ART ", 4, "un\r\n!") + Cai(3000, 1, "ART ", 4, "trois\r\n!"));
  arrive("omc", Omc(1, 1000, 3, "un") + Omc(1, 3000, 3, "trois"));
  Seconde(3);
  ASSERT_TRUE(WaitWithEvents(
      [&] { return leo->TicketsPostes() == 2 && omc->EnregistrementsPostes() == 2; }))
      << leo->TicketsPostes() << " " << omc->EnregistrementsPostes();
  EXPECT_NE(Lit(FichierCaisseLecture(1)).find("trois"), std::string::npos);
  EXPECT_EQ(Lit(FichierOMCLecture(4, q)).substr(145, 5), "trois");
  EXPECT_TRUE(NeverWithinWithEvents(std::chrono::milliseconds(300), [&] {
    return leo->TicketsPostes() > 2 || omc->EnregistrementsPostes() > 2;
  }));
}

// The OMC window takes a record only when its sequence number differs from the previous one:
// a number drawn twice in a row is drawn again, so no record is dropped.
TEST_F(Caisses, AnOmcSequenceNumberDrawnTwiceInARowIsDrawnAgain) {
  Minute("omc", Omc(0, 0, 3, "un") + Omc(0, 0, 3, "deux"));
  Voie(0, [&](TVoie& v) {
    CopieTexte(v.RacineEnregistrement, racine_);
    v.NbOMC = 4;
    v.LectureActive = 1;
  });
  static int tirages = 0;
  const TTirageOMC tirage = [] { return tirages++ == 2 ? 8 : 7; };
  DelaisMagnetoCaisseOMC d;
  d.Demarrage = 0;
  auto* t = Lance<ThMagnetoCaisseOMC>(0, tirage, d);
  ASSERT_TRUE(WaitWithEvents([&] { return t->EnregistrementsPostes() == 2; }));
  EXPECT_EQ(Lit(FichierOMCLecture(4, 7)).substr(145, 2), "un");
  EXPECT_EQ(Lit(FichierOMCLecture(4, 8)).substr(145, 4), "deux");
}

TEST_F(Caisses, OmcWindowDrawsHeaderDetailAndFooterAndHidesAfterItsDisplayTime) {
  static std::int64_t secondes = 1000;
  CreeFenetresOMC(harnais.Voies(), harnais.Sites(), nullptr, [] { return secondes; });
  TDCaissesOMC* f = FenetresLecture.FenetresOMC[2];
  testing_support::WriteAll(plat::paths::Local(FichierProprietesCaisseOMC(2)),
                            ProprietesAMain(0, 0, kModeAutomatique));
  f->TimerAffichageTimer();
  Voie(1, [](TVoie& v) {
    v.IdCamera = 7;
    v.NbOMC = 2;
  });
  std::uint32_t q = 10;
  auto recoit = [&](const std::string& enregistrement) {
    testing_support::WriteAll(plat::paths::Local(FichierOMCLecture(2, static_cast<int>(++q))),
                              enregistrement);
    return f->ApplicationEvents1Message(IdsMessages.OrvaleKp9WM_MAG_OMC, q, 2);
  };
  EXPECT_TRUE(recoit(Omc(0, 0, 2, "Magasin\tCaisse 2")));
  EXPECT_EQ(TexteLabel(f->Entete1G), "Magasin");
  EXPECT_EQ(TexteLabel(f->Entete1D), "Caisse 2");
  EXPECT_TRUE(f->Entete1G->font().bold());  // the header area is bold
  EXPECT_TRUE(recoit(Omc(0, 0, 3, "un\n\ntrois\n", 1)));
  EXPECT_EQ(f->NbLignesOMC, 2);
  EXPECT_TRUE(recoit(Omc(0, 0, 3, "r1\nL2\tR2\n")));
  // The next detail record writes from row 3, over the third row.
  EXPECT_EQ(TexteLabel(f->LignesGauche[2]), "r1");
  EXPECT_EQ(TexteLabel(f->LignesGauche[3]), "L2");
  EXPECT_EQ(TexteLabel(f->LignesDroite[3]), "R2");
  EXPECT_TRUE(f->LignesDroite[3]->isVisibleTo(f));
  EXPECT_FALSE(f->LignesDroite[2]->isVisibleTo(f));
  EXPECT_EQ(f->NbLignesOMC, 4);
  // A first row is taken whole, the next one parted at its TAB.
  EXPECT_TRUE(recoit(Omc(0, 0, 4, "Merci\tA bientot\nTOTAL\t6.70\n")));
  EXPECT_EQ(TexteLabel(f->Pied1G), "Merci\tA bientot");
  EXPECT_EQ(TexteLabel(f->Pied2G), "TOTAL");
  EXPECT_EQ(TexteLabel(f->Pied2D), "6.70");
  // Automatic mode: every record shows the pair.
  EXPECT_TRUE(f->isVisible());
  EXPECT_TRUE(FenetresLecture.FenetresOMC[18]->isVisible());
  // A repeated sequence number is ignored and its file stays; a file of another size too.
  testing_support::WriteAll(plat::paths::Local(FichierOMCLecture(2, static_cast<int>(q))),
                            Omc(0, 0, 0, ""));
  EXPECT_TRUE(f->ApplicationEvents1Message(IdsMessages.OrvaleKp9WM_MAG_OMC, q, 2));
  EXPECT_EQ(f->NbLignesOMC, 4);
  EXPECT_TRUE(recoit(Omc(0, 0, 0, "") + "x"));
  EXPECT_EQ(f->NbLignesOMC, 4);
  // Display time 2 minutes: still shown at 120 s, hidden after.
  secondes += 120;
  f->TimerPositionTimer();
  EXPECT_TRUE(f->isVisible());
  secondes += 1;
  f->TimerPositionTimer();
  EXPECT_FALSE(f->isVisible());
  // Closing in automatic mode does nothing; in manual mode the pair hides.
  f->show();
  f->Close();
  EXPECT_TRUE(f->isVisible());
  f->Proprietes.ModeAffichage = kModeManuel;
  f->Close();
  EXPECT_FALSE(f->isVisible());
  EXPECT_FALSE(FenetresLecture.FenetresOMC[18]->isVisible());
  // The clear record empties the ticket.
  EXPECT_TRUE(recoit(Omc(0, 0, 0, "")));
  EXPECT_EQ(f->NbLignesOMC, 0);
  EXPECT_TRUE(TexteLabel(f->Pied2G).empty());
}

}  // namespace
