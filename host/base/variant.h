// TVariant: the small value type of parameters, keys and SQL values (null, integer, float, text, date).
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "host/base/date_time.h"

enum class TFieldType { ftUnknown, ftString, ftInteger, ftFloat, ftDate };

class TVariant {
 public:
  enum class Kind { Null, Integer, Float, Text, Date };

  TVariant() = default;
  TVariant(int v) : kind_(Kind::Integer), int_(v) {}
  TVariant(std::int64_t v) : kind_(Kind::Integer), int_(v) {}
  TVariant(double v) : kind_(Kind::Float), float_(v) {}
  TVariant(std::string v) : kind_(Kind::Text), text_(std::move(v)) {}
  TVariant(const char* v) : kind_(Kind::Text), text_(v) {}
  static TVariant Date(TDateTime d);
  static TVariant Null() { return {}; }

  Kind GetKind() const { return kind_; }
  bool IsNull() const { return kind_ == Kind::Null; }
  /// Text form: integers in decimal, floats with FloatToStr, dates with DateToStr, null as "".
  std::string AsString() const;
  /// The text of a text value without a copy; empty for the other kinds.
  const std::string& TextValue() const { return text_; }
  /// Raises Exception when the value cannot be read as an integer.
  std::int64_t AsInteger() const;
  double AsFloat() const;
  TDateTime AsDateTime() const;

  bool operator==(const TVariant& other) const;

 private:
  Kind kind_ = Kind::Null;
  std::int64_t int_ = 0;
  double float_ = 0;
  std::string text_;
};
