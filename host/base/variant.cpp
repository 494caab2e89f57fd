// TVariant: conversions between null, integer, float, text and date values.
#include "host/base/variant.h"

#include <cmath>

#include "host/base/exception.h"
#include "host/base/format_float.h"
#include "host/base/numbers.h"
#include "host/base/strings.h"

namespace {

// Converts a tagged value to text, integer, float or date according to its kind. Each conversion
// switches on kind_, reads the member that belongs to it, and hands text to the shared parsers and
// number or date formatting to their own functions. Null becomes an empty text, but asking it for
// a number or a date raises Exception, as does text that cannot be parsed.
const char* KindName(TVariant::Kind kind) {
  switch (kind) {
    case TVariant::Kind::Null:
      return "Null";
    case TVariant::Kind::Integer:
      return "Integer";
    case TVariant::Kind::Float:
      return "Double";
    case TVariant::Kind::Text:
      return "String";
    case TVariant::Kind::Date:
      return "Date";
  }
  return "Unknown";
}

[[noreturn]] void CannotConvert(TVariant::Kind from, const char* to) {
  throw Exception(std::string("Could not convert variant of type (") + KindName(from) +
                  ") into type (" + to + ")");
}

std::int64_t RoundHalfAway(double v) {
  // std::round takes halves away from zero: 2.5 gives 3 and -2.5 gives -3.
  const double r = std::round(v);
  // The limits lie just inside the 64-bit range, because casting a double outside it is undefined.
  if (!std::isfinite(r) || r < -9.2e18 || r > 9.2e18) {
    throw Exception("Floating point value out of integer range");
  }
  return static_cast<std::int64_t>(r);
}

}  // namespace

// A TDateTime is a plain double, so the constructor would make it a Float; this sets the kind that
// tells the two apart.
TVariant TVariant::Date(TDateTime d) {
  TVariant v;
  v.kind_ = Kind::Date;
  v.float_ = d;
  return v;
}

std::string TVariant::AsString() const {
  switch (kind_) {
    case Kind::Null:
      return {};
    case Kind::Integer:
      return IntToStr(int_);
    case Kind::Float:
      return FloatToStr(float_);
    case Kind::Text:
      return text_;
    case Kind::Date:
      return DateToStr(float_);
  }
  return {};
}

std::int64_t TVariant::AsInteger() const {
  switch (kind_) {
    case Kind::Integer:
      return int_;
    case Kind::Float:
      return RoundHalfAway(float_);
    case Kind::Date:
      // Drops the time before rounding, so noon or later does not count as the next day: 1.75
      // gives 1.
      return RoundHalfAway(std::trunc(float_));
    case Kind::Text: {
      std::int64_t value = 0;
      if (!TryStrToInt64(text_, value)) {
        throw Exception("'" + text_ + "' is not a valid integer value");
      }
      return value;
    }
    case Kind::Null:
      break;
  }
  // Null arrives here. CannotConvert does not return, so no value is needed after it.
  CannotConvert(kind_, "Integer");
}

double TVariant::AsFloat() const {
  switch (kind_) {
    case Kind::Integer:
      return static_cast<double>(int_);
    case Kind::Float:
    case Kind::Date:
      return float_;
    case Kind::Text: {
      double value = 0;
      if (!TryStrToFloat(text_, value)) {
        throw Exception("'" + text_ + "' is not a valid floating point value");
      }
      return value;
    }
    case Kind::Null:
      break;
  }
  CannotConvert(kind_, "Double");
}

TDateTime TVariant::AsDateTime() const {
  switch (kind_) {
    case Kind::Integer:
      return static_cast<double>(int_);
    case Kind::Float:
    case Kind::Date:
      return float_;
    case Kind::Text: {
      TDateTime value = 0;
      // The ISO form is tried first, then the short date format of the current settings.
      if (TryISOToDate(text_, value)) return value;
      // A marker far outside the days that can be encoded; StrToDateDef hands it back unchanged on
      // failure, so comparing for equality is exact.
      const double invalid = -1e300;
      value = StrToDateDef(text_, invalid);
      if (value == invalid) throw Exception("'" + text_ + "' is not a valid date");
      return value;
    }
    case Kind::Null:
      break;
  }
  CannotConvert(kind_, "Date");
}

bool TVariant::operator==(const TVariant& other) const {
  const bool numeric = kind_ == Kind::Integer || kind_ == Kind::Float;
  const bool otherNumeric = other.kind_ == Kind::Integer || other.kind_ == Kind::Float;
  if (numeric && otherNumeric) {
    if (kind_ == Kind::Integer && other.kind_ == Kind::Integer) return int_ == other.int_;
    // An integer and a float compare as doubles, so 1 equals 1.0.
    return AsFloat() == other.AsFloat();
  }
  // Other kinds are never equal across each other: the text "1" differs from the integer 1, and a
  // date from a float with the same number.
  if (kind_ != other.kind_) return false;
  switch (kind_) {
    case Kind::Null:
      return true;
    case Kind::Text:
      return text_ == other.text_;
    case Kind::Date:
      return float_ == other.float_;
    default:
      return false;
  }
}
