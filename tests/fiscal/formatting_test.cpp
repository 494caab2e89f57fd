// Fiscal formatting functions, as tables of cases.
#include "host/fiscal/formatting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/base/exception.h"
#include "host/data/client_dataset.h"

namespace {

using Kind = TkTipoInscrFederal;

// One call of FormatarInscrFederal and what must come back from it: the text returned and the kind
// left in the argument.
struct InscrFederalCase {
  // The kind handed to the call. It need not match the number, since the digits decide when their
  // count belongs to another kind.
  Kind KindIn;
  const char* Number;
  // False asks for the bare digits, so a masked number loses its points, slash and dash.
  bool WithMask;
  const char* Expected;
  // The kind after the call. It differs from KindIn just in the rows where the length tells
  // another kind: 11 digits given as tifCNPJ come back as tifCPF.
  Kind KindOut;
};

// Punctuation and spaces do not count towards the length: " 12 345 678 0001 95 " has 14 digits and
// is masked like the bare number. Thirteen digits fit no kind, so text and kind both stay as
// given.
const InscrFederalCase kInscrFederalCases[] = {
    {Kind::tifCNPJ, "12345678000195", true, "12.345.678/0001-95", Kind::tifCNPJ},
    {Kind::tifCNPJ, "12.345.678/0001-95", true, "12.345.678/0001-95", Kind::tifCNPJ},
    {Kind::tifCNPJ, " 12 345 678 0001 95 ", true, "12.345.678/0001-95", Kind::tifCNPJ},
    {Kind::tifCNPJ, "12.345.678/0001-95", false, "12345678000195", Kind::tifCNPJ},
    {Kind::tifCPF, "12345678909", true, "123.456.789-09", Kind::tifCPF},
    {Kind::tifCPF, "123.456.789-09", false, "12345678909", Kind::tifCPF},
    {Kind::tifCEI, "123456789012", true, "12.345.67890/12", Kind::tifCEI},
    // The number's length tells a kind other than the one given: the kind follows the number.
    {Kind::tifCNPJ, "12345678909", true, "123.456.789-09", Kind::tifCPF},
    {Kind::tifCPF, "12345678000195", true, "12.345.678/0001-95", Kind::tifCNPJ},
    {Kind::tifCNPJ, "123456789012", true, "12.345.67890/12", Kind::tifCEI},
    // Other lengths come back as they were given.
    {Kind::tifCNPJ, "1234567800019", true, "1234567800019", Kind::tifCNPJ},
    {Kind::tifCPF, "12-345", true, "12-345", Kind::tifCPF},
    {Kind::tifCNPJ, "", true, "", Kind::tifCNPJ},
};

TEST(FormatarInscrFederal, FormatsByKindAndLength) {
  for (const InscrFederalCase& c : kInscrFederalCases) {
    // A copy, because the function writes the kind it found into its argument and the table is
    // const.
    Kind kind = c.KindIn;
    EXPECT_EQ(FormatarInscrFederal(kind, c.Number, 1, c.WithMask), c.Expected) << c.Number;
    EXPECT_EQ(kind, c.KindOut) << c.Number;
  }
}

TEST(LegendaInscrFederal, CaptionsEachKind) {
  EXPECT_EQ(LegendaInscrFederal(TkTipoInscrFederal::tifCNPJ), "CNPJ:");
  EXPECT_EQ(LegendaInscrFederal(TkTipoInscrFederal::tifCPF), "CPF:");
  EXPECT_EQ(LegendaInscrFederal(TkTipoInscrFederal::tifCEI), "CEI:");
}

// The digits are taken out first and then split three and seven: "096.001234-5" becomes 0960012345
// and then "096/0012345". A formatted number therefore passes through unchanged, and text without
// ten digits, such as "ISENTO", comes back as given.
TEST(FormatarInscricaoEstadual, FormatsTheTenDigitsOfRS) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"0960012345", "096/0012345"},
      {"096/0012345", "096/0012345"},
      {"096.001234-5", "096/0012345"},
      {"12345", "12345"},
      {"ISENTO", "ISENTO"},
      {"", ""},
  };
  for (const auto& [number, expected] : cases) {
    EXPECT_EQ(FormatarInscricaoEstadual(number), expected) << number;
  }
}

// The point goes in just for a code of exactly four digits. Three or seven digits, a letter in the
// code or an existing point leave the text as it was.
TEST(FormatarCFOP, PutsAPointAfterTheFirstDigit) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"1102", "1.102"}, {"5405", "5.405"},      {"6949", "6.949"}, {"1.102", "1.102"},
      {"110", "110"},    {"1102001", "1102001"}, {"", ""},          {"A102", "A102"},
  };
  for (const auto& [code, expected] : cases) {
    EXPECT_EQ(FormatarCFOP(code), expected) << code;
  }
}

// Builds the table with the rows in the order given and sets no index, so each test chooses
// whether the adjustment meets them sorted. The caller owns the table.
std::unique_ptr<TkClientDataSetMem> CfopTable(
    const std::vector<std::pair<std::string, std::string>>& rows) {
  auto table = std::make_unique<TkClientDataSetMem>();
  table->AddField("CODIGOCFOP", TFieldType::ftString);
  table->AddField("DESCRCFOP", TFieldType::ftString);
  table->CreateDataSet();
  for (const auto& [code, descr] : rows) table->AppendRecord({code, descr});
  return table;
}

// Reads through the table's own cursor, so the result follows its index and filter, and the cursor
// is left at the end.
std::vector<std::string> Contents(TkClientDataSet& table) {
  std::vector<std::string> rows;
  for (table.First(); !table.Eof(); table.Next()) {
    rows.push_back(table.FieldByName("CODIGOCFOP").AsString() + "=" +
                   table.FieldByName("DESCRCFOP").AsString());
  }
  return rows;
}

// 1102 has a row of its own, whose description is kept over those of 1102001 and 1102002. 5405 has
// none, so the first detailed row, 5405001, is shortened and gives its description.
TEST(AjustarCFOPcom7para4, KeepsOneRowPerFourDigitCode) {
  auto table = CfopTable({{"1102001", "Compra detalhada A"},
                          {"1102", "Compra para comercialização"},
                          {"1102002", "Compra detalhada B"},
                          {"5405001", "Venda com ST detalhada"},
                          {"5405002", "Venda com ST outra"},
                          {"6102", "Venda interestadual"}});
  table->SetIndexFieldNames("CODIGOCFOP");
  AjustarCFOPcom7para4(*table);
  EXPECT_EQ(Contents(*table),
            (std::vector<std::string>{"1102=Compra para comercialização",
                                      "5405=Venda com ST detalhada", "6102=Venda interestadual"}));
  // The code 5405 exists just since the adjustment, so finding it shows that the index follows the
  // changed key. The search also places the cursor for the description read next.
  EXPECT_TRUE(table->FindKey({"5405"}));
  EXPECT_EQ(table->FieldByName("DESCRCFOP").AsString(), "Venda com ST detalhada");
}

// Here 1102001 comes before 1102, so keeping the first row met would give "Detalhada". The code
// 110 is too short to shorten and stays.
TEST(AjustarCFOPcom7para4, WithoutIndexTheFourDigitRowStillWins) {
  auto table = CfopTable({{"1102001", "Detalhada"}, {"1102", "Própria"}, {"110", "Curto"}});
  AjustarCFOPcom7para4(*table);
  EXPECT_EQ(Contents(*table), (std::vector<std::string>{"1102=Própria", "110=Curto"}));
}

// The filter shows one row, 2102, yet the hidden 1102001 must be shortened and the hidden 2102001
// dropped. The filter has to be on again afterwards.
TEST(AjustarCFOPcom7para4, WorksOnTheWholeTableUnderAFilter) {
  auto table = CfopTable({{"1102001", "A"}, {"2102", "B"}, {"2102001", "C"}});
  table->SetFilter("CODIGOCFOP = '2102'");
  table->SetFiltered(true);
  AjustarCFOPcom7para4(*table);
  EXPECT_TRUE(table->Filtered());
  EXPECT_EQ(Contents(*table), std::vector<std::string>{"2102=B"});
  // Without the filter the rows it hid can be compared too.
  table->SetFiltered(false);
  EXPECT_EQ(Contents(*table), (std::vector<std::string>{"1102=A", "2102=B"}));
}

// Returns the list open but without rows; the test of the empty list depends on that.
std::unique_ptr<TkClientDataSet> Establishments() {
  auto list = std::make_unique<TkClientDataSet>();
  list->AddField("CodigoEmpresa", TFieldType::ftInteger);
  list->AddField("CodigoEstab", TFieldType::ftInteger);
  list->AddField("NomeEstab", TFieldType::ftString);
  list->CreateDataSet();
  return list;
}

TEST(CriarTextoItemEmpresa, NamesTheCurrentEstablishment) {
  auto list = Establishments();
  list->AppendRecord({1, 2, "COMERCIAL AURORA LTDA - FILIAL"});
  list->AppendRecord({10, 3, "  "});
  // The text is made from the current row, so the cursor must stand on the row meant.
  list->First();
  EXPECT_EQ(CriarTextoItemEmpresa(*list, true),
            "Empresa 1 - Estabelecimento 2 - COMERCIAL AURORA LTDA - FILIAL");
  EXPECT_EQ(CriarTextoItemEmpresa(*list, false), "Empresa 1 - Estabelecimento 2");
  list->Next();
  // A name of spaces counts as no name: the last part and its dash are left out even though the
  // name was asked for.
  EXPECT_EQ(CriarTextoItemEmpresa(*list, true), "Empresa 10 - Estabelecimento 3");
}

TEST(CriarTextoItemEmpresa, AnEmptyListRaises) {
  auto list = Establishments();
  EXPECT_THROW(CriarTextoItemEmpresa(*list, true), Exception);
}

void Fill(TStringList& list, const std::vector<std::string>& items) {
  for (const auto& s : items) list.Add(s);
}

// The items of A come first, then those of B not yet present; repeated and empty ones are dropped.
// SC, RS, PR with SP, SC, RS gives RS, SC, PR, SP once RS is moved to the front.
TEST(AgruparListasString, MergesWithTheGivenStateFirst) {
  struct Case {
    std::vector<std::string> A, B;
    // Moved to the front when either list has it, and never added: with RS absent from both, the
    // result is SC, PR, SP.
    std::string First;
    std::vector<std::string> Expected;
  };
  const std::vector<Case> cases = {
      {{"SC", "RS", "PR"}, {"SP", "SC", "RS"}, "RS", {"RS", "SC", "PR", "SP"}},
      {{"SC"}, {"RS"}, "RS", {"RS", "SC"}},
      {{"SC", "PR"}, {"SP"}, "RS", {"SC", "PR", "SP"}},
      {{}, {}, "RS", {}},
      {{"SP", "SP", ""}, {"", "MG"}, "RS", {"SP", "MG"}},
  };
  for (const Case& c : cases) {
    TStringList a, b;
    Fill(a, c.A);
    Fill(b, c.B);
    auto merged = AgruparListasString(a, b, c.First);
    EXPECT_EQ(merged->Strings(), c.Expected);
    EXPECT_EQ(a.Strings(), c.A);  // the providers' lists stay as they were
  }
}

// The start day itself counts, at any hour: adding 0.75 to the date means 18:00 of that day. The
// first four checks rely on the start in force before the test sets one.
TEST(EhPeriodoNovaApuracaoDIFALFCP, TrueFromTheStartOfTheNewAssessment) {
  EXPECT_FALSE(EhPeriodoNovaApuracaoDIFALFCP(EncodeDate(2015, 12, 31)));
  EXPECT_TRUE(EhPeriodoNovaApuracaoDIFALFCP(EncodeDate(2016, 1, 1)));
  EXPECT_TRUE(EhPeriodoNovaApuracaoDIFALFCP(EncodeDate(2016, 1, 1) + 0.75));
  EXPECT_TRUE(EhPeriodoNovaApuracaoDIFALFCP(EncodeDate(2020, 6, 1)));

  SetInicioNovaApuracaoDIFALFCP(EncodeDate(2022, 1, 1));
  EXPECT_FALSE(EhPeriodoNovaApuracaoDIFALFCP(EncodeDate(2021, 12, 1)));
  EXPECT_TRUE(EhPeriodoNovaApuracaoDIFALFCP(EncodeDate(2022, 1, 1)));
  // The start date is shared by the whole process, so it is put back for the tests that follow.
  // The checks above are EXPECT and not ASSERT, so a failure among them still reaches this line.
  SetInicioNovaApuracaoDIFALFCP(EncodeDate(2016, 1, 1));
}

}  // namespace
