// `livro-icms print`: prints the book of the chosen establishments and range; the print run itself,
// shared by the command line and the local web page.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/command.h"
#include "app/options.h"
#include "host/engine/host_ui.h"
#include "host/engine/layout.h"

/// Where a run's messages go; `essential` ones (the cancellation, no page printed) are shown
/// even under --quiet.
using PrintMessageSink = std::function<void(const std::string& text, bool essential)>;
/// Told the pages printed so far at each progress step of the run (may be empty).
using PrintPagesSink = std::function<void(int pages)>;

struct PrintOutcome {
  int status = 0;                  // the exit status: kExitPrinted, kExitCancelled, ...
  int pageCount = 0;               // pages the run printed
  std::vector<std::string> files;  // the finished output files (none unless printed)
};

/// The layout file of a mode, from the layout directory.
std::string LayoutFile(TkLayoutMode mode);
/// The layout the options choose (by --layout or the output's extension); raises UsageError when
/// they do not fit together.
TkLayoutMode PrintLayoutMode(const PrintOptions& options);

/// Runs the print with `ui` answering its dialogs and showing progress. Bad usage raises
/// UsageError; an error of the run passes through after its messages were said.
PrintOutcome ExecutePrint(const PrintOptions& options, TkHostUI& ui, const PrintMessageSink& say,
                          const PrintPagesSink& pages);

/// Runs the print on the terminal; returns the exit status (0 printed, 1 the run raised, 3
/// cancelled, 4 no page printed). Bad usage raises UsageError.
int RunPrint(const PrintOptions& options, const TkUiFlags& flags);
