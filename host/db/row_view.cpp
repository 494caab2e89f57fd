// RowView over an SQLite statement on a row, or over a row already read.
#include "host/db/row_view.h"

#include <sqlite3.h>

namespace {

std::string_view Bytes(const void* data, int size) {
  if (data == nullptr) return {};
  return {static_cast<const char*>(data), static_cast<std::size_t>(size)};
}

}  // namespace

int livro::RowView::ColumnCount() const {
  return stmt_ != nullptr ? sqlite3_data_count(stmt_) : static_cast<int>(row_->size());
}

livro::ValueView livro::RowView::Value(int column) const {
  livro::ValueView view;
  if (stmt_ != nullptr) {
    // One call into the statement; the value's own accessors take no lock (the connection is
    // used by one thread at a time, as an unprotected value asks).
    sqlite3_value* value = sqlite3_column_value(stmt_, column);
    switch (sqlite3_value_type(value)) {
      case SQLITE_NULL:
        break;
      case SQLITE_INTEGER:
        view.Kind = livro::ValueKind::Integer;
        view.Integer = sqlite3_value_int64(value);
        break;
      case SQLITE_FLOAT:
        view.Kind = livro::ValueKind::Float;
        view.Float = sqlite3_value_double(value);
        break;
      case SQLITE_TEXT: {
        view.Kind = livro::ValueKind::Text;
        // A UTF-8 text's bytes as stored (value_blob neither converts nor copies them).
        const void* text = utf8_ ? sqlite3_value_blob(value) : sqlite3_value_text(value);
        view.Text = Bytes(text, sqlite3_value_bytes(value));
        break;
      }
      default: {
        view.Kind = livro::ValueKind::Blob;
        const void* blob = sqlite3_value_blob(value);
        view.Text = Bytes(blob, sqlite3_value_bytes(value));
      }
    }
    return view;
  }
  const TVariant& value = (*row_)[static_cast<std::size_t>(column)];
  switch (value.GetKind()) {
    case TVariant::Kind::Null:
      break;
    case TVariant::Kind::Integer:
      view.Kind = livro::ValueKind::Integer;
      view.Integer = value.AsInteger();
      break;
    case TVariant::Kind::Float:
      view.Kind = livro::ValueKind::Float;
      view.Float = value.AsFloat();
      break;
    case TVariant::Kind::Text:
    case TVariant::Kind::Date:
      view.Kind = livro::ValueKind::Text;
      view.Text = (*texts_)[static_cast<std::size_t>(column)];
  }
  return view;
}
