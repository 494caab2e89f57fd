// The establishment list of module tests.
#include "establishment_list.h"

namespace livro_test {

// Declares the fields, creates the dataset and only then appends one record per entry, with its
// values in the order the fields were declared, so a new field needs its value at the same
// position below. The cursor goes back to the first record before ownership passes to the caller.
std::unique_ptr<TkClientDataSet> MakeEstablishmentList(const std::vector<EstablishmentRow>& rows) {
  auto list = std::make_unique<TkClientDataSet>();
  list->AddField("CodigoEmpresa", TFieldType::ftInteger);
  list->AddField("CodigoEstab", TFieldType::ftInteger);
  list->AddField("NomeEstab", TFieldType::ftString);
  list->AddField("TipoInscr", TFieldType::ftInteger);
  list->AddField("InscrFederal", TFieldType::ftString);
  list->AddField("InscrEstad", TFieldType::ftString);
  list->AddField("DataInicioAtiv", TFieldType::ftDate);
  list->AddField("DataEncerAtiv", TFieldType::ftDate);
  list->CreateDataSet();
  // An absent date becomes a null field, not a zero date.
  auto date = [](const std::optional<TDateTime>& d) {
    return d ? TVariant::Date(*d) : TVariant::Null();
  };
  for (const EstablishmentRow& r : rows) {
    list->AppendRecord({r.CodigoEmpresa, r.CodigoEstab, r.NomeEstab, r.TipoInscr, r.InscrFederal,
                        r.InscrEstad, date(r.DataInicioAtiv), date(r.DataEncerAtiv)});
  }
  list->First();
  return list;
}

}  // namespace livro_test
