// The scripted host user interface of module tests.
#include "fake_host_ui.h"

namespace livro_test {

// Installs the object as host UI and, on destruction, leaves none installed rather than the one
// before, so the lifetimes of two such objects must not overlap.
FakeHostUI::FakeHostUI() {
  SetHostUI(this);
}

FakeHostUI::~FakeHostUI() {
  SetHostUI(nullptr);
}

int FakeHostUI::MessageDlg(const std::string& text, TMsgDlgType type,
                           const std::vector<std::string>& captions) {
  dialogs_.push_back({text, type, captions});
  // The dialog is already recorded, so unscripted ones appear in Dialogs() too.
  if (answers_.empty()) return defaultAnswer_;
  const int answer = answers_.front();
  answers_.pop_front();
  return answer;
}

void FakeHostUI::ShowMessage(const std::string& text) {
  messages_.push_back(text);
}

void FakeHostUI::ShowProgress(int done, int total) {
  progress_.emplace_back(done, total);
}

}  // namespace livro_test
