// Severity of each kind of finding and the counts of a report.
#include "host/fiscal/check/check_finding.h"

// Severity follows from the declaration order of TkCheckKind: kinds before CfopWithoutDescription
// are errors, so a new error kind must be declared ahead of it. Count adds up group totals, which
// include findings that were counted but not listed.
TkCheckSeverity SeverityOf(TkCheckKind kind) {
  return kind < TkCheckKind::CfopWithoutDescription ? TkCheckSeverity::Error
                                                    : TkCheckSeverity::Warning;
}

long long TkCheckReport::Count(TkCheckSeverity severity) const {
  long long count = 0;
  for (const TkCheckGroup& group : Groups) {
    if (SeverityOf(group.Kind) == severity) count += group.Total;
  }
  return count;
}

bool TkCheckReport::IsTableMissing(const std::string& table) const {
  for (const TkCheckGroup& group : Groups) {
    if (group.Kind != TkCheckKind::MissingTable) continue;
    for (const TkCheckFinding& finding : group.Listed) {
      if (finding.Table == table) return true;
    }
  }
  return false;
}
