// The tracking, tour, map, scheduled-output and monitoring screen pages as the running
// program opens them: registered with the dispatcher, created in the main window's page
// panel when their node of the settings tree is selected, fitting the panel at the window's
// design size, and their texts taken from the installation's language file in French and
// in English.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTreeWidget>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/forms/form.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/controls/panel.h"
#include "suite/controls/qs_bouton.h"
#include "suite/folders.h"
#include "suite/records/camera.h"
#include "suite/records/device.h"
#include "suite/records/map.h"
#include "suite/records/monitoring.h"
#include "suite/records/recorder.h"
#include "suite/records/telecommande.h"
#include "suite/records/user.h"
#include "suite/startup_load.h"
#include "settings/engine/open_pages.h"
#include "settings/engine/preview_link.h"
#include "settings/pages/access_page.h"
#include "settings/pages/alarm_page.h"
#include "settings/pages/cash_register_page.h"
#include "settings/pages/circulation_page.h"
#include "settings/pages/holiday_page.h"
#include "settings/pages/map_page.h"
#include "settings/pages/measures_page.h"
#include "settings/pages/monitoring_page.h"
#include "settings/pages/objet_page.h"
#include "settings/pages/pages.h"
#include "settings/pages/planning_page.h"
#include "settings/pages/planning_ptz_page.h"
#include "settings/pages/recipient_page.h"
#include "settings/pages/recorder_channels_page.h"
#include "settings/pages/recorder_page.h"
#include "settings/pages/ronde_page.h"
#include "settings/pages/sensor_page.h"
#include "settings/pages/storage_page.h"
#include "settings/pages/telecommande_page.h"
#include "settings/pages/tracking_page.h"
#include "settings/pages/transmission_page.h"
#include "settings/window/page_dispatcher.h"
#include "settings/window/reglage.h"
#include "settings/window/tree.h"
#include "settings/window/users_page.h"
#include "settings/window/winmain.h"
#include "tests/settings/pages/pages_support.h"
#include "tests/settings/window/window_test_support.h"
#include "tests/support/installation.h"
#include "tests/support/scripted_boxes.h"
#include "tests/support/source_tree.h"

using plat::text::CopyField;
using plat::text::FromQString;
using testing_support::Bytes;

namespace {

// Runs the settings window on a temporary installation and checks the pages through it: one test
// selects tree nodes and inspects the page that opens, the other compares the registered pages
// with an expected list. The fixture writes record files, loads them with the program's own
// loaders and registers the pages before the window is built. A selected node leads to a page
// fetched through PagesOuvertes, and Texte reads its captions by control name, whatever kind of
// control carries them. The tables, the page registry and FormReglage are shared globals, so the
// teardown resets them for the next test.
std::string Texte(QWidget* page, const char* nom) {
  if (auto* l = page->findChild<QLabel*>(nom)) return FromQString(l->text());
  // The system's button has no meta-object of its own: found as a widget.
  for (QWidget* w : page->findChildren<QWidget*>(nom)) {
    // The cast relies on C++ run-time types, so it needs no Qt meta-object. A widget of that name
    // but of another class is passed over, and the lookups below still get their turn.
    if (auto* b = dynamic_cast<TQSBouton*>(w)) return b->Caption();
  }
  if (auto* c = page->findChild<QCheckBox*>(nom)) return FromQString(c->text());
  // A QAction is no QWidget, so the loop above cannot meet it. A QMenu is one, but it fails the
  // cast there and is read by its title on the next line.
  if (auto* a = page->findChild<QAction*>(nom)) return FromQString(a->text());
  if (auto* m = page->findChild<QMenu*>(nom)) return FromQString(m->title());
  // A missing control gives a text that no caption is expected to have, so the comparison fails
  // with the control's name instead of crashing on a null pointer.
  return "(no " + std::string(nom) + ")";
}

// One row of the first test: the three values that find a node in the tree, the page expected
// there, and the captions to read from it in both languages.
struct TNoeud {
  const char* capture;
  const char* propriete;
  // A tab separates the levels of a node below a record: "7\t2" is camera 7 and its tour 2, shown
  // as "(Ronde 3)" because the tour number counts from 0.
  const char* id;  // as the tree's row holds it
  const char* objet;
  TClePage ouverte;  // the page class open at the node
  // Called only once the node is selected, since the table of nodes is built before the window. It
  // returns the page as its plat::Form base, so the loop can treat the five classes alike.
  std::function<plat::Form*()> page;
  // Control names and their texts in French, then in English.
  std::vector<std::tuple<const char*, std::string, std::string>> textes;
};

// The records refer to one another: camera 7 is on the recorder's first channel, on the map and in
// the monitoring, and peripheral 4 is named by the map and by the scheduled output.
class PagesFenetre : public ::testing::Test {
 protected:
  // A failed ASSERT here skips the test body, so no test runs on half-loaded tables. TearDown
  // still runs, and so has to cope with a window that was never made.
  void SetUp() override {
    inst.WriteFile("langue/multilingue.xml", testing_support::ReadAll(testing_support::SourcePath(
                                                 "settings/install/langue/multilingue.xml")));
    ASSERT_TRUE(InitialiseRepertoires());
    Bytes dome = pages_test::Camera(7, "Dome", true);
    // Only the first preset gets a caption: the tour page must show "Portail" for preset 1 and
    // fall back on "(Preset 2)" for the empty one.
    dome.Text(10932, "Portail");
    inst.WriteFile("DONNEES/cameras_v1.dat", dome.str());
    ASSERT_TRUE(ChargeParametresCameras());
    // The whole table is zeroed first, so nothing left by an earlier test can show through the
    // fields that are not set below.
    std::memset(TablePeripheriques.ParamPeripheriques, 0,
                sizeof TablePeripheriques.ParamPeripheriques);
    TablePeripheriques.ParamPeripheriques[0].IdPeripherique = 4;
    CopyField(TablePeripheriques.ParamPeripheriques[0].Libelle, "Barriere");
    TablePeripheriques.ParamPeripheriques[0].NbEntrees = 2;
    TablePeripheriques.ParamPeripheriques[0].NbSorties = 2;
    TablePeripheriques.NbPeripheriques = 1;
    std::memset(TableEnregistreurs.ParamEnregistreurs, 0,
                sizeof TableEnregistreurs.ParamEnregistreurs);
    TableEnregistreurs.ParamEnregistreurs[0].IdEnregistreur = 1;
    TableEnregistreurs.ParamEnregistreurs[0].NbVoies = 4;
    // Voies holds camera ids, starting with channel 1 at index 0. The three other channels keep 0,
    // which means no camera.
    TableEnregistreurs.ParamEnregistreurs[0].Voies[0] = 7;
    TableEnregistreurs.NbEnregistreurs = 1;

    // A row takes 200 * 3 = 600 bytes, already a multiple of 4, so the file is 54 + 600 * 150 =
    // 90054 bytes long. The record below names it without its folder.
    inst.WriteFile("DONNEES/PLANS/rez.bmp", pages_test::Bmp(200, 150, 210, 225, 200));
    Bytes plan(5871);
    plan.I32(0, 1).Text(4, "Rez").Text(35, "rez.bmp");
    // The fourth value on each of these lines ties the item to a record set up above: 7 is the
    // camera, 4 the peripheral.
    plan.I32(291, 1).I32(295, 20).I32(299, 30).I32(303, 7).I32(307, 1);     // the camera
    plan.I32(871, 1).I32(875, 60).I32(879, 40).I32(883, 4).I32(887, 2);     // an output
    plan.I32(1531, 1).I32(1535, 70).I32(1539, 70).I32(1543, 4).I32(1547, 1);  // an input
    plan.I32(2111, 1).I32(2115, 35).I32(2119, 75).I32(2123, 7).U8(2127, 2).U8(2128, 1);
    inst.WriteFile("DONNEES/plans_v1.dat", plan.str());
    ASSERT_TRUE(ChargeParametresPlans());

    Bytes sorties(11117);
    sorties.I32(4, 3).Text(8, "Arrosage").I32(701, 1).I32(705 + 8, 4).I32(705 + 12, 1).U8(705 + 16, 1);
    // Bytes 28 to 35 are set in five rows of 96 bytes that start at offset 29: the first run
    // covers offsets 57 to 64, the last 441 to 448. Seven such rows would end just before offset
    // 701, where the next value is written.
    for (int j = 0; j < 5; ++j) {
      for (int q = 28; q < 36; ++q) sorties.U8(29 + 96 * j + q, 1);
    }
    inst.WriteFile("DONNEES/telecommandes_v1.dat", sorties.str());
    ASSERT_TRUE(ChargeParametresTelecommandes());

    Bytes monitoring(110931);
    monitoring.I32(4, 1).I32(8, 1).I32(13, 10).I32(19, 6000).I32(23, 6001).I32(27, 8001);
    monitoring.Text(31, "Accueil").I32(31 + 31, 3).I32(31 + 547, 4);
    // Offsets are counted from 31, where the text "Accueil" starts, so the camera id 7 lands at 31
    // + 35 + 4 = 70.
    monitoring.I32(31 + 35, 1).I32(31 + 35 + 4, 7).I32(31 + 35 + 32 + 8, 1);
    inst.WriteFile("DONNEES/monitorings_v1.dat", monitoring.str());
    ASSERT_TRUE(ChargeParametresMonitoring());

    TableUtilisateurs.NbUtilisateurs = 0;
    // Fills the registry that the second test reads with PagesEnregistrees. RetirePages in
    // TearDown undoes it.
    InstallePagesReglage(ServicesPagesProgramme());
    EtatProgramme.DelaisZorovidi = TDelaisZorovidi{0, 0, 0, 10};
  }
  // Goes backwards through the set-up: the window and the pages in it are destroyed first, the
  // deletes still queued are carried out, and only then are the pages unregistered and the tables
  // emptied.
  void TearDown() override {
    // The second test makes no window, and a QPointer turns null by itself when its widget is
    // deleted. The check covers both cases.
    if (fenetre != nullptr) plat::DestroyForm(fenetre);
    FormReglage = nullptr;
    pages_test::Libere();
    RetirePages();
    // Only the counts go to zero; the entries keep their bytes.
    TableCameras.NbCameras = TablePlans.NbPlans = TableTelecommandes.NbTelecommandes =
        TablePeripheriques.NbPeripheriques = TableEnregistreurs.NbEnregistreurs = 0;
  }

  testing_support::TempInstallation inst;
  testing_support::ScriptedBoxes boxes;
  QPointer<TFormReglage> fenetre;
};

TEST_F(PagesFenetre, NodesOpenThePagesWhichFitAndFollowTheLanguage) {
  // The texts are code page 1252 bytes, with \xE9 for e acute. Where a letter from a to f follows,
  // the literal is cut in two, because C++ would read that letter as one more digit of the escape.
  const TNoeud noeuds[] = {
      {"tracking",
       "CAMERA",
       "7",
       "TRACKING",
       ClePage<TFormTracking>(),
       [] { return static_cast<plat::Form*>(PagesOuvertes.Page<TFormTracking>()); },
       {{"LabelForm", "Tracking", "Tracking"},
        {"cbTracking", "Actif", "Active"},
        {"LabelDuree",
         "Dur\xE9"
         "e",
         "Duration"},
        {"LabelSecDuree", "sec", "s"},
        {"LabelSensibilite", "Sensibilit\xE9 (*)", "Sensitivity (*)"},
        {"LabelAsterisque",
         "(*) REM: Ces valeurs sont aussi utilis\xE9"
         "es par la fonction Video Sensor",
         "(*) NOTE: these values are also used by the Video Sensor function"}}},
      {"ronde",
       "CAMERA",
       "7\t2",
       "PRESET",
       ClePage<TFormRonde>(),
       [] { return static_cast<plat::Form*>(PagesOuvertes.Page<TFormRonde>()); },
       {{"LabelForm", "Rondes", "Tours"},
        {"LabelRonde", "(Ronde 3)", "(Tour 3)"},
        {"LabelPreset1", "Portail", "Portail"},
        {"LabelPreset2", "(Preset 2)", "(Preset 2)"}}},
      {"plan",
       "PLAN",
       "1",
       "SETUP",
       ClePage<TFormPlan>(),
       [] { return static_cast<plat::Form*>(PagesOuvertes.Page<TFormPlan>()); },
       {{"LabelForm", "Plans", "Maps"},
        {"LabelLibelle", "Libell\xE9", "Label"},
        {"LabelCheminImage", "Image", "Picture"},
        {"MenuCameras", "Cam\xE9ras", "Cameras"},
        {"PopUpCdePropr", "Propri\xE9t\xE9s", "Properties"},
        {"PopUpMenuIconeFond", "Changer l'image", "Change the picture"}}},
      {"telecommande",
       "TELECOMMANDE",
       "3",
       "SETUP",
       ClePage<TFormTelecommande>(),
       [] { return static_cast<plat::Form*>(PagesOuvertes.Page<TFormTelecommande>()); },
       {{"LabelForm",
         "Sorties programm\xE9"
         "es",
         "Scheduled outputs"},
        {"LabelLibelle", "Libell\xE9", "Label"},
        {"BtnPeriphAjt", "Ajouter", "Add"}}},
      {"monitoring",
       "MONITORING",
       "1\t4",
       "ECRAN",
       ClePage<TFormMonitoring>(),
       [] { return static_cast<plat::Form*>(PagesOuvertes.Page<TFormMonitoring>()); },
       {{"LabelForm", "Monitoring", "Monitoring"},
        {"LabelPanelDisposition", "Disposition", "Layout"},
        {"MenuAjtCam", "Ajouter Cam\xE9ra", "Add camera"},
        {"MenuSupprimer", "Supprimer", "Delete"}}},
  };

  fenetre = plat::NewForm<TFenetreReglage>(
      nullptr, ModulesReglagePages(window_tests::ModulesSansApercu(), ServicesPagesProgramme()));
  FormReglage = fenetre;
  fenetre->Show();
  // The test stops here on another size, since the geometry and fit checks below are meant for the
  // panel of a window this large.
  ASSERT_EQ(fenetre->size(), QSize(1024, 768));  // the window's design size
  TArbreReglage* arbre = ArbreReglage(fenetre);
  for (int langue = 0; langue < 2; ++langue) {
    if (langue == 1) fenetre->MenuLang2Click();
    for (const TNoeud& n : noeuds) {
      SCOPED_TRACE(std::string(n.capture) + (langue == 0 ? " fr" : " en"));
      // The row is searched for again in each pass, so no index from the French pass is used after
      // the language change.
      const int i = arbre->ChercheNoeudPropriete(n.propriete, n.id, n.objet);
      // A negative index means that no such node exists; stopping here keeps it from reaching
      // Element.
      ASSERT_GE(i, 0);
      fenetre->TreeViewRec->setCurrentItem(arbre->Element(i));
      // processEvents alone does not carry out deferred deletes when no event loop is running, so
      // they are sent first. The next call then handles layout and paint events.
      pages_test::Libere();
      QApplication::processEvents();
      ASSERT_TRUE(PagesOuvertes.Ouverte(n.ouverte));
      plat::Form* page = n.page();
      ASSERT_NE(page, nullptr);
      EXPECT_EQ(page->parentWidget(), static_cast<QWidget*>(fenetre->PanelForm));
      EXPECT_TRUE(page->isVisible());
      // A page's geometry is relative to its parent and rect() starts at 0,0, so equality means
      // that the page fills the panel exactly.
      EXPECT_EQ(page->geometry(), fenetre->PanelForm->rect());
      EXPECT_TRUE(pages_test::TientSansDefiler(page));
      for (const auto& [nom, fr, en] : n.textes) {
        EXPECT_EQ(Texte(page, nom), langue == 0 ? fr : en) << nom;
      }
      // The two languages differ only in the case of one letter, which is enough to show that the
      // button is translated too.
      EXPECT_EQ(Texte(page, "ButtonOk"), langue == 0 ? "Ok" : "OK");
      pages_test::Capture(fenetre,
                          (std::string(n.capture) + (langue == 0 ? "_page.png" : "_page_en.png")).c_str());
    }
  }
  // Moving between nodes without an edit must ask nothing, in either language.
  EXPECT_TRUE(boxes.Shown().empty());
}

// Every settings page of the program is one registration, in the order of the validate-all
// pass, with the whole protocol its class offers (made, loaded, checked and stored, its
// modified state, its language; the detection pages their analysis settings) and nodes no
// other registration opens.
TEST_F(PagesFenetre, EveryPageIsOneRegistrationWithItsWholeProtocol) {
  const std::vector<TClePage> ordre = {
      ClePage<TFormCamera>(),          ClePage<TFormFerie>(),        ClePage<TFormPlanning>(),
      ClePage<TFormPlanningPtz>(),     ClePage<TFormRonde>(),        ClePage<TFormSensor>(),
      ClePage<TFormCirculation>(),     ClePage<TFormObjet>(),        ClePage<TFormTracking>(),
      ClePage<TFormStockage>(),        ClePage<TFormUtilisateur>(),  ClePage<TFormMonitoring>(),
      ClePage<TFormRecordVoies>(),     ClePage<TFormRecord>(),       ClePage<TFormPlan>(),
      ClePage<TFormPeriphIO>(),        ClePage<TFormDestinataire>(), ClePage<TFormEnvoiAlarme>(),
      ClePage<TFormEnvoiAlarmeGene>(), ClePage<TFormCaisse>(),       ClePage<TFormAcces>(),
      ClePage<TFormMesures>(),         ClePage<TFormTelecommande>(), ClePage<TFormBackup>(),
  };
  const std::vector<TProtocolePage>& pages = PagesEnregistrees();
  // A different count ends the test, because ordre[i] is read for each registered page below.
  ASSERT_EQ(pages.size(), ordre.size());
  // The property and object pairs met so far. "*" stands for a registration that lists no object.
  std::set<std::pair<std::string, std::string>> noeuds;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const TProtocolePage& p = pages[i];
    const TNoeudsPage& n = p.Noeuds;
    SCOPED_TRACE(n.Propriete + " " + (n.Objets.empty() ? "*" : n.Objets.front()));
    EXPECT_EQ(p.Cle, ordre[i]);
    EXPECT_TRUE(p.Cree && p.ChargeSaisie && p.AppliqueLangue);
    // The backup page keeps no changes.
    const bool edite = p.Cle != ClePage<TFormBackup>();
    // The cast asks whether the function is set. These three deal with changes, so a page has them
    // together or, for the backup page, has none of them.
    EXPECT_EQ(static_cast<bool>(p.ValideSaisie), edite);
    EXPECT_EQ(static_cast<bool>(p.MajEtatSaisie), edite);
    EXPECT_EQ(static_cast<bool>(p.Modifie), edite);
    // Equality works both ways: a page with a preview must have the function and one without must
    // not. The camera page must lack it whatever its preview flag says.
    EXPECT_EQ(static_cast<bool>(p.AppliqueParametresAnalyse),
              n.Apercu && p.Cle != ClePage<TFormCamera>());
    if (n.Objets.empty()) {
      EXPECT_TRUE(noeuds.insert({n.Propriete, "*"}).second);
    }
    for (const std::string& objet : n.Objets) {
      EXPECT_TRUE(noeuds.insert({n.Propriete, objet}).second) << objet;
      // "*" and an object's name are different pairs, so insert alone would accept an object whose
      // property is already taken as a whole.
      EXPECT_EQ(noeuds.count({n.Propriete, "*"}), 0u) << objet;
    }
  }
}

}  // namespace
