// One item of the entries and exits table: its description rows, amounts and the page foot.
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "host/base/format_float.h"
#include "host/base/strings.h"
#include "host/engine/wrap_text.h"
#include "report/livro_apuracao_icms_rs_simples.h"
#include "report/movement/line_params.h"
#include "report/sections.h"

namespace {

// A list text longer than this (every line counted with its CR LF) is re-flowed by the engine.
constexpr int kTamanhoSemQuebra = 35;
constexpr const char* kFormatoValor = "#,##0.00";
// An amount too wide for a text-layout cell, which cannot shrink, goes without its thousands
// separators.
constexpr const char* kFormatoValorCompacto = "0.00";
// A font shrunk for a wide amount keeps this step.
constexpr double kPassoFonte = 0.1;

struct TColunaValor {
  const char* Etiqueta;
  const char* Parametro;
};
constexpr std::array<TColunaValor, 5> kColunasValor = {{
    {"etiValorContabil", "pValorContabil"},
    {"etiBaseCalculo", "pBaseCalculo"},
    {"etiValorImposto", "pValorImposto"},
    {"etiIsentas", "pIsentas"},
    {"etiOutras", "pOutras"},
}};

bool CabeNaEtiqueta(const std::string& texto, const livro::pqFont& fonte, const TkpqLabel& etiqueta,
                    livro::LayoutMode modo) {
  return WrapToWidth({texto}, fonte, etiqueta.Width, modo, false).size() <= 1;
}

/// The amount as a row of the text layout prints it in `coluna`: "#,##0.00", or without the
/// thousands separators when that is wider than the column. An amount that does not fit even so
/// raises Exception: a wrapped amount would read as two numbers.
std::string TextoValor(TkrwReport& rel, const TColunaValor& coluna, double valor) {
  std::string texto = FormatFloat(kFormatoValor, valor);
  livro::pqLayout& layout = rel.Layout();
  if (layout.Mode != livro::LayoutMode::Text) return texto;
  const TkpqLabel* etiqueta = layout.FindLabel(coluna.Etiqueta);
  if (etiqueta == nullptr || CabeNaEtiqueta(texto, etiqueta->Font, *etiqueta, layout.Mode)) {
    return texto;
  }
  std::string compacto = FormatFloat(kFormatoValorCompacto, valor);
  if (!CabeNaEtiqueta(compacto, etiqueta->Font, *etiqueta, layout.Mode)) {
    throw Exception("O valor " + texto + " não cabe na coluna \"" + etiqueta->Name +
                    "\" do layout texto (" + IntToStr(static_cast<int>(etiqueta->Width)) +
                    " caracteres).");
  }
  return compacto;
}

/// Holds every amount of a row on one line in the graphic layout: an amount wider than its
/// column is printed in a font shrunk to fit it (put back when the scope ends).
class TValoresNaColuna {
 public:
  explicit TValoresNaColuna(TkrwReport& rel) {
    livro::pqLayout& layout = rel.Layout();
    // The text layout's columns are character cells: nothing to shrink there.
    if (layout.Mode == livro::LayoutMode::Text) return;
    for (const TColunaValor& coluna : kColunasValor) {
      TkpqLabel* etiqueta = layout.FindLabel(coluna.Etiqueta);
      if (etiqueta == nullptr) continue;
      const std::string texto = rel.GetParams().GetValues(coluna.Parametro);
      if (CabeNaEtiqueta(texto, etiqueta->Font, *etiqueta, layout.Mode)) continue;
      guardadas_.push_back({etiqueta, etiqueta->Font});
      livro::pqFont fonte = etiqueta->Font;
      while (fonte.Size > kPassoFonte && !CabeNaEtiqueta(texto, fonte, *etiqueta, layout.Mode)) {
        fonte.Size -= kPassoFonte;
      }
      etiqueta->Font = fonte;
    }
  }
  ~TValoresNaColuna() {
    for (auto& [etiqueta, fonte] : guardadas_) etiqueta->Font = fonte;
  }
  TValoresNaColuna(const TValoresNaColuna&) = delete;
  TValoresNaColuna& operator=(const TValoresNaColuna&) = delete;

 private:
  std::vector<std::pair<TkpqLabel*, livro::pqFont>> guardadas_;
};

}  // namespace

// Closes the table and asks for a new page before the item starts when the foot space no longer
// fits, so the frame is complete on the page being left. Only the graphic model has this closing
// section.
void TkFisORLivroApuracaoICMSRSSimples::ImprimirLinhaCFOP(const std::string& codigo,
                                                          const std::string& descricao,
                                                          TTotaisCFOP totais) {
  TkrwReport& rel = Relatorio();
  if (!rel.GetCSLIsPageEnd() && FModeloImpressao == kModeloGrafico &&
      !rel.CodeCanPrintSection(kSecaoEspacoRodape)) {
    rel.RepPrintSection(kSecaoFechamentoTabela);
    rel.SetCSLIsPageEnd(true);
  }
  ImprimirLinhasDescricao(codigo, descricao, totais);
}

void TkFisORLivroApuracaoICMSRSSimples::ImprimirLinhasDescricao(const std::string& codigo,
                                                                const std::string& descricao,
                                                                TTotaisCFOP totais) {
  TkrwReport& rel = Relatorio();
  if (!FStrLista) FStrLista = std::make_unique<TStringList>();
  FStrLista->Clear();
  FStrLista->SetText(descricao.empty() ? std::string(" ") : descricao);
  if (Utf8Length(FStrLista->Text()) > kTamanhoSemQuebra) {
    if (FEtqDescrCFOP == nullptr) throw Exception("Etiqueta \"etiDescrCFOP\" não localizada.");
    rel.WrapText(*FStrLista, *FEtqDescrCFOP, true, true);
  }

  const int total = FStrLista->Count();
  for (int i = 0; i < total; ++i) {
    if (!rel.CodeCanPrintSection(kSecaoEspacoRodape) && !rel.GetCSLIsPageEnd() && FControleBorda) {
      // The row that fills the page foot is blank; the parameters of the item's row come back
      // after.
      std::array<std::string, kParametrosLinha.size()> guardados;
      for (std::size_t p = 0; p < kParametrosLinha.size(); ++p)
        guardados[p] = RepParam(kParametrosLinha[p]);
      LimparParametrosLinha();
      rel.RepPrintSection(kSecaoLinha);
      RepEndOfPage(true);
      for (std::size_t p = 0; p < kParametrosLinha.size(); ++p)
        RepParam(kParametrosLinha[p], guardados[p]);
    }
    if (i == 0) RepParam("pCodigoCFOP", codigo);
    RepParam("pDescrCFOP", (*FStrLista)[i]);
    if (i == total - 1) {
      const std::array<double, kColunasValor.size()> montantes = {
          totais.ValorContabil, totais.BaseCalculo, totais.ValorImposto, totais.Isentas,
          totais.Outras};
      for (std::size_t c = 0; c < kColunasValor.size(); ++c)
        RepParam(kColunasValor[c].Parametro, TextoValor(rel, kColunasValor[c], montantes[c]));
      const TValoresNaColuna valores(rel);
      rel.RepPrintSection(kSecaoLinha);
    } else {
      rel.RepPrintSection(kSecaoLinha);
    }
    if (i == 0) LimparParametrosLinha();
  }
  FControleBorda = true;
}
