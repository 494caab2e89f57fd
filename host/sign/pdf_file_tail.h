// What the last bytes of a PDF say about its revisions: where each revision ends (after its
// %%EOF) and where the last cross-reference section starts, and its kind.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace livro::sign {

struct PdfFileTail {
  long long lastXrefOffset = 0;  // the last startxref's value
  bool xrefIsStream = false;     // the last section is a cross-reference stream
};

/// The last startxref of `pdf` and the kind of section it points to; none when the file has no
/// startxref or it points outside the file.
std::optional<PdfFileTail> ReadFileTail(const std::string& pdf);

/// The offsets just past each "%%EOF" marker of `pdf` (and its end-of-line), in order: the ends of
/// its revisions.
std::vector<long long> RevisionEnds(const std::string& pdf);

}  // namespace livro::sign
