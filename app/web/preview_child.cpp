// The child's side of the preview: the print's run with a sink beside its output that writes the
// pages in parts, each a PDF of its own finished as soon as its pages are laid out.
#include "app/web/preview_child.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "app/app_error.h"
#include "app/book_output.h"
#include "app/job/job_fields.h"
#include "app/print_command.h"
#include "app/web/child_job.h"
#include "app/web/child_process.h"
#include "host/base/exception.h"
#include "host/engine/host_ui.h"
#include "host/render/output.h"

namespace fs = std::filesystem;

namespace {

using nlohmann::json;

// The first part holds one page, each next one twice as many, up to this; a part that has been
// open this long is closed at its next page.
constexpr int kLargestPart = 32;
constexpr std::chrono::milliseconds kLongestPart{500};

// Internal setting of the tests: once the first part is handed over, the preview waits until the
// file it names exists (the test sees the first page while the rest is not laid out yet).
constexpr const char* kTestHold = "LIVRO_ICMS_INTERNAL_TEST_HOLD";

void HoldForTest() {
  const char* file = std::getenv(kTestHold);
  if (file == nullptr || *file == '\0') return;
  std::error_code ec;
  while (!fs::exists(file, ec)) usleep(20'000);
}

// Writes the pages in parts of their own ("parte-1.pdf", "parte-2.pdf" from page 2, ...).
class PreviewParts final : public livro::PageSink {
 public:
  PreviewParts(fs::path folder, livro::LayoutMode mode) : folder_(std::move(folder)), mode_(mode) {}

  void AddPage(const livro::Page& page) override {
    if (!part_) {
      file_ = "parte-" + std::to_string(pages_ + 1) + ".pdf";
      part_ = CreateOutput((folder_ / file_).string(), mode_);
      first_ = pages_ + 1;
      opened_ = std::chrono::steady_clock::now();
    }
    part_->AddPage(page);
    ++pages_;
    if (pages_ - first_ + 1 >= size_ ||
        std::chrono::steady_clock::now() - opened_ >= kLongestPart) {
      Close();
    }
  }

  /// Closes the part still open, if any.
  void Close() {
    if (!part_) return;
    part_->Finish();
    part_.reset();
    WriteChildEvent({{"part", {{"file", file_}, {"first", first_}, {"last", pages_}}}});
    if (first_ == 1) HoldForTest();
    size_ = std::min(size_ * 2, kLargestPart);
  }

 private:
  fs::path folder_;
  livro::LayoutMode mode_;
  std::unique_ptr<livro::FileOutput> part_;
  std::string file_;
  int first_ = 0, pages_ = 0, size_ = 1;
  std::chrono::steady_clock::time_point opened_;
};

// A preview asks nothing (it stores no numbering); its progress goes to the server.
class PreviewUI final : public livro::HostUserInterface {
 public:
  int MessageDlg(const std::string&, TMsgDlgType,
                 const std::vector<std::string>& captions) override {
    return captions.empty() ? 0 : static_cast<int>(captions.size()) - 1;
  }
  void ShowMessage(const std::string& text) override { WriteChildEvent({{"message", text}}); }
  void ShowProgress(int done, int total) override {
    WriteChildEvent({{"progress", {done, total}}});
  }
};

json PreviewServed(const livro::PrintJob& job) {
  if (job.StoresNumbering()) throw Exception("a pré-visualização nunca grava a numeração");
  PreviewParts parts(fs::path(job.Output.Path).parent_path(), job.Layout);
  PreviewUI ui;
  PrintHooks hooks;
  hooks.say = [](const std::string& text, bool) { WriteChildEvent({{"message", text}}); };
  hooks.follow = [&parts](const TkrwReport&, livro::BookTally& tally) {
    tally.Beside = &parts;
    tally.OnPage = [&tally] { WriteChildEvent({{"laidOut", tally.Pages()}}); };
  };
  const PrintOutcome outcome = ExecutePrint(job, PartFlags{}, ui, hooks);
  parts.Close();
  if (outcome.status == kExitPrinted) {
    // What was laid out, without the preview's own file.
    const std::string line =
        ClosingLine(outcome.pageCount, outcome.books, outcome.establishments, {});
    WriteChildEvent({{"message", line.substr(0, line.find(';'))}});
  }
  return {{"status", outcome.status}, {"pages", outcome.pageCount}};
}

}  // namespace

livro::Command SetupServePreviewCommand(CLI::App& app) {
  CLI::App* cli = app.add_subcommand(kServePreviewCommand, "");
  cli->group("");  // hidden: started by the server only
  return {cli, [] {
            return RunChildJob("a pré-visualização não recebeu o seu trabalho", PreviewServed);
          }};
}
