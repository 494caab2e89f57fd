// Signing the written book and writing the run's manifest before the outputs take their names.
#include "app/output_steps.h"

#include "app/job/job_fields.h"
#include "host/base/date_time.h"
#include "host/base/version.h"
#include "host/data/client_dataset.h"
#include "host/db/database.h"
#include "host/fiscal/book_control_store.h"
#include "host/fiscal/book_type.h"
#include "host/render/output.h"

namespace {

// Runs the last steps on outputs that are complete but still under temporary names. The
// constructor opens the signer, so a failing certificate stops the run early; BeforePlacing signs
// and then writes the manifest, and TakeManifest hands that file over. Apart from the class,
// ManifestBase starts a manifest from the job, and AddStoredNumbering adds periods read from the
// database, which must happen before BeforePlacing turns the manifest into JSON.
SignOptions SignOptionsOf(const livro::PrintJob& job) {
  SignOptions options;
  options.certificate = *job.Sign;
  options.profile = job.SignProfile;
  options.passwordFile = job.PasswordFile;
  return options;
}

// A name whose kind cannot be told raises, and that counts as not a PDF: the output is left
// unsigned instead of failing the run.
bool IsPdf(const std::string& finalName) {
  try {
    return OutputKindForPath(finalName) == livro::OutputKind::Pdf;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

OutputSteps::OutputSteps(const livro::PrintJob& job) : manifestPath_(job.Manifest) {
  if (job.Sign) signer_.emplace(BookSigner::Open(SignOptionsOf(job)));
}

OutputSteps::~OutputSteps() = default;

void OutputSteps::BeforePlacing(const std::vector<std::string>& pending,
                                const std::vector<std::string>& finals, RunManifest manifest) {
  if (signer_) {
    for (std::size_t i = 0; i < pending.size() && i < finals.size(); ++i) {
      if (IsPdf(finals[i])) signer_->Sign(pending[i], pending[i]);
    }
  }
  if (!manifestPath_) return;
  // Filled in after signing, because a signature changes the file's bytes and the manifest must
  // describe the signed ones.
  for (std::size_t i = 0; i < pending.size() && i < finals.size(); ++i)
    manifest.outputs.push_back({finals[i], pending[i]});
  manifest_.emplace(*manifestPath_);
  manifest_->Write(ManifestJson(manifest, *manifestPath_));
  manifest_->Close();
}

std::optional<livro::TempFile> OutputSteps::TakeManifest() {
  std::optional<livro::TempFile> manifest = std::move(manifest_);
  // Moving from an optional leaves it engaged, so without the reset a second call would return a
  // moved-from file instead of none.
  manifest_.reset();
  return manifest;
}

RunManifest ManifestBase(const livro::PrintJob& job, const std::string& moduleClass,
                         const std::string& moduleVersion, const livro::Database& db) {
  RunManifest manifest;
  manifest.programVersion = HostVersion();
  manifest.moduleClass = moduleClass;
  manifest.moduleVersion = moduleVersion;
  manifest.parameters = livro::JobToJson(job);
  manifest.parameters.erase("database");
  manifest.parameters.erase("passwordFile");
  manifest.database = job.Database ? db.Name() : "banco de exemplo embutido";
  return manifest;
}

void AddStoredNumbering(RunManifest& manifest, const livro::PrintJob& job, livro::Database& db,
                        TkClientDataSet& establishments) {
  manifest.numberingStored = true;
  livro::BookControlStore store(db);
  for (establishments.First(); !establishments.Eof(); establishments.Next()) {
    const int company = static_cast<int>(establishments.FieldByName("CodigoEmpresa").AsInteger());
    const int establishment =
        static_cast<int>(establishments.FieldByName("CodigoEstab").AsInteger());
    for (const livro::BookPeriod& period :
         store.StoredPeriods({company, establishment, livro::kTipoLivroApuracaoIcms})) {
      // Only the start date decides: for a range of January to March, a period starting on 1 April
      // is skipped, as is one that starts in December and ends in January.
      if (period.DataInicial < job.From || period.DataInicial > job.To) continue;
      manifest.numbering.push_back({company, establishment, DateToStr(period.DataInicial),
                                    DateToStr(period.DataFinal), period.Inicio.Livro,
                                    period.Inicio.Folha, period.Fim.Livro, period.Fim.Folha});
    }
  }
  // Leaves the caller's shared cursor on the first establishment, not at the end.
  establishments.First();
}
