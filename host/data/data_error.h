// The data layer's error: a dataset, field, index or filter used against its definition.
#pragma once

#include <string>

#include "host/base/exception.h"

/// Raised by the client datasets, their fields, indexes and filters.
class EDataError : public Exception {
 public:
  using Exception::Exception;
  ~EDataError() override;

  /// No field of that name.
  static EDataError FieldNotFound(const std::string& name);
  /// An operation that needs the dataset open.
  static EDataError ClosedDataset();
  /// No field at that position.
  static EDataError FieldIndexOutOfRange(int index);
};
