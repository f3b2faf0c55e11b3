#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/pages/camera_page.h"
#include "settings/pages/page_texts.h"

// Every page module's built-in French texts: one language id must mean one text on every
// page. Each page module adds its table here.
TEST(TextesPages, EveryPageGivesEachIdTheSameText) {
  for (const TTextesPage* t : {
           TextesPageCamera(),
       }) {
    EnregistreTextesPage(t);
  }
  EXPECT_EQ(TextesPagesEnConflit(), std::vector<std::string>{});
}
