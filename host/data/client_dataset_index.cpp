// TkClientDataSet: index order, the view after range and filter, ranges and key searches.
#include <algorithm>

#include "host/base/exception.h"
#include "host/base/strings.h"
#include "host/data/client_dataset.h"
#include "host/data/client_dataset_impl.h"
#include "host/data/data_error.h"
#include "host/data/value_order.h"

// Turns a dataset's stored rows into the sorted, limited list of row ids that the cursor walks.
// The index and range setters only record state and mark the view stale, and the order too when
// the keys change; EnsureView later rebuilds what is stale and puts the cursor back. The key
// searches coerce their values, call EnsureView and then binary-search the view, which works
// because the view is a subsequence of the sorted order. Key values match activeKeys by position,
// so both index setters cancel a range made for the earlier keys.
std::vector<std::string> SplitFieldNames(const std::string& names) {
  std::vector<std::string> result;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= names.size(); ++i) {
    // The extra pass at i == names.size() closes the last name, which has no ';' after it: "A;
    // B;;" gives "A" and "B".
    if (i == names.size() || names[i] == ';') {
      std::string name = Trim(names.substr(start, i - start));
      if (!name.empty()) result.push_back(std::move(name));
      start = i + 1;
    }
  }
  return result;
}

// Keys come out ascending and case-sensitive; AddIndex sets the flags afterwards. Blank names give
// an empty list, which as activeKeys means storage order.
std::vector<livro::IndexKeyField> TkClientDataSet::Impl::ResolveFields(
    const std::string& names) const {
  std::vector<livro::IndexKeyField> keys;
  for (const std::string& name : SplitFieldNames(names)) {
    int found = -1;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (SameText(fields[i]->FieldName(), name)) found = static_cast<int>(i);
    }
    if (found < 0) throw EDataError::FieldNotFound(name);
    keys.push_back({found, false, false});
  }
  return keys;
}

// Compares only as many fields as the key holds, so a short key equals every row sharing that
// prefix: {5} matches both (5, 1) and (5, 9). The key must not be longer than activeKeys, which
// CoerceKey enforces.
int TkClientDataSet::Impl::CompareKey(const livro::Row& row,
                                      const std::vector<TVariant>& key) const {
  for (std::size_t i = 0; i < key.size(); ++i) {
    const livro::IndexKeyField& k = activeKeys[i];
    int c = CompareValues(row[static_cast<std::size_t>(k.Field)], key[i], k.CaseInsensitive);
    if (k.Descending) c = -c;
    if (c != 0) return c;
  }
  return 0;
}

int TkClientDataSet::Impl::CompareRows(int a, int b) const {
  const livro::Row& ra = rows[static_cast<std::size_t>(a)];
  const livro::Row& rb = rows[static_cast<std::size_t>(b)];
  for (const livro::IndexKeyField& k : activeKeys) {
    const auto f = static_cast<std::size_t>(k.Field);
    int c = CompareValues(ra[f], rb[f], k.CaseInsensitive);
    if (k.Descending) c = -c;
    if (c != 0) return c;
  }
  // Ties stay 0 rather than falling back to the row id; the stable sort in EnsureView then keeps
  // them in storage order.
  return 0;
}

std::vector<TVariant> TkClientDataSet::Impl::CoerceKey(const std::vector<TVariant>& key) const {
  // Without this check an empty key would pass the length test below even when there is no index
  // to search.
  if (activeKeys.empty()) throw EDataError("No index is active on the dataset");
  if (key.size() > activeKeys.size()) {
    throw EDataError("Too many key values: " + std::to_string(key.size()) + " for an index of " +
                     std::to_string(activeKeys.size()) + " fields");
  }
  std::vector<TVariant> result;
  for (std::size_t i = 0; i < key.size(); ++i) {
    const TField& field = *fields[static_cast<std::size_t>(activeKeys[i].Field)];
    result.push_back(CoerceToFieldType(key[i], field.DataType(), field.FieldName()));
  }
  return result;
}

// Leaves orderValid alone, since a range or filter change can reuse the sorted order. Code that
// changes the rows or the keys has to clear orderValid itself.
void TkClientDataSet::Impl::Invalidate(bool keepCurrent) {
  viewValid = false;
  if (!keepCurrent) currentRow = -1;
}

void TkClientDataSet::Impl::MoveTo(int viewPos) {
  // EnsureView relies on this branch: for an empty view it calls MoveTo(0), which must end with no
  // current row and eof set.
  if (viewPos < 0 || viewPos >= static_cast<int>(view.size())) {
    pos = -1;
    currentRow = -1;
    eof = true;
    return;
  }
  pos = viewPos;
  currentRow = view[static_cast<std::size_t>(viewPos)];
  eof = false;
}

void TkClientDataSet::Impl::EnsureView() {
  if (viewValid) return;
  if (!orderValid) {
    order.resize(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) order[i] = static_cast<int>(i);
    const auto before = [this](int a, int b) { return CompareRows(a, b) < 0; };
    // Rows often come in index order already (the query sorted them): then storage order stays.
    if (!activeKeys.empty() && !std::is_sorted(order.begin(), order.end(), before)) {
      std::stable_sort(order.begin(), order.end(), before);
    }
    orderValid = true;
  }
  auto first = order.begin();
  auto last = order.end();
  if (ranged) {
    // The searched value is a dummy 0 that the lambdas ignore; the real bounds are rangeStart and
    // rangeEnd. Both ends are inclusive: on keys 1, 3, 3, 7 a range of 3 to 3 keeps the two middle
    // rows. On a descending key the start is the larger value.
    first = std::lower_bound(order.begin(), order.end(), 0, [this](int row, int) {
      return CompareKey(rows[static_cast<std::size_t>(row)], rangeStart) < 0;
    });
    // Searching from first instead of order.begin() keeps last from landing before first, so a
    // start beyond the end gives an empty view.
    last = std::upper_bound(first, order.end(), 0, [this](int, int row) {
      return CompareKey(rows[static_cast<std::size_t>(row)], rangeEnd) > 0;
    });
  }
  view.clear();
  for (auto it = first; it != last; ++it) {
    if (!filter || filter->Accepts(rows[static_cast<std::size_t>(*it)])) view.push_back(*it);
  }
  viewValid = true;
  // The cursor is remembered by row id because its position in the old view means nothing in the
  // new one.
  const int wanted = currentRow;
  int found = -1;
  if (wanted >= 0) {
    auto it = std::find(view.begin(), view.end(), wanted);
    if (it != view.end()) found = static_cast<int>(it - view.begin());
  }
  MoveTo(found >= 0 ? found : 0);
}

void TkClientDataSet::SetIndexFieldNames(const std::string& names) {
  // Names are resolved before any state changes, so an unknown field leaves the current index in
  // force.
  auto keys = impl_->ResolveFields(names);
  impl_->activeKeys = std::move(keys);
  indexFieldNames_ = names;
  indexName_.clear();
  impl_->ranged = false;
  impl_->Invalidate(true);
  impl_->orderValid = false;
}

void TkClientDataSet::AddIndex(const std::string& name, const std::string& fields, int options,
                               const std::string& descFields, const std::string& caseInsFields,
                               int groupingLevel) {
  if (Trim(name).empty()) throw EDataError("An index needs a name");
  if (groupingLevel < 0) throw EDataError("Invalid grouping level for index '" + name + "'");
  // The definition is built and checked in full before the index list is touched, so a bad field
  // name cannot leave a half-made index behind.
  livro::IndexDef def{name, fields, impl_->ResolveFields(fields)};
  if (def.Keys.empty()) throw EDataError("Index '" + name + "' has no fields");
  const auto desc = SplitFieldNames(descFields);
  const auto caseIns = SplitFieldNames(caseInsFields);
  // Called only for the exception on an unknown name. A name that exists in the dataset but is not
  // part of this index passes and has no effect.
  for (const std::string& n : desc) impl_->ResolveFields(n);
  for (const std::string& n : caseIns) impl_->ResolveFields(n);
  auto listed = [](const std::vector<std::string>& list, const std::string& fieldName) {
    return std::any_of(list.begin(), list.end(),
                       [&](const std::string& n) { return SameText(n, fieldName); });
  };
  for (livro::IndexKeyField& k : def.Keys) {
    const std::string& fieldName = impl_->fields[static_cast<std::size_t>(k.Field)]->FieldName();
    // The option bit applies to every key field, while the lists pick single ones: fields "A;B"
    // with descFields "B" sorts A ascending and B descending.
    k.Descending = (options & ixDescending) != 0 || listed(desc, fieldName);
    k.CaseInsensitive = (options & ixCaseInsensitive) != 0 || listed(caseIns, fieldName);
  }
  auto existing = std::find_if(impl_->indexes.begin(), impl_->indexes.end(),
                               [&](const livro::IndexDef& d) { return SameText(d.Name, name); });
  if (existing != impl_->indexes.end()) {
    *existing = std::move(def);
    // activeKeys is a copy, so replacing the active index must select it again for the new keys to
    // take effect. This also cancels the range.
    if (SameText(indexName_, name)) SetIndexName(indexName_);
  } else {
    impl_->indexes.push_back(std::move(def));
  }
}

void TkClientDataSet::SetIndexName(const std::string& name) {
  if (Trim(name).empty()) {
    impl_->activeKeys.clear();
    indexName_.clear();
  } else {
    auto it = std::find_if(impl_->indexes.begin(), impl_->indexes.end(),
                           [&](const livro::IndexDef& d) { return SameText(d.Name, name); });
    // Thrown before anything is assigned, so the previous index stays active.
    if (it == impl_->indexes.end()) throw EDataError("Index '" + name + "' not found");
    impl_->activeKeys = it->Keys;
    indexName_ = it->Name;
  }
  indexFieldNames_.clear();
  impl_->ranged = false;
  impl_->Invalidate(true);
  impl_->orderValid = false;
}

void TkClientDataSet::SetRange(const std::vector<TVariant>& startKey,
                               const std::vector<TVariant>& endKey) {
  // Both keys are coerced before either is stored; if one fails, the old range stays whole.
  auto start = impl_->CoerceKey(startKey);
  auto end = impl_->CoerceKey(endKey);
  impl_->rangeStart = std::move(start);
  impl_->rangeEnd = std::move(end);
  impl_->ranged = true;
  // Drops the current row, so the cursor goes to the first row of the range on the next
  // EnsureView.
  impl_->Invalidate(false);
}

void TkClientDataSet::CancelRange() {
  if (!impl_->ranged) return;
  impl_->ranged = false;
  impl_->Invalidate(true);
}

bool TkClientDataSet::FindKey(const std::vector<TVariant>& key) {
  const auto k = impl_->CoerceKey(key);
  impl_->EnsureView();
  auto& view = impl_->view;
  auto it = std::lower_bound(view.begin(), view.end(), 0, [&](int row, int) {
    return impl_->CompareKey(impl_->rows[static_cast<std::size_t>(row)], k) < 0;
  });
  // lower_bound gives the first row not before the key, which may be a greater one, hence the
  // equality test. Rows hidden by the range or filter are not found, and a miss does not move the
  // cursor.
  if (it == view.end() || impl_->CompareKey(impl_->rows[static_cast<std::size_t>(*it)], k) != 0) {
    return false;
  }
  impl_->MoveTo(static_cast<int>(it - view.begin()));
  return true;
}

void TkClientDataSet::FindNearest(const std::vector<TVariant>& key) {
  const auto k = impl_->CoerceKey(key);
  impl_->EnsureView();
  auto& view = impl_->view;
  if (view.empty()) return;
  auto it = std::lower_bound(view.begin(), view.end(), 0, [&](int row, int) {
    return impl_->CompareKey(impl_->rows[static_cast<std::size_t>(row)], k) < 0;
  });
  // When every row sorts before the key, the last row is taken as the nearest; the empty view was
  // ruled out above.
  if (it == view.end()) --it;
  impl_->MoveTo(static_cast<int>(it - view.begin()));
}
