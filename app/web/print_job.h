// The page's print: one run at a time on a thread of its own, its progress, messages and
// question (the numbering confirmation) read and answered by the page.
#pragma once

#include <condition_variable>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/options.h"
#include "app/web/run_slot.h"

class PrintJob {
 public:
  /// The books are written in `folder`.
  PrintJob(RunSlot& slot, std::string folder) : slot_(slot), folder_(std::move(folder)) {}
  PrintJob(const PrintJob&) = delete;
  PrintJob& operator=(const PrintJob&) = delete;
  /// Answers a pending question "Não" and waits for the run.
  ~PrintJob();

  /// Starts printing `options` (its output in the job's folder, by the name of its output);
  /// false when another run holds the slot.
  bool Start(const PrintOptions& options);
  /// {"state": "idle"|"running"|"asking"|"done"|"cancelled"|"empty"|"failed", "done", "total",
  ///  "pages", "messages", "question"?: {"text", "buttons"}, "error"?, "file"?, "pageCount"?}
  nlohmann::json Status() const;
  /// Answers the pending question with the button at `index`; false when none is pending or the
  /// index is not one of its buttons.
  bool Answer(int index);
  /// The printed file, when the last run printed.
  std::optional<std::string> File() const;
  /// Ends a pending question (answered with its last button) and joins the run.
  void Shutdown();

 private:
  class PageUI;
  void Run(PrintOptions options);
  /// Ends a run its check refused: failed, with the errors found among its messages.
  void Refused(const PrintOptions& options);

  RunSlot& slot_;
  std::string folder_;
  mutable std::mutex mutex_;
  std::condition_variable answered_;
  std::thread thread_;
  std::string state_ = "idle";
  int done_ = 0;
  int total_ = 0;
  int pages_ = 0;
  std::vector<std::string> messages_;
  std::optional<std::string> question_;
  std::vector<std::string> buttons_;
  std::optional<int> answer_;
  bool shuttingDown_ = false;
  std::string error_;
  std::optional<std::string> file_;
  int pageCount_ = 0;
};
