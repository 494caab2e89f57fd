// TkRowView over an SQLite statement on a row, or over a row already read.
#include "host/db/row_view.h"

#include <sqlite3.h>

int TkRowView::ColumnCount() const {
  return stmt_ != nullptr ? sqlite3_data_count(stmt_) : static_cast<int>(row_->size());
}

TkValueKind TkRowView::Kind(int column) const {
  if (stmt_ != nullptr) {
    switch (sqlite3_column_type(stmt_, column)) {
      case SQLITE_NULL:
        return TkValueKind::Null;
      case SQLITE_INTEGER:
        return TkValueKind::Integer;
      case SQLITE_FLOAT:
        return TkValueKind::Float;
      case SQLITE_TEXT:
        return TkValueKind::Text;
      default:
        return TkValueKind::Blob;
    }
  }
  switch ((*row_)[static_cast<std::size_t>(column)].GetKind()) {
    case TVariant::Kind::Null:
      return TkValueKind::Null;
    case TVariant::Kind::Integer:
      return TkValueKind::Integer;
    case TVariant::Kind::Float:
      return TkValueKind::Float;
    case TVariant::Kind::Text:
    case TVariant::Kind::Date:
      break;
  }
  return TkValueKind::Text;
}

std::int64_t TkRowView::Integer(int column) const {
  if (stmt_ != nullptr) return sqlite3_column_int64(stmt_, column);
  return (*row_)[static_cast<std::size_t>(column)].AsInteger();
}

double TkRowView::Float(int column) const {
  if (stmt_ != nullptr) return sqlite3_column_double(stmt_, column);
  return (*row_)[static_cast<std::size_t>(column)].AsFloat();
}

std::string_view TkRowView::Text(int column) const {
  if (stmt_ != nullptr) {
    const char* text = sqlite3_column_type(stmt_, column) == SQLITE_BLOB
                           ? static_cast<const char*>(sqlite3_column_blob(stmt_, column))
                           : reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    const int size = sqlite3_column_bytes(stmt_, column);
    if (text == nullptr) return {};
    return {text, static_cast<std::size_t>(size)};
  }
  return (*texts_)[static_cast<std::size_t>(column)];
}
