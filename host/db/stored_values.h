// Values read from the database checked before they become numbers or dates of the book.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/base/variant.h"
#include "host/db/row_view.h"

/// The largest amount the book prints (999.999.999.999,99); stored amounts beyond it are refused.
constexpr double kMaxStoredAmount = 999999999999.99;
/// The largest total of the entries table the book prints (49.999.999.999.999,99, fifty stored
/// amounts; a double still holds it to the cent): a CFOP's sum may go beyond one amount.
constexpr double kMaxBookTotal = 49999999999999.99;

/// Checks a value read from a column of field type `type`: a number column holds a number (not a
/// text), a float is finite and within ±kMaxStoredAmount, a date column holds a valid
/// yyyy-mm-dd text. Raises Exception naming the table and column. Other types pass. A column
/// named kTotalColumnPrefix + a column name (case ignored) is a total of that column: within
/// ±kMaxBookTotal.
void CheckStoredValue(const TVariant& value, TFieldType type, const std::string& table,
                      const std::string& column);
/// The prefix of the name of a query's column that holds a total of the book.
inline constexpr const char* kTotalColumnPrefix = "TOTAL_";

/// Looks for a bad value in the rows of `table` (with `alias`) matching `where`, whose named
/// parameters take `values` in order, on the default connection; raises Exception naming the
/// first one found, its column and `context` ("empresa 1, estabelecimento 2, período …"). For
/// the rows the book sums in SQL, where a text would count as its numeric prefix and an invalid
/// date as text inside the range. Columns are checked by their declared type (as
/// CheckStoredValue does); on PostgreSQL, where a column holds only values of its type, for
/// amounts that are NaN, infinite or out of range and dates infinite or outside years 1 to 9999.
void CheckStoredValues(const std::string& table, const std::string& alias, const std::string& where,
                       const std::vector<TVariant>& values, const std::string& context);

namespace livro {

class Database;

/// What CheckStoredValues tests in a column on SQLite, by the column's declared type.
enum class GuardedKind { Number, Integer, Date };
struct GuardedColumn {
  std::string Name;  ///< upper case, quoted as an identifier
  GuardedKind Kind;
};

}  // namespace livro
/// The columns of `table` on SQLite `db` that CheckStoredValues tests, in the table's order, for
/// a caller that tests their values as it reads them (kept for the database); raises Exception
/// where CheckStoredValues would not build its query (a column name that is no identifier).
const std::vector<livro::GuardedColumn>& GuardedColumns(livro::Database& db,
                                                        const std::string& table);
/// False when CheckStoredValues surely passes `value` (read as stored from a column of `kind`);
/// true when it may refuse it: the caller then runs it to know. Never false for a value it
/// refuses.
bool MayBeRefused(livro::GuardedKind kind, const livro::ValueView& value);

namespace livro {

/// While alive, CheckStoredValues passes the rows of `table` on `db` without reading them: the
/// owner has just tested every row of it the run reads (the database check before a print).
/// Scopes nest; each one only lifts what it added.
class StoredValuesChecked {
 public:
  StoredValuesChecked(const Database& db, std::string table);
  ~StoredValuesChecked();
  StoredValuesChecked(const StoredValuesChecked&) = delete;
  StoredValuesChecked& operator=(const StoredValuesChecked&) = delete;

 private:
  std::uint64_t serial_;
  std::string table_;
};

}  // namespace livro
