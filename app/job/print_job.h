// The typed print job: what a print does, validated once from the options as given (the command
// line's, the web page's or a worker's), read by every step of the run.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/options.h"
#include "host/base/date_time.h"
#include "host/engine/layout.h"
#include "host/render/output.h"
#include "host/render/text_encoding.h"

namespace livro {

/// An establishment by its company and establishment codes.
struct EstablishmentKey {
  int Company = 0;
  int Establishment = 0;
  auto operator<=>(const EstablishmentKey&) const = default;
};

/// One --param NAME=VALUE: a date parameter's value already as dd/mm/yyyy.
struct ParamAssignment {
  std::string Name;
  std::string Value;
  bool operator==(const ParamAssignment&) const = default;
};

/// The book's output file and the kind its name gives.
struct OutputPath {
  std::string Path = "livro.pdf";
  OutputKind Kind = OutputKind::Pdf;
  bool operator==(const OutputPath&) const = default;
};

/// Every field of a print, typed. Each one has its row in the job's field table
/// (app/job/job_fields.h), from which the command line, the workers' JSON and the web page's
/// choices are read and written.
struct PrintJob {
  std::optional<std::string> Database;             // --db; none: the built-in sample database
  std::vector<EstablishmentKey> Establishments;    // --establishment; empty: all
  TDateTime From = 0;                              // --from
  TDateTime To = 0;                                // --to
  LayoutMode Layout = LayoutMode::Graphic;         // --layout, or the output's extension
  std::string State = "RS";                        // --state
  bool Terms = false;                              // --terms
  bool UpdateNumbering = false;                    // --update-numbering
  bool Yes = false;                                // --yes
  bool AccountantSigns = false;                    // --accountant-signs
  std::optional<std::string> AccountantCode;       // --accountant-code (digits, as given)
  bool PartnerSigns = false;                       // --partner-signs
  std::optional<TDateTime> FiscalYearEnd;          // --fiscal-year-end
  int AuthSpace = 70;  // --auth-space: millimetres free at the top of the opening term's page
  std::vector<ParamAssignment> Params;             // --param
  OutputPath Output;                               // -o, --output
  bool Split = false;                              // --split
  bool AttachData = false;                         // --attach-data (PDF only)
  TextCharset Encoding = TextCharset::Utf8;        // --encoding
  std::optional<std::string> Trace;                // --trace
  std::optional<std::string> DumpPages;            // --dump-pages
  std::optional<std::string> Module;               // --module
  bool NoCheck = false;                            // --no-check
  int LockTimeoutSeconds = 60;                     // --lock-timeout
  int Jobs = 1;                                    // -j, --jobs
  std::optional<std::string> Sign;                 // --sign: the .p12 that signs the book
  std::string SignProfile = "icp-brasil";          // --sign-profile
  std::optional<std::string> PasswordFile;         // --password-file
  std::optional<std::string> Manifest;             // --manifest

  bool operator==(const PrintJob&) const = default;

  /// "EMP:EST" of an establishment, as the options write it.
  static std::string KeyText(const EstablishmentKey& key);
  /// The run stores the numbering it reaches (--update-numbering or its --param).
  bool StoresNumbering() const;
};

/// The job of `options`, every field checked: raises UsageError naming the option of the first
/// field that is wrong (in the order the run has always checked them).
PrintJob ValidatePrintJob(const PrintOptions& options);

/// The options as given that validate to `job` (dates as dd/mm/yyyy).
PrintOptions DraftOf(const PrintJob& job);

}  // namespace livro
