// Errors and warnings of an EFD import, each naming the file, line, record and field.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace livro {

/// Where a message points: the file, its line and record, and the field (name and position).
struct EfdPlace {
  std::string File;
  long Line = 0;
  std::string Reg;
  std::string Field;  // empty when the message is about the whole line or file
  std::size_t Position = 0;
};

/// Collects the messages of a run: the first kMaxShown of each kind in full, then a count.
class EfdMessages {
 public:
  static constexpr std::size_t kMaxShown = 20;

  /// "arquivo, linha N, registro R, campo F (posição P): text".
  static std::string Format(const EfdPlace& place, const std::string& text);

  void Error(const EfdPlace& place, const std::string& text);
  void Warning(const EfdPlace& place, const std::string& text);
  /// A warning about a file as a whole (its checks of totals).
  void Warning(const std::string& text);
  std::size_t ErrorCount() const { return errorCount_; }
  std::size_t WarningCount() const { return warningCount_; }
  /// The errors shown, with "... e mais N erros" when some were left out.
  std::vector<std::string> ErrorLines() const;
  std::vector<std::string> WarningLines() const;

 private:
  std::vector<std::string> errors_;
  std::vector<std::string> warnings_;
  std::size_t errorCount_ = 0;
  std::size_t warningCount_ = 0;
};

}  // namespace livro
