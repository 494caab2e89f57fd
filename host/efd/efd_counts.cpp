// The count checks of an EFD file: each block's line count, the count of each record type and
// the count of all lines.
#include "host/efd/efd_counts.h"

#include <fmt/format.h>

#include <charconv>

namespace {

// Accepts a text that is a count from end to end: empty text, "12x", a negative number or one too
// large for a long all give false.
bool ParseCount(std::string_view text, long& value) {
  if (text.empty()) return false;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && ptr == text.data() + text.size() && value >= 0;
}

}  // namespace

livro::EfdCounts::EfdCounts(const std::string& file, livro::EfdMessages& messages)
    : file_(file), messages_(messages) {}

// Compares the count in field 2 of a closing line with `actual`, the lines counted so far. A count
// that cannot be parsed gets its own error and is not compared.
void livro::EfdCounts::CheckCount(const livro::EfdLine& line, long lineNumber, const char* field,
                                  long actual) {
  const livro::EfdPlace place{file_, lineNumber, std::string(line.Reg()), field, 2};
  long stated = 0;
  if (!ParseCount(line.Field(2), stated)) {
    messages_.Error(place, fmt::format("contagem \"{}\" inválida", line.Field(2)));
  } else if (stated != actual) {
    messages_.Error(place, fmt::format("o arquivo informa {} linhas e tem {} (arquivo truncado "
                                       "ou alterado)",
                                       stated, actual));
  }
}

// The totals go up before the line is examined, so a closing line is included in the count it
// states.
void livro::EfdCounts::Add(const livro::EfdLine& line, long lineNumber) {
  const std::string reg(line.Reg());
  ++total_;
  ++perRecord_[reg];
  if (reg.empty()) return;
  const char block = reg[0];
  ++perBlock_[block];
  // Block 9 is left to the next branch because its closer is not its last line.
  if (reg.size() == 4 && reg.substr(1) == "990" && block != '9') {
    CheckCount(line, lineNumber, fmt::format("QTD_LIN_{}", block).c_str(), perBlock_[block]);
  } else if (reg == "9990") {
    // For 9001, three 9900 lines and 9990, five lines are counted here and the file must state 6.
    CheckCount(line, lineNumber, "QTD_LIN_9", perBlock_['9'] + 1);  // and the 9999 line
  } else if (reg == "9999") {
    CheckCount(line, lineNumber, "QTD_LIN", total_);
  } else if (reg == "9900") {
    long stated = 0;
    const std::string counted(line.Field(2));
    if (!ParseCount(line.Field(3), stated)) {
      messages_.Error({file_, lineNumber, reg, "QTD_REG_BLC", 3},
                      fmt::format("contagem \"{}\" inválida", line.Field(3)));
    } else {
      // Kept for Finish, since lines of the counted type may still follow, as 9999 does. A second
      // 9900 for the same type replaces the first.
      declared_[counted] = Declared{stated, lineNumber};
    }
  }
}

void livro::EfdCounts::Finish(bool sawClosing, long lastLine) {
  // One error stands for the missing end; comparing the 9900 counts of a cut file would only add
  // more errors with the same cause.
  if (!sawClosing) {
    messages_.Error(
        {file_, lastLine, "", "", 0},
        "o arquivo termina sem o registro 9999 (arquivo truncado ou assinatura colada sem o "
        "encerramento)");
    return;
  }
  for (const auto& [reg, declared] : declared_) {
    const auto it = perRecord_.find(reg);
    // A type that is declared but was not read counts as zero, so a stated 0 agrees with it.
    const long actual = it == perRecord_.end() ? 0 : it->second;
    if (actual != declared.Count) {
      messages_.Error({file_, declared.Line, "9900", "QTD_REG_BLC", 3},
                      fmt::format("o arquivo informa {} registros {} e tem {} (arquivo truncado "
                                  "ou alterado)",
                                  declared.Count, reg, actual));
    }
  }
  // The opposite direction: types that were read but that no 9900 line declares.
  for (const auto& [reg, count] : perRecord_) {
    if (declared_.count(reg) == 0) {
      messages_.Error({file_, 0, "9900", "", 0},
                      fmt::format("os {} registros {} não são contados no bloco 9", count, reg));
    }
  }
}
