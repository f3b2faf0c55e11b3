// Shared set-up of the history viewer tests: a fresh installation of kp9_logviewer with the
// sample language file, a scripted message-box responder, and helpers to drive the window.
#pragma once

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <memory>
#include <string>

#include "logviewer/etat_logviewer.h"
#include "logviewer/journal.h"
#include "logviewer/requeteur.h"
#include "platform/text/cp1252.h"
#include "tests/support/installation.h"
#include "tests/support/scripted_boxes.h"
#include "tests/support/source_tree.h"

namespace lvtest {

inline testing_support::TempInstallation::Options Options() {
  testing_support::TempInstallation::Options o;
  o.programName = "kp9_logviewer";
  return o;
}

// Code page 1252 text of a label.
inline std::string Texte(const QLabel* l) {
  return plat::text::FromQString(l->text());
}

class LogViewerTest : public ::testing::Test {
 protected:
  LogViewerTest() : inst(Options()) {
    inst.WriteFile(
        "langue/kp9_logviewer.xml",
        testing_support::ReadAll(testing_support::SourcePath(LV_FIXTURES "/kp9_logviewer.xml")));
  }
  ~LogViewerTest() override {
    if (!form_.isNull()) plat::DestroyForm(form_.data());
  }

  void Historique(const std::string& octets) { inst.WriteFile("DONNEES/historique.txt", octets); }
  // The language file delivered with the program in place of the sample one.
  void LangueLivree() {
    inst.WriteFile("langue/kp9_logviewer.xml",
                   testing_support::ReadAll(testing_support::SourcePath(LV_LANGUE_LIVREE)));
  }

  logviewer::TFormRequeteur* Fenetre() {
    if (form_.isNull()) form_ = plat::NewForm<logviewer::TFormRequeteur>(nullptr, etat);
    return form_;
  }

  // Chooses the item with that code page 1252 text; fails when there is none.
  static void Choisit(QComboBox* liste, const std::string& texte) {
    const int i = liste->findText(plat::text::ToQString(texte));
    ASSERT_GE(i, 0) << texte;
    liste->setCurrentIndex(i);
  }
  // Chooses the type-list entry of that code.
  static void ChoisitCode(QComboBox* liste, const std::string& code);
  static std::vector<std::string> Elements(const QComboBox* liste) {
    std::vector<std::string> v;
    for (int i = 0; i < liste->count(); ++i)
      v.push_back(plat::text::FromQString(liste->itemText(i)));
    return v;
  }

  testing_support::TempInstallation inst;
  testing_support::ScriptedBoxes boites;
  // The program's state as the start-up makes it, fresh for each test; the window is given it.
  logviewer::TEtatLogViewer etat;

 private:
  QPointer<logviewer::TFormRequeteur> form_;
};

inline void LogViewerTest::ChoisitCode(QComboBox* liste, const std::string& code) {
  for (int i = 0; i < liste->count(); ++i) {
    const std::string entree = logviewer::TFormRequeteur::EntreeListe(liste, i);
    if (entree.size() > 100 && entree.substr(100, code.size()) == code) {
      liste->setCurrentIndex(i);
      return;
    }
  }
  ADD_FAILURE() << "no entry with the code " << code;
}

// One history line as the writer makes it: seven fields, each followed by a TAB, then CR LF.
inline std::string Ligne(const std::string& date, const std::string& evenement,
                         const std::string& code, const std::string& utilisateur = "",
                         const std::string& codeMateriel = "", const std::string& materiel = "",
                         const std::string& detail = "") {
  return date + "\t" + evenement + "\t" + code + "\t" + utilisateur + "\t" + codeMateriel + "\t" +
         materiel + "\t" + detail + "\t\r\n";
}

// The hand-written history of the tests: code page 1252, seven TAB-terminated fields, CR LF.
inline std::string HistoriqueType() {
  std::string h;
  h += "01/03/2024 08:00:00\tLogon Automatique\tV\tMartin\t\t\t\t\r\n";
  h += "01/03/2024 09:15:10\tEtat Cam\xE9ra\tE\t\tC\tCAM 1\tConnexion perdue\t\r\n";
  h += "02/03/2024 10:00:00\tCommande d'enregistrement\tV\tmartin\tC\tCAM 2\tMarche\t\r\n";
  h += "03/03/2024 23:59:59\tSens interdit porte 2\tE\t\tC\tCAM 1\t\t\r\n";
  h += "04/03/2024 00:00:00\tSortie activ\xE9"
       "e\tT\tDupont\tP\tPERIPH 1\tSortie 3\t\r\n";
  h += "31/02/2024 12:00:00\tDate impossible\tV\tX\t\t\t\t\r\n";     // invalid date
  h += "05/03/2024 12:00:00\tCode inconnu\tX\tX\t\t\t\t\r\n";        // invalid event code
  h += "05/03/2024 12:00:00\tMateriel inconnu\tV\tX\tQ\tx\t\t\r\n";  // invalid material code
  h += "\r\n";                                                       // empty line
  // A long line (the longest the writer produces): 100-character texts.
  h += "06/03/2024 18:30:00\t" + std::string(100, 'L') + "\tV\t" + std::string(100, 'U') + "\tP\t" +
       std::string(100, 'M') + "\t" + std::string(99, 'D') + "Z\t\r\n";
  return h;
}

}  // namespace lvtest
