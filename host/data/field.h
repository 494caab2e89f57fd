// TField: a typed column of a client dataset, read on the dataset's current row.
#pragma once

#include <string>

#include "host/base/object.h"
#include "host/base/variant.h"

class TkClientDataSet;

class TField : public TObject {
 public:
  TField(TkClientDataSet& owner, int index, std::string name, TFieldType type);
  ~TField() override;

  const std::string& FieldName() const { return name_; }
  TFieldType DataType() const { return type_; }
  /// Position of the field in its dataset (0-based).
  int Index() const { return index_; }
  /// The label a reader sees; the field name when none was set.
  const std::string& DisplayLabel() const { return label_.empty() ? name_ : label_; }
  void SetDisplayLabel(std::string label) { label_ = std::move(label); }

  /// Values on the current row; a dataset with no current row reads null.
  TVariant Value() const;
  bool IsNull() const;
  /// Text form: dates with DateToStr, floats with FloatToStr, null as "".
  std::string AsString() const;
  /// Integer value (null 0, floats rounded half away from zero); a text that is not an integer
  /// raises Exception ("'x' is not a valid integer value").
  int AsInteger() const;
  /// Float value; null reads as 0.
  double AsFloat() const;
  /// Date value; null reads as 0.
  TDateTime AsDateTime() const;

 private:
  TkClientDataSet& owner_;
  int index_;
  std::string name_;
  TFieldType type_;
  std::string label_;
};
