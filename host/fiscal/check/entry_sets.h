// Sets of codes and of entries that the queries over LCTOFIS share: CFOP's usable codes, the
// states with a name, the entries whose date is not a date.
#pragma once

#include <string>

#include "host/db/database.h"
#include "host/fiscal/check/check_scope.h"

/// True for null or blank text.
std::string CheckBlank(const std::string& column);

/// ", CFOP_OK AS (...)": the codes of CFOP (CODIGOCFOP) an entry may use without a finding: of 4
/// or 7 digits, with a description, whose four-digit code has a description too.
std::string CfopOkCte(const livro::CheckContext& c);

/// ", ESTADO_OK AS (...)": the states of ESTADO (SIGLAESTADO) written in capitals without
/// spaces, with a name.
std::string StatesOkCte();

/// The expressions InvalidEntryDates reads (each starting with ", "; none may be empty).
std::string InvalidEntryDatesCtes(const livro::CheckContext& c);
/// The LCTOFIS rows of the scope's establishments whose date is not a valid date. With an index
/// on the date, only its distinct dates are tested.
std::string InvalidEntryDates(const livro::CheckContext& c);

/// Whether LCTOFIS has an index that starts with its establishment and date (c.EntryDateIndex).
bool HasEntryDateIndex(livro::Database& db);
