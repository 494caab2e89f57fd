// Text output: each page its grid of lines in the chosen code page, each page ended by a form
// feed (the printer ejects the last one too), written in large blocks.
#include <fmt/format.h>

#include <string>
#include <vector>

#include "host/base/exception.h"
#include "host/render/output_kinds.h"
#include "host/render/render_error.h"
#include "host/render/temp_file.h"
#include "host/render/text_grid.h"

namespace {

// Bytes gathered before a write to the file.
constexpr std::size_t kWriteSize = std::size_t{1} << 20;

class TextOutput final : public livro::FileOutput {
 public:
  TextOutput(const std::string& path, livro::TextCharset encoding)
      : file_(path), encoding_(encoding) {
    buffer_.reserve(kWriteSize + kWriteSize / 4);
  }

  void AddPage(const livro::Page& page) override {
    if (page.Mode != livro::LayoutMode::Text)
      throw ERenderError("A saída em texto ('" + file_.FinalPath() +
                         "') recebeu uma página gráfica");
    BeginPage(page);
    grid_.PutPage(page);
    // Blank lines at the foot are left to the form feed.
    try {
      grid_.AppendLines(buffer_, encoding_);  // nothing of the page when it fails
    } catch (const Exception& e) {
      throw ERenderError(fmt::format("Saída em texto, página {}: {}", PageCount(), e.Message()));
    }
    buffer_ += '\f';
    if (buffer_.size() >= kWriteSize) Flush();
  }

  void Complete() override {
    Flush();
    file_.Close();
    // A run with a file per establishment keeps every output until the end: only the file's
    // name needs to stay.
    std::string().swap(buffer_);
    grid_ = livro::TextGrid();
  }

  void Finish() override {
    if (Finished()) return;
    Flush();
    file_.Commit();
    MarkFinished();
  }

  std::vector<livro::TempFile> TakeFiles() override {
    if (!Finished()) {
      Flush();
      file_.Close();
      MarkFinished();
    }
    std::vector<livro::TempFile> files;
    files.push_back(std::move(file_));
    return files;
  }

  std::vector<std::string> Files() const override { return {file_.FinalPath()}; }

 private:
  void Flush() {
    if (buffer_.empty()) return;
    file_.Write(buffer_);
    buffer_.clear();
  }

  livro::TempFile file_;
  livro::TextCharset encoding_;
  livro::TextGrid grid_;  // reused page after page
  std::string buffer_;  // the encoded pages not yet written
};

}  // namespace

std::unique_ptr<livro::FileOutput> CreateTextOutput(const std::string& path,
                                                    livro::TextCharset encoding) {
  return std::make_unique<TextOutput>(path, encoding);
}
