// `livro-icms init-db TARGET`: the schema in a new SQLite file or a PostgreSQL database.
#include <memory>
#include <string>

#include "app/app_error.h"
#include "app/command.h"
#include "app/server_database.h"

// Adds the init-db subcommand with one required argument and returns it paired with the action
// that creates the tables. CLI11 writes the string while parsing and the action reads it when run,
// so the returned command must be kept through parsing.
livro::Command SetupInitDbCommand(CLI::App& app) {
  auto target = std::make_shared<std::string>();
  CLI::App* cli = app.add_subcommand(
      "init-db", "cria as tabelas do livro no banco de dados (arquivo SQLite ou PostgreSQL)");
  cli->add_option("BANCO", *target,
                  "arquivo SQLite, URI postgresql://usuario@servidor/banco ou texto de conexão "
                  "\"host=... dbname=...\" (senha pela URI, PGPASSWORD ou ~/.pgpass)")
      ->required();
  return {cli, [target] {
            InitDatabase(*target);
            return static_cast<int>(kExitPrinted);
          }};
}
