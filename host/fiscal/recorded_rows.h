// RecordedRows: the rows a provider's queries returned, kept in a scratch file, for the same
// queries asked again later in the run (the drawing pass after the counting pass).
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/base/variant.h"

namespace livro {

/// Records are kept in the order they were added, each under a key naming the query and its
/// values. A key asked for is answered by the record after the last one read back, or by the
/// first record (a new pass starts over): a run whose second pass asks the same queries in the
/// same order reads every answer back in turn, and memory stays the same whatever the count.
/// Any other key is not answered (the caller queries). When the scratch file cannot be
/// created, read or written, nothing is answered any more.
class RecordedRows {
 public:
  using Rows = std::vector<std::vector<TVariant>>;

  RecordedRows();
  ~RecordedRows();
  RecordedRows(const RecordedRows&) = delete;
  RecordedRows& operator=(const RecordedRows&) = delete;

  /// The rows recorded under `key` (see above); nullopt when they are not at hand.
  std::optional<Rows> Find(const std::string& key);
  /// Appends `rows` under `key`.
  void Add(const std::string& key, const Rows& rows);

 private:
  struct Closer {
    void operator()(std::FILE* file) const noexcept;
  };
  // Reads the record at `offset` when its key is `key`: its rows, the offset after it.
  std::optional<Rows> ReadAt(long offset, const std::string& key, long& next);
  void Fail() noexcept;

  std::unique_ptr<std::FILE, Closer> file_;
  long end_ = 0;          // end of the last record
  long next_ = -1;        // the record after the last one read back; -1: none read
  std::string firstKey_;  // key of the first record
  bool any_ = false;      // a record was added
};

}  // namespace livro
