/*
 * Drives the look dialog from the outside: controls are found by name, then clicked or filled in,
 * and the outcome is read from the look file, the drive folder, the message boxes and the global
 * look. Each fixture case works in a temporary installation, where a plain folder plays the
 * removable drive. The global look is spread over LookViewer and LookCommun, which outlast a case,
 * so the fixture puts the starting values back before and after. Other cases call the look file,
 * logo name and drive list functions directly, without a dialog.
 */
#include "viewer/core/look_dialog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <string>

#include "platform/text/cp1252.h"
#include "suite/folders.h"
#include "suite/look.h"
#include "tests/support/installation.h"
#include "tests/support/scripted_boxes.h"

namespace {

using testing_support::ReadAll;
using testing_support::WriteAll;

// Box texts are compared as cp1252 bytes, so \xE9 is a single e acute; the escape ends at the "o",
// which is no hex digit.
const std::string kCaption = "Enregistreur Vid\xE9o";
const std::string kErreurImport = "Une erreur est survenue lors de l'importation";
const std::string kErreurExport = "Une erreur est survenue lors de l'exportation";

// The look as the process starts, taken before the first case runs (every global is
// constructed by then).
TLook LookDemarrage;
// The reading waits for SetUp, which GoogleTest runs after main has started, because LookCourant
// gathers globals that other source files construct in no fixed order.
class ReleveLook : public ::testing::Environment {
 public:
  void SetUp() override { LookDemarrage = LookCourant(); }
};
// The variable exists only so that the registration runs during static initialisation. GoogleTest
// takes ownership of the environment and deletes it, so it must not be deleted here.
[[maybe_unused]] ::testing::Environment* const kReleveLook =
    ::testing::AddGlobalTestEnvironment(new ReleveLook);

// Fixture that gives each case its own folders, scripted message boxes and at most one open dialog
// at a time.
class LookDialog : public ::testing::Test {
 protected:
  // Each case starts from the look the process started with and gives it back: the cases
  // set look values of their own.
  void SetUp() override {
    AffecteLook(LookDemarrage);
    // LookApplique is no part of TLook, so it is reset separately; the cases read it to tell
    // whether the look was applied.
    LookViewer.LookApplique = 0;
    Dossiers.RepExe = inst_.Dir();
    Dossiers.RepDonnees = inst_.Dir() + "DONNEES";
    usb_ = inst_.Dir() + "usb";
    std::filesystem::create_directory(usb_);
  }
  void TearDown() override {
    // QPointer turns null when its form is deleted, so a case that closed its own dialog is not
    // destroyed a second time here.
    if (dlg_) plat::DestroyForm(dlg_);
    AffecteLook(LookDemarrage);
    LookViewer.LookApplique = 0;
  }

  std::string LookLocal() const { return inst_.Data("redirorurazur.lck"); }
  std::string SurUsb(const std::string& nom) const { return usb_ + "/" + nom; }

  // The dialog with the test's drive folder as drive E (or no drive at all).
  TDSkins* Ouvre(bool avecDisque = true) {
    // The path is copied so that the lambda holds its own string and does not reach back into the
    // fixture when the dialog asks for the drives.
    const std::string dossier = usb_;
    dlg_ = plat::NewForm<TDSkins>(nullptr, [avecDisque, dossier] {
      std::vector<TDisqueAmovible> disques;
      if (avecDisque) disques.push_back({'E', "CL\xC9 USB", dossier});
      return disques;
    });
    dlg_->show();
    return dlg_;
  }
  // Finds a control by its Qt object name, then casts it to the wanted type. A wrong name and a
  // wrong type both give null, which records a failure showing the name but does not end the case.
  template <class T>
  T* Controle(const char* nom) {
    T* c = dynamic_cast<T*>(dlg_->findChild<QWidget*>(nom));
    EXPECT_NE(c, nullptr) << nom;
    return c;
  }
  void Clique(const char* nom) {
    QTest::mouseClick(Controle<QWidget>(nom), Qt::LeftButton, {}, QPoint(5, 5));
  }
  // Takes cp1252 bytes, as the look file stores them, and converts them for the Qt field.
  void Saisit(const char* nom, const std::string& cp1252) {
    Controle<QLineEdit>(nom)->setText(plat::text::ToQString(cp1252));
  }
  // Returns the texts in the order the boxes were shown and checks every caption on the way, so a
  // case only has to compare texts.
  std::vector<std::string> Messages() const {
    std::vector<std::string> textes;
    for (const auto& box : boxes_.Shown()) {
      EXPECT_EQ(box.caption, kCaption);
      textes.push_back(box.text);
    }
    return textes;
  }

  testing_support::TempInstallation inst_;
  testing_support::ScriptedBoxes boxes_;
  std::string usb_;
  // Watches the form without owning it; plat::DestroyForm is what ends it.
  QPointer<TDSkins> dlg_;
};

// The twelve lines of a look file, CR LF ended, written out by hand.
const std::string kFichierType =
    "-16777201\r\n"
    "16711680\r\n"
    "Cam\xE9ras du site\r\n"
    "logo.jpg.bmp\r\n"
    "4019795\r\n"
    "255\r\n"
    "8421504\r\n"
    "12632256\r\n"
    "2396927\r\n"
    "12582911\r\n"
    "0\r\n"
    "123\r\n";

// Follows one look through the whole round: controls, file bytes, running globals, then the same
// file read by ChargeLookRedirorurazur. The dialog fills names such as LookNomApplication and
// LookZorovidiGroupes, the reader names such as LookNom and LookCouleurZorovidiGroupes, so both
// sets are checked.
TEST_F(LookDialog, AppliquerWritesTheTwelveLinesThatTheSettingsReaderReadsBack) {
  LookValeursParDefaut();
  Ouvre();
  EXPECT_EQ(dlg_->Caption(), "Modification de l'aspect du redirorurazur");
  // No look file yet: the controls show the running values (lines 11 and 12 start at 0).
  EXPECT_EQ(Controle<TShapeCouleur>("CouleurZorovidi")->Couleur(), 0);
  EXPECT_EQ(Controle<QLineEdit>("Nom")->text(), "orvaleKP9");

  // As 32 bits this is 0xFF00000F, a negative number, so the file has to hold signed decimals.
  Controle<TShapeCouleur>("CouleurTitre")->SetCouleur(-16777201);  // a system colour
  // 0xFF0000 is 16711680 in decimal, the second line of kFichierType.
  Controle<TShapeCouleur>("CouleurFond")->SetCouleur(0xFF0000);
  Controle<TShapeCouleur>("CouleurZorovidiGroupes")->SetCouleur(123);
  Saisit("Nom", "Cam\xE9ras du site");
  // Typed without the bitmap extension; the file and the running look both get "logo.jpg.bmp".
  Saisit("Logo", "logo.jpg");
  Clique("BoutonOK");

  EXPECT_EQ(ReadAll(LookLocal()), kFichierType);
  EXPECT_EQ(LookViewer.LookApplique, 1);
  EXPECT_EQ(dlg_->ModalResult(), plat::mrOk);
  EXPECT_TRUE(boxes_.Shown().empty());
  EXPECT_EQ(LookCommun.LookCouleurTitre, -16777201);
  EXPECT_EQ(LookViewer.LookNomApplication, "Cam\xE9ras du site");
  EXPECT_EQ(LookCommun.LookLogo, "logo.jpg.bmp");
  EXPECT_EQ(LookViewer.LookZorovidiGroupes, 123);

  // The settings program's reader gets the same values.
  ChargeLookRedirorurazur();
  EXPECT_EQ(LookCommun.LookCouleurTitre, -16777201);
  EXPECT_EQ(LookCommun.LookCouleurFond, 16711680);
  EXPECT_EQ(LookCommun.LookNom, "Cam\xE9ras du site");
  EXPECT_EQ(LookCommun.LookLogo, "logo.jpg.bmp");
  EXPECT_EQ(LookCommun.LookCouleurBandeau, 4019795);
  EXPECT_EQ(LookCommun.LookCouleurBoutonFrom, 8421504);
  EXPECT_EQ(LookCommun.LookCouleurBoutonTo, 12632256);
  EXPECT_EQ(LookCommun.LookCouleurBoutonSurvolFrom, 2396927);
  EXPECT_EQ(LookCommun.LookCouleurBoutonSurvolTo, 12582911);
  EXPECT_EQ(LookCommun.LookCouleurZorovidi, 0);
  EXPECT_EQ(LookCommun.LookCouleurZorovidiGroupes, 123);
}

// A short or odd file replaces only the values it has lines for; the rest of the edited look comes
// from the running one. A second opening, on a full file, then checks the button colours.
TEST_F(LookDialog, LoadsTheFileOverTheRunningValuesAndPaintsWithThem) {
  LookValeursParDefaut();
  LookCommun.LookCouleurFond = 0x00FF00;
  LookViewer.LookCouleurAlarme = 77;
  LookViewer.LookZorovidi = 88;
  // Five lines: a colour of letters, " -5", LF alone, a name far longer than a line buffer.
  WriteAll(LookLocal(), "abc\r\n -5\r\n" + std::string(400, 'N') + "\nmon logo.bmp\r\n42");
  Ouvre();
  // Expected result: the running look with five values laid over it. "abc" reads as 0, " -5" as
  // -5, the 400 letters are cut to 100, and the final 42 counts although no line end follows it.
  // Alarm 77 and Zorovidi 88 stay because the file stops before their lines.
  TLook attendu = LookCourant();
  attendu.CouleurTitre = 0;
  attendu.CouleurFond = -5;
  attendu.Nom = std::string(100, 'N');
  attendu.Logo = "mon logo.bmp";
  attendu.CouleurBandeau = 42;
  EXPECT_EQ(dlg_->Edition(), attendu);
  EXPECT_EQ(dlg_->Edition().CouleurAlarme, 77);
  EXPECT_EQ(dlg_->Edition().Zorovidi, 88);
  // Form colour: the running background; buttons: the file's (here the running) colours.
  EXPECT_EQ(dlg_->palette().color(QPalette::Window), QColor(0, 255, 0));
  WriteAll(LookLocal(), kFichierType);
  // The first form goes before Ouvre points dlg_ at a new one, which then loads the file just
  // written.
  plat::DestroyForm(dlg_);
  Ouvre();
  for (const char* nom : {"BoutonActualiser", "BoutonExport", "BoutonImport", "BoutonDefaut",
                          "BoutonOK", "BoutonAnnuler"}) {
    auto* b = Controle<TQSBouton>(nom);
    EXPECT_EQ(b->ColorFrom(), 8421504) << nom;
    EXPECT_EQ(b->ColorTo(), 12632256) << nom;
    EXPECT_EQ(b->OverColorFrom(), 2396927) << nom;
    EXPECT_EQ(b->OverColorTo(), 12582911) << nom;
  }
  EXPECT_EQ(dlg_->Edition().ZorovidiGroupes, 123);
  EXPECT_EQ(Controle<QLineEdit>("Nom")->text(), plat::text::ToQString("Cam\xE9ras du site"));
  // The literal is cut after \xE9 because "f" and "a" are hex digits and would be taken into the
  // escape.
  EXPECT_EQ(Controle<TQSBouton>("BoutonDefaut")->Caption(),
            "Valeurs par d\xE9"
            "faut");
}

// The defaults button changes only the edited copy. The file and the running look, including the
// Zorovidi value 5 set here, must come through the cancel untouched.
TEST_F(LookDialog, DefaultsThenCancelChangesNothing) {
  WriteAll(LookLocal(), kFichierType);
  LookValeursParDefaut();
  LookViewer.LookZorovidi = 5;
  const TLook avant = LookCourant();
  Ouvre();
  Clique("BoutonDefaut");
  // A fresh TLook holds 12632256 for Zorovidi, while LookValeursParDefaut leaves the running value
  // alone, so the button cannot simply take the running look.
  EXPECT_EQ(dlg_->Edition(), TLook{});  // the table's defaults, lines 11 and 12 included
  Clique("BoutonAnnuler");
  EXPECT_EQ(LookViewer.LookApplique, 0);
  EXPECT_EQ(dlg_->ModalResult(), plat::mrCancel);
  EXPECT_EQ(ReadAll(LookLocal()), kFichierType);
  EXPECT_EQ(LookCourant(), avant);
}

TEST_F(LookDialog, ModalDialogClosesOnAppliquer) {
  Ouvre();
  // The click is queued before ShowModal, which blocks until the dialog closes; the zero timer
  // fires once the modal event loop is running.
  QTimer::singleShot(0, [this] { Clique("BoutonOK"); });
  EXPECT_EQ(dlg_->ShowModal(), plat::mrOk);
  EXPECT_EQ(LookViewer.LookApplique, 1);
}

TEST_F(LookDialog, SwatchOpensTheColourDialogWithItsColour) {
  Ouvre();
  auto* alarme = Controle<TShapeCouleur>("CouleurAlarme");
  alarme->SetCouleur(255);
  TColor vue = -1;
  bool confirme = true;
  // Stands in for the real colour dialog: it notes the colour handed in, writes a new one through
  // the reference and returns whether the user confirmed. Locals are captured by reference, so
  // changing confirme later affects the next click.
  dlg_->ColorDialog1.Executeur = [&](TColor& c) {
    vue = c;
    c = 0x123456;
    return confirme;
  };
  QTest::mouseClick(alarme, Qt::RightButton, {}, QPoint(3, 3));  // any button
  EXPECT_EQ(vue, 255);
  EXPECT_EQ(alarme->Couleur(), 0x123456);
  confirme = false;
  QTest::mouseClick(alarme, Qt::LeftButton, {}, QPoint(3, 3));
  EXPECT_EQ(vue, 0x123456);
  EXPECT_EQ(alarme->Couleur(), 0x123456);  // a cancelled dialog keeps the colour
  Clique("BoutonOK");
  EXPECT_EQ(LookViewer.LookCouleurAlarme, 0x123456);
}

// The extension test ignores case and needs the dot, so "bmp" becomes "bmp.bmp". An empty name
// stays empty, which means no logo. 95 characters plus ".bmp" make 99; from 96 on the name is left
// as it is.
TEST(LookLogo, BmpExtensionAppendedUpTo95Characters) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"logo.jpg", "logo.jpg.bmp"},
      {"LOGO.BMP", "LOGO.BMP"},
      {"logo.Bmp", "logo.Bmp"},
      {"logo", "logo.bmp"},
      {"", ""},
      {"bmp", "bmp.bmp"},
      {std::string(95, 'a'), std::string(95, 'a') + ".bmp"},
      {std::string(96, 'a'), std::string(96, 'a')},
  };
  for (const Case& c : cases) EXPECT_EQ(NomLogoStocke(c.in), c.out) << c.in;
}

// A plain name has no slash, backslash or colon and is neither empty nor one of the two dot
// folders. Leading dots alone do no harm: "..logo.bmp" is an ordinary file name.
TEST(LookLogo, OnlyPlainNamesAreCopied) {
  for (const char* bon : {"logo.bmp", "mon logo.bmp", "..logo.bmp"}) {
    EXPECT_TRUE(NomLogoSimple(bon)) << bon;
  }
  for (const char* mauvais :
       {"", ".", "..", "../logo.bmp", "..\\..\\logo.bmp", "/etc/passwd", "c:logo.bmp", "a/b"}) {
    EXPECT_FALSE(NomLogoSimple(mauvais)) << mauvais;
  }
}

TEST_F(LookDialog, UnwritableFileIsLeftAsItWasAndTheLookIsAppliedAllTheSame) {
  WriteAll(LookLocal(), kFichierType);
  // A folder already bearing the work file's name makes its creation fail, so the save stops
  // before the real look file is touched.
  std::filesystem::create_directory(LookLocal() + ".tmp");  // the work file cannot be made
  Ouvre();
  Controle<TShapeCouleur>("CouleurTitre")->SetCouleur(99);
  Clique("BoutonOK");
  EXPECT_EQ(ReadAll(LookLocal()), kFichierType);
  EXPECT_EQ(LookCommun.LookCouleurTitre, 99);
  EXPECT_EQ(LookViewer.LookApplique, 1);
}

TEST_F(LookDialog, DriveListAndMissingDrive) {
  Ouvre();
  auto* liste = Controle<QComboBox>("ListeDrives");
  ASSERT_EQ(liste->count(), 1);
  EXPECT_EQ(plat::text::FromQString(liste->itemText(0)), "E: (CL\xC9 USB)");
  EXPECT_EQ(liste->currentIndex(), 0);
  // Must come before the second Ouvre: dlg_ follows one form only, and TearDown would no longer
  // reach the first.
  plat::DestroyForm(dlg_);

  Ouvre(false);
  EXPECT_EQ(Controle<QComboBox>("ListeDrives")->count(), 0);
  // One answer is queued for each box before the clicks, since a box opens and is answered while
  // its click is still being handled.
  boxes_.Answer(plat::dialogs::IDOK);
  boxes_.Answer(plat::dialogs::IDOK);
  Clique("BoutonExport");
  Clique("BoutonImport");
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Veuillez s\xE9lectionner un disque USB",
                                                  "Veuillez s\xE9lectionner un disque USB"}));
}

// The supplier counts its calls: the first, made on opening, finds no drive and later ones find
// two. The refresh button must therefore ask again and then select the first entry.
TEST_F(LookDialog, RefreshRereadsTheDrives) {
  int appels = 0;
  const std::string dossier = usb_;
  dlg_ = plat::NewForm<TDSkins>(nullptr, [&appels, dossier] {
    ++appels;
    std::vector<TDisqueAmovible> d;
    if (appels > 1) d.push_back({'G', "B", dossier});
    if (appels > 1) d.push_back({'H', "C", dossier});
    return d;
  });
  dlg_->show();
  EXPECT_EQ(Controle<QComboBox>("ListeDrives")->count(), 0);
  Clique("BoutonActualiser");
  auto* liste = Controle<QComboBox>("ListeDrives");
  ASSERT_EQ(liste->count(), 2);
  EXPECT_EQ(liste->itemText(1), "H: (C)");
  EXPECT_EQ(liste->currentIndex(), 0);
}

TEST_F(LookDialog, ExportCopiesTheLookFileAndTheLogo) {
  WriteAll(LookLocal(), kFichierType);
  WriteAll(inst_.Data("logo.jpg.bmp"), "BMlogo");
  // An older copy on the drive must be overwritten, not kept.
  WriteAll(SurUsb("redirorurazur.lck"), "old");
  Ouvre();
  boxes_.Answer(plat::dialogs::IDOK);
  Clique("BoutonExport");
  EXPECT_EQ(Messages(), std::vector<std::string>{"L'apparence est export\xE9"
                                                 "e"});
  EXPECT_EQ(ReadAll(SurUsb("redirorurazur.lck")), kFichierType);
  EXPECT_EQ(ReadAll(SurUsb("logo.jpg.bmp")), "BMlogo");
  EXPECT_EQ(LookViewer.LookApplique, 0);
}

// The look file is copied before the logo, so a logo error leaves the look file on the drive. The
// logo name comes from the edit box, which lets each step change it without applying anything.
TEST_F(LookDialog, ExportFailures) {
  // Logo missing locally: the look file is on the drive all the same, the error is shown.
  WriteAll(LookLocal(), kFichierType);
  Ouvre();
  boxes_.Answer(plat::dialogs::IDOK);
  Clique("BoutonExport");
  EXPECT_EQ(ReadAll(SurUsb("redirorurazur.lck")), kFichierType);
  // A name reaching outside the drive is not copied.
  WriteAll(inst_.Data("x.bmp"), "BM");
  Saisit("Logo", "../x.bmp");
  boxes_.Answer(plat::dialogs::IDOK);
  Clique("BoutonExport");
  // Seen from the drive folder, "../x.bmp" would land here, one level up.
  EXPECT_FALSE(std::filesystem::exists(inst_.Dir() + "x.bmp"));
  // No local look file at all.
  std::filesystem::remove(LookLocal());
  // The copy left by the first export is removed, or the check below would find it.
  std::filesystem::remove(SurUsb("redirorurazur.lck"));
  // With no logo to copy, the third error can come only from the missing look file.
  Saisit("Logo", "");
  boxes_.Answer(plat::dialogs::IDOK);
  Clique("BoutonExport");
  EXPECT_FALSE(std::filesystem::exists(SurUsb("redirorurazur.lck")));
  EXPECT_EQ(Messages(), (std::vector<std::string>{kErreurExport, kErreurExport, kErreurExport}));
  // The running logo is not the box's.
  EXPECT_EQ(LookCommun.LookLogo, "");
}

// An empty fourth line means no logo, which is no error. The file is copied byte for byte, with
// its four lines and not filled up to twelve.
TEST_F(LookDialog, ExportWithoutLogoSucceeds) {
  WriteAll(LookLocal(), "1\r\n2\r\nNom\r\n\r\n");
  Ouvre();
  boxes_.Answer(plat::dialogs::IDOK);
  Clique("BoutonExport");
  EXPECT_EQ(Messages(), std::vector<std::string>{"L'apparence est export\xE9"
                                                 "e"});
  EXPECT_EQ(ReadAll(SurUsb("redirorurazur.lck")), "1\r\n2\r\nNom\r\n\r\n");
}

// Import overwrites both local files and loads the edited look from them, but the globals wait for
// the apply button. Unlike export, it shows no box on success.
TEST_F(LookDialog, ImportReplacesTheLookFileAndTheLogoButNotTheRunningLook) {
  LookValeursParDefaut();
  const TLook avant = LookCourant();
  WriteAll(LookLocal(), "1\r\n2\r\n");
  WriteAll(SurUsb("redirorurazur.lck"), kFichierType);
  WriteAll(SurUsb("logo.jpg.bmp"), "BMusb");
  WriteAll(inst_.Data("logo.jpg.bmp"), "BMold");
  Ouvre();
  Clique("BoutonImport");
  EXPECT_TRUE(boxes_.Shown().empty());
  EXPECT_EQ(ReadAll(LookLocal()), kFichierType);
  EXPECT_EQ(ReadAll(inst_.Data("logo.jpg.bmp")), "BMusb");
  EXPECT_EQ(dlg_->Edition().CouleurTitre, -16777201);
  EXPECT_EQ(dlg_->Edition().Logo, "logo.jpg.bmp");
  EXPECT_EQ(LookCourant(), avant);
  EXPECT_EQ(LookViewer.LookApplique, 0);
}

// The cases follow the order of the import: the look file must exist, its logo name must be plain,
// then the look file is replaced, then the logo is copied. Only a failure in the last step leaves
// a changed look file.
TEST_F(LookDialog, ImportFailures) {
  WriteAll(LookLocal(), "1\r\n2\r\n");
  Ouvre();
  // No look file on the drive: nothing changes.
  boxes_.Answer(plat::dialogs::IDOK);
  Clique("BoutonImport");
  EXPECT_EQ(ReadAll(LookLocal()), "1\r\n2\r\n");
  // A logo name that climbs out of the data folder: refused before anything is replaced.
  const std::string piege = "1\r\n2\r\nNom\r\n..\\..\\piege.bmp\r\n";
  WriteAll(SurUsb("redirorurazur.lck"), piege);
  boxes_.Answer(plat::dialogs::IDOK);
  Clique("BoutonImport");
  EXPECT_EQ(ReadAll(LookLocal()), "1\r\n2\r\n");
  // Same refusal with a forward slash, so both separators are covered.
  WriteAll(SurUsb("redirorurazur.lck"), "1\r\n2\r\nNom\r\n../x.bmp\r\n");
  boxes_.Answer(plat::dialogs::IDOK);
  Clique("BoutonImport");
  EXPECT_EQ(ReadAll(LookLocal()), "1\r\n2\r\n");
  // Logo missing on the drive: the look file is replaced, the error is shown.
  WriteAll(SurUsb("redirorurazur.lck"), kFichierType);
  boxes_.Answer(plat::dialogs::IDOK);
  Clique("BoutonImport");
  EXPECT_EQ(ReadAll(LookLocal()), kFichierType);
  EXPECT_FALSE(std::filesystem::exists(inst_.Data("logo.jpg.bmp")));
  EXPECT_EQ(Messages(),
            (std::vector<std::string>{kErreurImport, kErreurImport, kErreurImport, kErreurImport}));
}

// LitFichierLook returns the number of lines read, or -1 when there is no file, and touches only
// the values whose lines it read. The optional last argument limits the lines.
TEST(LookFile, ReadStopsAtTheAskedLineAndMissingFileLeavesValues) {
  testing_support::TempInstallation inst;
  const std::string chemin = inst.Data("l.lck");
  TLook look;
  look.CouleurTitre = 7;
  EXPECT_EQ(LitFichierLook(chemin, look), -1);
  EXPECT_EQ(look.CouleurTitre, 7);
  WriteAll(chemin, kFichierType);
  EXPECT_EQ(LitFichierLook(chemin, look, 5), 5);
  EXPECT_EQ(look.CouleurBandeau, 4019795);
  EXPECT_EQ(look.CouleurAlarme, 255);  // line 6 not read
  EXPECT_EQ(look.Zorovidi, 12632256);
  TLook complet;
  complet.Zorovidi = 9;
  EXPECT_EQ(LitFichierLook(chemin, complet), 12);
  EXPECT_EQ(complet.Zorovidi, 0);
  EXPECT_EQ(complet.ZorovidiGroupes, 123);
  // A leading plus sign is accepted, and a number too big for 32 bits stops at 2147483647 and does
  // not wrap round.
  WriteAll(chemin, "+12\r\n99999999999\r\n");
  EXPECT_EQ(LitFichierLook(chemin, complet), 2);
  EXPECT_EQ(complet.CouleurTitre, 12);
  EXPECT_EQ(complet.CouleurFond, INT32_MAX);
}

// Each CR and each LF in a text becomes a space, hence the two spaces in "deux  lignes". Kept as
// they are, they would push the logo and all later values down a line. Texts are also cut to 100
// characters.
TEST(LookFile, LineEndsInTextsCannotShiftTheLines) {
  TLook look;
  look.Nom = "deux\r\nlignes";
  look.Logo = std::string(150, 'x');
  const std::string texte = TexteFichierLook(look);
  // 19 characters cover the first two lines: 7 + 2 and 8 + 2.
  EXPECT_EQ(texte.substr(0, 19), "2476028\r\n16777215\r\n");
  EXPECT_NE(texte.find("deux  lignes\r\n" + std::string(100, 'x') + "\r\n4019795\r\n"),
            std::string::npos);
}

// Joins a mount table with a tree laid out like /sys/block. The partition sdb1 is judged by the
// removable flag of its disk sdb, while sdc is mounted whole. The fixed disk sda, the proc entry
// and the mount whose folder does not exist are left out.
TEST(RemovableDrives, FromMountsAndSysBlock) {
  testing_support::TempInstallation inst;
  namespace fs = std::filesystem;
  const std::string sys = inst.Dir() + "sys";
  fs::create_directories(sys + "/sdb/sdb1");
  fs::create_directories(sys + "/sda/sda1");
  fs::create_directories(sys + "/sdc");
  WriteAll(sys + "/sdb/removable", "1\n");
  WriteAll(sys + "/sda/removable", "0\n");
  WriteAll(sys + "/sdc/removable", "1\n");
  fs::create_directories(inst.Dir() + "media/CL\xC3\x89 USB");
  fs::create_directories(inst.Dir() + "media/SDC");
  const std::string mounts = inst.Dir() + "mounts";
  WriteAll(mounts,
           "/dev/sda1 / ext4 rw 0 0\n"
           "proc /proc proc rw 0 0\n"
           "/dev/sdb1 " +
               inst.Dir() +
               "media/CL\xC3\x89\\040USB vfat rw 0 0\n"
               "/dev/sdc " +
               inst.Dir() +
               "media/SDC vfat rw 0 0\n"
               "/dev/sdc " +
               inst.Dir() + "media/absent vfat rw 0 0\n");
  const auto disques = DisquesAmoviblesLinux(mounts, sys);
  ASSERT_EQ(disques.size(), 2u);
  // Letters are given from C upwards to the drives kept, so the skipped sda1 uses none up.
  EXPECT_EQ(disques[0].Lettre, 'C');
  // \040 in the mount table is an octal space. The label, taken from the last part of the path, is
  // converted from UTF-8 to cp1252, while Dossier keeps the UTF-8 bytes needed to open the folder.
  EXPECT_EQ(disques[0].Label, "CL\xC9 USB");
  EXPECT_EQ(disques[0].Dossier, inst.Dir() + "media/CL\xC3\x89 USB");
  EXPECT_EQ(disques[1].Lettre, 'D');
  EXPECT_EQ(disques[1].Label, "SDC");
  EXPECT_TRUE(DisquesAmoviblesLinux(inst.Dir() + "none", sys).empty());
}

}  // namespace
