// A print run through the host's own providers and terms sub-report: the parameters the run sets
// exist there and the figures of the database reach the printed sections.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/report_harness.h"

namespace livro_test {
namespace {

bool AnyContains(const std::vector<std::string>& values, const std::string& part) {
  return std::any_of(values.begin(), values.end(),
                     [&](const std::string& v) { return v.find(part) != std::string::npos; });
}

TEST(RealProviders, PrintTheFiguresOfTheDatabase) {
  ReportHarness h;
  h.Providers.Uninstall();
  h.SetParam("pImprimirTermos", "1");
  h.SetEstablishments({EstablishmentRow{}});
  h.SetRange(Dt(2024, 1, 1), Dt(2024, 1, 31));
  h.Db.AddEmpresa(1);
  h.Db.AddEstab(1, 1);
  h.Db.AddControleLivro(1, 1);
  h.Db.AddOpcao(1, 1, Dt(2020, 1, 1), 1);
  h.Db.AddPeriodo(1, 1, Dt(2024, 1, 1), Dt(2024, 1, 31));
  h.Db.Exec(
      "insert into CFOP values ('1102', 'Compra para comercialização');"
      "insert into CFOP values ('5102', 'Venda de mercadoria adquirida');"
      "insert into LCTOFIS (CODIGOEMPRESA, CODIGOESTAB, ID, DATALCTOFIS, ORIGEM, CODIGOCFOP, "
      "VALORCONTABIL, BASEICMS, VALORICMS) values (1, 1, 1, '2024-01-10', 'A', '1102', 1000, "
      "1000, 170);"
      "insert into LCTOFIS (CODIGOEMPRESA, CODIGOESTAB, ID, DATALCTOFIS, ORIGEM, CODIGOCFOP, "
      "VALORCONTABIL, BASEICMS, VALORICMS) values (1, 1, 2, '2024-01-20', 'B', '5102', 2500, "
      "2500, 425);"
      "insert into APURACAOICMS values (1, 1, '2024-01-01', '2024-01-31', 1, 1, null, "
      "'Débitos do imposto', null);"
      "insert into APURACAOICMS values (1, 1, '2024-01-01', '2024-01-31', 1, 2, '001', "
      "'Saldo devedor do período', 255);");
  ASSERT_NO_THROW(h.Run());
  const std::vector<TraceLine> drawn = Select(h.Trace(), 2);
  ASSERT_FALSE(drawn.empty());
  const auto cfops = ParamValues(drawn, 10, "pCodigoCFOP");
  EXPECT_TRUE(AnyContains(cfops, "1.102"));
  EXPECT_TRUE(AnyContains(cfops, "5.102"));
  EXPECT_TRUE(AnyContains(ParamValues(drawn, 14, "pTexto"), "Saldo devedor do período"));
  // The book opens and closes with its terms, printed by the host's sub-report.
  EXPECT_FALSE(Select(h.Trace(), 2, "terms").empty());
}

}  // namespace
}  // namespace livro_test
