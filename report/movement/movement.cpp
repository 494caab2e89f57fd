// The entries or the exits of one period: one item per CFOP, totals by origin and the grand total.
#include <string>

#include "host/base/exception.h"
#include "host/db/database.h"
#include "host/fiscal/formatting.h"
#include "report/livro_apuracao_icms_rs_simples.h"
#include "report/sections.h"

namespace {

/// The origin digit of a CFOP code: its first character as an integer. Anything else fails as the
/// platform's integer conversion does.
int DigitoOrigem(const std::string& codigo) {
  const std::string primeiro = codigo.substr(0, 1);
  if (primeiro.empty() || primeiro[0] < '0' || primeiro[0] > '9')
    throw Exception("'" + primeiro + "' is not a valid integer value");
  return primeiro[0] - '0';
}

/// Which of the three origin totals a digit belongs to: 0 in the state, 1 other states, 2 abroad,
/// -1 none.
int GrupoOrigem(int digito) {
  // Digits outside these pairs, such as 4 or 9, join no origin total, but their amounts still
  // count in their own item and in the grand total.
  switch (digito) {
    case 1:
    case 5:
      return 0;
    case 2:
    case 6:
      return 1;
    case 3:
    case 7:
      return 2;
    default:
      return -1;
  }
}

// Indexed by the result of GrupoOrigem, so the order of the titles must match its 0, 1 and 2.
constexpr const char* kTitulosOrigem[] = {"Total No Estado", "Total Outro Estado",
                                          "Total Exterior"};

}  // namespace

// Prints one movement as a control break over the filtered rows. For cut codes 1101, 1101, 1102
// and 2101 with book values 100, 50, 30 and 20, it prints items of 150 and 30, the in-state total
// of 180, the item of 20, the other-states total of 20 and a grand total of 200. Rows with equal
// cut codes must be adjacent, or one CFOP would print as several items.
void TkFisORLivroApuracaoICMSRSSimples::ImprimirMovimento(const std::string& origem) {
  if (cdsDetalhe == nullptr || cdsCFOP == nullptr)
    throw Exception("Os dados de entradas e saídas por CFOP não foram preparados.");
  TkrwReport& rel = Relatorio();
  TkClientDataSetMem& detalhe = *cdsDetalhe;

  detalhe.SetFilter("ORIGEM = " + ValorParaFiltro(TVariant(origem), TFieldType::ftString));
  detalhe.SetFiltered(true);

  // The header type and titles are set before the page end is requested, because DoAfterSection
  // reads FTipoCabecalho after the next page header to choose the block heading.
  FTipoCabecalho = kCabecalhoMovimento;
  // Any origin other than "A" is labelled as exits.
  const bool entradas = origem == "A";
  RepParam("pTipoMovimento", entradas ? "E N T R A D A S" : "S A Í D A S");
  RepParam("pTipoOp", entradas ? "Crédito" : "Débito");
  RepParam("pTipoImposto", entradas ? "Creditado" : "Debitado");

  if (!rel.GetCSLIsPageEnd()) rel.SetCSLIsPageEnd(true);

  if (detalhe.IsEmpty()) {
    ImprimirPaginaEmBranco(false);
    return;
  }

  ixDET_CODIGOCFOP = detalhe.FieldByName("CodigoCFOP").Index();
  ixDET_VALORCONTABIL = detalhe.FieldByName("ValorContabil").Index();
  ixDET_BASECALCULO = detalhe.FieldByName("BaseImposto").Index();
  ixDET_VALORIMPOSTO = detalhe.FieldByName("ValorImposto").Index();
  ixDET_ISENTAS = detalhe.FieldByName("IsentasImposto").Index();
  ixDET_OUTRAS = detalhe.FieldByName("OutrasImposto").Index();
  ixDET_CONTACTB = detalhe.FieldByName("ContaCtbLivro").Index();

  TTotaisCFOP registro, totalCFOP, totalGeral;
  TTotaisCFOP totalOrigem[3];
  ZerarTotais(registro);
  ZerarTotais(totalCFOP);
  for (TTotaisCFOP& t : totalOrigem) ZerarTotais(t);
  ZerarTotais(totalGeral);
  // Starts each movement without filler rows; ImprimirLinhasDescricao sets it again after the
  // first item.
  FControleBorda = false;

  detalhe.First();
  while (!detalhe.Eof()) {
    registro.ValorContabil = detalhe.Fields(ixDET_VALORCONTABIL).AsFloat();
    registro.BaseCalculo = detalhe.Fields(ixDET_BASECALCULO).AsFloat();
    registro.ValorImposto = detalhe.Fields(ixDET_VALORIMPOSTO).AsFloat();
    registro.Isentas = detalhe.Fields(ixDET_ISENTAS).AsFloat();
    registro.Outras = detalhe.Fields(ixDET_OUTRAS).AsFloat();

    const std::string codigoRegistro = detalhe.Fields(ixDET_CODIGOCFOP).AsString();
    const int grupo = GrupoOrigem(DigitoOrigem(codigoRegistro));
    if (grupo >= 0) SomarTotais(totalOrigem[grupo], registro);
    SomarTotais(totalCFOP, registro);
    SomarTotais(totalGeral, registro);

    const std::string codigo = CortarCFOP(codigoRegistro);
    const std::string conta = detalhe.Fields(ixDET_CONTACTB).AsString();

    // The cursor moves on before the comparison, so everything needed from the current row has
    // been copied by now. On the last row, fim decides, and the value in proximo does not matter.
    detalhe.Next();
    const std::string proximo = CortarCFOP(detalhe.Fields(ixDET_CODIGOCFOP).AsString());
    const bool fim = detalhe.Eof();

    // The account printed is that of the last row of the group, since conta is overwritten on each
    // row.
    if (fim || proximo != codigo) {
      LimparParametrosLinha();
      std::string descricao;
      // A code missing from cdsCFOP is still printed, with a blank description.
      if (cdsCFOP->FindKey({TVariant(codigo)}))
        descricao = cdsCFOP->Fields(ixCFOP_DESCRCFOP).AsString();
      // Has to come after LimparParametrosLinha, which would blank it; the line printing methods
      // do not set the account themselves.
      RepParam("pContaCtb", conta);
      ImprimirLinhaCFOP(FormatarCFOP(codigo), descricao, totalCFOP);
      ZerarTotais(totalCFOP);
    }

    // Runs after the item above, so an origin total follows the last item of its digit. The origin
    // totals are not zeroed here, because a group is expected to end once in a movement. The blank
    // row is printed even when the total is left out.
    if (fim || proximo.substr(0, 1) != codigo.substr(0, 1)) {
      const int grupoCodigo = GrupoOrigem(DigitoOrigem(codigo));
      if (grupoCodigo >= 0 && TemTotal(totalOrigem[grupoCodigo]))
        ImprimirLinhaCFOP("***", kTitulosOrigem[grupoCodigo], totalOrigem[grupoCodigo]);
      LimparParametrosLinha();
      rel.RepPrintSection(kSecaoLinha);
    }
  }

  if (TemTotal(totalGeral)) ImprimirLinhaCFOP("***", "Total Geral", totalGeral);

  // With a page end already requested, neither the closing section nor the separator is printed.
  if (FModeloImpressao == kModeloGrafico && !rel.GetCSLIsPageEnd())
    rel.RepPrintSection(kSecaoFechamentoTabela);
  else if (FModeloImpressao == kModeloTexto && !rel.GetCSLIsPageEnd())
    rel.RepPrintSection(kSecaoSeparador);
}
