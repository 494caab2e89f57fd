// Constructors of the concrete outputs, used by CreateOutput.
#pragma once

#include <memory>
#include <string>

#include "host/render/output.h"

std::unique_ptr<TkOutput> CreatePdfOutput(const std::string& path, const TkDocumentInfo& info,
                                          const TkPdfOptions& options);
std::unique_ptr<TkOutput> CreatePngOutput(const std::string& path, double resolution);
std::unique_ptr<TkOutput> CreateTextOutput(const std::string& path, TkTextEncoding encoding);
