// The PDF writer's one error type: a file that cannot be written, a font that cannot be read.
#pragma once

#include <stdexcept>
#include <string>

namespace livro::pdf {

/// Raised by the PDF writer; its message is the one the user reads (Portuguese).
class PdfError : public std::runtime_error {
 public:
  explicit PdfError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace livro::pdf
