// The host UI on a terminal: the numbering confirmation, message boxes and the progress bar.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "host/engine/host_ui.h"

class TerminalUI final : public TkHostUI {
 public:
  /// `assumeYes` answers every confirmation with its first button ("Sim").
  TerminalUI(bool assumeYes, std::FILE* in, std::FILE* err);
  ~TerminalUI() override;

  int MessageDlg(const std::string& text, TMsgDlgType type,
                 const std::vector<std::string>& captions) override;
  void ShowMessage(const std::string& text) override;
  void ShowProgress(int done, int total) override;
  /// Ends the progress line, if one is shown.
  void FinishProgress();

 private:
  bool assumeYes_;
  std::FILE* in_;
  std::FILE* err_;
  bool interactive_;
  bool progressShown_ = false;
};
