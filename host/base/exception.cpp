// Out-of-line members, so every library shares one type identity for these exceptions.
#include "host/base/exception.h"

#include "host/base/object.h"

Exception::Exception(const std::string& message) : std::runtime_error(message) {}
Exception::~Exception() = default;
EInvalidCast::~EInvalidCast() = default;
TObject::~TObject() = default;
