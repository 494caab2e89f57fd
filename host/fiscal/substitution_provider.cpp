// Substitution provider: four figure lines per state.
#include "host/fiscal/substitution_provider.h"

#include <array>

namespace {

// Line texts, in the order of the sums of the query.
constexpr std::array<const char*, 4> kLines{
    "Base de cálculo do ICMS ST nas entradas",
    "ICMS ST nas entradas",
    "Base de cálculo do ICMS ST nas saídas",
    "ICMS ST retido nas saídas",
};

}  // namespace

// The order of the fields is the order of the cells that Executar pushes, so the two must change
// together. The fields are declared before the data set is created, and the index names two of
// them.
TkFisDPGerarSubTribut::TkFisDPGerarSubTribut() : livro::StateFiguresProvider(kClassName) {
  Dados().AddField("UF", TFieldType::ftString, "UF");
  Dados().AddField("Ordem", TFieldType::ftInteger, "Ordem");
  Dados().AddField("Descr", TFieldType::ftString, "Descrição");
  Dados().AddField("Valor", TFieldType::ftFloat, "Valor");
  Dados().CreateDataSet();
  Dados().SetIndexFieldNames("UF;Ordem");
}

TkFisDPGerarSubTribut::~TkFisDPGerarSubTribut() = default;

void TkFisDPGerarSubTribut::Executar() {
  const livro::ProviderScope scope = ReadPeriod();
  const auto sums = QuerySumsByState(scope, Figures::Substitution);
  std::vector<std::vector<TVariant>> rows;
  for (const auto& state : sums) {
    // Column 0 is the state, so line i reads column i + 1: i = 2 gives Ordem 3 with the third sum.
    // A listed state gets all four lines, even those whose value is zero.
    for (std::size_t i = 0; i < kLines.size(); ++i)
      rows.push_back({state[0], static_cast<int>(i + 1), kLines[i], state[i + 1].AsFloat()});
  }
  Publish(std::move(rows));
}
