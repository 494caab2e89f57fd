// Text output: each page its grid of lines in the chosen code page, each page ended by a form
// feed (the printer ejects the last one too).
#include <fmt/format.h>

#include <string>
#include <vector>

#include "host/base/exception.h"
#include "host/render/output_kinds.h"
#include "host/render/render_error.h"
#include "host/render/temp_file.h"
#include "host/render/text_grid.h"

namespace {

class TkTextOutput final : public TkOutput {
 public:
  TkTextOutput(const std::string& path, TkTextEncoding encoding)
      : file_(path), encoding_(encoding) {}

  void AddPage(const TkPage& page) override {
    if (page.Mode != TkLayoutMode::Text)
      throw ERenderError("A saída em texto ('" + file_.FinalPath() +
                         "') recebeu uma página gráfica");
    BeginPage(page);
    std::vector<std::string> lines = TextPageLines(page);
    // Blank lines at the foot are left to the form feed.
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    std::string out;
    for (const std::string& line : lines) {
      out += line;
      out += '\n';
    }
    out += '\f';
    try {
      file_.Write(EncodeText(out, encoding_));
    } catch (const Exception& e) {
      throw ERenderError(fmt::format("Saída em texto, página {}: {}", PageCount(), e.Message()));
    }
  }

  void Complete() override { file_.Close(); }

  void Finish() override {
    if (Finished()) return;
    file_.Commit();
    MarkFinished();
  }

  std::vector<std::string> Files() const override { return {file_.FinalPath()}; }

 private:
  TkTempFile file_;
  TkTextEncoding encoding_;
};

}  // namespace

std::unique_ptr<TkOutput> CreateTextOutput(const std::string& path, TkTextEncoding encoding) {
  return std::make_unique<TkTextOutput>(path, encoding);
}
