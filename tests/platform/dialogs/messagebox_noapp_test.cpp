// The Qt message-box service in a process without a widget application: the application's
// box cannot be shown, the plain box goes to the standard error stream.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <cstdlib>

#include "platform/dialogs/messagebox.h"

namespace {

using namespace plat::dialogs;

TEST(MessageBoxWithoutApplication, ApplicationBoxRaisesAndPlainBoxWritesToStderr) {
  EXPECT_THROW(ApplicationMessageBox("texte", "titre", MB_OK), BoxUnavailable);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(PlainMessageBox("Cam\xE9ra absente", "Acc\xE8s", MB_YESNO), IDNO);
  EXPECT_EQ(ShowMessage("Disque plein", "Enregistrement", MB_OKCANCEL), IDCANCEL);
  ShowErrorBox("Erreur grave");
  Beep();  // nothing to beep with: no effect
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Acc\u00E8s: Cam\u00E9ra absente\n"
            "Enregistrement: Disque plein\n" +
                ApplicationTitle() + ": Erreur grave\n");
}

TEST(MessageBoxWithoutApplication, GuiApplicationWithoutWidgetsCannotShowTheBox) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  int argc = 1;
  char name[] = "test";
  char* argv[] = {name, nullptr};
  QGuiApplication app(argc, argv);
  EXPECT_THROW(ApplicationMessageBox("texte", "titre", MB_YESNO), BoxUnavailable);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(ShowMessage("Quitter ?", "Fin", MB_ABORTRETRYIGNORE), IDABORT);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Fin: Quitter ?\n");
}

}  // namespace

// No QApplication here, unlike the shared test main.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
