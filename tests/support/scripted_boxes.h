// Scripted message-box responder: installed for the life of the object, it answers each box
// with the next queued answer and records every box (kind, text, caption, flags). A box with
// no queued answer fails the test (and is answered with its close result) instead of
// blocking. FailApplicationBox(true) makes the application's box raise, as when it cannot
// be shown, so that the plain fallback can be tested.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/dialogs/messagebox.h"

namespace testing_support {

class ScriptedBoxes : public plat::dialogs::MessageBoxService {
 public:
  ScriptedBoxes();
  ~ScriptedBoxes() override;

  void Answer(int buttonCode) { answers_.push_back(buttonCode); }
  void FailApplicationBox(bool fail) { failApplication_ = fail; }

  int Show(const plat::dialogs::BoxRequest& request) override;
  void Beep() override { ++beeps_; }

  const std::vector<plat::dialogs::BoxRequest>& Shown() const { return shown_; }
  int Beeps() const { return beeps_; }
  size_t PendingAnswers() const { return answers_.size(); }

 private:
  plat::dialogs::MessageBoxService* previous_;
  std::deque<int> answers_;
  std::vector<plat::dialogs::BoxRequest> shown_;
  bool failApplication_ = false;
  int beeps_ = 0;
};

}  // namespace testing_support
