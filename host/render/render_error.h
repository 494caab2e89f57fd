// The render layer's error: an output that could not be drawn or written.
#pragma once

#include "host/base/exception.h"

/// Raised by the renderers and the output files (PDF, PNG, text); the message names the file.
class ERenderError : public Exception {
 public:
  using Exception::Exception;
  ~ERenderError() override;
};
