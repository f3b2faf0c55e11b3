/*
 * Swaps itself in as the message-box service and hands back the previous one at destruction, where
 * leftover answers fail the test.
 */
#include "tests/support/scripted_boxes.h"

#include <gtest/gtest.h>

namespace testing_support {

using plat::dialogs::BoxKind;
using plat::dialogs::BoxRequest;

ScriptedBoxes::ScriptedBoxes() : previous_(plat::dialogs::InstallService(this)) {}

ScriptedBoxes::~ScriptedBoxes() {
  plat::dialogs::InstallService(previous_);
  EXPECT_TRUE(answers_.empty()) << answers_.size() << " scripted answer(s) never used";
}

int ScriptedBoxes::Show(const BoxRequest& request) {
  // Thrown before anything is recorded or popped: a refused application box is missing from
  // Shown() and leaves its answer queued for the fallback box.
  if (request.kind == BoxKind::Application && failApplication_) {
    throw plat::dialogs::BoxUnavailable("application box unavailable (scripted)");
  }
  shown_.push_back(request);
  if (answers_.empty()) {
    ADD_FAILURE() << "unexpected message box: caption \"" << request.caption << "\", text \""
                  << request.text << "\", flags " << request.flags;
    return plat::dialogs::DefaultCloseResult(request.flags);
  }
  int answer = answers_.front();
  answers_.pop_front();
  return answer;
}

}  // namespace testing_support
