#include <gtest/gtest.h>

#include <string>

#include "suite/folders.h"
#include "settings/engine/motion_zones.h"
#include "settings/engine/suspicious_objects.h"

// Camera labels are free text: the picture files named after them must stay in the data
// folder whatever separators or dots the label holds.
TEST(NomsImages, LabelsWithSeparatorsStayInTheDataFolder) {
  const std::string ancien = Dossiers.RepDonnees;
  Dossiers.RepDonnees = "/inst/DONNEES";
  struct Cas {
    const char* libelle;
    const char* reference;
    const char* mouvement;
  } const cas[] = {
      {"Entree", "/inst/DONNEES/Entree.ref", "/inst/DONNEES/__Entree.bmp"},
      {"../../etc/x", "/inst/DONNEES/.. .. etc x.ref", "/inst/DONNEES/__.. .. etc x.bmp"},
      {"a\\b:c", "/inst/DONNEES/a b c.ref", "/inst/DONNEES/__a b c.bmp"},
      {"..", "/inst/DONNEES/...ref", "/inst/DONNEES/__...bmp"},
  };
  for (const Cas& c : cas) {
    EXPECT_EQ(CheminReference(c.libelle), c.reference) << c.libelle;
    EXPECT_EQ(CheminImageMouvement(Dossiers.RepDonnees, c.libelle), c.mouvement) << c.libelle;
  }
  Dossiers.RepDonnees = ancien;
}
