// Text output: each page its grid of lines in UTF-8, a form feed between pages.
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
  explicit TkTextOutput(const std::string& path) : file_(path) {}

  void AddPage(const TkPage& page) override {
    if (page.Mode != TkLayoutMode::Text)
      throw ERenderError("A saída em texto ('" + file_.FinalPath() +
                         "') recebeu uma página gráfica");
    BeginPage(page);
    std::vector<std::string> lines = TextPageLines(page);
    // Blank lines at the foot are left to the form feed.
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    std::string out;
    if (PageCount() > 1) out += '\f';
    for (const std::string& line : lines) {
      out += line;
      out += '\n';
    }
    file_.Write(out);
  }

  void Finish() override {
    if (Finished()) return;
    file_.Commit();
    MarkFinished();
  }

  std::vector<std::string> Files() const override { return {file_.FinalPath()}; }

 private:
  TkTempFile file_;
};

}  // namespace

std::unique_ptr<TkOutput> CreateTextOutput(const std::string& path) {
  return std::make_unique<TkTextOutput>(path);
}
