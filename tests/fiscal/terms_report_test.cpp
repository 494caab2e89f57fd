// The terms sub-report: registration, its twelve parameters, the texts and sections it prints.
#include "host/fiscal/terms_report.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "books_fixture.h"
#include "host/base/data_module.h"
#include "host/base/exception.h"
#include "host/base/strings.h"
#include "host/engine/text_measure.h"
#include "host/fiscal/terms_text.h"
#include "support/expect_throw.h"

using books_test::BookDatabase;

namespace {

/// Records the sections printed and the derived texts at the moment of printing.
class RecordingPrinter : public livro::SubReportPrinter {
 public:
  // Only a reference is kept, so the report must outlive the printer.
  explicit RecordingPrinter(TkDMReport& report) : report_(report) {}
  void PrintSection(int section) override {
    sections.push_back(section);
    // The statement is printed as several section 3 lines that pass through the same parameter, so
    // each line has to be copied now; after Print only one of them could still be read there.
    if (section == 3) lines.push_back(report_.GetParams().GetValues("pTextoTermo"));
  }
  // There is room for every section, so a test sees the report's own sequence without page breaks
  // caused by lack of space.
  bool CanPrintSection(int) override { return true; }
  // The end of the page goes into the same list as the sections, which lets a test check that it
  // comes last.
  void EndPage() override { sections.push_back(kEndPage); }

  // Negative, so it cannot be mistaken for a section number; the term prints sections 2 to 9.
  static constexpr int kEndPage = -1;
  std::vector<int> sections;
  std::vector<std::string> lines;

 private:
  TkDMReport& report_;
};

// The rows cover both kinds of registration: establishment 1/1 has type 1 with 14 digits (CNPJ)
// and 2/1 has type 2 with 11 digits (CPF). Company 2 has no partner name, and 7 is the only
// accountant, so any other code is unknown.
constexpr const char* kData =
    "insert into EMPRESA values (1, 'COMERCIAL AURORA LTDA', 'MARIA DA SILVA');"
    "insert into EMPRESA values (2, 'OUTRA EMPRESA SA', null);"
    "insert into CONTADOR values (7, 'JOÃO PEREIRA', 'RS-012345/O-1');"
    "insert into ESTAB values (1, 1, 'COMERCIAL AURORA - MATRIZ', 1, '12345678000195', "
    "'0960012345', '2010-01-01', null, 'RS', 'Av. Borges de Medeiros, 1000', 'Porto Alegre');"
    "insert into ESTAB values (2, 1, 'JOSÉ SANTOS PRODUTOR', 2, '12345678909', '1230001234', "
    "'2010-01-01', null, 'RS', 'Estrada Geral, s/n', 'Caxias do Sul');";

// Makes the module by its registered class name and hands it over as a TkDMReport.
std::unique_ptr<TkDMReport> Create(const char* className) {
  std::unique_ptr<TkDataModule> module = CriarDMNovo(className, nullptr);
  // The result of the cast is not used. The call comes before release(), so if it raises, `module`
  // still owns the object and frees it.
  CastAs<TkDMReport>(module.get());
  // Ownership moves from the base pointer to the typed one; nothing between release() and the new
  // unique_ptr can raise.
  return std::unique_ptr<TkDMReport>(static_cast<TkDMReport*>(module.release()));
}

// Writes all twelve parameters on each call, taking the default where `values` has no entry, so a
// report can be reused without keeping values from the call before. Names that are not among the
// defaults are ignored.
void SetParams(TkDMReport& term, const std::map<std::string, std::string>& values) {
  const std::map<std::string, std::string> defaults = {{"pTermo", "1"},
                                                       {"pTipoLivro", "6"},
                                                       {"pNumeroLivro", "2"},
                                                       {"pNumeroFolha", "150"},
                                                       {"pDataInicial", "01/01/2020"},
                                                       {"pDataFinal", "31/12/2020"},
                                                       {"pAssinCont", "1"},
                                                       {"pCodigoCont", "7"},
                                                       {"pAssinSocio", "1"},
                                                       {"pCodigoEmpresa", "1"},
                                                       {"pCodigoEstab", "1"},
                                                       {"pDataEncExercSocial", "31/12/2020"}};
  for (const auto& [name, value] : defaults) {
    auto it = values.find(name);
    // With values {{"pTermo", "2"}}, pTermo becomes "2" and the other eleven keep their defaults.
    term.GetParams().SetValues(name, it == values.end() ? value : it->second);
  }
}

// Puts the wrapped lines back into one sentence, with a single space at each break, so that the
// wording can be checked whatever the label's width: "a" and "b" give "a b".
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += (text.empty() ? "" : " ") + line;
  return text;
}

// GoogleTest builds a new fixture for each test, so every test starts with its own database
// holding just the rows of kData.
class TermsReportTest : public ::testing::Test {
 protected:
  void SetUp() override { db.Exec(kData); }
  BookDatabase db;
};

TEST_F(TermsReportTest, IsRegisteredUnderBothNamesWithItsLayoutAndTwelveParameters) {
  struct Case {
    const char* Name;
    livro::LayoutMode Mode;
    double Width, Height;
  };
  // The same sub-report is registered under two names that differ in layout mode and page size;
  // both must offer the same sections and parameters.
  for (const Case& c : {Case{"kFisRRTermoAbertEncerGrafico", livro::LayoutMode::Graphic, 842, 595},
                        Case{"kFisRRTermoAbertEncer", livro::LayoutMode::Text, 144, 66}}) {
    auto term = Create(c.Name);
    EXPECT_EQ(term->Layout().Mode, c.Mode) << c.Name;
    EXPECT_EQ(term->Layout().PageWidth, c.Width) << c.Name;
    EXPECT_EQ(term->Layout().PageHeight, c.Height) << c.Name;
    // These are the sections Print can ask for, so a layout that lacks one could not show the
    // whole term.
    for (int section = 2; section <= 9; ++section) {
      EXPECT_NE(term->Layout().FindSection(section), nullptr) << c.Name << " " << section;
    }
    for (const char* name : {"pTermo", "pTipoLivro", "pNumeroLivro", "pNumeroFolha", "pDataInicial",
                             "pDataFinal", "pAssinCont", "pCodigoCont", "pAssinSocio",
                             "pCodigoEmpresa", "pCodigoEstab", "pDataEncExercSocial"}) {
      EXPECT_NE(term->GetParams().FindParam(name), nullptr) << c.Name << " " << name;
    }
  }
}

TEST_F(TermsReportTest, AnOpeningTermStatesTheBookTheEstablishmentAndBothSignatures) {
  auto term = Create("kFisRRTermoAbertEncerGrafico");
  // No overrides: an opening term with both signatures and the year-end date, the case in which
  // every section is printed.
  SetParams(*term, {});
  RecordingPrinter printer(*term);
  term->Print(printer);

  const int end = RecordingPrinter::kEndPage;
  std::vector<int> expected = {2};
  // The number of statement lines depends on the wrapping, so it is taken from the run; the order
  // around them is fixed and the wording is checked separately below.
  expected.insert(expected.end(), printer.lines.size(), 3);
  expected.insert(expected.end(), {4, 5, 6, 7, 8, 9, end});
  EXPECT_EQ(printer.sections, expected);
  EXPECT_EQ(Joined(printer.lines),
            "Este livro contém 150 folhas numeradas eletronicamente, da folha 0001 à folha 0150, "
            "e servirá de Livro Registro de Apuração do ICMS número 2 do estabelecimento abaixo "
            "identificado, no período de 01/01/2020 a 31/12/2020.");

  const TkpqPowerParam& p = term->GetParams();
  // Print leaves its derived texts in the parameters. The book number is padded to four digits,
  // "2" giving "0002", the registrations get their punctuation, as in 0960012345 to 096/0012345,
  // and an opening term is dated on the first day of the period.
  const std::map<std::string, std::string> texts = {
      {"pTituloTermo", "TERMO DE ABERTURA"},
      {"pNomeLivroTermo", "LIVRO REGISTRO DE APURAÇÃO DO ICMS"},
      {"pNumeroLivroTermo", "Livro nº 0002"},
      {"pNomeEstabTermo", "COMERCIAL AURORA - MATRIZ"},
      {"pNomeEmpresaTermo", "COMERCIAL AURORA LTDA"},
      {"pEnderecoTermo", "Av. Borges de Medeiros, 1000"},
      {"pMunicipioTermo", "Porto Alegre - RS"},
      {"pInscrFedTermo", "CNPJ: 12.345.678/0001-95"},
      {"pInscrEstadTermo", "Inscrição Estadual: 096/0012345"},
      {"pPeriodoTermo", "Período: 01/01/2020 a 31/12/2020"},
      {"pExercicioSocialTermo", "Data de encerramento do exercício social: 31/12/2020"},
      {"pLocalDataTermo", "Porto Alegre, 1º de janeiro de 2020"},
      {"pNomeSocioTermo", "MARIA DA SILVA"},
      {"pNomeContTermo", "JOÃO PEREIRA"},
      {"pCRCContTermo", "Contador - CRC: RS-012345/O-1"},
  };
  for (const auto& [name, text] : texts) EXPECT_EQ(p.GetValues(name), text) << name;
}

TEST_F(TermsReportTest, AClosingTermInTheTextLayoutWithoutSignatures) {
  auto term = Create("kFisRRTermoAbertEncer");
  // Everything optional is off: no accountant, no partner and no year-end date. Establishment 1 of
  // company 2 also brings in the CPF form of the federal registration.
  SetParams(*term, {{"pTermo", "2"},
                    {"pNumeroLivro", "1"},
                    {"pNumeroFolha", "37"},
                    {"pAssinCont", "0"},
                    {"pCodigoCont", "999"},  // not looked up when the accountant does not sign
                    {"pAssinSocio", "0"},
                    {"pCodigoEmpresa", "2"},
                    {"pDataEncExercSocial", ""}});
  RecordingPrinter printer(*term);
  term->Print(printer);

  std::vector<int> expected = {2};
  expected.insert(expected.end(), printer.lines.size(), 3);
  // Against the full term, sections 6, 8 and 9 are gone, as the year-end date and the two
  // signatures are not asked for; the sections left keep their order.
  expected.insert(expected.end(), {4, 5, 7, RecordingPrinter::kEndPage});
  EXPECT_EQ(printer.sections, expected);
  EXPECT_EQ(Joined(printer.lines),
            "Este livro contém 37 folhas numeradas eletronicamente, da folha 0001 à folha 0037, e "
            "serviu de Livro Registro de Apuração do ICMS número 1 do estabelecimento abaixo "
            "identificado, no período de 01/01/2020 a 31/12/2020.");
  // In the text layout the label's width is a number of characters. The lines are measured with
  // Utf8Length and not size(), because an accented letter such as "ç" takes two bytes in UTF-8 but
  // one column.
  const int width = static_cast<int>(term->Layout().FindLabel("etiTextoTermo")->Width);
  for (const auto& line : printer.lines) EXPECT_LE(Utf8Length(line), width) << line;

  const TkpqPowerParam& p = term->GetParams();
  EXPECT_EQ(p.GetValues("pTituloTermo"), "TERMO DE ENCERRAMENTO");
  EXPECT_EQ(p.GetValues("pNomeEstabTermo"), "JOSÉ SANTOS PRODUTOR");
  // Eleven digits are grouped as a CPF, 12345678909 giving 123.456.789-09, where the opening term
  // above showed the CNPJ grouping.
  EXPECT_EQ(p.GetValues("pInscrFedTermo"), "CPF: 123.456.789-09");
  EXPECT_EQ(p.GetValues("pInscrEstadTermo"), "Inscrição Estadual: 123/0001234");
  EXPECT_EQ(p.GetValues("pMunicipioTermo"), "Caxias do Sul - RS");
  // A closing term is dated on the last day of the period, not on the first.
  EXPECT_EQ(p.GetValues("pLocalDataTermo"), "Caxias do Sul, 31 de dezembro de 2020");
  // Parts that are not asked for get an empty text.
  EXPECT_EQ(p.GetValues("pExercicioSocialTermo"), "");
  EXPECT_EQ(p.GetValues("pNomeSocioTermo"), "");
  EXPECT_EQ(p.GetValues("pNomeContTermo"), "");
}

TEST_F(TermsReportTest, TheEndOfTheFinancialYearIsShownInTheShortDateFormat) {
  auto term = Create("kFisRRTermoAbertEncerGrafico");
  // The date is accepted as dd/mm/yyyy, as yyyy-mm-dd and with blanks around it, and is shown as
  // dd/mm/yyyy each time: "2021-06-30" gives "30/06/2021".
  for (const auto& [given, shown] :
       std::vector<std::pair<std::string, std::string>>{{"31/12/2020", "31/12/2020"},
                                                        {"2021-06-30", "30/06/2021"},
                                                        {" 30/06/2021 ", "30/06/2021"}}) {
    SetParams(*term, {{"pDataEncExercSocial", given}});
    RecordingPrinter printer(*term);
    term->Print(printer);
    EXPECT_EQ(term->GetParams().GetValues("pExercicioSocialTermo"),
              "Data de encerramento do exercício social: " + shown);
  }
}

TEST_F(TermsReportTest, BadParametersAndUnknownRecordsRaiseAClearMessage) {
  struct Case {
    std::map<std::string, std::string> Params;
    const char* Message;
  };
  // Each case spoils one parameter and leaves the others at valid defaults, so the message can
  // only come from that one. An empty accountant code and one that is not a number have different
  // messages, and both differ from a well-formed code that is not in the table.
  const std::vector<Case> cases = {
      {{{"pCodigoEmpresa", "9"}}, "Empresa 9 não encontrada."},
      {{{"pCodigoEstab", "5"}}, "Empresa 1 - Estabelecimento 5 não encontrado."},
      {{{"pCodigoCont", "8"}}, "Contador 8 não encontrado."},
      {{{"pCodigoCont", ""}},
       "Termo de abertura/encerramento: informe o código do contador que assina."},
      {{{"pCodigoCont", "x"}},
       "Termo de abertura/encerramento: código do contador inválido (pCodigoCont = 'x')."},
      {{{"pTermo", "3"}}, "Termo de abertura/encerramento: tipo de termo inválido (pTermo = '3')."},
      {{{"pTipoLivro", "5"}},
       "Termo de abertura/encerramento: tipo de livro não suportado (pTipoLivro = '5')."},
      {{{"pNumeroLivro", "dois"}},
       "Termo de abertura/encerramento: número do livro inválido (pNumeroLivro = 'dois')."},
  };
  // One report serves all the cases, which works because SetParams rewrites every parameter and so
  // removes the bad value of the case before.
  auto term = Create("kFisRRTermoAbertEncerGrafico");
  for (const Case& c : cases) {
    SetParams(*term, c.Params);
    RecordingPrinter printer(*term);
    EXPECT_THROW_MSG(term->Print(printer), Exception, c.Message);
    // Parameters and records must be checked before the first section is printed, so a refused
    // term leaves no partial page behind.
    EXPECT_TRUE(printer.sections.empty()) << c.Message;
  }
}

TEST(TextoTermo, CountsTheSheets) {
  // One sheet takes the singular wording and a single number, "de número 0001", instead of a range
  // from first to last.
  EXPECT_EQ(
      TextoTermo(livro::TipoTermo::ttAbertura, "Livro X número 1", 1, "01/01/2020", "31/01/2020"),
      "Este livro contém 1 folha numerada eletronicamente, de número 0001, e servirá de "
      "Livro X número 1 do estabelecimento abaixo identificado, no período de 01/01/2020 a "
      "31/01/2020.");
  // With no sheets the clause about them is left out altogether, rather than giving a range that
  // ends at 0000.
  EXPECT_EQ(
      TextoTermo(livro::TipoTermo::ttAbertura, "Livro X número 0", 0, "01/01/2020", "31/01/2020"),
      "Este livro servirá de Livro X número 0 do estabelecimento abaixo identificado, no "
      "período de 01/01/2020 a 31/01/2020.");
}

TEST(LocalDataTermo, WritesTheDateInWords) {
  // The first day of the month is written as an ordinal, "1º"; other days, like 15 below, are
  // plain numbers.
  EXPECT_EQ(LocalDataTermo("Porto Alegre", "01/03/2021"), "Porto Alegre, 1º de março de 2021");
  EXPECT_EQ(LocalDataTermo("Porto Alegre", "15/11/2021"), "Porto Alegre, 15 de novembro de 2021");
  // Without a town the comma goes too, so the text starts with the day.
  EXPECT_EQ(LocalDataTermo("", "15/11/2021"), "15 de novembro de 2021");
  // A text that cannot be read as a date is kept as it was given and does not raise.
  EXPECT_EQ(LocalDataTermo("Pelotas", "não é data"), "Pelotas, não é data");
}

TEST_F(TermsReportTest, TheGraphicStatementFillsItsLabelMeasuredWithTheDrawingFont) {
  auto term = Create("kFisRRTermoAbertEncerGrafico");
  SetParams(*term, {});
  RecordingPrinter printer(*term);
  term->Print(printer);
  const TkpqLabel& label = *term->Layout().FindLabel("etiTextoTermo");
  // At least two lines are needed: the check for full lines compares a line with the first word of
  // the one after it.
  ASSERT_GE(printer.lines.size(), 2u);
  for (std::size_t i = 0; i < printer.lines.size(); ++i) {
    const std::string& line = printer.lines[i];
    EXPECT_LE(MeasureTextWidth(line, label.Font), label.Width) << line;
    // The last line may be short, and there is no following word to try on it.
    if (i + 1 == printer.lines.size()) break;
    // Full lines: the next word would not have fitted (no guessed glyph width leaves room).
    const std::string next = printer.lines[i + 1].substr(0, printer.lines[i + 1].find(' '));
    // Together with the check above, this pins each break to one place: the line fits, and the
    // line plus a space and the next word does not. Breaking too early fails here, and breaking
    // too late fails above.
    EXPECT_GT(MeasureTextWidth(line + " " + next, label.Font), label.Width) << line;
  }
}

}  // namespace
