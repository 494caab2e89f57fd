// Conversion of values to field types and their order.
#include "host/data/value_order.h"

#include "host/base/exception.h"
#include "host/base/strings.h"
#include "host/data/data_error.h"

namespace {

// Converts values to a field's storage type and defines the one order that sorting, ranges, key
// searches and filters share. CompareValues first compares the ranks of the two kinds and looks at
// the contents only when these are equal. Coercing both sides to the field type beforehand keeps
// them in comparable ranks: uncoerced, the number 10 would sort before the text "5".
int Rank(TVariant::Kind kind) {
  switch (kind) {
    case TVariant::Kind::Null:
      return 0;
    case TVariant::Kind::Integer:
    case TVariant::Kind::Float:
    case TVariant::Kind::Date:
      return 1;
    case TVariant::Kind::Text:
      return 2;
  }
  return 3;
}

// Folds ASCII letters only, whatever the locale; other bytes, including those of accented letters,
// stay as they are.
char Fold(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

TVariant CoerceToFieldType(const TVariant& value, TFieldType type, const std::string& fieldName) {
  if (value.IsNull()) return value;
  // A blank text in a number or date column reads as null, as the platform's fields read it.
  if (type != TFieldType::ftString && type != TFieldType::ftUnknown &&
      value.GetKind() == TVariant::Kind::Text && Trim(value.AsString()).empty()) {
    return TVariant();
  }
  try {
    switch (type) {
      case TFieldType::ftString:
        return value.GetKind() == TVariant::Kind::Text ? value : TVariant(value.AsString());
      case TFieldType::ftInteger:
        return value.GetKind() == TVariant::Kind::Integer ? value : TVariant(value.AsInteger());
      case TFieldType::ftFloat:
        return value.GetKind() == TVariant::Kind::Float ? value : TVariant(value.AsFloat());
      case TFieldType::ftDate:
        return value.GetKind() == TVariant::Kind::Date ? value : TVariant::Date(value.AsDateTime());
      case TFieldType::ftUnknown:
        return value;
    }
  } catch (const Exception& e) {
    // The conversion's own message does not know the column, so the field name is added here.
    throw EDataError(e.Message() + " for field '" + fieldName + "'");
  }
  return value;
}

void CoerceInPlace(TVariant& value, TFieldType type, const std::string& fieldName) {
  const TVariant::Kind kind = value.GetKind();
  // Mirrors the cases in which CoerceToFieldType returns its input unchanged; a new field type has
  // to be added in both places.
  const bool stored = kind == TVariant::Kind::Null || type == TFieldType::ftUnknown ||
                      (type == TFieldType::ftString && kind == TVariant::Kind::Text) ||
                      (type == TFieldType::ftInteger && kind == TVariant::Kind::Integer) ||
                      (type == TFieldType::ftFloat && kind == TVariant::Kind::Float) ||
                      (type == TFieldType::ftDate && kind == TVariant::Kind::Date);
  if (!stored) value = CoerceToFieldType(value, type, fieldName);
}

int CompareValues(const TVariant& a, const TVariant& b, bool caseInsensitive) {
  const int ra = Rank(a.GetKind());
  const int rb = Rank(b.GetKind());
  if (ra != rb) return ra < rb ? -1 : 1;
  if (ra == 0) return 0;
  if (ra == 1) {
    // Two integers are compared as integers, because large 64-bit values can become equal once
    // turned into doubles. Mixed numbers and dates go through AsFloat below.
    if (a.GetKind() == TVariant::Kind::Integer && b.GetKind() == TVariant::Kind::Integer) {
      const auto x = a.AsInteger();
      const auto y = b.AsInteger();
      return x < y ? -1 : (x > y ? 1 : 0);
    }
    const double x = a.AsFloat();
    const double y = b.AsFloat();
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  const std::string& x = a.TextValue();  // rank 2: both are texts
  const std::string& y = b.TextValue();
  if (!caseInsensitive) {
    const int c = x.compare(y);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  const std::size_t n = std::min(x.size(), y.size());
  for (std::size_t i = 0; i < n; ++i) {
    // Unsigned bytes give the same order as string::compare, so bytes above 127 sort after ASCII.
    // Folding is to upper case, which puts '_' after the letters: "ab" comes before "a_" here, but
    // after it in the case-sensitive order.
    const auto cx = static_cast<unsigned char>(Fold(x[i]));
    const auto cy = static_cast<unsigned char>(Fold(y[i]));
    if (cx != cy) return cx < cy ? -1 : 1;
  }
  // With an equal common part the shorter text comes first: "AB" before "abc".
  return x.size() < y.size() ? -1 : (x.size() > y.size() ? 1 : 0);
}
