// TObject: the common root of host objects that are handed around by base pointer and cast by class.
#pragma once

#include <string>

class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject();
};

/// Casts `obj` to `T`, raising EInvalidCast ("Invalid class typecast") when it is null or of
/// another class.
template <class T>
T& CastAs(TObject* obj);

#include "host/base/exception.h"

template <class T>
T& CastAs(TObject* obj) {
  auto* p = dynamic_cast<T*>(obj);
  if (p == nullptr) throw EInvalidCast("Invalid class typecast");
  return *p;
}
