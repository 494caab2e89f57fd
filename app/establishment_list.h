// The establishment list of a run, read from ESTAB for the chosen establishments.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/data/client_dataset.h"

/// One row per establishment with the fields "CodigoEmpresa", "CodigoEstab", "NomeEstab",
/// "TipoInscr", "InscrFederal", "InscrEstad", "DataInicioAtiv", "DataEncerAtiv". `chosen` holds
/// "EMP:EST" texts (every establishment of the database when empty), kept in the order given;
/// a malformed or unknown one raises UsageError.
std::unique_ptr<TkClientDataSet> BuildEstablishmentList(const std::vector<std::string>& chosen);

/// The company and establishment codes of an "EMP:EST" text; raises UsageError otherwise.
std::pair<int, int> ParseEstablishmentChoice(const std::string& text);
