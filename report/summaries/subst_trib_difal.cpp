// Tax substitution and DIFAL/FCP of the period, state by state.
#include "host/base/format_float.h"
#include "host/fiscal/formatting.h"
#include "report/livro_apuracao_icms_rs_simples.h"
#include "report/sections.h"

namespace {

// Runs the two state providers for the period and prints, for each state in their merged lists, a
// substitution block followed by a DIFAL/FCP block. Each block narrows its provider's dataset to
// the state, numbers its lines from 1 and sends them through ImprimirLinhaUF, which looks after
// the page foot. The providers must run before their state lists are read.
void ExecutarComPeriodo(TkDMPowerParam& provedor, const TMapPeriodo& periodo) {
  provedor.Param("pDataInicial").SetValue(periodo.DataInicial->AsString());
  provedor.Param("pDataFinal").SetValue(periodo.DataFinal->AsString());
  provedor.Executar();
}

// Number 3 with the description "Base" gives "03 - Base".
std::string TextoLinha(int numero, const std::string& descricao) {
  return FormatFloat("00", numero) + " - " + descricao;
}

}  // namespace

void TkFisORLivroApuracaoICMSRSSimples::ExecutarProvedoresSTDifal() {
  ExecutarComPeriodo(*FDMSubstTrib, *FMapPeriodo);
  ExecutarComPeriodo(*FDMDifalFCP, *FMapPeriodo);
}

void TkFisORLivroApuracaoICMSRSSimples::ImprimirSubstTribDifal() {
  ExecutarProvedoresSTDifal();
  const auto& ufsST = CastAs<TStringList>(FDMSubstTrib->GetPropertyValue("ListaUF"));
  const auto& ufsDifal = CastAs<TStringList>(FDMDifalFCP->GetPropertyValue("ListaUF"));
  const std::unique_ptr<TStringList> ufs = AgruparListasString(ufsST, ufsDifal, "RS");

  TkrwReport& rep = Relatorio();
  for (int i = 0; i < ufs->Count(); ++i) {
    const std::string uf = (*ufs)[i];
    // Each state starts with the page flagged as ended; the separator closes what came before if
    // it still fits.
    if (rep.CodeCanPrintSection(kSecaoSeparador)) rep.RepPrintSection(kSecaoSeparador);
    if (!rep.GetCSLIsPageEnd()) rep.SetCSLIsPageEnd(true);
    ImprimirSubstTribUF(uf);
    ImprimirDifalUF(uf);
  }
}

void TkFisORLivroApuracaoICMSRSSimples::ImprimirSubstTribUF(const std::string& uf) {
  cdsSubstTrib = &CastAs<TkClientDataSet>(FDMSubstTrib->FindComponent("cdsDados"));
  // Start and end are the same state, so the emptiness test and the loop below see its rows alone.
  // A state that came from just one of the two lists leaves the other block empty, and that block
  // returns without a title.
  cdsSubstTrib->SetRange({uf}, {uf});
  if (cdsSubstTrib->IsEmpty()) return;
  FTipoCabecalho = kSemCabecalho;

  // The amount is read by position, as the last column, so a column added after it would be
  // printed instead.
  TField& valor = cdsSubstTrib->Fields(cdsSubstTrib->FieldCount() - 1);
  TField& descr = cdsSubstTrib->FieldByName("Descr");
  ImprimirTituloUF(MontarTituloUF(uf, kBlocoSubstituicao));
  int numero = 1;
  for (cdsSubstTrib->First(); !cdsSubstTrib->Eof(); cdsSubstTrib->Next()) {
    RepParam("pTexto", TextoLinha(numero, descr.AsString()));
    RepParam("pValor", FormatFloat("#,##0.00", valor.AsFloat()));
    ImprimirLinhaUF();
    ++numero;
  }
  if (Relatorio().CodeCanPrintSection(kSecaoSeparador))
    Relatorio().RepPrintSection(kSecaoSeparador);
}

void TkFisORLivroApuracaoICMSRSSimples::ImprimirDifalUF(const std::string& uf) {
  // Decided by the start date in the period row, not by the start clipped to the activity.
  if (!EhPeriodoNovaApuracaoDIFALFCP(FMapPeriodo->DataInicial->AsDateTime())) return;
  auto& dados = CastAs<TkClientDataSet>(FDMDifalFCP->FindComponent("cdsDados"));
  dados.SetRange({uf}, {uf});
  if (dados.IsEmpty()) return;

  TField& valor = dados.Fields(dados.FieldCount() - 1);
  TField& tipoRegistro = dados.FieldByName("TIPOREGISTRO");
  TField& descr = dados.FieldByName("DESCR");
  ImprimirTituloUF(MontarTituloUF(uf, kBlocoDifal));
  int numero = 1;
  for (dados.First(); !dados.Eof(); dados.Next()) {
    // Rows of type 1 are passed over before the counter moves, so the printed numbers have no
    // gaps: types 1, 2, 2 print as 01 and 02.
    if (tipoRegistro.AsInteger() == 1) continue;
    RepParam("pTexto", TextoLinha(numero, descr.AsString()));
    RepParam("pValor", FormatFloat("#,##0.00", valor.AsFloat()));
    ImprimirLinhaUF();
    ++numero;
  }
  if (Relatorio().CodeCanPrintSection(kSecaoSeparador))
    Relatorio().RepPrintSection(kSecaoSeparador);
}

// Prints the line whose pTexto and pValor the caller has just set. If the listed sections no
// longer fit together, this line becomes the last of its page: it is printed, followed by the
// separator, the page end and the closing line. When the page is already flagged as ended, the
// room test is skipped and the line is simply printed.
void TkFisORLivroApuracaoICMSRSSimples::ImprimirLinhaUF() {
  TkrwReport& rep = Relatorio();
  if (!rep.GetCSLIsPageEnd() &&
      !rep.CodeCanPrintSection(std::vector<int>{kSecaoValor, 2, kSecaoSeparador, 1})) {
    rep.RepPrintSection(kSecaoValor);
    rep.RepPrintSection(kSecaoSeparador);
    rep.SetCSLIsPageEnd(true);
    rep.RepPrintSection(kSecaoFechamento);
    return;
  }
  rep.RepPrintSection(kSecaoValor);
}
