// The built kp9_logviewer, started as the viewer starts it, on a virtual X screen of its own:
// closing its window, by its "Fermer" button or by the close box, ends the process; the
// preview of a search whose result holds a field of 10 MB shows its page with nothing past the
// margins. Where the test needs to know where a control stands or what a label shows, the test
// driver is preloaded into the program (tests/support/pilote).
//
// With KP_LOGVIEWER_GRAB_DIR set, the preview's screen is kept there (docs/logviewer).
#include <gtest/gtest.h>

#include <QFile>
#include <QLibraryInfo>
#include <QProcess>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>

#include "lv_fixture.h"
#include "platform/ini/inifile.h"
#include "tests/support/source_tree.h"
#include "tests/support/wait.h"
#include "tests/support/x11_session.h"

namespace {

// An installation with the sample language file and this history.
void Installe(testing_support::TempInstallation& inst, const std::string& historique) {
  inst.WriteFile(
      "langue/kp9_logviewer.xml",
      testing_support::ReadAll(testing_support::SourcePath(LV_FIXTURES "/kp9_logviewer.xml")));
  inst.WriteFile("DONNEES/historique.txt", historique);
}

// Starts the built program with that environment, as the viewer starts it.
void Demarre(QProcess& programme, const QProcessEnvironment& env) {
  programme.setProcessEnvironment(env);
  programme.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  programme.start(QString::fromStdString(testing_support::BuildPath(LV_PROGRAMME)), {});
}

#ifdef KP_HAVE_X11
// The answer of the program's test driver to a command (below).
std::string Commande(const std::string& dossier, int& numero, const std::string& texte);

// Starts the built program with the test driver preloaded, answering in the folder `pilote`.
void DemarrePilote(QProcess& programme, const testing_support::XSession& x,
                   const std::string& pilote) {
  std::filesystem::create_directories(pilote);
  QProcessEnvironment env = x.ProgramEnvironment();
  env.insert("LD_PRELOAD", QString::fromStdString(testing_support::BuildPath(LV_PILOTE)));
  env.insert("KP_PILOTE_DOSSIER", QString::fromStdString(pilote));
  env.insert("KP_PILOTE_PROGRAMME", "kp9_logviewer");
  const QString asan = env.value("ASAN_OPTIONS");
  env.insert("ASAN_OPTIONS",
             (asan.isEmpty() ? "" : asan + ":") + "detect_leaks=0:verify_asan_link_order=0");
  Demarre(programme, env);
}

// A click at the centre of a button the driver names, as the mouse gives it.
void Clique(testing_support::XSession& x, const testing_support::XSession::Window& fenetre,
            const std::string& pilote, int& numero, const std::string& nom) {
  int gauche = 0, haut = 0, l = 0, h = 0;
  const std::string r = Commande(pilote, numero, "place " + nom);
  ASSERT_EQ(std::sscanf(r.c_str(), "ok %d %d %d %d", &gauche, &haut, &l, &h), 4) << nom << r;
  // Where the window is now: a window manager may have moved it since it was first seen.
  testing_support::XSession::Window ici = fenetre;
  for (const auto& w : x.TopLevels())
    if (w.id == fenetre.id) ici = w;
  x.Click(ici, QPoint(gauche + l / 2, haut + h / 2) - ici.geometry.topLeft());
}

// Starts the program with its driver and, in its window, "Rechercher", then, once `lignes`
// lines are counted, "Aperçu"; the preview's window titled `titre` in `apercu`.
void OuvreApercu(testing_support::XSession& x, QProcess& programme, const std::string& pilote,
                 int& numero, int lignes, const std::string& titre,
                 std::optional<testing_support::XSession::Window>& apercu) {
  DemarrePilote(programme, x, pilote);
  ASSERT_TRUE(programme.waitForStarted(30000));
  const auto fenetre = x.WaitFor(
      [](const testing_support::XSession::Window& w) { return w.geometry.width() >= 960; },
      120000);
  ASSERT_TRUE(fenetre.has_value()) << "the window never appeared";
  const std::string attendu = " " + std::to_string(lignes) + " ";
  std::string compte;
  // Clicked again while nothing is counted: a click that came while the window was still being
  // placed reaches no button (a second search counts the same lines).
  auto dernierClic = std::chrono::steady_clock::time_point{};
  ASSERT_TRUE(testing_support::WaitUntil(
      [&] {
        if (std::chrono::steady_clock::now() - dernierClic > std::chrono::seconds(10)) {
          Clique(x, *fenetre, pilote, numero, "BtnRecherche");
          dernierClic = std::chrono::steady_clock::now();
        }
        compte = Commande(pilote, numero, "texte LabelNbOccurences");
        return compte.find(attendu) != std::string::npos;
      },
      std::chrono::milliseconds(120'000)))
      << compte;
  ASSERT_NO_FATAL_FAILURE(Clique(x, *fenetre, pilote, numero, "BtnApercu"));
  apercu = x.WaitForTitle(titre, 120000);
  ASSERT_TRUE(apercu.has_value()) << "no preview titled " << titre
                                  << Commande(pilote, numero, "fenetres");
}

// With KP_LOGVIEWER_GRAB_DIR set, a window with its frame is kept there once it is drawn: its
// lower half shows a sheet (a long run of white) or its text (dark pixels), whichever it holds.
void GardeDessinee(testing_support::XSession& x, std::uint32_t id, const std::string& nom) {
  const char* dossier = std::getenv("KP_LOGVIEWER_GRAB_DIR");
  if (dossier == nullptr) return;
  QImage image;
  testing_support::WaitUntil(
      [&] {
        std::optional<testing_support::XSession::Window> w;
        for (const auto& f : x.TopLevels())
          if (f.id == id) w = f;
        if (!w) return false;
        image = x.Grab().copy(w->frame).convertToFormat(QImage::Format_RGB32);
        const int y0 = (w->geometry.top() - w->frame.top()) + w->geometry.height() / 4;
        int blanc = 0, plusLong = 0, sombres = 0;
        for (int y = y0; y < image.height(); y += 2)
          for (int px = 0; px < image.width(); ++px) {
            const QRgb p = image.pixel(px, y);
            blanc = (p & 0xFFFFFF) == 0xFFFFFF ? blanc + 1 : 0;
            plusLong = std::max(plusLong, blanc);
            sombres += qGray(p) < 80;
          }
        return plusLong > 300 || sombres > 40;
      },
      std::chrono::milliseconds(30'000));
  image.save(QString::fromLocal8Bit(dossier) + "/" + QString::fromStdString(nom));
}
#endif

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
    Installe(inst, lvtest::HistoriqueType());
    QProcess programme;
    Demarre(programme, x.ProgramEnvironment());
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
  Demarre(programme, env);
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

#ifdef KP_HAVE_X11
// The answer of the program's test driver to a command (empty when it gives none).
std::string Commande(const std::string& dossier, int& numero, const std::string& texte) {
  const std::string base = dossier + "/commande-" + std::to_string(++numero);
  testing_support::WriteAll(base + ".tmp", texte);
  std::filesystem::rename(base + ".tmp", base);
  const std::string reponse = dossier + "/reponse-" + std::to_string(numero);
  if (!testing_support::WaitUntil([&] { return std::filesystem::exists(reponse); },
                                  std::chrono::milliseconds(60'000)))
    return {};
  return testing_support::ReadAll(reponse);
}
#endif

// "Rechercher" over a history with a line whose user field holds 10 MB, then "Aperçu": the
// preview shows the report's first page, its text inside the page's 1 cm margins (the row's
// cells cut to their columns, no bar drawn across the sheet and past it).
TEST(LogViewerProgram, ThePreviewOfAFieldOfTenMegabytesStaysInsideThePage) {
#ifndef KP_HAVE_X11
  GTEST_SKIP() << "built without the X client library";
#else
  testing_support::XSession x;
  if (!x.Ok()) GTEST_SKIP() << x.Why();
  using Fenetre = testing_support::XSession::Window;
  testing_support::TempInstallation inst(lvtest::Options());
  Installe(inst, lvtest::HistoriqueType() +
                     lvtest::Ligne("07/03/2024 10:00:00", "Porte ouverte", "V",
                                   "Durand" + std::string(10 << 20, 'W'), "C", "CAM 9", "Ouverte"));
  const std::string pilote = inst.Path("pilote");
  int numero = 0;
  QProcess programme;
  std::optional<Fenetre> apercu;
  ASSERT_NO_FATAL_FAILURE(OuvreApercu(x, programme, pilote, numero, 7, "Aper\u00e7u du rapport", apercu));
  // The preview as large as the screen (no window manager maximises it here).
  x.Configure(*apercu, QRect(0, 0, 1280, 1024));
  ASSERT_TRUE(testing_support::WaitUntil(
      [&] {
        apercu = x.Refresh(apercu->id);
        return apercu && apercu->geometry == QRect(0, 0, 1280, 1024);
      },
      std::chrono::milliseconds(30'000)));

  // The sheet, once the preview is laid out anew at that size: the widest run of white on a
  // line of the preview, its top where the background above it ends, its bottom (on the
  // screen) where the white ends below that line; its margins are 1 cm of its 21 cm width.
  QImage ecran;
  int gauche = 0, droite = 0, haut = 0, bas = 0;
  const bool page = testing_support::WaitUntil(
      [&] {
        ecran = x.Grab().convertToFormat(QImage::Format_RGB32);
        const int y = 400;
        int debut = -1;
        gauche = droite = 0;
        for (int px = 0; px <= ecran.width(); ++px) {
          const bool blanc = px < ecran.width() && (ecran.pixel(px, y) & 0xFFFFFF) == 0xFFFFFF;
          if (blanc && debut < 0) debut = px;
          if (!blanc && debut >= 0) {
            if (px - debut > droite - gauche) gauche = debut, droite = px;
            debut = -1;
          }
        }
        // The whole width of the sheet, the preview's background on both sides (past its
        // shadow on the right).
        if (droite - gauche < 500 || gauche < 3 || droite + 20 >= ecran.width() ||
            ecran.pixel(gauche - 3, y) != ecran.pixel(droite + 20, y))
          return false;
        // Its top: where the background above it gives way to white.
        const QRgb fond = ecran.pixel(gauche - 3, y);
        for (haut = 1; haut < y; ++haut)
          if (ecran.pixel(gauche + 2, haut - 1) == fond &&
              (ecran.pixel(gauche + 2, haut) & 0xFFFFFF) == 0xFFFFFF)
            break;
        bas = y;
        while (bas + 1 < ecran.height() &&
               (ecran.pixel(gauche + 2, bas + 1) & 0xFFFFFF) == 0xFFFFFF)
          ++bas;
        // Drawn: the heading's ink on the sheet.
        for (int py = haut; py < haut + 60; ++py)
          for (int px = gauche; px < droite; ++px)
            if (qGray(ecran.pixel(px, py)) < 128) return true;
        return false;
      },
      std::chrono::milliseconds(120'000));
  if (const char* d = std::getenv("KP_LOGVIEWER_GRAB_DIR")) {
    ecran.save(QString(d) + "/apercu_champ_10_mo.png");
  }
  ASSERT_TRUE(page) << "no sheet with its heading in the preview";
  const int marge = (droite - gauche) / 21;
  // Drawn pixels: any that is not the sheet's white (the text's, grey or black).
  auto encre = [&](const QRect& zone) {
    int n = 0;
    const QRect r = zone.intersected(ecran.rect());
    for (int py = r.top(); py <= r.bottom(); ++py)
      for (int px = r.left(); px <= r.right(); ++px)
        n += (ecran.pixel(px, py) & 0xFFFFFF) != 0xFFFFFF;
    return n;
  };
  EXPECT_EQ(encre(QRect(gauche + 1, haut + 1, droite - gauche - 2, marge - 2)), 0)
      << "drawn in the top margin";
  EXPECT_EQ(encre(QRect(gauche + 1, haut + 1, marge - 2, bas - haut)), 0)
      << "drawn in the left margin";
  EXPECT_EQ(encre(QRect(droite - marge + 1, haut + 1, marge - 2, bas - haut)), 0)
      << "drawn in the right margin";
  // The report's text inside them.
  EXPECT_GT(encre(QRect(gauche + marge, haut + marge, droite - gauche - 2 * marge, bas - haut)), 0);
  programme.kill();
  programme.waitForFinished(10000);
#endif
}

// The preview in each language of the program: titled in it, and Qt's own texts of the
// preview (its toolbar's actions, from which the report is printed and its page set up) in it
// too, where the machine has Qt's translations of that language.
TEST(LogViewerProgram, ThePreviewSpeaksTheProgramsLanguage) {
#ifndef KP_HAVE_X11
  GTEST_SKIP() << "built without the X client library";
#else
  testing_support::XSession x;
  if (!x.Ok()) GTEST_SKIP() << x.Why();
  // With a window manager where one is installed: the pictures kept show the title bars.
  x.StartWindowManager();
  using Fenetre = testing_support::XSession::Window;
  const struct {
    const char* langue;
    const char* code;
    const char* titre;    // UTF-8
    const char* imprime;      // Qt's "Print" action, and its dialog's title
    const char* imprimante;   // the print dialog's "Printer" group
  } cas[] = {{"Francais", "fr", "Aper\u00e7u du rapport", "Imprimer", "Imprimante"},
             {"English", "en", "Report preview", "Print", "Printer"},
             {"Deutsch", "de", "Berichtsvorschau", "Drucken", "Drucker"}};
  for (const auto& c : cas) {
    SCOPED_TRACE(c.langue);
    const bool traduit =
        std::string(c.code) == "en" ||
        QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_" +
                      QString::fromLatin1(c.code) + ".qm");
    testing_support::TempInstallation inst(lvtest::Options());
    Installe(inst, lvtest::HistoriqueType());
    inst.WriteFile("kp9_logviewer.INI", std::string("[Interface]\r\nLanguage=") + c.langue + "\r\n");
    const std::string pilote = inst.Path("pilote");
    int numero = 0;
    QProcess programme;
    std::optional<Fenetre> apercu;
    ASSERT_NO_FATAL_FAILURE(OuvreApercu(x, programme, pilote, numero, 6, c.titre, apercu));
    GardeDessinee(x, apercu->id, std::string("apercu_") + c.code + ".png");
    if (!traduit) {
      programme.kill();
      programme.waitForFinished(10000);
      continue;
    }
    // The toolbar's print button, known by its tip, opens Qt's print dialog in the language.
    int gauche = 0, haut = 0, l = 0, h = 0;
    std::string r;
    ASSERT_TRUE(testing_support::WaitUntil(
        [&] {
          r = Commande(pilote, numero, std::string("bulle ") + c.imprime);
          return std::sscanf(r.c_str(), "ok %d %d %d %d", &gauche, &haut, &l, &h) == 4;
        },
        std::chrono::milliseconds(30'000)))
        << r << Commande(pilote, numero, "textes");
    x.Click(*apercu, QPoint(gauche + l / 2, haut + h / 2) - apercu->geometry.topLeft());
    const auto dialogue = x.WaitForTitle(c.imprime, 120000);
    ASSERT_TRUE(dialogue.has_value()) << "no print dialog titled " << c.imprime
                                      << Commande(pilote, numero, "fenetres");
    std::string textes;
    EXPECT_TRUE(testing_support::WaitUntil(
        [&] {
          textes = Commande(pilote, numero, "textes");
          return textes.find(std::string("|") + c.imprimante + "\n") != std::string::npos;
        },
        std::chrono::milliseconds(30'000)))
        << textes;
    GardeDessinee(x, dialogue->id, std::string("impression_") + c.code + ".png");
    programme.kill();
    programme.waitForFinished(10000);
  }
#endif
}

}  // namespace
