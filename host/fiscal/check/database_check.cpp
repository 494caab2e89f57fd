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

bool IsStateCode(const std::string& state) {
  static const std::regex code("^[A-Z]{2}$");
  return std::regex_match(state, code);
}

TkCheckFinding StateNotRegistered(const std::string& state) {
  TkCheckFinding finding;
  finding.Kind = TkCheckKind::StateNotRegistered;
  finding.Severity = SeverityOf(finding.Kind);
  finding.Table = "ESTADO";
  finding.Column = "SIGLAESTADO";
  finding.Value = state;
  return finding;
}

bool IsRegistered(TkDatabase& db, const std::string& state) {
  std::unique_ptr<TkClientDataSet> rows =
      ExecutarSQL(TSqlExpr("SELECT COUNT(*) FROM ESTADO WHERE SIGLAESTADO = ?", {state}), {}, true,
                  false, -1, {}, &db, false);
  rows->First();
  return rows->CurrentValue(0).AsInteger() > 0;
}

bool HasEstablishments(TkDatabase& db) {
  std::unique_ptr<TkClientDataSet> rows = ExecutarSQL(
      "SELECT COUNT(*) FROM (SELECT 1 FROM ESTAB LIMIT 1) E", {}, true, false, -1, {}, &db, false);
  rows->First();
  return rows->CurrentValue(0).AsInteger() > 0;
}

bool ReadsOnly(const TkCheckQuery& query, const std::set<std::string>& incomplete) {
  for (const std::string& table : query.Reads) {
    if (incomplete.count(table) != 0) return false;
  }
  return true;
}

// Groups of one kind from several queries: the first listed in query order, totals summed.
class GroupMerger {
 public:
  void Add(TkCheckGroup group) {
    TkCheckGroup& into = groups_[group.Kind];
    into.Kind = group.Kind;
    into.Total += group.Total;
    for (TkCheckFinding& finding : group.Listed) {
      if (into.Listed.size() < static_cast<std::size_t>(kCheckListedPerKind))
        into.Listed.push_back(std::move(finding));
    }
  }
  void Add(TkCheckFinding finding) {
    TkCheckGroup group;
    group.Kind = finding.Kind;
    group.Total = 1;
    group.Listed.push_back(std::move(finding));
    Add(std::move(group));
  }
  TkCheckReport Report() && {
    TkCheckReport report;
    for (auto& [kind, group] : groups_) report.Groups.push_back(std::move(group));
    return report;
  }

 private:
  std::map<TkCheckKind, TkCheckGroup> groups_;
};

}  // namespace

TkCheckReport RunDatabaseCheck(TkDatabase& db, const TkCheckScope& scope, int connections) {
  GroupMerger merger;
  std::set<std::string> incomplete;
  const bool stateCode = IsStateCode(scope.State);
  std::vector<TkCheckFinding> schema =
      FindMissingSchema(db, stateCode ? scope.State : std::string(), incomplete);
  // A run without an establishment reads neither the state nor its regime table.
  const bool readsState =
      !scope.Establishments.empty() || incomplete.count("ESTAB") != 0 || HasEstablishments(db);
  if (!stateCode && readsState) merger.Add(StateNotRegistered(scope.State));
  for (TkCheckFinding& finding : schema) {
    if (finding.Kind == TkCheckKind::StateWithoutRegimeTable && !readsState) continue;
    merger.Add(std::move(finding));
  }
  if (stateCode && readsState && incomplete.count("ESTADO") == 0 &&
      !IsRegistered(db, scope.State)) {
    merger.Add(StateNotRegistered(scope.State));
  }
  for (const std::string& table : kScopeTables) {
    if (incomplete.count(table) != 0) return std::move(merger).Report();
  }

  TkCheckContext context;
  context.Scope = scope;
  context.Backend = db.Backend();
  context.Incomplete = incomplete;
  context.EntryDateIndex = incomplete.count("LCTOFIS") == 0 && HasEntryDateIndex(db);
  context.LateColumn =
      incomplete.count("LCTOFIS") == 0 && HasOptionalColumn(db, "LCTOFIS", "EXTEMPORANEO");
  const bool withRegime = stateCode && context.Has(RegimeTableName(scope.State));
  std::vector<TkCheckQuery> queries = ValueQueries(context, withRegime);
  for (TkCheckQuery& query : RelationQueries(context, withRegime))
    queries.push_back(std::move(query));
  std::erase_if(queries,
                [&incomplete](const TkCheckQuery& q) { return !ReadsOnly(q, incomplete); });
  for (std::vector<TkCheckGroup>& groups : RunCheckQueries(db, context, queries, connections)) {
    for (TkCheckGroup& group : groups) merger.Add(std::move(group));
  }
  return std::move(merger).Report();
}
