// Messages of an EFD import in Portuguese, bounded in number.
#include "host/efd/efd_messages.h"

#include <fmt/format.h>

#include "host/efd/efd_text.h"

namespace {

// Formats messages and stores the first kMaxShown of each kind, while the counters keep the full
// totals. WithRest works on a copy of the stored lines, leaving the collection unchanged: 23
// errors give 20 lines and "... e mais 3 erros".
std::vector<std::string> WithRest(std::vector<std::string> lines, std::size_t total,
                                  const char* noun) {
  if (total > lines.size())
    lines.push_back(fmt::format("... e mais {} {}", total - lines.size(), noun));
  return lines;
}

}  // namespace

std::string livro::EfdMessages::Format(const livro::EfdPlace& place, const std::string& text) {
  // Parts without a value are left out, and Position appears only together with Field. Escaping
  // comes last, so it covers the file name and field as well as the text.
  std::string where = place.File;
  if (place.Line > 0) where += fmt::format(", linha {}", place.Line);
  if (!place.Reg.empty()) where += fmt::format(", registro {}", place.Reg);
  if (!place.Field.empty()) where += fmt::format(", campo {} ({})", place.Field, place.Position);
  return EscapeControls(where + ": " + text);
}

void livro::EfdMessages::Error(const livro::EfdPlace& place, const std::string& text) {
  if (errors_.size() < kMaxShown) errors_.push_back(Format(place, text));
  // Counted even when not stored: EfdFileImport::Writing compares this count with the one at its
  // start.
  ++errorCount_;
}

void livro::EfdMessages::Warning(const livro::EfdPlace& place, const std::string& text) {
  if (warnings_.size() < kMaxShown) warnings_.push_back(Format(place, text));
  ++warningCount_;
}

void livro::EfdMessages::Warning(const std::string& text) {
  if (warnings_.size() < kMaxShown) warnings_.push_back(EscapeControls(text));
  ++warningCount_;
}

std::vector<std::string> livro::EfdMessages::ErrorLines() const {
  return WithRest(errors_, errorCount_, "erros");
}

std::vector<std::string> livro::EfdMessages::WarningLines() const {
  return WithRest(warnings_, warningCount_, "avisos");
}
