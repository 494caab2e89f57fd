// PDF output: pages written by host/pdf as they arrive, PDF/A-2b, fonts as subsets.
#include <cstdlib>
#include <ctime>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "host/base/exception.h"
#include "host/base/version.h"
#include "host/pdf/pdf_document.h"
#include "host/render/output_kinds.h"
#include "host/render/pdf_document_info.h"
#include "host/render/pdf_painter.h"
#include "host/render/render_error.h"
#include "host/render/temp_file.h"

namespace {

// Writes one PDF into a temporary file page by page, then either commits it under its final path
// or hands the file over uncommitted. AddPage paints a page and notes its number; Complete adds
// the attached data, ends the document and closes the file. Finish and TakeFiles both go through
// Complete, and after it no page is accepted. The document writes through the file and the painter
// draws into the document, so the members are declared in that order and destroyed in the reverse
// one.
class PdfOutput final : public livro::FileOutput {
 public:
  PdfOutput(const std::string& path, const livro::PdfMetadata& info,
            const livro::PdfOptions& options)
      : file_(path), attachedData_(options.AttachedData) {
    livro::pdf::DocumentOptions documentOptions;
    if (!options.ColourProfile.empty()) documentOptions.ColourProfile = options.ColourProfile;
    documentOptions.ReportFonts = options.JoinablePart;
    Guard([&] {
      // The sink captures this object, so the object must stay where it is while document_ lives.
      // Building both members here instead of in the initialiser list lets Guard translate what
      // their constructors raise.
      document_.emplace([this](std::string_view bytes) { file_.Write(bytes.data(), bytes.size()); },
                        PdfDocumentInfo(info), documentOptions);
      painter_.emplace(*document_);
    });
  }

  void AddPage(const livro::Page& page) override {
    if (completed_) throw ERenderError("Saída já concluída: não aceita mais páginas");
    BeginPage(page);
    // 0 stands for no page yet: pages numbered 5, 6 and 7 leave 5 and 7 as the range.
    if (firstPage_ == 0) firstPage_ = page.Number;
    lastPage_ = page.Number;
    Guard([&] { painter_->AddPage(page); });
  }

  void Complete() override {
    if (completed_) return;
    Guard([&] {
      std::vector<livro::pdf::Attachment> attachments;
      // Asked for only now because the range is known after the last page; with no pages it is
      // called with 0 and 0.
      if (attachedData_)
        attachments.push_back(
            BookDataAttachment(file_.FinalPath(), attachedData_(firstPage_, lastPage_)));
      document_->Finish(attachments);
    });
    file_.Close();
    painter_.reset();
    document_.reset();  // a split run keeps every part until the end: only its file stays
    completed_ = true;
  }

  void Finish() override {
    if (Finished()) return;
    Complete();
    file_.Commit();
    MarkFinished();
  }

  std::vector<livro::TempFile> TakeFiles() override {
    Complete();
    // Marked without a Commit, since file_ is moved out below and a later Finish must return
    // before using it.
    MarkFinished();
    std::vector<livro::TempFile> files;
    files.push_back(std::move(file_));
    return files;
  }

  std::vector<std::string> Files() const override { return {file_.FinalPath()}; }

 private:
  // Runs `f`, raising what the PDF writer raises as the render layer's error.
  template <class F>
  void Guard(F f) {
    try {
      f();
    } catch (const Exception&) {
      // Caught first, so an Exception keeps its own type and message instead of being wrapped
      // below.
      throw;
    } catch (const std::exception& e) {
      throw ERenderError("Erro ao gerar o PDF '" + file_.FinalPath() + "': " + e.what());
    }
  }

  livro::TempFile file_;
  std::function<std::string(int, int)> attachedData_;
  int firstPage_ = 0, lastPage_ = 0;
  std::optional<livro::pdf::Document> document_;
  std::optional<livro::PdfPainter> painter_;
  bool completed_ = false;
};

}  // namespace

std::unique_ptr<livro::FileOutput> CreatePdfOutput(const std::string& path,
                                                   const livro::PdfMetadata& info,
                                                   const livro::PdfOptions& options) {
  return std::make_unique<PdfOutput>(path, info, options);
}
