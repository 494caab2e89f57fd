// The check of a print run, before it or beside it.
#include "app/run/run_check.h"

#include <cstdio>

#include "app/check_command.h"
#include "app/check_messages.h"

namespace livro {

PrintRunCheck::PrintRunCheck(const PrintJob& job, Database& db, const RunSnapshot* snapshot) {
  if (job.NoCheck) return;
  const PrintOptions options = DraftOf(job);
  std::function<Database()> another;
  if (!job.StoresNumbering()) another = db.AnotherConnection();
  if (another && snapshot != nullptr) {
    hasJoined_ = joined_.get_future();
    another = [open = std::move(another), token = snapshot->Token(), this] {
      try {
        Database checked = open();
        JoinRunSnapshot(checked, token);
        joined_.set_value();
        return checked;
      } catch (...) {
        joined_.set_value();
        throw;
      }
    };
  }
  if (another) {
    // Beside one process it takes one more core; beside workers, as many as the check's queries
    // use (the workers wait on it otherwise).
    beside_.emplace(std::move(another), PrintCheckScope(options), job.Jobs > 1 ? 0 : 1);
  } else {
    before_ = CheckPrintScope(db, options);
    if (before_->HasErrors()) refused_ = RefusePrint(*before_, false, stderr);
  }
}

PrintRunCheck::~PrintRunCheck() = default;

void PrintRunCheck::WaitJoined() {
  if (hasJoined_.valid()) hasJoined_.wait();
}

std::optional<int> PrintRunCheck::Settle(const PrintMessageSink& say) {
  if (!beside_ || settled_) return std::nullopt;
  settled_ = true;
  const CheckReport& report = beside_->Wait();
  if (report.HasErrors()) return RefusePrint(report, false, stderr);
  for (const std::string& line : DescribeReport(report)) say(line, false);
  return std::nullopt;
}

}  // namespace livro
