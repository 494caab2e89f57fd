// CopyTable: one select on the source, one insert prepared once on the target.
#include "host/db/copy_table.h"

#include "host/db/prepared_query.h"

// Loads all rows of the source table into memory, then builds one insert from the column names of
// that result and runs it for each row. Both statements are borrowed with TakeQuery and handed
// back with KeepQuery, and an empty table returns before the target is touched.
std::size_t CopyTable(livro::Database& from, livro::Database& to, const std::string& table) {
  const std::string name = QuoteIdentifier(table);
  std::unique_ptr<livro::PreparedQuery> select = from.TakeQuery("select * from " + name);
  const std::vector<std::vector<TVariant>> rows = select->Run({}, -1);
  std::string columns;
  std::string markers;
  for (int c = 0; c < select->ColumnCount(); ++c) {
    columns += (c == 0 ? "" : ", ") + QuoteIdentifier(select->ColumnName(c));
    // Two columns give ":V0, :V1", matched to a row's values by order.
    markers += (c == 0 ? ":V" : ", :V") + std::to_string(c);
  }
  from.KeepQuery(std::move(select));
  if (rows.empty()) return 0;
  std::unique_ptr<livro::PreparedQuery> insert =
      to.TakeQuery("insert into " + name + " (" + columns + ") values (" + markers + ")");
  for (const std::vector<TVariant>& row : rows) insert->Run(row, -1);
  to.KeepQuery(std::move(insert));
  return rows.size();
}
