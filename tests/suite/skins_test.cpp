/*
 * Checks how the colours of the user interface are loaded, saved and applied. The look file is
 * read first, then section Skin of the INI file, and both end up in the global SkinCouleurs, which
 * the functions that style buttons, panels and windows read. Some tests go through the files,
 * others fill SkinCouleurs by hand and look at the resulting widgets. The fixture resets
 * SkinCouleurs and the folders before each test, but not the values kept from the look file, so a
 * test that depends on them has to load them itself.
 */
#include "suite/skins.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QWidget>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dialogs/messagebox.h"
#include "suite/controls/qs_bouton.h"
#include "suite/folders.h"
#include "suite/look.h"
#include "tests/support/installation.h"
#include "tests/support/scripted_boxes.h"

using testing_support::ScriptedBoxes;
using testing_support::TempInstallation;

namespace {

class SkinTest : public ::testing::Test {
 protected:
  // RepExe keeps the closing separator that inst.Dir() carries, as the code under test appends
  // file names straight to it. SkinCouleurs is a global and would otherwise hold the colours of
  // the previous test.
  void SetUp() override {
    Dossiers.RepExe = inst.Dir();
    Dossiers.RepDonnees = inst.Dir() + "DONNEES";
    SkinCouleurs = TSkinCouleurs{};
  }
  // Replaces the whole INI file, so a second call in the same test leaves no key from the first.
  void Ini(const std::string& skinLines) {
    inst.WriteFile("Zorovidi.INI", "[Skin]\r\n" + skinLines);
  }
  void Look(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) text += l + "\r\n";
    inst.WriteFile("DONNEES/redirorurazur.lck", text);
  }
  // Reads the look file, then the skin, as the program's start does.
  bool Charge() {
    // The order matters: ChargeSkin takes the three background colours from what the look file
    // gave.
    ChargeLookRedirorurazur();
    return ChargeSkin();
  }
  // The "key=value" lines of section Skin, in file order.
  std::vector<std::string> SkinLines() {
    std::vector<std::string> lines;
    const std::string text = inst.ReadFile("Zorovidi.INI");
    bool inSkin = false;
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find("\r\n", start);
      // A last line without CRLF is still taken: end becomes the text size, start then passes it
      // and the loop stops.
      if (end == std::string::npos) end = text.size();
      const std::string line = text.substr(start, end - start);
      start = end + 2;
      if (!line.empty() && line[0] == '[') {
        // Any other section header switches collection off, so keys of the same name in other
        // sections are not mixed in.
        inSkin = line == "[Skin]";
      } else if (inSkin && !line.empty()) {
        lines.push_back(line);
      }
    }
    return lines;
  }

  TempInstallation inst;
};

// With neither file present the load still succeeds, and each field must get its own default.
// Negative numbers are ordinary values here, so a reader must not take a minus sign for an error.
TEST_F(SkinTest, DefaultsWithoutIniNorLookFile) {
  ASSERT_TRUE(Charge());
  const TSkinCouleurs& s = SkinCouleurs;
  EXPECT_EQ(s.TitleBackgroundPicture, "");
  EXPECT_EQ(s.TitleFontColor, 0);
  EXPECT_EQ(s.FormColor, -16777201);
  EXPECT_EQ(s.FormCaptionColor, -16777201);
  EXPECT_EQ(s.FormCaptionFontColor, 0);
  EXPECT_EQ(s.ButtonShadowColor, 8421504);
  EXPECT_EQ(s.ButtonColorFrom, -16777200);
  EXPECT_EQ(s.ButtonColorTo, -16777201);
  EXPECT_EQ(s.ButtonFontColor, 0);
  EXPECT_EQ(s.ButtonOverColorFrom, -16777200);
  EXPECT_EQ(s.ButtonOverColorTo, -16777201);
  EXPECT_EQ(s.ButtonOverFontColor, 16777215);
  EXPECT_EQ(s.ButtonDisabledColorFrom, 8421504);
  EXPECT_EQ(s.ButtonDisabledColorTo, 12632256);
  EXPECT_EQ(s.ButtonDisabledFontColor, 8421504);
  EXPECT_EQ(s.BorderWidth, 1);
  // The backgrounds come from the look file's defaults: input panels differ from groups.
  EXPECT_EQ(s.FormBackgroundColor, 12632256);
  EXPECT_EQ(s.PanelBackgroundColor, 8421504);
  EXPECT_EQ(s.SubPanelBackgroundColor, 8421504);
}

// The valid keys hold different numbers, so two keys read into each other's field would show. A
// bad value affects its own key alone: "rouge" and the empty text give their defaults while the
// neighbours keep what was read.
TEST_F(SkinTest, ReadsEveryColourKeyAndFallsBackOnBadNumbers) {
  Ini("TitleFontColor=1\r\nFormColor=2\r\nFormCaptionColor=3\r\nFormCaptionFontColor=-4\r\n"
      "ButtonShadowColor=5\r\nButtonColorFrom=6\r\nButtonColorTo=7\r\nButtonFontColor=8\r\n"
      "ButtonOverColorFrom=9\r\nButtonOverColorTo=10\r\nButtonOverFontColor=11\r\n"
      "ButtonDisabledColorFrom=12\r\nButtonDisabledColorTo=rouge\r\n"
      "ButtonDisabledFontColor=\r\n");
  ASSERT_TRUE(Charge());
  const TSkinCouleurs& s = SkinCouleurs;
  EXPECT_EQ(s.TitleFontColor, 1);
  EXPECT_EQ(s.FormColor, 2);
  EXPECT_EQ(s.FormCaptionColor, 3);
  EXPECT_EQ(s.FormCaptionFontColor, -4);
  EXPECT_EQ(s.ButtonShadowColor, 5);
  EXPECT_EQ(s.ButtonColorFrom, 6);
  EXPECT_EQ(s.ButtonColorTo, 7);
  EXPECT_EQ(s.ButtonFontColor, 8);
  EXPECT_EQ(s.ButtonOverColorFrom, 9);
  EXPECT_EQ(s.ButtonOverColorTo, 10);
  EXPECT_EQ(s.ButtonOverFontColor, 11);
  EXPECT_EQ(s.ButtonDisabledColorFrom, 12);
  EXPECT_EQ(s.ButtonDisabledColorTo, 12632256);   // not a number: the key's default
  EXPECT_EQ(s.ButtonDisabledFontColor, 8421504);  // empty: the key's default
}

TEST_F(SkinTest, BorderWidthIsClampedToOneToSix) {
  const struct {
    const char* value;
    int expected;
  } cases[] = {{"0", 1}, {"9", 6}, {"-3", 1}, {"1", 1}, {"4", 4}, {"6", 6}, {"large", 1}};
  for (const auto& c : cases) {
    Ini(std::string("BorderWidth=") + c.value + "\r\n");
    ASSERT_TRUE(Charge());
    EXPECT_EQ(SkinCouleurs.BorderWidth, c.expected) << c.value;
  }
}

TEST_F(SkinTest, LookFileDecidesTheBackgroundColours) {
  Ini("FormBackgroundColor=255\r\nPanelBackgroundColor=255\r\nSubPanelBackgroundColor=255\r\n");
  Look({"1", "2", "Nom", "logo.bmp", "5", "6", "7", "8", "9", "10", "12632256", "4210752"});
  ASSERT_TRUE(Charge());
  EXPECT_EQ(SkinCouleurs.FormBackgroundColor, 12632256);
  EXPECT_EQ(SkinCouleurs.PanelBackgroundColor, 4210752);
  EXPECT_EQ(SkinCouleurs.SubPanelBackgroundColor, 4210752);
}

// A bare name is looked up in the program folder and kept as a full path, and the save writes that
// full path back, not the name first read. Two bytes are enough for the picture, as the load tests
// its presence and does not decode it.
TEST_F(SkinTest, TitlePictureBareNameBecomesProgramFolderPathAndIsSavedBack) {
  inst.WriteFile("bandeau.bmp", "BM");
  Ini("TitleBackgroundPicture=bandeau.bmp\r\n");
  ASSERT_TRUE(Charge());
  EXPECT_EQ(SkinCouleurs.TitleBackgroundPicture, inst.Dir() + "bandeau.bmp");
  ASSERT_TRUE(SauveSkin());
  EXPECT_EQ(SkinLines().at(0), "TitleBackgroundPicture=" + inst.Dir() + "bandeau.bmp");
}

// A missing picture gives an empty path and the load still succeeds; a bad picture name must not
// stop the program from starting.
TEST_F(SkinTest, TitlePictureThatDoesNotExistIsDropped) {
  inst.WriteFile("present.bmp", "BM");
  const struct {
    std::string stored;
    std::string expected;
  } cases[] = {
      {"absent.bmp", ""},
      {inst.Dir() + "absent.bmp", ""},
      {inst.Dir() + "present.bmp", inst.Dir() + "present.bmp"},
      {"DONNEES", ""},  // a folder is no picture
  };
  for (const auto& c : cases) {
    Ini("TitleBackgroundPicture=" + c.stored + "\r\n");
    ASSERT_TRUE(Charge());
    EXPECT_EQ(SkinCouleurs.TitleBackgroundPicture, c.expected) << c.stored;
  }
}

TEST_F(SkinTest, SauveSkinWritesEighteenKeysInOrderWithoutBorderWidth) {
  SkinCouleurs.TitleBackgroundPicture = "/img/titre.bmp";
  SkinCouleurs.TitleFontColor = 1;
  SkinCouleurs.FormColor = -16777201;
  SkinCouleurs.FormCaptionColor = 3;
  SkinCouleurs.FormCaptionFontColor = 4;
  SkinCouleurs.FormBackgroundColor = 5;
  SkinCouleurs.PanelBackgroundColor = 6;
  SkinCouleurs.SubPanelBackgroundColor = 7;
  SkinCouleurs.ButtonShadowColor = 8;
  SkinCouleurs.ButtonColorFrom = 9;
  SkinCouleurs.ButtonColorTo = 10;
  SkinCouleurs.ButtonFontColor = 11;
  SkinCouleurs.ButtonOverColorFrom = 12;
  SkinCouleurs.ButtonOverColorTo = 13;
  SkinCouleurs.ButtonOverFontColor = 14;
  SkinCouleurs.ButtonDisabledColorFrom = 15;
  SkinCouleurs.ButtonDisabledColorTo = 16;
  SkinCouleurs.ButtonDisabledFontColor = -16777200;
  // Set to a value other than the default so that a BorderWidth line written by mistake would
  // appear. The comparison of whole vectors below also fails on an extra key or a changed order.
  SkinCouleurs.BorderWidth = 4;
  ASSERT_TRUE(SauveSkin());
  const std::vector<std::string> expected = {
      "TitleBackgroundPicture=/img/titre.bmp",
      "TitleFontColor=1",
      "FormColor=-16777201",
      "FormCaptionColor=3",
      "FormCaptionFontColor=4",
      "FormBackgroundColor=5",
      "PanelBackgroundColor=6",
      "SubPanelBackgroundColor=7",
      "ButtonShadowColor=8",
      "ButtonColorFrom=9",
      "ButtonColorTo=10",
      "ButtonFontColor=11",
      "ButtonOverColorFrom=12",
      "ButtonOverColorTo=13",
      "ButtonOverFontColor=14",
      "ButtonDisabledColorFrom=15",
      "ButtonDisabledColorTo=16",
      "ButtonDisabledFontColor=-16777200",
  };
  EXPECT_EQ(SkinLines(), expected);
}

// The save does not write BorderWidth, so the value already in the file must survive, as must
// sections that do not belong to the skin. Rewriting the file from SkinCouleurs alone would lose
// both.
TEST_F(SkinTest, SauveSkinKeepsAnExistingBorderWidthAndOtherSections) {
  inst.WriteFile("Zorovidi.INI", "[Interface]\r\nLanguage=English\r\n[Skin]\r\nBorderWidth=5\r\n");
  ASSERT_TRUE(SauveSkin());
  const std::string text = inst.ReadFile("Zorovidi.INI");
  EXPECT_NE(text.find("BorderWidth=5\r\n"), std::string::npos);
  EXPECT_NE(text.find("Language=English\r\n"), std::string::npos);
}

// The failure is told twice: by the false result and by one box. The mask isolates the icon bits,
// so the test does not depend on which buttons the box has.
TEST_F(SkinTest, SauveSkinReportsAnIniFileThatCannotBeWritten) {
  std::filesystem::create_directories(inst.Path("Zorovidi.INI"));  // a folder in its place
  ScriptedBoxes boxes;
  boxes.Answer(plat::dialogs::IDOK);
  EXPECT_FALSE(SauveSkin());
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].flags & plat::dialogs::MB_ICONMASK, plat::dialogs::MB_ICONSTOP);
}

// Spaces around a number are accepted, but "12ab" is refused as a whole instead of being read as
// 12.
TEST_F(SkinTest, LitCouleurSkinTakesTheDefaultForNonNumbers) {
  EXPECT_EQ(LitCouleurSkin("-16777201", 5), -16777201);
  EXPECT_EQ(LitCouleurSkin(" 255 ", 5), 255);
  EXPECT_EQ(LitCouleurSkin("", 5), 5);
  EXPECT_EQ(LitCouleurSkin("12ab", 5), 5);
}

// ---------------------------------------------------------------------------------------
// Buttons

TEST_F(SkinTest, AppliqueSkinBoutonUsesTheSkinColours) {
  SkinCouleurs.ButtonShadowColor = 1;
  SkinCouleurs.ButtonFontColor = 2;
  SkinCouleurs.ButtonColorFrom = 3;
  SkinCouleurs.ButtonColorTo = 4;
  SkinCouleurs.ButtonOverColorFrom = 5;
  SkinCouleurs.ButtonOverColorTo = 6;
  TQSBouton b;
  // CurrentFont is checked besides Font because it is the font in use at the moment: a new colour
  // has to reach it at once, not at the next change of state.
  AppliqueSkinBouton(&b);
  EXPECT_EQ(b.ShadowColor(), 1);
  EXPECT_EQ(b.Font().Color, 2);
  EXPECT_EQ(b.CurrentFont().Color, 2);
  EXPECT_EQ(b.ColorFrom(), 3);
  EXPECT_EQ(b.ColorTo(), 4);
  EXPECT_EQ(b.OverColorFrom(), 5);
  EXPECT_EQ(b.OverColorTo(), 6);

  TQSBouton copie;
  // The style goes from the first argument to the second, hover colours included.
  CopieStyleBouton(&b, &copie);
  EXPECT_EQ(copie.ShadowColor(), 1);
  EXPECT_EQ(copie.Font().Color, 2);
  EXPECT_EQ(copie.ColorFrom(), 3);
  EXPECT_EQ(copie.ColorTo(), 4);
  EXPECT_EQ(copie.OverColorFrom(), 5);
  EXPECT_EQ(copie.OverColorTo(), 6);
}

// A selection button gets the same pair for its normal and hover states, so moving the mouse over
// it does not change it. The call also has a side effect on SkinCouleurs, checked further down:
// the ordinary pair becomes the normal button colours and the selected pair the hover colours.
TEST_F(SkinTest, SelectionButtonsTakeTheLookColoursWithoutHoverChange) {
  ChargeLookRedirorurazur();  // no look file: the defaults
  SkinCouleurs.ButtonShadowColor = 77;
  SkinCouleurs.ButtonFontColor = 88;
  TQSBouton selected;
  TQSBouton other;
  AppliqueSkinBoutonSelection(&selected, true);
  AppliqueSkinBoutonSelection(&other, false);
  EXPECT_EQ(selected.ColorFrom(), 2396927);
  EXPECT_EQ(selected.ColorTo(), 12582911);
  EXPECT_EQ(selected.OverColorFrom(), 2396927);
  EXPECT_EQ(selected.OverColorTo(), 12582911);
  EXPECT_EQ(other.ColorFrom(), 8421504);
  EXPECT_EQ(other.ColorTo(), 12632256);
  EXPECT_EQ(other.OverColorFrom(), 8421504);
  EXPECT_EQ(other.OverColorTo(), 12632256);
  EXPECT_EQ(selected.ShadowColor(), 77);
  EXPECT_EQ(selected.Font().Color, 88);
  // The look's button colours became the skin's, for every later button and a save.
  EXPECT_EQ(SkinCouleurs.ButtonColorFrom, 8421504);
  EXPECT_EQ(SkinCouleurs.ButtonColorTo, 12632256);
  EXPECT_EQ(SkinCouleurs.ButtonOverColorFrom, 2396927);
  EXPECT_EQ(SkinCouleurs.ButtonOverColorTo, 12582911);
  // The effect lasts: a plain button styled afterwards takes 2396927, the look's selected colour,
  // as its hover colour.
  TQSBouton later;
  AppliqueSkinBouton(&later);
  EXPECT_EQ(later.OverColorFrom(), 2396927);
}

TEST_F(SkinTest, SelectionButtonsFollowTheLookFile) {
  Look({"1", "2", "", "", "5", "6", "100", "200", "300", "400"});
  ChargeLookRedirorurazur();
  TQSBouton b;
  AppliqueSkinBoutonSelection(&b, true);
  EXPECT_EQ(b.ColorFrom(), 300);
  EXPECT_EQ(b.ColorTo(), 400);
  // The same button goes from selected to not selected, so the second call must replace all four
  // colours: from 300 and 400 back to 100 and 200.
  AppliqueSkinBoutonSelection(&b, false);
  EXPECT_EQ(b.ColorFrom(), 100);
  EXPECT_EQ(b.OverColorTo(), 200);
}

// ---------------------------------------------------------------------------------------
// Panels and windows

struct Dialogue {
  // A model dialog: title with its label, input panel with two sub-panels, and a buttons panel
  // with one button directly on it and one inside a group. form is declared first because the
  // other members use it as parent while they are initialised; it also deletes them, as Qt parents
  // own their children.
  QWidget form;
  TPanel* titre = new TPanel(&form);
  QLabel* label = new QLabel(titre);
  TPanel* saisie = new TPanel(&form);
  TPanel* boutons = new TPanel(&form);
  TPanel* sous1 = new TPanel(saisie);
  TPanel* sous2 = new TPanel(saisie);
  TQSBouton* surPanel = new TQSBouton(boutons);
  QWidget* groupe = new QWidget(boutons);
  TQSBouton* dansGroupe = new TQSBouton(groupe);
  Dialogue() {
    form.resize(500, 400);
    // Placed off the corner and too narrow, so that the alignment to the top has something to
    // correct. Only the height of 28 should remain.
    titre->setGeometry(8, 8, 100, 28);
    boutons->setGeometry(0, 350, 300, 30);
  }
};

TEST_F(SkinTest, AppliqueSkinFormulairePaintsPanelsAndButtonsOfTheButtonsPanel) {
  SkinCouleurs.FormColor = 0x102030;
  SkinCouleurs.FormCaptionColor = 0x405060;
  SkinCouleurs.FormCaptionFontColor = 0x0000FF;
  SkinCouleurs.FormBackgroundColor = 12632256;
  SkinCouleurs.PanelBackgroundColor = 8421504;
  SkinCouleurs.ButtonColorFrom = 0x111111;
  Dialogue d;
  // Given a border beforehand, so that its absence afterwards proves that it was removed and not
  // just never set.
  d.saisie->SetBorderStyle(TPanel::bsSingle);
  AppliqueSkinFormulaire(&d.form, d.titre, d.label, d.saisie, d.boutons);

  EXPECT_EQ(d.form.palette().color(QPalette::Window), ColorToQColor(0x102030));
  EXPECT_EQ(d.titre->Align(), TPanel::alTop);
  EXPECT_EQ(d.titre->geometry(), QRect(0, 0, 500, 28));
  EXPECT_EQ(d.titre->BevelOuter(), TPanel::bvNone);
  EXPECT_EQ(d.titre->BevelInner(), TPanel::bvNone);
  EXPECT_EQ(d.titre->BorderStyle(), TPanel::bsNone);
  EXPECT_EQ(d.titre->Color(), 0x405060);
  // The low byte of a colour number is red, so 0x0000FF becomes QColor(255, 0, 0), not blue.
  EXPECT_EQ(d.label->palette().color(QPalette::WindowText), QColor(255, 0, 0));
  EXPECT_EQ(d.saisie->BevelOuter(), TPanel::bvNone);
  EXPECT_EQ(d.saisie->BorderStyle(), TPanel::bsNone);  // colours differ: no border
  EXPECT_EQ(d.saisie->Color(), 12632256);
  EXPECT_EQ(d.boutons->BevelOuter(), TPanel::bvNone);
  EXPECT_EQ(d.surPanel->ColorFrom(), 0x111111);
  EXPECT_NE(d.dansGroupe->ColorFrom(), 0x111111);  // not directly on the buttons panel
  // The title panel keeps to the top of a resized form.
  d.form.show();
  // The form is shown first because Qt holds back the resize events of a widget that is still
  // hidden, and the title panel follows the form through them.
  d.form.resize(640, 400);
  EXPECT_EQ(d.titre->width(), 640);
}

// When form and panel backgrounds are equal, the input panel would melt into the groups around it,
// so a single border marks it off. With different colours it has none, as the previous test shows.
TEST_F(SkinTest, InputPanelGetsABorderWhenItsColourIsTheGroupColour) {
  Look({"1", "2", "", "", "5", "6", "7", "8", "9", "10", "4210752", "4210752"});
  ASSERT_TRUE(Charge());
  Dialogue d;
  AppliqueSkinFormulaire(&d.form, d.titre, d.label, d.saisie, d.boutons);
  EXPECT_EQ(d.saisie->BorderStyle(), TPanel::bsSingle);
  EXPECT_EQ(d.saisie->Color(), 4210752);
}

TEST_F(SkinTest, SubPanelsTakeTheGroupColourAndLoseTheirBevelsWhenColoursDiffer) {
  ASSERT_TRUE(Charge());  // defaults: 12632256 and 8421504
  Dialogue d;
  AppliqueSkinFormulaireDouble(&d.form, d.titre, d.label, d.saisie, d.boutons, d.sous1, d.sous2);
  for (TPanel* p : {d.sous1, d.sous2}) {
    EXPECT_EQ(p->Color(), 8421504);
    EXPECT_EQ(p->BevelOuter(), TPanel::bvNone);
    EXPECT_FALSE(p->ParentColor());
  }
  EXPECT_EQ(d.surPanel->ColorFrom(), SkinCouleurs.ButtonColorFrom);

  Dialogue same;
  SkinCouleurs.PanelBackgroundColor = SkinCouleurs.FormBackgroundColor;
  // A bevel that the test sets itself. With equal background colours the sub-panel must keep it,
  // since the bevel is then what separates it from its surroundings.
  same.sous1->SetBevelInner(TPanel::bvLowered);
  AppliqueSkinFormulaireOnglets(&same.form, same.titre, same.label, same.saisie, same.boutons,
                                same.sous1);
  EXPECT_EQ(same.sous1->Color(), 12632256);
  EXPECT_EQ(same.sous1->BevelOuter(), TPanel::bvRaised);  // bevels kept
  EXPECT_EQ(same.sous1->BevelInner(), TPanel::bvLowered);
}

TEST_F(SkinTest, PlaceFenetreSaisieUsesTheBorderWidthMargin) {
  SkinCouleurs.BorderWidth = 3;
  QWidget page;
  page.resize(800, 600);
  Dialogue d;
  d.form.setParent(&page);
  AplatitPanel(d.saisie);
  PlaceFenetreSaisie(&d.form, d.titre, d.label, d.saisie, d.boutons);
  // The margin of 3 is taken once from the width and twice from the height: 500 - 3 = 497 and 400
  // - 2 * 3 = 394, with the top edge at 3.
  EXPECT_EQ(d.saisie->geometry(), QRect(0, 3, 497, 394));
  EXPECT_EQ(d.boutons->width(), 797);  // the page panel's width less the margin
  EXPECT_EQ(d.boutons->height(), 30);

  // Without a parent page the form's own width counts: 500 - 3 = 497, against 800 - 3 = 797 for
  // the form inside the page.
  Dialogue alone;  // a window of its own: its own width
  PlaceFenetreSaisie(&alone.form, alone.titre, alone.label, alone.saisie, alone.boutons);
  EXPECT_EQ(alone.boutons->width(), 497);
}

TEST_F(SkinTest, MainWindowSkin) {
  QImage picture(40, 10, QImage::Format_RGB32);
  picture.fill(Qt::red);
  ASSERT_TRUE(picture.save(QString::fromStdString(inst.Path("titre.png"))));
  SkinCouleurs.TitleBackgroundPicture = inst.Path("titre.png");
  SkinCouleurs.FormColor = 0x00FF00;
  SkinCouleurs.TitleFontColor = 0x0000FF;
  // Must be declared before the labels. They are locals with main as parent, so they have to be
  // destroyed first and leave its list of children; otherwise main would delete objects that live
  // on the stack.
  QWidget main;
  QLabel grandTitre(&main);
  QLabel image(&main);
  TPanel* panels[5];
  for (TPanel*& p : panels) {
    p = new TPanel(&main);
    p->SetCaption("x");
    p->SetBevelInner(TPanel::bvLowered);
  }
  AppliqueSkinFenetrePrincipale(&main, &grandTitre, panels[0], panels[1], panels[2], panels[3],
                                panels[4], &image);
  EXPECT_EQ(main.palette().color(QPalette::Window), QColor(0, 255, 0));
  EXPECT_EQ(grandTitre.palette().color(QPalette::WindowText), QColor(255, 0, 0));
  // The 40 by 10 size shows that the picture itself was loaded, at its own size.
  EXPECT_EQ(image.pixmap().size(), QSize(40, 10));
  for (TPanel* p : panels) {
    EXPECT_EQ(p->Color(), 0x00FF00);
    EXPECT_EQ(p->Caption(), "");
    EXPECT_EQ(p->BevelOuter(), TPanel::bvNone);
    EXPECT_EQ(p->BevelInner(), TPanel::bvNone);
  }

  // A picture that is gone or does not load leaves the title bar as it was.
  inst.WriteFile("casse.png", "not a picture");
  // The first file exists but cannot be decoded, the second does not exist. The null panels also
  // show that a window without some of them is accepted.
  for (const std::string& path : {inst.Path("casse.png"), inst.Path("parti.png")}) {
    QLabel other(&main);
    SkinCouleurs.TitleBackgroundPicture = path;
    AppliqueSkinFenetrePrincipale(&main, &grandTitre, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  &other);
    EXPECT_TRUE(other.pixmap().isNull()) << path;
  }
}

TEST_F(SkinTest, PanelStyleHelpers) {
  TPanel source;
  source.SetBevelOuter(TPanel::bvLowered);
  source.SetBevelInner(TPanel::bvRaised);
  source.SetBorderStyle(TPanel::bsSingle);
  source.SetColor(123);
  TPanel cible;
  CopieStylePanel(&source, &cible);
  EXPECT_EQ(cible.BevelOuter(), TPanel::bvLowered);
  EXPECT_EQ(cible.BevelInner(), TPanel::bvRaised);
  EXPECT_EQ(cible.BorderStyle(), TPanel::bsSingle);
  EXPECT_EQ(cible.Color(), 123);
  EXPECT_FALSE(cible.ParentColor());
  // Outer bevel, inner bevel and border together make a frame 3 wide; flattening the panel below
  // brings it to 0.
  EXPECT_EQ(cible.FrameWidth(), 3);
  source.SetParentColor(true);
  CopieStylePanel(&source, &cible);
  // A colour set on the panel turns ParentColor off, and the copy carries this flag too. With it
  // on, the panel must not fill its own background, or the parent's colour would not show through.
  EXPECT_TRUE(cible.ParentColor());
  EXPECT_FALSE(cible.autoFillBackground());

  AplatitPanel(&cible);
  EXPECT_EQ(cible.BevelOuter(), TPanel::bvNone);
  EXPECT_EQ(cible.BevelInner(), TPanel::bvNone);
  EXPECT_EQ(cible.BorderStyle(), TPanel::bsNone);
  EXPECT_EQ(cible.FrameWidth(), 0);
}

}  // namespace
