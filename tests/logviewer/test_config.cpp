// Settings file, skin, look file, about box and help of the history viewer.
#include <QAction>
#include <QApplication>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <thread>

#include <sys/stat.h>

#include "logviewer/aproposde.h"
#include "logviewer/config.h"
#include "logviewer/langue.h"
#include "logviewer/programme.h"
#include "logviewer/skin.h"
#include "lv_fixture.h"
#include "platform/ini/inifile.h"
#include "platform/paths/paths.h"
#include "platform/process/launcher.h"
#include "suite/controls/qs_bouton.h"
#include "tests/support/wait.h"

using logviewer::TFormRequeteur;
using lvtest::LogViewerTest;
using lvtest::Texte;

namespace {

// Call it before the first Fenetre(), which creates the window: position, widths and language are
// already in place when that call returns.
void Ini(const testing_support::TempInstallation& inst, const std::string& contenu) {
  inst.WriteFile("kp9_logviewer.INI", contenu);
}

}  // namespace

TEST_F(LogViewerTest, StoredPositionWidthsAndLanguageAreApplied) {
  // ColWidth5 and ColWidth7 are left out on purpose, so that the defaults of a hidden and of a
  // visible column are checked beside the stored values.
  Ini(inst,
      "[Interface]\r\nLanguage=English\r\n"
      "[Resize]\r\nLeft=-20\r\nTop=100000\r\n"
      "[Grid]\r\nColWidth1=20\r\nColWidth2=-1\r\nColWidth3=80\r\nColWidth4=0\r\nColWidth6=333\r\n");
  TFormRequeteur* f = Fenetre();
  EXPECT_EQ(etat.Langue.LangueCourante, "English");
  EXPECT_EQ(f->x(), -4);  // below -4 becomes -4
  EXPECT_EQ(f->y(), 0);   // beyond the desktop goes back to 0
  // The index is the column number of the ColWidth keys, so l[1] answers to ColWidth1 and l[0] has
  // no key; -1 stands for a hidden column.
  const std::array<int, 8> l = f->Largeurs();
  EXPECT_EQ(l[0], -1);
  EXPECT_EQ(l[1], 50);  // 0..49 becomes 50
  EXPECT_EQ(l[2], -1);  // hidden stays hidden
  EXPECT_TRUE(f->GridResults->isColumnHidden(2));
  EXPECT_EQ(l[3], 80);
  EXPECT_EQ(l[4], 50);
  EXPECT_EQ(l[5], -1);  // default: hidden
  EXPECT_EQ(l[6], 333);
  EXPECT_EQ(l[7], 200);  // default
  // The language name is known as soon as the window exists, but the captions are checked only
  // after this call, which puts the texts on the controls.
  f->AppliqueLangue();
  EXPECT_EQ(f->BtnRecherche->Caption(), "Search");
  EXPECT_GE(f->minimumWidth(), 960);
  EXPECT_GE(f->minimumHeight(), 450);
}

// "Fermer", "Quitter" and the close box end the program itself, not only its window: the
// message loop of the program's entry returns, the settings written.
TEST_F(LogViewerTest, EveryWayOfClosingTheWindowEndsTheProgram) {
  // None of these lambdas captures anything, which is what lets them convert to the plain function
  // pointer of the pair.
  const std::vector<std::pair<const char*, void (*)(TFormRequeteur*)>> manieres = {
      {"Fermer", [](TFormRequeteur* f) { QTest::mouseClick(f->BtnFermer, Qt::LeftButton); }},
      {"Quitter", [](TFormRequeteur* f) { f->MenuFicQuitter->trigger(); }},
      {"close box", [](TFormRequeteur* f) { f->close(); }},
  };
  for (const auto& [nom, ferme] : manieres) {
    // Removed on each pass, so that finding the file afterwards proves that this way of closing
    // wrote it, and not the one before.
    std::remove(inst.Path("kp9_logviewer.INI").c_str());
    // WinMainLogViewer() makes its own window and blocks in its message loop, so the closing is
    // queued beforehand and finds the window among the visible top-level widgets. The init-capture
    // copies the structured binding, which C++17 does not let a lambda capture by name.
    QTimer::singleShot(0, [ferme = ferme] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* f = qobject_cast<TFormRequeteur*>(w); f != nullptr && f->isVisible()) ferme(f);
      }
    });
    // A program that would not end is stopped here, with a code of its own.
    QTimer garde;
    // Thirty seconds is the limit for one pass. The timer is local to the pass, so a pass that
    // ends in time takes it along and it cannot stop the next one. Code 99 differs from the
    // expected 0, so a program that hangs shows up as a failed comparison.
    garde.setSingleShot(true);
    QObject::connect(&garde, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    garde.start(30000);
    EXPECT_EQ(logviewer::WinMainLogViewer(), 0) << nom;
    EXPECT_TRUE(inst.Exists("kp9_logviewer.INI")) << nom;
    // The loop has returned by now: a window merely hidden would still be in this list, so this
    // tells freeing apart from closing.
    for (QWidget* w : QApplication::topLevelWidgets()) {
      EXPECT_EQ(qobject_cast<TFormRequeteur*>(w), nullptr) << nom << ": the window is freed";
    }
  }
}

TEST_F(LogViewerTest, LeftBeyondTheDesktopGoesBackToZero) {
  // Top=-2 lies above the lower limit of -4 and must be kept as it is, while Left is beyond the
  // desktop and falls back to 0.
  Ini(inst, "[Resize]\r\nLeft=100000\r\nTop=-2\r\n");
  TFormRequeteur* f = Fenetre();
  EXPECT_EQ(f->x(), 0);
  EXPECT_EQ(f->y(), -2);
}

TEST_F(LogViewerTest, ClosingWritesTheSettingsAndWidths) {
  Ini(inst, "[Resize]\r\nLeft=30\r\nTop=40\r\n");
  TFormRequeteur* f = Fenetre();
  // A width changed by hand in column 4, which must reach the file as ColWidth4 in place of the
  // default.
  f->GridResults->setColumnWidth(4, 222);
  f->MenuLang3->trigger();
  f->BtnFermerClick();
  // Opened after the close, since closing is what writes the file.
  const plat::IniFile ini(inst.Path("kp9_logviewer.INI"));
  EXPECT_EQ(ini.ReadString("Interface", "Language", ""), "Deutsch");
  EXPECT_EQ(ini.ReadInteger("Resize", "Left", 0), 30);
  EXPECT_EQ(ini.ReadInteger("Resize", "Top", 0), 40);
  // The file gave no Width or Height, so these are the sizes the window starts with.
  EXPECT_EQ(ini.ReadInteger("Resize", "Width", 0), 960);
  EXPECT_EQ(ini.ReadInteger("Resize", "Height", 0), 597);
  // The fallback -9 is no expected value: with 0 as fallback, a missing key would pass for a
  // normal window state.
  EXPECT_EQ(ini.ReadInteger("Resize", "WindowState", -9), 0);
  // Entry 0 is a filler so that the index is the column number. Columns 3 and 5 are hidden and are
  // written as -1, not as a width of 0.
  const int attendues[] = {0, 120, 250, -1, 222, -1, 200, 200};
  for (int c = 1; c <= 7; ++c) {
    EXPECT_EQ(ini.ReadInteger("Grid", "ColWidth" + std::to_string(c), 0), attendues[c]) << c;
  }
}

TEST_F(LogViewerTest, SkinValuesAreReadWithTheirLimitsAndDefaults) {
  // 9 is brought down to 6 and 0 up to 1, 3 is kept, and text that is not a number gives the
  // default 1. The same etat.Skin serves every case, so "abc" giving 1 right after 3 also shows
  // that a load does not keep the previous value.
  struct Cas {
    const char* bord;
    int attendu;
  } cas[] = {{"9", 6}, {"0", 1}, {"3", 3}, {"abc", 1}};
  for (const Cas& c : cas) {
    Ini(inst, std::string("[Skin]\r\nBorderWidth=") + c.bord +
                  "\r\nFormColor=rouge\r\nButtonFontColor=255\r\nFormCaptionColor=$FF00\r\n"
                  "TitleBackgroundPicture=absent.bmp\r\n");
    ASSERT_EQ(logviewer::ChargeSkinLogViewer(etat.Skin), 1);
    const logviewer::TSkinLogViewer& s = etat.Skin;
    EXPECT_EQ(s.BorderWidth, c.attendu) << c.bord;
    EXPECT_EQ(s.FormColor, clBtnFace);  // not a number: the button face
    EXPECT_EQ(s.ButtonFontColor, 255);
    EXPECT_EQ(s.FormCaptionColor, 0xFF00);
    // This key and the next two are absent from the file, so their defaults are expected.
    EXPECT_EQ(s.ButtonShadowColor, 8421504);
    EXPECT_EQ(s.ButtonColorFrom, clBtnShadow);
    EXPECT_EQ(s.ButtonOverFontColor, 16777215);
    EXPECT_EQ(s.TitleBackgroundPicture, "");  // missing file: no picture
  }
  // Two bytes are enough here: the load asks for an existing file, not for a picture that can be
  // decoded, and turns the relative name into a full path.
  inst.WriteFile("titre.bmp", "BM");
  Ini(inst, "[Skin]\r\nTitleBackgroundPicture=titre.bmp\r\n");
  logviewer::ChargeSkinLogViewer(etat.Skin);
  EXPECT_EQ(etat.Skin.TitleBackgroundPicture, inst.Path("titre.bmp"));
}

TEST_F(LogViewerTest, LookFileColoursTitleAndButtons) {
  // Lines 1-10; line 3 the title. CR LF and LF line ends both.
  inst.WriteFile("DONNEES/redirorurazur.lck",
                 "123\r\n255\r\nSite Nord\r\nlogo.bmp\r\n65280\r\n1\n16711680\n"
                 "8388608\n32768\n128\r\n99\r\n");
  TFormRequeteur* f = Fenetre();
  const logviewer::TLookLogViewer& l = etat.Look;
  EXPECT_EQ(l.CouleurFond, 255);
  EXPECT_EQ(l.Nom, "Site Nord");
  EXPECT_EQ(l.CouleurBandeau, 65280);
  EXPECT_EQ(l.BoutonFrom, 16711680);
  EXPECT_EQ(l.BoutonSurvolTo, 128);
  // "RAZ" in the look's gradients, copied to "Fermer" and "Rechercher"; "Apercu" not yet.
  EXPECT_EQ(f->BtnRaz->ColorFrom(), 16711680);
  EXPECT_EQ(f->BtnRaz->ColorTo(), 8388608);
  EXPECT_EQ(f->BtnFermer->OverColorFrom(), 32768);
  EXPECT_EQ(f->BtnRecherche->OverColorTo(), 128);
  EXPECT_EQ(f->BtnApercu->ColorFrom(), 0x808080);

  // The title and the panel colours are checked only once the window is shown, unlike the button
  // gradients above.
  f->Show();
  EXPECT_EQ(f->Caption(), "Site Nord");
  EXPECT_EQ(Texte(f->LabelForm), "Site Nord");
  EXPECT_EQ(f->PanelBoutons->Color(), 65280);
  EXPECT_EQ(f->PanelResultats->Color(), 255);
  // Red is the low byte of these colour numbers: 255 is 0x0000FF, hence QColor(255, 0, 0) and not
  // blue.
  EXPECT_EQ(f->palette().color(QPalette::Window), QColor(255, 0, 0));

  // "Apercu" needs results to be enabled, so a history is written and searched before its gradient
  // is looked at again.
  Historique(lvtest::HistoriqueType());
  f->Recherche();
  EXPECT_EQ(f->BtnApercu->ColorFrom(), 16711680);  // enabled: the look's gradient

  // The about box shows the title as the software and no organisation row.
  auto* apropos = plat::NewForm<logviewer::TFormAProposDe>(f, etat);
  EXPECT_EQ(Texte(apropos->LabelInfoLogiciel), "Site Nord");
  EXPECT_TRUE(apropos->LabelOrganisation->isHidden());
  EXPECT_TRUE(apropos->LabelInfoOrganisation->isHidden());
  plat::DestroyForm(apropos);
}

TEST_F(LogViewerTest, ShortLookFileKeepsTheOtherDefaults) {
  // Four lines, the last without its line end: nothing of the title is lost.
  inst.WriteFile("DONNEES/redirorurazur.lck", "1\n2\n" + std::string(150, 'T'));
  // Loaded straight into the state, with no window. The title's 150 characters are cut to 100, and
  // the values whose lines are missing take their defaults.
  logviewer::ChargeLookLogViewer(etat.Look);
  EXPECT_EQ(etat.Look.CouleurFond, 2);
  EXPECT_EQ(etat.Look.Nom, std::string(100, 'T'));
  EXPECT_EQ(etat.Look.CouleurBandeau, 4019795);
  EXPECT_EQ(etat.Look.BoutonSurvolFrom, 2396927);
  // Loading again without the file must go back to the defaults: the background leaves 2 for
  // 16777215 and the title becomes empty, so nothing of the first load remains.
  std::remove(inst.Data("redirorurazur.lck").c_str());
  logviewer::ChargeLookLogViewer(etat.Look);
  EXPECT_EQ(etat.Look.CouleurFond, 16777215);
  EXPECT_EQ(etat.Look.Nom, "");
}

TEST_F(LogViewerTest, AboutBoxShowsTheProgramVersionBlock) {
  TFormRequeteur* f = Fenetre();
  // No look file is written in this test, so the box takes its software name from the version
  // block and keeps the organisation row.
  auto* apropos = plat::NewForm<logviewer::TFormAProposDe>(f, etat);
  EXPECT_EQ(apropos->Caption(), "A propos de...");
  EXPECT_EQ(Texte(apropos->LabelForm), "A propos de...");
  EXPECT_EQ(Texte(apropos->LabelLogiciel), "Description :");
  EXPECT_EQ(Texte(apropos->LabelFileVersion), "Version du fichier :");
  EXPECT_EQ(apropos->ButtonOk->Caption(), "Fermer");
  // Values of the version block that the build linked into this test program.
  EXPECT_EQ(Texte(apropos->LabelInfoLogiciel), "Consultation KP9 (essai)");
  EXPECT_EQ(Texte(apropos->LabelInfoNoVersion), "2.3.0.0");
  EXPECT_EQ(Texte(apropos->LabelInfoFileVersion), "2.3.4.5");
  EXPECT_EQ(Texte(apropos->LabelInfoOrganisation), "Soci\xE9t\xE9 d'essai");
  EXPECT_EQ(Texte(apropos->LabelInfoNomInterne), "kp9_logviewer_test");
  // The internal name is filled in, as checked just above, but its row label stays hidden.
  EXPECT_TRUE(apropos->LabelNomInterne->isHidden());
  EXPECT_FALSE(apropos->LabelOrganisation->isHidden());
  EXPECT_EQ(apropos->size(), QSize(523, 292));
  EXPECT_TRUE(apropos->windowFlags() & Qt::FramelessWindowHint);

  apropos->Show();
  // Escape must leave the box open; Return closes it. The box is only hidden by that, so it still
  // has to be destroyed.
  QTest::keyClick(apropos, Qt::Key_Escape);
  EXPECT_TRUE(apropos->isVisible());
  QTest::keyClick(apropos, Qt::Key_Return);
  EXPECT_FALSE(apropos->isVisible());
  plat::DestroyForm(apropos);
}

TEST_F(LogViewerTest, HelpOpensTheDocumentOfTheLanguage) {
  // The opener writes the path it was given.
  const std::string ouvreur = inst.Path("ouvreur.sh");
  // The script writes its first argument to its own path plus ".out", here ouvreur.sh.out, which
  // the test reads back.
  inst.WriteFile("ouvreur.sh", "#!/bin/sh\nprintf '%s' \"$1\" > \"$0.out\"\n");
  chmod(ouvreur.c_str(), 0755);
  // The opener belongs to the process and not to the fixture, so the end of the test sets it to
  // xdg-open again for the tests that follow.
  plat::process::SetDocumentOpener(ouvreur);
  TFormRequeteur* f = Fenetre();

  // Missing document: a message with the path.
  boites.Answer(plat::dialogs::IDOK);
  f->MenuAideF1Click();
  ASSERT_EQ(boites.Shown().size(), 1u);
  EXPECT_EQ(boites.Shown()[0].text,
            "Fichier d'aide introuvable:\r\n\r\n" + inst.Dir() + "documents/kp9_logviewer.pdf");
  EXPECT_EQ(boites.Shown()[0].caption, "Aide");

  plat::paths::CreateDir(inst.Path("documents"));
  inst.WriteFile("documents/kp9_logviewer_en.pdf", "%PDF");
  // The switch to English changes the document looked for from kp9_logviewer.pdf to
  // kp9_logviewer_en.pdf.
  f->MenuLang2->trigger();
  f->MenuAideF1Click();
  std::string ouvert;
  // The opener is a separate process, so its output file may come later than the click returns.
  // The condition keeps what it read in ouvert for the comparison below.
  testing_support::WaitUntil([&] { return !(ouvert = inst.ReadFile("ouvreur.sh.out")).empty(); });
  EXPECT_EQ(ouvert, inst.Dir() + "documents/kp9_logviewer_en.pdf");
  // Still the single box of the missing document: a successful opening shows none.
  EXPECT_EQ(boites.Shown().size(), 1u);
  plat::process::SetDocumentOpener("xdg-open");
}

TEST_F(LogViewerTest, HelpFindsTheDocumentsFolderWhateverItsCase) {
  // The installation's folder is "Documents"; the help names "documents".
  const std::string ouvreur = inst.Path("ouvreur.sh");
  inst.WriteFile("ouvreur.sh", "#!/bin/sh\nprintf '%s' \"$1\" > \"$0.out\"\n");
  chmod(ouvreur.c_str(), 0755);
  plat::process::SetDocumentOpener(ouvreur);
  // Without a folder spelled with a capital the test would prove nothing about case, so it stops
  // here if the installation lacks it.
  ASSERT_TRUE(plat::paths::DirectoryExists(inst.Path("Documents")));
  inst.WriteFile("Documents/kp9_logviewer.pdf", "%PDF");
  TFormRequeteur* f = Fenetre();
  f->MenuAideF1Click();
  std::string ouvert;
  testing_support::WaitUntil([&] { return !(ouvert = inst.ReadFile("ouvreur.sh.out")).empty(); });
  // The opener receives the name as it is on disk, with its capital, since a case-sensitive file
  // system would not find the other spelling.
  EXPECT_EQ(ouvert, inst.Dir() + "Documents/kp9_logviewer.pdf");
  EXPECT_TRUE(boites.Shown().empty());
  plat::process::SetDocumentOpener("xdg-open");
}
