// The year of many establishments printed from SQLite and from PostgreSQL, the same rows in both:
// wall time of each print run and their ratio.
//
// Run: make bench-postgres (starts a throw-away cluster), or with a server of your own:
//   LIVRO_TEST_PG="host=... dbname=postgres" build/bin/backend_bench [establishments=200] [runs=2]
// The administrator's connection creates a database of its own for the run and drops it after.
// Without LIVRO_TEST_PG the bench says so and does nothing.
#include <fmt/format.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/scaled_sample.h"
#include "host/db/copy_table.h"
#include "host/db/database.h"
#include "host/db/transaction.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

std::string ReadSource(const std::string& relative) {
  std::ifstream in(std::string(LIVRO_SOURCE_DIR) + "/" + relative);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string ProgramPath() {
  return (fs::read_symlink("/proc/self/exe").parent_path() / "livro-icms").string();
}

// Seconds a print run of the whole year took; raises when it fails.
double TimePrint(const std::string& db, const std::string& args, const std::string& output) {
  const std::string command = "'" + ProgramPath() + "' print --db '" + db +
                              "' --from 01/01/2020 --to 31/12/2020 " + args + " -o '" + output +
                              "' </dev/null >/dev/null 2>&1";
  const auto start = Clock::now();
  const int status = std::system(command.c_str());
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("the print run failed: " + command);
  }
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const int establishments = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 2;
  const char* admin = std::getenv("LIVRO_TEST_PG");
  if (admin == nullptr || *admin == '\0') {
    std::puts("backend_bench: no PostgreSQL server (LIVRO_TEST_PG); run make bench-postgres");
    return 0;
  }
  const fs::path folder = fs::temp_directory_path() / fmt::format("backend_bench-{}", getpid());
  const std::string name = fmt::format("livro_bench_{}", getpid());
  fs::create_directories(folder);
  int status = 0;
  try {
    const std::string sqlitePath = (folder / "livro.db").string();
    const std::string server = std::string(admin) + " dbname=" + name;
    {
      livro::Database sqlite = livro::Database::OpenFile(sqlitePath);
      sqlite.ExecScript("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;");
      sqlite.ExecScript(ReadSource("host/fiscal/schema.sql"));
      sqlite.ExecScript(ScaledSampleSql(establishments));
      livro::Database::OpenPostgres(admin).ExecScript("CREATE DATABASE " + name);
      livro::Database pg = livro::Database::OpenPostgres(server);
      const auto start = Clock::now();
      livro::DatabaseTransaction transaction(pg);
      pg.ExecScript(ReadSource("host/fiscal/schema.sql"));
      pg.ExecScript(ReadSource("host/fiscal/schema_postgres.sql"));
      auto tables =
          ExecutarSQL("select name from sqlite_master where type = 'table' order by rowid", {},
                      true, false, -1, {}, &sqlite);
      std::size_t rows = 0;
      for (tables->First(); !tables->Eof(); tables->Next()) {
        rows += CopyTable(sqlite, pg, tables->Fields(0).AsString());
      }
      transaction.Commit();
      pg.ExecScript("ANALYZE");
      fmt::print("database: {} establishments, {} rows copied to PostgreSQL in {:.1f} s\n",
                 establishments, rows, std::chrono::duration<double>(Clock::now() - start).count());
    }
    struct Kind {
      const char* Name;
      const char* Args;
      const char* Extension;
    };
    // Without the check of the database before the print, which runs on SQLite only for now:
    // both back ends do the same work.
    for (const Kind& kind :
         {Kind{"text", "--no-check", ".txt"}, Kind{"pdf-terms", "--terms --no-check", ".pdf"}}) {
      double best[2] = {1e300, 1e300};
      const std::string targets[2] = {sqlitePath, server};
      for (int r = 0; r < runs; ++r) {
        for (int b = 0; b < 2; ++b) {
          const std::string out = (folder / (std::string("out") + kind.Extension)).string();
          best[b] = std::min(best[b], TimePrint(targets[b], kind.Args, out));
        }
      }
      fmt::print(
          "{}: SQLite {:.2f} s, PostgreSQL {:.2f} s, PostgreSQL/SQLite {:.2f} (best of {})\n",
          kind.Name, best[0], best[1], best[1] / best[0], runs);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "backend_bench: %s\n", e.what());
    status = 1;
  }
  try {
    livro::Database::OpenPostgres(admin).ExecScript("DROP DATABASE IF EXISTS " + name +
                                                    " WITH (FORCE)");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "backend_bench: %s\n", e.what());
  }
  fs::remove_all(folder);
  return status;
}
