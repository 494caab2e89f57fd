// The print command: database, establishment list, parameters, module, output and messages.
#include "app/print_command.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>

#include "app/app_error.h"
#include "app/check_command.h"
#include "app/establishment_list.h"
#include "app/module_library.h"
#include "app/report_parameters.h"
#include "app/sample_database.h"
#include "app/terminal_ui.h"
#include "host/db/database.h"
#include "host/engine/report.h"
#include "host/render/output.h"
#include "host/render/temp_file.h"

namespace {

TkLayoutMode ChooseMode(const PrintOptions& options) {
  if (!options.layout) {
    const TkOutputKind kind = OutputKindForPath(options.output);
    return kind == TkOutputKind::Text ? TkLayoutMode::Text : TkLayoutMode::Graphic;
  }
  if (*options.layout == "graphic") return TkLayoutMode::Graphic;
  if (*options.layout == "text") return TkLayoutMode::Text;
  throw UsageError("--layout: '" + *options.layout + "' is neither graphic nor text");
}

void CheckOutput(const PrintOptions& options, TkLayoutMode mode) {
  try {
    const TkOutputKind kind = OutputKindForPath(options.output);
    if (kind == TkOutputKind::Text && mode == TkLayoutMode::Graphic) {
      throw UsageError("--output: the graphic layout prints to .pdf or .png, not to .txt");
    }
  } catch (const Exception& e) {
    throw UsageError("--output: " + e.Message());
  }
}

TkDatabase OpenDatabase(const PrintOptions& options) {
  if (!options.database) return OpenSampleDatabase();
  if (!std::filesystem::is_regular_file(*options.database)) {
    throw UsageError("--db: there is no database file " + *options.database);
  }
  return TkDatabase::OpenFile(*options.database);
}

// Installs a UI for the run and restores the previous one afterwards.
class HostUIScope {
 public:
  explicit HostUIScope(TkHostUI& ui) { SetHostUI(&ui); }
  HostUIScope(const HostUIScope&) = delete;
  HostUIScope& operator=(const HostUIScope&) = delete;
  ~HostUIScope() { SetHostUI(nullptr); }
};

// Keeps the default connection pointing at the run's database while it lasts.
class DatabaseScope {
 public:
  explicit DatabaseScope(TkDatabase& db) { kDMSQLDataSet().SetDatabase(&db); }
  DatabaseScope(const DatabaseScope&) = delete;
  DatabaseScope& operator=(const DatabaseScope&) = delete;
  ~DatabaseScope() { kDMSQLDataSet().SetDatabase(nullptr); }
};

bool WasCancelled(const TkrwReport& report) {
  for (const TkMensagem& m : report.Mensagens()) {
    if (m.Kind == tmNota) return true;
  }
  return false;
}

std::string LayoutFile(TkLayoutMode mode) {
  return LayoutDirectory() +
         (mode == TkLayoutMode::Graphic ? "/livro_grafico.json" : "/livro_texto.json");
}

}  // namespace

int RunPrint(const PrintOptions& options) {
  const TkLayoutMode mode = ChooseMode(options);
  CheckOutput(options, mode);
  TkDatabase db = OpenDatabase(options);
  if (!options.noCheck && !CheckBeforePrint(db, options, stderr)) return kExitRunFailed;
  DatabaseScope dbScope(db);
  std::unique_ptr<TkClientDataSet> establishments = BuildEstablishmentList(options.establishments);

  const ModuleLibrary module(options.module ? *options.module : FindModuleLibrary());
  const TkrwBaseDllClass* reportClass = module.ClassDll();
  if (reportClass == nullptr) throw std::runtime_error(module.Path() + " registered no report");

  TkrwReport report(TkpqLayout::LoadFile(LayoutFile(mode)));
  report.SetEstablishmentList(establishments.get());
  DeclareReportParameters(report.GetParams());
  {
    std::unique_ptr<TkrwBaseDll> form = reportClass->Create(report);
    for (const std::string& note : ApplyOptions(options, mode, report.GetParams(), *form)) {
      std::fprintf(stderr, "%s\n", note.c_str());
    }
  }

  std::unique_ptr<TkOutput> output = CreateOutput(options.output, mode);
  report.SetSink(output.get());
  std::optional<TkTempFile> traceFile;
  std::ofstream trace;
  if (options.trace) {
    traceFile.emplace(*options.trace);
    traceFile->Close();
    trace.open(traceFile->TempPath());
    report.SetTrace(&trace);
  }

  TerminalUI ui(options.yes, stdin, stderr);
  int status = kExitPrinted;
  {
    HostUIScope uiScope(ui);
    try {
      module.Imprimir(report.Handle());
    } catch (const std::exception& e) {
      ui.FinishProgress();
      for (const TkMensagem& m : report.Mensagens()) std::fprintf(stderr, "%s\n", m.Text.c_str());
      std::fprintf(stderr, "%s\n", e.what());
      status = kExitRunFailed;
    }
  }
  if (status == kExitPrinted) {
    ui.FinishProgress();
    for (const TkMensagem& m : report.Mensagens()) std::fprintf(stderr, "%s\n", m.Text.c_str());
    if (WasCancelled(report)) {
      status = kExitCancelled;
    } else {
      output->Finish();
    }
  }
  report.SetTrace(nullptr);
  if (traceFile) {
    trace.close();
    traceFile->Commit();
  }
  return status;
}
