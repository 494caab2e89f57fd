// The page without figures: a diagonal of asterisks crossing a spaced-out caption, for a period
// without movement or a back page left blank.
#include <algorithm>
#include <string>

#include "host/base/strings.h"
#include "report/livro_apuracao_icms_rs_simples.h"
#include "report/sections.h"

namespace {

constexpr int kLinhasDiagonal = 24;
constexpr int kPassoDiagonal = 3;  // spaces added on each line of the diagonal
constexpr int kFolgaLegenda = 15;  // the lower diagonal starts this far beyond the caption
constexpr int kAlinhamentoEsquerda = 0;
constexpr int kAlinhamentoCentro = 2;
constexpr double kTamanhoFonteLegenda = 12;
constexpr double kTamanhoFontePadrao = 8;

const char* const kLegendaSemMovimento = "P E R Í O D O    S E M    M O V I M E N T O";
const char* const kLegendaEmBranco = "            E M     B R A N C O            ";

std::string LinhaDiagonal(int espacos) {
  return std::string(static_cast<std::size_t>(std::max(espacos, 0)), ' ') + "**";
}

}  // namespace

void TkFisORLivroApuracaoICMSRSSimples::ImprimirPaginaEmBranco(bool emBranco) {
  ImprimirPaginaSemFiguras(emBranco, false);
}

void TkFisORLivroApuracaoICMSRSSimples::ImprimirPaginaSemFiguras(bool emBranco, bool umaPagina) {
  TkrwReport& rel = Relatorio();
  TkpqPowerParam& params = rel.GetParams();
  params.SetValues("pTexto", "");
  // The blank back of a sheet carries no block heading.
  FTipoCabecalho = umaPagina ? kSemCabecalho : kCabecalhoMovimento;

  for (int i = 1; i <= kLinhasDiagonal; ++i) {
    params.SetValues("pTexto", LinhaDiagonal(kPassoDiagonal * i));
    // The first line opens the page; on a single page the others go only where they leave room
    // for the caption.
    if (!umaPagina || i == 1 || rel.CodeCanPrintSection({kSecaoTexto, 2})) {
      rel.RepPrintSection(kSecaoTexto);
    }
  }

  TkpqLabel& etiTexto = rel.LabelByName("etiTexto");
  etiTexto.Alignment = kAlinhamentoCentro;
  if (!emBranco) {
    params.SetValues("pTexto", kLegendaSemMovimento);
  } else {
    etiTexto.Font.Style = fsBold;
    etiTexto.Font.Size = kTamanhoFonteLegenda;
    params.SetValues("pTexto", kLegendaEmBranco);
  }
  const int n = Utf8Length(params.GetValues("pTexto")) + kFolgaLegenda;
  if (!umaPagina || rel.CodeCanPrintSection(kSecaoTexto)) rel.RepPrintSection(kSecaoTexto);

  etiTexto.Alignment = kAlinhamentoEsquerda;
  etiTexto.Font.Style = 0;
  etiTexto.Font.Size = kTamanhoFontePadrao;

  for (int i = 1; i <= kLinhasDiagonal; ++i) {
    params.SetValues("pTexto", LinhaDiagonal(kPassoDiagonal * (i + n)));
    if (rel.CodeCanPrintSection(kSecaoTexto)) rel.RepPrintSection(kSecaoTexto);
  }
  if (FModeloImpressao == kModeloGrafico && rel.CodeCanPrintSection(kSecaoFechamento)) {
    rel.RepPrintSection(kSecaoFechamento);
  }
}
