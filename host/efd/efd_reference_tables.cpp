// Loading the shipped tables and the fixed table of Brazilian states.
#include "host/efd/efd_reference_tables.h"

#include <array>
#include <fstream>

#include "host/base/exception.h"

namespace {

constexpr const char* kMunicipiosFile = "municipios_rs.tsv";
constexpr const char* kCfopFile = "cfop.tsv";

// The members are views of string literals, so the views returned by the two state lookups below
// stay valid for the whole run.
struct Uf {
  std::string_view Ibge;
  std::string_view Sigla;
  std::string_view Nome;
};

// IBGE codes of the units of the federation, with their names as ESTADO keeps them.
constexpr std::array<Uf, 27> kUfs = {{
    {"11", "RO", "RONDÔNIA"},
    {"12", "AC", "ACRE"},
    {"13", "AM", "AMAZONAS"},
    {"14", "RR", "RORAIMA"},
    {"15", "PA", "PARÁ"},
    {"16", "AP", "AMAPÁ"},
    {"17", "TO", "TOCANTINS"},
    {"21", "MA", "MARANHÃO"},
    {"22", "PI", "PIAUÍ"},
    {"23", "CE", "CEARÁ"},
    {"24", "RN", "RIO GRANDE DO NORTE"},
    {"25", "PB", "PARAÍBA"},
    {"26", "PE", "PERNAMBUCO"},
    {"27", "AL", "ALAGOAS"},
    {"28", "SE", "SERGIPE"},
    {"29", "BA", "BAHIA"},
    {"31", "MG", "MINAS GERAIS"},
    {"32", "ES", "ESPÍRITO SANTO"},
    {"33", "RJ", "RIO DE JANEIRO"},
    {"35", "SP", "SÃO PAULO"},
    {"41", "PR", "PARANÁ"},
    {"42", "SC", "SANTA CATARINA"},
    {"43", "RS", "RIO GRANDE DO SUL"},
    {"50", "MS", "MATO GROSSO DO SUL"},
    {"51", "MT", "MATO GROSSO"},
    {"52", "GO", "GOIÁS"},
    {"53", "DF", "DISTRITO FEDERAL"},
}};

// Reads the whole file or throws, so a malformed line does not leave the caller with half a table.
// The line number in the message counts comments and blank lines too.
std::unordered_map<std::string, std::string> ReadTable(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw Exception("Tabela não encontrada: " + path);
  std::unordered_map<std::string, std::string> table;
  std::string line;
  long number = 0;
  while (std::getline(in, line)) {
    ++number;
    // With Windows line ends a carriage return can remain; it would become part of the text and
    // keep a blank line from being skipped.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const std::size_t tab = line.find('\t');
    // Rejects a missing tab, an empty code and an empty text. Only the first tab separates, so
    // later ones belong to the text.
    if (tab == std::string::npos || tab == 0 || tab + 1 == line.size()) {
      throw Exception("Tabela " + path + ", linha " + std::to_string(number) +
                      ": esperado código, tabulação e texto");
    }
    // A repeated code keeps its first text.
    table.emplace(line.substr(0, tab), line.substr(tab + 1));
  }
  return table;
}

}  // namespace

livro::EfdReferenceTables livro::EfdReferenceTables::Load(const std::string& dir) {
  livro::EfdReferenceTables tables;
  tables.municipios_ = ReadTable(dir + "/" + kMunicipiosFile);
  tables.cfops_ = ReadTable(dir + "/" + kCfopFile);
  return tables;
}

// The pointer refers to an entry held by this object and must not outlive it.
const std::string* livro::EfdReferenceTables::Municipio(std::string_view ibgeCode) const {
  const auto it = municipios_.find(std::string(ibgeCode));
  return it == municipios_.end() ? nullptr : &it->second;
}

const std::string* livro::EfdReferenceTables::Cfop(std::string_view code) const {
  const auto it = cfops_.find(std::string(code));
  return it == cfops_.end() ? nullptr : &it->second;
}

// Compares the whole argument, so the caller cuts the code first: "43" gives "RS", while a full
// municipality code matches nothing.
std::string_view UfFromIbgeCode(std::string_view twoDigits) {
  for (const Uf& uf : kUfs)
    if (uf.Ibge == twoDigits) return uf.Sigla;
  return {};
}

std::string_view NomeEstado(std::string_view uf) {
  // EX has no entry in kUfs, so it is answered before the search.
  if (uf == "EX") return "EXTERIOR";
  for (const Uf& u : kUfs)
    if (u.Sigla == uf) return u.Nome;
  return {};
}
