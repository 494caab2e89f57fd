// The print command on the terminal, and the entry of the print run (its steps are in app/run).
#include "app/print_command.h"

#include <cstdio>

#include "app/app_error.h"
#include "app/interrupt.h"
#include "app/run/print_run.h"
#include "app/stderr_lines.h"
#include "app/terminal_ui.h"
#include "host/base/run_context.h"
#include "host/engine/layout.h"

using livro::PrintJob;
using livro::ValidatePrintJob;

namespace {

constexpr const char* kNaoConfirmada =
    "A impressão não foi feita: a numeração não foi confirmada (sem terminal para responder).";

}  // namespace

std::string LayoutFile(livro::LayoutMode mode) {
  return LayoutDirectory() +
         (mode == livro::LayoutMode::Graphic ? "/livro_grafico.json" : "/livro_texto.json");
}

PrintOutcome ExecutePrint(const PrintOptions& options, livro::HostUserInterface& ui,
                          const PrintHooks& hooks) {
  return ExecutePrint(ValidatePrintJob(options), PartFlags{}, ui, hooks);
}

PrintOutcome ExecutePrint(const PrintJob& job, const PartFlags& part, livro::HostUserInterface& ui,
                          const PrintHooks& hooks) {
  // What the run sets in the host (default connection, layout folder, UI, numbering sink) and
  // what its providers hand each other belong to it alone: another run in this process has its
  // own. The context outlives everything of the run.
  livro::RunContext context;
  const livro::RunContextScope bound(context);
  return livro::RunPrintJob(job, part, ui, hooks);
}

int RunPrint(const PrintOptions& options, const livro::UiFlags& flags) {
  InstallInterruptHandlers();
  TerminalUI ui(options.yes, stdin, stderr, !flags.Quiet);
  PrintHooks hooks;
  hooks.say = [&ui, &flags](const std::string& text, bool essential) {
    ui.FinishProgress();
    if (flags.Quiet && !essential) return;
    // Nobody could answer the numbering's question: the run did not cancel at a user's word.
    WritePrefixedLines(stderr, ui.Unconfirmed() && essential ? kNaoConfirmada : text);
  };
  hooks.follow = [&ui](const TkrwReport& report, livro::BookTally& tally) {
    ui.FollowRun(&report, &tally);
  };
  hooks.workersProgress = [&ui](int done, int total, int pages) {
    ui.ShowWorkersProgress(done, total, pages);
  };
  try {
    const PrintOutcome outcome = ExecutePrint(options, ui, hooks);
    ui.FinishProgress();
    if (outcome.status == kExitPrinted && !flags.Quiet) {
      std::fprintf(stderr, "livro-icms: %s\n", outcome.closingLine.c_str());
    }
    if (outcome.lateInterrupt) {
      std::fprintf(stderr, "livro-icms: %s\n", kInterrupcaoTardia);
    }
    return outcome.status;
  } catch (...) {
    ui.FinishProgress();
    throw;
  }
}
