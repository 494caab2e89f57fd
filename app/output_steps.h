// What a print run does to its outputs after they are written and before they take their names:
// signs the PDF book (--sign) and writes the run's manifest (--manifest) under a temporary name,
// put in place with the outputs.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/book_signing.h"
#include "app/job/print_job.h"
#include "app/run_manifest.h"
#include "host/render/temp_file.h"

class OutputSteps {
 public:
  /// Opens the certificate of --sign now (the password asked before anything is printed).
  /// Raises what BookSigner::Open raises.
  explicit OutputSteps(const livro::PrintJob& job);
  OutputSteps(const OutputSteps&) = delete;
  OutputSteps& operator=(const OutputSteps&) = delete;
  ~OutputSteps();

  /// Whether the job asks for any step.
  bool Any() const { return signer_.has_value() || manifestPath_.has_value(); }

  /// `pending` are the outputs under their temporary names, `finals` their names (same order):
  /// signs each PDF in place, then writes the manifest of `manifest` (its outputs filled in here)
  /// under a temporary name. Raises on failure; nothing is placed then.
  void BeforePlacing(const std::vector<std::string>& pending,
                     const std::vector<std::string>& finals, RunManifest manifest);
  /// The manifest written by BeforePlacing, complete under its temporary name, for the run's
  /// finish to put in place with the outputs (none without --manifest).
  std::optional<livro::TempFile> TakeManifest();

 private:
  std::optional<BookSigner> signer_;
  std::optional<std::string> manifestPath_;
  std::optional<livro::TempFile> manifest_;
};

class TkClientDataSet;
namespace livro {

class Database;

}  // namespace livro

/// The manifest of a run of `job` so far: versions, the job's fields (the database named apart,
/// without its password; no password file), the database.
RunManifest ManifestBase(const livro::PrintJob& job, const std::string& moduleClass,
                         const std::string& moduleVersion, const livro::Database& db);
/// Adds the numbering stored for the establishments of `establishments` in the job's range, read
/// from `db` (inside the run's transaction, before its commit).
void AddStoredNumbering(RunManifest& manifest, const livro::PrintJob& job, livro::Database& db,
                        TkClientDataSet& establishments);
