// TField: typed reads of a dataset's current row.
#include "host/data/field.h"

#include <climits>

#include "host/base/exception.h"
#include "host/base/format_float.h"
#include "host/data/client_dataset.h"
#include "host/data/data_error.h"

// Reads one column of the owner's current row and converts it on request. Each read asks the owner
// again by index_, so a field follows the cursor without being told of moves, and the owner must
// outlive it.
TField::TField(TkClientDataSet& owner, int index, std::string name, TFieldType type)
    : owner_(owner), index_(index), name_(std::move(name)), type_(type) {}

TField::~TField() = default;

TVariant TField::Value() const {
  return owner_.CurrentValue(index_);
}

bool TField::IsNull() const {
  return owner_.CurrentValue(index_).IsNull();
}

std::string TField::AsString() const {
  return owner_.CurrentValue(index_).AsString();
}

int TField::AsInteger() const {
  const TVariant& v = owner_.CurrentValue(index_);
  if (v.IsNull()) return 0;
  const std::int64_t value = v.AsInteger();
  // The variant holds 64 bits; a value such as 3000000000 raises an error here where the cast
  // would silently change it.
  if (value < INT_MIN || value > INT_MAX) {
    throw EDataError("Value " + std::to_string(value) + " of field '" + name_ +
                     "' is out of the integer range");
  }
  return static_cast<int>(value);
}

double TField::AsFloat() const {
  const TVariant& v = owner_.CurrentValue(index_);
  // Null is answered here, before any conversion is tried.
  return v.IsNull() ? 0.0 : v.AsFloat();
}

TDateTime TField::AsDateTime() const {
  const TVariant& v = owner_.CurrentValue(index_);
  return v.IsNull() ? 0.0 : v.AsDateTime();
}
