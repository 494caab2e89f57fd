// The options of `livro-icms print` as given (texts, before the job validates them).
#pragma once

#include <optional>
#include <string>
#include <vector>

struct PrintOptions {
  std::optional<std::string> database;        // --db; none: the built-in sample database
  std::vector<std::string> establishments;    // --establishment EMP:EST
  std::string from;                           // --from
  std::string to;                             // --to
  std::optional<std::string> layout;          // --layout graphic|text
  std::string state = "RS";                   // --state
  bool terms = false;                         // --terms
  bool updateNumbering = false;               // --update-numbering
  bool yes = false;                           // --yes
  bool accountantSigns = false;               // --accountant-signs
  std::optional<std::string> accountantCode;  // --accountant-code
  bool partnerSigns = false;                  // --partner-signs
  std::optional<std::string> fiscalYearEnd;   // --fiscal-year-end
  int authSpace = 70;                         // --auth-space: mm free above the opening term
  std::vector<std::string> params;            // --param NAME=VALUE
  std::string output = "livro.pdf";           // -o, --output
  bool split = false;                         // --split: one file per establishment
  bool attachData = false;                    // --attach-data: the PDF carries its figures (CSV)
  std::string encoding = "utf-8";             // --encoding utf-8|cp850|iso-8859-1 (text output)
  std::optional<std::string> trace;           // --trace
  std::optional<std::string> dumpPages;       // --dump-pages: each page's texts and rules (JSON)
  std::optional<std::string> module;          // --module (the report module library)
  bool noCheck = false;                       // --no-check (skip the check of the database)
  std::optional<std::string> sign;            // --sign: the .p12 that signs the written book
  std::string signProfile = "icp-brasil";     // --sign-profile icp-brasil|pades
  std::optional<std::string> passwordFile;    // --password-file: the certificate's password
  std::optional<std::string> manifest;        // --manifest: the run's manifest (JSON)
  int lockTimeoutSeconds = 60;                // --lock-timeout: wait for another run's lock
  int jobs = 1;                               // --jobs: worker processes (the CLI: the cores)
};

/// Most millimetres --auth-space takes (the graphic page is 210 mm high).
constexpr int kMaxAuthSpace = 200;
/// Most worker processes --jobs takes.
constexpr int kMaxJobs = 256;
/// The cores this process may run on.
int AvailableCores();

/// A date option (dd/mm/yyyy or yyyy-mm-dd) as dd/mm/yyyy; raises UsageError otherwise.
std::string NormalizeDateOption(const std::string& option, const std::string& text);

/// Checks what the options say on their own (before the database is opened); raises UsageError:
/// an accountant code that is not a number, the accountant's signature with terms but without a
/// code.
void CheckPrintOptions(const PrintOptions& options);
