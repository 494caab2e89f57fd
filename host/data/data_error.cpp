// The data layer's error and the messages several of its parts raise.
#include "host/data/data_error.h"

EDataError::~EDataError() = default;

EDataError EDataError::FieldNotFound(const std::string& name) {
  return EDataError("Field '" + name + "' not found");
}

EDataError EDataError::ClosedDataset() {
  return EDataError("Cannot perform this operation on a closed dataset");
}

EDataError EDataError::FieldIndexOutOfRange(int index) {
  return EDataError("Field index out of range (" + std::to_string(index) + ")");
}
