#include "settings/window/language.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/dialogs/messagebox.h"
#include "suite/folders.h"
#include "tests/settings/window/window_test_support.h"
#include "tests/support/installation.h"
#include "tests/support/scripted_boxes.h"

using testing_support::ScriptedBoxes;
using testing_support::TempInstallation;

namespace {

constexpr const char* kEchec = "Unable to load file /Impossible de charger le fichier: ";

class Langue : public ::testing::Test {
 protected:
  // Each test reads its file into the empty tables a program starts with (a load leaves the
  // entries its file does not give as they were).
  void SetUp() override { window_tests::TablesLangueVides(); }
  void Ecrit(const std::string& xml) { inst.WriteFile("langue/multilingue.xml", xml); }
  bool Charge(const std::string& langue) {
    Dossiers.LangueInterface = langue;
    return lecteur.ChargeMultilingue(inst.Dir());
  }

  TempInstallation inst;
  ScriptedBoxes boxes;
  TLecteurLangue lecteur;
};

TEST_F(Langue, ReadsTheCurrentLanguageOfEachEntry) {
  Ecrit(window_tests::FixtureLangue());
  const struct {
    const char* langue;
    const char* fichier;
    const char* titre;
    const char* dernier;
    const char* message2;
    const char* message150;
  } cas[] = {
      {"Francais", "Fichier", "R\xE9glages KP9", "Dernier", "Quitter le r\xE9glage ?",
       "Cent cinquante"},
      {"English", "File", "KP9 settings", "Last", "Quit the settings?", "One hundred fifty"},
      {"Deutsch", "Datei", "KP9 Einstellungen", "Letzte", "Einstellungen beenden?",
       "Hundertf\xFCnfzig"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.langue);
    ASSERT_TRUE(Charge(c.langue));
    EXPECT_TRUE(FichierLangueLu);
    EXPECT_EQ(Libelles[13], c.fichier);
    EXPECT_EQ(Libelles[104], c.titre);  // blanks and line ends folded, ends trimmed
    EXPECT_EQ(Libelles[399], c.dernier);
    EXPECT_EQ(Messages[1], c.message2);
    EXPECT_EQ(Messages[149], c.message150);
    EXPECT_EQ(NomsLangues[0],
              "Fran\xE7"
              "ais");
    EXPECT_EQ(NomsLangues[2], "Deutsch");
    EXPECT_EQ(lecteur.CheminXml, "");
    EXPECT_EQ(lecteur.ProfondeurXml, 0);
  }
  // Label 42 has no English text: after French, the switch keeps the French one.
  EXPECT_EQ(Libelles[41], "Nur auf Franz\xF6sisch nicht");
  ASSERT_TRUE(Charge("Francais"));
  ASSERT_TRUE(Charge("English"));
  EXPECT_EQ(Libelles[41],
            "Seulement en fran\xE7"
            "ais");
  EXPECT_EQ(Libelles[0], "");  // never given: empty
  EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(Langue, MissingFileOrNoElementShowsTheErrorBox) {
  const std::string chemin = CheminFichierLangue(inst.Dir());
  struct Cas {
    const char* nom;
    std::function<void()> prepare;
  };
  const Cas cas[] = {
      {"absent", [] {}},
      {"folder", [&] { std::filesystem::create_directories(chemin); }},
      {"declaration and comments",
       [&] { Ecrit("<?xml version=\"1.0\"?>\n<!-- rien -->\n<!-- toujours rien -->\n"); }},
      {"empty", [&] { Ecrit(""); }},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    std::filesystem::remove_all(chemin);
    c.prepare();
    boxes.Answer(plat::dialogs::IDOK);
    const std::size_t avant = boxes.Shown().size();
    EXPECT_FALSE(Charge("Francais"));
    ASSERT_EQ(boxes.Shown().size(), avant + 1);
    EXPECT_EQ(boxes.Shown().back().caption, "error/erreur");
    EXPECT_EQ(boxes.Shown().back().text, kEchec + chemin);
    EXPECT_EQ(boxes.Shown().back().flags & plat::dialogs::MB_ICONMASK,
              plat::dialogs::MB_ICONWARNING);
  }
}

TEST_F(Langue, EntryOrderIdsAndIgnoredParts) {
  Ecrit(
      "<?xml version=\"1.0\"?>\n"
      "<!DOCTYPE langues>\n"
      "<langues a=\"b\">\n"
      "  <libelle><fr>Avant tout id</fr></libelle>\n"
      "  <libelle><id>5</id><fr>Cinq</fr></libelle>\n"
      "  <libelle><fr>Sans id</fr><id>6</id></libelle>\n"  // lands under 5
      "  <libelle><id>0</id><fr>Zero</fr></libelle>\n"
      "  <libelle><id>401</id><fr>Trop</fr></libelle>\n"
      "  <libelle><id>7</id><fr>Premier</fr><fr>Second</fr></libelle>\n"
      "  <libelle><id>8</id><fr><![CDATA[cdata]]>Texte<!-- c --></fr><en/></libelle>\n"
      "  <libelle><id>x9</id><fr>Id invalide</fr></libelle>\n"  // keeps id 8
      "  <message><id>151</id><fr>Hors table</fr></message>\n"
      "  <message><id>1</id><fr>Un</fr></message>\n"
      "  <langue><id>4</id><nom>Quatre</nom></langue>\n"
      "  <?pi ignore?>\n"
      "</langues>\n"
      "<!-- after the root -->\n");
  EXPECT_TRUE(Charge("Francais"));
  EXPECT_EQ(Libelles[4], "Sans id");
  EXPECT_EQ(Libelles[5], "");
  EXPECT_EQ(Libelles[6], "Second");  // a later text wins
  EXPECT_EQ(Libelles[7], "Id invalide");
  EXPECT_EQ(Libelles[399], "");
  EXPECT_EQ(Messages[0], "Un");
  EXPECT_EQ(NomsLangues[0], "");
  EXPECT_EQ(NomsLangues[2], "");
  // The non-numeric id: one journal line (no messages pane yet), no box of its own.
  EXPECT_EQ(window_tests::CompteJournal("'x9' is not a valid integer value"), 1);
  for (const auto& b : boxes.Shown()) EXPECT_NE(b.caption, "ImporteLibelles");
}

TEST_F(Langue, TextBeforeTheFirstIdIsDroppedAndAForeignRootClearsTheIds) {
  Ecrit("<racine><libelle><id>3</id><fr>Hors langues</fr></libelle></racine>");
  EXPECT_TRUE(Charge("Francais"));  // an element was read
  EXPECT_EQ(Libelles[2], "");
  EXPECT_EQ(lecteur.IdLibelle, -1);
  Ecrit("<langues><libelle><fr>Orphelin</fr><id>3</id></libelle></langues>");
  EXPECT_TRUE(Charge("Francais"));
  EXPECT_EQ(Libelles[2], "");
  EXPECT_EQ(lecteur.IdLibelle, 2);
}

TEST_F(Langue, ParseFaultKeepsTheEntriesReadBefore) {
  Ecrit("<langues><libelle><id>1</id><fr>Lu</fr></libelle><libelle><id>2</id><fr>Coup");
  boxes.Answer(plat::dialogs::IDOK);
  EXPECT_FALSE(Charge("Francais"));
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].caption, "ChargeMultilingue");
  EXPECT_EQ(Libelles[0], "Lu");
  // The next load starts from an empty path, not from the elements left open.
  Ecrit("<langues><libelle><id>3</id><fr>Ensuite</fr></libelle></langues>");
  EXPECT_TRUE(Charge("Francais"));
  EXPECT_EQ(Libelles[2], "Ensuite");
}

// An end tag keeps the path's first depth - 1 fields, however the element names hold dots:
// the second "fr" of an element named "libelle.x" is the entry's French text, the first is
// not. The lowest integer as an id names no entry.
TEST_F(Langue, EndTagsCutThePathByItsFieldsAndTheLowestIdNamesNoEntry) {
  Ecrit(
      "<langues><libelle><id>3</id></libelle>"
      "<libelle.x><fr>Premier</fr><fr>Second</fr></libelle.x>"
      "<libelle><id>-2147483648</id><fr>Aucun</fr></libelle>"
      "<libelle><id>4</id><fr>Quatre</fr></libelle></langues>");
  EXPECT_TRUE(Charge("Francais"));
  EXPECT_EQ(Libelles[2], "Second");
  EXPECT_EQ(Libelles[3], "Quatre");
  EXPECT_EQ(lecteur.ProfondeurXml, 0);
  EXPECT_EQ(lecteur.CheminXml, "");
  for (const std::string& l : Libelles) EXPECT_NE(l, "Aucun");
}

TEST_F(Langue, CodePage1252FileIsRead) {
  Ecrit("<langues><libelle><id>1</id><fr>Cam\xE9ra \x80</fr></libelle></langues>");
  EXPECT_TRUE(Charge("Francais"));
  EXPECT_EQ(Libelles[0], "Cam\xE9ra \x80");
}

TEST(LangueCode, FirstTwoCharactersInLowerCase) {
  for (const auto& [langue, code] :
       {std::pair{"Francais", "fr"}, std::pair{"English", "en"}, std::pair{"Deutsch", "de"}}) {
    Dossiers.LangueInterface = langue;
    EXPECT_EQ(CodeLangue(), code);
  }
}

}  // namespace
