// The built kp9_logviewer, started as the viewer starts it, on a virtual X screen of its own:
// closing its window, by its "Fermer" button or by the close box, ends the process.
#include <gtest/gtest.h>

#include <QProcess>
#include <functional>

#include "lv_fixture.h"
#include "platform/ini/inifile.h"
#include "tests/support/source_tree.h"
#include "tests/support/x11_session.h"

namespace {

// "Fermer" (the last button, at the bottom right) and the close box each end the process.
TEST(LogViewerProgram, ClosingTheWindowEndsTheProcess) {
#ifndef KP_HAVE_X11
  GTEST_SKIP() << "built without the X client library";
#else
  testing_support::XSession x;
  if (!x.Ok()) GTEST_SKIP() << x.Why();
  using Fenetre = testing_support::XSession::Window;
  const std::vector<std::pair<const char*, std::function<void(const Fenetre&)> > > manieres = {
      {"Fermer",
       [&](const Fenetre& w) {
         x.Click(w, QPoint(w.geometry.width() - 12 - 40, w.geometry.height() - 22));
       }},
      {"close box", [&](const Fenetre& w) { x.CloseBox(w); }},
  };
  for (const auto& [nom, ferme] : manieres) {
    testing_support::TempInstallation inst(lvtest::Options());
    inst.WriteFile(
        "langue/kp9_logviewer.xml",
        testing_support::ReadAll(testing_support::SourcePath(LV_FIXTURES "/kp9_logviewer.xml")));
    inst.WriteFile("DONNEES/historique.txt", lvtest::HistoriqueType());
    QProcess programme;
    programme.setProcessEnvironment(x.ProgramEnvironment());
    programme.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    programme.start(QString::fromStdString(testing_support::BuildPath(LV_PROGRAMME)), {});
    ASSERT_TRUE(programme.waitForStarted(30000)) << nom;
    // The search window (at least 960 pixels wide).
    const auto fenetre = x.WaitFor([](const Fenetre& w) { return w.geometry.width() >= 960; });
    ASSERT_TRUE(fenetre.has_value()) << nom << ": the window never appeared";

    ferme(*fenetre);
    const bool fini = programme.waitForFinished(30000);
    if (!fini) {
      programme.kill();
      programme.waitForFinished(10000);
    }
    ASSERT_TRUE(fini) << nom << ": the process still runs once its window is closed";
    EXPECT_EQ(programme.exitStatus(), QProcess::NormalExit) << nom;
    EXPECT_EQ(programme.exitCode(), 0) << nom;
    // It went through the window's close: the settings are written.
    const plat::IniFile ini(inst.Path("kp9_logviewer.INI"));
    EXPECT_EQ(ini.ReadString("Interface", "Language", ""), "Francais") << nom;
    EXPECT_EQ(ini.ReadInteger("Resize", "Width", 0), fenetre->geometry.width()) << nom;
  }
#endif
}

// A language file nested 200,000 deep between its entries: the window still opens at once,
// with the file's texts (its title from label 0).
TEST(LogViewerProgram, DeeplyNestedLanguageFileStillOpensTheWindow) {
#ifndef KP_HAVE_X11
  GTEST_SKIP() << "built without the X client library";
#else
  testing_support::XSession x;
  if (!x.Ok()) GTEST_SKIP() << x.Why();
  using Fenetre = testing_support::XSession::Window;
  testing_support::TempInstallation inst(lvtest::Options());
  constexpr int kProfondeur = 200000;
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<langues>";
  xml += "<libelle><id>-2147483648</id><fr>Perdu</fr></libelle>";
  for (int i = 0; i < kProfondeur; ++i) xml += "<a>";
  for (int i = 0; i < kProfondeur; ++i) xml += "</a>";
  xml += "<libelle><id>1</id><fr>Titre lu</fr></libelle></langues>\n";
  inst.WriteFile("langue/kp9_logviewer.xml", xml);
  inst.WriteFile("DONNEES/historique.txt", lvtest::HistoriqueType());
  QProcess programme;
  QProcessEnvironment env = x.ProgramEnvironment();
  env.insert("KP9_BOX_LOG", QString::fromStdString(inst.Path("boites.log")));
  programme.setProcessEnvironment(env);
  programme.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  programme.start(QString::fromStdString(testing_support::BuildPath(LV_PROGRAMME)), {});
  ASSERT_TRUE(programme.waitForStarted(30000));
  // Generous: reading the file is linear, the sanitizer build on a busy machine slow.
  const auto fenetre =
      x.WaitFor([](const Fenetre& w) { return w.geometry.width() >= 960; }, 120000);
  EXPECT_TRUE(fenetre.has_value()) << "the window never appeared";
  if (fenetre) {
    EXPECT_EQ(fenetre->title, "Titre lu");
  }
  EXPECT_EQ(programme.state(), QProcess::Running);
  programme.kill();
  programme.waitForFinished(10000);
#endif
}

}  // namespace
