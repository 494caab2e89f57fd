// The built-in sample database: the schema and the sample script compiled into the program.
#pragma once

#include <string>

#include "host/db/database.h"

/// The schema script (host/fiscal/schema.sql).
const std::string& SchemaScript();
/// The states of ESTADO for a new database (host/fiscal/states.sql).
const std::string& StatesScript();
/// The sample data script (sample/sample.sql).
const std::string& SampleScript();

/// A new in-memory database holding the sample.
livro::Database OpenSampleDatabase();
/// Writes the sample database to `path` (through a temporary file renamed when complete).
void WriteSampleDatabase(const std::string& path);
