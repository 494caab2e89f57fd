// The stored numbering of a database (SQLite file or server), read back to check that no sheet is
// numbered twice.
#pragma once

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "host/db/database.h"

struct StoredPeriod {
  std::string scope;  // company:establishment:book type
  std::string dataInicial;
  std::tuple<int, int> first;  // book, sheet
  std::tuple<int, int> last;
};

inline std::vector<StoredPeriod> ReadNumbering(const std::string& target) {
  livro::Database db = livro::Database::Open(target);
  std::unique_ptr<TkClientDataSet> rows = ExecutarSQL(
      "select CODIGOEMPRESA || ':' || CODIGOESTAB || ':' || TIPOLIVRO as SCOPE, DATAINICIAL, "
      "coalesce(NUMLIVROINICIAL, NUMLIVRO) as L1, FOLHAINICIAL, NUMLIVRO, FOLHAFINAL "
      "from CONTROLELIVROPERIODO order by 1, coalesce(NUMLIVROINICIAL, NUMLIVRO), FOLHAINICIAL",
      {}, true, false, -1, {}, &db);
  std::vector<StoredPeriod> periods;
  for (rows->First(); !rows->Eof(); rows->Next()) {
    auto number = [&](int i) { return static_cast<int>(rows->Fields(i).AsInteger()); };
    periods.push_back({rows->Fields(0).AsString(),
                       rows->Fields(1).AsString(),
                       {number(2), number(3)},
                       {number(4), number(5)}});
  }
  return periods;
}

// Sheets that two stored periods of one numbering share ("" when none).
inline std::string SharedSheets(const std::vector<StoredPeriod>& periods) {
  std::string shared;
  for (std::size_t i = 1; i < periods.size(); ++i) {
    const StoredPeriod& a = periods[i - 1];
    const StoredPeriod& b = periods[i];
    if (a.scope == b.scope && b.first <= a.last) {
      shared += a.scope + " " + a.dataInicial + " and " + b.dataInicial + "; ";
    }
  }
  return shared;
}
