// One output per establishment: pages go to the file of the establishment they belong to.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/render/output.h"

namespace livro {

/// Routes each page to the output of its establishment (the page's company and establishment
/// codes), opened by `open` on that establishment's first page. A part is completed when the
/// next establishment begins (its file closed, still under its temporary name), so only one is
/// open at a time; `Finish` renames them all. Destroyed without `Finish`, nothing is left.
class SplitOutput final : public FileOutput {
 public:
  using Opener = std::function<std::unique_ptr<FileOutput>(int companyCode, int establishmentCode)>;
  explicit SplitOutput(Opener open);
  ~SplitOutput() override;

  void AddPage(const Page& page) override;
  void Complete() override;
  void Finish() override;
  std::vector<TempFile> TakeFiles() override;
  void RemoveStaleFiles() noexcept override;
  /// Files of every part, part after part.
  std::vector<std::string> Files() const override;
  /// Parts written so far (one per establishment that printed a page).
  std::size_t PartCount() const { return parts_.size(); }

 private:
  struct Part {
    std::pair<int, int> Codes;
    std::unique_ptr<FileOutput> Output;
  };
  Opener open_;
  std::vector<Part> parts_;
};

}  // namespace livro
