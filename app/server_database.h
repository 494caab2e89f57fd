// Creating the schema in a database of either back end (`init-db`) and writing the sample to a
// database server.
#pragma once

#include <string>

#include "host/db/database.h"

/// The database a `--db` text names: a server (URI or conninfo) or an SQLite file that exists
/// (raises UsageError otherwise).
livro::Database OpenDbOption(const std::string& text);
/// The PostgreSQL part of the schema (host/fiscal/schema_postgres.sql).
const std::string& PostgresSchemaScript();
/// Creates the tables (and, on PostgreSQL, the functions the queries need) in one transaction;
/// tables that exist are left as they are.
void CreateSchema(livro::Database& db);
/// `init-db TARGET`: creates the schema in the database the `--db` text names (a new SQLite file
/// or a server database).
void InitDatabase(const std::string& target);
/// Writes the sample into the server database `target` (schema created when missing); refuses a
/// database whose tables already hold rows. Nothing is stored when it fails.
void WriteSampleToServer(const std::string& target);
