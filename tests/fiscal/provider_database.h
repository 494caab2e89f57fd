// Test fixture of the provider tests: an in-memory database with the schema, a statement counter.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "host/base/data_module.h"
#include "host/db/database.h"
#include "host/fiscal/provider.h"

inline std::string ReadSourceFile(const std::string& relativePath) {
  std::ifstream in(std::string(LIVRO_SOURCE_DIR) + "/" + relativePath, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + relativePath);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

/// Schema loaded into a fresh in-memory database, made the default connection; counts the
/// statements the providers run.
class ProviderDatabaseTest : public ::testing::Test {
 protected:
  ProviderDatabaseTest() : db_(livro::Database::OpenMemory()) {
    db_.ExecScript(ReadSourceFile("host/fiscal/schema.sql"));
    kDMSQLDataSet().SetDatabase(&db_);
    sqlite3_trace_v2(db_.Handle(), SQLITE_TRACE_STMT, &ProviderDatabaseTest::Trace, this);
  }
  ~ProviderDatabaseTest() override {
    sqlite3_trace_v2(db_.Handle(), 0, nullptr, nullptr);
    kDMSQLDataSet().SetDatabase(nullptr);
  }

  void Exec(const std::string& sql) { db_.ExecScript(sql); }

  /// A provider of that registered class, with its parameters set.
  std::unique_ptr<TkDMPowerParam> Provider(
      const std::string& className,
      std::initializer_list<std::pair<const char*, const char*>> params) {
    std::unique_ptr<TkDataModule> module = CriarDMNovo(className, nullptr);
    auto* provider = dynamic_cast<TkDMPowerParam*>(module.get());
    if (provider == nullptr) throw std::runtime_error(className + " is not a TkDMPowerParam");
    module.release();
    std::unique_ptr<TkDMPowerParam> result(provider);
    SetParams(*result, params);
    return result;
  }

  static void SetParams(TkDMPowerParam& provider,
                        std::initializer_list<std::pair<const char*, const char*>> params) {
    for (const auto& [name, value] : params) provider.Param(name).SetValue(value);
  }

  /// Runs the provider and returns the number of queries it ran.
  int RunCountingQueries(TkDMPowerParam& provider) {
    queries_ = 0;
    provider.Executar();
    return queries_;
  }

  livro::Database db_;

 private:
  static int Trace(unsigned type, void* context, void* statement, void*) {
    if (type != SQLITE_TRACE_STMT) return 0;
    const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
    const std::string text = sql != nullptr ? sql : "";
    if (text.rfind("SELECT", 0) == 0 || text.rfind("WITH", 0) == 0)
      ++static_cast<ProviderDatabaseTest*>(context)->queries_;
    return 0;
  }
  int queries_ = 0;
};

/// The rows of the dataset's current view as texts (AsString), in view order.
inline std::vector<std::vector<std::string>> Rows(TkClientDataSet& dataset) {
  std::vector<std::vector<std::string>> rows;
  for (dataset.First(); !dataset.Eof(); dataset.Next()) {
    std::vector<std::string> row;
    for (int i = 0; i < dataset.FieldCount(); ++i) row.push_back(dataset.Fields(i).AsString());
    rows.push_back(std::move(row));
  }
  return rows;
}

/// The dataset component of that name, as the module finds it.
inline TkClientDataSetMem& DataSet(TkDMPowerParam& provider, const std::string& name) {
  return CDSM(provider.FindComponent(name));
}

/// One field's shape: name, type and display label.
struct FieldShape {
  std::string Name;
  TFieldType Type;
  std::string Label;
  bool operator==(const FieldShape&) const = default;
};

inline std::vector<FieldShape> Shape(TkClientDataSet& dataset) {
  std::vector<FieldShape> shape;
  for (int i = 0; i < dataset.FieldCount(); ++i) {
    TField& field = dataset.Fields(i);
    shape.push_back({field.FieldName(), field.DataType(), field.DisplayLabel()});
  }
  return shape;
}

inline std::ostream& operator<<(std::ostream& out, const FieldShape& shape) {
  return out << shape.Name << ":" << static_cast<int>(shape.Type) << ":" << shape.Label;
}
