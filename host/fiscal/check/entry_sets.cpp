// The shared sets of the LCTOFIS queries.
#include "host/fiscal/check/entry_sets.h"

#include <fmt/format.h>

#include "host/fiscal/check/check_sql.h"

namespace {

// Gives the aliases S (establishment) and L (entry), which the texts around it use.
constexpr const char* kEntriesOfScope =
    "SCOPE_ESTAB S JOIN LCTOFIS L ON L.CODIGOEMPRESA = S.CODIGOEMPRESA "
    "AND L.CODIGOESTAB = S.CODIGOESTAB";

}  // namespace

// COALESCE turns null into '', so the result is never null and NOT of it is the exact opposite.
// The cast lets TRIM take columns that are not text.
std::string CheckBlank(const std::string& column) {
  return fmt::format("(TRIM(COALESCE(CAST({} AS TEXT), '')) = '')", column);
}

// 5102001 needs its own description and one on 5102. A four-digit code is its own prefix, so
// EXISTS finds its own row again.
std::string CfopOkCte(const livro::CheckContext& c) {
  return fmt::format(
      ", CFOP_OK AS (SELECT C.CODIGOCFOP FROM CFOP C WHERE {} AND NOT {} AND EXISTS "
      "(SELECT 1 FROM CFOP D WHERE D.CODIGOCFOP = SUBSTR(C.CODIGOCFOP, 1, 4) AND NOT {}))",
      CheckSqlIsCfopCode(c.Backend, "C.CODIGOCFOP"), CheckBlank("C.DESCRCFOP"),
      CheckBlank("D.DESCRCFOP"));
}

std::string StatesOkCte() {
  return fmt::format(
      ", ESTADO_OK AS (SELECT E.SIGLAESTADO FROM ESTADO E WHERE E.SIGLAESTADO IS NOT NULL "
      "AND E.SIGLAESTADO = UPPER(TRIM(E.SIGLAESTADO)) AND NOT {})",
      CheckBlank("E.NOMEESTADO"));
}

// Walks the index: the first step takes an establishment's earliest date, each next one the
// smallest date above it. Entries on 1, 1 and 2 January give two dates, then a null from MIN over
// no rows, which ends the recursion.
std::string InvalidEntryDatesCtes(const livro::CheckContext& c) {
  if (!c.EntryDateIndex) return {};
  // Each establishment's distinct dates, one index step each, in the order the index keeps.
  return fmt::format(
      ", DATAS (E, S, DT) AS (SELECT S.CODIGOEMPRESA, S.CODIGOESTAB, (SELECT MIN(L.DATALCTOFIS) "
      "FROM LCTOFIS L WHERE L.CODIGOEMPRESA = S.CODIGOEMPRESA AND L.CODIGOESTAB = S.CODIGOESTAB) "
      "FROM SCOPE_ESTAB S UNION ALL SELECT D.E, D.S, (SELECT MIN(L.DATALCTOFIS) FROM LCTOFIS L "
      "WHERE L.CODIGOEMPRESA = D.E AND L.CODIGOESTAB = D.S AND L.DATALCTOFIS > D.DT) "
      "FROM DATAS D WHERE D.DT IS NOT NULL)");
}

// MIN skips nulls, so the walk over DATAS never meets undated entries; the second branch fetches
// them. The branches cannot overlap, so UNION ALL repeats nothing. Without the index each entry is
// tested, and a null date counts as invalid because the date test is false for it.
std::string InvalidEntryDates(const livro::CheckContext& c) {
  const std::string isDate = CheckSqlIsDate(c.Backend, "L.DATALCTOFIS");
  if (!c.EntryDateIndex)
    return fmt::format("SELECT L.* FROM {} WHERE NOT {}", kEntriesOfScope, isDate);
  return fmt::format(
      "SELECT L.* FROM DATAS D JOIN LCTOFIS L ON L.CODIGOEMPRESA = D.E "
      "AND L.CODIGOESTAB = D.S AND L.DATALCTOFIS = D.DT WHERE D.DT IS NOT NULL AND NOT {} "
      "UNION ALL SELECT L.* FROM {} WHERE L.DATALCTOFIS IS NULL",
      CheckSqlIsDate(c.Backend, "D.DT"), kEntriesOfScope);
}

// The order of the columns matters, since the walk in DATAS seeks by establishment and then by
// date. Further columns after the first three do no harm. When LCTOFIS does not exist, both forms
// count 0 rather than fail.
bool HasEntryDateIndex(livro::Database& db) {
  const bool sqlite = db.Backend() == livro::DbBackend::Sqlite;
  // SQLite: the first three columns of each index of LCTOFIS; PostgreSQL: the same from the
  // catalog (attribute numbers of the index's key columns).
  const char* sql =
      sqlite ? "SELECT COUNT(*) FROM pragma_index_list('LCTOFIS') I WHERE "
               "(SELECT GROUP_CONCAT(UPPER(NAME), ',') FROM (SELECT NAME FROM "
               "pragma_index_info(I.NAME) ORDER BY SEQNO LIMIT 3)) = "
               "'CODIGOEMPRESA,CODIGOESTAB,DATALCTOFIS'"
             : "SELECT COUNT(*) FROM pg_index X JOIN pg_class T ON T.oid = X.indrelid "
               "WHERE T.oid = to_regclass('lctofis') AND "
               "(SELECT string_agg(UPPER(A.attname), ',' ORDER BY K.n) FROM "
               "unnest(X.indkey::int2[]) WITH ORDINALITY AS K(att, n) JOIN pg_attribute A "
               "ON A.attrelid = T.oid AND A.attnum = K.att WHERE K.n <= 3) = "
               "'CODIGOEMPRESA,CODIGOESTAB,DATALCTOFIS'";
  std::unique_ptr<TkClientDataSet> rows = ExecutarSQL(sql, {}, true, false, -1, {}, &db, false);
  rows->First();
  return rows->CurrentValue(0).AsInteger() > 0;
}
