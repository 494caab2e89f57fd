// The findings of the database check worded in Portuguese, one a line.
#pragma once

#include <string>
#include <vector>

#include "host/fiscal/check/check_finding.h"

/// The line of one finding, without the severity.
std::string DescribeFinding(const livro::CheckFinding& finding);

/// Every line of a report: each finding as "erro: ..." or "aviso: ...", up to
/// kCheckListedPerKind of a kind, then "… e mais N." for the rest of that kind.
std::vector<std::string> DescribeReport(const livro::CheckReport& report);

/// "2 erros, 1 aviso" (or "nenhum erro", "nenhum aviso").
std::string DescribeCounts(const livro::CheckReport& report);
