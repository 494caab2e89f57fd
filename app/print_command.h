// `livro-icms print`: prints the book of the chosen establishments and range; the print run itself,
// shared by the command line and the local web page.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/command.h"
#include "app/job/print_job.h"
#include "app/options.h"
#include "host/engine/host_ui.h"
#include "host/engine/layout.h"

class TkrwReport;
namespace livro {

class BookTally;

}  // namespace livro

/// What a run tells its caller besides the UI's dialogs.
struct PrintHooks {
  /// The run's messages; `essential` ones (the cancellation, no page printed) are shown even
  /// under --quiet.
  std::function<void(const std::string& text, bool essential)> say;
  /// Called once before the module prints, with the run's report and its page tally (may be
  /// empty).
  std::function<void(const TkrwReport& report, livro::BookTally& tally)> follow;
  /// A run in worker processes calls this instead: establishments done in the drawing pass, of
  /// `total`, and pages drawn, over all workers (may be empty).
  std::function<void(int done, int total, int pages)> workersProgress;
  /// Called once every connection of the run reads the run's one state of the database (a
  /// worker tells its run; the run lets other programs commit again), before the module prints
  /// (may be empty).
  std::function<void()> joined;
};
using PrintMessageSink = std::function<void(const std::string& text, bool essential)>;

struct PrintOutcome {
  int status = 0;                     // the exit status: kExitPrinted, kExitCancelled, ...
  int pageCount = 0;                  // pages the run printed
  std::vector<std::string> files;     // the finished output files (none unless printed)
  std::string closingLine;            // what was printed, in one line (only when printed)
  int firstPassPages = 0;             // pages of the first of two passes (0 in a one-pass run)
  int books = 0, establishments = 0;  // books and establishments begun on the pages
  bool lateInterrupt = false;         // a signal arrived once the files were being put in place
};

/// Said after the closing line when a signal arrived once the run was storing its book.
inline constexpr const char* kInterrupcaoTardia =
    "A interrupção chegou quando o livro já estava sendo gravado: a impressão foi concluída.";
/// Said when a run printed no page.
inline constexpr const char* kNenhumaPaginaImpressa = "Nenhuma página foi impressa.";

/// The layout file of a mode, from the layout directory.
std::string LayoutFile(livro::LayoutMode mode);
/// What only a worker's part of a run is told (never a user): the part stores no numbering but
/// hands it to the run; the run's check tested the entries' stored values.
struct PartFlags {
  bool Part = false;
  bool EntriesChecked = false;
  std::string Snapshot;  // the run's state of the database, to read (JoinRunSnapshot)
};

/// Runs the print with `ui` answering its dialogs and showing progress. Bad usage raises
/// UsageError; an error of the run passes through after its messages were said.
PrintOutcome ExecutePrint(const PrintOptions& options, livro::HostUserInterface& ui,
                          const PrintHooks& hooks);
/// The same for a job already validated; `part` for a worker's part of a run.
PrintOutcome ExecutePrint(const livro::PrintJob& job, const PartFlags& part,
                          livro::HostUserInterface& ui, const PrintHooks& hooks);

/// Runs the print on the terminal; returns the exit status (0 printed, 1 the run raised, 3
/// cancelled, 4 no page printed). Bad usage raises UsageError.
int RunPrint(const PrintOptions& options, const livro::UiFlags& flags);
