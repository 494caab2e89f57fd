// Severity of each kind of finding and the counts of a report.
#include "host/fiscal/check/check_finding.h"

// Ranks findings by the position of their kind in the enum and answers questions about a report
// from its groups. Every kind declared before CfopWithoutDescription is an error and the rest are
// warnings, so a new kind's place decides its severity.
livro::CheckSeverity SeverityOf(livro::CheckKind kind) {
  return kind < livro::CheckKind::CfopWithoutDescription ? livro::CheckSeverity::Error
                                                         : livro::CheckSeverity::Warning;
}

long long livro::CheckReport::Count(livro::CheckSeverity severity) const {
  long long count = 0;
  for (const livro::CheckGroup& group : Groups) {
    if (SeverityOf(group.Kind) == severity) count += group.Total;
  }
  return count;
}

bool livro::CheckReport::IsTableMissing(const std::string& table) const {
  for (const livro::CheckGroup& group : Groups) {
    // A regime table reported as StateWithoutRegimeTable does not count as missing here.
    if (group.Kind != livro::CheckKind::MissingTable) continue;
    for (const livro::CheckFinding& finding : group.Listed) {
      if (finding.Table == table) return true;
    }
  }
  return false;
}
