// TkrwReport: construction, the module's printing calls, layout items, messages and the passes.
#include "host/engine/report.h"

#include <fmt/format.h>

#include "host/base/exception.h"
#include "host/engine/engine_error.h"
#include "host/engine/host_ui.h"
#include "host/engine/report_impl.h"

namespace {

constexpr const char* kPageCountPlaceholder = "@PageCount";

// Looks at label texts as they stand at the call. The placeholder inside a parameter's value does
// not count, since LabelText does not expand it there either.
bool HoldsPageCount(livro::pqLayout& layout) {
  for (auto& [number, section] : layout.Sections) {
    for (const auto& label : section.Labels) {
      if (label->Text.find(kPageCountPlaceholder) != std::string::npos) return true;
    }
  }
  return false;
}

}  // namespace

TkrwReport::TkrwReport(std::unique_ptr<livro::pqLayout> layout) : layout_(std::move(layout)) {
  if (!layout_) throw EEngineError::WithoutLayout("Relatório");
  impl_ = std::make_unique<Impl>(*this);
  // Registered last: if building Impl throws, the destructor does not run, and a handle taken
  // earlier would stay in the registry pointing at a dead report.
  handle_ = RegisterReportHandle(this);
}

TkrwReport::~TkrwReport() {
  // Done before the members are destroyed, so a lookup by handle does not return a report already
  // losing its parts.
  UnregisterReportHandle(handle_);
}

void TkrwReport::SetBookStructure(const livro::BookPartNames& structure) {
  impl_->Marker.emplace(structure);
}

void TkrwReport::RepPrintSection(int section) {
  impl_->PrintSection(impl_->Main, section);
}

// Measures the height as laid out, without the lines growing labels would add; HeightNow counts
// those.
bool TkrwReport::CodeCanPrintSection(int section) {
  return impl_->CanPrint(impl_->Main, impl_->Section(impl_->Main, section).Height);
}

bool TkrwReport::CodeCanPrintSection(const std::vector<int>& sectionCountPairs) {
  // An odd count would make the read at i + 1 below run past the end. A list {2, 3, 5, 1} asks
  // whether three of section 2 and one of section 5 fit together.
  if (sectionCountPairs.size() % 2 != 0) {
    throw EEngineError("CodeCanPrintSection: a lista deve ter pares de seção e quantidade.");
  }
  double height = 0;
  for (std::size_t i = 0; i < sectionCountPairs.size(); i += 2) {
    int count = sectionCountPairs[i + 1];
    if (count < 0) {
      throw EEngineError(fmt::format("CodeCanPrintSection: quantidade negativa ({}) da seção {}.",
                                     count, sectionCountPairs[i]));
    }
    height += count * impl_->Section(impl_->Main, sectionCountPairs[i]).Height;
  }
  return impl_->CanPrint(impl_->Main, height);
}

void TkrwReport::SetCSLIsPageEnd(bool value) {
  pageEnd_ = value;
  // During a page header the flag waits for the header to finish: that page is not closed twice.
  if (value && !impl_->HeaderPhase) impl_->ClosePage();
}

void TkrwReport::RepEndOfPage(bool value) {
  SetCSLIsPageEnd(value);
}

TkpqLabel& TkrwReport::LabelByName(const std::string& name) {
  TkpqLabel* label = layout_->FindLabel(name);
  if (label == nullptr) throw EEngineError::NotInLayout("Etiqueta", name);
  return *label;
}

livro::pqShape& TkrwReport::ShapeByName(const std::string& name) {
  livro::pqShape* shape = layout_->FindShape(name);
  if (shape == nullptr) throw EEngineError::NotInLayout("Forma", name);
  return *shape;
}

void TkrwReport::MsgConfigurar(const std::vector<std::string>& columnTitles) {
  messageColumns_ = columnTitles;
}

void TkrwReport::MsgMensagem(TkTipoMensagem kind, const std::string& text) {
  messages_.push_back(livro::Mensagem{kind, text});
}

void TkrwReport::CSLShowProgress(int done, int total) {
  HostUI().ShowProgress(done, total);
}

void TkrwReport::Execute(const std::function<void()>& printRun) {
  // Cleared before the before-report event, so messages added by its handler stay in the list.
  messages_.clear();
  totalPages_ = 0;
  if (OnBeforeReport) OnBeforeReport(this);
  // Decided after the before-report event, so a placeholder its handler writes into a label still
  // brings the second pass.
  const bool twoPasses = HoldsPageCount(*layout_);
  // Runs on a normal return and on an exception alike: drops a page left open and sets back the
  // drawing flag that the first of two passes turns off.
  struct PassGuard {
    TkrwReport& report;
    ~PassGuard() {
      report.impl_->DiscardPage();
      report.drawNormal_ = true;
    }
  } guard{*this};
  auto runPass = [&](int pass, bool draw) {
    drawNormal_ = draw;
    impl_->StartPass(pass);
    printRun();
    impl_->ClosePage();
    // An after-page handler of the last page may have printed more.
    while (impl_->PageSource != nullptr) impl_->ClosePage();
  };
  if (twoPasses) {
    runPass(1, false);
    // Taken before the second pass starts its own count. If pass 1 closes 12 pages, pass 2 prints
    // "12"; during pass 1 the total is still 0.
    totalPages_ = pageCount_;
    runPass(2, true);
  } else {
    runPass(1, true);
  }
}
