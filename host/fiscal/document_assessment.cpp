// The summary lines are those of the EFD import (codes 1100..1401, the book's numbering 1..15),
// filled from the period's entries instead of the file's E110.
#include "host/fiscal/document_assessment.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <set>

#include "host/base/exception.h"
#include "host/db/database.h"
#include "host/fiscal/summary_lines.h"

namespace livro {

namespace {

// Assesses ICMS month by month from the fiscal entries and stores the result as a summary, an
// amount to collect and a marker row in APURACAODFE. AssessFromEntries gathers the months to
// compute and passes them in ascending order to AssessMonth, which reads the sums, derives the
// balance in cents and replaces the stored rows. Months are linked through the database: the
// credit balance written under code 1304 for one month is read back as the opening credit of a
// later one, so the order matters. The marker separates summaries this code may rewrite from those
// it must leave alone.
constexpr int kTipoImpostoICMS = 1;

constexpr const char* kSqlDueDay =
    "select DIAVENCIMENTO from VENCIMENTOICMS where CODIGOEMPRESA = :Empresa";
constexpr const char* kSqlSetDueDay =
    "insert into VENCIMENTOICMS (CODIGOEMPRESA, DIAVENCIMENTO) values (:Empresa, :Dia) "
    "on conflict (CODIGOEMPRESA) do update set DIAVENCIMENTO = excluded.DIAVENCIMENTO "
    "returning CODIGOEMPRESA";
constexpr const char* kSqlHasSummary =
    "select count(*) from APURACAOICMS where CODIGOEMPRESA = :Empresa and CODIGOESTAB = :Estab "
    "and DATAINICIAL = :Ini";
constexpr const char* kSqlIsOurs =
    "select count(*) from APURACAODFE where CODIGOEMPRESA = :Empresa and CODIGOESTAB = :Estab "
    "and DATAINICIAL = :Ini";
// Strictly later months only: the starting month is already in the caller's set. Each month found
// here may carry a balance that depends on the one being recomputed.
constexpr const char* kSqlLaterOurs =
    "select DATAINICIAL from APURACAODFE where CODIGOEMPRESA = :Empresa and CODIGOESTAB = :Estab "
    "and DATAINICIAL > :Ini order by DATAINICIAL";
// The state filter applies to the ST sum alone; VALORICMS and VALORCONTABIL are summed over
// entries of every state. A month without entries returns no rows.
constexpr const char* kSqlSums =
    "select ORIGEM, round(sum(VALORICMS), 2), round(sum(VALORCONTABIL), 2), "
    "round(sum(case when SIGLAESTADO = :UF then VALORICMSST else 0 end), 2) from LCTOFIS "
    "where CODIGOEMPRESA = :Empresa and CODIGOESTAB = :Estab and DATALCTOFIS >= :Ini and "
    "DATALCTOFIS <= :Fim group by ORIGEM order by ORIGEM";
constexpr const char* kSqlEstabUf =
    "select SIGLAESTADO from ESTAB where CODIGOEMPRESA = :Empresa and CODIGOESTAB = :Estab";
// Takes the latest earlier period holding a 1304 line, not necessarily the adjacent month, and
// whichever process wrote it.
constexpr const char* kSqlPreviousBalance =
    "select VALOR from APURACAOICMS where CODIGOEMPRESA = :Empresa and CODIGOESTAB = :Estab and "
    "CODIGO = 1304 and DATAFINAL < :Ini order by DATAFINAL desc limit 1";
constexpr const char* kSqlDeleteSummary =
    "delete from APURACAOICMS where CODIGOEMPRESA = :Empresa and CODIGOESTAB = :Estab and "
    "DATAINICIAL = :Ini returning CODIGO";
constexpr const char* kSqlDeleteToCollect =
    "delete from ICMSRECOLHER where CODIGOEMPRESA = :Empresa and CODIGOESTAB = :Estab and "
    "DATAINICIAL = :Ini returning ORDEM";
constexpr const char* kSqlHasPeriod =
    "select count(*) from PERIODOAPURADOFIS where CODIGOEMPRESA = :Empresa and CODIGOESTAB = "
    ":Estab and TIPOIMPOSTO = :Tipo and DATAINICIAL = :Ini";
constexpr const char* kSqlInsertPeriod =
    "insert into PERIODOAPURADOFIS (CODIGOEMPRESA, CODIGOESTAB, TIPOIMPOSTO, DATAINICIAL, "
    "DATAFINAL) values (:Empresa, :Estab, :Tipo, :Ini, :Fim) returning CODIGOESTAB";
// The conflict clause lets a month be recomputed any number of times while keeping its single
// marker row.
constexpr const char* kSqlMarkOurs =
    "insert into APURACAODFE (CODIGOEMPRESA, CODIGOESTAB, DATAINICIAL, DATAFINAL) values "
    "(:Empresa, :Estab, :Ini, :Fim) on conflict (CODIGOEMPRESA, CODIGOESTAB, DATAINICIAL) do "
    "nothing returning CODIGOESTAB";
constexpr const char* kSqlInsertLine =
    "insert into APURACAOICMS (CODIGOEMPRESA, CODIGOESTAB, DATAINICIAL, DATAFINAL, CLASSIF, "
    "CODIGO, SEQ, DESCRICAO, VALOR) values (:Empresa, :Estab, :Ini, :Fim, :Classif, :Codigo, "
    ":Seq, :Descricao, :Valor) returning CODIGO";
constexpr const char* kSqlInsertToCollect =
    "insert into ICMSRECOLHER (CODIGOEMPRESA, CODIGOESTAB, DATAINICIAL, DATAFINAL, ORDEM, "
    "DATAVENCIMENTO, VALORPROPRIO, VALORST) values (:Empresa, :Estab, :Ini, :Fim, 1, "
    ":Vencimento, :Proprio, :ST) returning ORDEM";

// Rounds instead of truncating because binary fractions fall short: 0.29 * 100 gives 28.999...,
// which must become 29 cents. Null, as in an empty sum, counts as zero.
std::int64_t Cents(const TVariant& v) {
  return v.IsNull() ? 0 : std::llround(v.AsFloat() * 100.0);
}

double Real(std::int64_t cents) {
  return static_cast<double>(cents) / 100.0;
}

std::int64_t Count(Database& db, const char* sql, const std::vector<TVariant>& values) {
  const auto rows = StoredRows(db, sql, values);
  return rows.empty() ? 0 : rows[0][0].AsInteger();
}

void Write(Database& db, const char* sql, const std::vector<TVariant>& values) {
  ExecutarSQL(sql, values, true, false, 1, {}, &db, true);
}

TDateTime FirstOfMonth(TDateTime d) {
  return EncodeDate(YearOf(d), MonthOf(d), 1);
}

// Steps back one day from the first of the next month, so month lengths and leap years need no
// table. December has its own branch because month 13 does not exist.
TDateTime LastOfMonth(TDateTime d) {
  const int y = YearOf(d), m = MonthOf(d);
  return IncDay(m == 12 ? EncodeDate(y + 1, 1, 1) : EncodeDate(y, m + 1, 1), -1);
}

// Counts from the first day of the month after the period and caps at that month's end. For a
// period ending 31/01/2024, day 12 gives 12/02/2024, while day 31 would run to 02/03/2024 and is
// held at 29/02/2024.
TDateTime DueDate(TDateTime periodEnd, int day) {
  const TDateTime next = IncDay(periodEnd, 1);
  const TDateTime last = LastOfMonth(next);
  return std::min(IncDay(next, day - 1), last);
}

// Maps a summary code to its amount in cents. Codes not listed yield 0, so their lines are still
// written, with a zero value.
std::int64_t ValueOf(const AssessedPeriod& p, std::int64_t faturamento, int codigo) {
  const std::int64_t total = p.Creditos + p.SaldoAnterior;
  switch (codigo) {
    case 1101:
    case 1104:
      return p.Debitos;
    case 1201:
    case 1204:
      return p.Creditos;
    case 1205:
      return p.SaldoAnterior;
    case 1206:
      return total;
    case 1301:
    case 1303:
      return p.ARecolher;
    case 1304:
      return p.SaldoCredor;
    case 1401:
      return faturamento;
    default:
      return 0;
  }
}

AssessedPeriod AssessMonth(Database& db, int empresa, int estab, TDateTime month, int dueDay,
                           const std::string& uf) {
  AssessedPeriod p;
  p.Empresa = empresa;
  p.Estab = estab;
  p.Inicio = FirstOfMonth(month);
  p.Fim = LastOfMonth(month);
  const TVariant ini = TVariant::Date(p.Inicio);
  const TVariant fim = TVariant::Date(p.Fim);
  // A summary without a marker came from elsewhere. Returning before any write keeps it intact,
  // and the amounts in the result stay zero.
  if (Count(db, kSqlHasSummary, {empresa, estab, ini}) > 0 &&
      Count(db, kSqlIsOurs, {empresa, estab, ini}) == 0) {
    p.AssessedElsewhere = true;
    return p;
  }
  std::int64_t faturamento = 0;
  for (const auto& row : StoredRows(db, kSqlSums, {uf, empresa, estab, ini, fim})) {
    // Grouping by ORIGEM gives one row per origin, so plain assignment is enough; "B" rows are the
    // debits.
    if (row[0].AsString() == "B") {
      p.Debitos = Cents(row[1]);
      faturamento = Cents(row[2]);
      p.St = Cents(row[3]);
    } else {
      p.Creditos = Cents(row[1]);
    }
  }
  const auto previous = StoredRows(db, kSqlPreviousBalance, {empresa, estab, ini});
  p.SaldoAnterior = previous.empty() ? 0 : Cents(previous[0][0]);
  // A positive balance is owed and a negative one is carried forward, so at most one of the two
  // fields is nonzero. Debits 1000,00, credits 700,00 and prior credit 400,00 give -100,00:
  // nothing to collect, 100,00 to carry.
  const std::int64_t saldo = p.Debitos - p.Creditos - p.SaldoAnterior;
  p.ARecolher = std::max<std::int64_t>(saldo, 0);
  p.SaldoCredor = std::max<std::int64_t>(-saldo, 0);
  p.Vencimento = DueDate(p.Fim, dueDay);

  // Old rows go before the new ones are inserted. Clearing ICMSRECOLHER here also removes an
  // earlier amount when the month no longer owes anything.
  Write(db, kSqlDeleteSummary, {empresa, estab, ini});
  Write(db, kSqlDeleteToCollect, {empresa, estab, ini});
  if (Count(db, kSqlHasPeriod, {empresa, estab, kTipoImpostoICMS, ini}) == 0)
    Write(db, kSqlInsertPeriod, {empresa, estab, kTipoImpostoICMS, ini, fim});
  // Without this marker the next run would take the summary written below for someone else's and
  // refuse to update it.
  Write(db, kSqlMarkOurs, {empresa, estab, ini, fim});
  for (const SummaryLine& line : kSummaryLines) {
    // Lines without a sequence are headings: both their sequence and value are stored as null, not
    // zero.
    const bool title = line.Seq == nullptr;
    Write(db, kSqlInsertLine,
          {empresa, estab, ini, fim, line.Classif, line.Codigo,
           title ? TVariant::Null() : TVariant(line.Seq), line.Descricao,
           title ? TVariant::Null() : TVariant(Real(ValueOf(p, faturamento, line.Codigo)))});
  }
  // ST alone is enough for a row, even when the month's own ICMS ends in credit.
  if (p.ARecolher > 0 || p.St > 0)
    Write(db, kSqlInsertToCollect,
          {empresa, estab, ini, fim, TVariant::Date(p.Vencimento), Real(p.ARecolher), Real(p.St)});
  return p;
}

std::string MonthText(TDateTime d) {
  return fmt::format("{:02}/{}", MonthOf(d), YearOf(d));
}

// Puts a dot wherever the digits still to come are a multiple of three: 123456 cents becomes
// 1.234,56. The sign is handled apart, so -5 cents prints as -0,05.
std::string Money(std::int64_t cents) {
  std::string whole = std::to_string((cents < 0 ? -cents : cents) / 100);
  std::string grouped;
  for (std::size_t i = 0; i < whole.size(); ++i) {
    if (i > 0 && (whole.size() - i) % 3 == 0) grouped += '.';
    grouped += whole[i];
  }
  return fmt::format("{}{},{:02}", cents < 0 ? "-" : "", grouped,
                     (cents < 0 ? -cents : cents) % 100);
}

}  // namespace

std::string AssessedPeriodLine(const AssessedPeriod& p, const std::string& name) {
  const std::string head =
      fmt::format("{} ({}:{}) {}", name, p.Empresa, p.Estab, MonthText(p.Inicio));
  if (p.AssessedElsewhere)
    return head + ": período já apurado por arquivo da EFD ou à mão; apuração mantida";
  std::string line = fmt::format("{}: apuração pelos documentos: débitos {}, créditos {}", head,
                                 Money(p.Debitos), Money(p.Creditos));
  if (p.SaldoAnterior != 0)
    line += fmt::format(", saldo credor anterior {}", Money(p.SaldoAnterior));
  if (p.ARecolher > 0)
    line += fmt::format(", a recolher {} em {}", Money(p.ARecolher), DateToStr(p.Vencimento));
  else
    line += fmt::format(", saldo credor a transportar {}", Money(p.SaldoCredor));
  return line;
}

int DueDay(Database& db, int empresa) {
  const auto rows = StoredRows(db, kSqlDueDay, {empresa});
  return rows.empty() ? kDefaultDueDay : static_cast<int>(rows[0][0].AsInteger());
}

void SetDueDay(Database& db, int empresa, int day) {
  // Days 29 to 31 are accepted because DueDate shortens them in shorter months.
  if (day < 1 || day > 31)
    throw Exception(fmt::format("dia de vencimento {} inválido: informe de 1 a 31", day));
  Write(db, kSqlSetDueDay, {empresa, day});
}

std::vector<AssessedPeriod> AssessFromEntries(Database& db, int empresa, int estab,
                                              std::vector<TDateTime> months) {
  // The set drops repeated months and keeps them ascending, so each month's 1304 line is written
  // before a later month reads it.
  std::set<TDateTime> starts;
  for (const TDateTime m : months) starts.insert(FirstOfMonth(m));
  if (starts.empty()) return {};
  for (const auto& row :
       StoredRows(db, kSqlLaterOurs, {empresa, estab, TVariant::Date(*starts.begin())})) {
    TDateTime d = 0;
    if (TryISOToDate(row[0].AsString(), d)) starts.insert(FirstOfMonth(d));
  }
  const int dueDay = DueDay(db, empresa);
  const auto ufRows = StoredRows(db, kSqlEstabUf, {empresa, estab});
  // The state falls back to "RS" when the establishment has no row or a null state; it decides
  // which exits count towards ST.
  const std::string uf = ufRows.empty() || ufRows[0][0].IsNull() ? "RS" : ufRows[0][0].AsString();
  std::vector<AssessedPeriod> out;
  for (const TDateTime start : starts)
    out.push_back(AssessMonth(db, empresa, estab, start, dueDay, uf));
  return out;
}

}  // namespace livro
