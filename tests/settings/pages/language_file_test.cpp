// The language file the installation ships against the texts the program reads: every label
// and message id that the settings program's windows, pages and preview read exists in
// French, English and German.
//
// The ids are gathered from the sources (every call that reads a text by a written number)
// and from the pages' tables of built-in texts (which also list the ids a page computes).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "suite/folders.h"
#include "suite/records/recorder.h"
#include "settings/pages/page_texts.h"
#include "settings/pages/pages.h"
#include "settings/window/language.h"
#include "tests/settings/engine/programme_fixture.h"
#include "tests/support/scripted_boxes.h"
#include "tests/support/source_tree.h"

namespace {

namespace fs = std::filesystem;

struct TTextes {
  std::vector<std::string> Libelles;
  std::vector<std::string> Messages;
};

// The texts of one language of the installed file, read by the program's own reader into
// emptied tables (the reader keeps what a language lacks from the language loaded before).
TTextes Lit(const char* langue) {
  for (std::string& t : Libelles) t.clear();
  for (std::string& t : Messages) t.clear();
  Dossiers.LangueInterface = langue;
  TLecteurLangue lecteur;
  EXPECT_TRUE(lecteur.ChargeMultilingue(testing_support::SourcePath("settings/install/")));
  return {std::vector<std::string>(std::begin(Libelles), std::end(Libelles)),
          std::vector<std::string>(std::begin(Messages), std::end(Messages))};
}

std::string Contenu(const fs::path& chemin) {
  std::ifstream f(chemin, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Where each id is read: "L<id>" / "M<id>" (file ids) to the places that read it.
using TLectures = std::map<std::string, std::set<std::string>>;

void Ajoute(TLectures& lectures, char sorte, int id, const std::string& ou) {
  lectures[std::string(1, sorte) + std::to_string(id)].insert(ou);
}

// The calls that read a text by a written number, with the offset from their number to the
// file's id: the window's helpers take file ids, the pages' helpers take table places.
void LecturesDesSources(TLectures& lectures) {
  struct TForme {
    std::regex Motif;
    char Sorte;
    int Decalage;
    bool FenetreSeulement;  // the one-letter helpers of the window modules
  };
  const TForme formes[] = {
      {std::regex(R"(\bL\((\d+)\))"), 'L', 0, true},
      {std::regex(R"(\bM\((\d+)\))"), 'M', 0, true},
      {std::regex(R"(\bLibelleOuFrancais\((\d+))"), 'L', 0, false},
      {std::regex(R"(\bMessageOuFrancais\((\d+))"), 'M', 0, false},
      {std::regex(R"(\bLibellePage\((\d+)\))"), 'L', 1, false},
      {std::regex(R"(\bMessagePage\((\d+)\))"), 'M', 1, false},
      {std::regex(R"(\bLibelleLangueApercu\((\d+)\))"), 'L', 0, false},
      {std::regex(R"(\bMessageLangueApercu\((\d+)\))"), 'M', 0, false},
      // A control given a message's text: {Controle, n, true}.
      {std::regex(R"(\{\s*[A-Za-z_]\w*\s*,\s*(\d+)\s*,\s*true\s*\})"), 'M', 1, false},
  };
  const fs::path racine = fs::path(testing_support::SourcePath("settings"));
  for (const auto& entree : fs::recursive_directory_iterator(racine)) {
    const fs::path& chemin = entree.path();
    if (chemin.extension() != ".cpp" && chemin.extension() != ".h") continue;
    const bool fenetre = chemin.parent_path().filename() == "window";
    const std::string source = Contenu(chemin);
    for (const TForme& f : formes) {
      if (f.FenetreSeulement && !fenetre) continue;
      for (auto it = std::sregex_iterator(source.begin(), source.end(), f.Motif);
           it != std::sregex_iterator(); ++it) {
        Ajoute(lectures, f.Sorte, std::stoi((*it)[1]) + f.Decalage, chemin.filename().string());
      }
    }
  }
}

TEST(FichierLangue, EveryTextIdTheProgramReadsExistsInFrenchEnglishAndGerman) {
  testing_support::ScriptedBoxes boxes;
  TLectures lectures;
  LecturesDesSources(lectures);
  for (const TTextesPage* t : TextesDesPages()) {
    for (std::size_t i = 0; i < t->NbLibelles; ++i) {
      Ajoute(lectures, 'L', t->Libelles[i].Id + 1, t->Module);
    }
    for (std::size_t i = 0; i < t->NbMessages; ++i) {
      Ajoute(lectures, 'M', t->Messages[i].Id + 1, t->Module);
    }
  }
  // A reading of the sources that found nothing would pass every check below.
  ASSERT_GT(lectures.size(), 200u);

  for (const char* langue : {"Francais", "English", "Deutsch"}) {
    SCOPED_TRACE(langue);
    const TTextes textes = Lit(langue);
    for (const auto& [id, ou] : lectures) {
      const int n = std::stoi(id.substr(1));
      const auto& table = id[0] == 'L' ? textes.Libelles : textes.Messages;
      std::string lieux;
      for (const std::string& l : ou) lieux += " " + l;
      ASSERT_TRUE(n >= 1 && n <= static_cast<int>(table.size())) << id << " read by" << lieux;
      EXPECT_FALSE(table[n - 1].empty()) << id << " read by" << lieux;
    }
  }
}

// The running program: every label, check box, radio button, button, group, tab and list
// header of the pages shows, after a switch to English and to German, a text that is either
// not the French one or the one the language file itself gives in that language (a word the
// same in both, or a day's first letters). Buttons, check boxes, radio buttons and tabs are
// never empty.
class LanguesProgramme : public programme::Programme {
 protected:
  // "control|kind" -> text of the visible page controls (the main window's menus left out:
  // some of their items keep their French by design).
  std::multimap<std::string, std::string> Textes() {
    std::multimap<std::string, std::string> r;
    std::istringstream lignes(Commande("textes"));
    for (std::string l; std::getline(lignes, l);) {
      const auto a = l.find('|'), b = l.find('|', a + 1), c = l.find('|', b + 1);
      if (c == std::string::npos) continue;
      const std::string sorte = l.substr(b + 1, c - b - 1);
      if (sorte == "menu" || sorte == "titre" || sorte == "bulle" || sorte == "liste") continue;
      r.emplace(l.substr(a + 1, b - a - 1) + "|" + sorte, l.substr(c + 1));
    }
    return r;
  }
  // The texts of a language in the installed file, as UTF-8.
  static std::set<std::string> TextesFichier(const char* code) {
    std::set<std::string> t;
    const std::string xml =
        Contenu(testing_support::SourcePath("settings/install/langue/multilingue.xml"));
    const std::regex motif(std::string("<") + code + ">([^<]*)</" + code + ">");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), motif);
         it != std::sregex_iterator(); ++it) {
      t.insert((*it)[1]);
    }
    return t;
  }
};

TEST_F(LanguesProgramme, PagesShowNoFrenchOrEmptyTextAfterSwitchingToEnglishOrGerman) {
  inst.WriteFile("langue/multilingue.xml",
                 Contenu(testing_support::SourcePath("settings/install/langue/multilingue.xml")));
  Modeles({"#MJPEG:CGI\n#CGI_MJPEG:/video.cgi?user=[u]&pwd=[w]\n"});
  Camera(1, "Entree", 0, 1, 80);
  std::memset(TableEnregistreurs.ParamEnregistreurs, 0,
              sizeof TableEnregistreurs.ParamEnregistreurs);
  TableEnregistreurs.ParamEnregistreurs[0].IdEnregistreur = 1;
  std::snprintf(TableEnregistreurs.ParamEnregistreurs[0].Libelle,
                sizeof TableEnregistreurs.ParamEnregistreurs[0].Libelle, "Magneto");
  TableEnregistreurs.NbEnregistreurs = 1;
  ASSERT_TRUE(SauveParametresEnregistreurs());
  Lance();
  // A device, a recipient and an alarm rule, added from the menus as an installer would.
  for (const char* menu : {"MenuPeriphAjout", "MenuDestinatairesAjout", "MenuAlarmesAjout"}) {
    ASSERT_EQ(Commande(std::string("clic ") + menu), "ok");
  }
  // Each page with a control only it shows: the page shown before may take a moment to go.
  const std::pair<const char*, const char*> pages[] = {
      {"CAMERA 1 PLANNING", "cbExterne|case"},
      {"PERIPHERIQUE 1 SETUP", "cbDistant|case"},
      {"ENVOIALARME 1 TRANSMETTEUR", "PageControl|onglet"},
      {"ENVOIALARME 1 DESTINATAIRE", "RbStable|radio"},
      {"ENVOIALARME 1 ACTION", "cbSurInactivite|case"},
      {"RECORDER 1 SETUP", "GroupePorts|groupe"},
      {"CAMERA 1 SETUP", "GroupeConnexion|groupe"},
  };
  // The texts of a page once it alone is shown.
  auto textesPage = [&](const char* noeud, const char* marque) {
    std::multimap<std::string, std::string> textes;
    EXPECT_EQ(Commande(std::string("noeud ") + noeud), "ok");
    EXPECT_TRUE(programme::Attend([&] {
      textes = Textes();
      if (textes.count(marque) == 0) return false;
      for (const auto& [autre, m] : pages) {
        if (std::string(m) != marque && textes.count(m) != 0) return false;
      }
      return true;
    })) << noeud;
    return textes;
  };
  // Record labels and protocol names are the same in every language.
  const std::set<std::string> neutres = {"Entree",   "Magneto", "PERIPH 1", "DEST 1",
                                         "ALARME 1", "TCP/IP",  "UDP"};
  std::map<std::string, std::multimap<std::string, std::string>> francais;
  for (const auto& [page, marque] : pages) francais[page] = textesPage(page, marque);
  // A folder closes the last page, so that the switch asks nothing.
  ASSERT_EQ(Commande("noeud CAMERA 0 ROOT"), "ok");
  for (const auto& [menu, code] : {std::pair{"MenuLang2", "en"}, std::pair{"MenuLang3", "de"}}) {
    ASSERT_EQ(Commande(std::string("clic ") + menu), "ok");
    const std::set<std::string> fichier = TextesFichier(code);
    ASSERT_TRUE(programme::Attend([&] {
      return Commande("texte LabelGrandTitre").find("KP9 (H264) R") == std::string::npos;
    })) << "the language never changed";
    for (const auto& [page, marque] : pages) {
      SCOPED_TRACE(std::string(page) + " " + code);
      const auto textes = textesPage(page, marque);
      ASSERT_FALSE(textes.empty());
      for (const auto& [controle, texte] : textes) {
        const std::string sorte = controle.substr(controle.find('|') + 1);
        if (sorte == "case" || sorte == "radio" || sorte == "bouton" || sorte == "onglet") {
          EXPECT_FALSE(texte.empty()) << controle;
        }
        if (!std::regex_search(texte, std::regex("[A-Za-z]")) || neutres.count(texte) != 0)
          continue;
        bool francaisReste = false;
        const auto [debut, fin] = francais[page].equal_range(controle);
        for (auto it = debut; it != fin; ++it) francaisReste = francaisReste || it->second == texte;
        if (!francaisReste) continue;
        bool donneParLeFichier = false;
        for (const std::string& t : fichier) {
          donneParLeFichier = donneParLeFichier || t.rfind(texte, 0) == 0;
        }
        EXPECT_TRUE(donneParLeFichier) << controle << " still shows \"" << texte << "\"";
      }
    }
  }
}

// A hostile language file: an element nested 200,000 deep between the entries, and an entry
// whose id is the lowest integer. The program still opens its window at once, with the texts
// of the entries around them.
TEST_F(LanguesProgramme, DeeplyNestedFileAndLowestIdStillOpenTheWindowWithItsTexts) {
  constexpr int kProfondeur = 200000;
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<langues>";
  xml += "<libelle><id>-2147483648</id><fr>Perdu</fr></libelle>";
  xml.reserve(xml.size() + 7 * kProfondeur + 100);
  for (int i = 0; i < kProfondeur; ++i) xml += "<a>";
  for (int i = 0; i < kProfondeur; ++i) xml += "</a>";
  xml += "<libelle><id>105</id><fr>Titre lu</fr></libelle>";
  xml += "<libelle><id>14</id><fr>&amp;Fichier lu</fr></libelle></langues>\n";
  inst.WriteFile("langue/multilingue.xml", xml);
  Modeles({"#MJPEG:CGI\n#CGI_MJPEG:/video.mjpg\n"});
  Camera(1, "Entree", 0, 1, 80);
  // Generous: reading the file is linear, the sanitizer build on a busy machine slow.
  Lance(false, std::chrono::milliseconds(120000));
  EXPECT_EQ(Commande("texte LabelGrandTitre"), "ok Titre lu");
  EXPECT_NE(Commande("textes").find("|MenuFichier|menu|&Fichier lu\n"), std::string::npos);
  EXPECT_FALSE(Termine());
}

}  // namespace
