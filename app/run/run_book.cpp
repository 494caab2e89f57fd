// Preparing a run's book and asking its module.
#include "app/run/run_book.h"

#include "app/check_messages.h"
#include "app/establishment_list.h"
#include "app/front_pages_note.h"
#include "app/install_layout.h"
#include "app/report_parameters.h"
#include "app/run/run_paths.h"
#include "host/base/strings.h"
#include "host/base/version.h"
#include "host/db/db_activity.h"
#include "host/engine/layout.h"

namespace livro {

namespace {

// Installs a UI for the module's call and restores the previous one afterwards.
class HostUIScope {
 public:
  explicit HostUIScope(HostUserInterface& ui) { SetHostUI(&ui); }
  HostUIScope(const HostUIScope&) = delete;
  HostUIScope& operator=(const HostUIScope&) = delete;
  ~HostUIScope() { SetHostUI(nullptr); }
};

}  // namespace

RunBook::RunBook(const PrintJob& job, const PartFlags& part, Database& db,
                 const std::optional<CheckReport>& checkBefore, const PrintMessageSink& say) {
  {
    // The block ends this activity as soon as the list is built.
    const DbActivity listing("ler os estabelecimentos (ESTAB) do banco de dados " + db.Name());
    establishments_ = BuildEstablishmentList(DraftOf(job).establishments);
  }
  // With --split the output names come from the establishments, so these paths can be checked only
  // once the list is loaded.
  if (job.Split) CheckRunPaths(RunPaths(job, establishments_.get()));
  // Told once a run, by the process that runs it.
  frontsOnly_ = !part.Part && NumeraSoFrentes(db, *establishments_);
  // The certificate is opened, its password asked, before anything is printed.
  if (!part.Part) steps_.emplace(job);

  module_.emplace(job.Module ? *job.Module : FindModuleLibrary());
  const TkrwBaseDllClass& reportClass = module_->ClassDll();

  SetLayoutDirectory(LayoutsDirectory().string());  // the terms sub-report reads it too
  report_.emplace(pqLayout::LoadFile(LayoutFile(job.Layout)));
  report_->SetAuthenticationSpace(job.AuthSpace);
  report_->SetEstablishmentList(establishments_.get());
  DeclareReportParameters(report_->GetParams());
  {
    // The form exists only while the job's options are applied to the declared parameters; it is
    // destroyed with the block, before the module is asked for anything.
    std::unique_ptr<TkrwBaseDll> form = reportClass.Create(*report_);
    for (const std::string& note : ApplyOptions(job, report_->GetParams(), *form)) {
      say(note, false);
    }
  }
  // Empty when no check ran before the print; a check beside the print has its description said
  // when it is settled instead.
  if (checkBefore) {
    for (const std::string& line : DescribeReport(*checkBefore)) say(line, false);
  }

  outputOptions_.TextEncoding = job.Encoding;
  outputOptions_.Info.Creator = std::string("livro-icms ") + HostVersion() + " (" +
                                reportClass.ClassName() + " " + reportClass.Versao() + ")";
  // Read after ApplyOptions, so a value the job gives the parameter counts. Only 1 turns storing
  // on: a value that is not a number falls back to 0.
  storesNumbering_ =
      !part.Part &&
      (job.UpdateNumbering ||
       StrToIntDef(report_->GetParams().GetValues("pAtualizarControleLivro"), 0) == 1);
}

RunBook::~RunBook() = default;

bool RunBook::ConfirmAndLock(HostUserInterface& ui, const PrintMessageSink& say) {
  HostUIScope uiScope(ui);
  if (module_->ConfirmarLivros(report_->Handle())) return true;
  SayReportMessages(*report_, say);
  return false;
}

// The catch sits inside the scope of `uiScope`, so the messages are said while `ui` is still
// installed; the rethrow keeps the error's own type.
void RunBook::Print(HostUserInterface& ui, const PrintMessageSink& say) {
  HostUIScope uiScope(ui);
  try {
    module_->Imprimir(report_->Handle());
  } catch (const std::exception&) {
    SayReportMessages(*report_, say);
    throw;
  }
}

void SayReportMessages(const TkrwReport& report, const PrintMessageSink& say) {
  for (const Mensagem& m : report.Mensagens()) say(m.Text, m.Kind == tmNota);
}

// One tmNota message anywhere in the list is enough; with no messages the run counts as not
// cancelled.
bool WasCancelled(const TkrwReport& report) {
  for (const Mensagem& m : report.Mensagens()) {
    if (m.Kind == tmNota) return true;
  }
  return false;
}

}  // namespace livro
