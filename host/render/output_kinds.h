// Constructors of the concrete outputs, used by CreateOutput.
#pragma once

#include <memory>
#include <string>

#include "host/render/output.h"

// Declares one factory for each concrete output, PDF, PNG and plain text; each takes the target
// path with its format's settings and returns a livro::FileOutput that the caller owns.
std::unique_ptr<livro::FileOutput> CreatePdfOutput(const std::string& path,
                                                   const livro::PdfMetadata& info,
                                                   const livro::PdfOptions& options);
std::unique_ptr<livro::FileOutput> CreatePngOutput(const std::string& path, double resolution);
std::unique_ptr<livro::FileOutput> CreateTextOutput(const std::string& path,
                                                    livro::TextCharset encoding);
