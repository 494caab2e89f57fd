// EfdCounts: the line counts a file states (block closers, 9900, 9999) checked against the
// lines read, which tells a truncated or edited file.
#pragma once

#include <map>
#include <string>

#include "host/efd/efd_line_reader.h"
#include "host/efd/efd_messages.h"

namespace livro {

class EfdCounts {
 public:
  EfdCounts(const std::string& file, EfdMessages& messages);

  /// Counts a well-formed line and checks the counts it states (X990, 9999).
  void Add(const EfdLine& line, long lineNumber);
  /// At the end of the file: the 9900 counts, and the 9999 line being there.
  void Finish(bool sawClosing, long lastLine);
  /// Lines counted per record type.
  const std::map<std::string, long>& PerRecord() const { return perRecord_; }

 private:
  struct Declared {
    long Count = 0;
    long Line = 0;
  };
  void CheckCount(const EfdLine& line, long lineNumber, const char* field, long actual);

  const std::string& file_;
  EfdMessages& messages_;
  long total_ = 0;
  std::map<std::string, long> perRecord_;
  std::map<char, long> perBlock_;
  std::map<std::string, Declared> declared_;
};

}  // namespace livro
