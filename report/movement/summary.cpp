// The summary of values of an assessment: titled groups of numbered value lines.
#include <algorithm>
#include <string>

#include "host/base/exception.h"
#include "host/base/format_float.h"
#include "host/base/strings.h"
#include "report/livro_apuracao_icms_rs_simples.h"
#include "report/sections.h"

namespace {

// Prints the rows of cdsResumo, which ImprimirPeriodo has opened and sorted, as titled groups of
// value lines. A row with a null "Seq" gives the title of a group; a row with a number gives one
// line, its amount read from the last column of the dataset. Texts and amounts reach the layout
// through report parameters, so they are set just before the section that shows them is printed.
constexpr int kCodigoQuantidade = 1416;
constexpr int kCodigoTipoEstabelecimento = 1401;
// The description of a value line begins after "Seq", the point and the spaces up to this width.
constexpr int kLarguraSeq = 4;

std::string NomeTipoEstabelecimento(int tipo) {
  switch (tipo) {
    case 1:
      return "Único";
    case 2:
      return "Centralizado";
    case 3:
      return "Centralizador";
    default:
      return "";
  }
}

}  // namespace

void TkFisORLivroApuracaoICMSRSSimples::ImprimirResumo() {
  if (cdsResumo == nullptr) throw Exception("Os dados do resumo da apuração não foram preparados.");
  TkClientDataSet& resumo = *cdsResumo;
  if (resumo.IsEmpty()) return;
  TkrwReport& rel = Relatorio();

  FTipoCabecalho = kSemCabecalho;
  const int ixCodigo = resumo.FieldByName("Codigo").Index();
  const int ixDescricao = resumo.FieldByName("Descricao").Index();
  const int ixSeq = resumo.FieldByName("Seq").Index();
  const int ixValor = resumo.FieldCount() - 1;
  // The last column counts as holding the amounts when its field name contains the year of
  // FPeriodoFinal. For a period that ends in 2023 the name must contain "2023"; if it does not,
  // the lines below print "0,00", except the quantity line, which prints its value either way.
  const bool valorDoAno =
      resumo.Fields(ixValor).FieldName().find(IntToStr(YearOf(FPeriodoFinal))) != std::string::npos;

  RepParam("pTipoMovimento", "");
  if (!curOpcaoICMS) throw Exception("O regime de apuração do estabelecimento não foi aberto.");
  const std::string nomeTipo =
      NomeTipoEstabelecimento(curOpcaoICMS->FieldByName("TIPOESTABELECIMENTO").AsInteger());

  if (!rel.GetCSLIsPageEnd()) rel.SetCSLIsPageEnd(true);

  bool primeiraLinha = true;
  // The first row skips the test because the page was flagged as ended just above. For later rows,
  // when the foot room is lacking, the block is closed and the page ended; FTipoCabecalho is
  // kSemCabecalho here, so the graphic layout prints its summary heading by hand.
  auto VerificarFimPaginaResumo = [&]() {
    if (primeiraLinha) return;
    if (!rel.GetCSLIsPageEnd() && !rel.CodeCanPrintSection(kSecaoEspacoRodape)) {
      rel.RepPrintSection(kSecaoSeparador);
      rel.SetCSLIsPageEnd(true);
      if (FModeloImpressao == kModeloGrafico) {
        rel.ShapeByName("Linha1D11").Visible = true;
        rel.RepPrintSection(kSecaoCabecalhoResumo);
      }
    }
  };

  resumo.First();
  // Keeps the separator away from the first title and from between two titles in a row: it is
  // printed before a title only if a value line came since the last one.
  bool valorImpresso = false;
  while (!resumo.Eof()) {
    VerificarFimPaginaResumo();
    primeiraLinha = false;
    TField& seq = resumo.Fields(ixSeq);
    if (seq.IsNull()) {
      if (valorImpresso) rel.RepPrintSection(kSecaoSeparador);
      RepParam("pTipoResumo", resumo.Fields(ixDescricao).AsString());
      rel.RepPrintSection(kSecaoTitulo);
      valorImpresso = false;
    } else {
      const std::string seqTexto = seq.AsString();
      // "1" gets 3 spaces and "12" gets 2, so the descriptions line up. A "Seq" of five characters
      // gives -1, which must be raised to 0, because a negative count cast to size_t would ask for
      // a huge string.
      const int espacos = kLarguraSeq - Utf8Length(seqTexto);
      RepParam("pTexto", seqTexto + "." +
                             std::string(static_cast<std::size_t>(std::max(espacos, 0)), ' ') +
                             RemoverSinalDescricao(resumo.Fields(ixDescricao).AsString()));
      const int codigo = resumo.Fields(ixCodigo).AsInteger();
      const double valor = resumo.Fields(ixValor).AsFloat();
      if (codigo == kCodigoQuantidade)
        RepParam("pValor", FormatFloat("#0", valor));
      else if (valorDoAno)
        RepParam("pValor", FormatFloat("#,##0.00", valor));
      else
        RepParam("pValor", "0,00");
      rel.RepPrintSection(kSecaoValor);
      // The establishment type has no row of its own in the dataset: its line follows the row of
      // this code and reuses pTexto and pValor, the latter blank.
      if (codigo == kCodigoTipoEstabelecimento) {
        RepParam("pTexto", "XX.  Tipo Estabelecimento: " + nomeTipo);
        RepParam("pValor", "");
        rel.RepPrintSection(kSecaoValor);
      }
      valorImpresso = true;
    }
    resumo.Next();
  }

  if (rel.CodeCanPrintSection(kSecaoSeparador)) rel.RepPrintSection(kSecaoSeparador);
}

std::string TkFisORLivroApuracaoICMSRSSimples::RemoverSinalDescricao(const std::string& s) {
  // Text shorter than three characters yields a shorter piece that matches no sign and is returned
  // whole. "(=) Saldo" becomes "Saldo".
  const std::string sinal = s.substr(0, 3);
  if (sinal == "(=)" || sinal == "(-)" || sinal == "(+)") return Trim(s.substr(3));
  return s;
}
