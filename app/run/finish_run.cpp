// Signing, the manifest and the one finish of a printed run.
#include "app/run/finish_run.h"

#include "app/output_steps.h"
#include "app/run/run_finish.h"

namespace livro {

namespace {

// Signed and hashed under their temporary names, before they take their names.
void BeforePlacing(const PrintJob& job, RunBook& book, RunNumbering& numbering, Database& db,
                   const DrawnRun& drawn, OutputSteps& steps) {
  RunManifest manifest =
      ManifestBase(job, book.ReportClass().ClassName(), book.ReportClass().Versao(), db);
  manifest.pages = drawn.Pages;
  manifest.books = drawn.Books;
  manifest.establishments = drawn.Establishments;
  if (numbering.Stores()) AddStoredNumbering(manifest, job, db, book.Establishments());
  // Parallel lists: the file at pending[i] is the one that will be named finals[i]. One process's
  // output keeps its paths in File, a worker's part in Temp and Final.
  std::vector<std::string> pending, finals;
  for (const DrawnOutput& o : drawn.BookFiles) {
    pending.push_back(o.File ? o.File->TempPath() : o.Temp);
    finals.push_back(o.File ? o.File->FinalPath() : o.Final);
  }
  steps.BeforePlacing(pending, finals, std::move(manifest));
}

void Add(RunFinish& finish, DrawnOutput& output) {
  if (output.File) {
    finish.Add(std::move(*output.File), output.What);
    // Moving out of an optional leaves it engaged, so it is reset to show that the temporary now
    // belongs to the finish.
    output.File.reset();
  } else {
    finish.Add(output.Temp, output.Final, output.What);
  }
}

}  // namespace

bool FinishRun(const PrintJob& job, RunBook& book, RunNumbering& numbering, Database& db,
               DrawnRun& drawn) {
  RunFinish finish(JournalPathFor(job.Output.Path), numbering.Before());
  OutputSteps* steps = book.Steps();
  // Must come before the Add calls, which empty each File: afterwards the temporary paths could no
  // longer be read from it.
  if (steps != nullptr && steps->Any()) BeforePlacing(job, book, numbering, db, drawn, *steps);
  for (DrawnOutput& o : drawn.BookFiles) Add(finish, o);
  for (DrawnOutput& o : drawn.Others) Add(finish, o);
  if (steps != nullptr) {
    // Taken after BeforePlacing has had its turn; an empty result adds no output.
    if (std::optional<TempFile> manifest = steps->TakeManifest()) {
      finish.Add(std::move(*manifest), "manifest");
    }
  }
  // An empty std::function throws when called, so it is handed over only when set.
  if (drawn.AfterCommit) finish.AfterCommit(drawn.AfterCommit);
  return finish.Commit(numbering.Commit());
}

}  // namespace livro
