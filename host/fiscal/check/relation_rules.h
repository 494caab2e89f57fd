// Checks across rows and tables: entries without their establishment, overlapping periods and
// numbering, and the warnings (descriptions, state names, regime, periods, summary figures).
#pragma once

#include <vector>

#include "host/fiscal/check/check_query.h"

/// The queries; `withRegime` adds those that read the regime table of the scope's state.
std::vector<livro::CheckQuery> RelationQueries(const livro::CheckContext& c, bool withRegime);
