// Copying the rows of one table between two databases of any back ends, values bound.
#pragma once

#include <cstddef>
#include <string>

#include "host/db/database.h"

/// Inserts every row of `table` in `from` into the same table of `to` (same column names) and
/// returns how many; the caller holds the transaction of `to`. The table name must be an
/// identifier (checked and quoted).
std::size_t CopyTable(livro::Database& from, livro::Database& to, const std::string& table);
