// Routing pages to one output per establishment.
#include "host/render/split_output.h"

#include <fmt/format.h>

#include <algorithm>

#include "host/base/exception.h"
#include "host/render/render_error.h"

// Sends each run of pages with the same pair of codes to one output and passes the later steps on
// to those outputs in the order they were opened. AddPage opens and completes the parts as the
// codes change, so pages must arrive grouped. Finish and TakeFiles are alternative endings.
livro::SplitOutput::SplitOutput(Opener open) : open_(std::move(open)) {}

livro::SplitOutput::~SplitOutput() = default;

void livro::SplitOutput::AddPage(const livro::Page& page) {
  BeginPage(page);
  const std::pair<int, int> codes{page.CompanyCode, page.EstablishmentCode};
  if (parts_.empty() || parts_.back().Codes != codes) {
    // A return to an earlier part is refused because that part is already completed: 1:1, 1:2, 1:1
    // raises on the third page.
    const bool seen = std::any_of(parts_.begin(), parts_.end(),
                                  [&codes](const Part& part) { return part.Codes == codes; });
    if (seen) {
      throw ERenderError(fmt::format(
          "As páginas do estabelecimento {}:{} não vieram juntas: não é possível separá-las "
          "em um arquivo",
          codes.first, codes.second));
    }
    if (!parts_.empty()) parts_.back().Output->Complete();
    parts_.push_back({codes, open_(codes.first, codes.second)});
  }
  parts_.back().Output->AddPage(page);
}

void livro::SplitOutput::Complete() {
  // Reaches parts that AddPage already completed, so an output must accept a repeated Complete.
  for (Part& part : parts_) part.Output->Complete();
}

void livro::SplitOutput::Finish() {
  if (Finished()) return;
  Complete();
  for (Part& part : parts_) part.Output->Finish();
  MarkFinished();
}

std::vector<livro::TempFile> livro::SplitOutput::TakeFiles() {
  Complete();
  MarkFinished();
  std::vector<livro::TempFile> files;
  for (Part& part : parts_) {
    for (livro::TempFile& file : part.Output->TakeFiles()) files.push_back(std::move(file));
  }
  return files;
}

void livro::SplitOutput::RemoveStaleFiles() noexcept {
  for (Part& part : parts_) part.Output->RemoveStaleFiles();
}

std::vector<std::string> livro::SplitOutput::Files() const {
  std::vector<std::string> files;
  for (const Part& part : parts_) {
    for (std::string& file : part.Output->Files()) files.push_back(std::move(file));
  }
  return files;
}
