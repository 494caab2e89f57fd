// Values into SQL and filters: bound values, conditions on a field's column, filter literals,
// checked and quoted identifiers.
#include <charconv>
#include <cmath>

#include "host/base/exception.h"
#include "host/base/strings.h"
#include "host/data/value_order.h"
#include "host/db/database.h"
#include "host/db/db_error.h"

// Builds pieces of SQL in which values travel beside the text: each piece carries its ? markers
// and their values in the same order, and joining two pieces appends both lists, so the n-th
// marker keeps the n-th value. Filters have no markers, so their values are written out as
// literals. Names cannot be bound either, and are checked before they are quoted.
TSqlExpr operator+(TSqlExpr a, const TSqlExpr& b) {
  a.Text += b.Text;
  a.Values.insert(a.Values.end(), b.Values.begin(), b.Values.end());
  return a;
}

TSqlExpr ValorParaSQL(const TVariant& value, TFieldType type) {
  return TSqlExpr("?", {CoerceToFieldType(value, type, "value")});
}

TSqlExpr ValorParaSQL(const TField& field, const std::string& op, bool withColumn) {
  static const char* const kOps[] = {"=", "<>", "<", "<=", ">", ">="};
  bool known = false;
  for (const char* k : kOps) known = known || op == k;
  // The operator goes into the text as it stands, so only the listed ones pass.
  if (!known) throw EDbError("Invalid SQL comparison operator '" + op + "'");
  const std::string column = withColumn ? QuoteIdentifier(UpperCase(field.FieldName())) + " " : "";
  const TVariant value = field.Value();
  // In SQL "= null" holds for no row, so a null NOME with "=" gives "NOME" is null, without a
  // marker.
  if (value.IsNull() && (op == "=" || op == "<>")) {
    if (!withColumn) throw EDbError("A null value needs its column in the condition");
    return TSqlExpr(column + (op == "=" ? "is null" : "is not null"));
  }
  return TSqlExpr(column + op + " ?",
                  {CoerceToFieldType(value, field.DataType(), field.FieldName())});
}

std::string ValorParaFiltro(const TVariant& value, TFieldType type) {
  if (value.IsNull()) return "null";
  auto quote = [](const std::string& text) {
    std::string out = "'";
    for (char c : text) {
      out += c;
      // A quote inside the text is doubled: D'AGUA becomes 'D''AGUA'.
      if (c == '\'') out += '\'';
    }
    return out + "'";
  };
  TFieldType kind = type;
  if (kind == TFieldType::ftUnknown) {
    switch (value.GetKind()) {
      case TVariant::Kind::Integer:
        kind = TFieldType::ftInteger;
        break;
      case TVariant::Kind::Float:
        kind = TFieldType::ftFloat;
        break;
      case TVariant::Kind::Date:
        kind = TFieldType::ftDate;
        break;
      default:
        kind = TFieldType::ftString;
    }
  }
  switch (kind) {
    case TFieldType::ftInteger:
      return IntToStr(value.AsInteger());
    case TFieldType::ftFloat: {
      const double d = value.AsFloat();
      if (!std::isfinite(d)) throw EDbError("A filter cannot compare with a non-finite number");
      char buf[64];
      // Gives the shortest text that reads back as the same double, with a point whatever the
      // locale.
      auto res = std::to_chars(buf, buf + sizeof buf, d);
      return std::string(buf, res.ptr);
    }
    case TFieldType::ftDate:
      return quote(DateToISO(value.AsDateTime()));
    default:
      return quote(value.AsString());
  }
}

std::string QuoteIdentifier(const std::string& name) {
  // The empty test comes first, so name[0] is read only when there is one. Lower-case names raise,
  // so callers convert them beforehand.
  bool ok = !name.empty() && name[0] >= 'A' && name[0] <= 'Z';
  for (char c : name) {
    ok = ok && ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_');
  }
  if (!ok) throw EDbError("Invalid SQL identifier '" + name + "'");
  return "\"" + name + "\"";
}
