// What the page lists from the database: its establishments and its accountants.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

/// [{"code": "EMP:EST", "company", "establishment", "name", "federalId", "stateId"}] in code
/// order; raises on a database that cannot be read.
nlohmann::json ListEstablishments(const std::string& database);

/// [{"code", "name", "crc"}] of CONTADOR in code order.
nlohmann::json ListAccountants(const std::string& database);
