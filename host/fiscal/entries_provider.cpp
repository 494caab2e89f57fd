// Entries provider: the totals from one read of the period's entries (on SQLite; else, or for
// entries only SQL sums right, one grouped query); the descriptions of the codes used from the
// code table, read once.
#include "host/fiscal/entries_provider.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "host/base/exception.h"
#include "host/db/database.h"
#include "host/db/db_activity.h"
#include "host/db/stored_values.h"
#include "host/fiscal/entry_sums.h"
#include "host/fiscal/fiscal_error.h"
#include "host/fiscal/formatting.h"
#include "host/fiscal/provider_support.h"

namespace {

// Switches of the parameter list with their defaults; those marked unsupported must stay "0"
// (the database keeps no IPI, PIS/COFINS, ISS or complementary data, and no listing per entry).
struct SwitchParam {
  const char* Name;
  const char* Default;
  bool Supported;
};
constexpr std::array<SwitchParam, 13> kSwitches{{
    {"pListarICMS", "1", true},
    {"pListarIPI", "0", false},
    {"pListarSubTribut", "0", false},
    {"pListarPISCOFINS", "0", false},
    {"pListarCompl", "0", false},
    {"pTotalEstado", "0", false},
    {"pTotalCFOP", "1", true},
    {"pListarDadosPessoa", "0", false},
    {"pEntrada", "1", true},
    {"pSaida", "1", true},
    {"pEntradaRet", "0", false},
    {"pSaidaRet", "0", false},
    {"pListarISS", "0", false},
}};

// The code table, read once by a provider: the descriptions of the codes a period uses come
// from it.
constexpr const char* kCodeTableSql =
    "SELECT C.CODIGOCFOP, C.DESCRCFOP FROM CFOP C ORDER BY C.CODIGOCFOP";

// The first `characters` characters of UTF-8 `text` (as SQL's SUBSTR counts them).
std::string FirstCharacters(const std::string& text, std::size_t characters) {
  std::size_t end = 0;
  for (std::size_t seen = 0; end < text.size(); ++end) {
    const auto byte = static_cast<unsigned char>(text[end]);
    if ((byte & 0xC0) != 0x80 && seen++ == characters) break;
  }
  return text.substr(0, end);
}

// Positions of the ICMS columns in a totals row.
constexpr std::array<std::size_t, 4> kIcmsColumns{3, 4, 5, 6};
// Position of the origin and of the code in a totals row.
constexpr std::size_t kOrigemColumn = 0;
constexpr std::size_t kCodeColumn = 1;
// Positions of the origins' values among the query's values.
constexpr std::size_t kEntradaValue = 4;
constexpr std::size_t kSaidaValue = 5;

}  // namespace

TkFisDPListarLctoFisFisco::TkFisDPListarLctoFisFisco()
    : cdsTotalCFOP_(AddDataSet("cdsTotalCFOP")), cdsCFOP_(AddDataSet("cdsCFOP")) {
  for (const char* name : {"pCodigoEmpresa", "pCodigoEstab", "pDataInicial", "pDataFinal"})
    Params().Add(name);
  for (const SwitchParam& sw : kSwitches) Params().Add(sw.Name, sw.Default);

  cdsTotalCFOP_.AddField("ORIGEM", TFieldType::ftString, "Origem");
  cdsTotalCFOP_.AddField("CodigoCFOP", TFieldType::ftString, "CFOP");
  cdsTotalCFOP_.AddField("ValorContabil", TFieldType::ftFloat, "Valor Contábil");
  cdsTotalCFOP_.AddField("BaseImposto", TFieldType::ftFloat, "Base de Cálculo");
  cdsTotalCFOP_.AddField("ValorImposto", TFieldType::ftFloat, "Imposto");
  cdsTotalCFOP_.AddField("IsentasImposto", TFieldType::ftFloat, "Isentas ou Não Tributadas");
  cdsTotalCFOP_.AddField("OutrasImposto", TFieldType::ftFloat, "Outras");
  cdsTotalCFOP_.AddField("ContaCtbLivro", TFieldType::ftString, "Conta Contábil");
  cdsTotalCFOP_.CreateDataSet();

  cdsCFOP_.AddField("CODIGOCFOP", TFieldType::ftString, "CFOP");
  cdsCFOP_.AddField("DESCRCFOP", TFieldType::ftString, "Descrição");
  cdsCFOP_.CreateDataSet();
}

TkFisDPListarLctoFisFisco::~TkFisDPListarLctoFisFisco() {
  ForgetEntrySums(this);
}

std::vector<std::vector<TVariant>> TkFisDPListarLctoFisFisco::CodesUsed(
    const std::vector<std::vector<TVariant>>& totals) {
  if (!codeTable_) {
    codeTable_ = QueryRows(kCodeTableSql, {}, FieldTypes(cdsCFOP_));
    for (std::size_t i = 0; i < codeTable_->size(); ++i)
      codeIndex_.emplace((*codeTable_)[i][0].AsString(), i);
  }
  // The table's rows of the codes of the totals (every code the period's entries use) and of
  // their four-digit codes, in the table's order.
  std::vector<std::size_t> found;
  auto add = [&](const std::string& code) {
    const auto row = codeIndex_.find(code);
    if (row != codeIndex_.end()) found.push_back(row->second);
  };
  for (const auto& row : totals) {
    const TVariant& code = row[kCodeColumn];
    if (code.IsNull()) continue;
    add(code.AsString());
    add(FirstCharacters(code.AsString(), kDigitosCFOP));
  }
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  std::vector<std::vector<TVariant>> rows;
  rows.reserve(found.size());
  for (std::size_t i : found) rows.push_back((*codeTable_)[i]);
  return rows;
}

std::vector<std::vector<TVariant>> TkFisDPListarLctoFisFisco::QueryTotals(
    const livro::ProviderScope& scope, const std::vector<TVariant>& values, bool listarICMS) {
  const livro::DbActivity activity("ler os lançamentos (LCTOFIS) da " + ScopeText(scope));
  const livro::EntryPeriod period{scope.CodigoEmpresa, scope.CodigoEstab,
                                  DateToISO(scope.DataInicial), DateToISO(IncDay(scope.DataFinal))};
  std::vector<std::vector<TVariant>> totals;
  const TVariant& entrada = values[kEntradaValue];
  const TVariant& saida = values[kSaidaValue];
  livro::EntryGuard guard;
  if (auto read = TakeEntrySums(kDMSQLDataSet().Database(), this, period,
                                livro::EntrySumsPart::Totals, &guard)) {
    // The guard's query runs only where the read saw a value it may refuse: it names the first.
    if (guard.MustRun(entrada, saida))
      CheckStoredValues("LCTOFIS", "L", kEntryPeriodFilter, values, ScopeText(scope));
    // Both origins were summed: those switched off bind a value no row has.
    for (auto& row : *read) {
      const std::string& origem = row[kOrigemColumn].AsString();
      if (origem == entrada.AsString() || origem == saida.AsString())
        totals.push_back(std::move(row));
    }
  } else {
    // The sums run in SQL, where a text would count as its numeric prefix: the rows are checked.
    CheckStoredValues("LCTOFIS", "L", kEntryPeriodFilter, values, ScopeText(scope));
    totals = QueryRows(EntryTotalsSql(), values, FieldTypes(cdsTotalCFOP_));
  }
  if (!listarICMS) {
    for (auto& row : totals)
      for (std::size_t column : kIcmsColumns) row[column] = TVariant(0.0);
  }
  return totals;
}

void TkFisDPListarLctoFisFisco::Executar() {
  const livro::ProviderScope scope = ReadScope(*this, kClassName, "pDataInicial", "pDataFinal");
  for (const SwitchParam& sw : kSwitches) {
    const bool on = ReadSwitchParam(*this, kClassName, sw.Name);
    if (!sw.Supported && on)
      throw EFiscalError(
          fmt::format("{}: a opção {} = \"1\" não é suportada", kClassName, sw.Name));
  }
  if (!ReadSwitchParam(*this, kClassName, "pTotalCFOP"))
    throw EFiscalError(fmt::format(
        "{}: somente a listagem totalizada por CFOP (pTotalCFOP = \"1\") é suportada", kClassName));
  const bool listarICMS = ReadSwitchParam(*this, kClassName, "pListarICMS");
  // An origin that is switched off binds a value no row has.
  const bool entradas = ReadSwitchParam(*this, kClassName, "pEntrada");
  const bool saidas = ReadSwitchParam(*this, kClassName, "pSaida");
  const TVariant entrada = entradas ? "A" : "";
  const TVariant saida = saidas ? "B" : "";

  const std::vector<TVariant> values{scope.CodigoEmpresa,
                                     scope.CodigoEstab,
                                     SqlDate(scope.DataInicial),
                                     SqlDate(IncDay(scope.DataFinal)),
                                     entrada,
                                     saida};
  // The second pass of a run reads back what the first one's query returned.
  livro::Database& db = kDMSQLDataSet().Database();
  const std::string key = fmt::format("{}|{}|{}|{}|{}|{}|{}|{}", static_cast<const void*>(&db),
                                      scope.CodigoEmpresa, scope.CodigoEstab, scope.DataInicial,
                                      scope.DataFinal, listarICMS, entradas, saidas);
  std::vector<std::vector<TVariant>> totals;
  if (auto recorded = recorded_.Find(key)) {
    totals = std::move(*recorded);
  } else {
    totals = QueryTotals(scope, values, listarICMS);
    recorded_.Add(key, totals);
  }
  auto codes = CodesUsed(totals);

  RefillDataSet(cdsTotalCFOP_, std::move(totals), "ORIGEM;CodigoCFOP;ContaCtbLivro");
  RefillDataSet(cdsCFOP_, std::move(codes), "CODIGOCFOP");
}
