// `livro-icms sample-db FILE [--force]`: writes the sample database to a file.
#include <filesystem>
#include <memory>
#include <string>

#include "app/app_error.h"
#include "app/command.h"
#include "app/sample_database.h"

namespace {

struct SampleDbOptions {
  std::string file;
  bool force = false;
};

int RunSampleDb(const SampleDbOptions& options) {
  std::error_code ec;
  if (std::filesystem::exists(std::filesystem::symlink_status(options.file, ec)) &&
      !options.force) {
    throw UsageError("sample-db: o arquivo " + options.file +
                     " já existe; use --force para substituí-lo pelo banco de exemplo");
  }
  WriteSampleDatabase(options.file);
  return kExitPrinted;
}

}  // namespace

TkCommand SetupSampleDbCommand(CLI::App& app) {
  auto options = std::make_shared<SampleDbOptions>();
  CLI::App* cli = app.add_subcommand("sample-db", "grava o banco de dados de exemplo em ARQUIVO");
  cli->add_option("ARQUIVO", options->file, "arquivo SQLite a criar")->required();
  cli->add_flag("--force", options->force, "substitui o arquivo, se já existir");
  return {cli, [options] { return RunSampleDb(*options); }};
}
