// The parameter form: terms and the accountant's signature enable the editors that depend on them.
#include <gtest/gtest.h>

#include <ostream>

#include "book_rig.h"
#include "host/base/strings.h"

namespace bookcontrol_test {
namespace {

// Each row of the table sets the texts of the two driving editors, reports one change through
// DoParamChange and compares the enabled state of four dependent editors with the expected flags.
// The starting flags are chosen per case, so that both a missing write and an unwanted write show
// up as a failure. A separate test sends a change of an unrelated parameter, then enter and exit
// events, and expects the flags to stay put.
struct FormCase {
  const char* Name;
  friend void PrintTo(const FormCase& c, std::ostream* os) { *os << c.Name; }
  std::string Changed;                               // name under which the change is reported
  // Only the exact text "1" counts as on: the cases expect "", "01" and " 1" to act like "0".
  std::string Termos;                                // editor text of "pImprimirTermos"
  std::string AssinCont;                             // editor text of "pAssinCont"
  // After a terms change the first three follow terms, while CodigoCont needs both texts to be
  // "1". After a change of the accountant's signature CodigoCont follows that signature alone,
  // even with terms at "0".
  bool AssinCont_, AssinSocio, DataEnc, CodigoCont;  // enabled afterwards
};

const char* const kDependentes[] = {"pAssinCont", "pAssinSocio", "pDataEncExercSocial",
                                    "pCodigoCont"};

class ParameterFormTest : public ::testing::TestWithParam<FormCase> {};

TEST_P(ParameterFormTest, EnablesTheEditorsThatDependOnTheChange) {
  const FormCase& c = GetParam();
  TkrwReport report(livro::pqLayout::LoadJson(LayoutJson({})));
  TLivroTeste livro(report);
  TkpqPowerParam& params = report.GetParams();
  params.Add("pImprimirTermos");
  for (const char* n : kDependentes) params.Add(n);
  params.Add("pDataInicial");
  params.EdFindFieldControl("pImprimirTermos").SetAsString(c.Termos);
  params.EdFindFieldControl("pAssinCont").SetAsString(c.AssinCont);
  // Start from the opposite of what the change must give; a change of the accountant's signature
  // must leave the three editors that only depend on terms as they are.
  const bool termos = SameText(c.Changed, "pImprimirTermos");
  // TermsOff expects false, so the editor starts enabled and the handler has to write to pass.
  // AccountantOff starts at the expected false while terms are "1", so a handler that also applied
  // the terms rule would enable the editor and fail.
  params.EdEnabledField("pAssinCont", termos ? !c.AssinCont_ : c.AssinCont_);
  params.EdEnabledField("pAssinSocio", termos ? !c.AssinSocio : c.AssinSocio);
  params.EdEnabledField("pDataEncExercSocial", termos ? !c.DataEnc : c.DataEnc);
  // Both kinds of change decide this editor, so it starts inverted in all cases.
  params.EdEnabledField("pCodigoCont", !c.CodigoCont);

  // The item carries just the reported name, which may differ in case from the registered one; the
  // texts that decide the outcome are those set in the editors above.
  TkpqParamItem changed(c.Changed);
  livro.DoParamChange(nullptr, changed);

  EXPECT_EQ(params.EdFindFieldControl("pAssinCont").Enabled(), c.AssinCont_);
  EXPECT_EQ(params.EdFindFieldControl("pAssinSocio").Enabled(), c.AssinSocio);
  EXPECT_EQ(params.EdFindFieldControl("pDataEncExercSocial").Enabled(), c.DataEnc);
  EXPECT_EQ(params.EdFindFieldControl("pCodigoCont").Enabled(), c.CodigoCont);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, ParameterFormTest,
    ::testing::Values(
        FormCase{"TermsOnWithAccountant", "pImprimirTermos", "1", "1", true, true, true, true},
        FormCase{"TermsOnWithoutAccountant", "pImprimirTermos", "1", "0", true, true, true, false},
        FormCase{"TermsOff", "pImprimirTermos", "0", "1", false, false, false, false},
        FormCase{"TermsEmptyIsOff", "pImprimirTermos", "", "1", false, false, false, false},
        FormCase{"TermsLeadingZeroIsOff", "pImprimirTermos", "01", "1", false, false, false, false},
        FormCase{"TermsLeadingSpaceIsOff", "pImprimirTermos", " 1", "1", false, false, false,
                 false},
        FormCase{"TermsNameInOtherCase", "PIMPRIMIRTERMOS", "1", "1", true, true, true, true},
        FormCase{"TermsNameInOtherCaseOff", "pimprimirtermos", "0", "1", false, false, false,
                 false},
        FormCase{"AccountantOnIgnoresTerms", "pAssinCont", "0", "1", false, false, false, true},
        FormCase{"AccountantOff", "pAssinCont", "1", "0", false, false, false, false},
        FormCase{"AccountantLeadingZeroIsOff", "PASSINCONT", "1", "01", false, false, false, false},
        FormCase{"AccountantNameInOtherCase", "passincont", "1", "1", false, false, false, true}),
    CaseName());

TEST(ParameterForm, ChangeOfAnotherParameterLeavesTheFormAlone) {
  TkrwReport report(livro::pqLayout::LoadJson(LayoutJson({})));
  TLivroTeste livro(report);
  TkpqPowerParam& params = report.GetParams();
  params.Add("pImprimirTermos", "0");
  for (const char* n : kDependentes) params.Add(n);
  params.Add("pDataInicial");
  // One editor starts disabled and the others enabled, so neither enabling all four nor applying
  // the "0" of terms to them would go unnoticed.
  params.EdEnabledField("pAssinSocio", false);
  livro.DoParamChange(nullptr, params.Param("pDataInicial"));
  EXPECT_TRUE(params.EdFindFieldControl("pAssinCont").Enabled());
  EXPECT_FALSE(params.EdFindFieldControl("pAssinSocio").Enabled());
  EXPECT_TRUE(params.EdFindFieldControl("pDataEncExercSocial").Enabled());
  EXPECT_TRUE(params.EdFindFieldControl("pCodigoCont").Enabled());
  // Entering and leaving an editor change nothing either.
  livro.DoParamEnter(nullptr, params.Param("pImprimirTermos"));
  livro.DoParamExit(nullptr, params.Param("pImprimirTermos"));
  EXPECT_TRUE(params.EdFindFieldControl("pAssinCont").Enabled());
}

}  // namespace
}  // namespace bookcontrol_test
