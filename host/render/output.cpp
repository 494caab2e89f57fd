// The output factory and what every output shares.
#include "host/render/output.h"

#include <fmt/format.h>

#include "host/base/exception.h"
#include "host/render/output_kinds.h"
#include "host/render/render_error.h"

// Picks the output for a path by its extension alone, and derives the names of page and split
// files by putting numbers before that extension. The shared base counts pages and refuses them
// once the output is marked as finished, so an output has to announce each page through it before
// drawing.
livro::FileOutput::~FileOutput() = default;

void livro::FileOutput::BeginPage(const livro::Page& page) {
  if (finished_) throw ERenderError("Saída já concluída: não aceita mais páginas");
  // Written as a negated test so that a NaN size is refused too. A refused page is not counted,
  // hence the + 1 in the message.
  if (!(page.Width > 0 && page.Height > 0))
    throw ERenderError(
        fmt::format("Página {} sem tamanho ({} x {})", pageCount_ + 1, page.Width, page.Height));
  ++pageCount_;
}

void livro::FileOutput::MarkFinished() {
  finished_ = true;
}

namespace {

// The extension with its dot ("" when none).
std::string Extension(const std::string& path) {
  const auto slash = path.find_last_of('/');
  const auto dot = path.find_last_of('.');
  // A dot before the last slash belongs to a folder: "a.b/book" has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return path.substr(dot);
}

bool SameExtension(const std::string& ext, const char* wanted) {
  std::string lower = ext;
  // Lowers ASCII letters only, whatever the locale; `wanted` must already be in lower case.
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower == wanted;
}

}  // namespace

livro::OutputKind OutputKindForPath(const std::string& path) {
  const std::string ext = Extension(path);
  if (SameExtension(ext, ".pdf")) return livro::OutputKind::Pdf;
  if (SameExtension(ext, ".png")) return livro::OutputKind::Png;
  if (SameExtension(ext, ".txt")) return livro::OutputKind::Text;
  throw ERenderError("Tipo de arquivo de saída desconhecido: '" + path +
                     "' (use .pdf, .png ou .txt)");
}

std::string PngPageFileName(const std::string& path, int pageNumber) {
  const std::string ext = Extension(path);
  const std::string stem = path.substr(0, path.size() - ext.size());
  // Three digits are a minimum: page 12 gives "x-012.png" and page 1000 gives "x-1000.png". The
  // extension keeps its letter case.
  return fmt::format("{}-{:03d}{}", stem, pageNumber, ext);
}

std::string SplitFileName(const std::string& path, int companyCode, int establishmentCode) {
  const std::string ext = Extension(path);
  const std::string stem = path.substr(0, path.size() - ext.size());
  return fmt::format("{}-{:04d}-{:04d}{}", stem, companyCode, establishmentCode, ext);
}

std::unique_ptr<livro::FileOutput> CreateOutput(const std::string& path, livro::LayoutMode mode,
                                                const livro::FileOutputOptions& options) {
  switch (OutputKindForPath(path)) {
    case livro::OutputKind::Pdf:
      return CreatePdfOutput(path, options.Info, options.Pdf);
    case livro::OutputKind::Png:
      return CreatePngOutput(path, options.PngResolution);
    case livro::OutputKind::Text:
      // Checked before the output is created, so a graphic layout is refused without a text output
      // being opened.
      if (mode != livro::LayoutMode::Text)
        throw ERenderError("A saída em texto ('" + path + "') exige o layout texto");
      return CreateTextOutput(path, options.TextEncoding);
  }
  // Reached only by a kind that has no case above, as an unknown extension has already raised its
  // error.
  throw ERenderError("Tipo de arquivo de saída desconhecido: '" + path + "'");
}
