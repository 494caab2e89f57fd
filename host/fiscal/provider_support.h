// Helpers of the data providers: reading their text parameters and loading one query into a
// dataset.
#pragma once

#include <string>
#include <vector>

#include "host/base/date_time.h"
#include "host/base/variant.h"
#include "host/data/client_dataset.h"
#include "host/fiscal/provider.h"

namespace livro {

/// The establishment and the dates a provider run works on.
struct ProviderScope {
  int CodigoEmpresa = 0;
  int CodigoEstab = 0;
  TDateTime DataInicial = 0;
  TDateTime DataFinal = 0;
};

}  // namespace livro

/// "empresa 1, estabelecimento 2, período 01/01/2020 a 31/01/2020", for messages.
std::string ScopeText(const livro::ProviderScope& scope);

/// The integer text of parameter `name`; raises Exception naming the provider and the parameter
/// when it is not an integer.
int ReadIntegerParam(TkDMPowerParam& provider, const std::string& className,
                     const std::string& name);
/// The date of parameter `name` (short date format, dd/mm/yyyy); raises Exception when it is
/// not a date.
TDateTime ReadDateParam(TkDMPowerParam& provider, const std::string& className,
                        const std::string& name);
/// A switch parameter: "1" on, "0" off; any other text raises Exception.
bool ReadSwitchParam(TkDMPowerParam& provider, const std::string& className,
                     const std::string& name);
/// "pCodigoEmpresa", "pCodigoEstab" and the two date parameters; raises Exception when the first
/// date is after the second.
livro::ProviderScope ReadScope(TkDMPowerParam& provider, const std::string& className,
                               const std::string& firstDateParam, const std::string& lastDateParam);

/// A date as the bound value of a query (yyyy-mm-dd text, the stored form).
TVariant SqlDate(TDateTime date);

/// Runs one query on the default connection and returns its rows, column i converted to
/// `types[i]` (text numbers and yyyy-mm-dd dates are parsed); extra columns are dropped.
/// Raises Exception when the query has fewer columns than `types` or a value does not convert.
std::vector<std::vector<TVariant>> QueryRows(const std::string& sql,
                                             const std::vector<TVariant>& values,
                                             const std::vector<TFieldType>& types);

/// The field types of `dataset`, in field order.
std::vector<TFieldType> FieldTypes(TkClientDataSet& dataset);

/// Replaces the rows of a provider's dataset: range and filter dropped, `indexFieldNames` set
/// again, cursor on the first row.
void RefillDataSet(TkClientDataSet& dataset, std::vector<std::vector<TVariant>> rows,
                   const std::string& indexFieldNames);
