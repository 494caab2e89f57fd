// Amounts of the entries and exits table: the accumulators and the line parameters of a row.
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
  const double soma = totais.ValorContabil + totais.BaseCalculo + totais.ValorImposto +
                      totais.Isentas + totais.Outras;
  return soma > 0;
}

void TkFisORLivroApuracaoICMSRSSimples::LimparParametrosLinha() {
  for (const char* nome : kParametrosLinha) RepParam(nome, "");
}
