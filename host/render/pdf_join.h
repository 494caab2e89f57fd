// Joining PDF files into one: pages in order, with their outline (bookmarks) and page labels.
#pragma once

#include <string>
#include <vector>

#include "host/pdf/pdf_archive.h"
#include "host/render/output.h"

namespace livro {

/// How the joined file is written: PDF/A-2b (PDF/A-3b with attachments) unless not `Archival`.
struct PdfJoinOptions {
  bool Archival = true;
  /// The sRGB profile of the output intent; "" the one icc-profiles-free installs.
  std::string ColourProfile;
  /// Files carried as the document's data.
  std::vector<livro::pdf::Attachment> Attachments;
  /// The parts carry the book's figures (a CSV file each): the joined file carries them in one,
  /// named after `DataPdfPath` ("x.pdf" carries "x.csv"), their header once.
  bool CombineAttachedData = false;
  std::string DataPdfPath;
};

}  // namespace livro

/// Writes to `target` the pages of `parts`, part after part, with each part's outline (its
/// top-level bookmarks one after the other) and page labels, and `info` as the document's
/// metadata (the producer and creation date of the first part kept), mirrored in XMP. Parts this
/// program wrote to be joined share one subset of each font in the joined file. Raises
/// ERenderError when a part cannot be read or the file cannot be written.
void JoinPdfFiles(const std::vector<std::string>& parts, const std::string& target,
                  const livro::PdfMetadata& info, const livro::PdfJoinOptions& options = {});
