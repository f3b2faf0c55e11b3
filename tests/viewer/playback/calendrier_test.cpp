// The month grid of the recording calendar, and the playback panel's speed, layout and
// end-of-minute rules.
#include <gtest/gtest.h>

#include <vector>

#include "platform/datetime/datetime.h"
#include "viewer/app/magneto_fenetre/panneau_magneto.h"
#include "viewer/playback/qs_calendar.h"

namespace {

plat::dt::TDateTime Jour(int a, int m, int j) {
  return plat::dt::EncodeDate(a, m, j);
}

TEST(GrilleMois, TheFirstOfTheMonthFallsInTheColumnOfItsWeekDay) {
  struct Cas {
    int debutSemaine, annee, mois;
    int decalage, colonnePremier;
  } const cas[] = {
      {1, 2024, 1, 1, 0},   // 1 January 2024 is a Monday: weeks from Monday
      {1, 2024, 9, -5, 6},  // 1 September 2024 is a Sunday, the day before Monday
      {0, 2024, 9, 1, 0},   // weeks from Sunday
      {1, 2026, 12, 0, 1},  // a Tuesday
  };
  for (const Cas& c : cas) {
    TQSCalendar cal;
    cal.SetStartOfWeek(c.debutSemaine);
    cal.SetUseCurrentDate(false);
    cal.SetCalendarDate(Jour(c.annee, c.mois, 1));
    SCOPED_TRACE(testing::Message() << c.annee << "-" << c.mois);
    EXPECT_EQ(cal.MonthOffset(), c.decalage);
    EXPECT_EQ(cal.DayOfCell(c.colonnePremier, 1), 1);
    EXPECT_EQ(cal.GetCellText(c.colonnePremier, 1), "1");
    if (c.colonnePremier == 6) {
      for (int col = 0; col < 6; ++col) EXPECT_EQ(cal.GetCellText(col, 1), "") << col;
    }
    // The held day is the current cell.
    EXPECT_EQ(cal.CurrentCol(), c.colonnePremier);
    EXPECT_EQ(cal.CurrentRow(), 1);
  }
}

TEST(GrilleMois, DaysChangeOnlyToDaysOfTheMonthAndClicksOnEmptyCellsDoNothing) {
  TQSCalendar cal;
  cal.SetStartOfWeek(1);
  cal.SetUseCurrentDate(false);
  cal.SetCalendarDate(Jour(2024, 9, 10));
  int changes = 0;
  cal.OnChange = [&](TQSCalendar*) { ++changes; };
  cal.SetDateElement(3, 31);  // September has 30 days
  EXPECT_EQ(cal.Day(), 10);
  cal.ClickCell(0, 1);  // empty: September 2024 starts on a Sunday
  EXPECT_EQ(cal.Day(), 10);
  EXPECT_EQ(changes, 0);
  cal.ClickCell(6, 1);
  EXPECT_EQ(cal.Day(), 1);
  EXPECT_EQ(changes, 1);

  cal.SetCalendarDate(Jour(2024, 1, 31));
  cal.SetDateElement(2, 2);
  EXPECT_EQ(cal.Month(), 2);
  EXPECT_EQ(cal.Day(), 29);  // leap year
  cal.SetCalendarDate(Jour(2008, 2, 29));
  cal.NextYear();
  EXPECT_EQ(cal.Year(), 2009);
  EXPECT_EQ(cal.Day(), 28);
}

TEST(PanneauMagneto, SpeedPositionsGiveTheirFactorAndText) {
  struct Cas {
    int position;
    double facteur;
    const char* texte;
  } const cas[] = {{0, 0.1, "x 0.1"}, {4, 0.9, "x 0.9"}, {5, 1, "x 1"},   {6, 2, "x 2"},
                   {7, 3, "x 3"},     {19, 15, "x 15"},  {20, 16, "x 16"}, {21, 1, "x 1"},
                   {-1, 1, "x 1"}};
  for (const Cas& c : cas) {
    std::string texte;
    EXPECT_DOUBLE_EQ(FacteurVitesse(c.position, &texte), c.facteur) << c.position;
    EXPECT_EQ(texte, c.texte) << c.position;
  }
}

TEST(PanneauMagneto, TheCalendarsCameraCountChoosesTheSmallestLayoutThatHoldsThem) {
  const std::pair<int, int> cas[] = {{1, 5}, {2, 14}, {3, 2},  {4, 2},  {5, 4},  {6, 4}, {7, 3},
                                     {8, 7}, {9, 1},  {10, 6}, {13, 6}, {14, 0}, {32, 0}};
  for (const auto& [n, code] : cas) EXPECT_EQ(CodeMosaiqueCalendrier(n), code) << n;
}

// The end of a minute when recorders are out of reach: the cursor leaves a tile whose recorder
// does not answer only for a tile of another recorder that answered and finished the minute
// (played it or found it missing: the tile's flag is the same, a missing minute counts
// finished).
TEST(PanneauMagneto, TheNextMinuteLeavesAnUnreachableRecorderOnlyForOneThatAnswered) {
  const TTuileFinMinute finie{true, false, "A:6000"}, enCours{false, false, "A:6000"},
      perdue{false, true, "B:6000"}, perdueA{false, true, "A:6000"},
      autrePort{true, false, "A:6001"};
  struct Cas {
    const char* quoi;
    std::vector<TTuileFinMinute> tuiles;
    bool suivante;
  } const cas[] = {
      {"every tile finished", {finie, finie}, true},
      {"one still plays", {finie, enCours}, false},
      {"no tile plays", {}, true},
      {"the only recorder is lost", {perdue}, false},
      {"another recorder played or has nothing there", {finie, perdue}, true},
      {"one still plays beside the lost one", {finie, enCours, perdue}, false},
      // The same recorder lost one tile's transfer: its other tile's minute came before.
      {"the finished tile shares the lost recorder", {finie, perdueA}, false},
      {"another port is another recorder", {autrePort, perdueA}, true},
  };
  for (const Cas& c : cas) EXPECT_EQ(MinuteSuivantePossible(c.tuiles), c.suivante) << c.quoi;
}

}  // namespace
