// The fiscal layer's error: a provider, the book control or the terms refusing their input.
#pragma once

#include "host/base/exception.h"

/// Raised by the data providers, the book control and numbering and the terms sub-report; the
/// message is the Portuguese text the user sees.
class EFiscalError : public Exception {
 public:
  using Exception::Exception;
  ~EFiscalError() override;
};
