// Terminal dialogs: asked on the terminal, answered by --yes, or "no" without a terminal.
#include "app/terminal_ui.h"

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>

#include "app/book_output.h"
#include "app/progress_line.h"
#include "app/stderr_lines.h"
#include "host/base/strings.h"
#include "host/engine/report.h"

namespace {

// Asks the questions of a run on a terminal and draws its progress on one line that is rewritten
// in place. MessageDlg returns a button index, from --yes, from the typed answer, or the last
// button when nobody can answer. FollowRun links a report and its tally, after which DrawProgress
// is reached both from ShowProgress and from the page callback. This constant is the least time
// between redraws made by that callback.
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);

std::string ReadLine(std::FILE* in) {
  std::string line;
  // Input that ends without a newline still gives its last line; at the end of input the result is
  // empty.
  for (int c = std::fgetc(in); c != EOF && c != '\n'; c = std::fgetc(in)) {
    line.push_back(static_cast<char>(c));
  }
  return Trim(line);
}

// First button whose caption the answer names, letter case ignored, or by its first letter.
int ButtonOf(const std::string& answer, const std::vector<std::string>& captions) {
  // Whole captions are tried before first letters, so with "Não" and "Nunca" the answer "nunca"
  // picks the second. With "Sim" and "Não", "n" gives 1 and "talvez" gives -1.
  for (size_t i = 0; i < captions.size(); ++i) {
    if (SameText(answer, captions[i])) return static_cast<int>(i);
  }
  if (!answer.empty()) {
    for (size_t i = 0; i < captions.size(); ++i) {
      if (!captions[i].empty() && SameText(answer.substr(0, 1), captions[i].substr(0, 1))) {
        return static_cast<int>(i);
      }
    }
  }
  return -1;
}

}  // namespace

// `in` is tested for null before fileno, which needs a real stream. A null, piped or redirected
// input makes the dialog non-interactive.
TerminalUI::TerminalUI(bool assumeYes, std::FILE* in, std::FILE* err, bool showProgress)
    : assumeYes_(assumeYes),
      in_(in),
      err_(err),
      interactive_(in != nullptr && isatty(fileno(in)) != 0),
      showProgress_(showProgress) {}

TerminalUI::~TerminalUI() = default;

int TerminalUI::MessageDlg(const std::string& text, TMsgDlgType,
                           const std::vector<std::string>& captions) {
  // With no captions this is -1, hence the max with 0 wherever it is returned.
  const int last = static_cast<int>(captions.size()) - 1;
  if (assumeYes_) {
    std::fprintf(err_, "livro-icms: %s %s\n", text.c_str(),
                 captions.empty() ? "" : captions[0].c_str());
    return 0;
  }
  if (!interactive_) {
    // Nobody can answer: the question is not confirmed, and --yes is how to confirm it.
    WritePrefixedLines(err_, text);
    WritePrefixedLines(err_, "não confirmada (sem terminal): use --yes para responder \"" +
                                 (captions.empty() ? std::string() : captions[0]) + "\".");
    unconfirmed_ = true;
    return std::max(last, 0);
  }
  std::string choices;
  for (const std::string& caption : captions) choices += (choices.empty() ? "" : "/") + caption;
  for (;;) {
    std::fprintf(err_, "livro-icms: %s [%s] ", text.c_str(), choices.c_str());
    std::fflush(err_);
    // Ends the loop when input closes: an empty read matches no button, the question is printed
    // once more, and this test then returns the last button.
    if (std::feof(in_)) return std::max(last, 0);
    const int button = ButtonOf(ReadLine(in_), captions);
    if (button >= 0) return button;
  }
}

void TerminalUI::ShowMessage(const std::string& text) { WritePrefixedLines(err_, text); }

void TerminalUI::ShowProgress(int done, int total) {
  done_ = done;
  total_ = total;
  // Remembers which pass the count belongs to, for DrawProgress to compare.
  doneDrawing_ = report_ == nullptr || report_->IsDrawNormal();
  DrawProgress();
}

void TerminalUI::ShowWorkersProgress(int done, int total, int pages) {
  // Stored first, because ShowProgress draws at once.
  workersPages_ = pages;
  ShowProgress(done, total);
}

void TerminalUI::FollowRun(const TkrwReport* report, livro::BookTally* tally) {
  report_ = report;
  if (tally != nullptr) {
    // The callback holds `this`, so the tally must not report pages after this object is gone.
    tally->OnPage = [this] {
      const auto now = std::chrono::steady_clock::now();
      if (now - lastDrawn_ >= kRedrawEvery) DrawProgress();
    };
  }
}

void TerminalUI::DrawProgress() {
  if (!showProgress_ || isatty(fileno(err_)) == 0 || total_ <= 0) return;
  lastDrawn_ = std::chrono::steady_clock::now();
  // The count of the pass before does not carry into the next one.
  const bool drawing = report_ == nullptr || report_->IsDrawNormal();
  // After a counting pass that ended at 40 of 40, the first page of the drawing pass shows
  // establishment 1/40 until ShowProgress brings a new count.
  const int done = drawing == doneDrawing_ ? std::clamp(done_, 0, total_) : 0;
  std::string what;
  if (report_ != nullptr) {
    // Set once a counting pass is seen and never cleared, so a run with a single pass gets no pass
    // label.
    if (!drawing) twoPasses_ = true;
    if (twoPasses_) {
      what = report_->IsDrawNormal() ? "2ª passagem — " : "1ª passagem (contagem de folhas) — ";
    }
  }
  // Names the establishment in progress: 2 done of 40 shows 3/40, and 40 done stays at 40/40.
  what += fmt::format("estabelecimento {}/{}", std::min(done + 1, total_), total_);
  if (report_ != nullptr) what += " — página " + FormatThousands(report_->PageCount());
  if (workersPages_ >= 0) what += " — página " + FormatThousands(workersPages_);
  if (what.front() == 'e') what.front() = 'E';
  const std::string line = FitProgressLine(static_cast<double>(done) / total_, what,
                                           TerminalColumns(fileno(err_)));
  // The return goes back to the line's start, and the escape sequence clears what a longer earlier
  // line left behind.
  std::fprintf(err_, "\r%s\x1b[K", line.c_str());
  std::fflush(err_);
  progressShown_ = true;
}

void TerminalUI::FinishProgress() {
  if (progressShown_) std::fputc('\n', err_);
  progressShown_ = false;
}
