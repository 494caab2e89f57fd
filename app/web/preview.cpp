// Drawing the preview in a `livro-icms print` process of its own, into PNG pages.
#include "app/web/preview.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>

#include "app/app_error.h"
#include "app/job/job_fields.h"
#include "app/job/print_job.h"
#include "app/web/child_process.h"
#include "app/web/print_choices.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kMessagePrefix = "livro-icms: ";
// Draws a page of the preview's PDF as PNG (poppler-utils).
constexpr const char* kPageDrawer = "/usr/bin/pdftoppm";
constexpr int kPreviewDpi = 110;

// A folder name for the account: its own name is made of a-z, 0-9, '.', '_', '-'.
std::string OwnerFolder(const std::string& owner) {
  std::string name;
  for (const char c : owner) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    name.push_back(plain ? c : '_');
  }
  return "previa-" + (name.empty() ? std::string("local") : name);
}

// The pages the run's closing line counts ("121 páginas, 2 livros, ...").
int PrintedPages(const std::vector<std::string>& lines) {
  static const std::regex kPages(R"(^(\d+) páginas?, )");
  std::smatch m;
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    if (std::regex_search(*it, m, kPages)) return std::stoi(m[1]);
  }
  return 0;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t end = text.find('\n', begin);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(begin, end - begin);
    if (line.rfind(kMessagePrefix, 0) == 0) line = line.substr(std::string(kMessagePrefix).size());
    if (!line.empty()) lines.push_back(PageWords(line));
    begin = end + 1;
  }
  return lines;
}

}  // namespace

Preview::~Preview() {
  StopAll();
}

bool Preview::Begin(const std::string& owner) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (stopping_ || running_.count(owner) != 0 || static_cast<int>(running_.size()) >= maxRuns_) {
    return false;
  }
  running_.insert(owner);
  books_.erase(owner);
  return true;
}

void Preview::End(const std::string& owner, pid_t pid) {
  std::lock_guard<std::mutex> lock(mutex_);
  running_.erase(owner);
  processes_.erase(pid);
}

std::optional<nlohmann::json> Preview::Render(PrintOptions options, const std::string& owner) {
  if (!Begin(owner)) return std::nullopt;
  pid_t pid = -1;
  try {
    const fs::path folder = fs::path(folder_) / OwnerFolder(owner);
    fs::remove_all(folder);
    fs::create_directories(folder);
    options.output = (folder / "previa.pdf").string();
    options.updateNumbering = false;
    options.yes = false;
    options.split = false;
    options.trace.reset();
    options.jobs = 1;
    std::vector<std::string> args = {"print"};
    for (std::string& a : livro::JobToArgs(livro::ValidatePrintJob(options))) {
      args.push_back(std::move(a));
    }
    const ProgramResult run = RunProgram(OwnProgram(), args, [this, &pid](pid_t started) {
      std::lock_guard<std::mutex> lock(mutex_);
      pid = started;
      processes_.insert(started);
      if (stopping_) kill(started, SIGTERM);
    });
    std::vector<std::string> messages = Lines(run.err);
    const int pages = run.status == kExitPrinted ? PrintedPages(messages) : 0;
    nlohmann::json answer = {{"pages", pages}, {"messages", messages}};
    if (run.status == kExitPrinted) {
      answer["state"] = "done";
    } else if (run.status == kExitCancelled) {
      answer["state"] = "cancelled";
    } else if (run.status == kExitNothingPrinted) {
      answer["state"] = "empty";
    } else {
      answer["state"] = "failed";
      answer["error"] =
          messages.empty() ? std::string("a pré-visualização falhou") : messages.back();
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      books_[owner] = Book{options.output, pages};
    }
    End(owner, pid);
    return answer;
  } catch (...) {
    End(owner, pid);
    throw;
  }
}

std::optional<std::string> Preview::Page(const std::string& owner, int number) const {
  Book book;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = books_.find(owner);
    if (it == books_.end() || number < 1 || number > it->second.pages) return std::nullopt;
    book = it->second;
  }
  // Each page is drawn when it is first asked for.
  std::lock_guard<std::mutex> drawing(drawMutex_);
  const fs::path folder = fs::path(book.pdf).parent_path();
  const std::string stem = (folder / ("pagina-" + std::to_string(number))).string();
  const std::string png = stem + ".png";
  std::error_code ec;
  if (fs::is_regular_file(png, ec)) return png;
  const ProgramResult drawn =
      RunProgram(kPageDrawer,
                 {"-png", "-r", std::to_string(kPreviewDpi), "-f", std::to_string(number), "-l",
                  std::to_string(number), "-singlefile", book.pdf, stem},
                 [](pid_t) {});
  if (drawn.status != 0 || !fs::is_regular_file(png, ec)) return std::nullopt;
  return png;
}

void Preview::StopAll() {
  std::lock_guard<std::mutex> lock(mutex_);
  stopping_ = true;
  for (const pid_t pid : processes_) kill(pid, SIGTERM);
}
