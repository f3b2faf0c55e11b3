/*
 * Checks the text helpers mostly through tables of inputs and expected results. Each loop uses
 * EXPECT and streams the inputs into the message, so a failing row names itself and the rows after
 * it still run. The combo box, list and grid tests build real Qt widgets, so a QApplication must
 * exist before they run. Edge rows (empty text, index zero, negative or past the end, null
 * pointer) fix the value returned when there is nothing to find.
 */
#include "suite/text_helpers.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QListWidget>
#include <QTableWidget>
#include <cstring>
#include <string>

namespace {

// The separator goes only between two non-empty parts: "" and "B" give "B", not a text that starts
// with a line end.
TEST(TextHelpers, AjouteTexteSepare) {
  const struct {
    const char *liste, *element, *sep, *attendu;
  } cases[] = {
      {"", "B", "\r\n", "B"}, {"A", "", "\r\n", "A"},     {"A", "B", "\r\n", "A\r\nB"},
      {"", "", ";", ""},      {"A;B", "C", ";", "A;B;C"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AjouteTexteSepare(c.liste, c.element, c.sep), c.attendu)
        << c.liste << "|" << c.element;
  }
}

// A count beyond the length is cut back to the whole text, and zero or a negative count gives an
// empty text.
TEST(TextHelpers, GaucheEtDroite) {
  const struct {
    const char* texte;
    int n;
    const char *gauche, *droite;
  } cases[] = {
      {"abc", 5, "abc", "abc"}, {"abc", 3, "abc", "abc"}, {"abcdef", 2, "ab", "ef"},
      {"abc", 0, "", ""},       {"abc", -1, "", ""},      {"", 2, "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Gauche(c.texte, c.n), c.gauche) << c.texte << " " << c.n;
    EXPECT_EQ(Droite(c.texte, c.n), c.droite) << c.texte << " " << c.n;
  }
}

// Fields count from 1. An empty field and a missing one both give "": in "a;b;" field 3 is empty
// and field 4 does not exist. A longer separator matches only as a whole, so with "::" the first
// field of "a:b::c" is "a:b".
TEST(TextHelpers, ExtraitChamp) {
  const struct {
    const char *texte, *sep;
    int n;
    const char* attendu;
  } cases[] = {
      {"a;b;c", ";", 1, "a"},
      {"a;b;c", ";", 2, "b"},
      {"a;b;c", ";", 3, "c"},
      {"a;b;c", ";", 4, ""},
      {"a;b;c", ";", 0, ""},
      {"a;b;c", ";", -2, ""},
      {"abc", ";", 1, "abc"},
      {"abc", ";", 2, ""},
      {"a;;c", ";", 2, ""},
      {"a;;c", ";", 3, "c"},
      {"a;b;", ";", 3, ""},
      {"a;b;", ";", 4, ""},
      {"a:b::c", "::", 1, "a:b"},
      {"a:b::c", "::", 2, "c"},
      {"a:b::c", "::", 3, ""},
      {"", ";", 1, ""},
      {"", ";", 2, ""},
      // Without a separator the text is one field.
      {"abc", "", 1, "abc"},
      {"abc", "", 2, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExtraitChamp(c.texte, c.sep, c.n), c.attendu)
        << "'" << c.texte << "' '" << c.sep << "' " << c.n;
  }
}

// Inserted text is not searched again, otherwise replacing "a" by "aa" would never end; "aaa"
// gives exactly six letters. An empty search text leaves the input as it was.
TEST(TextHelpers, RemplaceTexte) {
  const struct {
    const char *texte, *cherche, *remplacement, *attendu;
  } cases[] = {
      {"a.b.c", ".", "::", "a::b::c"}, {"aaa", "a", "aa", "aaaaaa"},  // scanning goes on after each
                                                                      // replacement
      {"abab", "ab", "b", "bb"},       {"abc", "", "x", "abc"},      {"abc", "b", "b", "abc"},
      {"abc", "x", "y", "abc"},        {"abc", "abc", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RemplaceTexte(c.texte, c.cherche, c.remplacement), c.attendu) << c.texte;
  }
}

// Accented bytes come back unchanged, whatever the function's name suggests; a caller gets the
// same text it passed.
TEST(TextHelpers, SupprimeAccentsKeepsTheText) {
  EXPECT_EQ(SupprimeAccents("Cam\xE9ra \xE0 l'\xE9tage"), "Cam\xE9ra \xE0 l'\xE9tage");
}

// Spaces and tabs around the number are dropped, but all that remains must be a number: "5a" and
// "4 2" give 0. A value outside the range of int also gives 0 instead of wrapping, as 2147483648
// shows, one past the maximum.
TEST(TextHelpers, TexteVersEntier) {
  const struct {
    const char* texte;
    int attendu;
  } cases[] = {
      {"42", 42},
      {"  42  ", 42},
      {"\t-17 ", -17},
      {"+5", 5},
      {"5a", 0},
      {"", 0},
      {"   ", 0},
      {"abc", 0},
      {"4 2", 0},
      {"-", 0},
      {"2147483647", 2147483647},
      {"2147483648", 0},
      {"-2147483648", -2147483647 - 1},
      {"99999999999", 0},
      {"$1F", 31},
      {"0x10", 16},
      {"1.5", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(TexteVersEntier(c.texte), c.attendu) << c.texte;
  EXPECT_EQ(TexteVersEntierDef("", 7), 7);
  EXPECT_EQ(TexteVersEntierDef("x", -1), -1);
  EXPECT_EQ(TexteVersEntierDef(" 12 ", 7), 12);
  // A valid zero must not be taken for a failure: the result is 0, not the default 7.
  EXPECT_EQ(TexteVersEntierDef("0", 7), 0);
}

// Fields of an item are separated by tabs and count from 1, the visible label being field 1. From
// the first item, field 2 gives 12 and field 3 gives 5. A label, a missing field, a field that is
// not a number and a row outside the list all give the caller's default.
TEST(TextHelpers, CodeElementListe) {
  QComboBox combo;
  combo.addItem("Cam\xC3\xA9ra 1\t12\t5");
  combo.addItem("Sans code");
  combo.addItem("Texte\tabc");
  QListWidget liste;
  // The literal is cut in two because the "e" after \xA9 is a hexadecimal digit and would be read
  // as part of the escape.
  liste.addItem(
      "Entr\xC3\xA9"
      "e\t3");
  const struct {
    int index, champ, attendu;
  } cases[] = {
      {0, 2, 12}, {0, 3, 5},  {0, 1, -1},  {0, 4, -1}, {0, 0, -1},
      {1, 2, -1}, {2, 2, -1}, {-1, 2, -1}, {3, 2, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CodeElementListe(&combo, c.index, c.champ, -1), c.attendu)
        << c.index << " " << c.champ;
  }
  EXPECT_EQ(CodeElementListe(&liste, 0, 2, -1), 3);
  EXPECT_EQ(CodeElementListe(&liste, 1, 2, -1), -1);
  // The cast gives the null pointer a list type, which a bare nullptr lacks. The default is 9 here
  // so that it can't be mistaken for the -1 used above.
  EXPECT_EQ(CodeElementListe(static_cast<QListWidget*>(nullptr), 0, 2, 9), 9);
}

// A replacement that is a single character of the set leaves the whole text alone, even its other
// set characters. The last row shows that the set is worked through one character at a time: ":"
// first turns "a:b/c" into "a/:b/c", then "/" turns that into "a/::b/:c", so a later character
// also acts on text inserted for an earlier one.
TEST(TextHelpers, SupprimeCaracteres) {
  const struct {
    const char *texte, *set, *remplacement, *attendu;
  } cases[] = {
      {"a:b:c", ":", "_", "a_b_c"},
      {"a:b:c", ":", ":", "a:b:c"},  // the replacement is in the set: unchanged
      {"a:b/c", ":/", "", "abc"},
      {"a:b/c", ":/", "-", "a-b-c"},
      {"", ":", "_", ""},
      {"a:b", "", "_", "a:b"},
      {"a:b/c", ":/", "/", "a:b/c"},
      // A replacement holding a character of the set is not replaced again: it ends.
      {"a:b", ":", "x:", "ax:b"},
      {"a:b/c", ":/", "/:", "a/::b/:c"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SupprimeCaracteres(c.texte, c.set, c.remplacement), c.attendu)
        << c.texte << " " << c.set << " " << c.remplacement;
  }
}

// Each of the ten characters between the letters, the apostrophe included, becomes one space, so
// the length stays the same. Accented bytes, spaces and the dot are kept.
TEST(TextHelpers, NomFichierValide) {
  EXPECT_EQ(NomFichierValide("a\\b/c:d*e?f'g\"h<i>j|k"), "a b c d e f g h i j k");
  EXPECT_EQ(NomFichierValide("Cam\xE9ra 1.avi"), "Cam\xE9ra 1.avi");
  EXPECT_EQ(NomFichierValide(""), "");
}

TEST(TextHelpers, MemeAdresseIp) {
  const struct {
    const char *a, *b;
    bool attendu;
  } cases[] = {
      {"192.168.1.10", "192.168.1.10", true},
      {"192.168.001.010", "192.168.1.10", true},
      {"192.168.1.10", "192.168.1.11", false},
      {"192.168.1", "192.168.1.1", false},
      {"192.168.1", "192.168.1.0", true},
      {"10.0.0.x", "10.0.0.0", true},
      {"", "0.0.0.0", true},
      {" 10.0.0.1", "10.0.0.1 ", true},
      {"10.0.0.1.5", "10.0.0.1", true},  // only four fields count
  };
  for (const auto& c : cases) EXPECT_EQ(MemeAdresseIp(c.a, c.b), c.attendu) << c.a << " " << c.b;
}

TEST(TextHelpers, NomVersAdresseIp) {
  // Sixteen bytes hold the longest dotted address, 15 characters, and its final zero.
  char adresse[16];
  // Filled with a visible letter before each call that reads it back, so that both the text and
  // its final zero must come from the call.
  std::memset(adresse, 'x', sizeof adresse);
  EXPECT_EQ(NomVersAdresseIp("127.0.0.1", adresse), 1);
  EXPECT_STREQ(adresse, "127.0.0.1");
  EXPECT_TRUE(WinsockPret);

  std::memset(adresse, 'x', sizeof adresse);
  EXPECT_EQ(NomVersAdresseIp("localhost", adresse), 1);
  // Any address in 127.x.x.x is accepted for localhost, since the machine's own configuration
  // decides. Searching backwards from position 0 can only match at the start.
  EXPECT_EQ(std::string(adresse).rfind("127.", 0), 0u) << adresse;

  std::memset(adresse, 'x', sizeof adresse);
  // The "invalid" top-level domain is reserved and never resolves. A failed lookup must empty the
  // buffer, not leave its former content.
  EXPECT_EQ(NomVersAdresseIp("camera.invalid", adresse), 0);
  EXPECT_STREQ(adresse, "");
  std::memset(adresse, 'x', sizeof adresse);
  EXPECT_EQ(NomVersAdresseIp("", adresse), 0);
  EXPECT_STREQ(adresse, "");
  EXPECT_EQ(NomVersAdresseIp(nullptr, adresse), 0);
  EXPECT_STREQ(adresse, "");
  EXPECT_EQ(NomVersAdresseIp("127.0.0.1", nullptr), 0);
}

// Each cell's text carries its original row and column, so after the removal the test can tell
// which row moved up: row 1 must then read "r2".
TEST(TextHelpers, SupprimeLigneGrille) {
  auto grille3 = [](QTableWidget& g) {
    g.setRowCount(3);
    g.setColumnCount(2);
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 2; ++c) {
        // The table takes ownership of the item, so nothing here deletes it.
        g.setItem(r, c, new QTableWidgetItem(QString("r%1c%2").arg(r).arg(c)));
      }
    }
  };
  QTableWidget g;
  grille3(g);
  SupprimeLigneGrille(&g, 1);
  // An ASSERT, because the next lines dereference items that would be null if the row were
  // missing.
  ASSERT_EQ(g.rowCount(), 2);
  EXPECT_EQ(g.item(0, 0)->text(), "r0c0");
  EXPECT_EQ(g.item(1, 0)->text(), "r2c0");
  EXPECT_EQ(g.item(1, 1)->text(), "r2c1");

  // Row 0 exists yet is refused like the rows out of range. Each case gets a fresh grid, so one
  // wrong removal can't affect the next.
  for (int ligne : {0, 3, 4, -1}) {
    QTableWidget h;
    grille3(h);
    SupprimeLigneGrille(&h, ligne);
    EXPECT_EQ(h.rowCount(), 3) << ligne;
    EXPECT_EQ(h.item(2, 1)->text(), "r2c1");
  }
  // Has no expectation: a null grid must simply be ignored without a crash.
  SupprimeLigneGrille(nullptr, 1);
}

}  // namespace
