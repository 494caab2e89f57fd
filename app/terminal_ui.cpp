// Terminal dialogs: asked on the terminal, answered by --yes, or "no" without a terminal.
#include "app/terminal_ui.h"

#include <unistd.h>

#include <algorithm>

#include "host/base/strings.h"

namespace {

constexpr int kProgressWidth = 40;

std::string ReadLine(std::FILE* in) {
  std::string line;
  for (int c = std::fgetc(in); c != EOF && c != '\n'; c = std::fgetc(in)) {
    line.push_back(static_cast<char>(c));
  }
  return Trim(line);
}

// First button whose caption the answer names, letter case ignored, or by its first letter.
int ButtonOf(const std::string& answer, const std::vector<std::string>& captions) {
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

TerminalUI::TerminalUI(bool assumeYes, std::FILE* in, std::FILE* err, bool showProgress)
    : assumeYes_(assumeYes),
      in_(in),
      err_(err),
      interactive_(in != nullptr && isatty(fileno(in)) != 0),
      showProgress_(showProgress) {}

TerminalUI::~TerminalUI() = default;

int TerminalUI::MessageDlg(const std::string& text, TMsgDlgType,
                           const std::vector<std::string>& captions) {
  const int last = static_cast<int>(captions.size()) - 1;
  if (assumeYes_) {
    std::fprintf(err_, "livro-icms: %s %s\n", text.c_str(),
                 captions.empty() ? "" : captions[0].c_str());
    return 0;
  }
  if (!interactive_) {
    // Nobody can answer: say so, and how to answer without a terminal.
    std::fprintf(err_,
                 "%s\nNão há terminal para responder a esta pergunta: a resposta é \"%s\". Para "
                 "responder \"%s\", use a opção --yes.\n",
                 text.c_str(),
                 captions.empty() ? "" : captions[static_cast<size_t>(std::max(last, 0))].c_str(),
                 captions.empty() ? "" : captions[0].c_str());
    return std::max(last, 0);
  }
  std::string choices;
  for (const std::string& caption : captions) choices += (choices.empty() ? "" : "/") + caption;
  for (;;) {
    std::fprintf(err_, "livro-icms: %s [%s] ", text.c_str(), choices.c_str());
    std::fflush(err_);
    if (std::feof(in_)) return std::max(last, 0);
    const int button = ButtonOf(ReadLine(in_), captions);
    if (button >= 0) return button;
  }
}

void TerminalUI::ShowMessage(const std::string& text) {
  std::fprintf(err_, "livro-icms: %s\n", text.c_str());
}

void TerminalUI::ShowProgress(int done, int total) {
  if (!showProgress_ || isatty(fileno(err_)) == 0 || total <= 0) return;
  const int filled = kProgressWidth * std::clamp(done, 0, total) / total;
  std::fprintf(err_, "\r[%s%s] %d/%d", std::string(filled, '#').c_str(),
               std::string(kProgressWidth - filled, ' ').c_str(), done, total);
  std::fflush(err_);
  progressShown_ = true;
}

void TerminalUI::FinishProgress() {
  if (progressShown_) std::fputc('\n', err_);
  progressShown_ = false;
}
