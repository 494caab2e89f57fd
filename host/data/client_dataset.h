// TkClientDataSet: an in-memory dataset with the platform's cursor, filter, index and range semantics.
#pragma once

#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "host/base/object.h"
#include "host/base/variant.h"
#include "host/data/field.h"

class TkClientDataSet;

namespace livro {

/// What re-runs a dataset's query with new parameter values (the database layer provides it).
class QuerySource {
 public:
  virtual ~QuerySource();
  /// Replaces the rows of `target` with the result for `values`; fields stay as they are.
  virtual void Reload(TkClientDataSet& target, const std::vector<TVariant>& values) = 0;
};

}  // namespace livro

/// Index options of AddIndex.
enum TIndexOption { ixPrimary = 1, ixUnique = 2, ixDescending = 4, ixCaseInsensitive = 8 };

class TkClientDataSet : public TObject {
 public:
  TkClientDataSet();
  ~TkClientDataSet() override;

  // Structure. Fields are declared before CreateDataSet (or before rows are loaded).
  TField& AddField(const std::string& name, TFieldType type, const std::string& displayLabel = {});
  /// Opens the dataset empty with the declared fields.
  void CreateDataSet();
  int FieldCount() const;
  TField& Fields(int index);
  /// Case-insensitive; nullptr when absent.
  TField* FindField(const std::string& name);
  /// Case-insensitive; raises Exception "Field 'NAME' not found" when absent.
  TField& FieldByName(const std::string& name);

  // Rows.
  /// Appends a row (values in field order; missing trailing values are null). The new row becomes
  /// the current one.
  void AppendRecord(const std::vector<TVariant>& values);
  /// Same as AppendRecord: the active index decides where the row is seen.
  void InsertRecord(const std::vector<TVariant>& values);
  /// Replaces every row at once (the database layer loads results with it); fields, indexes,
  /// filter and range stay; cursor on the first row. Opens a dataset that was not open.
  void LoadRows(std::vector<std::vector<TVariant>> rows);
  void EmptyDataSet();
  /// The change log is not kept; accepted for the platform's calls.
  void SetLogChanges(bool on) { logChanges_ = on; }

  // Cursor: Next on the last row sets Eof and stays on that row; an empty view is at Eof.
  void First();
  void Next();
  bool Eof() const;
  bool IsEmpty() const;
  /// Rows in the current view (after filter and range).
  int RecordCount() const;
  /// Value of field `index` on the current row; null when the view is empty (as the platform's
  /// fields of an empty dataset read). Raises Exception for an index out of range.
  const TVariant& CurrentValue(int fieldIndex) const;

  // Filter: "FIELD op literal [and FIELD op literal ...]" with op one of = <> < <= > >=, literals as
  // ValorParaFiltro writes them: 'text' (quote doubled), 'yyyy-mm-dd' for dates, plain numbers
  // with a '.' decimal point, null (only with = and <>). Literals take the field's type.
  // Setting a bad filter raises Exception when it is applied. A new filter goes to the first row.
  void SetFilter(const std::string& filter);
  const std::string& Filter() const { return filter_; }
  void SetFiltered(bool on);
  bool Filtered() const { return filtered_; }

  // Indexes: "A;B" sorts stably ascending on several fields; a named index may be descending.
  // Changing the active index keeps the current row and cancels the range; AddIndex with the
  // name of an existing index replaces it. Key values take the types of the index fields.
  void SetIndexFieldNames(const std::string& names);
  const std::string& IndexFieldNames() const { return indexFieldNames_; }
  void AddIndex(const std::string& name, const std::string& fields, int options = 0,
                const std::string& descFields = {}, const std::string& caseInsFields = {},
                int groupingLevel = 0);
  void SetIndexName(const std::string& name);
  const std::string& IndexName() const { return indexName_; }
  /// Restricts the view to rows whose first index fields lie between the two keys (inclusive);
  /// combines with the filter; goes to the first row. Raises Exception without an active index.
  void SetRange(const std::vector<TVariant>& startKey, const std::vector<TVariant>& endKey);
  void CancelRange();
  /// Moves to the first row whose index fields equal `key`; false (cursor unchanged) if none.
  bool FindKey(const std::vector<TVariant>& key);
  /// Moves to the first row at or after `key` in index order; past the end, the last row; on an
  /// empty view nothing happens.
  void FindNearest(const std::vector<TVariant>& key);

  // Query source kept for RefreshSQL.
  void SetQuerySource(std::unique_ptr<livro::QuerySource> source);
  livro::QuerySource* QuerySource() const { return source_.get(); }

  // Map cache: one map object per map class, owned by the dataset, created on first request.
  TObject* FindMap(std::type_index mapClass) const;
  TObject& AddMap(std::type_index mapClass, std::unique_ptr<TObject> map);
  bool HasMapCache() const { return maps_ != nullptr; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string filter_;
  bool filtered_ = false;
  std::string indexFieldNames_;
  std::string indexName_;
  bool logChanges_ = true;
  std::unique_ptr<livro::QuerySource> source_;
  std::unique_ptr<std::unordered_map<std::type_index, std::unique_ptr<TObject>>> maps_;
};

/// The in-memory table of the platform (only its FindKey is used beyond the base class).
class TkClientDataSetMem : public TkClientDataSet {
 public:
  ~TkClientDataSetMem() override;
};

/// `component` as a TkClientDataSetMem; raises EInvalidCast when it is not one.
TkClientDataSetMem& CDSM(TObject* component);
