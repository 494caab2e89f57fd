// A scripted host user interface: answers dialogs from a queue and records what the run showed.
#pragma once

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "host/engine/host_ui.h"

namespace livro_test {

/// Installs itself as the host UI for its lifetime.
class FakeHostUI : public livro::HostUserInterface {
 public:
  struct Dialog {
    std::string Text;
    TMsgDlgType Type;
    std::vector<std::string> Captions;
  };

  FakeHostUI();
  ~FakeHostUI() override;
  FakeHostUI(const FakeHostUI&) = delete;
  FakeHostUI& operator=(const FakeHostUI&) = delete;

  /// Queues the index of the button pressed in the next dialog.
  void Answer(int button) { answers_.push_back(button); }
  /// Answer of a dialog when the queue is empty (default 0, the first button).
  void SetDefaultAnswer(int button) { defaultAnswer_ = button; }

  int MessageDlg(const std::string& text, TMsgDlgType type,
                 const std::vector<std::string>& captions) override;
  void ShowMessage(const std::string& text) override;
  void ShowProgress(int done, int total) override;

  const std::vector<Dialog>& Dialogs() const { return dialogs_; }
  const std::vector<std::string>& Messages() const { return messages_; }
  /// (done, total) of every progress update, in order.
  const std::vector<std::pair<int, int>>& Progress() const { return progress_; }

 private:
  std::deque<int> answers_;
  int defaultAnswer_ = 0;
  std::vector<Dialog> dialogs_;
  std::vector<std::string> messages_;
  std::vector<std::pair<int, int>> progress_;
};

}  // namespace livro_test
