// Fixture of the book tests: an in-memory database with the schema, as the default connection.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/base/date_time.h"
#include "host/db/database.h"

namespace books_test {

inline std::string ReadSchema() {
  std::ifstream in(std::string(LIVRO_SOURCE_DIR) + "/host/fiscal/schema.sql");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

/// The schema in a fresh in-memory database, set as the default connection while it lives.
class BookDatabase {
 public:
  BookDatabase() : db_(livro::Database::OpenMemory()) {
    db_.ExecScript(ReadSchema());
    kDMSQLDataSet().SetDatabase(&db_);
  }
  ~BookDatabase() { kDMSQLDataSet().SetDatabase(nullptr); }
  BookDatabase(const BookDatabase&) = delete;
  BookDatabase& operator=(const BookDatabase&) = delete;

  void Exec(const std::string& sql) { db_.ExecScript(sql); }
  livro::Database& Db() { return db_; }

  /// Rows of a query as text, fields separated by '|'.
  std::vector<std::string> Rows(const std::string& sql) {
    auto ds = ExecutarSQL(sql, {}, true, false);
    std::vector<std::string> rows;
    for (ds->First(); !ds->Eof(); ds->Next()) {
      std::string row;
      for (int i = 0; i < ds->FieldCount(); ++i) {
        if (i > 0) row += '|';
        row += ds->Fields(i).IsNull() ? "null" : ds->Fields(i).AsString();
      }
      rows.push_back(row);
    }
    return rows;
  }

 private:
  livro::Database db_;
};

inline TDateTime D(int year, int month, int day) {
  return EncodeDate(year, month, day);
}

/// The last day of a month.
inline TDateTime EndOfMonth(int year, int month) {
  return IncDay(month == 12 ? EncodeDate(year + 1, 1, 1) : EncodeDate(year, month + 1, 1), -1);
}

}  // namespace books_test
