// The main window's tools in the running settings program, reached as the installer reaches
// them: the pane buttons, the help and about items of the help menu, the archive button, the
// multi-site export and the camera search that opens by itself without any camera.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/text/format.h"
#include "suite/records/recorder.h"
#include "tests/settings/engine/programme_fixture.h"

namespace {

using programme::Attend;
using programme::Programme;

constexpr std::int32_t kMjpeg = 1;

class OutilsFenetre : public Programme {
 protected:
  void Enregistreur(const char* adresse) {
    std::memset(TableEnregistreurs.ParamEnregistreurs, 0,
                sizeof TableEnregistreurs.ParamEnregistreurs);
    TableEnregistreurs.NbEnregistreurs = 1;
    TableEnregistreurs.ParamEnregistreurs[0].IdEnregistreur = 1;
    std::snprintf(TableEnregistreurs.ParamEnregistreurs[0].AdresseIp,
                  sizeof TableEnregistreurs.ParamEnregistreurs[0].AdresseIp, "%s", adresse);
    ASSERT_TRUE(SauveParametresEnregistreurs());
  }
  bool Visible(const char* controle) {
    return Commande(std::string("image ") + controle + " " + inst.Path("pilote/v.png"))
               .rfind("ok", 0) == 0;
  }
  bool BoiteVue(const std::string& texte) {
    return Attend([&] { return Journal("boites").find(texte) != std::string::npos; });
  }
};

TEST_F(OutilsFenetre, PanesHelpAboutArchiveAndMultiSiteListFromTheWindow) {
  // The document opener of this installation writes down what it is given.
  inst.WriteFile("bin/xdg-open", "#!/bin/sh\necho \"$1\" > '" + inst.Dir() + "ouvert'\n");
  ::chmod(inst.Path("bin/xdg-open").c_str(), 0755);
  Environnement = [this](QProcessEnvironment& env) {
    env.insert("PATH", QString::fromStdString(inst.Path("bin")) + ":" + env.value("PATH"));
  };
  Camera(1, "Entree", 0, kMjpeg, 80);
  Camera(2, "Parking", 0, kMjpeg, 80);
  Enregistreur("10.0.0.6");
  inst.WriteFile("DONNEES/multisites.ini",
                 "10.0.0.5:Quai\r\n10.0.0.6:Ancienne\r\nsans deux-points\r\n");
  std::filesystem::create_directories(inst.Path("DONNEES/PLANS"));
  Lance();

  // One pane at a time, following its button.
  EXPECT_TRUE(Visible("MemoMessages"));
  ASSERT_EQ(Commande("clic ButtonAlarmes"), "ok");
  EXPECT_TRUE(Attend([&] { return Visible("MemoAlarmes"); }));
  EXPECT_FALSE(Visible("MemoMessages"));
  EXPECT_FALSE(Visible("MemoJournal"));
  ASSERT_EQ(Commande("clic ButtonHistorique"), "ok");
  EXPECT_TRUE(Attend([&] { return Visible("MemoJournal"); }));
  EXPECT_FALSE(Visible("MemoAlarmes"));

  // The about box opens from the help menu and closes.
  ASSERT_EQ(Commande("clic MenuAideVersion"), "ok");
  EXPECT_TRUE(
      Attend([&] { return Commande("fenetres").find("TFormAProposDe|") != std::string::npos; }));
  const std::string textes = Commande("textes");
  EXPECT_NE(textes.find("TFormAProposDe|LabelInfoLogiciel|label|"), std::string::npos);
  ASSERT_EQ(Commande("ferme TFormAProposDe"), "ok");
  EXPECT_TRUE(
      Attend([&] { return Commande("fenetres").find("TFormAProposDe|") == std::string::npos; }));

  // Help without its document: the box names the missing French document, in the
  // installation's "Documents" folder. Once the document is there, the opener gets it.
  ASSERT_EQ(Commande("clic MenuAideF1"), "ok");
  EXPECT_TRUE(BoiteVue(inst.Dir() + "Documents/kp9_reglage.pdf"));
  inst.WriteFile("Documents/kp9_reglage.pdf", "%PDF-1.4\n");
  ASSERT_EQ(Commande("clic MenuAideF1"), "ok");
  EXPECT_TRUE(Attend([&] {
    return inst.ReadFile("ouvert") == inst.Dir() + "Documents/kp9_reglage.pdf\n";
  })) << Journal("boites");

  // The archive copies the data folder's files, not its sub-folder.
  ASSERT_EQ(Commande("clic BoutonArchiver"), "ok");
  EXPECT_TRUE(BoiteVue("R\xC3\xA9glages|"));
  EXPECT_EQ(inst.ReadFile("ARCHIVES/cameras_v1.dat"), Donnee("cameras_v1.dat"));
  EXPECT_FALSE(std::filesystem::exists(inst.Path("ARCHIVES/PLANS")));
  const int fichiers = static_cast<int>(
      std::distance(std::filesystem::directory_iterator(inst.Path("ARCHIVES")), {}));
  EXPECT_TRUE(BoiteVue(plat::text::Format("|%d fichiers archiv", fichiers)));

  // The multi-site list: the other recorder's line stays, this recorder's lines are its
  // cameras on disk; a second export gives the same list.
  const std::string attendu = "10.0.0.5:Quai\r\n10.0.0.6:Entree\r\n10.0.0.6:Parking\r\n";
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(Commande("clic Exportationmultisites1"), "ok");
    EXPECT_TRUE(Attend([&] {
      const std::string j = Journal("boites");
      std::size_t n = 0;
      for (std::size_t p = j.find("Exportation|"); p != std::string::npos;
           p = j.find("Exportation|", p + 1))
        ++n;
      return n == static_cast<std::size_t>(i + 1);
    }));
    EXPECT_EQ(Donnee("multisites.ini"), attendu);
  }
  EXPECT_FALSE(std::filesystem::exists(inst.Path("DONNEES/temp.ini")));
}

// Without any camera the camera search opens by itself shortly after the window.
TEST_F(OutilsFenetre, EmptyCameraTableOpensTheCameraSearch) {
  Lance();
  EXPECT_TRUE(Attend(
      [&] { return Commande("fenetres").find("TDRechercheCameras|") != std::string::npos; }));
}

TEST_F(OutilsFenetre, CameraTableWithACameraOpensNoSearch) {
  Camera(1, "Entree", 0, kMjpeg, 80);
  Lance();
  // The window's tools answer (a later command) well after the search would have opened.
  ASSERT_EQ(Commande("clic ButtonAlarmes"), "ok");
  EXPECT_TRUE(Attend([&] { return Visible("MemoAlarmes"); }));
  EXPECT_EQ(Commande("fenetres").find("TDRechercheCameras|"), std::string::npos);
}

}  // namespace
