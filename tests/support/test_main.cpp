// Test entry point: a QApplication on the offscreen platform, so that widget tests need no
// display; CTest sets QT_QPA_PLATFORM=offscreen for every test, and a direct run gets it too.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // SDL with its dummy drivers: no test opens a real sound card or display, whoever runs it.
  if (std::getenv("SDL_AUDIODRIVER") == nullptr) setenv("SDL_AUDIODRIVER", "dummy", 1);
  if (std::getenv("SDL_VIDEODRIVER") == nullptr) setenv("SDL_VIDEODRIVER", "dummy", 1);
  // The camera search of the settings program, in a test and in every program a test starts,
  // reaches the loopback address only (never the mDNS group or the broadcast address).
  setenv("KP9_RECHERCHE_ADRESSE", "127.0.0.1", 1);
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the tests (CTest discovery) needs no application.
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
