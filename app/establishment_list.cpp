// Reading ESTAB into the establishment list.
#include "app/establishment_list.h"

#include <regex>
#include <set>
#include <utility>

#include "app/app_error.h"
#include "host/base/strings.h"
#include "host/db/database.h"

namespace {

// Builds the in-memory list of establishments a run works on. With no choice given, one ordered
// query supplies the whole list; otherwise each text is parsed, looked up by running one
// parameterised query again, and its row copied into a list with the same fields. Either list is
// returned standing on its first row.
constexpr const char* kSelectEstab =
    "select CODIGOEMPRESA as CodigoEmpresa, CODIGOESTAB as CodigoEstab, NOMEESTAB as NomeEstab, "
    "TIPOINSCR as TipoInscr, INSCRFEDERAL as InscrFederal, INSCRESTAD as InscrEstad, "
    "DATAINICIOATIV as DataInicioAtiv, DATAENCERATIV as DataEncerAtiv from ESTAB ";

// Spaces around the numbers are accepted, so " 1 : 20 " gives {1, 20}. The limit of nine digits
// keeps std::stoi within the range of int.
std::pair<int, int> ParseChoice(const std::string& text) {
  static const std::regex kForm(R"(^\s*(\d{1,9})\s*:\s*(\d{1,9})\s*$)");
  std::smatch m;
  if (!std::regex_match(text, m, kForm)) {
    throw UsageError(
        "--establishment",
        "'" + text + "' não está na forma EMP:EST (códigos da empresa e do estabelecimento)");
  }
  return {std::stoi(m[1]), std::stoi(m[2])};
}

// Copies by position, so `to` needs the same fields in the same order, as EmptyListLike sets them
// up.
void CopyRow(TkClientDataSet& from, TkClientDataSet& to) {
  std::vector<TVariant> row;
  for (int i = 0; i < from.FieldCount(); ++i) row.push_back(from.Fields(i).Value());
  to.AppendRecord(row);
}

std::unique_ptr<TkClientDataSet> EmptyListLike(TkClientDataSet& source) {
  auto list = std::make_unique<TkClientDataSet>();
  for (int i = 0; i < source.FieldCount(); ++i) {
    list->AddField(source.Fields(i).FieldName(), source.Fields(i).DataType());
  }
  list->CreateDataSet();
  return list;
}

}  // namespace

std::pair<int, int> ParseEstablishmentChoice(const std::string& text) {
  return ParseChoice(text);
}

std::unique_ptr<TkClientDataSet> BuildEstablishmentList(const std::vector<std::string>& chosen) {
  if (chosen.empty()) {
    auto all = ExecutarSQL(std::string(kSelectEstab) + "order by CODIGOEMPRESA, CODIGOESTAB", {});
    all->First();
    return all;
  }
  // Run with codes 0 and 0 just to obtain the field layout for the list; RefreshSQL supplies the
  // real codes below.
  auto one = ExecutarSQL(std::string(kSelectEstab) +
                             "where CODIGOEMPRESA = :CodigoEmpresa and CODIGOESTAB = :CodigoEstab",
                         {0, 0});
  auto list = EmptyListLike(*one);
  std::set<std::pair<int, int>> seen;
  for (const std::string& text : chosen) {
    const auto codes = ParseChoice(text);
    // Duplicates are compared as numbers, so "01:2" after "1:2" is skipped and the first position
    // is kept.
    if (!seen.insert(codes).second) continue;
    RefreshSQL(*one, {codes.first, codes.second});
    if (one->IsEmpty()) {
      throw UsageError("--establishment", "o estabelecimento " + IntToStr(codes.first) + ":" +
                                              IntToStr(codes.second) +
                                              " não está no banco de dados");
    }
    one->First();
    CopyRow(*one, *list);
  }
  list->First();
  return list;
}
