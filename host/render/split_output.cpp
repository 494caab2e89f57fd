// Routing pages to one output per establishment.
#include "host/render/split_output.h"

#include <fmt/format.h>

#include <algorithm>

#include "host/base/exception.h"
#include "host/render/render_error.h"

TkSplitOutput::TkSplitOutput(Opener open) : open_(std::move(open)) {}

TkSplitOutput::~TkSplitOutput() = default;

void TkSplitOutput::AddPage(const TkPage& page) {
  BeginPage(page);
  const std::pair<int, int> codes{page.CompanyCode, page.EstablishmentCode};
  if (parts_.empty() || parts_.back().Codes != codes) {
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

void TkSplitOutput::Complete() {
  for (Part& part : parts_) part.Output->Complete();
}

void TkSplitOutput::Finish() {
  if (Finished()) return;
  Complete();
  for (Part& part : parts_) part.Output->Finish();
  MarkFinished();
}

std::vector<TkTempFile> TkSplitOutput::TakeFiles() {
  Complete();
  MarkFinished();
  std::vector<TkTempFile> files;
  for (Part& part : parts_) {
    for (TkTempFile& file : part.Output->TakeFiles()) files.push_back(std::move(file));
  }
  return files;
}

void TkSplitOutput::RemoveStaleFiles() noexcept {
  for (Part& part : parts_) part.Output->RemoveStaleFiles();
}

std::vector<std::string> TkSplitOutput::Files() const {
  std::vector<std::string> files;
  for (const Part& part : parts_) {
    for (std::string& file : part.Output->Files()) files.push_back(std::move(file));
  }
  return files;
}
