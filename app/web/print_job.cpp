// Running the page's print and handing its question to the page.
#include "app/web/print_job.h"

#include <exception>
#include <filesystem>

#include "app/app_error.h"
#include "app/book_output.h"
#include "app/print_command.h"
#include "app/web/audit_log.h"
#include "app/web/data_check.h"
#include "app/web/print_choices.h"
#include "host/engine/host_ui.h"

// The run's UI: progress and messages into the job, the question waits for the page's answer.
class PrintJob::PageUI final : public livro::HostUserInterface {
 public:
  explicit PageUI(PrintJob& job) : job_(job) {}

  // Blocks the run's thread until Answer or Shutdown ends the wait. The wait gives up the mutex,
  // so Status and Answer can get in meanwhile. The last button is the fallback: with the captions
  // "Sim" and "Não", `last` is 1 and a shutdown returns 1.
  int MessageDlg(const std::string& text, TMsgDlgType,
                 const std::vector<std::string>& captions) override {
    const int last = captions.empty() ? 0 : static_cast<int>(captions.size()) - 1;
    std::unique_lock<std::mutex> lock(job_.mutex_);
    // Once shutdown has begun no answer is waited for: a later question takes the last button at
    // once and leaves no message.
    if (job_.shuttingDown_) return last;
    job_.question_ = text;
    job_.buttons_ = captions;
    job_.answer_.reset();
    job_.state_ = "asking";
    // The condition tests the answer and the flag themselves, so a wake-up with neither of them
    // set goes back to waiting.
    job_.answered_.wait(lock, [this] { return job_.answer_.has_value() || job_.shuttingDown_; });
    const int answer = job_.answer_.value_or(last);
    // With no captions the index is 0 of 0 buttons, hence the range check; the question is then
    // recorded with an empty answer.
    job_.messages_.push_back(text + " " +
                             (answer >= 0 && answer < static_cast<int>(captions.size())
                                  ? captions[static_cast<size_t>(answer)]
                                  : std::string()));
    // Answer has already cleared these, but a wait ended by Shutdown has not.
    job_.question_.reset();
    job_.buttons_.clear();
    job_.state_ = "running";
    return answer;
  }

  void ShowMessage(const std::string& text) override {
    std::lock_guard<std::mutex> lock(job_.mutex_);
    job_.messages_.push_back(text);
  }

  void ShowProgress(int done, int total) override {
    std::lock_guard<std::mutex> lock(job_.mutex_);
    job_.done_ = done;
    job_.total_ = total;
  }

 private:
  PrintJob& job_;
};

// The run's thread uses this object, and destroying a std::thread that is still joinable ends the
// process, so the join must come before the members go.
PrintJob::~PrintJob() {
  Shutdown();
}

// The slot is taken first and then handed on: a failure before the thread exists releases it in
// the catch below, and from then on the RunSlotHold in Run does.
bool PrintJob::Start(const PrintRequest& request) {
  const bool numbering = request.options.updateNumbering;
  if (!slot_.TryAcquire((numbering ? "impressão com numeração de " : "impressão de ") +
                        request.user)) {
    return false;
  }
  try {
    if (thread_.joinable()) thread_.join();  // the previous run is over: it released the slot
    const std::string extension = request.options.layout == "text" ? ".txt" : ".pdf";
    OutputStaging staging = outputs_.Stage(request.databaseId, request.options.from,
                                           request.options.to, request.federalIds, extension);
    long long auditId = 0;
    try {
      // Begun before the status fields are reset, so when this raises, Status still shows the
      // previous run's outcome.
      auditId = AuditLog::Begin(request.options.database.value_or(""), request.user,
                                numbering ? "numeração" : "impressão", request.what);
    } catch (...) {
      outputs_.Drop(staging);
      throw;
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      state_ = "running";
      user_ = request.user;
      databaseId_ = request.databaseId;
      done_ = total_ = pages_ = pageCount_ = 0;
      messages_.clear();
      question_.reset();
      buttons_.clear();
      answer_.reset();
      error_.clear();
      files_.clear();
      shuttingDown_ = false;
    }
    PrintRequest run = request;
    run.options.output = staging.output;
    run.options.split = true;  // one book per establishment, each in its own folder
    run.options.yes = false;
    // Everything is captured by value, because `request` is the caller's and may be gone while the
    // run goes on.
    thread_ = std::thread([this, run, staging, auditId] { Run(run, staging, auditId); });
  } catch (...) {
    slot_.Release();
    throw;
  }
  return true;
}

void PrintJob::Run(PrintRequest request, OutputStaging staging, long long auditId) {
  // Declared first and so destroyed last: the slot becomes free only after the outcome and the
  // audit record are written, which leaves the next Start almost nothing to wait for in its join.
  RunSlotHold hold(slot_);
  PageUI ui(*this);
  PrintHooks hooks;
  hooks.say = [this](const std::string& text, bool) {
    std::lock_guard<std::mutex> lock(mutex_);
    messages_.push_back(PageWords(text));
  };
  hooks.follow = [this](const TkrwReport&, livro::BookTally& tally) {
    // Copies the running count under the mutex, so Status can read it while the book is being
    // printed.
    tally.OnPage = [this, &tally] {
      std::lock_guard<std::mutex> lock(mutex_);
      pages_ = tally.Pages();
    };
  };
  const PrintOptions& options = request.options;
  try {
    const PrintOutcome outcome = ExecutePrint(options, ui, hooks);
    if (outcome.status == kExitRunFailed) {
      outputs_.Drop(staging);
      Refused(options);
    } else {
      std::vector<std::string> files;
      // Settle has to come before Drop, as it takes the books from the staging. Both run before
      // the mutex is locked, so file work does not hold up Status.
      if (outcome.status == kExitPrinted) files = outputs_.Settle(staging);
      outputs_.Drop(staging);
      std::lock_guard<std::mutex> lock(mutex_);
      pageCount_ = outcome.pageCount;
      pages_ = outcome.pageCount;
      // A printed status that yields no file is shown as "empty", not "done".
      if (outcome.status == kExitPrinted && !files.empty()) {
        state_ = "done";
        files_ = files;
        messages_.push_back(outcome.closingLine);
      } else {
        state_ = outcome.status == kExitCancelled ? "cancelled" : "empty";
      }
    }
  } catch (const std::exception& e) {
    outputs_.Drop(staging);
    std::lock_guard<std::mutex> lock(mutex_);
    state_ = "failed";
    error_ = PageWords(e.what());
  }
  // The state is final here; Result turns it into the closing text of the record that Start began.
  AuditLog::End(options.database.value_or(""), auditId, Result());
}

// Call it only for an ended run: a state other than the three tested falls through to the failure
// text, so a "running" one would read as failed.
std::string PrintJob::Result() const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (state_ == "done") {
    std::string text = "impresso: " + std::to_string(pageCount_) + " página(s)";
    for (const std::string& f : files_) text += "; " + f;
    return text;
  }
  if (state_ == "cancelled") return "cancelado na confirmação; nada gravado";
  if (state_ == "empty") return "nenhuma página impressa";
  return "falhou; nada gravado: " + error_;
}

void PrintJob::Refused(const PrintOptions& options) {
  std::vector<std::string> lines;
  try {
    // The check runs without the mutex, so Status keeps answering meanwhile. Only findings of
    // severity "erro" are passed on to the page.
    const nlohmann::json check = CheckForPrint(options);
    for (const nlohmann::json& finding : check["findings"]) {
      if (finding["severity"] == "erro") lines.push_back(finding["text"].get<std::string>());
    }
  } catch (const std::exception&) {
    // the refusal is told without its findings
  }
  std::lock_guard<std::mutex> lock(mutex_);
  state_ = "failed";
  error_ =
      "a verificação do banco de dados encontrou erros; nada foi impresso (corrija o banco de "
      "dados; \"Verificar dados\" lista os erros).";
  // Appended, so what the run has already said stays ahead of the findings.
  messages_.insert(messages_.end(), lines.begin(), lines.end());
}

nlohmann::json PrintJob::Status() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // One lock covers the whole object, so the page never gets the state of one moment with the
  // messages of another.
  nlohmann::json status = {{"state", state_}, {"done", done_},          {"total", total_},
                           {"pages", pages_}, {"messages", messages_},  {"pageCount", pageCount_},
                           {"user", user_},   {"database", databaseId_}};
  if (question_) status["question"] = {{"text", *question_}, {"buttons", buttons_}};
  if (!error_.empty()) status["error"] = error_;
  if (!files_.empty()) {
    status["files"] = files_;
    // Only the name of the first file: "/livros/a/livro.pdf" becomes "livro.pdf".
    status["file"] = std::filesystem::path(files_.front()).filename().string();
  }
  return status;
}

bool PrintJob::Answer(int index, const std::string& user) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A second click gets false even before the run's thread has woken, since the first one has
    // already removed the question.
    if (!question_ || answer_ || user != user_ || index < 0 ||
        index >= static_cast<int>(buttons_.size())) {
      return false;
    }
    answer_ = index;
    question_.reset();  // answered: the page no longer shows it
    buttons_.clear();
  }
  answered_.notify_all();
  return true;
}

void PrintJob::Shutdown() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the mutex, so the run's thread cannot test its condition just before the change
    // and then sleep through the notification.
    shuttingDown_ = true;
  }
  answered_.notify_all();
  // Joined without the mutex, which Run still needs in order to finish. A second call finds
  // nothing joinable and does nothing.
  if (thread_.joinable()) thread_.join();
}
