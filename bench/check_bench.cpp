// The database check over a database (e.g. one written by `livro-icms sample-db --scale N`): the
// seconds of each of its queries and of the whole check (on one connection, and on several at
// once as it runs), with the query plans on request.
//
// Run: cmake --build build --target check_bench, then
//   build/bin/check_bench [DB] [--from dd/mm/yyyy] [--to dd/mm/yyyy] [--establishment EMP:EST]...
//                              [--plan] [--sql] [--runs N]
// DB is an SQLite file or a PostgreSQL conninfo; without it, a generated database of 20
// establishments is written in a temporary folder. --plan prints each query's plan (SQLite:
// EXPLAIN QUERY PLAN; PostgreSQL: EXPLAIN ANALYZE), --sql its statement with the values in place;
// --runs repeats the whole check and keeps the best time.
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/scaled_sample.h"
#include "host/base/date_time.h"
#include "host/db/database.h"
#include "host/fiscal/check/check_query.h"
#include "host/fiscal/check/check_schema.h"
#include "host/fiscal/check/database_check.h"
#include "host/fiscal/check/entry_sets.h"
#include "host/fiscal/check/parallel_queries.h"
#include "host/fiscal/check/relation_rules.h"
#include "host/fiscal/check/value_rules.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string KindsOf(const std::vector<livro::CheckGroup>& groups) {
  long long total = 0;
  for (const livro::CheckGroup& group : groups) total += group.Total;
  return total == 0 ? "clean" : fmt::format("{} findings", total);
}

void PrintPlan(livro::Database& db, const TSqlExpr& sql) {
  const bool sqlite = db.Backend() == livro::DbBackend::Sqlite;
  const TSqlExpr explain = TSqlExpr(sqlite ? "EXPLAIN QUERY PLAN " : "EXPLAIN ANALYZE ") + sql;
  std::unique_ptr<TkClientDataSet> rows = ExecutarSQL(explain, {}, true, false, -1, {}, &db, false);
  for (rows->First(); !rows->Eof(); rows->Next()) {
    fmt::print("    {}\n", rows->CurrentValue(rows->FieldCount() - 1).AsString());
  }
}

// The statement with its "?" values written in place (text quoted), to run in a database shell.
std::string InlinedSql(const TSqlExpr& sql) {
  std::string text;
  std::size_t next = 0;
  for (const char ch : sql.Text) {
    if (ch != '?' || next >= sql.Values.size()) {
      text += ch;
      continue;
    }
    const TVariant& value = sql.Values[next++];
    if (value.IsNull()) {
      text += "NULL";
    } else if (value.GetKind() == TVariant::Kind::Integer) {
      text += value.AsString();
    } else {
      std::string quoted = "'";
      for (const char c : value.AsString())
        quoted += c == '\'' ? std::string("''") : std::string(1, c);
      text += quoted + "'";
    }
  }
  return text;
}

int Usage() {
  fmt::print(stderr,
             "usage: check_bench [DB] [--from dd/mm/yyyy] [--to dd/mm/yyyy] "
             "[--establishment EMP:EST]... [--plan] [--sql] [--runs N]\n");
  return 2;
}

}  // namespace

// A generated database in a temporary folder, removed at the end.
class GeneratedDatabase {
 public:
  GeneratedDatabase()
      : dir_(std::filesystem::temp_directory_path() /
             ("livro-check-bench-" + std::to_string(getpid()))) {
    std::filesystem::create_directories(dir_);
    WriteScaledSampleDatabase(Path(), kEstablishments);
  }
  GeneratedDatabase(const GeneratedDatabase&) = delete;
  GeneratedDatabase& operator=(const GeneratedDatabase&) = delete;
  ~GeneratedDatabase() { std::filesystem::remove_all(dir_); }
  std::string Path() const { return (dir_ / "check.db").string(); }

 private:
  static constexpr int kEstablishments = 20;
  std::filesystem::path dir_;
};

int main(int argc, char** argv) {
  int first = 1;
  std::optional<GeneratedDatabase> generated;
  std::string target;
  if (argc > 1 && argv[1][0] != '-') {
    target = argv[1];
    first = 2;
  } else {
    generated.emplace();
    target = generated->Path();
  }
  livro::CheckScope scope;
  bool plan = false;
  bool sql = false;
  int runs = 1;
  for (int i = first; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--plan") {
      plan = true;
    } else if (arg == "--sql") {
      sql = true;
    } else if (arg == "--from" && hasValue) {
      scope.From = StrToDateDef(argv[++i], 0);
    } else if (arg == "--to" && hasValue) {
      scope.To = StrToDateDef(argv[++i], 0);
    } else if (arg == "--runs" && hasValue) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--establishment" && hasValue) {
      const std::string codes = argv[++i];
      const std::size_t colon = codes.find(':');
      if (colon == std::string::npos) return Usage();
      scope.Establishments.emplace_back(std::atoi(codes.substr(0, colon).c_str()),
                                        std::atoi(codes.substr(colon + 1).c_str()));
    } else {
      return Usage();
    }
  }

  livro::Database db = livro::Database::Open(target);
  // The queries of a database that has every table (as the generated one has).
  livro::CheckContext context;
  context.Scope = scope;
  context.Backend = db.Backend();
  context.EntryDateIndex = HasEntryDateIndex(db);
  std::vector<livro::CheckQuery> queries = ValueQueries(context, true);
  for (livro::CheckQuery& query : RelationQueries(context, true))
    queries.push_back(std::move(query));
  double sum = 0;
  for (const livro::CheckQuery& query : queries) {
    const auto start = Clock::now();
    const std::vector<livro::CheckGroup> groups = RunCheckQuery(db, context, query);
    const double seconds = SecondsSince(start);
    sum += seconds;
    std::string kinds;
    for (const livro::CheckGroup& group : groups)
      kinds += fmt::format(" {}", static_cast<int>(group.Kind));
    fmt::print("{:8.3f} s  {:<22} {}{}\n", seconds, query.Table, KindsOf(groups),
               kinds.empty() ? "" : " (kinds" + kinds + ")");
    if (plan) PrintPlan(db, CheckQuerySql(context, query));
    if (sql) fmt::print("{};\n", InlinedSql(CheckQuerySql(context, query)));
  }
  fmt::print("{:8.3f} s  sum of the queries\n", sum);

  // The whole check on one connection (the queries one after another), then as it runs.
  for (const int connections : {1, 0}) {
    double best = 0;
    for (int run = 0; run < runs; ++run) {
      const auto start = Clock::now();
      const livro::CheckReport report = RunDatabaseCheck(db, scope, connections);
      const double seconds = SecondsSince(start);
      best = run == 0 ? seconds : std::min(best, seconds);
      if (run == 0 && connections == 1) {
        fmt::print("check: {} errors, {} warnings\n", report.Count(livro::CheckSeverity::Error),
                   report.Count(livro::CheckSeverity::Warning));
      }
    }
    fmt::print("{:8.3f} s  RunDatabaseCheck, {} (best of {})\n", best,
               connections == 1
                   ? std::string("one connection")
                   : fmt::format("up to {} connections at once",
                                 std::min<unsigned>(std::thread::hardware_concurrency(),
                                                    kMaxCheckConnections)),
               runs);
  }
  return 0;
}
