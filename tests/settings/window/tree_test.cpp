/*
 * Checks how the settings tree is built from the configuration tables and how its nodes are found,
 * selected and opened. Each tree item has a twin row of fixed-width text in a list box, and one
 * node number indexes both. The fixture fills the global tables, gives the tree two bare widgets
 * and replaces the browser and the program launcher with recorders. The tree reflects the tables
 * as of its last build, so a test changes the tables, builds, then looks. The final test goes
 * through the real main window instead.
 */
#include "settings/window/tree.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <QPointer>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/folders.h"
#include "suite/records/alarm.h"
#include "suite/records/camera.h"
#include "suite/records/device.h"
#include "suite/records/map.h"
#include "suite/records/monitoring.h"
#include "suite/records/recipient.h"
#include "suite/records/recorder.h"
#include "suite/records/telecommande.h"
#include "suite/records/till.h"
#include "suite/records/transmitter.h"
#include "suite/records/user.h"
#include "suite/startup_load.h"
#include "suite/store.h"
#include "settings/engine/engine_globals.h"
#include "settings/window/language.h"
#include "settings/window/reglage.h"
#include "settings/window/winmain.h"
#include "tests/settings/window/window_test_support.h"
#include "tests/support/installation.h"
#include "tests/support/scripted_boxes.h"

using plat::text::CopyField;
using plat::text::FromQString;
using testing_support::TempInstallation;

namespace {

// A zeroed record appended to its table with its id and label (fields set by name: the
// records are packed).
#define Ajoute(table, nombre, champId, id, champLibelle, texte) \
  do {                                                          \
    auto& r_ = Nouveau(table, nombre);                          \
    r_.champId = id;                                            \
    CopyField(r_.champLibelle, texte);                          \
  } while (false)

std::string Blancs(std::size_t n) {
  return std::string(n, ' ');
}

// One line per item, depth first: indentation, text, then the row's three last columns and
// the image, e.g. "  L2|CAMERA|7|SETUP|62".
std::vector<std::string> Plan(const TArbreReglage& a) {
  std::vector<std::string> plan;
  int i = 0;
  // The iterator walks parents before their children, the order in which the rows are written, so
  // i is also the node number given to Noeud. If the two orders ever parted, a label would be
  // printed beside another node's columns.
  for (QTreeWidgetItemIterator it(a.TreeViewRec); *it != nullptr; ++it, ++i) {
    int profondeur = 0;
    for (QTreeWidgetItem* p = (*it)->parent(); p != nullptr; p = p->parent()) ++profondeur;
    const TNoeudArbre n = a.Noeud(i);
    // The label comes from the tree item and the three columns from its row, so one printed line
    // checks that both halves agree.
    plan.push_back(Blancs(2 * static_cast<std::size_t>(profondeur)) + FromQString((*it)->text(0)) +
                   "|" + n.Propriete + "|" + n.Id + "|" + n.Objet + "|" +
                   std::to_string((*it)->data(0, kRoleImageArbre).toInt()));
  }
  return plan;
}

// Fixture with a tree built on plain widgets, without the main window. Its helpers append records
// to the global tables; the addresses and programs the tree asks to open end up in ouvertures and
// programmes.
class Arbre : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(InitialiseRepertoires());
    // The tables are globals that outlive a test. Only the counts are reset here: old records stay
    // in their slots, which is why the helpers clear a slot before filling it.
    TableUtilisateurs.NbUtilisateurs = TableEnregistreurs.NbEnregistreurs = TableCameras.NbCameras =
        TablePeripheriques.NbPeripheriques = TableTelecommandes.NbTelecommandes = 0;
    TableTransmetteurs.NbTransmetteurs = TableDestinataires.NbDestinataires =
        TableAlarmes.NbAlarmes = TablePlans.NbPlans = TableMonitorings.NbMonitorings = 0;
    TableCaisses.NbCaisses = TableAcces.NbAcces = TableMesures.NbMesures =
        Dossiers.NbCommandesShell = 0;
    for (auto& c : Dossiers.CommandesShell) c = TCommandeShell{};
    Dossiers.TriTablesArbre = false;
    // Each label names its own number, counted from 1, so an expected "L36" is entry 35 of
    // Libelles and a wrong label shows up by its number.
    for (int i = 0; i < kNbLibelles; ++i) Libelles[i] = plat::text::Format("L%d", i + 1);
    ouvertures.clear();
    programmes.clear();
    // The tree reaches this launcher through the member at each launch, so a test can assign
    // another one after the tree is built, as the link test does with one that throws.
    lance = [this](const std::vector<std::string>& argv) {
      programmes.push_back(argv);
      return true;
    };
    arbre = new TArbreReglage(
        &tree, &lignes, nullptr,
        {.OuvreAdresse =
             [this](const std::string& a) {
               ouvertures.push_back(a);
               return true;
             },
         .LanceProgramme = [this](const std::vector<std::string>& argv) { return lance(argv); }});
  }
  // Runs before the fixture's members are destroyed, so the tree goes while the two widgets it
  // points to still exist. If SetUp stopped early the pointer is still null, and deleting null
  // does nothing.
  void TearDown() override { delete arbre; }

  // Appends a camera. The ptz flag decides whether its node also gets the TRACKING, RONDE and
  // PLANNING_PTZ children and the four presets. Port 80 is the one the web page test expects to be
  // left out of the address.
  static void Camera(std::uint32_t id, const char* libelle, bool ptz) {
    TParamCamera& c = TableCameras.ParamCameras[TableCameras.NbCameras++];
    std::memset(&c, 0, sizeof c);
    c.IdCamera = id;
    CopyField(c.Libelle, libelle);
    c.Ptz = ptz ? 1 : 0;
    c.PortHttp = 80;
  }
  // Takes the slot at the current count and then raises the count through the reference: with a
  // count of 1 it returns slot 1 and leaves 2. The slot is cleared because an earlier test may
  // have used it.
  template <typename T>
  static T& Nouveau(T* table, std::int32_t& nombre) {
    T& r = table[nombre++];
    std::memset(&r, 0, sizeof r);
    return r;
  }

  // Every family with records, one of each kind of node.
  void ConfigurationComplete() {
    Ajoute(TableUtilisateurs.ParamUtilisateurs, TableUtilisateurs.NbUtilisateurs, IdUtilisateur, 3,
           Login, "admin");
    // Changes the node's image: admin is drawn with 4, paul, who lacks the flag, with 30.
    TableUtilisateurs.ParamUtilisateurs[0].Administrer = 1;
    Ajoute(TableUtilisateurs.ParamUtilisateurs, TableUtilisateurs.NbUtilisateurs, IdUtilisateur, 4,
           Login, "paul");
    TParamEnregistreur& e =
        TableEnregistreurs.ParamEnregistreurs[TableEnregistreurs.NbEnregistreurs++];
    std::memset(&e, 0, sizeof e);
    e.IdEnregistreur = 1;
    CopyField(e.Libelle, "Serveur");
    e.NbVoies = 4;
    e.Voies[2] = 7;
    // The middle command is empty and gets no node, but the others keep their slot numbers: the
    // tree shows SHELL01 and SHELL03, not SHELL02.
    Dossiers.NbCommandesShell = 3;
    Dossiers.CommandesShell[0] = {"Outil", "/opt/outil"};
    Dossiers.CommandesShell[1] = {"Vide", ""};
    Dossiers.CommandesShell[2] = {"Script", "/usr/bin/script -x"};
    Camera(7, "Porte", false);
    Camera(9, "Quai", true);
    Ajoute(TablePeripheriques.ParamPeripheriques, TablePeripheriques.NbPeripheriques,
           IdPeripherique, 5, Libelle, "Boitier");
    Ajoute(TableTelecommandes.ParamTelecommandes, TableTelecommandes.NbTelecommandes,
           IdTelecommande, 6, Libelle, "Sorties");
    // Only the count is set: the transmitter's node shows label L18 and id 1, and no field of the
    // record is filled in for it.
    TableTransmetteurs.NbTransmetteurs = 1;
    Ajoute(TableDestinataires.ParamDestinataires, TableDestinataires.NbDestinataires,
           IdDestinataire, 8, Libelle, "Poste");
    Ajoute(TableAlarmes.ParamAlarmes, TableAlarmes.NbAlarmes, IdAlarme, 10, Libelle, "Intrusion");
    // A label of "0" counts as no label, and the plan appears as "****".
    Ajoute(TablePlans.ParamPlans, TablePlans.NbPlans, IdPlan, 11, Libelle, "0");
    TParamMonitoring& m = TableMonitorings.ParamMonitorings[TableMonitorings.NbMonitorings++];
    std::memset(&m, 0, sizeof m);
    m.IdMonitoring = 1;
    m.NbEcrans = 3;
    // Three layouts that lead to three different images: 3 gives 48, 12 gives 69 and 20 gives 27.
    const std::int32_t dispositions[] = {3, 12, 20};
    for (int k = 0; k < 3; ++k) {
      CopyField(m.Ecrans[k].Libelle, plat::text::Format("Ecran%d", k));
      // The node's id joins the monitoring's id and this one with a tab, so the second screen is
      // found as "1\t21".
      m.Ecrans[k].IdEcran = static_cast<std::uint32_t>(20 + k);
      m.Ecrans[k].Disposition = dispositions[k];
    }
    Ajoute(TableCaisses.ParamCaisses, TableCaisses.NbCaisses, IdCaisse, 12, Libelle, "Caisse 1");
    Ajoute(TableAcces.ParamAcces, TableAcces.NbAcces, IdAcces, 13, Libelle, "Badge");
    Ajoute(TableMesures.ParamMesures, TableMesures.NbMesures, IdMesures, 14, Libelle, "Four");
  }

  int Index(const std::string& propriete, const std::string& id, const std::string& objet) {
    return arbre->ChercheNoeudPropriete(propriete, id, objet);
  }
  std::string TexteSelection() {
    QTreeWidgetItem* s = tree.currentItem();
    return s == nullptr ? std::string("<none>") : FromQString(s->text(0));
  }

  TempInstallation inst;
  QTreeWidget tree;
  QListWidget lignes;
  TArbreReglage* arbre = nullptr;
  std::vector<std::string> ouvertures;
  std::vector<std::vector<std::string>> programmes;
  // The tree's program launcher: takes note of each argument vector.
  std::function<bool(const std::vector<std::string>&)> lance;
};

TEST(LignesArbre, FixedColumnsWrittenAndReadBack) {
  const std::string ligne = FormateLigneArbre("Quai", "CAMERA", "9", "SETUP");
  // The label takes 100 characters and the other three columns 20 each, 160 in all: "Quai" is
  // padded with 96 blanks, "CAMERA" with 14, "9" with 19 and "SETUP" with 15.
  EXPECT_EQ(ligne,
            "Quai" + Blancs(96) + "CAMERA" + Blancs(14) + "9" + Blancs(19) + "SETUP" + Blancs(15));
  EXPECT_EQ(FormateLigneArbre("0", "PLAN", "", "ROOT").substr(0, 5), "**** ");
  // A long label is cut so the columns stay in place.
  const std::string longue = FormateLigneArbre(std::string(130, 'x'), "ACCES", "4", "SETUP");
  // The label of 130 characters is cut to 100, so the row keeps its 160 and the next column still
  // starts at 100.
  ASSERT_EQ(longue.size(), 160u);
  EXPECT_EQ(LitColonneTreeView(longue, kColonnePropriete), "ACCES");
  EXPECT_EQ(LitColonneTreeView(longue, kColonneLibelle), std::string(100, 'x'));

  // The blanks around "Hall" are lost when the column is read back, while the tab inside the id
  // survives.
  const std::string ecran = FormateLigneArbre("  Hall ", "MONITORING", "1\t22", "ECRAN");
  struct Cas {
    std::string ligne;
    int n;
    std::string attendu;
  };
  // Columns start at 0, 100, 120 and 140. A row cut at 125 still holds the "9" at 120, and one cut
  // at 140 ends just before its last column, which reads as empty. A plain row has column 0 only,
  // and a column number outside 0 to 3 gives an empty text.
  const Cas cas[] = {
      {ecran, 0, "Hall"},
      {ecran, 1, "MONITORING"},
      {ecran, 2, "1\t22"},
      {ecran, 3, "ECRAN"},
      {ecran, 4, ""},
      {ecran, -1, ""},
      {"Racine", 0, "Racine"},
      {"Racine", 1, ""},
      {"Racine", 3, ""},
      {ligne.substr(0, 125), 2, "9"},
      {ligne.substr(0, 140), 3, ""},
  };
  for (const Cas& c : cas) EXPECT_EQ(LitColonneTreeView(c.ligne, c.n), c.attendu) << c.n;
}

TEST(LignesArbre, CommandLineSplitIntoWordsWithoutShell) {
  struct Cas {
    std::string ligne;
    std::vector<std::string> mots;
  };
  // Blanks and tabs separate words, and runs of them count as one. Double quotes hold a word
  // together and are dropped, so a bare pair gives an empty word that still takes its place among
  // the arguments. Single quotes have no such role and stay in the words.
  const Cas cas[] = {
      {"", {}},
      {"   ", {}},
      {"/opt/outil", {"/opt/outil"}},
      {"  prog  -a\tb ", {"prog", "-a", "b"}},
      {"\"/opt/mon outil/run\" --x \"a b\"", {"/opt/mon outil/run", "--x", "a b"}},
      {"prog \"\" fin", {"prog", "", "fin"}},
      // Shell characters are plain text.
      {"prog $HOME; rm -rf / | cat > f",
       {"prog", "$HOME;", "rm", "-rf", "/", "|", "cat", ">", "f"}},
      {"prog 'a b'", {"prog", "'a", "b'"}},
  };
  for (const Cas& c : cas) EXPECT_EQ(DecoupeLigneCommande(c.ligne), c.mots) << c.ligne;
}

TEST_F(Arbre, EmptyTablesBuildEveryFolderOnly) {
  // An argument of 0 asks for no selection, not for the root: no item is current after the build.
  arbre->ConstruitArbre(0);
  const std::vector<std::string> attendu = {
      "L36||||1",
      "  L85|UTILISATEUR|0|ROOT|28",
      "  L3|RECORDER|0|ROOT|1",
      "  L5||||18",
      "    L162|FERIE|0|SETUP|12",
      "    L277|LIENS|0|NAVIGATEUR|36",
      "  L17|CAMERA|0|ROOT|2",
      "  L284|PERIPHERIQUE||ROOT|61",
      "  L213|TELECOMMANDE||ROOT|61",
      "  L56|ENVOIALARME|0|ROOT|35",
      "    L285|ENVOIALARME|0|DESTINATAIRES|56",
      "    L313|ENVOIALARME|0|ACTIONS|63",
      "  L283|PLAN|0|ROOT|60",
      "  L61|MONITORING|1|ROOT|26",
      "  L351|CAISSE||ROOT|61",
      "  L156|ACCES||ROOT|69",
      "  Points de mesures|MESURES||ROOT|69",
  };
  EXPECT_EQ(Plan(*arbre), attendu);
  EXPECT_EQ(lignes.count(), static_cast<int>(attendu.size()));
  EXPECT_EQ(FromQString(lignes.item(0)->text()), "L36");  // plain row
  EXPECT_TRUE(arbre->ArbreConstruit);
  EXPECT_TRUE(tree.topLevelItem(0)->isExpanded());
  // Counting the root as 0, node 6 is the cameras folder.
  EXPECT_FALSE(arbre->Element(6)->isExpanded());  // cameras folder without a camera
  EXPECT_EQ(tree.currentItem(), nullptr);
}

TEST_F(Arbre, EveryNodeKindInOrderWithItsRowAndImage) {
  ConfigurationComplete();
  arbre->ConstruitArbre(0);
  // The fixed camera has seven nodes and the movable one fourteen: its TRACKING, RONDE and
  // PLANNING_PTZ nodes and four presets are the difference. Presets count from 0 in the id and
  // from 1 in the label, so "9\t0" is shown as "L232 1".
  const std::vector<std::string> attendu = {
      "L36||||1",
      "  L85|UTILISATEUR|0|ROOT|28",
      "    admin|UTILISATEUR|3|SETUP|4",
      "    paul|UTILISATEUR|4|SETUP|30",
      "  L3|RECORDER|0|ROOT|1",
      "    Serveur|RECORDER|1|SETUP|1",
      "    L54|RECORDER|1|STOCKAGE|16",
      "    L25|RECORDER|1|VOIES|42",
      "  L5||||18",
      "    L162|FERIE|0|SETUP|12",
      "    L277|LIENS|0|NAVIGATEUR|36",
      "    Outil|LIENS|0|SHELL01|37",
      "    Script|LIENS|0|SHELL03|37",
      "  L17|CAMERA|0|ROOT|2",
      "    Porte|CAMERA|7|CAMERA|20",
      "      L2|CAMERA|7|SETUP|62",
      "      L4|CAMERA|7|SENSOR|21",
      "      L281|CAMERA|7|CIRCULATION|39",
      "      L279|CAMERA|7|OBJET|40",
      "      L200|CAMERA|7|PLANNING|9",
      "      L131|CAMERA|7|RACCOURCI|28",
      "    Quai|CAMERA|9|CAMERA|64",
      "      L2|CAMERA|9|SETUP|62",
      "      L4|CAMERA|9|SENSOR|21",
      "      L281|CAMERA|9|CIRCULATION|39",
      "      L279|CAMERA|9|OBJET|40",
      "      L280|CAMERA|9|TRACKING|41",
      "      L200|CAMERA|9|PLANNING|9",
      "      L100|CAMERA|9|RONDE|8",
      "        L232 1|CAMERA|9\t0|PRESET|25",
      "        L232 2|CAMERA|9\t1|PRESET|25",
      "        L232 3|CAMERA|9\t2|PRESET|25",
      "        L232 4|CAMERA|9\t3|PRESET|25",
      "      L188|CAMERA|9|PLANNING_PTZ|12",
      "      L131|CAMERA|9|RACCOURCI|28",
      "  L284|PERIPHERIQUE||ROOT|61",
      "    Boitier|PERIPHERIQUE|5|SETUP|43",
      "  L213|TELECOMMANDE||ROOT|61",
      "    Sorties|TELECOMMANDE|6|SETUP|43",
      "  L56|ENVOIALARME|0|ROOT|35",
      "    L18|ENVOIALARME|1|TRANSMETTEUR|57",
      "    L285|ENVOIALARME|0|DESTINATAIRES|56",
      "      Poste|ENVOIALARME|8|DESTINATAIRE|6",
      "    L313|ENVOIALARME|0|ACTIONS|63",
      "      Intrusion|ENVOIALARME|10|ACTION|58",
      "  L283|PLAN|0|ROOT|60",
      "    ****|PLAN|11|SETUP|59",
      "  L61|MONITORING|1|ROOT|26",
      "    Ecran0|MONITORING|1\t20|ECRAN|48",
      "    Ecran1|MONITORING|1\t21|ECRAN|69",
      "    Ecran2|MONITORING|1\t22|ECRAN|27",
      "  L351|CAISSE||ROOT|61",
      "    Caisse 1|CAISSE|12|SETUP|43",
      "  L156|ACCES||ROOT|69",
      "    Badge|ACCES|13|SETUP|6",
      "  Points de mesures|MESURES||ROOT|69",
      "    Four|MESURES|14|SETUP|38",
  };
  EXPECT_EQ(Plan(*arbre), attendu);
  ASSERT_EQ(lignes.count(), static_cast<int>(attendu.size()));
  EXPECT_EQ(arbre->NbElements(), static_cast<int>(attendu.size()));
  // The row is the whole fixed-width text, label included.
  EXPECT_EQ(arbre->Ligne(14), "Porte" + Blancs(95) + "CAMERA" + Blancs(14) + "7" + Blancs(19) +
                                  "CAMERA" + Blancs(14));
  // Root and cameras folder expanded, everything else collapsed.
  for (int i = 0; i < arbre->NbElements(); ++i) {
    // Node 13 is the cameras folder, open here because it holds cameras; with empty tables it
    // stays closed.
    EXPECT_EQ(arbre->Element(i)->isExpanded(), i == 0 || i == 13) << i;
  }
}

TEST_F(Arbre, SortedOrderWhenTablesAreSortedForTheTreeTablesUntouched) {
  Camera(1, "quai", false);
  Camera(2, "Atelier", false);
  Camera(3, "porte", false);
  Ajoute(TableUtilisateurs.ParamUtilisateurs, TableUtilisateurs.NbUtilisateurs, IdUtilisateur, 1,
         Login, "zoe");
  Ajoute(TableUtilisateurs.ParamUtilisateurs, TableUtilisateurs.NbUtilisateurs, IdUtilisateur, 2,
         Login, "Ana");
  TParamMonitoring& m = TableMonitorings.ParamMonitorings[TableMonitorings.NbMonitorings++];
  std::memset(&m, 0, sizeof m);
  m.IdMonitoring = 1;
  m.NbEcrans = 2;
  CopyField(m.Ecrans[0].Libelle, "Sud");
  m.Ecrans[0].IdEcran = 5;
  CopyField(m.Ecrans[1].Libelle, "Nord");
  m.Ecrans[1].IdEcran = 6;
  // Collects the labels of one kind of node in the order they stand in the tree, so the checks do
  // not depend on the nodes in between.
  auto ordre = [this](const std::string& propriete, const std::string& objet) {
    std::vector<std::string> r;
    for (int i = 0; i < arbre->NbElements(); ++i) {
      const TNoeudArbre n = arbre->Noeud(i);
      if (n.Propriete == propriete && n.Objet == objet) r.push_back(n.Libelle);
    }
    return r;
  };

  arbre->ConstruitArbre(0);
  EXPECT_EQ(ordre("CAMERA", "CAMERA"), (std::vector<std::string>{"quai", "Atelier", "porte"}));
  EXPECT_EQ(ordre("UTILISATEUR", "SETUP"), (std::vector<std::string>{"zoe", "Ana"}));

  // The flag is read during a build, so the same tables are built a second time to see its effect.
  Dossiers.TriTablesArbre = true;
  arbre->ConstruitArbre(0);
  EXPECT_EQ(ordre("CAMERA", "CAMERA"), (std::vector<std::string>{"Atelier", "porte", "quai"}));
  EXPECT_EQ(ordre("UTILISATEUR", "SETUP"), (std::vector<std::string>{"Ana", "zoe"}));
  EXPECT_EQ(ordre("MONITORING", "ECRAN"), (std::vector<std::string>{"Nord", "Sud"}));
  // The camera's children follow it; the records themselves did not move.
  EXPECT_EQ(arbre->Noeud(arbre->ChercheNoeud("CAMERA", 2, "CAMERA") + 1).Objet, "SETUP");
  // The node right after camera 2 still carries id 2, so sorting moved the whole branch and not
  // just the camera's own line.
  EXPECT_EQ(arbre->Noeud(arbre->ChercheNoeud("CAMERA", 2, "CAMERA") + 1).IdEntier, 2);
  // Sorting must leave the tables in their order: slot 0 still holds the camera and the user that
  // were added first.
  EXPECT_STREQ(TableCameras.ParamCameras[0].Libelle, "quai");
  EXPECT_STREQ(TableUtilisateurs.ParamUtilisateurs[0].Login, "zoe");
  EXPECT_STREQ(m.Ecrans[0].Libelle, "Sud");
}

TEST_F(Arbre, FindByKindAndIdAfterRebuild) {
  ConfigurationComplete();
  arbre->ConstruitArbre(0);
  EXPECT_EQ(arbre->ChercheNoeud("CAMERA", 9, "SENSOR"), 23);
  EXPECT_EQ(arbre->ChercheNoeud("CAMERA", 9, "RONDE"), 28);
  // Ids holding two numbers read as 0: screens and tours are found as text only.
  EXPECT_EQ(arbre->ChercheNoeud("MONITORING", 1, "ECRAN"), -1);
  // All three screens read as 0, and the first in tree order is the one returned.
  EXPECT_EQ(arbre->ChercheNoeud("MONITORING", 0, "ECRAN"), 48);
  EXPECT_EQ(Index("MONITORING", "1\t21", "ECRAN"), 49);
  EXPECT_EQ(Index("CAMERA", "9\t2", "PRESET"), 31);
  // An empty Objet means a family folder; empty Id columns read as 0.
  EXPECT_EQ(arbre->ChercheNoeud("CAISSE", 0, ""), 51);
  // Id 12 belongs to the till's SETUP row; with an empty Objet only the folder is considered, and
  // its id reads as 0.
  EXPECT_EQ(arbre->ChercheNoeud("CAISSE", 12, ""), -1);
  EXPECT_EQ(Index("CAISSE", "", ""), 51);
  // Exact comparisons, case included.
  EXPECT_EQ(arbre->ChercheNoeud("camera", 9, "SENSOR"), -1);
  EXPECT_EQ(arbre->ChercheNoeud("CAMERA", 99, "SENSOR"), -1);

  // A camera added in front of "Quai" shifts its nodes; the rebuild finds it again.
  Camera(8, "Entree", false);
  // Two swaps turn Porte, Quai, Entree into Entree, Porte, Quai. The seven nodes of the new camera
  // then stand before Quai's, which moves its SENSOR node from 23 to 30.
  std::swap(TableCameras.ParamCameras[1], TableCameras.ParamCameras[2]);
  std::swap(TableCameras.ParamCameras[0], TableCameras.ParamCameras[1]);
  arbre->ReconstruitArbre("CAMERA", 9, "SENSOR");
  EXPECT_EQ(arbre->IndexSelection(), 30);
  EXPECT_EQ(arbre->Noeud(30).IdEntier, 9);
  EXPECT_EQ(arbre->Noeud(30).Objet, "SENSOR");
  arbre->ReconstruitArbrePropriete("MONITORING", "1\t22", "ECRAN");
  EXPECT_EQ(TexteSelection(), "Ecran2");
  EXPECT_TRUE(arbre->Element(arbre->IndexSelection())->parent()->isExpanded());
  // Nothing found: the root.
  arbre->ReconstruitArbre("CAMERA", 99, "SETUP");
  // A search that fails selects the root, unlike a build given 0, which selects nothing.
  EXPECT_EQ(arbre->IndexSelection(), 0);
}

TEST_F(Arbre, SelectionMakesTheNodeVisibleOrFallsBackToTheRoot) {
  ConfigurationComplete();
  arbre->ConstruitArbre(0);
  const int preset = Index("CAMERA", "9\t3", "PRESET");
  QTreeWidgetItem* item = arbre->Element(preset);
  // Makes sure the branch starts closed, so the expansion checked below is the work of the
  // selection.
  ASSERT_FALSE(item->parent()->isExpanded());
  int changements = 0;
  QObject::connect(&tree, &QTreeWidget::currentItemChanged, [&] { ++changements; });
  arbre->SelectionneNoeud(preset);
  EXPECT_EQ(tree.currentItem(), item);
  EXPECT_TRUE(item->isSelected());
  EXPECT_TRUE(item->parent()->isExpanded());
  EXPECT_TRUE(item->parent()->parent()->isExpanded());
  // Opening two ancestors and selecting the item count as one change, so whatever listens to the
  // signal runs once.
  EXPECT_EQ(changements, 1);
  // A negative number, the first number past the last node and one far beyond. The preset is
  // selected again each time, so that finding the root current proves the fallback took place.
  for (int n : {-1, arbre->NbElements(), 100000}) {
    arbre->SelectionneNoeud(preset);
    arbre->SelectionneNoeud(n);
    EXPECT_EQ(arbre->IndexSelection(), 0) << n;
  }
  // Selecting through the build's own argument.
  arbre->ConstruitArbre(5);
  EXPECT_EQ(TexteSelection(), "Serveur");
  EXPECT_TRUE(arbre->ArbreConstruit);
}

TEST_F(Arbre, ClickedRowReselectedDuringTheBuildOnlyWhileItMatches) {
  ConfigurationComplete();
  arbre->ConstruitArbre(0);
  const int sensor = arbre->ChercheNoeud("CAMERA", 7, "SENSOR");
  // Stands in for a mouse press, which records the text of the pressed row.
  arbre->LigneNoeudClique = arbre->Ligne(sensor);
  std::vector<bool> pendantConstruction;
  QObject::connect(&tree, &QTreeWidget::currentItemChanged,
                   [&] { pendantConstruction.push_back(arbre->ArbreConstruit); });
  arbre->ConstruitArbre(0);
  EXPECT_EQ(arbre->IndexSelection(), sensor);
  // One change was signalled, while ArbreConstruit was still false. A listener can thus tell a
  // selection made by the build from one made by the user.
  EXPECT_EQ(pendantConstruction, std::vector<bool>{false});
  EXPECT_TRUE(arbre->LigneNoeudClique.empty());

  // The camera's label changed: its old row no longer matches.
  const int camera = arbre->ChercheNoeud("CAMERA", 7, "CAMERA");
  arbre->LigneNoeudClique = arbre->Ligne(camera);
  // The label is part of the row's text, so the recorded row equals none of the new ones although
  // the camera and its id are still there.
  CopyField(TableCameras.ParamCameras[0].Libelle, "Portail");
  pendantConstruction.clear();
  arbre->ConstruitArbre(0);
  EXPECT_EQ(tree.currentItem(), nullptr);
  // The build empties the recorded row only when it finds a match; here it is kept.
  EXPECT_FALSE(arbre->LigneNoeudClique.empty());
}

TEST_F(Arbre, TimerRebuildsAndReselectsTheCurrentRowsNode) {
  ConfigurationComplete();
  arbre->ConstruitArbre(0);
  EXPECT_EQ(arbre->TimerArbre->interval(), 50);
  EXPECT_FALSE(arbre->TimerArbre->isActive());

  // A saved label: the node is found again by its columns, not by its row.
  lignes.setCurrentRow(arbre->ChercheNoeud("CAMERA", 9, "CAMERA"));
  CopyField(TableCameras.ParamCameras[1].Libelle, "Aquai");
  // The renamed camera moves to slot 0, so its node is the first below the cameras folder: 14
  // instead of 21.
  std::swap(TableCameras.ParamCameras[0], TableCameras.ParamCameras[1]);
  arbre->TimerArbre->start();
  // Called directly instead of waiting for the interval to pass; the handler is what stops the
  // timer.
  arbre->TimerArbreTimer();
  EXPECT_FALSE(arbre->TimerArbre->isActive());
  EXPECT_EQ(TexteSelection(), "Aquai");
  EXPECT_EQ(arbre->IndexSelection(), 14);
  EXPECT_EQ(lignes.currentRow(), -1);  // a build clears the current row

  // A screen (two-number Id) is found as text.
  lignes.setCurrentRow(Index("MONITORING", "1\t21", "ECRAN"));
  arbre->TimerArbreTimer();
  EXPECT_EQ(TexteSelection(), "Ecran1");

  // Plain rows (root, tools folder) and no current row: rebuilt, nothing selected.
  for (int ligne : {0, 8, -1}) {
    // Clears the selection left by the previous step, so a null current item afterwards shows that
    // the timer selected nothing.
    arbre->ConstruitArbre(0);
    lignes.setCurrentRow(ligne);
    arbre->TimerArbre->start();
    arbre->TimerArbreTimer();
    EXPECT_EQ(tree.currentItem(), nullptr) << ligne;
    EXPECT_FALSE(arbre->TimerArbre->isActive());
    EXPECT_EQ(arbre->NbElements(), 57);
  }
}

TEST_F(Arbre, LinkNodesOpenTheBrowserAndRunOnlyTheClickedCommand) {
  ConfigurationComplete();
  Dossiers.CommandesShell[2].Commande = "\"/opt/mon outil/run\" -x $HOME;rm -rf /";
  arbre->ConstruitArbre(0);
  // False tells the caller that the click was not on a link. That holds for a null item, for a
  // node of another kind and for an item that is not in the tree.
  EXPECT_FALSE(arbre->OuvreLien(nullptr));
  EXPECT_FALSE(arbre->OuvreLien(arbre->Element(arbre->ChercheNoeud("FERIE", 0, "SETUP"))));
  QTreeWidgetItem etranger;
  EXPECT_FALSE(arbre->OuvreLien(&etranger));
  EXPECT_FALSE(arbre->OuvrePageCamera(arbre->Element(0)));
  EXPECT_TRUE(ouvertures.empty());

  EXPECT_TRUE(arbre->OuvreLien(arbre->Element(arbre->ChercheNoeud("LIENS", 0, "NAVIGATEUR"))));
  EXPECT_EQ(ouvertures, std::vector<std::string>{"about:blank"});
  EXPECT_TRUE(programmes.empty());

  EXPECT_TRUE(arbre->OuvreLien(arbre->Element(arbre->ChercheNoeud("LIENS", 0, "SHELL03"))));
  ASSERT_EQ(programmes.size(), 1u);
  // The quoted path is one word without its quotes, and "$HOME;rm" stays whole because only blanks
  // and tabs separate words.
  EXPECT_EQ(programmes[0],
            (std::vector<std::string>{"/opt/mon outil/run", "-x", "$HOME;rm", "-rf", "/"}));
  EXPECT_TRUE(arbre->OuvreLien(arbre->Element(arbre->ChercheNoeud("LIENS", 0, "SHELL01"))));
  ASSERT_EQ(programmes.size(), 2u);
  EXPECT_EQ(programmes[1], std::vector<std::string>{"/opt/outil"});
  EXPECT_EQ(ouvertures.size(), 1u);

  // A command removed from the INI table since the build runs nothing; a launcher that throws
  // is reported and the click still counts as handled.
  Dossiers.NbCommandesShell = 1;
  EXPECT_TRUE(arbre->OuvreLien(arbre->Element(arbre->ChercheNoeud("LIENS", 0, "SHELL03"))));
  EXPECT_EQ(programmes.size(), 2u);
  lance = [](const std::vector<std::string>&) -> bool {
    throw std::runtime_error("lancement impossible");
  };
  EXPECT_TRUE(arbre->OuvreLien(arbre->Element(arbre->ChercheNoeud("LIENS", 0, "SHELL01"))));
  // The exception does not reach the caller; its message is found in the journal.
  EXPECT_TRUE(window_tests::JournalDansLOrdre({"lancement impossible"}));
}

TEST_F(Arbre, CameraWebPageOpensItsAddress) {
  ConfigurationComplete();
  CopyField(TableCameras.ParamCameras[0].AdresseIp, "10.0.0.5");
  CopyField(TableCameras.ParamCameras[1].AdresseIp, "cam.local");
  TableCameras.ParamCameras[1].PortHttp = 8080;
  arbre->ConstruitArbre(0);
  // Looks the node up at each call, and still finds it after the tables change because no rebuild
  // takes place in between.
  auto raccourci = [this](std::int32_t id) {
    return arbre->Element(arbre->ChercheNoeud("CAMERA", id, "RACCOURCI"));
  };
  EXPECT_TRUE(arbre->OuvrePageCamera(raccourci(7)));
  EXPECT_TRUE(arbre->OuvrePageCamera(raccourci(9)));
  // Port 80 is left out of the address, while 8080 is written after the host.
  EXPECT_EQ(ouvertures, (std::vector<std::string>{"http://10.0.0.5", "http://cam.local:8080"}));
  EXPECT_FALSE(arbre->OuvrePageCamera(arbre->Element(arbre->ChercheNoeud("CAMERA", 7, "SETUP"))));
  // Link nodes and camera shortcuts are handled by separate methods, and each returns false for
  // the other's nodes.
  EXPECT_FALSE(arbre->OuvreLien(raccourci(7)));
  // No address, or the camera gone since the build: handled, nothing opened.
  TableCameras.ParamCameras[0].AdresseIp[0] = '\0';
  EXPECT_TRUE(arbre->OuvrePageCamera(raccourci(7)));
  TableCameras.NbCameras = 0;
  // True means that the click was dealt with, not that a page was opened: the count of addresses
  // below stays at 2.
  EXPECT_TRUE(arbre->OuvrePageCamera(raccourci(9)));
  EXPECT_EQ(ouvertures.size(), 2u);
  EXPECT_TRUE(programmes.empty());
}

// The main window builds its tree through the tree module once the administrator is in.
TEST(ArbreFenetre, MainWindowBuildsItsTreeWithTheLanguageLabels) {
  TempInstallation inst;
  testing_support::ScriptedBoxes boxes;
  inst.WriteFile("langue/multilingue.xml", window_tests::FixtureLangue());
  EtatProgramme.DelaisZorovidi = TDelaisZorovidi{0, 0, 0, 10};
  // The folders come before the parameters, and both before the window, which builds its tree from
  // them when it is shown.
  ASSERT_TRUE(InitialiseRepertoires());
  ASSERT_TRUE(InitialiseParametres());
  EtatProgramme.ArgumentsLigneCommande.clear();
  QPointer<TFormReglage> f = plat::NewForm<TFenetreReglage>(nullptr, window_tests::ModulesEssai());
  f->Show();
  TArbreReglage* a = ArbreReglage(f);
  ASSERT_NE(a, nullptr);
  // Asking again returns the same object: the window keeps one tree and does not make a new one
  // for each call.
  EXPECT_EQ(ArbreReglage(f), a);
  EXPECT_EQ(a->TreeViewRec, f->TreeViewRec);
  EXPECT_EQ(a->ListBoxTreeData, f->ListBoxTreeData);
  EXPECT_EQ(f->TreeViewRec->objectName(), "TreeViewRec");
  EXPECT_TRUE(a->ArbreConstruit);
  const int cameras = a->ChercheNoeud("CAMERA", 0, "ROOT");
  ASSERT_GE(cameras, 0);
  EXPECT_EQ(FromQString(a->Element(cameras)->text(0)), "Cam\xE9ras");
  // The pairing of one row for each item holds in the real window too.
  EXPECT_EQ(f->ListBoxTreeData->count(), a->NbElements());
  // The window passes the node number on to its tree, which selects that node at the end of the
  // build.
  f->ConstruitArbre(cameras);
  EXPECT_EQ(a->IndexSelection(), cameras);
  plat::DestroyForm(f);
}

}  // namespace
