// Builds the establishment list a print run walks (the dataset the host hands the report).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/base/date_time.h"
#include "host/data/client_dataset.h"

namespace livro_test {

/// One establishment of the list; absent activity dates are null fields.
struct EstablishmentRow {
  int CodigoEmpresa = 1;
  int CodigoEstab = 1;
  std::string NomeEstab = "Loja Centro";
  int TipoInscr = 1;
  std::string InscrFederal = "12345678000195";
  std::string InscrEstad = "0961234567";
  std::optional<TDateTime> DataInicioAtiv;
  std::optional<TDateTime> DataEncerAtiv;
};

/// A dataset with the fields "CodigoEmpresa", "CodigoEstab", "NomeEstab", "TipoInscr",
/// "InscrFederal", "InscrEstad", "DataInicioAtiv", "DataEncerAtiv" and one row per entry.
std::unique_ptr<TkClientDataSet> MakeEstablishmentList(const std::vector<EstablishmentRow>& rows);

}  // namespace livro_test
