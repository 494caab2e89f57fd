// DIFAL/FCP provider: two groups of lines per state.
#include "host/fiscal/difal_fcp_provider.h"

#include <string>

namespace {

constexpr int kHeading = 1;
constexpr int kValueLine = 2;

}  // namespace

TkFisDPGerarDIFALFCP::TkFisDPGerarDIFALFCP() : livro::StateFiguresProvider(kClassName) {
  Dados().AddField("UF", TFieldType::ftString, "UF");
  Dados().AddField("Ordem", TFieldType::ftInteger, "Ordem");
  Dados().AddField("TIPOREGISTRO", TFieldType::ftInteger, "Tipo de Registro");
  Dados().AddField("DESCR", TFieldType::ftString, "Descrição");
  Dados().AddField("VALOR", TFieldType::ftFloat, "Valor");
  Dados().CreateDataSet();
  // Ordem restarts at 1 for each state, so it orders the lines only within a UF.
  Dados().SetIndexFieldNames("UF;Ordem");
}

TkFisDPGerarDIFALFCP::~TkFisDPGerarDIFALFCP() = default;

void TkFisDPGerarDIFALFCP::Executar() {
  const livro::ProviderScope scope = ReadPeriod();
  const auto sums = QuerySumsByState(scope, Figures::DifalFcp);
  std::vector<std::vector<TVariant>> rows;
  for (const auto& state : sums) {
    // Runs on across both groups: DIFAL takes 1 to 4 and FCP 5 to 8 in each state.
    int ordem = 0;
    auto add = [&](int tipo, const std::string& descr, double valor) {
      // The values stand in the order in which the constructor adds the fields. Rounding comes
      // last, so totals are summed from unrounded figures.
      rows.push_back({state[0], ++ordem, tipo, descr, RoundCents(valor)});
    };
    for (const std::string group : {"DIFAL", "FCP"}) {
      // Column 0 of a sums row is the state; DIFAL has exits in 1 and entries in 2, FCP has them
      // in 3 and 4.
      const std::size_t first = group == "DIFAL" ? 1 : 3;
      const double saidas = state[first].AsFloat();
      const double entradas = state[first + 1].AsFloat();
      add(kHeading, group, saidas + entradas);
      add(kValueLine, group + " nas saídas", saidas);
      add(kValueLine, group + " nas entradas", entradas);
      add(kValueLine, "Total do " + group, saidas + entradas);
    }
  }
  Publish(std::move(rows));
}
