// The host UI on a terminal: the numbering confirmation, message boxes and the progress bar.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "host/engine/host_ui.h"

class TkrwReport;
namespace livro {

class BookTally;

}  // namespace livro

class TerminalUI final : public livro::HostUserInterface {
 public:
  /// `assumeYes` answers every confirmation with its first button ("Sim"); `showProgress` false
  /// keeps the progress bar off (--quiet).
  TerminalUI(bool assumeYes, std::FILE* in, std::FILE* err, bool showProgress = true);
  ~TerminalUI() override;

  int MessageDlg(const std::string& text, TMsgDlgType type,
                 const std::vector<std::string>& captions) override;
  void ShowMessage(const std::string& text) override;
  /// "livro-icms: [####    ] 2ª passagem — estabelecimento 3/40 — página 1.234" on a terminal: the
  /// establishment being printed and the pages of the pass so far. The line fits the
  /// terminal's width and is left out when `err` is not a terminal.
  void ShowProgress(int done, int total) override;
  /// The run whose pass and pages the progress names; `tally` calls back on every drawn page.
  void FollowRun(const TkrwReport* report, livro::BookTally* tally);
  /// "livro-icms: [####    ] estabelecimento 3/40 — página 1.234" for a run in worker processes: the
  /// establishments done and the pages drawn over all workers.
  void ShowWorkersProgress(int done, int total, int pages);
  /// Ends the progress line, if one is shown.
  void FinishProgress();
  /// Whether a confirmation went unanswered for want of a terminal (the answer was "Não").
  bool Unconfirmed() const { return unconfirmed_; }

 private:
  bool assumeYes_;
  std::FILE* in_;
  std::FILE* err_;
  bool interactive_;
  bool showProgress_;
  bool progressShown_ = false;
  bool unconfirmed_ = false;
  const TkrwReport* report_ = nullptr;
  bool twoPasses_ = false;
  bool doneDrawing_ = true;  // whether done_ was counted in a drawing pass
  int done_ = 0, total_ = 0;
  int workersPages_ = -1;  // pages of a run in workers (-1: none)
  std::chrono::steady_clock::time_point lastDrawn_{};
  void DrawProgress();
};
