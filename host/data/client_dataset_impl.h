// Internal state of TkClientDataSet shared by its implementation files (not for other users).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/data/client_dataset.h"
#include "host/data/dataset_filter.h"

namespace livro {

/// One field of an index key.
struct IndexKeyField {
  int Field = 0;
  bool Descending = false;
  bool CaseInsensitive = false;
};

struct IndexDef {
  std::string Name;
  std::string FieldNames;
  std::vector<IndexKeyField> Keys;
};

using Row = std::vector<TVariant>;

}  // namespace livro

struct TkClientDataSet::Impl {
  std::vector<std::unique_ptr<TField>> fields;
  bool active = false;
  std::vector<livro::Row> rows;  // storage (insertion) order

  std::vector<livro::IndexDef> indexes;          // named indexes
  std::vector<livro::IndexKeyField> activeKeys;  // empty: storage order
  std::vector<int> order;                   // every row id in index order
  bool orderValid = false;

  std::optional<livro::DatasetFilter> filter;  // set while filtering is on with a non-empty filter
  bool ranged = false;
  std::vector<TVariant> rangeStart;
  std::vector<TVariant> rangeEnd;

  std::vector<int> view;  // row ids after range and filter, in index order
  bool viewValid = false;
  int pos = -1;         // position in view, -1 without a current row
  int currentRow = -1;  // row id the cursor should be on after the view is rebuilt
  bool eof = true;

  /// Rebuilds order and view when they are stale; the cursor stays on `currentRow` when it is
  /// still visible, otherwise goes to the first row.
  void EnsureView();
  void Invalidate(bool keepCurrent);
  void MoveTo(int viewPos);
  /// Compares the leading key fields of a row with `key` (key values already coerced).
  int CompareKey(const livro::Row& row, const std::vector<TVariant>& key) const;
  int CompareRows(int a, int b) const;
  std::vector<TVariant> CoerceKey(const std::vector<TVariant>& key) const;
  std::vector<livro::IndexKeyField> ResolveFields(const std::string& names) const;
  livro::Row CoerceRow(std::vector<TVariant> values) const;
};

/// Splits "A;B" into trimmed, non-empty names.
std::vector<std::string> SplitFieldNames(const std::string& names);
