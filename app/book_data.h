// The book's figures as a CSV file for the PDF to carry: read from the trace of printed sections
// (the values exactly as printed), one row per establishment, period, origin and CFOP, with the
// totals and the summary lines.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

/// An output stream for the report's trace (one JSON object a line) that keeps the rows of the
/// last pass, forwarding every byte to `next` when given (the --trace file).
class BookDataCollector : public std::ostream {
 public:
  explicit BookDataCollector(std::ostream* next = nullptr);
  ~BookDataCollector() override;
  BookDataCollector(const BookDataCollector&) = delete;
  BookDataCollector& operator=(const BookDataCollector&) = delete;

  /// The CSV (header and rows, UTF-8, comma-separated, decimal point) of the rows traced on
  /// pages `firstPage` to `lastPage`; rows up to `lastPage` are then let go.
  std::string Csv(int firstPage, int lastPage);

  struct Row {
    int Page = 0;
    std::vector<std::string> Fields;  // in the order of the header
  };

 private:
  class Buffer;
  std::unique_ptr<Buffer> buffer_;
};

/// The header of the CSV, its columns' names.
const std::vector<std::string>& BookDataColumns();
