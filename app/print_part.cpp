// The worker side of a parallel print: spec and result files, and the part's run.
#include "app/print_part.h"

#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "app/app_error.h"
#include "app/book_output.h"
#include "app/interrupt.h"
#include "app/job/job_fields.h"
#include "app/run/worker_error.h"
#include "host/base/exception.h"
#include "host/engine/host_ui.h"
#include "host/engine/report.h"
#include "host/render/temp_file.h"

using nlohmann::json;

namespace {

// Carries one part of a print across a process boundary: the run saves a spec as JSON, the worker
// reads it, prints, and saves a result as JSON that the run reads back. RunPart drives the worker,
// giving ExecutePrint hooks that gather messages and numbering into one PartResult while PartUI
// sends progress bytes down the pipe. The writing and reading functions of a file must agree on
// its key names and, inside arrays, on positions.
json KeyToJson(const livro::BookScopeKey& k) {
  return json::array({k.CodigoEmpresa, k.CodigoEstab, k.TipoLivro});
}

livro::BookScopeKey KeyFromJson(const json& j) {
  return {j.at(0).get<int>(), j.at(1).get<int>(), j.at(2).get<int>()};
}

// The text goes to a temporary file that takes the name `path` at Commit, so a process stopped
// midway leaves no half-written JSON there. dump() throws when a string is not valid UTF-8.
void WriteJson(const json& j, const std::string& path) {
  livro::TempFile file(path);
  file.Write(j.dump());
  file.Commit(false);
}

json ReadJson(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw Exception("Arquivo da parte da impressão não encontrado: '" + path + "'");
  return json::parse(in);
}

// Answers the confirmation (the run asked it) and tells the run the establishments done.
class PartUI final : public livro::HostUserInterface {
 public:
  explicit PartUI(int progressFd) : progressFd_(progressFd) {}
  int MessageDlg(const std::string&, TMsgDlgType, const std::vector<std::string>&) override {
    return 0;
  }
  void ShowMessage(const std::string& text) override {
    std::fprintf(stderr, "livro-icms: %s\n", text.c_str());
  }
  void ShowProgress(int, int) override {
    // Before follow sets report_ the byte is sent unconditionally. After that it goes out only
    // while the report draws normally, so an establishment gone through in another pass is not
    // counted.
    if (report_ == nullptr || report_->IsDrawNormal()) Tell(kProgressEstablishment);
  }
  void Tell(char what) const {
    if (progressFd_ >= 0 && ::write(progressFd_, &what, 1) < 0) {
      // The run went away; it ends this process too.
    }
  }
  const TkrwReport* report_ = nullptr;

 private:
  int progressFd_;
};

// A spec that cannot be read throws out of here, since the result's path is known only from it. A
// std::exception during the print is recorded in the result instead, so the run can raise it
// again.
int RunPart(const std::string& specPath) {
  InstallInterruptHandlers();
  const livro::PartSpec spec = ReadPartSpec(specPath);
  PartUI ui(spec.ProgressFd);
  livro::PartResult result;
  bool following = false;
  PrintHooks hooks;
  hooks.say = [&](const std::string& text, bool essential) {
    if (following) result.Messages.emplace_back(text, essential);
  };
  hooks.joined = [&ui] { ui.Tell(kProgressJoined); };
  hooks.follow = [&](const TkrwReport& report, livro::BookTally& tally) {
    following = true;
    ui.report_ = &report;
    tally.OnPage = [&ui] { ui.Tell(kProgressPage); };
    // Installed in the run's context: it ends with the run.
    SetNumberingRecorder([&result, &report](const std::vector<livro::BookScopeKey>& implantations,
                                            const std::vector<livro::BookPeriodRow>& periods,
                                            bool comTermos) {
      result.HandsNumbering = true;
      result.ComTermos = comTermos;
      result.Implantations = implantations;
      result.Periods = periods;
      // The report's own list is counted because Gather hands its messages to say only after
      // printing; result.Messages does not hold them yet.
      result.MessagesBeforeStore = report.Mensagens().size();
    });
  };
  try {
    result.Outcome =
        ExecutePrint(spec.Job, PartFlags{true, spec.EntriesChecked, spec.Snapshot}, ui, hooks);
    result.Status = result.Outcome.status;
    // With no numbering handed over, all the messages count as said before the store: 3 messages
    // give 3, and SayPartMessages leaves none for its second loop.
    if (!result.HandsNumbering) result.MessagesBeforeStore = result.Messages.size();
  } catch (const std::exception& e) {
    livro::RecordPartError(e, result);
  }
  // Outside the try, so a failed part leaves a result too, with its error and the messages
  // gathered so far. The exit code only tells failure from success: a part that printed nothing
  // exits with kExitPrinted and its status travels in the file.
  WritePartResult(result, spec.ResultPath);
  return result.Error.empty() ? kExitPrinted : kExitRunFailed;
}

}  // namespace

void WritePartSpec(const livro::PartSpec& spec, const std::string& path) {
  WriteJson({{"job", livro::JobToJson(spec.Job)},
             {"entriesChecked", spec.EntriesChecked},
             {"snapshot", spec.Snapshot},
             {"progressFd", spec.ProgressFd},
             {"result", spec.ResultPath}},
            path);
}

livro::PartSpec ReadPartSpec(const std::string& path) {
  const json j = ReadJson(path);
  livro::PartSpec spec;
  try {
    spec.Job = livro::JobFromJson(j.at("job"));
    spec.EntriesChecked = j.at("entriesChecked").get<bool>();
    spec.Snapshot = j.at("snapshot").get<std::string>();
    spec.ProgressFd = j.at("progressFd").get<int>();
    spec.ResultPath = j.at("result").get<std::string>();
  } catch (const json::exception& e) {
    throw Exception("Parte da impressão ilegível '" + path + "': " + e.what());
  }
  // The run checked the database and asked the confirmation; the part stores nothing.
  spec.Job.NoCheck = true;
  spec.Job.Yes = true;
  // One job makes UsesWorkers false, so a worker draws in its own process and starts no further
  // workers.
  spec.Job.Jobs = 1;
  return spec;
}

void WritePartResult(const livro::PartResult& r, const std::string& path) {
  json messages = json::array();
  // Starting from json::array() writes an empty list as [] and makes this push a nested [text,
  // essential]; on a JSON object two such elements would become a key and its value.
  for (const auto& [text, essential] : r.Messages) messages.push_back({text, essential});
  json implantations = json::array();
  for (const livro::BookScopeKey& key : r.Implantations) implantations.push_back(KeyToJson(key));
  json periods = json::array();
  for (const livro::BookPeriodRow& row : r.Periods) {
    const livro::BookPeriod& p = row.Period;
    // ReadPartResult reads these ten elements by index: 0 the key, 1 and 2 the dates, 3 to 6 the
    // start and end, 7 to 9 the flags. A period from Livro 3, Folha 10 to Livro 4, Folha 2 puts 3,
    // 10, 4, 2 in elements 3 to 6. Inserting a value in the middle shifts the later indexes.
    periods.push_back({KeyToJson(row.Key), p.DataInicial, p.DataFinal, p.Inicio.Livro,
                       p.Inicio.Folha, p.Fim.Livro, p.Fim.Folha, p.ComTermos, p.VersoSeguinte,
                       row.SoPosicao});
  }
  const PrintOutcome& o = r.Outcome;
  WriteJson({{"status", r.Status},
             {"error", r.Error},
             {"errorOption", r.ErrorOption},
             {"errorValue", r.ErrorValue},
             {"errorKind", r.ErrorKind},
             {"errorSql", r.ErrorSql},
             {"errorCode", r.ErrorCode},
             {"errorSqlState", r.ErrorSqlState},
             {"pages", o.pageCount},
             {"firstPassPages", o.firstPassPages},
             {"books", o.books},
             {"establishments", o.establishments},
             {"files", o.files},
             {"messages", messages},
             {"messagesBeforeStore", r.MessagesBeforeStore},
             {"handsNumbering", r.HandsNumbering},
             {"comTermos", r.ComTermos},
             {"implantations", implantations},
             {"periods", periods}},
            path);
}

livro::PartResult ReadPartResult(const std::string& path) {
  // Reading inside the try turns text that is not JSON into the same Exception as a missing key or
  // a value of the wrong type.
  try {
    const json j = ReadJson(path);
    livro::PartResult r;
    r.Status = j.at("status").get<int>();
    r.Error = j.at("error").get<std::string>();
    r.ErrorOption = j.at("errorOption").get<std::string>();
    r.ErrorValue = j.at("errorValue").get<std::string>();
    r.ErrorKind = j.at("errorKind").get<std::string>();
    r.ErrorSql = j.at("errorSql").get<std::string>();
    r.ErrorCode = j.at("errorCode").get<int>();
    r.ErrorSqlState = j.at("errorSqlState").get<std::string>();
    r.Outcome.status = r.Status;
    r.Outcome.pageCount = j.at("pages").get<int>();
    r.Outcome.firstPassPages = j.at("firstPassPages").get<int>();
    r.Outcome.books = j.at("books").get<int>();
    r.Outcome.establishments = j.at("establishments").get<int>();
    r.Outcome.files = j.at("files").get<std::vector<std::string>>();
    for (const json& m : j.at("messages")) {
      r.Messages.emplace_back(m.at(0).get<std::string>(), m.at(1).get<bool>());
    }
    r.MessagesBeforeStore = j.at("messagesBeforeStore").get<std::size_t>();
    r.HandsNumbering = j.at("handsNumbering").get<bool>();
    r.ComTermos = j.at("comTermos").get<bool>();
    for (const json& k : j.at("implantations")) r.Implantations.push_back(KeyFromJson(k));
    for (const json& p : j.at("periods")) {
      livro::BookPeriodRow row;
      row.Key = KeyFromJson(p.at(0));
      row.Period.DataInicial = p.at(1).get<double>();
      row.Period.DataFinal = p.at(2).get<double>();
      row.Period.Inicio = {p.at(3).get<int>(), p.at(4).get<int>()};
      row.Period.Fim = {p.at(5).get<int>(), p.at(6).get<int>()};
      row.Period.ComTermos = p.at(7).get<bool>();
      row.Period.VersoSeguinte = p.at(8).get<bool>();
      row.SoPosicao = p.at(9).get<bool>();
      r.Periods.push_back(row);
    }
    return r;
  } catch (const json::exception& e) {
    throw Exception("Resultado ilegível da parte da impressão '" + path + "': " + e.what());
  }
}

livro::Command SetupPrintPartCommand(CLI::App& app) {
  // Shared because the option writes into the string when the command line is parsed, after this
  // function has returned; the lambda in the returned Command keeps it alive until then.
  auto spec = std::make_shared<std::string>();
  CLI::App* cli = app.add_subcommand(kPrintPartCommand, "");
  cli->group("");  // hidden: started by a print run only
  cli->add_option("spec", *spec)->required();
  return {cli, [spec] { return RunPart(*spec); }};
}
