// RunDatabaseCheck: the schema first, then the queries over the tables that are complete.
#include "host/fiscal/check/database_check.h"

#include <map>
#include <regex>
#include <set>

#include "host/fiscal/check/check_query.h"
#include "host/fiscal/check/check_schema.h"
#include "host/fiscal/check/entry_sets.h"
#include "host/fiscal/check/parallel_queries.h"
#include "host/fiscal/check/relation_rules.h"
#include "host/fiscal/check/value_rules.h"

namespace {

// The scope's queries all read these (ScopeCtes).
const std::vector<std::string> kScopeTables = {"ESTAB", "PERIODOAPURADOFIS"};

// Exactly two capital letters: "SP" passes, "sp" and "SP " do not. The state is later built into
// table and column names, so only this form may reach them.
bool IsStateCode(const std::string& state) {
  static const std::regex code("^[A-Z]{2}$");
  return std::regex_match(state, code);
}

livro::CheckFinding StateNotRegistered(const std::string& state) {
  livro::CheckFinding finding;
  finding.Kind = livro::CheckKind::StateNotRegistered;
  finding.Severity = SeverityOf(finding.Kind);
  finding.Table = "ESTADO";
  finding.Column = "SIGLAESTADO";
  finding.Value = state;
  return finding;
}

// COUNT(*) gives one row even when nothing matches, so reading column 0 needs no test for an empty
// result.
bool IsRegistered(livro::Database& db, const std::string& state) {
  std::unique_ptr<TkClientDataSet> rows =
      ExecutarSQL(TSqlExpr("SELECT COUNT(*) FROM ESTADO WHERE SIGLAESTADO = ?", {state}), {}, true,
                  false, -1, {}, &db, false);
  rows->First();
  return rows->CurrentValue(0).AsInteger() > 0;
}

// The inner LIMIT 1 stops at the first row found, so the count is 0 or 1 and a large ESTAB is not
// read through.
bool HasEstablishments(livro::Database& db) {
  std::unique_ptr<TkClientDataSet> rows = ExecutarSQL(
      "SELECT COUNT(*) FROM (SELECT 1 FROM ESTAB LIMIT 1) E", {}, true, false, -1, {}, &db, false);
  rows->First();
  return rows->CurrentValue(0).AsInteger() > 0;
}

// A query with an empty Reads passes: it depends on the scope's tables alone, which are tested
// before queries are built.
bool ReadsOnly(const livro::CheckQuery& query, const std::set<std::string>& incomplete) {
  for (const std::string& table : query.Reads) {
    if (incomplete.count(table) != 0) return false;
  }
  return true;
}

// Groups of one kind from several queries: the first listed in query order, totals summed.
class GroupMerger {
 public:
  // Total counts every finding, while Listed stops at kCheckListedPerKind, so the order of the Add
  // calls decides which findings are shown.
  void Add(livro::CheckGroup group) {
    livro::CheckGroup& into = groups_[group.Kind];
    into.Kind = group.Kind;
    into.Total += group.Total;
    for (livro::CheckFinding& finding : group.Listed) {
      if (into.Listed.size() < static_cast<std::size_t>(kCheckListedPerKind))
        into.Listed.push_back(std::move(finding));
    }
  }
  void Add(livro::CheckFinding finding) {
    livro::CheckGroup group;
    group.Kind = finding.Kind;
    group.Total = 1;
    group.Listed.push_back(std::move(finding));
    Add(std::move(group));
  }
  // Moves the groups out, so the merger is spent afterwards. The map's key puts them in the order
  // of CheckKind.
  livro::CheckReport Report() && {
    livro::CheckReport report;
    for (auto& [kind, group] : groups_) report.Groups.push_back(std::move(group));
    return report;
  }

 private:
  std::map<livro::CheckKind, livro::CheckGroup> groups_;
};

}  // namespace

livro::CheckReport RunDatabaseCheck(livro::Database& db, const livro::CheckScope& scope,
                                    int connections) {
  GroupMerger merger;
  std::set<std::string> incomplete;
  const bool stateCode = IsStateCode(scope.State);
  // Fills `incomplete`, which every later step consults before it touches a table, so this runs
  // first. A malformed state is passed as empty text.
  std::vector<livro::CheckFinding> schema =
      FindMissingSchema(db, stateCode ? scope.State : std::string(), incomplete);
  // A run without an establishment reads neither the state nor its regime table.
  const bool readsState =
      !scope.Establishments.empty() || incomplete.count("ESTAB") != 0 || HasEstablishments(db);
  if (!stateCode && readsState) merger.Add(StateNotRegistered(scope.State));
  for (livro::CheckFinding& finding : schema) {
    if (finding.Kind == livro::CheckKind::StateWithoutRegimeTable && !readsState) continue;
    merger.Add(std::move(finding));
  }
  // Runs only for a well-formed state, so it never adds a second finding to the one for a
  // malformed code above.
  if (stateCode && readsState && incomplete.count("ESTADO") == 0 &&
      !IsRegistered(db, scope.State)) {
    merger.Add(StateNotRegistered(scope.State));
  }
  // Without these tables no scope can be formed, so the report ends with the schema findings
  // alone.
  for (const std::string& table : kScopeTables) {
    if (incomplete.count(table) != 0) return std::move(merger).Report();
  }

  livro::CheckContext context;
  context.Scope = scope;
  context.Backend = db.Backend();
  context.Incomplete = incomplete;
  context.EntryDateIndex = incomplete.count("LCTOFIS") == 0 && HasEntryDateIndex(db);
  context.LateColumn =
      incomplete.count("LCTOFIS") == 0 && HasOptionalColumn(db, "LCTOFIS", "EXTEMPORANEO");
  // Has relies on context.Incomplete, so it is asked only after that is set.
  const bool withRegime = stateCode && context.Has(RegimeTableName(scope.State));
  std::vector<livro::CheckQuery> queries = ValueQueries(context, withRegime);
  for (livro::CheckQuery& query : RelationQueries(context, withRegime))
    queries.push_back(std::move(query));
  // Dropped before the run: a query over a missing table would raise, and RunCheckQueries would
  // pass that error on instead of the groups.
  std::erase_if(queries,
                [&incomplete](const livro::CheckQuery& q) { return !ReadsOnly(q, incomplete); });
  // The groups arrive in query order whatever thread ran them, which keeps the listed findings the
  // same from run to run.
  for (std::vector<livro::CheckGroup>& groups :
       RunCheckQueries(db, context, queries, connections)) {
    for (livro::CheckGroup& group : groups) merger.Add(std::move(group));
  }
  return std::move(merger).Report();
}
