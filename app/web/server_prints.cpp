// Running the server's prints in child processes, their turns and their question to the page.
#include "app/web/server_prints.h"

#include <csignal>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "app/app_error.h"
#include "app/job/job_fields.h"
#include "app/job/print_job.h"
#include "app/print_command.h"
#include "app/web/audit_log.h"
#include "app/web/child_process.h"
#include "app/web/print_child.h"
#include "app/web/print_choices.h"

namespace {

using nlohmann::json;

constexpr const char* kRefusedByCheck =
    "a verificação do banco de dados encontrou erros; nada foi impresso (corrija o banco de "
    "dados; \"Verificar dados\" lista os erros).";

// A waiting print counts as active, so it blocks another Start by the same user on the same
// database just as a running one does.
bool IsActive(const std::string& state) {
  return state == "waiting" || state == "running" || state == "asking";
}

// The last line of a child's error log, for a print that ended without its result.
std::string LastLine(const std::string& file) {
  std::ifstream in(file);
  std::string line, last;
  while (std::getline(in, line)) {
    if (!line.empty()) last = line;
  }
  const std::string prefix = "livro-icms: ";
  // "livro-icms: disco cheio" becomes "disco cheio". A file that cannot be read gives "".
  if (last.rfind(prefix, 0) == 0) last = last.substr(prefix.size());
  return last;
}

}  // namespace

// One print from request to outcome, kept after its end so that Status can still tell it. Start
// fills the request, job, staging and holder before the thread exists, and they do not change
// afterwards. The state, progress, messages, question, child and outcome are shared with the
// page's calls and go under mutex_. Other structures hold plain pointers to a Print, so it must
// stay at one address until its thread is joined.
struct ServerPrints::Print {
  PrintRequest request;
  livro::PrintJob job;
  OutputStaging staging;
  std::string holder;  // the print in words: "impressão com numeração de maria"
  long long auditId = 0;
  // Set once the audit record has begun; Run uses it to choose the failure text and to decide
  // whether there is a record to end.
  bool audited = false;
  std::string state = "waiting";
  int done = 0, total = 0, pages = 0;
  std::vector<std::string> messages;
  std::optional<std::string> question;
  std::vector<std::string> buttons;
  ChildProcess* child = nullptr;  // while it runs
  std::string error;
  std::vector<std::string> files;
  int pageCount = 0;
  std::thread thread;

  bool Numbering() const { return job.StoresNumbering(); }
};

// At least one print must be allowed: with a limit of 0 MayStart would never be true and each
// print would wait until shutdown.
ServerPrints::ServerPrints(OutputFolder& outputs, std::string workFolder, int maxRunning)
    : outputs_(outputs), workFolder_(std::move(workFolder)), maxRunning_(std::max(maxRunning, 1)) {}

// The prints' threads use this object's members, so they are joined before those are destroyed.
ServerPrints::~ServerPrints() {
  Shutdown();
}

// The caller must hold mutex_. An empty databaseId matches any database.
const ServerPrints::Print* ServerPrints::Find(const std::string& user,
                                              const std::string& databaseId) const {
  const Print* found = nullptr;
  for (const auto& p : prints_) {
    if (p->request.user == user && (databaseId.empty() || p->request.databaseId == databaseId)) {
      found = p.get();  // the last one asked for
    }
  }
  return found;
}

bool ServerPrints::Busy(const std::string& user, const std::string& databaseId) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const Print* p = Find(user, databaseId);
  return p != nullptr && IsActive(p->state);
}

std::string ServerPrints::NumberingHolder(const std::string& databaseId) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = turns_.find(databaseId);
  if (it == turns_.end()) return "";
  for (const Print* p : it->second) {
    // A numbering print keeps its place in the turn until its audit record is ended, so it may be
    // named here a little after its state has become final.
    if (p->Numbering() && p->state != "waiting") return p->holder;
  }
  return "";
}

// Returns "" when the print was accepted and otherwise the text to show. Acceptance is tested
// twice, because staging and validation run without the mutex and another request may get in
// between.
std::string ServerPrints::Start(const PrintRequest& request) {
  PrintOptions options = request.options;
  const std::string extension = options.layout == "text" ? ".txt" : ".pdf";
  auto print = std::make_unique<Print>();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (shuttingDown_) return "O servidor está sendo encerrado.";
    const Print* last = Find(request.user, request.databaseId);
    if (last != nullptr && IsActive(last->state)) {
      return "Outra operação (" + last->holder +
             ") está em andamento neste banco de dados; aguarde o fim dela e tente de novo.";
    }
  }
  print->request = request;
  print->staging =
      outputs_.Stage(request.databaseId, options.from, options.to, request.federalIds, extension);
  try {
    options.output = print->staging.output;
    options.split = true;  // one book per establishment, each in its own folder
    options.yes = false;   // the page answers the question
    options.trace.reset();
    // The staging comes first because the job carries its output path; a job that does not
    // validate takes the staging away again.
    print->job = livro::ValidatePrintJob(options);
  } catch (...) {
    outputs_.Drop(print->staging);
    throw;
  }
  print->holder =
      std::string(print->Numbering() ? "impressão com numeração de " : "impressão de ") +
      request.user;
  std::unique_ptr<Print> earlier;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const Print* last = Find(request.user, request.databaseId);
    if (shuttingDown_ || (last != nullptr && IsActive(last->state))) {
      outputs_.Drop(print->staging);
      return "Outra operação está em andamento neste banco de dados; aguarde o fim dela e tente "
             "de novo.";
    }
    // The account's earlier print of this database is over: it gives its place.
    for (auto it = prints_.begin(); it != prints_.end(); ++it) {
      if ((*it)->request.user == request.user && (*it)->request.databaseId == request.databaseId) {
        earlier = std::move(*it);
        prints_.erase(it);
        break;
      }
    }
    // Taken before the move. The Print itself stays where it is when prints_ grows, since the
    // vector holds only its unique_ptr.
    Print& p = *print;
    prints_.push_back(std::move(print));
    // Entered before MayStart is asked, which looks for the print in this very turn.
    turns_[request.databaseId].push_back(&p);
    if (MayStart(p)) {  // "waiting" only behind another print
      // Counted here, under the lock, so two requests cannot both take the last free place. Run
      // counts only the prints that had to wait.
      ++running_;
      p.state = "running";
    }
    // Created under the mutex: Run begins by locking it, so it cannot get ahead of this
    // assignment, and Shutdown finds the thread to join.
    p.thread = std::thread([this, &p] { Run(p); });
  }
  // Must happen without the mutex, which the earlier Run locks once more to leave its turn. The
  // old Print is destroyed only on return, after that last use of it.
  if (earlier && earlier->thread.joinable()) earlier->thread.join();  // only its end is left
  return "";
}

// Needs mutex_ held and the print in its turn. With A and B plain, C numbering and D plain, in
// that order, A and B may run together, C waits for both, and D waits for C although it is plain
// itself, so later prints cannot overtake a numbering one. The limit on running prints counts over
// all databases.
bool ServerPrints::MayStart(const Print& print) const {
  if (running_ >= maxRunning_) return false;
  const std::vector<Print*>& turn = turns_.at(print.request.databaseId);
  for (const Print* ahead : turn) {
    if (ahead == &print) return true;
    // A print that stores the numbering goes alone; the others go together.
    if (print.Numbering() || ahead->Numbering()) return false;
  }
  return false;
}

// The same walk as MayStart, but it gives the first print in the way: A for C and C for D in the
// example there. Null means that only the limit on running prints holds it back.
const ServerPrints::Print* ServerPrints::HeldBy(const Print& print) const {
  const auto it = turns_.find(print.request.databaseId);
  if (it == turns_.end()) return nullptr;
  for (const Print* ahead : it->second) {
    if (ahead == &print) return nullptr;
    if (print.Numbering() || ahead->Numbering()) return ahead;
  }
  return nullptr;
}

// The body of a print's thread: wait for the turn, begin the audit record, execute, end the record
// and leave the turn. Each way through reaches the last block, since the prints behind are let in
// only from there.
void ServerPrints::Run(Print& p) {
  const std::string target = p.request.options.database.value_or("");
  bool go = false;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    if (p.state == "waiting") {
      changed_.wait(lock, [this, &p] { return shuttingDown_ || MayStart(p); });
      if (!shuttingDown_) {
        ++running_;
        p.state = "running";
      }
    }
    // A print that Start already set to "running" goes ahead even if shutdown has begun since;
    // only one still waiting is given up.
    go = p.state == "running";
    if (!go) {
      p.state = "failed";
      p.error = "o servidor foi encerrado antes de a impressão começar; nada foi impresso.";
    }
  }
  if (go) {
    // Recorded once the print holds its database: a print that stores the numbering holds the
    // database's write lock, which the record of another would wait for.
    try {
      p.auditId = AuditLog::Begin(target, p.request.user, p.Numbering() ? "numeração" : "impressão",
                                  p.request.what);
      p.audited = true;
      Execute(p);
    } catch (const std::exception& e) {
      outputs_.Drop(p.staging);
      std::lock_guard<std::mutex> lock(mutex_);
      p.state = "failed";
      p.error = p.audited ? PageWords(e.what())
                          : std::string(
                                "o registro de auditoria não pôde ser gravado; nada foi "
                                "impresso: ") +
                                e.what();
    }
  } else {
    outputs_.Drop(p.staging);
  }
  // Ended while the print still holds its turn, so a numbering print behind it cannot yet have the
  // database locked. The text is put together under the mutex, but written without it.
  if (p.audited) {
    std::string result;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (p.state == "done") {
        result = "impresso: " + std::to_string(p.pageCount) + " página(s)";
        for (const std::string& f : p.files) result += "; " + f;
      } else if (p.state == "cancelled") {
        result = "cancelado na confirmação; nada gravado";
      } else if (p.state == "empty") {
        result = "nenhuma página impressa";
      } else {
        result = "falhou; nada gravado: " + p.error;
      }
    }
    AuditLog::End(target, p.auditId, result);
  }
  std::lock_guard<std::mutex> lock(mutex_);
  // A print given up while waiting was never counted.
  if (go) --running_;
  std::vector<Print*>& turn = turns_[p.request.databaseId];
  turn.erase(std::remove(turn.begin(), turn.end(), &p), turn.end());
  if (turn.empty()) turns_.erase(p.request.databaseId);
  // All are woken, because several may start at once, such as plain prints behind a numbering one,
  // and a single wake-up could reach a print that still may not.
  changed_.notify_all();
}

// Runs the print in a child: sends the job, turns the child's events into status until they end,
// then waits for the exit and leaves the outcome to Finish.
void ServerPrints::Execute(Print& p) {
  // The counter gives each print its own log, such as "impressao-3.log", which Finish reads if the
  // child ends without a result.
  const std::string errorFile =
      (std::filesystem::path(workFolder_) / ("impressao-" + std::to_string(++started_) + ".log"))
          .string();
  json result;
  int status = -1;
  {
    ChildProcess child(OwnProgram(), {kServePrintCommand}, ChildSetup{true, errorFile});
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // From here Answer and Shutdown can write to the child.
      p.child = &child;
    }
    child.Send(json{{"job", livro::JobToJson(p.job)}}.dump());
    // The mutex is taken for each event and not while waiting for the next; otherwise Answer could
    // not get in to reply to a question.
    while (const std::optional<json> event = child.NextEvent()) {
      std::lock_guard<std::mutex> lock(mutex_);
      // Each event is handled as one kind, the first that matches: {"progress": [3, 10]} sets done
      // to 3 and total to 10. One of no known kind is ignored.
      if (const auto it = event->find("progress"); it != event->end() && it->size() == 2) {
        p.done = (*it)[0].get<int>();
        p.total = (*it)[1].get<int>();
      } else if (const auto pages = event->find("pages"); pages != event->end()) {
        p.pages = pages->get<int>();
      } else if (const auto message = event->find("message"); message != event->end()) {
        p.messages.push_back(PageWords(message->get<std::string>()));
      } else if (const auto question = event->find("question"); question != event->end()) {
        const std::vector<std::string> buttons =
            question->at("buttons").get<std::vector<std::string>>();
        const std::string text = question->at("text").get<std::string>();
        // Shutdown answers only the questions pending when it runs. One that arrives later is
        // answered here, or the child would wait on and Shutdown's join with it. With two buttons
        // "1" is sent.
        if (shuttingDown_) {  // nobody answers any more: the last button ("Não")
          child.Send(std::to_string(buttons.empty() ? 0 : buttons.size() - 1));
          p.messages.push_back(text + " " + (buttons.empty() ? "" : buttons.back()));
        } else {
          p.question = text;
          p.buttons = buttons;
          p.state = "asking";
        }
      } else if (const auto r = event->find("result"); r != event->end()) {
        // Only kept for now: the outcome is set after the child has exited.
        result = *r;
      }
    }
    status = child.Wait();
    std::lock_guard<std::mutex> lock(mutex_);
    // Cleared under the mutex before `child` goes out of scope, so Answer and Shutdown, which test
    // it under the same mutex, do not reach a destroyed object. A question left open by a child
    // that ended goes with it.
    p.child = nullptr;
    p.question.reset();
    p.buttons.clear();
  }
  Finish(p, result, status, errorFile);
  std::error_code ec;
  std::filesystem::remove(errorFile, ec);
}

// Settles the files first, without the mutex, and then sets the final state under it. `result` is
// null when the child ended without sending one, and the exit status then has to explain why.
void ServerPrints::Finish(Print& p, const json& result, int exitStatus,
                          const std::string& errorFile) {
  // A result without a status counts as a failed run.
  const int status = result.is_object() ? result.value("status", kExitRunFailed) : exitStatus;
  std::vector<std::string> files;
  std::string unsettled;
  try {
    if (result.is_object() && status == kExitPrinted) files = outputs_.Settle(p.staging);
    outputs_.Drop(p.staging);
  } catch (const std::exception& e) {
    // The books stay in their staging folder (their numbering is stored): the server's next
    // start puts them in place.
    unsettled = e.what();
  }
  std::lock_guard<std::mutex> lock(mutex_);
  if (!unsettled.empty()) {
    p.state = "failed";
    p.error =
        "o livro foi impresso e a numeração gravada, mas ele não pôde ir para a pasta dos "
        "livros (" +
        unsettled + "); ele vai para o lugar quando o servidor iniciar de novo.";
    return;
  }
  p.pageCount = result.is_object() ? result.value("pageCount", 0) : 0;
  // Keeps the page's counter from going backwards when the result gives fewer pages than were
  // already reported.
  p.pages = std::max(p.pages, p.pageCount);
  if (!result.is_object()) {
    p.state = "failed";
    // By shell convention 128 plus the signal number tells an end by signal: 130 for SIGINT, 143
    // for SIGTERM and 129 for SIGHUP.
    const bool stopped =
        exitStatus == 128 + SIGINT || exitStatus == 128 + SIGTERM || exitStatus == 128 + SIGHUP;
    const std::string why = LastLine(errorFile);
    p.error = stopped ? "a impressão foi interrompida; nada foi gravado."
                      : "a impressão terminou sem concluir (código " + std::to_string(exitStatus) +
                            ")" + (why.empty() ? std::string(".") : ": " + PageWords(why));
  } else if (result.contains("error")) {
    p.state = "failed";
    p.error = PageWords(result["error"].get<std::string>());
  } else if (status == kExitRunFailed) {
    p.state = "failed";
    p.error = kRefusedByCheck;
    // The findings become messages, while the error itself stays the fixed text.
    for (const json& line : result.value("findings", json::array())) {
      p.messages.push_back(line.get<std::string>());
    }
  } else if (status == kExitPrinted && !files.empty()) {
    p.state = "done";
    p.files = files;
    p.messages.push_back(result.value("closingLine", ""));
    if (result.value("lateInterrupt", false)) p.messages.push_back(kInterrupcaoTardia);
  } else {
    p.state = status == kExitCancelled ? "cancelled" : "empty";
  }
}

// The caller must hold mutex_, as HeldBy reads the turns as well.
json ServerPrints::StatusOf(const Print& p) const {
  json status = {{"state", p.state},       {"done", p.done},
                 {"total", p.total},       {"pages", p.pages},
                 {"messages", p.messages}, {"pageCount", p.pageCount},
                 {"user", p.request.user}, {"database", p.request.databaseId},
                 {"holder", p.holder}};
  if (p.state == "waiting") {
    const Print* holder = HeldBy(p);
    // While waiting, "holder" names the print in the way instead of this one, and is empty when
    // only a free place is missing.
    status["holder"] = holder != nullptr ? holder->holder : std::string();
    status["waitingFor"] = holder != nullptr ? "a vez neste banco de dados (" + holder->holder + ")"
                                             : std::string("um núcleo livre do servidor");
  }
  if (p.question) status["question"] = {{"text", *p.question}, {"buttons", p.buttons}};
  if (!p.error.empty()) status["error"] = p.error;
  if (!p.files.empty()) {
    status["files"] = p.files;
    status["file"] = std::filesystem::path(p.files.front()).filename().string();
  }
  return status;
}

json ServerPrints::Status(const std::string& user, const std::string& databaseId) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const Print* p = Find(user, databaseId);
  if (p == nullptr) {
    // The same basic members as a real print, so the page can read both alike.
    return {{"state", "idle"},
            {"done", 0},
            {"total", 0},
            {"pages", 0},
            {"messages", json::array()},
            {"pageCount", 0},
            {"user", user},
            {"database", databaseId},
            {"holder", ""}};
  }
  return StatusOf(*p);
}

json ServerPrints::Runs() const {
  std::lock_guard<std::mutex> lock(mutex_);
  json runs = json::array();
  for (const auto& p : prints_) {
    // Ended prints stay in prints_ until the same user starts another on that database, so they
    // are skipped here.
    if (!IsActive(p->state)) continue;
    runs.push_back({{"user", p->request.user},
                    {"database", p->request.databaseId},
                    {"what", p->holder},
                    {"state", p->state},
                    {"pages", p->pages}});
  }
  return runs;
}

// Looks for the print that is asking and not for the user's latest one, so with an empty
// databaseId a question is found even if a newer print on another database exists.
bool ServerPrints::Answer(int index, const std::string& user, const std::string& databaseId) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& p : prints_) {
    if (p->request.user != user || !p->question || p->child == nullptr) continue;
    if (!databaseId.empty() && p->request.databaseId != databaseId) continue;
    // A wrong index leaves the question open for another try.
    if (index < 0 || index >= static_cast<int>(p->buttons.size())) return false;
    // The child stays valid during this call, because Execute clears the pointer under the same
    // mutex before destroying it.
    p->child->Send(std::to_string(index));
    p->messages.push_back(*p->question + " " + p->buttons[static_cast<std::size_t>(index)]);
    p->question.reset();  // answered: the page no longer shows it
    p->buttons.clear();
    // No event in Execute sets the state back to "running", so it is done here.
    p->state = "running";
    return true;
  }
  return false;
}

// Refuses new prints, answers open questions with their last button, wakes the waiting prints so
// that they give up, and waits for the running ones to end by themselves. Calling it again is
// harmless, as joined threads are skipped.
void ServerPrints::Shutdown() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    shuttingDown_ = true;
    for (const auto& p : prints_) {
      if (p->question && p->child != nullptr) {
        p->child->Send(std::to_string(p->buttons.empty() ? 0 : p->buttons.size() - 1));
        p->messages.push_back(*p->question + " " + (p->buttons.empty() ? "" : p->buttons.back()));
        p->question.reset();
        p->buttons.clear();
        p->state = "running";
      }
    }
  }
  changed_.notify_all();
  // Walked without the mutex, since each Run needs it to finish. The list no longer changes: Start
  // tests shuttingDown_ under the mutex before touching it.
  for (const auto& p : prints_) {
    if (p->thread.joinable()) p->thread.join();
  }
}
