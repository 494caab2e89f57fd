// PNG output: one image per page, drawn, written and released before the next page.
#include <cairo.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/base/c_handles.h"
#include "host/base/exception.h"
#include "host/render/cairo_painter.h"
#include "host/render/output_kinds.h"
#include "host/render/render_error.h"
#include "host/render/temp_file.h"

namespace {

// Draws a page into a memory image, encodes it as PNG into a temporary file, and gives the files
// their final names only at the end. AddPage does the drawing and encoding, with WriteChunk
// carrying cairo's bytes to the TempFile, and keeps the closed temporary in pages_. Complete ends
// the drawing. Then either Finish renames the pages and removes leftovers with higher numbers, or
// TakeFiles hands the temporaries to the caller, who renames them and can call RemoveStaleFiles.
// Destroyed before either, the output removes its temporaries through their destructors.
constexpr double kPointsPerInch = 72;
constexpr double kMinResolution = 10, kMaxResolution = 1200;

// Removes the pages an earlier, longer run left under the same name ("x-013.png" and on, after
// a run of 12 pages), so the folder holds this book's pages only.
void RemoveStalePages(const std::string& path, std::size_t pageCount) {
  namespace fs = std::filesystem;
  const fs::path base(path);
  // A bare file name has an empty parent path, which cannot be listed, so the current folder
  // stands in.
  const fs::path folder = base.has_parent_path() ? base.parent_path() : fs::path(".");
  const std::string prefix = base.stem().string() + "-";
  const std::string ext = base.extension().string();
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    // The length test leaves at least one character between prefix and extension, so the
    // subtraction below cannot wrap and the two cannot overlap.
    if (name.size() <= prefix.size() + ext.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - ext.size(), ext.size(), ext) != 0) {
      continue;
    }
    const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - ext.size());
    std::size_t number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // For "x-013.png" the digits are "013", giving 13, which goes after a run of 12 pages. Fewer
    // than three digits, other characters or a number too large for size_t leave the file alone.
    const bool pageName =
        digits.size() >= 3 && error == std::errc() && end == digits.data() + digits.size();
    if (pageName && number > pageCount && entry.is_regular_file(ec)) fs::remove(entry.path(), ec);
  }
}

struct PngSink {
  livro::TempFile* file;
  std::string error;
};

// An exception must not unwind through cairo's C frames, so its message is parked in the sink and
// cairo gets an error status instead.
cairo_status_t WriteChunk(void* closure, const unsigned char* data, unsigned int length) {
  auto* sink = static_cast<PngSink*>(closure);
  try {
    sink->file->Write(data, length);
    return CAIRO_STATUS_SUCCESS;
  } catch (const Exception& e) {
    sink->error = e.Message();
    return CAIRO_STATUS_WRITE_ERROR;
  }
}

class PngOutput final : public livro::FileOutput {
 public:
  PngOutput(const std::string& path, double resolution)
      : path_(path), scale_(resolution / kPointsPerInch) {
    // Written as a negated range so that NaN, which fails every comparison, is refused too.
    if (!(resolution >= kMinResolution && resolution <= kMaxResolution))
      throw ERenderError("Resolução de PNG inválida: " + std::to_string(resolution));
  }

  void AddPage(const livro::Page& page) override {
    // Complete has dropped the painter, so a later page would reach a null pointer.
    if (completed_) throw ERenderError("Saída já concluída: não aceita mais páginas");
    BeginPage(page);
    livro::TempFile file(PngPageFileName(path_, PageCount()));
    const livro::PaperDimensions paper = livro::CairoPainter::PaperSize(page);
    // Rounded up so a fraction of a pixel at the edge is not cut: at 144 dpi the scale is 2, and a
    // width of 595.3 points gives 1191 pixels.
    const int width = std::max(1, static_cast<int>(std::ceil(paper.Width * scale_)));
    const int height = std::max(1, static_cast<int>(std::ceil(paper.Height * scale_)));
    livro::CPtr<cairo_surface_t> surface{
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height)};
    livro::CPtr<cairo_t> cr{cairo_create(surface.get())};
    // A failed surface makes cairo_create return a context in the same error state, so this one
    // test covers both.
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS)
      throw ERenderError("Erro ao criar a imagem da página " + std::to_string(PageCount()) + ": " +
                         cairo_status_to_string(cairo_status(cr.get())));
    cairo_scale(cr.get(), scale_, scale_);
    painter_->Paint(cr.get(), page);
    cr.reset();
    PngSink sink{&file, {}};
    const cairo_status_t status =
        cairo_surface_write_to_png_stream(surface.get(), &WriteChunk, &sink);
    // Tested before the status because it holds the file error's own message, while cairo knows
    // only that a write failed.
    if (!sink.error.empty()) throw ERenderError(sink.error);
    if (status != CAIRO_STATUS_SUCCESS)
      throw ERenderError("Erro ao gravar '" + file.FinalPath() +
                         "': " + cairo_status_to_string(status));
    file.Close();
    pages_.push_back(std::move(file));
  }

  void Complete() override {
    painter_.reset();  // a split run keeps every part until the end: only its files stay
    completed_ = true;
  }

  void Finish() override {
    if (Finished()) return;
    for (std::size_t i = 0; i < pages_.size(); ++i) {
      try {
        // Only the last rename flushes the folder, which covers the earlier ones since all pages
        // share it.
        pages_[i].Commit(i + 1 == pages_.size());
      } catch (...) {
        // No half book: the pages already renamed go again with the temporaries left.
        for (std::size_t done = 0; done < i; ++done) std::remove(pages_[done].FinalPath().c_str());
        pages_.clear();
        throw;
      }
    }
    RemoveStalePages(path_, pages_.size());
    MarkFinished();
  }

  std::vector<livro::TempFile> TakeFiles() override {
    Complete();
    MarkFinished();
    std::vector<livro::TempFile> files;
    // The moved-from entries stay in pages_ with their final names, so Files and the page count in
    // RemoveStaleFiles still work afterwards.
    for (livro::TempFile& page : pages_) files.push_back(std::move(page));
    return files;
  }

  void RemoveStaleFiles() noexcept override {
    try {
      RemoveStalePages(path_, pages_.size());
    } catch (...) {
      // an earlier page that stays does not undo the book
    }
  }

  std::vector<std::string> Files() const override {
    std::vector<std::string> names;
    for (const livro::TempFile& file : pages_) names.push_back(file.FinalPath());
    return names;
  }

 private:
  std::string path_;
  double scale_;
  std::unique_ptr<livro::CairoPainter> painter_ = std::make_unique<livro::CairoPainter>();
  std::vector<livro::TempFile> pages_;  // closed temporaries, renamed by Finish
  bool completed_ = false;
};

}  // namespace

std::unique_ptr<livro::FileOutput> CreatePngOutput(const std::string& path, double resolution) {
  return std::make_unique<PngOutput>(path, resolution);
}

void RemoveStalePngPages(const std::string& path, std::size_t pageCount) {
  RemoveStalePages(path, pageCount);
}
