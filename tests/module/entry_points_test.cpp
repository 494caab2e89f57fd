// The module's exported functions: handle checks, the registered class and the object's lifecycle.
#include "module/entry_points.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "host/base/exception.h"
#include "module/krw_base_dll_reg.h"
#include "support/case_name.h"
#include "support/expect_throw.h"
#include "support/report_harness.h"

namespace livro_test {
namespace {

struct BadHandleCase {
  const char* Name;
  std::int32_t Handle;
  const char* Message;
};

class ImprimirBadHandle : public ::testing::TestWithParam<BadHandleCase> {};

TEST_P(ImprimirBadHandle, RaisesNotAReportWithTheHandleInEightHexDigits) {
  ReportHarness h;
  h.SetEstablishments({EstablishmentRow{}});
  const BadHandleCase& c = GetParam();
  // Makes sure that no live report happens to have this handle; otherwise Imprimir would get past
  // the check under test.
  ASSERT_EQ(FindReportByHandle(c.Handle), nullptr);
  EXPECT_THROW_MSG(Imprimir(c.Handle), Exception, c.Message);
  // No report object was created: nothing bound, asked, shown or created.
  EXPECT_FALSE(h.Report().OnBeforeReport);
  EXPECT_TRUE(h.UI.Dialogs().empty());
  EXPECT_TRUE(h.Report().Mensagens().empty());
  EXPECT_EQ(h.Providers.Created(kProvFisco), 0);
}

// The message shows the 32 bits of the handle as unsigned hexadecimal padded to eight digits: -2
// becomes FFFFFFFE and 0x0ABC becomes 00000ABC.
INSTANTIATE_TEST_SUITE_P(
    Handles, ImprimirBadHandle,
    ::testing::Values(
        BadHandleCase{"Zero", 0, "Erro: Endereço: 00000000 nao é de relatório."},
        BadHandleCase{"Unknown", 0x7FFFFFF0, "Erro: Endereço: 7FFFFFF0 nao é de relatório."},
        BadHandleCase{"Negative", -2, "Erro: Endereço: FFFFFFFE nao é de relatório."},
        BadHandleCase{"Small", 0x0ABC, "Erro: Endereço: 00000ABC nao é de relatório."}),
    CaseName());

/// Clears the registered class for a test and puts it back afterwards.
class ClassDllCleared {
 public:
  // The old pointer is saved in the initializer list, before the body sets the global to null. The
  // destructor restores it even when a test leaves early, since later tests in the process need
  // the registered class.
  ClassDllCleared() : saved_(FClassDll) { FClassDll = nullptr; }
  ~ClassDllCleared() { FClassDll = saved_; }
  ClassDllCleared(const ClassDllCleared&) = delete;
  ClassDllCleared& operator=(const ClassDllCleared&) = delete;

 private:
  const TkrwBaseDllClass* saved_;
};

TEST(Imprimir, WithoutRegisteredClassRaises) {
  ReportHarness h;
  h.SetEstablishments({EstablishmentRow{}});
  // The handle passed below belongs to a live report, so the call gets past the handle check and
  // fails on the missing class.
  ClassDllCleared cleared;
  EXPECT_THROW_MSG(Imprimir(h.Report().Handle()), Exception, "FClassDll está nil.");
  EXPECT_FALSE(h.Report().OnBeforeReport);
}

TEST(ClassDll, IsTheRegisteredReportClass) {
  const TkrwBaseDllClass* first = ClassDll();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, ClassDll());
  EXPECT_EQ(first, FClassDll);
  EXPECT_EQ(first->ClassName(), "TkFisORLivroApuracaoICMSRSSimples");
  // The version is class-level: no report object is needed.
  EXPECT_EQ(first->Versao(), "[versao: 1.1.31.0]");
}

TEST(Imprimir, BindsBeforeReportForTheObjectsLifeOnly) {
  ReportHarness h;
  h.SetEstablishments({EstablishmentRow{}});
  h.SetRange(Dt(2024, 1, 1), Dt(2024, 1, 31));
  bool boundDuringRun = false;
  // The events are sampled while the provider runs, in the middle of the report. The flag starts
  // as false, so the test also fails if the provider is never run.
  h.Providers.OnRun(kProvFisco, [&](FixtureProvider&) {
    boundDuringRun = static_cast<bool>(h.Report().OnBeforeReport) &&
                     static_cast<bool>(h.Report().OnBeforeSection) &&
                     static_cast<bool>(h.Report().OnAfterSection) &&
                     static_cast<bool>(h.Report().OnAfterPage);
  });
  h.Db.AddPeriodo(1, 1, Dt(2024, 1, 1), Dt(2024, 1, 31));
  h.Db.AddOpcao(1, 1, Dt(2020, 1, 1), 1);
  h.Run();
  EXPECT_TRUE(boundDuringRun);
  // Once Run has returned, the handlers must be gone, because they would otherwise refer to an
  // object that no longer exists.
  EXPECT_FALSE(h.Report().OnBeforeReport);
  EXPECT_FALSE(h.Report().OnBeforeSection);
  EXPECT_FALSE(h.Report().OnAfterSection);
  EXPECT_FALSE(h.Report().OnAfterPage);
}

// FailingRun counts from 1 and counts only the runs of FailingClass. Terms is passed on as
// pImprimirTermos.
struct FailureCase {
  const char* Name;
  bool Terms;
  const char* FailingClass;
  int FailingRun;  // run of that provider class that raises
};

class ImprimirRunFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ImprimirRunFailure, FreesTheObjectUnbindsEveryEventAndStoresNothing) {
  const FailureCase& c = GetParam();
  ReportHarness h;
  FixtureTermsReport terms;
  h.SetEstablishments({EstablishmentRow{}});
  h.SetRange(Dt(2024, 1, 1), Dt(2024, 2, 29));
  h.SetParam("pImprimirTermos", c.Terms ? "1" : "0");
  // Updating the book control is switched on and a control record exists, so the zero count at the
  // end shows that the failure prevented the storing. With the option off, it would prove nothing.
  h.SetParam("pAtualizarControleLivro", "1");
  h.Db.AddControleLivro(1, 1);
  // The two periods fill the requested range, so each pass over the data runs a provider class for
  // January and then for February.
  h.Db.AddPeriodo(1, 1, Dt(2024, 1, 1), Dt(2024, 1, 31));
  h.Db.AddPeriodo(1, 1, Dt(2024, 2, 1), Dt(2024, 2, 29));
  h.Db.AddOpcao(1, 1, Dt(2020, 1, 1), 1);
  h.Providers.FailOnRun(c.FailingClass, c.FailingRun, "falha do provedor");
  EXPECT_THROW_MSG(h.Run(), Exception, "falha do provedor");
  EXPECT_FALSE(h.Report().OnBeforeReport);
  EXPECT_FALSE(h.Report().OnBeforeSection);
  EXPECT_FALSE(h.Report().OnAfterSection);
  EXPECT_FALSE(h.Report().OnAfterPage);
  // The exception must not leave objects behind: the providers and the terms report created before
  // the failure have to be freed as well.
  EXPECT_EQ(h.Providers.Alive(), 0);
  EXPECT_EQ(terms.Alive(), 0);
  EXPECT_EQ(h.Db.CountOf("select count(*) from CONTROLELIVROPERIODO"), 0);
}

// Run 2 of the assessment provider is February. With the terms there are two passes, so run 2 of
// the entries provider is February of the first pass and run 3 is January of the second.
INSTANTIATE_TEST_SUITE_P(
    Failures, ImprimirRunFailure,
    ::testing::Values(FailureCase{"EntriesFirstPeriod", false, kProvFisco, 1},
                      FailureCase{"AssessmentSecondPeriod", false, kProvICMSRSSimples, 2},
                      FailureCase{"EntriesFirstPassWithTerms", true, kProvFisco, 2},
                      // Two periods a pass: the third run is the first of the second pass.
                      FailureCase{"EntriesSecondPassWithTerms", true, kProvFisco, 3}),
    CaseName());

}  // namespace
}  // namespace livro_test
