// Summary of values: titles, separators, numbered lines, values, the establishment type and the
// page foot.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "host/base/date_time.h"
#include "tests/movement/movement_fixture.h"

namespace movement_test {
namespace {

// Feeds small summary tables to ImprimirResumo and checks the sections, texts and values that come
// out. Titulo and Valor build the rows, and ResumoTest::Imprimir turns them into a dataset,
// attaches it with an establishment type and a period end, and returns the trace. Secoes and
// LinhasValor reduce that trace to section order or to value lines. The name of the value column
// matters as much as its content, since the year in it is matched with the period end.
struct LinhaResumo {
  int Codigo = 0;
  std::string Descricao;
  std::optional<std::string> Seq;  // none: a title row
  double Valor = 0;
};

// Leaves the sequence out, which becomes a null SEQ in the dataset; that null is what marks a row
// as a title.
LinhaResumo Titulo(const std::string& texto) {
  return {0, texto, std::nullopt, 0};
}
LinhaResumo Valor(int codigo, const std::string& seq, const std::string& descricao, double v) {
  return {codigo, descricao, seq, v};
}

/// Prints the summary of `linhas` for a period ending on 31/12/2020.
class ResumoTest : public ::testing::Test {
 protected:
  // Builds new datasets on each call. The summary stays in a member because the report object gets
  // only a plain pointer to it, while the options dataset is handed over to the report object.
  std::vector<Impresso> Imprimir(BancadaMovimento& bancada, const std::vector<LinhaResumo>& linhas,
                                 const std::string& campoValor = "VALOR2020", int tipoEstab = 1) {
    resumo_ = std::make_unique<TkClientDataSet>();
    resumo_->AddField("CLASSIF", TFieldType::ftInteger);
    resumo_->AddField("CODIGO", TFieldType::ftInteger);
    resumo_->AddField("SEQ", TFieldType::ftString);
    resumo_->AddField("DESCRICAO", TFieldType::ftString);
    resumo_->AddField(campoValor, TFieldType::ftFloat);
    resumo_->CreateDataSet();
    int classif = 0;
    for (const LinhaResumo& l : linhas)
      resumo_->AppendRecord(
          {++classif, l.Codigo, l.Seq ? TVariant(*l.Seq) : TVariant::Null(), l.Descricao, l.Valor});
    // Appending leaves the cursor on the last record, so it is moved back for the summary to start
    // at the first.
    resumo_->First();
    LivroTeste& livro = bancada.Livro();
    livro.cdsResumo = resumo_.get();
    livro.curOpcaoICMS = std::make_unique<TkClientDataSet>();
    livro.curOpcaoICMS->AddField("TIPOESTABELECIMENTO", TFieldType::ftInteger);
    livro.curOpcaoICMS->CreateDataSet();
    livro.curOpcaoICMS->AppendRecord({tipoEstab});
    // Sets the year looked for in the name of the value field: "VALOR2020" matches, "VALOR2019"
    // does not.
    livro.FPeriodoFinal = EncodeDate(2020, 12, 31);
    return bancada.Imprimir([](LivroTeste& l) { l.ImprimirResumo(); });
  }
  std::unique_ptr<TkClientDataSet> resumo_;
};

// Drops page headers only, so separators and headings that should not be there still show up in
// the comparison.
std::vector<int> Secoes(const std::vector<Impresso>& trace) {
  std::vector<int> result;
  for (const Impresso& i : trace)
    if (i.Section != 1) result.push_back(i.Section);
  return result;
}

// Section 14 also holds the extra establishment type line, so the result can have more lines than
// there were value rows.
std::vector<Impresso> LinhasValor(const std::vector<Impresso>& trace) {
  std::vector<Impresso> result;
  for (const Impresso& i : trace)
    if (i.Section == 14) result.push_back(i);
  return result;
}

TEST_F(ResumoTest, SeparatorsOnlyBetweenAValueLineAndTheNextTitle) {
  struct Caso {
    std::vector<LinhaResumo> Linhas;
    std::vector<int> Secoes;
  };
  // Section 15 is the separator. It comes where a value is followed by a title and once more at
  // the end, even when the last row is a title, as in the third case. Two titles in a row, as in
  // the second, get none between them.
  const Caso casos[] = {
      {{Titulo("Débitos"), Valor(1, "1", "a", 1), Valor(2, "2", "b", 2), Titulo("Créditos"),
        Valor(3, "3", "c", 3)},
       {13, 14, 14, 15, 13, 14, 15}},
      {{Titulo("Débitos"), Titulo("Créditos"), Valor(3, "3", "c", 3)}, {13, 13, 14, 15}},
      {{Valor(3, "3", "c", 3), Titulo("Débitos")}, {14, 15, 13, 15}}};
  for (const Caso& c : casos) {
    BancadaMovimento bancada(LayoutKind::Graphic, true);
    // Puts in a text that the summary has to clear before its first page header is printed.
    bancada.Livro().RepParam("pTipoMovimento", "S A Í D A S");
    const auto trace = Imprimir(bancada, c.Linhas);
    EXPECT_EQ(Secoes(trace), c.Secoes);
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace[0].Section, 1) << "the summary begins on a new page";
    EXPECT_EQ(trace[0].Param("pTipoMovimento"), "");
  }
}

TEST_F(ResumoTest, TitleTextIsPrintedUnchanged) {
  BancadaMovimento bancada(LayoutKind::Graphic, true);
  // The sign and the outer spaces stay in a title, whereas a value line loses a leading sign.
  const auto trace = Imprimir(bancada, {Titulo(" (-) Débitos "), Valor(1, "1", "a", 1)});
  ASSERT_GE(trace.size(), 2u);
  EXPECT_EQ(trace[1].Section, 13);
  EXPECT_EQ(trace[1].Param("pTipoResumo"), " (-) Débitos ");
}

TEST_F(ResumoTest, NumberPointAndSpacesBeforeTheDescription) {
  struct Caso {
    std::string Seq, Descricao, Texto;
  };
  // Number and point are filled up to five characters: "7." gets three spaces, "123." one and
  // "1234." none, while "12345." simply runs longer. Only a sign in exact form at the very start
  // is removed, so "( -)" and a sign at the end stay.
  const Caso casos[] = {
      {"7", "(-) Saídas", "7.   Saídas"},       {"12", "Débitos", "12.  Débitos"},
      {"123", "(=) Saldo", "123. Saldo"},       {"1234", "Total", "1234.Total"},
      {"12345", "Total", "12345.Total"},        {"1", "( -) palavra", "1.   ( -) palavra"},
      {"2", "palavra (-)", "2.   palavra (-)"}, {"3", "(+)  Créditos \t", "3.   Créditos"}};
  std::vector<LinhaResumo> linhas;
  for (const Caso& c : casos) linhas.push_back(Valor(100, c.Seq, c.Descricao, 1));
  BancadaMovimento bancada(LayoutKind::Graphic, true);
  const auto valores = LinhasValor(Imprimir(bancada, linhas));
  ASSERT_EQ(valores.size(), std::size(casos));
  for (std::size_t i = 0; i < valores.size(); ++i)
    EXPECT_EQ(valores[i].Param("pTexto"), casos[i].Texto) << casos[i].Seq;
}

TEST_F(ResumoTest, RemoverSinalDescricao) {
  // Trimming goes together with the sign: after a leading "(-)", "(+)" or "(=)" the rest loses
  // spaces and line breaks on both sides. A text that starts with a space has no sign in first
  // place and comes back unchanged, spaces included.
  const std::pair<std::string, std::string> casos[] = {{"(-) palavra", "palavra"},
                                                       {"(+)palavra", "palavra"},
                                                       {"(=)   palavra  \r\n", "palavra"},
                                                       {"( -) palavra", "( -) palavra"},
                                                       {"palavra (-)", "palavra (-)"},
                                                       {" (-) palavra ", " (-) palavra "},
                                                       {"(-)", ""},
                                                       {"", ""}};
  BancadaMovimento bancada(LayoutKind::Graphic, true);
  for (const auto& [entrada, saida] : casos)
    EXPECT_EQ(bancada.Livro().RemoverSinalDescricao(entrada), saida) << entrada;
}

TEST_F(ResumoTest, ValueFormsByCodeAndYearOfTheValueField) {
  struct Caso {
    std::string Campo;
    int Codigo;
    double Valor;
    std::string Texto;
  };
  // The year 2020 may stand anywhere in the field name, as "VALOR_2020_ATUAL" shows; a field of
  // another year gives 0,00. Code 1416 is the exception: it prints 12 for 12.4 whatever the year
  // in the name.
  const Caso casos[] = {
      {"VALOR2020", 100, 1234.5, "1.234,50"}, {"VALOR2020", 100, -1234.567, "-1.234,57"},
      {"VALOR2019", 100, 1234.5, "0,00"},     {"VALOR2019", 1416, 12.4, "12"},
      {"VALOR2020", 1416, 12.4, "12"},        {"VALOR_2020_ATUAL", 100, 0.5, "0,50"}};
  for (const Caso& c : casos) {
    BancadaMovimento bancada(LayoutKind::Graphic, true);
    const auto valores =
        LinhasValor(Imprimir(bancada, {Titulo("T"), Valor(c.Codigo, "1", "x", c.Valor)}, c.Campo));
    ASSERT_EQ(valores.size(), 1u) << c.Campo;
    EXPECT_EQ(valores[0].Param("pValor"), c.Texto) << c.Campo << " " << c.Codigo;
  }
}

TEST_F(ResumoTest, Code1401IsFollowedByTheEstablishmentType) {
  // Types outside 1 to 3 have no name, but the line is still printed with its label.
  const std::pair<int, std::string> casos[] = {
      {1, "Único"}, {2, "Centralizado"}, {3, "Centralizador"}, {4, ""}, {0, ""}};
  for (const auto& [tipo, nome] : casos) {
    BancadaMovimento bancada(LayoutKind::Graphic, true);
    const auto valores = LinhasValor(
        Imprimir(bancada, {Valor(1401, "5", "Saldo credor", 10), Valor(1500, "6", "Outro", 2)},
                 "VALOR2020", tipo));
    ASSERT_EQ(valores.size(), 3u) << tipo;
    EXPECT_EQ(valores[0].Param("pTexto"), "5.   Saldo credor");
    EXPECT_EQ(valores[0].Param("pValor"), "10,00");
    // The extra line carries "XX." in place of a number, so the next row keeps its own sequence 6.
    EXPECT_EQ(valores[1].Param("pTexto"), "XX.  Tipo Estabelecimento: " + nome) << tipo;
    EXPECT_EQ(valores[1].Param("pValor"), "");
    EXPECT_EQ(valores[2].Param("pTexto"), "6.   Outro");
  }
}

TEST_F(ResumoTest, EmptySummaryPrintsAndChangesNothing) {
  BancadaMovimento bancada(LayoutKind::Graphic, true);
  // These two are values that a summary with rows would change, so finding them untouched shows
  // that an empty one returns early.
  bancada.Livro().FTipoCabecalho = 1;
  bancada.Livro().RepParam("pTipoMovimento", "S A Í D A S");
  const auto trace = Imprimir(bancada, {});
  // Not even a page header is printed, since no new page is begun.
  EXPECT_TRUE(trace.empty());
  EXPECT_EQ(bancada.Livro().FTipoCabecalho, 1);
  EXPECT_EQ(bancada.Livro().RepParam("pTipoMovimento"), "S A Í D A S");
  EXPECT_FALSE(bancada.Relatorio().GetCSLIsPageEnd());
}

TEST_F(ResumoTest, PageFootClosesWithASeparatorAndOpensUnderTheSummaryHeading) {
  BancadaMovimento bancada(LayoutKind::Graphic);
  // Hidden beforehand, so that the check after the run proves the summary shows it again.
  bancada.Relatorio().ShapeByName("Linha1D11").Visible = false;
  std::vector<LinhaResumo> linhas{Titulo("Débitos")};
  for (int i = 1; i <= 30; ++i) linhas.push_back(Valor(100 + i, std::to_string(i), "linha", i));
  const auto trace = Imprimir(bancada, linhas);
  EXPECT_EQ(bancada.Livro().FTipoCabecalho, 0);
  EXPECT_TRUE(bancada.Relatorio().ShapeByName("Linha1D11").Visible);
  int quebras = 0;
  // Starting at 1 keeps trace[i - 1] valid and passes over the first page header.
  for (std::size_t i = 1; i < trace.size(); ++i) {
    EXPECT_NE(trace[i].Section, 9) << "no block heading during the summary";
    // Each later page must be framed: separator 15 as the last section of the old page, the
    // header, then the summary heading 19.
    if (trace[i].Section == 1 && trace[i].Page > trace[0].Page) {
      ++quebras;
      EXPECT_EQ(trace[i - 1].Section, 15);
      ASSERT_LT(i + 1, trace.size());
      EXPECT_EQ(trace[i + 1].Section, 19);
    }
  }
  EXPECT_GE(quebras, 2);
  // All thirty lines are there, so no row is lost or printed twice at a page end.
  EXPECT_EQ(LinhasValor(trace).size(), 30u);
}

TEST_F(ResumoTest, TextLayoutPageFootHasNoSummaryHeading) {
  BancadaMovimento bancada(LayoutKind::Text);
  std::vector<LinhaResumo> linhas{Titulo("Débitos")};
  for (int i = 1; i <= 30; ++i) linhas.push_back(Valor(100 + i, std::to_string(i), "linha", i));
  const auto trace = Imprimir(bancada, linhas);
  int quebras = 0;
  for (std::size_t i = 1; i < trace.size(); ++i) {
    EXPECT_NE(trace[i].Section, 19);
    // The first header stands at index 0 and is not visited, so each one met here follows a page
    // end.
    if (trace[i].Section == 1) {
      ++quebras;
      EXPECT_EQ(trace[i - 1].Section, 15);
    }
  }
  EXPECT_GE(quebras, 2);
}

}  // namespace
}  // namespace movement_test
