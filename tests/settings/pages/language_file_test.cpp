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
#include <string>
#include <vector>

#include "settings/common/folders.h"
#include "settings/pages/page_texts.h"
#include "settings/pages/pages.h"
#include "settings/window/language.h"
#include "tests/support/scripted_boxes.h"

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
  LangueInterface = langue;
  TLecteurLangue lecteur;
  EXPECT_TRUE(lecteur.ChargeMultilingue(std::string(KP_SOURCE_DIR) + "/settings/install/"));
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
  const fs::path racine = fs::path(KP_SOURCE_DIR) / "settings";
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

}  // namespace
