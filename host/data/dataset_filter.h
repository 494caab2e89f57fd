// The filter language of client datasets: "FIELD op literal" conditions joined by "and".
//
// Grammar (keywords and field names case-insensitive):
//   filter    := condition { "and" condition }
//   condition := field op literal
//   field     := name of letters, digits and '_' | "[" any text "]"
//   op        := "=" | "<>" | "!=" | "<" | "<=" | ">" | ">="
//   literal   := 'text' (a quote inside doubled) | number (sign, digits, '.' decimals, exponent)
//              | null
// Literals take the type of the field they are compared with: a date field reads a quoted
// literal as yyyy-mm-dd (or in the short date format), a number field reads quoted digits as a
// number. `null` only goes with "=" and "<>"; any other comparison with a null field is false.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "host/base/variant.h"

namespace livro {

class DatasetFilter {
 public:
  /// A field the filter may name: its name and type, by position.
  struct FieldInfo {
    std::string Name;
    TFieldType Type;
  };
  /// Parses `text`; raises Exception for a syntax error or an unknown field.
  static DatasetFilter Compile(const std::string& text, const std::vector<FieldInfo>& fields);
  /// True when the row (values in field order) passes every condition.
  bool Accepts(const std::vector<TVariant>& row) const;

 private:
  enum class Op { Eq, Ne, Lt, Le, Gt, Ge };
  struct Condition {
    int Field;
    Op Operator;
    TVariant Literal;
  };
  std::vector<Condition> conditions_;
};

}  // namespace livro
