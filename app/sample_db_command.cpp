// `livro-icms sample-db FILE [--force] [--scale N]`: writes the sample database, or a generated one
// of N establishments with a year of movement each, to a file.
#include <filesystem>
#include <memory>
#include <string>

#include "app/app_error.h"
#include "app/command.h"
#include "app/sample_database.h"
#include "app/scaled_sample.h"

namespace {

struct SampleDbOptions {
  std::string file;
  bool force = false;
  int scale = 0;  // establishments of the generated database; 0: the sample
};

int RunSampleDb(const SampleDbOptions& options) {
  std::error_code ec;
  if (std::filesystem::exists(std::filesystem::symlink_status(options.file, ec)) &&
      !options.force) {
    throw UsageError("sample-db: o arquivo " + options.file +
                     " já existe; use --force para substituí-lo pelo banco de exemplo");
  }
  if (options.scale > 0) {
    WriteScaledSampleDatabase(options.file, options.scale);
  } else {
    WriteSampleDatabase(options.file);
  }
  return kExitPrinted;
}

}  // namespace

TkCommand SetupSampleDbCommand(CLI::App& app) {
  auto options = std::make_shared<SampleDbOptions>();
  CLI::App* cli = app.add_subcommand("sample-db", "grava o banco de dados de exemplo em ARQUIVO");
  cli->add_option("ARQUIVO", options->file, "arquivo SQLite a criar")->required();
  cli->add_flag("--force", options->force, "substitui o arquivo, se já existir");
  cli->add_option("--scale", options->scale,
                  "grava, no lugar do exemplo, N estabelecimentos gerados com doze meses de "
                  "movimento cada (para medir o desempenho)")
      ->type_name("N")
      ->check(CLI::Range(1, 100000));
  return {cli, [options] { return RunSampleDb(*options); }};
}
