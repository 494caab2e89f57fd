// The import-xml command: NF-e, NFC-e, CT-e and CF-e XML files (folders, .zip) into the
// database, in one transaction, with the assessment of the months they touch.
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "app/command.h"

struct ImportXmlOptions {
  std::string database;                     // --db
  std::vector<std::string> establishments;  // --establishment EMP:EST
  std::vector<std::string> paths;           // files, folders, .zip
  std::string reductionColumn = "isentas";  // --reduction-column isentas|outras
};

/// Adds `import-xml` to `app` (with --quiet and --verbose bound to `flags`).
livro::Command SetupImportXmlCommand(CLI::App& app, livro::UiFlags& flags);
/// Runs it: 0 when imported; AppError (exit 1) when refused, with nothing written.
int RunImportXml(const ImportXmlOptions& options, const livro::UiFlags& flags);
