// A text dump of every table of a SQLite database (rows in key order), to compare states.
#pragma once

#include <string>

/// Every table of the database file, its columns and its rows sorted, as text.
std::string DumpDatabaseFile(const std::string& path);
