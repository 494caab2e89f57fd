// The database of the XML import's commands (import-xml, cfop-map, assess, due-day): an
// existing SQLite file (its new tables added) or a server database that has every table.
#pragma once

#include <string>
#include <vector>

#include "host/db/database.h"

/// Opens `target`. An SQLite file must exist (the establishments come from it) and gets the
/// tables of this version; a server database must have them (init-db creates them). Raises
/// AppError (exit 1) otherwise, naming what is missing.
livro::Database OpenDfeDatabase(const std::string& target);

/// The company code of `--company`: raises UsageError when EMPRESA has no such company.
void RequireCompany(livro::Database& db, int empresa);
