// The host UI on a terminal: the numbering confirmation, message boxes and the progress bar.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "host/engine/host_ui.h"

class TerminalUI final : public TkHostUI {
 public:
  /// `assumeYes` answers every confirmation with its first button ("Sim"); `showProgress` false
  /// keeps the progress bar off (--quiet).
  TerminalUI(bool assumeYes, std::FILE* in, std::FILE* err, bool showProgress = true);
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
  bool showProgress_;
  bool progressShown_ = false;
};
