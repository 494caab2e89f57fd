// The check of a database before a print: what the print of a scope would read, and what in it
// would make a wrong book or a failed run.
#pragma once

#include "host/db/database.h"
#include "host/fiscal/check/check_finding.h"
#include "host/fiscal/check/check_scope.h"

/// Checks the tables and columns a print reads and the rows of `scope`; a few queries, none of
/// them over a table that is missing or lacks a column, run at once on up to `connections`
/// connections (0: as the machine allows; 1: all on `db`, one after another; see
/// RunCheckQueries). The report is the same however they run.
livro::CheckReport RunDatabaseCheck(livro::Database& db, const livro::CheckScope& scope,
                                    int connections = 0);
