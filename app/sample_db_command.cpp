// `livro-icms sample-db FILE [--force] [--scale N]`: writes the sample database, or a generated one
// of N establishments with a year of movement each, to a file (the sample also to a server).
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "app/app_error.h"
#include "app/command.h"
#include "app/sample_database.h"
#include "app/scaled_sample.h"
#include "app/server_database.h"

namespace {

struct SampleDbOptions {
  std::string file;
  bool force = false;
  std::string scale;  // --scale: establishments of the generated database; empty: the sample
};

constexpr int kMaxScale = 100000;

// The establishments --scale asks for: digits alone, 1 to kMaxScale.
int ScaleCount(const std::string& text) {
  const bool digits =
      !text.empty() && text.size() <= 6 &&
      std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  const int count = digits ? std::stoi(text) : 0;
  if (count < 1 || count > kMaxScale) {
    throw UsageError("--scale",
                     "'" + text + "' não é um número de estabelecimentos (de 1 a 100.000)");
  }
  return count;
}

int RunSampleDb(const SampleDbOptions& options) {
  if (IsServerTarget(options.file) && !options.scale.empty()) {
    throw UsageError("--scale",
                     "o banco gerado é gravado só num arquivo SQLite, não num servidor "
                     "PostgreSQL (" +
                         RedactedTarget(options.file) + ")");
  }
  if (IsServerTarget(options.file)) {
    WriteSampleToServer(options.file);  // a server database: only an empty one takes the sample
    return kExitPrinted;
  }
  const int scale = options.scale.empty() ? 0 : ScaleCount(options.scale);
  std::error_code ec;
  if (std::filesystem::exists(std::filesystem::symlink_status(options.file, ec)) &&
      !options.force) {
    throw UsageError("sample-db: o arquivo " + options.file +
                     " já existe; use --force para substituí-lo pelo banco de exemplo");
  }
  if (scale > 0) {
    WriteScaledSampleDatabase(options.file, scale);
  } else {
    WriteSampleDatabase(options.file);
  }
  return kExitPrinted;
}

}  // namespace

livro::Command SetupSampleDbCommand(CLI::App& app) {
  auto options = std::make_shared<SampleDbOptions>();
  CLI::App* cli = app.add_subcommand(
      "sample-db", "grava o banco de dados de exemplo em ARQUIVO (ou num banco PostgreSQL vazio)");
  cli->add_option("ARQUIVO", options->file,
                  "arquivo SQLite a criar, ou URI/texto de conexão PostgreSQL (veja init-db)")
      ->required();
  cli->add_flag("--force", options->force, "substitui o arquivo, se já existir");
  cli->add_option("--scale", options->scale,
                  "grava, no lugar do exemplo, N estabelecimentos gerados com doze meses de "
                  "movimento cada (para medir o desempenho)")
      ->type_name("N");
  return {cli, [options] { return RunSampleDb(*options); }};
}
