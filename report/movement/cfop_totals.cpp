// Amounts of the entries and exits table: the accumulators and the line parameters of a row.
#include <cmath>

#include "report/livro_apuracao_icms_rs_simples.h"
#include "report/movement/line_params.h"

void TkFisORLivroApuracaoICMSRSSimples::ZerarTotais(TTotaisCFOP& totais) {
  totais.ValorContabil = 0;
  totais.BaseCalculo = 0;
  totais.ValorImposto = 0;
  totais.Isentas = 0;
  totais.Outras = 0;
}

void TkFisORLivroApuracaoICMSRSSimples::SomarTotais(TTotaisCFOP& destino,
                                                    const TTotaisCFOP& parcela) {
  destino.ValorContabil += parcela.ValorContabil;
  destino.BaseCalculo += parcela.BaseCalculo;
  destino.ValorImposto += parcela.ValorImposto;
  destino.Isentas += parcela.Isentas;
  destino.Outras += parcela.Outras;
}

bool TkFisORLivroApuracaoICMSRSSimples::TemTotal(TTotaisCFOP totais) {
  // A total is printed when any of its amounts shows at two decimals (returns make negative
  // totals, and amounts that cancel still belong to printed items); only all-zero is left out.
  auto shows = [](double amount) { return std::round(amount * 100) != 0; };
  return shows(totais.ValorContabil) || shows(totais.BaseCalculo) || shows(totais.ValorImposto) ||
         shows(totais.Isentas) || shows(totais.Outras);
}

void TkFisORLivroApuracaoICMSRSSimples::LimparParametrosLinha() {
  for (const char* nome : kParametrosLinha) RepParam(nome, "");
}
