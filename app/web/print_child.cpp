// The child's side of the server's print: the run of the command line, its UI a JSON channel.
#include "app/web/print_child.h"

#include <exception>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/app_error.h"
#include "app/book_output.h"
#include "app/job/job_fields.h"
#include "app/print_command.h"
#include "app/web/child_job.h"
#include "app/web/child_process.h"
#include "app/web/data_check.h"
#include "host/base/exception.h"
#include "host/engine/host_ui.h"

namespace {

using nlohmann::json;

// The run's dialogs and progress as events; a question waits for the server's answer.
class ChannelUI final : public livro::HostUserInterface {
 public:
  int MessageDlg(const std::string& text, TMsgDlgType,
                 const std::vector<std::string>& captions) override {
    const int last = captions.empty() ? 0 : static_cast<int>(captions.size()) - 1;
    if (!WriteChildEvent({{"question", {{"text", text}, {"buttons", captions}}}})) return last;
    const std::optional<std::string> answer = ReadServerLine();
    if (!answer) return last;  // the server is gone: the last button ("Não")
    try {
      const int index = std::stoi(*answer);
      return index >= 0 && index <= last ? index : last;
    } catch (const std::exception&) {
      return last;
    }
  }
  void ShowMessage(const std::string& text) override { WriteChildEvent({{"message", text}}); }
  void ShowProgress(int done, int total) override {
    WriteChildEvent({{"progress", {done, total}}});
  }
};

// The errors the check found, for a run it refused.
json CheckErrors(const livro::PrintJob& job) {
  json lines = json::array();
  try {
    const json check = CheckForPrint(livro::DraftOf(job));
    for (const json& finding : check["findings"]) {
      if (finding["severity"] == "erro") lines.push_back(finding["text"]);
    }
  } catch (const std::exception&) {
    // the refusal is told without its findings
  }
  return lines;
}

json PrintServed(const livro::PrintJob& job) {
  ChannelUI ui;
  PrintHooks hooks;
  hooks.say = [](const std::string& text, bool) { WriteChildEvent({{"message", text}}); };
  hooks.follow = [](const TkrwReport&, livro::BookTally& tally) {
    tally.OnPage = [&tally] { WriteChildEvent({{"pages", tally.Pages()}}); };
  };
  const PrintOutcome outcome = ExecutePrint(job, PartFlags{}, ui, hooks);
  json result = {{"status", outcome.status},
                 {"pageCount", outcome.pageCount},
                 {"files", outcome.files},
                 {"closingLine", outcome.closingLine},
                 {"lateInterrupt", outcome.lateInterrupt}};
  if (outcome.status == kExitRunFailed) result["findings"] = CheckErrors(job);
  return result;
}

}  // namespace

livro::Command SetupServePrintCommand(CLI::App& app) {
  CLI::App* cli = app.add_subcommand(kServePrintCommand, "");
  cli->group("");  // hidden: started by the server only
  return {cli, [] {
            return RunChildJob("a impressão do servidor não recebeu o seu trabalho", PrintServed);
          }};
}
