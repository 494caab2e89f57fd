// init-db: the schema in a new SQLite file or a server database; sample-db to either.
#include "app/init_db_command.h"

#include "app/sample_database.h"
#include "app/server_database.h"

CLI::App* AddInitDbCommand(CLI::App& app, std::string& target) {
  CLI::App* command = app.add_subcommand(
      "init-db", "cria as tabelas no banco de dados (arquivo SQLite ou servidor PostgreSQL)");
  command
      ->add_option("TARGET", target,
                   "arquivo SQLite, URI postgresql://usuario@servidor/banco ou texto de conexão "
                   "\"host=... dbname=...\"")
      ->required();
  return command;
}

void RunSampleDb(const std::string& target) {
  if (IsServerTarget(target)) {
    WriteSampleToServer(target);
  } else {
    WriteSampleDatabase(target);
  }
}
