// Checks of the values stored in each table the print reads: dates, amounts, codes and the
// rules of single rows (origin, CFOP code, sheets of the book set-up, period ends).
#pragma once

#include <string>
#include <vector>

#include "host/fiscal/check/check_query.h"

/// One query per table; `withRegime` adds the regime table of the scope's state (a state of two
/// capitals).
std::vector<livro::CheckQuery> ValueQueries(const livro::CheckContext& c, bool withRegime);
