// PDF output: one cairo PDF surface for the whole book, one show_page per page, fonts subset.
#include <cairo-pdf.h>
#include <cairo.h>

#include <memory>
#include <string>
#include <utility>

#include "host/base/c_handles.h"
#include "host/base/exception.h"
#include "host/render/cairo_painter.h"
#include "host/render/output_kinds.h"
#include "host/render/pdf_outline.h"
#include "host/render/render_error.h"
#include "host/render/temp_file.h"

namespace {

// Draws pages on one cairo PDF surface whose bytes stream through `WriteChunk` into a temporary
// file. The surface is created at the first page's size, or at this A4 size by `Complete` when no
// page came. `Complete` ends the PDF and closes the file, and `Finish` then commits it under its
// final name, so a run may complete its parts early and commit them later.
constexpr double kA4LandscapeWidth = 842, kA4LandscapeHeight = 595;

class TkPdfOutput final : public TkOutput {
 public:
  TkPdfOutput(const std::string& path, TkDocumentInfo info) : file_(path), info_(std::move(info)) {}

  ~TkPdfOutput() override {
    discarding_ = true;  // what cairo flushes while being destroyed goes nowhere
    // The context holds a reference to the surface, so cairo ends the surface only when both are
    // gone.
    cr_.reset();
    surface_.reset();
  }

  void AddPage(const TkPage& page) override {
    if (completed_) throw ERenderError("Saída já concluída: não aceita mais páginas");
    BeginPage(page);
    const TkPaperSize paper = TkCairoPainter::PaperSize(page);
    if (!surface_) {
      Open(paper.Width, paper.Height);
    } else {
      // The size applies to the page about to be drawn, so it must be set before anything is
      // painted.
      cairo_pdf_surface_set_size(surface_.get(), paper.Width, paper.Height);
    }
    outline_.Add(surface_.get(), page.Marks, PageCount());
    if (!page.Label.empty()) cairo_pdf_surface_set_page_label(surface_.get(), page.Label.c_str());
    painter_->Paint(cr_.get(), page);
    cairo_show_page(cr_.get());
    Check();
  }

  void Complete() override {
    if (completed_) return;
    if (!surface_) Open(kA4LandscapeWidth, kA4LandscapeHeight);
    cr_.reset();
    // Cairo writes the rest of the PDF here through `WriteChunk`, so the file must still be open;
    // `Check` comes next, while the surface can still report its status.
    cairo_surface_finish(surface_.get());
    Check();
    surface_.reset();
    file_.Close();
    painter_.reset();  // a split run keeps every part until the end: only its file stays
    completed_ = true;
  }

  void Finish() override {
    if (Finished()) return;
    // Returns at once when the output was already completed, leaving just the commit.
    Complete();
    file_.Commit();
    MarkFinished();
  }

  std::vector<std::string> Files() const override { return {file_.FinalPath()}; }

 private:
  // Called from cairo's C code, which an exception must not cross: the message is kept in
  // `writeError_` for `Check` to raise, and cairo gets an error status.
  static cairo_status_t WriteChunk(void* closure, const unsigned char* data, unsigned int length) {
    auto* self = static_cast<TkPdfOutput*>(closure);
    if (self->discarding_) return CAIRO_STATUS_SUCCESS;
    try {
      self->file_.Write(data, length);
      return CAIRO_STATUS_SUCCESS;
    } catch (const Exception& e) {
      self->writeError_ = e.Message();
      return CAIRO_STATUS_WRITE_ERROR;
    }
  }

  void Open(double width, double height) {
    // Cairo keeps `this` as the closure, so the object must stay at the same address while the
    // surface lives.
    surface_.reset(cairo_pdf_surface_create_for_stream(&WriteChunk, this, width, height));
    SetMetadata(CAIRO_PDF_METADATA_TITLE, info_.Title);
    SetMetadata(CAIRO_PDF_METADATA_AUTHOR, info_.Author);
    SetMetadata(CAIRO_PDF_METADATA_SUBJECT, info_.Subject);
    SetMetadata(CAIRO_PDF_METADATA_CREATOR, info_.Creator.empty() ? "livro-icms" : info_.Creator);
    cr_.reset(cairo_create(surface_.get()));
    // Cairo objects keep their first error, so one check covers the calls above.
    Check();
  }

  void SetMetadata(cairo_pdf_metadata_t field, const std::string& value) {
    if (!value.empty()) cairo_pdf_surface_set_metadata(surface_.get(), field, value.c_str());
  }

  // Raises the first failure of the surface (a write error carries the file's message).
  void Check() {
    // Looked at first because cairo's own status would say only that writing failed.
    if (!writeError_.empty()) throw ERenderError(writeError_);
    cairo_status_t status = cairo_surface_status(surface_.get());
    // `Complete` releases the context before it checks, so `cr_` may be null here.
    if (status == CAIRO_STATUS_SUCCESS && cr_) status = cairo_status(cr_.get());
    if (status != CAIRO_STATUS_SUCCESS)
      throw ERenderError("Erro ao gerar o PDF '" + file_.FinalPath() +
                         "': " + cairo_status_to_string(status));
  }

  TkTempFile file_;
  TkDocumentInfo info_;
  TkPdfOutline outline_;
  std::unique_ptr<TkCairoPainter> painter_ = std::make_unique<TkCairoPainter>();
  TkCPtr<cairo_surface_t> surface_;
  TkCPtr<cairo_t> cr_;
  std::string writeError_;
  bool discarding_ = false;
  // Set once `Complete` has closed the file; from then on `AddPage` throws.
  bool completed_ = false;
};

}  // namespace

std::unique_ptr<TkOutput> CreatePdfOutput(const std::string& path, const TkDocumentInfo& info) {
  return std::make_unique<TkPdfOutput>(path, info);
}
