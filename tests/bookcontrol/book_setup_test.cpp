// Two passes for terms, the table of book closings, the numbering messages and the store of the
// numbering at the end of the run.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "book_rig.h"
#include "host/fiscal/formatting.h"

namespace bookcontrol_test {
namespace {

// Runs a rig's book and checks the state around the printing: how many passes are made, the
// dataset of book closings, and the numbering messages with the rows stored behind them. The
// printing of terms ties the three together: it asks for a second pass, lets the closings dataset
// be created, and puts off the storing of the numbering to the second pass. The parameterised
// tests take one row of a case table at a time, and PrintTo makes gtest show a failing row by its
// name.
struct PassesCase {
  const char* Name;
  friend void PrintTo(const PassesCase& c, std::ostream* os) { *os << c.Name; }
  const char* Termos;
  const char* Label;
  int Passes;
};

class BeforeReportTest : public ::testing::TestWithParam<PassesCase> {};

TEST_P(BeforeReportTest, AsksForTwoPassesOnlyWhenTermsArePrinted) {
  const PassesCase& c = GetParam();
  BookRig rig;
  // The label starts with a text that no case expects, so a run that leaves it untouched fails
  // even where the expected text is empty.
  rig.Report().LabelByName("etiDuasPassagens").Text = "x";
  rig.Report().GetParams().SetValues("pImprimirTermos", c.Termos);
  std::vector<bool> desenho;
  // The script runs once in each pass, so the vector's length is the number of passes; its last
  // entry must be true because the last pass is the one that draws.
  rig.Livro().Roteiro = [&desenho](TLivroTeste& l) { desenho.push_back(l.IsDrawNormal()); };
  rig.Report().Execute([&rig] { rig.Livro().ImprimirInterno(); });
  EXPECT_EQ(rig.Report().LabelByName("etiDuasPassagens").Text, c.Label);
  EXPECT_EQ(static_cast<int>(desenho.size()), c.Passes);
  EXPECT_TRUE(desenho.back());
}

// The value is read as a number here: "01" counts as on and gives two passes, while "sim" and the
// empty text give one. The parameter form is stricter and treats "01" as off.
INSTANTIATE_TEST_SUITE_P(Values, BeforeReportTest,
                         ::testing::Values(PassesCase{"One", "1", "@PageCount", 2},
                                           PassesCase{"Zero", "0", "", 1},
                                           PassesCase{"Empty", "", "", 1},
                                           PassesCase{"LeadingZero", "01", "@PageCount", 2},
                                           PassesCase{"Text", "sim", "", 1}),
                         CaseName());

TEST(ConfigLivro, NotCreatedWithoutTerms) {
  BookRig rig;
  rig.Livro().CriarConfigLivro();
  EXPECT_EQ(rig.Livro().cdsConfigLivro, nullptr);
}

TEST(ConfigLivro, FiveFieldsInKeyOrderAndKeptOnceCreated) {
  BookRig rig;
  TLivroTeste& l = rig.Livro();
  l.FImprimirTermos = true;
  l.CriarConfigLivro();
  ASSERT_NE(l.cdsConfigLivro, nullptr);
  TkClientDataSet& cds = *l.cdsConfigLivro;
  // The first four fields form the index below, in the same order; QtdeFolhas is the value looked
  // up by that key. The loop compares by position, so moving a field breaks the test even if its
  // name and type stay right.
  const std::vector<std::pair<std::string, TFieldType>> campos = {
      {"CodigoEmpresa", TFieldType::ftInteger},
      {"CodigoEstab", TFieldType::ftInteger},
      {"DataPeriodo", TFieldType::ftDate},
      {"NumLivro", TFieldType::ftInteger},
      {"QtdeFolhas", TFieldType::ftInteger}};
  ASSERT_EQ(cds.FieldCount(), 5);
  for (int i = 0; i < 5; ++i) {
    const auto& campo = campos[static_cast<std::size_t>(i)];
    EXPECT_EQ(cds.Fields(i).FieldName(), campo.first);
    EXPECT_EQ(cds.Fields(i).DataType(), campo.second);
  }
  EXPECT_EQ(cds.IndexFieldNames(), "CodigoEmpresa;CodigoEstab;DataPeriodo;NumLivro");
  EXPECT_TRUE(cds.IsEmpty());
  // The later date goes in first, so the lookup at the end works only if the index, not the order
  // of insertion, decides the order of the rows.
  cds.InsertRecord({1, 1, TVariant::Date(EncodeDate(2023, 3, 31)), 2, 10});
  cds.InsertRecord({1, 1, TVariant::Date(EncodeDate(2023, 1, 31)), 1, 20});
  // Comparing the address shows that the second call keeps the same object; the row count then
  // shows that it was not emptied either.
  TkClientDataSet* antes = l.cdsConfigLivro.get();
  l.CriarConfigLivro();
  EXPECT_EQ(l.cdsConfigLivro.get(), antes);
  EXPECT_EQ(cds.RecordCount(), 2);
  // The opening of a book finds the first closing at or after its period.
  cds.FindNearest({1, 1, TVariant::Date(EncodeDate(2023, 2, 28)), 2});
  // No row has the key of 28 February, book 2. January sorts before it and March after it, so the
  // search stops on March with 10 sheets, not on January with 20.
  EXPECT_EQ(cds.FieldByName("QtdeFolhas").AsInteger(), 10);
}

struct MessagesCase {
  const char* Name;
  friend void PrintTo(const MessagesCase& c, std::ostream* os) { *os << c.Name; }
  bool Implantada;
  bool Atualizar;
  bool Termos;
  std::vector<std::string> Sufixos;
  std::vector<long long> Gravados;  // numbering rows stored after each pass
};

class NumberingMessagesTest : public ::testing::TestWithParam<MessagesCase> {};

// Both texts start with " : " because the establishment's own text is put in front of them when
// the expected messages are built.
const char* const kSemNumeracao =
    " : Não foi encontrada a implantação da numeração das páginas para este livro.";
const char* const kNumeracaoAdicionada =
    " : Adicionada implantação da numeração das páginas para este livro (valores padrão).";

TEST_P(NumberingMessagesTest, ReportsEachEstablishmentOnceAndStoresAtTheEnd) {
  const MessagesCase& c = GetParam();
  BookRig rig;
  if (c.Implantada) rig.Db().AddControleLivro(1, 1);
  TLivroTeste& l = rig.Livro();
  l.FImprimirTermos = c.Termos;
  l.FAtualizarControleLivro = c.Atualizar;
  rig.Periodos = {{Mes(2023, 1)}};
  std::vector<long long> gravados;
  // The count is taken inside the callback, after the periods of the pass, so it shows what is
  // already stored when that pass ends.
  rig.Executar([&](TLivroTeste& livro) {
    rig.RodarPeriodos(livro);
    gravados.push_back(rig.Db().CountOf("select count(*) from CONTROLELIVROPERIODO"));
  });
  TkClientDataSet& lista = *rig.Report().EstablishmentList();
  lista.First();
  // The prefix depends on the row the list stands on, and the run may have moved it, hence the
  // First() before this call.
  const std::string prefixo = CriarTextoItemEmpresa(lista, true);
  std::vector<std::string> textos;
  for (const auto& m : rig.Report().Mensagens()) {
    EXPECT_EQ(m.Kind, tmAviso);
    textos.push_back(m.Text);
  }
  std::vector<std::string> esperado;
  for (const auto& s : c.Sufixos) esperado.push_back(prefixo + s);
  EXPECT_EQ(textos, esperado);
  // This also checks the number of passes, and it must stop the test on a difference because the
  // loop indexes both vectors together.
  ASSERT_EQ(gravados.size(), c.Gravados.size());
  for (std::size_t i = 0; i < gravados.size(); ++i) {
    // Only "some rows" against "no rows" is compared, so a 1 in the table is not an exact row
    // count.
    EXPECT_EQ(gravados[i] > 0, c.Gravados[i] > 0) << "pass " << i + 1;
  }
}

// NotSetUpTwoPasses expects two messages in all, not two for each pass, and {0, 1}: nothing stored
// after the first pass, rows present after the second. SetUpNotUpdated stores nothing in either.
INSTANTIATE_TEST_SUITE_P(
    Cases, NumberingMessagesTest,
    ::testing::Values(
        MessagesCase{"NotSetUp", false, false, false, {kSemNumeracao}, {0}},
        MessagesCase{
            "NotSetUpAndUpdated", false, true, false, {kSemNumeracao, kNumeracaoAdicionada}, {1}},
        MessagesCase{
            "NotSetUpTwoPasses", false, true, true, {kSemNumeracao, kNumeracaoAdicionada}, {0, 1}},
        MessagesCase{"SetUpOnePass", true, true, false, {}, {1}},
        MessagesCase{"SetUpTwoPasses", true, true, true, {}, {0, 1}},
        MessagesCase{"SetUpNotUpdated", true, false, true, {}, {0, 0}}),
    CaseName());

// Only establishment 1 has a numbering and only it has a period. The single message must therefore
// come from establishment 2, whose period list is empty, and Next() moves the list there to build
// the expected text.
TEST(NumberingMessages, EstablishmentWithoutPeriodsIsReportedToo) {
  BookRig rig({}, {Estab(1, 1), Estab(1, 2)});
  rig.Db().AddControleLivro(1, 1);
  rig.Periodos = {{Mes(2023, 1)}, {}};
  rig.RodarLivro();
  ASSERT_EQ(rig.Report().Mensagens().size(), 1u);
  TkClientDataSet& lista = *rig.Report().EstablishmentList();
  lista.First();
  lista.Next();
  EXPECT_EQ(rig.Report().Mensagens()[0].Text, CriarTextoItemEmpresa(lista, true) + kSemNumeracao);
}

}  // namespace
}  // namespace bookcontrol_test
