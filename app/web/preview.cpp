// Following the preview's process as its parts of pages come, and drawing its pages as PNG.
#include "app/web/preview.h"

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/app_error.h"
#include "app/job/job_fields.h"
#include "app/job/print_job.h"
#include "app/web/child_process.h"
#include "app/web/preview_child.h"
#include "app/web/print_choices.h"

namespace fs = std::filesystem;

namespace {

using nlohmann::json;

// Each preview runs in a child process followed by a thread of its own, which turns the child's
// JSON events into the state that Status, Wait and Page read. `mutex_` guards the map and the
// changing fields of its runs, and `changed_` wakes the waiters when pages arrive or a run ends.
// `drawMutex_` separately guards the files of the preview folders, so slow drawing does not block
// status requests. The two are not held together. A run stays in the map after its end, so its
// pages can still be asked for, until the same owner starts another.
constexpr const char* kMessagePrefix = "livro-icms: ";
// Draws a page of the preview's PDF as PNG (poppler-utils).
constexpr const char* kPageDrawer = "/usr/bin/pdftoppm";
constexpr int kPreviewDpi = 110;
// A preview waits this long at most for another program's write lock (a print storing the
// numbering holds it until its book is stored); it reads the committed state meanwhile.
constexpr int kPreviewLockSeconds = 5;
// How long a request for a page not laid out yet waits for it.
constexpr std::chrono::seconds kPageWait{60};

// A folder name for the account: its own name is made of a-z, 0-9, '.', '_', '-'.
std::string OwnerFolder(const std::string& owner) {
  // Any other character becomes '_', so "ana.b" gives "previa-ana_b"; no slash survives, and the
  // result is a single folder name. An empty owner gives "previa-local".
  std::string name;
  for (const char c : owner) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    name.push_back(plain ? c : '_');
  }
  return "previa-" + (name.empty() ? std::string("local") : name);
}

// The lines the preview's process wrote on its standard error (the check's refusal), in the
// page's words.
std::vector<std::string> LogLines(const std::string& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    // rfind at position 0 tests only the start of the line, so the prefix is cut there and left
    // alone elsewhere. A log that cannot be opened gives no lines.
    if (line.rfind(kMessagePrefix, 0) == 0) line = line.substr(std::string(kMessagePrefix).size());
    if (!line.empty()) lines.push_back(PageWords(line));
  }
  return lines;
}

}  // namespace

// One owner's preview. `job` and `folder` are set before the thread starts and only read
// afterwards; the fields that report progress change under `mutex_`.
struct Preview::Run {
  struct Part {
    // Page numbers of the whole book, from 1, both ends included.
    int first = 0, last = 0;
    std::string file;
  };
  livro::PrintJob job;
  fs::path folder;
  std::string state = "running";
  int laidOut = 0, done = 0, total = 0, pages = 0;
  std::vector<std::string> messages;
  std::string error;
  std::vector<Part> parts;
  // Points to a local of Follow and owns nothing; it is set and used under `mutex_`, and cleared
  // there before the child object goes away.
  ChildProcess* child = nullptr;  // while it runs
  std::thread thread;
};

Preview::Preview(std::string folder, int maxRuns)
    : folder_(std::move(folder)), maxRuns_(std::max(maxRuns, 1)) {}

// The joins are made without `mutex_`, because each Follow needs it to record its end and would
// otherwise wait forever. They cannot be left out: destroying a joinable thread ends the process.
Preview::~Preview() {
  StopAll();
  for (auto& [owner, run] : runs_) {
    if (run->thread.joinable()) run->thread.join();
  }
}

bool Preview::Start(PrintOptions options, const std::string& owner) {
  // Whatever the choices say, a preview stores no numbering and writes one unsplit book, so these
  // fields are overwritten before the job is validated.
  options.updateNumbering = false;
  options.yes = false;
  options.split = false;
  options.trace.reset();
  options.jobs = 1;  // the pages come through this process, in order
  // Only shortens the wait: 30 becomes 5, while 3 stays 3.
  options.lockTimeoutSeconds = std::min(options.lockTimeoutSeconds, kPreviewLockSeconds);
  const fs::path folder = fs::path(folder_) / OwnerFolder(owner);
  options.output = (folder / "previa.pdf").string();
  auto run = std::make_unique<Run>();
  // Validation comes before the lock and before the map changes, so options it refuses by throwing
  // leave the owner's last preview as it was.
  run->job = livro::ValidatePrintJob(options);
  run->folder = folder;
  std::unique_ptr<Run> earlier;
  {
    // Counting, checking and inserting happen under one lock, so two simultaneous calls cannot
    // both take the last free place.
    std::lock_guard<std::mutex> lock(mutex_);
    int running = 0;
    for (const auto& [name, r] : runs_) running += r->state == "running" ? 1 : 0;
    const auto it = runs_.find(owner);
    if (stopping_ || running >= maxRuns_ || (it != runs_.end() && it->second->state == "running")) {
      return false;
    }
    // The old run is moved out, not overwritten, since its thread may still be joinable; it is
    // joined below, once the lock is released.
    if (it != runs_.end()) earlier = std::move(it->second);
    // The reference is taken before the pointer moves into the map. The Run itself stays at the
    // same heap address, so the thread can keep using it while other owners are added.
    Run& r = *run;
    runs_[owner] = std::move(run);
    r.thread = std::thread([this, &r] { Follow(r); });
  }
  if (earlier && earlier->thread.joinable()) earlier->thread.join();  // only its end is left
  return true;
}

// Body of the run's thread. Exceptions from the steps up to the child's end become a failed
// result, so the code below the try block sets a final state for them too.
void Preview::Follow(Run& run) {
  json result;
  const std::string log = (run.folder / "previa.log").string();
  try {
    {
      // Page draws into this same folder under the same mutex, so the old files are not removed
      // while a page is being drawn from them.
      std::lock_guard<std::mutex> drawing(drawMutex_);  // no page of the last one is being drawn
      fs::remove_all(run.folder);
      fs::create_directories(run.folder);
    }
    ChildProcess child(OwnProgram(), {kServePreviewCommand}, ChildSetup{true, log});
    {
      std::lock_guard<std::mutex> lock(mutex_);
      run.child = &child;
      // StopAll may have run before `child` was set and found nothing to signal; this check stops
      // the child in that case.
      if (stopping_) kill(child.Pid(), SIGTERM);
    }
    child.Send(json{{"job", livro::JobToJson(run.job)}}.dump());
    // The wait for the next event is made without the lock, which is taken only to apply each one,
    // so Status and Page can answer during the run.
    while (const std::optional<json> event = child.NextEvent()) {
      std::lock_guard<std::mutex> lock(mutex_);
      if (const auto it = event->find("progress"); it != event->end() && it->size() == 2) {
        run.done = (*it)[0].get<int>();
        run.total = (*it)[1].get<int>();
      } else if (const auto laidOut = event->find("laidOut"); laidOut != event->end()) {
        run.laidOut = laidOut->get<int>();
      } else if (const auto part = event->find("part"); part != event->end()) {
        run.parts.push_back({part->at("first").get<int>(), part->at("last").get<int>(),
                             (run.folder / part->at("file").get<std::string>()).string()});
        // `pages` moves only when a closed part arrives, while `laidOut` also counts pages still
        // in an open part. With 5 laid out and parts up to page 3, only 3 can be shown.
        run.pages = run.parts.back().last;
        changed_.notify_all();
      } else if (const auto message = event->find("message"); message != event->end()) {
        run.messages.push_back(PageWords(message->get<std::string>()));
      } else if (const auto r = event->find("result"); r != event->end()) {
        result = *r;
      }
    }
    const int status = child.Wait();
    std::lock_guard<std::mutex> lock(mutex_);
    run.child = nullptr;
    // A child that ended without a result event is judged by its exit status.
    if (!result.is_object()) result = {{"status", status}};
  } catch (const std::exception& e) {
    result = {{"status", kExitRunFailed}, {"error", e.what()}};
  }
  const int status = result.value("status", kExitRunFailed);
  std::vector<std::string> logLines;
  // The log is read only for a refused or failed run, and before taking the lock, so reading the
  // file holds nobody up.
  if (status != kExitPrinted && status != kExitNothingPrinted) logLines = LogLines(log);
  std::lock_guard<std::mutex> lock(mutex_);
  if (status == kExitPrinted) {
    run.state = "done";
    run.pages = result.value("pages", run.pages);
  } else if (status == kExitCancelled) {
    run.state = "cancelled";
  } else if (status == kExitNothingPrinted) {
    run.state = "empty";
  } else {
    run.state = "failed";
    run.messages.insert(run.messages.end(), logLines.begin(), logLines.end());
    // The child's own error comes first, then the last line of its log, then a general sentence,
    // so a failed run always has an error text.
    run.error = result.contains("error") ? PageWords(result["error"].get<std::string>())
                : !logLines.empty()      ? logLines.back()
                                         : std::string("a pré-visualização falhou");
  }
  // An unfinished or empty run shows no pages, even if parts had arrived; Page calls still waiting
  // wake up and return nothing.
  if (run.state != "done") run.pages = 0;
  changed_.notify_all();
}

json Preview::Status(const std::string& owner) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = runs_.find(owner);
  if (it == runs_.end()) {
    return {{"state", "idle"}, {"pages", 0}, {"laidOut", 0},
            {"done", 0},       {"total", 0}, {"messages", json::array()}};
  }
  const Run& run = *it->second;
  json status = {{"state", run.state}, {"pages", run.pages}, {"laidOut", run.laidOut},
                 {"done", run.done},   {"total", run.total}, {"messages", run.messages}};
  if (!run.error.empty()) status["error"] = run.error;
  return status;
}

json Preview::Wait(const std::string& owner) const {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // An owner without a run ends the wait at once, and Status then answers "idle".
    changed_.wait(lock, [this, &owner] {
      const auto it = runs_.find(owner);
      return it == runs_.end() || it->second->state != "running";
    });
  }
  // Called after the block has released the lock: Status takes the same mutex, which is not
  // recursive.
  return Status(owner);
}

std::optional<std::string> Preview::Page(const std::string& owner, int number, bool& coming) const {
  coming = false;
  std::string pdf;
  int index = 0;
  fs::path folder;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // The run is looked up again at each wake-up, since Start may have replaced it while the lock
    // was released. Stopping or the run's end also ends the wait.
    const auto ready = [this, &owner, number] {
      const auto it = runs_.find(owner);
      return stopping_ || it == runs_.end() || it->second->state != "running" ||
             number <= it->second->pages;
    };
    // A page not laid out yet is waited for (the run goes on).
    if (number >= 1) changed_.wait_for(lock, kPageWait, ready);
    const auto it = runs_.find(owner);
    if (it == runs_.end() || number < 1) return std::nullopt;
    const Run& run = *it->second;
    if (number > run.pages) {
      // Tells a page that may still come from one the book does not have: only the first is worth
      // asking for again.
      coming = run.state == "running";
      return std::nullopt;
    }
    for (const Run::Part& part : run.parts) {
      if (number >= part.first && number <= part.last) {
        pdf = part.file;
        // Each part is a PDF counted from 1, so in a part with pages 2 to 3, page 3 of the book is
        // page 3 - 2 + 1 = 2 of the file.
        index = number - part.first + 1;
      }
    }
    // The folder and the part's path are copied out, so drawing needs neither the Run nor
    // `mutex_`.
    folder = run.folder;
  }
  if (pdf.empty()) return std::nullopt;
  // Each page is drawn when it is first asked for.
  std::lock_guard<std::mutex> drawing(drawMutex_);
  // The file is named by the page's number in the book, not in its part; with -singlefile,
  // pdftoppm adds only ".png" to this stem.
  const std::string stem = (folder / ("pagina-" + std::to_string(number))).string();
  const std::string png = stem + ".png";
  std::error_code ec;
  // Checked under `drawMutex_`, so of two requests for the same page the second finds the first
  // one's file and does not draw again.
  if (fs::is_regular_file(png, ec)) return png;
  const ProgramResult drawn =
      RunProgram(kPageDrawer,
                 {"-png", "-r", std::to_string(kPreviewDpi), "-f", std::to_string(index), "-l",
                  std::to_string(index), "-singlefile", pdf, stem},
                 [](pid_t) {});
  if (drawn.status != 0 || !fs::is_regular_file(png, ec)) return std::nullopt;
  return png;
}

// Only signals and returns; each Follow records its own end later. `stopping_` is not reset, so
// Start refuses every later preview.
void Preview::StopAll() {
  std::lock_guard<std::mutex> lock(mutex_);
  stopping_ = true;
  for (const auto& [owner, run] : runs_) {
    if (run->child != nullptr) kill(run->child->Pid(), SIGTERM);
  }
  changed_.notify_all();
}
