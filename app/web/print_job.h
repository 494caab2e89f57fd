// The page's print: one run at a time on a thread of its own, its progress, messages and
// question (the numbering confirmation) read and answered by the page; the books go to the
// output folder and the run to the audit log.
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
#include "app/web/output_folder.h"
#include "app/web/run_slot.h"

/// One print the page asks for.
struct PrintRequest {
  PrintOptions options;       // the checked choices (database, establishments, period, ...)
  std::string databaseId;     // the served database's id
  std::string user;           // who asks
  nlohmann::json federalIds;  // "EMP:EST" -> CNPJ of the database's establishments
  std::string what;           // the print in words, for the audit log
};

class PrintJob {
 public:
  PrintJob(RunSlot& slot, OutputFolder& outputs) : slot_(slot), outputs_(outputs) {}
  PrintJob(const PrintJob&) = delete;
  PrintJob& operator=(const PrintJob&) = delete;
  /// Answers a pending question "Não" and waits for the run.
  ~PrintJob();

  /// Starts printing; false when another run holds the slot. Raises when the audit log cannot
  /// be written (nothing is started then).
  bool Start(const PrintRequest& request);
  /// {"state": "idle"|"running"|"asking"|"done"|"cancelled"|"empty"|"failed", "done", "total",
  ///  "pages", "messages", "user", "database", "question"?: {"text", "buttons"}, "error"?,
  ///  "files"?: [paths], "file"?, "pageCount"?}
  nlohmann::json Status() const;
  /// Answers the pending question of `user`'s print with the button at `index`; false when
  /// none is pending, it is another's or the index is not one of its buttons.
  bool Answer(int index, const std::string& user);
  /// Ends a pending question (answered with its last button) and joins the run.
  void Shutdown();

 private:
  class PageUI;
  void Run(PrintRequest request, OutputStaging staging, long long auditId);
  /// Ends a run its check refused: failed, with the errors found among its messages.
  void Refused(const PrintOptions& options);
  std::string Result() const;

  RunSlot& slot_;
  OutputFolder& outputs_;
  mutable std::mutex mutex_;
  std::condition_variable answered_;
  std::thread thread_;
  std::string state_ = "idle";
  std::string user_, databaseId_;
  int done_ = 0;
  int total_ = 0;
  int pages_ = 0;
  std::vector<std::string> messages_;
  std::optional<std::string> question_;
  std::vector<std::string> buttons_;
  std::optional<int> answer_;
  bool shuttingDown_ = false;
  std::string error_;
  std::vector<std::string> files_;
  int pageCount_ = 0;
};
