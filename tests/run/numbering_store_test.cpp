// The numbering reached is stored once, at the end of the drawing pass, and never after a failure.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/base/exception.h"
#include "support/case_name.h"
#include "support/report_harness.h"

namespace livro_test {
namespace {

/// Counts every write to CONTROLELIVROPERIODO, so a second store of the same rows shows.
void AuditStores(TestDatabase& db) {
  // The triggers copy COMTERMOS on inserts and updates alike, because an update leaves the number
  // of rows in the table unchanged. They see only what is written after this call, so it has to
  // come before Run.
  db.Exec(
      "create table AUDITORIA (COMTERMOS TEXT);"
      "create trigger AUDIT_INS after insert on CONTROLELIVROPERIODO begin "
      "insert into AUDITORIA values (new.COMTERMOS); end;"
      "create trigger AUDIT_UPD after update on CONTROLELIVROPERIODO begin "
      "insert into AUDITORIA values (new.COMTERMOS); end;");
}

// One run of the report: whether terms are printed, which adds a second pass, whether the
// numbering is to be stored, and the COMTERMOS expected in the rows.
struct StoreCase {
  const char* Name;
  bool Terms;
  bool Update;
  const char* ComTermos;  // nullptr: nothing stored
};

class NumberingStore : public ::testing::TestWithParam<StoreCase> {};

TEST_P(NumberingStore, StoresOnceAtTheEndOfTheDrawingPass) {
  const StoreCase& c = GetParam();
  ReportHarness h;
  FixtureTermsReport terms;
  AuditStores(h.Db);
  h.SetEstablishments({EstablishmentRow{}});
  h.SetRange(Dt(2024, 1, 1), Dt(2024, 2, 29));
  h.SetParam("pImprimirTermos", c.Terms ? "1" : "0");
  h.SetParam("pAtualizarControleLivro", c.Update ? "1" : "0");
  h.UI.Answer(0);
  h.Db.AddControleLivro(1, 1);
  h.Db.AddOpcao(1, 1, Dt(2020, 1, 1), 1);
  h.Db.AddPeriodo(1, 1, Dt(2024, 1, 1), Dt(2024, 1, 31));
  h.Db.AddPeriodo(1, 1, Dt(2024, 2, 1), Dt(2024, 2, 29));
  // Nothing may be stored while any provider still runs, in either pass.
  std::vector<long long> storedDuringRun;
  // The hook counts the writes on each run of this provider, which runs once per period and pass:
  // 2 periods give 2 entries, or 4 with terms. Comparing with a vector of zeros checks the number
  // of runs and the counts together.
  h.Providers.OnRun(kProvICMSRSSimples, [&](FixtureProvider&) {
    storedDuringRun.push_back(h.Db.CountOf("select count(*) from AUDITORIA"));
  });
  h.Run();
  EXPECT_EQ(storedDuringRun, std::vector<long long>(c.Terms ? 4 : 2, 0));
  const long long rows = h.Db.CountOf("select count(*) from CONTROLELIVROPERIODO");
  const long long writes = h.Db.CountOf("select count(*) from AUDITORIA");
  // Returning here also keeps the null ComTermos out of the string built below.
  if (c.ComTermos == nullptr) {
    EXPECT_EQ(writes, 0);
    return;
  }
  EXPECT_GT(rows, 0);
  // Each stored row must have been written exactly once; storing in both passes would give twice
  // as many writes as rows.
  EXPECT_EQ(writes, rows) << "the numbering was stored more than once";
  EXPECT_EQ(h.Db.CountOf(std::string("select count(*) from AUDITORIA where COMTERMOS <> '") +
                         c.ComTermos + "'"),
            0);
}

INSTANTIATE_TEST_SUITE_P(Runs, NumberingStore,
                         ::testing::Values(StoreCase{"OnePass", false, true, "0"},
                                           StoreCase{"TwoPasses", true, true, "1"},
                                           StoreCase{"NoUpdateOnePass", false, false, nullptr},
                                           StoreCase{"NoUpdateTwoPasses", true, false, nullptr}),
                         CaseName());

TEST(NumberingStoreFailure, NothingIsStoredWhenTheLastEstablishmentFails) {
  ReportHarness h;
  AuditStores(h.Db);
  EstablishmentRow a;
  EstablishmentRow b;
  b.CodigoEstab = 2;
  h.SetEstablishments({a, b});
  h.SetRange(Dt(2024, 1, 1), Dt(2024, 1, 31));
  h.SetParam("pAtualizarControleLivro", "1");
  h.UI.Answer(0);
  for (int estab : {1, 2}) {
    h.Db.AddControleLivro(1, estab);
    h.Db.AddOpcao(1, estab, Dt(2020, 1, 1), 1);
    h.Db.AddPeriodo(1, estab, Dt(2024, 1, 1), Dt(2024, 1, 31));
  }
  // With one period each, the provider's second run belongs to the second establishment. The first
  // has been processed by then, so storing after each establishment would leave its rows behind.
  h.Providers.FailOnRun(kProvICMSRSSimples, 2, "falha no segundo estabelecimento");
  EXPECT_THROW(h.Run(), Exception);
  EXPECT_EQ(h.Db.CountOf("select count(*) from AUDITORIA"), 0);
}

TEST(NumberingMessages, EveryEstablishmentWithoutNumberingIsReportedOnce) {
  ReportHarness h;
  FixtureTermsReport terms;
  EstablishmentRow a;
  EstablishmentRow b;
  b.CodigoEstab = 2;  // no period in the range
  h.SetEstablishments({a, b});
  h.SetRange(Dt(2024, 1, 1), Dt(2024, 1, 31));
  h.SetParam("pImprimirTermos", "1");
  // Neither establishment gets a call of AddControleLivro, which is what leaves them without
  // numbering. The run has two passes and establishment 2 has no period, yet one message for each
  // is expected.
  h.Db.AddOpcao(1, 1, Dt(2020, 1, 1), 1);
  h.Db.AddPeriodo(1, 1, Dt(2024, 1, 1), Dt(2024, 1, 31));
  h.Run();
  const std::string semNumeracao =
      " : Não foi encontrada a implantação da numeração das páginas para este livro.";
  EXPECT_EQ(h.MessagesWith("implantação"),
            (std::vector<std::string>{TextoItemEmpresa(a) + semNumeracao,
                                      TextoItemEmpresa(b) + semNumeracao}));
}

}  // namespace
}  // namespace livro_test
