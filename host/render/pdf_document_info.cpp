// Document information of the PDFs the program writes.
#include "host/render/pdf_document_info.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "host/base/version.h"

// Fills in what a PDF says of itself, its document information and the CSV attached to it, from
// the book's metadata and the file's path.
livro::pdf::DocumentInfo PdfDocumentInfo(const livro::PdfMetadata& info) {
  livro::pdf::DocumentInfo out;
  out.Title = info.Title;
  out.Author = info.Author;
  out.Subject = info.Subject;
  out.Creator = info.Creator.empty() ? "livro-icms" : info.Creator;
  out.Producer = std::string("livro-icms ") + HostVersion();
  out.Time = static_cast<std::int64_t>(std::time(nullptr));
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) {
    std::int64_t value = 0;
    const char* end = epoch + std::strlen(epoch);
    const auto r = std::from_chars(epoch, end, value);
    // The variable counts only when all of it is a non-negative number: "1700000000" is taken,
    // while "12x", "-5" or an empty value leaves the current time.
    if (r.ec == std::errc{} && r.ptr == end && value >= 0) out.Time = value;
  }
  return out;
}

livro::pdf::Attachment BookDataAttachment(const std::string& pdfPath, std::string csv) {
  std::string name = pdfPath.substr(pdfPath.find_last_of('/') + 1);
  const std::size_t dot = name.find_last_of('.');
  // Only the last extension goes, so "a.b.pdf" gives "a.b.csv"; a leading dot is part of the name.
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  livro::pdf::Attachment a;
  a.FileName = (name.empty() ? std::string("livro") : name) + ".csv";
  a.MimeType = "text/csv";
  a.Description = "Valores do livro: linhas por CFOP e resumo (CSV)";
  a.Data = std::move(csv);
  return a;
}
