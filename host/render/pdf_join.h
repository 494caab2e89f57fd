// Joining PDF files into one: pages in order, with their outline (bookmarks) and page labels.
#pragma once

#include <string>
#include <vector>

#include "host/render/output.h"

/// Writes to `target` the pages of `parts`, part after part, with each part's outline (its
/// top-level bookmarks one after the other) and page labels, and `info` as the document's
/// metadata (the producer and creation date of the first part kept). Raises ERenderError when a
/// part cannot be read or the file cannot be written.
void JoinPdfFiles(const std::vector<std::string>& parts, const std::string& target,
                  const TkDocumentInfo& info);
