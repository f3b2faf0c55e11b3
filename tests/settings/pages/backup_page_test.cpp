// The backup page as the page dispatcher opens it for backup and restore rows (the settings
// tree itself builds no such row): the captions of each mode, the backup file's bytes, the
// restore that reacts to the monitoring element only and rebuilds the tree, the folder that
// only the "..." button changes, and the refusal in restricted mode.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTest>
#include <QTreeWidget>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/dialogs/messagebox.h"
#include "platform/text/cp1252.h"
#include "suite/controls/panel.h"
#include "suite/controls/qs_bouton.h"
#include "suite/folders.h"
#include "suite/records/monitoring.h"
#include "suite/startup_load.h"
#include "settings/engine/open_pages.h"
#include "settings/pages/backup_page.h"
#include "settings/pages/pages.h"
#include "settings/window/page_dispatcher.h"
#include "settings/window/reglage.h"
#include "settings/window/tree.h"
#include "settings/window/winmain.h"
#include "tests/settings/window/window_test_support.h"
#include "tests/support/installation.h"
#include "tests/support/scripted_boxes.h"
#include "tests/support/source_tree.h"

namespace {

using plat::text::FromQString;

class PageBackup : public ::testing::Test {
 protected:
  void SetUp() override {
    inst.WriteFile("langue/multilingue.xml", testing_support::ReadAll(testing_support::SourcePath(
                                                 "settings/install/langue/multilingue.xml")));
    ASSERT_TRUE(InitialiseRepertoires());
    std::memset(TableMonitorings.ParamMonitorings, 0, sizeof TableMonitorings.ParamMonitorings);
    TableMonitorings.ParamMonitorings[0].IdMonitoring = 1;
    TableMonitorings.ParamMonitorings[0].NbEcrans = 3;
    TableMonitorings.NbMonitorings = 1;
    TServicesPages services = ServicesPagesProgramme();
    services.Backup.ChoisitRepertoire = [this](QWidget*, const std::string&, std::string& choisi) {
      choisi = dossier;
      return true;
    };
    InstallePagesReglage(services);
    fenetre = plat::NewForm<TFenetreReglage>(
        nullptr, ModulesReglagePages(window_tests::ModulesSansApercu(), ServicesPagesProgramme()));
    FormReglage = fenetre;
    fenetre->Show();
  }
  void TearDown() override {
    if (fenetre != nullptr) plat::DestroyForm(fenetre);
    FormReglage = nullptr;
    RetirePages();
    EtatProgramme.ModeLimitee = false;
  }

  // Adds a row of the backup family to the tree and selects it, as a click would.
  void Selectionne(const char* objet) {
    TArbreReglage* arbre = ArbreReglage(fenetre);
    QTreeWidgetItem* noeud =
        arbre->AjouteBranche(nullptr, FormateLigneArbre("Sauvegarde", "SAUVEGARDE", "0", objet));
    ASSERT_NE(noeud, nullptr);
    fenetre->TreeViewRec->setCurrentItem(noeud);
    QApplication::processEvents();
  }
  bool LigneSauvegarde() const {
    for (int i = 0; i < fenetre->ListBoxTreeData->count(); ++i) {
      if (fenetre->ListBoxTreeData->item(i)->text().contains("SAUVEGARDE")) return true;
    }
    return false;
  }

  testing_support::TempInstallation inst;
  testing_support::ScriptedBoxes boxes;
  QPointer<TFormReglage> fenetre;
  std::string dossier = inst.Path("copies/jour");
};

TEST_F(PageBackup, BackupRowWritesTheDeclarationIntoANewFolderAndRestoreRowReadsItBack) {
  Selectionne("BACKUP");
  ASSERT_TRUE(PagesOuvertes.Ouverte<TFormBackup>());
  TFormBackup* page = PagesOuvertes.Page<TFormBackup>();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->parentWidget(), static_cast<QWidget*>(fenetre->PanelForm));
  EXPECT_TRUE(page->isVisible());
  EXPECT_EQ(page->ModeSauvegarde, 1);
  EXPECT_EQ(FromQString(page->LabelForm->text()), "Sauvegarde");
  EXPECT_EQ(page->ButtonOk->Caption(), "Sauvegarder");
  EXPECT_EQ(FromQString(page->LabelRepertoire->text()), "Destination");
  EXPECT_EQ(FromQString(page->EditRep->text()), Dossiers.RepExe + "Backups");

  // Typing changes nothing; the "..." button chooses the folder.
  QTest::keyClicks(page->EditRep, "abc");
  EXPECT_EQ(FromQString(page->EditRep->text()), Dossiers.RepExe + "Backups");
  page->BtnSelRepClick();
  EXPECT_EQ(FromQString(page->EditRep->text()), dossier);

  // A folder that does not exist is created after the question, then the file written.
  boxes.Answer(plat::dialogs::IDYES);
  boxes.Answer(plat::dialogs::IDOK);
  page->ButtonOkClick();
  ASSERT_EQ(boxes.Shown().size(), 2u);
  EXPECT_EQ(boxes.Shown()[0].text, "Ce r\xE9pertoire n'existe pas. Voulez-vous le cr\xE9" "er ?");
  EXPECT_EQ(boxes.Shown()[1].text, "Op\xE9ration termin\xE9" "e");
  EXPECT_EQ(boxes.Shown()[1].caption, "Sauvegarde");
  const std::string attendu =
      "<?xml version=\"1.0\" encoding=\"iso-8859-1\" ?>\x0D\x0A";  // 44 characters and CR LF
  ASSERT_EQ(attendu.size(), 46u);
  EXPECT_EQ(inst.ReadFile("copies/jour/backup_orvale.xml"), attendu);

  // The restore row reuses the page; a file whose root is "monitoring" changes nothing and
  // the tree is rebuilt (the added rows are gone).
  Selectionne("RESTORE");
  EXPECT_EQ(PagesOuvertes.Page<TFormBackup>(), page);
  EXPECT_EQ(page->ModeSauvegarde, 2);
  EXPECT_EQ(FromQString(page->LabelForm->text()), "Restauration");
  EXPECT_EQ(page->ButtonOk->Caption(), "Restaurer");
  inst.WriteFile("copies/jour/backup_orvale.xml",
                 attendu + "<monitoring><ecran id=\"1\"/><cellule>7</cellule></monitoring>\r\n");
  boxes.Answer(plat::dialogs::IDYES);
  boxes.Answer(plat::dialogs::IDOK);
  ASSERT_TRUE(LigneSauvegarde());
  EXPECT_TRUE(page->Execute());
  EXPECT_EQ(TableMonitorings.ParamMonitorings[0].NbEcrans, 3);
  EXPECT_FALSE(LigneSauvegarde());
  ASSERT_EQ(boxes.Shown().size(), 4u);
  EXPECT_EQ(boxes.Shown()[2].text, "Restaurer la configuration ?");
  EXPECT_EQ(boxes.Shown()[3].text, "Op\xE9ration termin\xE9" "e");
  EXPECT_EQ(page->ProfondeurBackup, 0);

  // Refused question: nothing read, no box after it.
  boxes.Answer(plat::dialogs::IDNO);
  EXPECT_FALSE(page->Importe());
  EXPECT_EQ(boxes.Shown().size(), 5u);
}

TEST_F(PageBackup, BackupIntoAnExistingFolderAsksNothingAndAMissingRestoreFileReadsAsEmpty) {
  std::filesystem::create_directories(dossier);
  Selectionne("BACKUP");
  ASSERT_NE(PagesOuvertes.Page<TFormBackup>(), nullptr);
  PagesOuvertes.Page<TFormBackup>()->BtnSelRepClick();
  boxes.Answer(plat::dialogs::IDOK);
  EXPECT_TRUE(PagesOuvertes.Page<TFormBackup>()->Execute());
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(std::filesystem::file_size(dossier + "/backup_orvale.xml"), 46u);

  // A folder refused at the question: nothing is written.
  dossier = inst.Path("ailleurs");
  PagesOuvertes.Page<TFormBackup>()->BtnSelRepClick();
  boxes.Answer(plat::dialogs::IDNO);
  EXPECT_FALSE(PagesOuvertes.Page<TFormBackup>()->Exporte());
  EXPECT_FALSE(std::filesystem::exists(dossier));

  // Restore from a folder without the file: reported like a success.
  PagesOuvertes.Page<TFormBackup>()->ModeSauvegarde = 2;
  boxes.Answer(plat::dialogs::IDYES);
  boxes.Answer(plat::dialogs::IDOK);
  EXPECT_TRUE(PagesOuvertes.Page<TFormBackup>()->Execute());
  EXPECT_EQ(boxes.Shown().back().text, "Op\xE9ration termin\xE9" "e");
  EXPECT_EQ(PagesOuvertes.Page<TFormBackup>()->NbErreursBackup, 0);
}

TEST_F(PageBackup, RefusedInRestrictedModeAndCaptionsFollowTheLanguage) {
  EtatProgramme.ModeLimitee = true;
  boxes.Answer(plat::dialogs::IDOK);
  Selectionne("BACKUP");
  EXPECT_FALSE(PagesOuvertes.Ouverte<TFormBackup>());
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "Op\xE9ration interdite");

  EtatProgramme.ModeLimitee = false;
  fenetre->MenuLang2Click();
  Selectionne("RESTORE");
  ASSERT_TRUE(PagesOuvertes.Ouverte<TFormBackup>());
  EXPECT_EQ(FromQString(PagesOuvertes.Page<TFormBackup>()->LabelForm->text()), "Restore");
  EXPECT_EQ(FromQString(PagesOuvertes.Page<TFormBackup>()->LabelRepertoire->text()), "Destination");
  fenetre->MenuLang3Click();
  ASSERT_TRUE(PagesOuvertes.Ouverte<TFormBackup>());
  EXPECT_EQ(FromQString(PagesOuvertes.Page<TFormBackup>()->LabelRepertoire->text()), "Ziel");
  EXPECT_EQ(PagesOuvertes.Page<TFormBackup>()->ButtonOk->Caption(), "Wiederherstellen");
}

}  // namespace
