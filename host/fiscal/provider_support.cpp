// Parameter reading and query loading shared by the data providers.
#include "host/fiscal/provider_support.h"

#include <fmt/format.h>

#include <cmath>
#include <memory>

#include "host/base/exception.h"
#include "host/base/numbers.h"
#include "host/base/strings.h"
#include "host/db/database.h"
#include "host/fiscal/fiscal_error.h"

namespace {

[[noreturn]] void RaiseBadParam(const std::string& className, const std::string& name,
                                const std::string& value, const char* expected) {
  throw EFiscalError(fmt::format("{}: o parâmetro {} deve conter {}; recebeu '{}'", className, name,
                                 expected, value));
}

// `column` counts from 0, while the message counts from 1 as a reader of the query would.
[[noreturn]] void RaiseBadValue(const TVariant& value, int column, const char* expected) {
  throw EFiscalError(fmt::format("Valor '{}' da coluna {} da consulta não é {}", value.AsString(),
                                 column + 1, expected));
}

// Fits one query value to the type of the dataset field it will fill. A kind that cannot become
// that type raises instead of being replaced by a default, so a refused value ends the whole load.
TVariant Convert(const TVariant& value, TFieldType type, int column) {
  using Kind = TVariant::Kind;
  // Null passes for every type, before any kind is tested, so an empty column never raises.
  if (value.IsNull()) return value;
  switch (type) {
    case TFieldType::ftString:
      switch (value.GetKind()) {
        case Kind::Integer:
          return TVariant(std::to_string(value.AsInteger()));
        case Kind::Float:
          return TVariant(fmt::format("{}", value.AsFloat()));
        case Kind::Date:
          return TVariant(DateToISO(value.AsDateTime()));
        // Only text gets here, since null has already returned; it needs no conversion.
        default:
          return value;
      }
    case TFieldType::ftInteger: {
      if (value.GetKind() == Kind::Integer) return value;
      if (value.GetKind() == Kind::Float) {
        // A real is taken as an integer only when it has no fraction: 3.0 gives 3, while 3.5
        // raises rather than being cut.
        double v = value.AsFloat();
        if (v != std::floor(v)) RaiseBadValue(value, column, "inteiro");
        return TVariant(static_cast<std::int64_t>(v));
      }
      std::int64_t parsed = 0;
      if (value.GetKind() == Kind::Text && TryStrToInt64(value.AsString(), parsed))
        return TVariant(parsed);
      // Reached by a date and by text that does not parse as an integer.
      RaiseBadValue(value, column, "inteiro");
    }
    case TFieldType::ftFloat: {
      if (value.GetKind() == Kind::Float) return value;
      if (value.GetKind() == Kind::Integer) return TVariant(static_cast<double>(value.AsInteger()));
      double parsed = 0;
      if (value.GetKind() == Kind::Text && TryStrToFloat(value.AsString(), parsed))
        return TVariant(parsed);
      // A date ends here too, although its payload is also a double: it is not read as a number.
      RaiseBadValue(value, column, "numérico");
    }
    case TFieldType::ftDate: {
      if (value.GetKind() == Kind::Date) return value;
      TDateTime parsed = 0;
      if (value.GetKind() == Kind::Text && TryISOToDate(value.AsString(), parsed))
        return TVariant::Date(parsed);
      // Integers and reals are refused, so a bare day number does not pass for a date.
      RaiseBadValue(value, column, "uma data");
    }
    case TFieldType::ftUnknown:
      // A field without a known type keeps the value as the query gave it.
      break;
  }
  return value;
}

}  // namespace

int ReadIntegerParam(TkDMPowerParam& provider, const std::string& className,
                     const std::string& name) {
  const std::string text = Trim(provider.Param(name).Value());
  std::int64_t value = 0;
  // Parsing in 64 bits and then testing the range keeps the cast below from changing the value:
  // 2147483648 parses, but is refused here.
  if (!TryStrToInt64(text, value) || value < INT32_MIN || value > INT32_MAX)
    RaiseBadParam(className, name, text, "um número inteiro");
  return static_cast<int>(value);
}

TDateTime ReadDateParam(TkDMPowerParam& provider, const std::string& className,
                        const std::string& name) {
  const std::string text = Trim(provider.Param(name).Value());
  // A day number far outside the calendar, which no date text yields. StrToDateDef hands the
  // default back as given, so the exact comparison below tells a failed parse from a date.
  constexpr TDateTime kNoDate = -1e9;
  TDateTime date = StrToDateDef(text, kNoDate);
  if (date == kNoDate) RaiseBadParam(className, name, text, "uma data (dd/mm/aaaa)");
  return date;
}

bool ReadSwitchParam(TkDMPowerParam& provider, const std::string& className,
                     const std::string& name) {
  const std::string text = Trim(provider.Param(name).Value());
  // ReadSwitch gives no value for a text that is neither on nor off. RaiseBadParam does not
  // return, so nothing follows it.
  if (const std::optional<bool> on = ReadSwitch(text)) return *on;
  RaiseBadParam(className, name, text, "\"0\" ou \"1\"");
}

livro::ProviderScope ReadScope(TkDMPowerParam& provider, const std::string& className,
                               const std::string& firstDateParam,
                               const std::string& lastDateParam) {
  livro::ProviderScope scope;
  // Read one after the other, so with several bad parameters the message names the first in this
  // order.
  scope.CodigoEmpresa = ReadIntegerParam(provider, className, "pCodigoEmpresa");
  scope.CodigoEstab = ReadIntegerParam(provider, className, "pCodigoEstab");
  scope.DataInicial = ReadDateParam(provider, className, firstDateParam);
  scope.DataFinal = ReadDateParam(provider, className, lastDateParam);
  // Equal dates pass: they make a period of one day.
  if (scope.DataInicial > scope.DataFinal)
    throw EFiscalError(fmt::format("{}: a data inicial ({}) é posterior à data final ({})",
                                   className, DateToStr(scope.DataInicial),
                                   DateToStr(scope.DataFinal)));
  return scope;
}

TVariant SqlDate(TDateTime date) {
  // In yyyy-mm-dd form texts compare in the same order as the dates they stand for, so SQL
  // comparisons such as < and >= work on them.
  return TVariant(DateToISO(date));
}

std::vector<std::vector<TVariant>> QueryRows(const std::string& sql,
                                             const std::vector<TVariant>& values,
                                             const std::vector<TFieldType>& types) {
  std::unique_ptr<TkClientDataSet> result = ExecutarSQL(TSqlExpr(sql), values, true, false);
  const int columns = static_cast<int>(types.size());
  // Tested before the rows are read, so a query with too few columns raises even when it returns
  // no row.
  if (result->FieldCount() < columns)
    throw EFiscalError(fmt::format("A consulta devolveu {} colunas; eram esperadas {}",
                                   result->FieldCount(), columns));
  std::vector<std::vector<TVariant>> rows;
  rows.reserve(static_cast<std::size_t>(result->RecordCount()));
  for (result->First(); !result->Eof(); result->Next()) {
    std::vector<TVariant> row;
    row.reserve(types.size());
    // Columns pair with `types` by position, not by name: the SELECT list must follow the field
    // order of the dataset.
    for (int i = 0; i < columns; ++i)
      row.push_back(Convert(result->CurrentValue(i), types[static_cast<std::size_t>(i)], i));
    rows.push_back(std::move(row));
  }
  // Not reached when Convert raises; the unique_ptr then frees the result.
  DestruirSQL(result);
  return rows;
}

// Gives QueryRows the types it converts to, so the rows already fit the dataset when RefillDataSet
// loads them.
std::vector<TFieldType> FieldTypes(TkClientDataSet& dataset) {
  std::vector<TFieldType> types;
  for (int i = 0; i < dataset.FieldCount(); ++i) types.push_back(dataset.Fields(i).DataType());
  return types;
}

void RefillDataSet(TkClientDataSet& dataset, std::vector<std::vector<TVariant>> rows,
                   const std::string& indexFieldNames) {
  // A range or filter left by a user of the previous rows would hide some of the new ones, so both
  // go before the load.
  dataset.CancelRange();
  dataset.SetFiltered(false);
  dataset.SetFilter({});
  dataset.SetIndexFieldNames(indexFieldNames);
  dataset.LoadRows(std::move(rows));
  dataset.First();
}

std::string ScopeText(const livro::ProviderScope& scope) {
  return "empresa " + std::to_string(scope.CodigoEmpresa) + ", estabelecimento " +
         std::to_string(scope.CodigoEstab) + ", período " + DateToStr(scope.DataInicial) + " a " +
         DateToStr(scope.DataFinal);
}
