// The storage page: the storage fields loaded from hand-written bytes and stored back at
// their offsets, folders in lower case, the closure dates (today's when the stored ones are
// not both positive), the folder dialogs and their start folder, the modified state.
#include "settings/pages/storage_page.h"

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QDateEdit>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSpinBox>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/datetime/datetime.h"
#include "platform/dialogs/messagebox.h"
#include "suite/controls/panel.h"
#include "suite/controls/qs_bouton.h"
#include "suite/text_helpers.h"
#include "settings/pages/page_texts.h"
#include "settings/window/language.h"
#include "tests/settings/pages/recorder_pages_test_support.h"
#include "tests/settings/window/window_test_support.h"

using plat::dialogs::IDNO;
using plat::dialogs::IDYES;
using plat::text::FieldText;
using plat::text::FromQString;
using recorder_pages_tests::Libere;
using recorder_pages_tests::Octets;
using testing_support::Bytes;
using testing_support::GetI32;
using testing_support::GetText;
using testing_support::GetU8;

namespace {

using window_tests::Texte;

// Copies the eight bytes out instead of casting the pointer, because the record's doubles sit at
// odd offsets such as 3333 and 3341, where a double must not be read in place. There is no bounds
// check: off + 8 must lie within the string.
double GetF64(const std::string& b, std::size_t off) {
  double v;
  std::memcpy(&v, b.data() + off, 8);
  return v;
}

// Hands the FocusOut straight to the edit. sendEvent returns after the handlers have run, so the
// caller can check the text on the next line, and no window has to be shown or really own the
// focus.
void PerdFocus(QLineEdit* e) {
  QFocusEvent sortie(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(e, &sortie);
}

// Fixture around one page bound to record 0 of the global table. A test first changes that record,
// then calls Ouvre to load it, acts on the controls and stores with ButtonOkClick; expectations
// read the record again, either by member or as raw bytes.
class PageStockage : public recorder_pages_tests::PagesEnregistreur {
 protected:
  void SetUp() override {
    PagesEnregistreur::SetUp();
    // Both closure dates are positive, so the page shows them and not today's. The fractions are
    // times of day, 0.25 being 06:00 and 0.75 being 18:00; the days 1 and 20 August 2024 are the
    // values later tests go back to.
    TableEnregistreurs.ParamEnregistreurs[0].DateDebFermeture =
        plat::dt::EncodeDate(2024, 8, 1) + 0.25;
    TableEnregistreurs.ParamEnregistreurs[0].DateFinFermeture =
        plat::dt::EncodeDate(2024, 8, 20) + 0.75;
    // Stands in for the folder dialog, steered by reponse: "!" throws, an empty text means
    // cancelled, anything else is the chosen folder. The start folder is recorded first, so a
    // cancelled or failing call still leaves its entry in departs.
    services.ChoisitRepertoire = [this](QWidget*, const std::string& depart, std::string& choisi) {
      departs.push_back(depart);
      if (reponse == "!") throw std::runtime_error("dialog");
      // A cancelled dialog leaves choisi untouched, so a caller has to go by the returned false
      // and not by the text.
      if (reponse.empty()) return false;
      choisi = reponse;
      return true;
    };
  }
  // The page goes before the base class tears down, since it was built on the fixture's services
  // and record.
  void TearDown() override {
    if (page != nullptr) plat::DestroyForm(page);
    PagesEnregistreur::TearDown();
  }

  // Replaces an already open page, so a loop can call it once per case after changing the record.
  // IdEnregistreur has to be set before ChargeSaisie, which loads by it.
  TFormStockage* Ouvre() {
    if (page != nullptr) plat::DestroyForm(page);
    Libere();
    page = plat::NewForm<TFormStockage>(nullptr, services);
    page->IdEnregistreur = 1;
    EXPECT_TRUE(page->ChargeSaisie());
    return page;
  }

  // A QPointer turns null when the widget is deleted elsewhere, for example by a parent; the null
  // tests in Ouvre and TearDown depend on that to avoid a second destruction.
  QPointer<TFormStockage> page;
  std::vector<std::string> departs;
  std::string reponse;
};

// The input bytes are placed by literal offset and the output is read back the same way. Going
// through the struct's members on both sides would hide a field that had moved in the record.
TEST_F(PageStockage, LoadsAndStoresTheStorageFields) {
  // The closure runs across the new year, from noon (0.5) on 24 December to 03:00 (0.125) on 2
  // January, so year and time of day both have to survive loading.
  const double debut = plat::dt::EncodeDate(2023, 12, 24) + 0.5;
  const double fin = plat::dt::EncodeDate(2024, 1, 2) + 0.125;
  // The folders are in mixed case on purpose: that shows which edits are lowered on loading (the
  // first two) and which one keeps its stored case (the export folder).
  Bytes b(sizeof(TParamEnregistreur));
  b.U32(4, 1)
      .Text(8, "192.168.1.2")
      .Text(48, "Enregistreur")
      .I32(79, 16)
      .Text(2483, "D:\\Videos")
      .I32(2739, 25)
      .I32(2819, 45)
      .Text(2837, "E:\\FTP\\Pool")
      .U8(3107, 1)
      .U8(3332, 1)
      .F64(3333, debut)
      .F64(3341, fin)
      .U8(3349, 1)
      .U8(3373, 1)
      .Text(3374, "F:\\Export");
  recorder_pages_tests::EcritEnregistreur(b);
  // Taken before the page opens, so the comparison at the end also catches bytes changed by merely
  // loading.
  const std::string avant = Octets(TableEnregistreurs.ParamEnregistreurs[0]);
  Ouvre();

  EXPECT_EQ(Texte(page->EditRep), "d:\\videos");
  EXPECT_EQ(page->SpinDisqueMin->value(), 25);
  EXPECT_EQ(page->SpinJoursStockDefaut->value(), 45);
  EXPECT_EQ(Texte(page->EditRepPoolingFtp), "e:\\ftp\\pool");
  EXPECT_TRUE(page->cbEncodeVolee->isChecked());
  EXPECT_TRUE(page->cbFermetureAnnuelle->isChecked());
  EXPECT_EQ(page->DateDeb->date(), QDate(2023, 12, 24));
  EXPECT_EQ(page->DateFin->date(), QDate(2024, 1, 2));
  EXPECT_TRUE(page->cbDetectionSimplifiee->isChecked());
  EXPECT_TRUE(page->cbForceRepExport->isChecked());
  EXPECT_EQ(Texte(page->EditRepExport), "F:\\Export");  // as stored
  EXPECT_EQ(page->Modifie, 0);                          // folders compared without regard to case
  EXPECT_EQ(page->SpinDisqueMin->minimum(), 10);
  EXPECT_EQ(page->SpinDisqueMin->maximum(), 90);
  EXPECT_EQ(page->SpinJoursStockDefaut->minimum(), 1);
  EXPECT_EQ(page->SpinJoursStockDefaut->maximum(), 90);

  // 90 is the upper limit of both spin boxes. QSpinBox clamps a larger value silently, so the
  // highest value that can be stored is the one tried here.
  page->SpinDisqueMin->setValue(90);
  page->SpinJoursStockDefaut->setValue(90);  // allowed, the note speaks of 30
  page->EditRep->setText("/srv/Enregistrements");
  page->EditRepPoolingFtp->setText("/srv/Ftp");
  page->EditRepExport->setText("/srv/EXPORT");
  page->cbEncodeVolee->setChecked(false);
  page->cbDetectionSimplifiee->setChecked(false);
  page->cbFermetureAnnuelle->setChecked(false);
  page->cbForceRepExport->setChecked(false);
  page->DateDeb->setDate(QDate(2024, 7, 14));  // the picked day keeps the time of day
  EXPECT_EQ(page->Modifie, 1);
  page->ButtonOkClick();
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_TRUE(ConfigModifiee);
  EXPECT_EQ(page->Modifie, 0);
  // Storing also puts the lowered text back in the edit; the focus was not lost here, so this does
  // not come from the focus handling.
  EXPECT_EQ(Texte(page->EditRep), "/srv/enregistrements");

  const std::string r = Octets(TableEnregistreurs.ParamEnregistreurs[0]);
  EXPECT_EQ(GetText(r, 2483), "/srv/enregistrements");
  EXPECT_EQ(GetI32(r, 2739), 90);
  EXPECT_EQ(GetI32(r, 2819), 90);
  EXPECT_EQ(GetText(r, 2837), "/srv/ftp");
  EXPECT_EQ(GetU8(r, 3107), 0);
  EXPECT_EQ(GetU8(r, 3332), 0);
  // The loaded start was 24 December at noon; picking 14 July replaces the day and keeps the 0.5.
  // The end date was not touched and must come back bit for bit.
  EXPECT_EQ(GetF64(r, 3333), plat::dt::EncodeDate(2024, 7, 14) + 0.5);
  EXPECT_EQ(GetF64(r, 3341), fin);
  EXPECT_EQ(GetU8(r, 3349), 0);
  EXPECT_EQ(GetU8(r, 3373), 0);
  // Shown as stored when loaded, the export folder is nevertheless written in lower case.
  EXPECT_EQ(GetText(r, 3374), "/srv/export");
  // The rest of the record is untouched (the old folder texts were shorter than the new).
  std::string a = avant, n = r;
  // Blanks the ranges the page may write, in both copies. 3332 with 17 bytes is the closure flag
  // plus two eight-byte dates (1 + 8 + 8); 3373 with 202 is the forced export flag plus the 201
  // bytes of text behind it. Each replacement is as long as what it replaces, so the later offsets
  // stay valid.
  for (auto [debutChamp, taille] : std::vector<std::pair<std::size_t, std::size_t>>{{2483, 256},
                                                                                    {2739, 4},
                                                                                    {2819, 4},
                                                                                    {2837, 256},
                                                                                    {3107, 1},
                                                                                    {3332, 17},
                                                                                    {3349, 1},
                                                                                    {3373, 202}}) {
    a.replace(debutChamp, taille, taille, '\0');
    n.replace(debutChamp, taille, taille, '\0');
  }
  // A byte written outside the blanked ranges makes the two copies differ here.
  EXPECT_EQ(a, n);
}

TEST_F(PageStockage, ClosureDatesNotBothPositiveOpenOnTodayUnmodified) {
  struct Cas {
    double debut, fin;
  };
  // Neither date set, one of the two missing on either side, and a negative start beside a
  // positive end: the last shows that the rule is "positive", not merely "not zero".
  for (const Cas& c : {Cas{0, 0}, Cas{45000, 0}, Cas{0, 45000}, Cas{-3, 45000}}) {
    TableEnregistreurs.ParamEnregistreurs[0].DateDebFermeture = c.debut;
    TableEnregistreurs.ParamEnregistreurs[0].DateFinFermeture = c.fin;
    // The page reads the clock itself, so its exact value cannot be predicted. The two readings
    // around Ouvre give the bounds it must fall between.
    const double avant = plat::dt::Now();
    Ouvre();
    const double apres = plat::dt::Now();
    EXPECT_EQ(page->DateDeb->date(), QDate::currentDate()) << c.debut << " " << c.fin;
    EXPECT_EQ(page->DateFin->date(), QDate::currentDate());
    EXPECT_GE(page->ValeurDateDeb, avant);
    EXPECT_LE(page->ValeurDateDeb, apres);
    // Today's date shown is no edit: the page opens unmodified.
    EXPECT_EQ(page->Modifie, 0);
    // isHidden reflects an explicit hide and works although the page itself is not shown;
    // isVisible would be false in either state.
    EXPECT_TRUE(page->ButtonOk->isHidden());
    // A date the installer picks is one, and the store keeps both pickers' dates.
    page->DateFin->setDate(QDate::currentDate().addDays(3));
    EXPECT_EQ(page->Modifie, 1);
    EXPECT_FALSE(page->ButtonOk->isHidden());
    page->ButtonOkClick();
    // The unary plus makes a plain copy: the record's fields are packed, and EXPECT_EQ binds
    // references, which a misaligned field cannot supply. For the case 45000 and 0, the stored
    // start of 45000 is replaced as well, since the page showed today.
    EXPECT_EQ(+TableEnregistreurs.ParamEnregistreurs[0].DateDebFermeture, page->ValeurDateDeb);
    EXPECT_EQ(+TableEnregistreurs.ParamEnregistreurs[0].DateFinFermeture, page->ValeurDateFin);
    EXPECT_GT(+TableEnregistreurs.ParamEnregistreurs[0].DateDebFermeture, 0);
    EXPECT_EQ(page->Modifie, 0);
  }
}

TEST_F(PageStockage, FolderEditsGoLowerCaseWhenTheyLoseTheFocus) {
  Ouvre();
  for (QLineEdit* e : {page->EditRep, page->EditRepPoolingFtp, page->EditRepExport}) {
    // \xC9 and \xE9 are the capital and small e acute in code page 1252. Lowering ASCII letters
    // alone would leave them, so the accents check the whole conversion.
    e->setText(plat::text::ToQString("C:\\Dossier \xC9T\xC9"));
    EXPECT_EQ(Texte(e), "C:\\Dossier \xC9T\xC9");
    PerdFocus(e);
    EXPECT_EQ(Texte(e), "c:\\dossier \xE9t\xE9") << FromQString(e->objectName());
  }
  page->ButtonOkClick();
  const std::string r = Octets(TableEnregistreurs.ParamEnregistreurs[0]);
  EXPECT_EQ(GetText(r, 2483), "c:\\dossier \xE9t\xE9");
  EXPECT_EQ(GetText(r, 2837), "c:\\dossier \xE9t\xE9");
  EXPECT_EQ(GetText(r, 3374), "c:\\dossier \xE9t\xE9");
}

TEST_F(PageStockage, EveryControlMarksThePageModified) {
  Ouvre();
  // Each entry changes its control for true and puts the loaded value back for false. The folder
  // goes back as "C:\STOCKAGE" although it was loaded in lower case, which must still count as
  // unchanged.
  const std::vector<std::pair<const char*, std::function<void(bool)>>> cas = {
      {"disk", [&](bool f) { page->SpinDisqueMin->setValue(f ? 11 : 10); }},
      {"days", [&](bool f) { page->SpinJoursStockDefaut->setValue(f ? 31 : 30); }},
      {"folder", [&](bool f) { page->EditRep->setText(f ? "c:\\autre" : "C:\\STOCKAGE"); }},
      {"ftp", [&](bool f) { page->EditRepPoolingFtp->setText(f ? "x" : ""); }},
      {"export", [&](bool f) { page->EditRepExport->setText(f ? "x" : ""); }},
      {"encoding", [&](bool f) { page->cbEncodeVolee->setChecked(f); }},
      {"detection", [&](bool f) { page->cbDetectionSimplifiee->setChecked(f); }},
      {"closure", [&](bool f) { page->cbFermetureAnnuelle->setChecked(f); }},
      {"forced export", [&](bool f) { page->cbForceRepExport->setChecked(f); }},
      {"start", [&](bool f) { page->DateDeb->setDate(f ? QDate(2024, 8, 2) : QDate(2024, 8, 1)); }},
      {"end", [&](bool f) { page->DateFin->setDate(f ? QDate(2025, 1, 1) : QDate(2024, 8, 20)); }},
  };
  // The state must fall back to 0 after the second call: it comes from comparing with the loaded
  // values, not from a flag that sticks after the first edit. The cases share one page, so each
  // must leave it unmodified for the next.
  for (const auto& [nom, change] : cas) {
    change(true);
    EXPECT_EQ(page->Modifie, 1) << nom;
    EXPECT_FALSE(page->ButtonCancel->isHidden()) << nom;
    change(false);
    EXPECT_EQ(page->Modifie, 0) << nom;
    EXPECT_TRUE(page->ButtonCancel->isHidden()) << nom;
  }
}

TEST_F(PageStockage, FolderDialogsStartFromAnExistingFolderOnly) {
  // A real folder inside the temporary installation, because the page looks on the disk before
  // offering the edit's text as a start.
  const std::string existant = inst.Path("Videos");
  std::filesystem::create_directories(existant);
  Ouvre();
  struct Cas {
    QLineEdit* edit;
    std::function<void()> clic;
  };
  // Pairs each edit with the click handler that fills it, so a button wired to another edit would
  // fail.
  for (const Cas& c : {Cas{page->EditRep, [&] { page->BtnSelRepClick(); }},
                       Cas{page->EditRepPoolingFtp, [&] { page->QSBouton1Click(); }},
                       Cas{page->EditRepExport, [&] { page->QSBouton2Click(); }}}) {
    departs.clear();
    c.edit->setText("/pas/de/dossier/ici");
    reponse = "/srv/Choisi";
    c.clic();
    c.edit->setText(QString::fromStdString(existant));
    reponse.clear();  // cancelled: the edit keeps its text
    c.clic();
    // Two dialogs were opened: the missing folder gave an empty start, the existing one was passed
    // on as it stands.
    EXPECT_EQ(departs, (std::vector<std::string>{"", existant}));
    EXPECT_EQ(Texte(c.edit), existant);
    c.edit->clear();
    reponse = "/SRV/Choisi";
    c.clic();
    // The chosen folder arrives in lower case straight from the dialog, without the edit losing
    // the focus.
    EXPECT_EQ(Texte(c.edit), "/srv/choisi");
    EXPECT_EQ(page->Modifie, 1);
  }
}

TEST_F(PageStockage, FolderDialogFailureGoesToTheJournal) {
  Ouvre();
  reponse = "!";
  page->BtnSelRepClick();
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_TRUE(window_tests::JournalDansLOrdre({"BtnSelRepClick"}));
  EXPECT_EQ(Texte(page->EditRep), "c:\\stockage");
}

TEST_F(PageStockage, ValidationWithTheQuestionAndAnnuler) {
  Ouvre();
  page->SpinDisqueMin->setValue(50);
  // Answers are queued before the call, because the question is asked and answered inside
  // ValideSaisie.
  boxes.Answer(IDNO);
  // Answering no still returns true: the refusal drops the change but does not hold the user on
  // the page. The record keeps 10 and Modifie returns to 0.
  EXPECT_TRUE(page->ValideSaisie(true));
  EXPECT_EQ(Boite(0), MessagePage(33));
  EXPECT_EQ(Titre(0), MessagePage(32));
  EXPECT_EQ(page->Modifie, 0);
  EXPECT_EQ(+TableEnregistreurs.ParamEnregistreurs[0].DisqueMin, 10);
  EXPECT_FALSE(ConfigModifiee);

  // The spin box still holds 50 after the refusal. Recomputing the state finds the difference
  // again, so the next validation asks once more and this time stores it.
  page->MajEtatSaisie();
  boxes.Answer(IDYES);
  EXPECT_TRUE(page->ValideSaisie(true));
  EXPECT_EQ(+TableEnregistreurs.ParamEnregistreurs[0].DisqueMin, 50);
  EXPECT_TRUE(ConfigModifiee);

  page->SpinDisqueMin->setValue(60);
  boxes.Answer(IDYES);
  page->ButtonCancelClick();
  // Boxes are numbered from the start of the test; 0 and 1 were the two validation questions, so
  // the cancel question is 2.
  EXPECT_EQ(Boite(2), MessagePage(29));
  EXPECT_EQ(Titre(2), MessagePage(7));
  // Cancelling returns to the last stored value, the 50 accepted above, not to the 10 the page
  // first loaded.
  EXPECT_EQ(page->SpinDisqueMin->value(), 50);
  EXPECT_EQ(page->Modifie, 0);
}

TEST_F(PageStockage, LanguageTextsAndLook) {
  // The panel becomes the page's parent below and, as a local, takes the page with it when the
  // test ends. The fixture's QPointer is then null and TearDown does not destroy it again.
  window_tests::PanneauPage panneau(770, 520);
  Ouvre();
  page->setParent(&panneau, Qt::Widget);
  // Every text carries its own number, so a control that takes the wrong entry is noticed; the
  // accent shows that the caption alone goes through SupprimeAccents.
  for (int n = 1; n <= kNbLibelles; ++n) Libelles[n - 1] = plat::text::Format("L\xE9%d", n);
  for (int n = 1; n <= kNbMessages; ++n) Messages[n - 1] = plat::text::Format("M%d", n);
  page->AppliqueLangue();
  EXPECT_EQ(page->Caption(), SupprimeAccents(LibellePage(53)));
  EXPECT_EQ(FromQString(page->LabelForm->text()), page->Caption());
  EXPECT_EQ(FromQString(page->LabelDisqueMin->text()), LibellePage(139));
  EXPECT_EQ(FromQString(page->LabelRep->text()), LibellePage(138));
  EXPECT_EQ(FromQString(page->LabelJoursStockDefaut->text()), LibellePage(147));
  EXPECT_EQ(FromQString(page->LabelLoi->text()), MessagePage(100));
  EXPECT_EQ(FromQString(page->LabelRepPoolingFtp->text()), LibellePage(150));
  EXPECT_EQ(page->ButtonOk->Caption(), LibellePage(98));
  EXPECT_EQ(page->ButtonCancel->Caption(), LibellePage(238));
  EXPECT_EQ(FromQString(page->cbFermetureAnnuelle->text()), LibellePage(108));
  EXPECT_EQ(page->GroupeFtp->title(), plat::text::ToQString(LibellePage(94)));

  // With the tables emptied, the page has to fall back on its built-in French text.
  for (int n = 1; n <= kNbLibelles; ++n) Libelles[n - 1].clear();
  for (int n = 1; n <= kNbMessages; ++n) Messages[n - 1].clear();
  page->AppliqueLangue();
  // The literal is cut after \xE7 and \xE9 because a hex escape runs on over following hex digits,
  // and the "a" and "d" that come next would be swallowed.
  EXPECT_EQ(FromQString(page->LabelLoi->text()),
            "(*) La loi fran\xE7"
            "aise stipule que la conservation des enregistrements ne doit pas exc\xE9"
            "der 30 jours");
  page->SpinDisqueMin->setValue(20);
  panneau.show();
  page->show();
  // Lets the pending show and resize events run, so the geometry compared next is the final one.
  QApplication::processEvents();
  EXPECT_EQ(page->geometry(), panneau.rect());
  // Writes a picture only when the variable is set, its value being the start of the file name; an
  // ordinary run leaves no file.
  if (const char* cible = std::getenv("KP_CAPTURE_PAGE")) {
    EXPECT_TRUE(page->grab().save(QString::fromLocal8Bit(cible) + "_stockage.png"));
  }
}

}  // namespace
