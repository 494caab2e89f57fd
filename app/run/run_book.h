// The second step of a print run: the book prepared on its open database (the establishments,
// the output's certificate, the module and its report with the job's parameters, the output's
// options); asks the module to confirm and lock the books and to print them.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/job/print_job.h"
#include "app/module_library.h"
#include "app/output_steps.h"
#include "app/print_command.h"
#include "host/data/client_dataset.h"
#include "host/db/database.h"
#include "host/engine/host_ui.h"
#include "host/engine/report.h"
#include "host/fiscal/check/check_finding.h"
#include "host/render/output.h"

namespace livro {

class RunBook {
 public:
  /// Reads the establishments of `job` from `db` (the default connection), opens the certificate
  /// of --sign (a worker's part signs nothing), loads the module and its report with the job's
  /// parameters; says the parameters' notes and the description of the check `checkBefore`.
  RunBook(const PrintJob& job, const PartFlags& part, Database& db,
          const std::optional<CheckReport>& checkBefore, const PrintMessageSink& say);
  RunBook(const RunBook&) = delete;
  RunBook& operator=(const RunBook&) = delete;
  ~RunBook();

  TkClientDataSet& Establishments() { return *establishments_; }
  TkrwReport& Report() { return *report_; }
  const TkrwBaseDllClass& ReportClass() const { return module_->ClassDll(); }
  /// The signing and manifest of the run's outputs (none for a worker's part).
  OutputSteps* Steps() { return steps_ ? &*steps_ : nullptr; }
  const FileOutputOptions& OutputOptions() const { return outputOptions_; }
  /// Whether the run stores the numbering (--update-numbering or the report's parameter; never a
  /// worker's part, which hands it to the run).
  bool StoresNumbering() const { return storesNumbering_; }
  /// Whether the run is told that only the fronts of the sheets are numbered.
  bool NumbersFrontsOnly() const { return frontsOnly_; }

  /// The module's "confirm and lock the books" with `ui` answering; false when cancelled, the
  /// report's messages said.
  bool ConfirmAndLock(HostUserInterface& ui, const PrintMessageSink& say);
  /// The module prints the report with `ui` answering; when it raises, the report's messages are
  /// said and the error passes.
  void Print(HostUserInterface& ui, const PrintMessageSink& say);

 private:
  std::unique_ptr<TkClientDataSet> establishments_;
  bool frontsOnly_ = false;
  std::optional<OutputSteps> steps_;
  std::optional<ModuleLibrary> module_;
  std::optional<TkrwReport> report_;  // after module_: ends before it
  FileOutputOptions outputOptions_;
  bool storesNumbering_ = false;
};

/// Says the report's messages, the cancellation marked essential.
void SayReportMessages(const TkrwReport& report, const PrintMessageSink& say);
/// Whether the run was cancelled (the report says so).
bool WasCancelled(const TkrwReport& report);

}  // namespace livro
