// A row of a query seen where the back end holds it: typed values by column, no copies; for a
// caller that reads many rows and keeps only what it adds up from them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/base/variant.h"

struct sqlite3_stmt;

namespace livro {

/// The storage class of a value as read.
enum class ValueKind { Null, Integer, Float, Text, Blob };

/// One value of a row as stored: its kind and, for that kind, the number or the text (or blob)
/// as stored (SQLite's texts are not composed (NFC) here as StoredRows does).
struct ValueView {
  ValueKind Kind = ValueKind::Null;
  std::int64_t Integer = 0;
  double Float = 0;
  std::string_view Text;  ///< valid inside the visitor's call only
};

/// The current row of a run: valid inside the visitor's call only.
class RowView {
 public:
  /// `utf8`: the database stores texts as UTF-8; they are then seen where they are stored,
  /// without the copy that ends them with a NUL.
  explicit RowView(sqlite3_stmt* stmt, bool utf8 = false) : stmt_(stmt), utf8_(utf8) {}
  /// A row already read (texts in `texts`, by column).
  RowView(const std::vector<TVariant>& row, const std::vector<std::string>& texts)
      : row_(&row), texts_(&texts) {}

  int ColumnCount() const;
  /// The value of `column` (from 0), read once.
  ValueView Value(int column) const;

 private:
  sqlite3_stmt* stmt_ = nullptr;
  bool utf8_ = false;
  const std::vector<TVariant>* row_ = nullptr;
  const std::vector<std::string>* texts_ = nullptr;
};

/// Called for each row; returns false to stop the run.
using RowVisitor = std::function<bool(const RowView&)>;

}  // namespace livro
