// The search dialog's rules on bytes written by hand: result lines read back, ticket records,
// keypad lines, summary blocks, zone lines and the pages of a printed list.
#include <gtest/gtest.h>

#include <map>

#include "logviewer/rapport.h"
#include "viewer/search/recherche_lignes.h"

namespace {

using namespace recherche;

// A ticket record: ms, length, register, filler, operation, kind, text.
std::string Ticket(const std::string& ms, int code, const std::string& op, const std::string& texte,
                   int longueur = -1) {
  // The 18 characters of ms, length and register fit here as long as ms has six characters.
  char tete[32];
  // The length field counts what follows the first 12 characters: 6 of register, 9 of filler, 4 of
  // operation, 1 of kind, which makes 20, plus the text. A `longueur` of zero or more replaces it,
  // to write a length that does not match the record.
  std::snprintf(tete, sizeof tete, "%6s%06d%06d", ms.c_str(),
                longueur >= 0 ? longueur : static_cast<int>(texte.size()) + 20, code);
  std::string r = std::string(tete) + "         " + op + "4" + texte;
  return r;
}

TEST(ScanneTickets, SecondsMatchingAndMalformedRecords) {
  // 4500 ms past the minute reads back as second 04 and 1999 ms as 01: the remainder is dropped,
  // not rounded.
  const std::string a = Ticket("004500", 3, "VENT", "Ticket 12 VENTE");
  const std::string b = Ticket("001999", 3, "ANNU", "Ticket 13 ANNUL");
  const std::string autre = Ticket("002000", 4, "VENT", "Ticket 99 autre caisse");
  // Length 19: skipped, the next record still read. Length 0: 12 characters on.
  const std::string court = std::string("000100000019") + std::string(19, 'x');
  const std::string vide = "000000000000";
  // The two malformed records sit between good ones, so a wrong step over either would lose the
  // last ticket. Results keep the order of the buffer, second 04 before second 01.
  const std::string tampon = a + court + vide + autre + b;
  std::vector<std::string> r;
  // With no criterion switched on, each well-formed record of register 3 is kept; register 4's is
  // left out.
  TCriteresTickets tous;
  ScanneTickets(tampon, 3, tous, "05/03/2024", "10", "01", "Caisse 1", "Entree", r);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0],
            "Le 05/03/2024 \xE0 10H01M04 : Caisse 1             Entree               Ticket 12 VENTE");
  EXPECT_EQ(r[1].substr(0, 27), "Le 05/03/2024 \xE0 10H01M01 : ");

  // Criteria.
  const struct {
    const char* nom;
    // Three pairs of switch and value: operation, seller, free text. "Ticket 1" is found in both
    // tickets 12 and 13, hence 2.
    TCriteresTickets c;
    std::size_t attendus;
  } cas[] = {
      {"operation", {true, "ANNU", false, "", false, ""}, 1},
      {"seller", {false, "", true, "12 VENTE", false, ""}, 1},
      {"free text", {false, "", false, "", true, "Ticket 1"}, 2},
      {"nothing", {false, "", false, "", true, "absent"}, 0},
  };
  for (const auto& k : cas) {
    r.clear();
    ScanneTickets(tampon, 3, k.c, "d", "10", "01", "C", "E", r);
    EXPECT_EQ(r.size(), k.attendus) << k.nom;
  }
  // A free text only after the 300th character of the record does not match.
  r.clear();
  // CACHE starts 300 characters into the text, so 332 into the record.
  const std::string long1 = Ticket("000000", 3, "VENT", std::string(300, '.').append("CACHE"));
  ScanneTickets(long1, 3, {false, "", false, "", true, "CACHE"}, "d", "10", "01", "C", "E", r);
  EXPECT_TRUE(r.empty());
  // A record running past the end ends the scan.
  r.clear();
  // The record announces 35 characters after its first 12, and cutting one leaves 34.
  ScanneTickets(a.substr(0, a.size() - 1), 3, tous, "d", "10", "01", "C", "E", r);
  EXPECT_TRUE(r.empty());
}

// The same `l` serves for all the lines, so each check also shows that a new line replaces what
// the previous one left.
TEST(LignesResultat, EventAndColumnLinesReadBack) {
  TLigneLue l;
  ASSERT_TRUE(LitLigneEvenement("Le 03/02/2013 \xE0 07H05 : Hall->Objet suspect d\xE9tect\xE9", l));
  EXPECT_EQ(l.Date, "03/02/2013");
  EXPECT_EQ(l.Heure, "07H05");
  EXPECT_EQ(l.Camera, "Hall");
  EXPECT_TRUE(l.DateValide);
  EXPECT_EQ(l.Jour, 3);
  EXPECT_EQ(l.Mois, 2);
  EXPECT_EQ(l.Annee, 2013);
  EXPECT_EQ(l.H, 7);
  EXPECT_EQ(l.M, 5);
  // A camera name of 25 characters comes back whole; one of 31 loses its last character, as names
  // stop at 30.
  const std::string n25(25, 'c'), n31(31, 'd');
  ASSERT_TRUE(LitLigneEvenement("Le 01/01/2020 \xE0 01H02 : " + n25 + "->Mouvement", l));
  EXPECT_EQ(l.Camera, n25);
  ASSERT_TRUE(LitLigneEvenement("Le 01/01/2020 \xE0 01H02 : " + n31 + "->Mouvement", l));
  EXPECT_EQ(l.Camera, n31.substr(0, 30));
  // Without the "->" there is no way to tell the camera from the event, and the line is refused.
  EXPECT_FALSE(LitLigneEvenement("Le 01/01/2020 \xE0 01H02 : sans fleche", l));
  EXPECT_FALSE(LitLigneEvenement("Le", l));
  // The result tells whether the line has the right shape, `DateValide` whether the day exists: 31
  // February is read but marked.
  ASSERT_TRUE(LitLigneEvenement("Le 31/02/2020 \xE0 01H02 : X->Mouvement", l));
  EXPECT_FALSE(l.DateValide);

  // The date here is a block heading, with hyphens and with hour and minute at its end. The two
  // names lose the blanks that pad their columns.
  ASSERT_TRUE(LitLigneColonnes(
      "Le 05-03-2024-10-01 \xE0 10H01M40 : Porte Quai           Quai                 Martin", l));
  EXPECT_EQ(l.Libelle, "Porte Quai");
  EXPECT_EQ(l.Camera, "Quai");
  EXPECT_EQ(l.Jour, 5);
  EXPECT_EQ(l.Mois, 3);
  EXPECT_EQ(l.Annee, 2024);
  EXPECT_EQ(l.H, 10);
  EXPECT_EQ(l.M, 1);
  EXPECT_EQ(l.S, 40);
}

TEST(LignesResultat, SummaryLinesLoseOnlyTheirLineEnd) {
  // Both kinds of line end are taken off, an empty line in the middle is kept, and the last line
  // counts even without a line end.
  EXPECT_EQ(LignesTexte("a\nbb\r\n\nfin"), (std::vector<std::string>{"a", "bb", "", "fin"}));
  // A line of 250 characters gives a first entry cut to 199.
  EXPECT_EQ(LignesTexte(std::string(250, 'x').append("\n"))[0].size(), 199u);
  EXPECT_TRUE(LignesTexte("").empty());
}

TEST(Clavier, KeypadLinesOfBlocksAndFiles) {
  // Fields are the ms within the minute, door, person and a figure: 040000 gives second 40. The
  // line "12" has no fields and is passed over.
  const std::string lignes = "010000;Porte Quai;Dupont;1;\r\n"
                             "040000;Porte Quai;Martin;1;\r\n"
                             "12\r\n"
                             "050000;Autre porte;Dupont;1;\r\n";
  // Each block is the mark, a 16-character heading, then its lines. The last one has 5 characters,
  // too few for a heading, so the callback is not called for it.
  const std::string recap = "##!!##05-03-2024-10-07" + lignes + "##!!##05-03-2024-10-08" + lignes +
                            "##!!##court";
  std::vector<std::string> r;
  std::vector<std::string> tetes;
  ParcourtBlocs(recap, [&](std::string_view tete, std::string_view corps) {
    tetes.emplace_back(tete);
    // In "05-03-2024-10-07" the hour starts at position 11 and the minute at 14. "Mar" is a part
    // of a name, matched once in each block.
    ScanneClavier(corps, "Porte Quai", "Mar", tete, tete.substr(11, 2), tete.substr(14, 2), "Quai", r);
  });
  EXPECT_EQ(tetes, (std::vector<std::string>{"05-03-2024-10-07", "05-03-2024-10-08"}));
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0],
            "Le 05-03-2024-10-07 \xE0 10H07M40 : Porte Quai           Quai                 Martin");
  r.clear();
  // An empty name filter accepts anyone, so both lines of this door come back and the other door's
  // stays out.
  ScanneClavier(lignes, "Porte Quai", "", "05/03/2024", "10", "07", "Quai", r);
  EXPECT_EQ(r.size(), 2u);
}

TEST(Zone, LinesAndTheDrawnZone) {
  TLigneZone z;
  // Second, number of points, picture height, picture width, then x and y of each point. Two
  // points announced, two pairs read.
  ASSERT_TRUE(LitLigneZone("5;2;288;352;40;30;300;250;", z));
  EXPECT_EQ(z.Seconde, 5);
  ASSERT_EQ(z.Points.size(), 2u);
  EXPECT_EQ(z.Points[1], std::make_pair(300, 250));
  EXPECT_FALSE(LitLigneZone("5;2;288", z));
  // A zone over the top left quarter of a 320 x 240 picture.
  TZoneDessinee zone{0, 0, 160, 120, 320, 240};
  // The point belongs to a 352 x 288 picture and the zone to a 320 x 240 one, so they are compared
  // at one scale: (40, 30) becomes about (36, 25), inside, and (300, 250) about (273, 208),
  // outside.
  EXPECT_TRUE(DansZone(zone, 40, 30, 288, 352));
  EXPECT_FALSE(DansZone(zone, 300, 250, 288, 352));
  // A picture height of 0 gives no scale, and the point counts as outside.
  EXPECT_FALSE(DansZone(zone, 40, 30, 0, 352));
  // Drawn from bottom right to top left: no point inside.
  TZoneDessinee envers{160, 120, 0, 0, 320, 240};
  EXPECT_FALSE(DansZone(envers, 40, 30, 288, 352));
}

TEST(ListesLEO, OperationsAndSellers) {
  // The code is the second column and the label the third; later columns are ignored. The
  // eight-letter code drops its line.
  const auto ops = LitOperationsLEO("x\tVENT\tVente comptoir\r\ny\tTROPLONG\tnon\nz\tANNU\tAnnulation\tsuite\n");
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_EQ(ops[1].Code, "ANNU");
  EXPECT_EQ(ops[1].Libelle, "Annulation");
  // A seller is the third column up to its first blank; a line with no blank there, or without
  // columns, gives none.
  EXPECT_EQ(LitVendeursLEO("1\t2\tPAUL DURAND\n1\t2\tsansblanc\nligne\n"),
            std::vector<std::string>{"PAUL"});
}

// Records the layout: the text of each line of each page.
class Releve : public logviewer::TSortieRapport {
 public:
  std::map<int, std::map<int, std::string>> pages;
  void Police(const std::string&, double) override {}
  void Gras(bool) override {}
  bool EstGras() const override { return false; }
  // A fixed width for each character keeps the layout independent of any real font.
  double LargeurTexte(const std::string& t) const override { return t.size() * 0.1; }

 protected:
  // Texts are filed under the page number kept by the base class, so `SautPage` has nothing to do.
  // A second text on the same line would replace the first.
  void Ecrit(double, int ligne, const std::string& texte) override { pages[Page()][ligne] = texte; }
  void SautPage() override {}
};

TEST(Impression, SixtyFiveEntriesAPageUnderTheHeading) {
  for (const auto& [n, pagesAttendues] : std::map<int, int>{{65, 1}, {66, 2}, {130, 2}, {131, 3}}) {
    std::vector<std::string> e;
    for (int i = 0; i < n; ++i) e.push_back("ligne " + std::to_string(i));
    Releve r;
    EXPECT_EQ(ImprimeEntrees(r, "Recherche d'alarmes", "05/03/2024 \xE0 10H00", e), pagesAttendues) << n;
    EXPECT_EQ(r.pages[1][1], "Enregistreur Vid\xE9o      Edition du 05/03/2024 \xE0 10H00      Page 1");
    EXPECT_EQ(r.pages[1][3], "Recherche d'alarmes");
    EXPECT_EQ(r.pages[1][5], "ligne 0");
    EXPECT_EQ(r.pages[1][69], "ligne 64");
    if (pagesAttendues > 1) {
      EXPECT_EQ(r.pages[2][1].substr(r.pages[2][1].size() - 6), "Page 2");
      EXPECT_EQ(r.pages[2][5], "ligne 65");
    }
  }
  Releve r;
  // An empty list prints no heading either: no page is counted and nothing is written.
  EXPECT_EQ(ImprimeEntrees(r, "t", "d", {}), 0);
  EXPECT_TRUE(r.pages.empty());
}

}  // namespace
