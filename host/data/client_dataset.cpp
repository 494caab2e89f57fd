// TkClientDataSet: structure, rows, cursor, filter and map cache.
#include "host/data/client_dataset.h"

#include <algorithm>

#include "host/base/exception.h"
#include "host/base/strings.h"
#include "host/data/client_dataset_impl.h"
#include "host/data/data_error.h"
#include "host/data/value_order.h"

namespace {

const TVariant& NullValue() {
  // Static because CurrentValue returns a reference, which must outlive the call.
  static const TVariant null;
  return null;
}

}  // namespace

livro::QuerySource::~QuerySource() = default;

TkClientDataSet::TkClientDataSet() : impl_(std::make_unique<Impl>()) {}
// Defined here, where Impl is a complete type; the header only declares it, and unique_ptr needs
// the full type to delete it.
TkClientDataSet::~TkClientDataSet() = default;
TkClientDataSetMem::~TkClientDataSetMem() = default;

TkClientDataSetMem& CDSM(TObject* component) {
  return CastAs<TkClientDataSetMem>(component);
}

TField& TkClientDataSet::AddField(const std::string& name, TFieldType type,
                                  const std::string& displayLabel) {
  // Stored rows hold one value per field, so the structure may change only while the dataset is
  // closed.
  if (impl_->active) throw EDataError("Cannot add field '" + name + "' to an open dataset");
  if (name.empty()) throw EDataError("A field needs a name");
  if (FindField(name) != nullptr) throw EDataError("Duplicate field name '" + name + "'");
  // FieldCount() is read before the push, so it is the index the new field is about to take.
  auto field = std::make_unique<TField>(*this, FieldCount(), name, type);
  field->SetDisplayLabel(displayLabel);
  impl_->fields.push_back(std::move(field));
  return *impl_->fields.back();
}

void TkClientDataSet::CreateDataSet() {
  if (impl_->fields.empty()) throw EDataError("Cannot create a dataset without fields");
  impl_->active = true;
  impl_->rows.clear();
  // The index order lists row numbers, which mean nothing once the rows are cleared.
  impl_->orderValid = false;
  impl_->Invalidate(false);
}

int TkClientDataSet::FieldCount() const {
  return static_cast<int>(impl_->fields.size());
}

TField& TkClientDataSet::Fields(int index) {
  if (index < 0 || index >= FieldCount()) {
    throw EDataError::FieldIndexOutOfRange(index);
  }
  return *impl_->fields[static_cast<std::size_t>(index)];
}

TField* TkClientDataSet::FindField(const std::string& name) {
  for (auto& field : impl_->fields) {
    if (SameText(field->FieldName(), name)) return field.get();
  }
  return nullptr;
}

TField& TkClientDataSet::FieldByName(const std::string& name) {
  TField* field = FindField(name);
  if (field == nullptr) throw EDataError::FieldNotFound(name);
  return *field;
}

// Fits a record to the fields: missing trailing values become null, so {1, "A"} for three fields
// gives {1, "A", null}, and each value is then coerced to its field's type. Too many values raise
// an error rather than being cut off.
livro::Row TkClientDataSet::Impl::CoerceRow(std::vector<TVariant> values) const {
  if (values.size() > fields.size()) {
    throw EDataError("Too many values for a record: " + std::to_string(values.size()) + " for " +
                     std::to_string(fields.size()) + " fields");
  }
  values.resize(fields.size());
  for (std::size_t i = 0; i < fields.size(); ++i) {
    CoerceInPlace(values[i], fields[i]->DataType(), fields[i]->FieldName());
  }
  return values;
}

void TkClientDataSet::AppendRecord(const std::vector<TVariant>& values) {
  if (!impl_->active) throw EDataError::ClosedDataset();
  // Coerced before anything is stored, so a value that fails to convert leaves the rows as they
  // were.
  livro::Row row = impl_->CoerceRow(values);
  // A row's id is its position in rows; the index order, the view and currentRow all refer to rows
  // by it.
  const int id = static_cast<int>(impl_->rows.size());
  impl_->rows.push_back(std::move(row));
  if (impl_->orderValid) {
    // Keep the index order: the new row goes after every row with an equal key.
    auto& order = impl_->order;
    // The row is already in rows at this point, since the comparison works on row ids. With keys
    // 1, 2, 2, 3 and a new key 2, upper_bound gives position 3, behind both equal keys, which
    // keeps the order stable.
    auto it = std::upper_bound(order.begin(), order.end(), id,
                               [this](int a, int b) { return impl_->CompareRows(a, b) < 0; });
    order.insert(it, id);
  }
  // The view is only marked stale, to be brought up to date by the next call that reads it. The
  // cursor is therefore set by row id, as the row's position in the view is not known yet.
  impl_->viewValid = false;
  impl_->currentRow = id;
}

void TkClientDataSet::InsertRecord(const std::vector<TVariant>& values) {
  AppendRecord(values);
}

void TkClientDataSet::LoadRows(std::vector<std::vector<TVariant>> rows) {
  if (impl_->fields.empty()) throw EDataError("Cannot load rows into a dataset without fields");
  std::vector<livro::Row> coerced;
  coerced.reserve(rows.size());
  // All rows are coerced into a separate vector first, so one bad row raises its error while the
  // old contents are still in place.
  for (auto& row : rows) coerced.push_back(impl_->CoerceRow(std::move(row)));
  impl_->rows = std::move(coerced);
  impl_->active = true;
  impl_->orderValid = false;
  impl_->Invalidate(false);
}

void TkClientDataSet::EmptyDataSet() {
  if (!impl_->active) throw EDataError::ClosedDataset();
  impl_->rows.clear();
  impl_->orderValid = false;
  impl_->Invalidate(false);
}

void TkClientDataSet::First() {
  impl_->EnsureView();
  impl_->MoveTo(0);
}

// Eof is set by the step past the last row, not by reaching it. With three rows the position goes
// 0, 1, 2, and the next call leaves it at 2 with eof set, so a loop of First, Eof and Next visits
// every row once.
void TkClientDataSet::Next() {
  impl_->EnsureView();
  if (impl_->pos >= 0 && impl_->pos + 1 < static_cast<int>(impl_->view.size())) {
    impl_->MoveTo(impl_->pos + 1);
  } else {
    impl_->eof = true;
  }
}

bool TkClientDataSet::Eof() const {
  impl_->EnsureView();
  return impl_->eof;
}

bool TkClientDataSet::IsEmpty() const {
  impl_->EnsureView();
  return impl_->view.empty();
}

int TkClientDataSet::RecordCount() const {
  impl_->EnsureView();
  return static_cast<int>(impl_->view.size());
}

const TVariant& TkClientDataSet::CurrentValue(int fieldIndex) const {
  if (fieldIndex < 0 || fieldIndex >= FieldCount()) {
    throw EDataError::FieldIndexOutOfRange(fieldIndex);
  }
  impl_->EnsureView();
  if (impl_->pos < 0) return NullValue();
  // Two lookups: pos is a place in the view, which holds the row id. With a view of {4, 1} and pos
  // 1, the value comes from rows[1]. The result refers into the stored row, so it must not be kept
  // across changes to the rows.
  const int row = impl_->view[static_cast<std::size_t>(impl_->pos)];
  return impl_->rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(fieldIndex)];
}

// While filtering is off only the text is kept, and its errors show up when SetFiltered(true)
// compiles it. While it is on, the text is compiled before any member changes, so a bad filter
// leaves the previous one in force. Blank text compiles to no filter at all.
void TkClientDataSet::SetFilter(const std::string& filter) {
  if (filtered_) {
    std::optional<livro::DatasetFilter> compiled;
    if (!Trim(filter).empty()) {
      std::vector<livro::DatasetFilter::FieldInfo> infos;
      for (const auto& f : impl_->fields) infos.push_back({f->FieldName(), f->DataType()});
      compiled = livro::DatasetFilter::Compile(filter, infos);
    }
    impl_->filter = std::move(compiled);
    impl_->Invalidate(false);
  }
  filter_ = filter;
}

void TkClientDataSet::SetFiltered(bool on) {
  if (on == filtered_) return;
  if (on) {
    // Set before the call because SetFilter compiles only when filtered_ is true; if the stored
    // text is bad, the flag goes back to false before the error is passed on.
    filtered_ = true;
    try {
      SetFilter(filter_);
    } catch (...) {
      filtered_ = false;
      throw;
    }
  } else {
    // Only the compiled form is dropped; filter_ keeps its text, so switching on again applies the
    // same filter.
    filtered_ = false;
    impl_->filter.reset();
    impl_->Invalidate(false);
  }
}

void TkClientDataSet::SetQuerySource(std::unique_ptr<livro::QuerySource> source) {
  source_ = std::move(source);
}

TObject* TkClientDataSet::FindMap(std::type_index mapClass) const {
  if (!maps_) return nullptr;
  auto it = maps_->find(mapClass);
  return it == maps_->end() ? nullptr : it->second.get();
}

TObject& TkClientDataSet::AddMap(std::type_index mapClass, std::unique_ptr<TObject> map) {
  if (!map) throw EDataError("A null map cannot be cached");
  // Made with the first map, so HasMapCache stays false until then.
  if (!maps_)
    maps_ = std::make_unique<std::unordered_map<std::type_index, std::unique_ptr<TObject>>>();
  // One map per class: a second one is refused, so callers look with FindMap first. The returned
  // reference survives later additions, because the table owns the maps through pointers.
  auto [it, inserted] = maps_->emplace(mapClass, std::move(map));
  if (!inserted) throw EDataError("The dataset already holds a map of this class");
  return *it->second;
}
