// The built settings program on installations whose record files cannot be read, and the
// modes of what it creates on a first start.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "platform/dialogs/messagebox.h"
#include "platform/text/cp1252.h"
#include "tests/settings/window/window_test_support.h"
#include "tests/support/installation.h"
#include "tests/support/source_tree.h"

using testing_support::TempInstallation;

namespace {

namespace fs = std::filesystem;

constexpr uid_t kPersonne = 65534;  // "nobody"
// Exit code of a child that could not give up root before running the program.
constexpr int kSansRoot = 111;

struct Fin {
  bool lance = false;
  bool fini = false;  // ended on its own within the deadline
  int code = -1;
  std::string erreurs;  // its standard error stream
};

// Runs the built program on the installation, its boxes going to "boites.txt" (each answered
// as closed), and waits for it to end on its own. sansRoot: the child runs as nobody, for
// whom file modes count (the installation is handed to nobody first).
Fin Lance(const TempInstallation& inst, bool sansRoot) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("KP9_RECHERCHE_ADRESSE", "127.0.0.1");  // camera search on loopback only
  env.insert(plat::dialogs::kBoxLogEnv, QString::fromStdString(inst.Path("boites.txt")));
  env.insert("KP9_INSTALL_DIR", QString::fromStdString(inst.Dir()));
  env.insert("KP9_RUNTIME_DIR", QString::fromStdString(inst.Path(".runtime")));
  env.insert("HOME", QString::fromStdString(inst.Path("Documents")));
  env.remove("XDG_RUNTIME_DIR");
  if (sansRoot) {
    // The leak checker needs to trace the process, which nobody may not do here.
    env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":detect_leaks=0");
    for (const auto& e : fs::recursive_directory_iterator(inst.Dir())) {
      ::lchown(e.path().c_str(), kPersonne, kPersonne);
    }
    ::chown(inst.Dir().c_str(), kPersonne, kPersonne);
    p.setChildProcessModifier([] {
      if (::setgroups(0, nullptr) != 0 || ::setgid(kPersonne) != 0 || ::setuid(kPersonne) != 0) {
        ::_exit(kSansRoot);
      }
    });
  }
  p.setProcessEnvironment(env);
  p.setWorkingDirectory(QString::fromStdString(inst.Path("Documents")));
  Fin fin;
  p.start(QString::fromStdString(testing_support::BuildPath(KP_ZOROVIDI_PROGRAM)), {});
  fin.lance = p.waitForStarted(30000);
  if (!fin.lance) return fin;
  fin.fini = p.waitForFinished(60000);
  if (!fin.fini) {
    p.kill();
    p.waitForFinished(10000);
  } else if (p.exitStatus() == QProcess::NormalExit) {
    fin.code = p.exitCode();
  }
  fin.erreurs = p.readAllStandardError().toStdString();
  return fin;
}

std::string Utf8(const std::string& cp1252) {
  return plat::text::Cp1252ToUtf8(cp1252);
}

int Compte(const std::string& texte, const std::string& motif) {
  int n = 0;
  for (std::size_t p = texte.find(motif); p != std::string::npos; p = texte.find(motif, p + 1)) {
    ++n;
  }
  return n;
}

// A record file that exists but cannot be read: the program names it in its start-up box and
// ends; it never opens its window, so it never lets anyone in as administrator. Without the
// guard an unreadable users file loaded as "no user defined" and the full window opened.
TEST(FichiersIllisibles, TheProgramNamesThemAndEndsWithoutASession) {
  enum class Maniere { Dossier, Mode0000 };
  struct Cas {
    const char* nom;
    Maniere maniere;
    std::vector<std::pair<const char*, const char*>> fichiers;  // file, its loader's line
  };
  const char* kUtilisateurs = "Erreur lors du chargement des param\xE8tres des Utilisateurs";
  const Cas cas[] = {
      // A folder in the file's place stops every user, root included.
      {"users file replaced by a folder", Maniere::Dossier,
       {{"utilisateurs_v1.dat", kUtilisateurs}}},
      // Mode 0000 stops everyone but root: a root run drops to nobody for it.
      {"users file of mode 0000", Maniere::Mode0000, {{"utilisateurs_v1.dat", kUtilisateurs}}},
      {"camera and device files", Maniere::Dossier,
       {{"cameras_v1.dat", "Erreur lors du chargement des param\xE8tres des Cam\xE9ras"},
        {"peripheriques_v2.dat",
         "Erreur lors du chargement des param\xE8tres des P\xE9riph\xE9riques"}}},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    TempInstallation inst;
    // With the language file the window would open and stay open on an admin session.
    inst.WriteFile("langue/multilingue.xml", window_tests::FixtureLangue());
    std::string attendu = "Initialisation: ";
    for (const auto& [fichier, ligne] : c.fichiers) {
      const std::string chemin = inst.Data(fichier);
      if (c.maniere == Maniere::Dossier) {
        fs::create_directory(chemin);
      } else {
        inst.WriteFile(std::string("DONNEES/") + fichier, "");
        ASSERT_EQ(::chmod(chemin.c_str(), 0), 0);
      }
      attendu += Utf8(std::string(ligne) + "\r\nImpossible d'ouvrir le fichier " + chemin + "\r\n");
    }
    attendu += "\n";

    const bool sansRoot = c.maniere == Maniere::Mode0000 && ::geteuid() == 0;
    const Fin fin = Lance(inst, sansRoot);
    if (sansRoot && (!fin.lance || fin.code == kSansRoot)) {
      // Honest only when the program really runs without root: say so rather than pass.
      std::cout << "[  SKIPPED ] " << c.nom << ": cannot run the program as nobody here\n";
      continue;
    }
    ASSERT_TRUE(fin.lance);
    ASSERT_TRUE(fin.fini) << "the program did not end on its own: " << inst.ReadFile("boites.txt")
                          << fin.erreurs;
    EXPECT_EQ(fin.code, 0) << fin.erreurs;
    EXPECT_EQ(inst.ReadFile("boites.txt"), attendu);
    // Its start and end, the loaders' own reports between; nothing of a window or a session.
    const auto journal = window_tests::LignesJournal();
    ASSERT_FALSE(journal.empty());
    EXPECT_NE(journal.front().find("D\xE9" "but application"), std::string::npos);
    EXPECT_NE(journal.back().find("Fin application"), std::string::npos);
    EXPECT_EQ(window_tests::CompteJournal("Fin application"), 1);
    const std::string tout = inst.ReadFile("Zorovidi.log");
    EXPECT_EQ(Compte(tout, "Reload"), 0) << tout;
    EXPECT_EQ(Compte(tout, "Impossible d'ouvrir le fichier"),
              static_cast<int>(c.fichiers.size()))
        << tout;
  }
}

// A first start in a folder holding only DEVICES: the data folder it creates is closed to
// others and the users file it creates is its owner's alone (it will hold the passwords).
TEST(PremierDemarrage, DataFolderAndUsersFileAreClosedToOthers) {
  TempInstallation inst({.createData = false, .createDevices = true});
  // No language file: the window closes itself after its box, so the program ends.
  const Fin fin = Lance(inst, false);
  ASSERT_TRUE(fin.lance);
  ASSERT_TRUE(fin.fini) << inst.ReadFile("boites.txt") << fin.erreurs;
  EXPECT_EQ(fin.code, 0) << fin.erreurs;
  EXPECT_TRUE(window_tests::JournalDansLOrdre({"D\xE9"
                                               "but application",
                                               "Fin application"}));
  struct stat st {};
  ASSERT_EQ(::stat(inst.Path("DONNEES").c_str(), &st), 0);
  const mode_t masque = ::umask(0);
  ::umask(masque);
  EXPECT_EQ(st.st_mode & 07777, 0750u & ~masque);
  ASSERT_EQ(::stat(inst.Data("utilisateurs_v1.dat").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

}  // namespace
