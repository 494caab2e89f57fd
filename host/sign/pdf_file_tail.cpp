// Scanning a PDF's bytes for its revisions' ends and its last cross-reference section.
#include "host/sign/pdf_file_tail.h"

#include <cctype>
#include <charconv>
#include <cstring>

namespace livro::sign {
namespace {

// Finds a PDF's revision structure by searching its bytes for markers, without parsing objects.
// ReadFileTail follows the last startxref and tells the section's kind from the characters it
// finds there. RevisionEnds works independently of it, collecting the position after each end
// marker.
constexpr std::string_view kStartXref = "startxref";
constexpr std::string_view kEof = "%%EOF";

bool IsPdfSpace(char c) {
  return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

}  // namespace

std::optional<PdfFileTail> ReadFileTail(const std::string& pdf) {
  const std::size_t at = pdf.rfind(kStartXref);
  if (at == std::string::npos) return std::nullopt;
  std::size_t digits = at + kStartXref.size();
  while (digits < pdf.size() && IsPdfSpace(pdf[digits])) ++digits;
  // from_chars skips no white space itself, so `digits` must already stand on the number.
  long long offset = -1;
  const auto [end, error] = std::from_chars(pdf.data() + digits, pdf.data() + pdf.size(), offset);
  if (error != std::errc() || offset < 0 || offset >= static_cast<long long>(pdf.size()))
    return std::nullopt;
  std::size_t section = static_cast<std::size_t>(offset);
  while (section < pdf.size() && IsPdfSpace(pdf[section])) ++section;
  PdfFileTail tail;
  tail.lastXrefOffset = offset;
  // Whatever does not begin with the word xref counts as a stream, which opens with an object
  // header such as "12 0 obj".
  tail.xrefIsStream = pdf.compare(section, 4, "xref") != 0;
  return tail;
}

std::vector<long long> RevisionEnds(const std::string& pdf) {
  std::vector<long long> ends;
  for (std::size_t at = pdf.find(kEof); at != std::string::npos; at = pdf.find(kEof, at + 1)) {
    // A marker at 100 followed by CR LF ends at 107; with no line end it ends at 105.
    std::size_t end = at + kEof.size();
    if (end < pdf.size() && pdf[end] == '\r') ++end;
    if (end < pdf.size() && pdf[end] == '\n') ++end;
    ends.push_back(static_cast<long long>(end));
  }
  return ends;
}

}  // namespace livro::sign
