// Dataset filters: text, numbers and dates as ValorParaFiltro writes them, joined by "and".
#include <gtest/gtest.h>

#include "host/base/exception.h"
#include "host/data/client_dataset.h"
#include "host/db/database.h"

namespace {

class FilterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ds.AddField("ORIGEM", TFieldType::ftString);
    ds.AddField("CODIGO", TFieldType::ftInteger);
    ds.AddField("VALOR", TFieldType::ftFloat);
    ds.AddField("DATAICMSRS", TFieldType::ftDate);
    ds.CreateDataSet();
    ds.AppendRecord({"A", 1, 10.5, TVariant::Date(EncodeDate(2019, 1, 1))});
    ds.AppendRecord({"B", 2, 20.0, TVariant::Date(EncodeDate(2020, 1, 31))});
    ds.AppendRecord({"A", 3, -1.25, TVariant::Date(EncodeDate(2020, 2, 1))});
    // The row with nulls and with a quote in its text tests how comparisons treat null and how a
    // quote is escaped in a literal.
    ds.AppendRecord({"O'K", 4, TVariant(), TVariant()});
  }
  // Walks the dataset from First to Eof, so it sees just the rows that pass the active filter. It
  // moves the cursor, which ends on the last visible row.
  std::vector<int> Visible() {
    std::vector<int> codes;
    for (ds.First(); !ds.Eof(); ds.Next()) codes.push_back(ds.FieldByName("CODIGO").AsInteger());
    return codes;
  }
  TkClientDataSet ds;
};

struct FilterCase {
  std::string filter;
  std::vector<int> codes;
};

// FilterTest already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class FilterCasesTest : public FilterTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(FilterCasesTest, SelectsTheRows) {
  ds.SetFilter(GetParam().filter);
  ds.SetFiltered(true);
  EXPECT_EQ(Visible(), GetParam().codes) << GetParam().filter;
  // RecordCount follows the filter: it counts the visible rows, not the stored ones.
  EXPECT_EQ(ds.RecordCount(), static_cast<int>(GetParam().codes.size()));
}

// Equal to the date in row 2, so "<=" keeps that row and "<" drops it.
const TDateTime kJan31 = EncodeDate(2020, 1, 31);

// A null passes no ordering test: "VALOR > -2" leaves out row 4, which "= null" and "<> null" can
// address. Field names, "and" and "null" ignore case, and a name may stand in brackets. Date
// literals are read as year-month-day or day/month/year. A filter of blanks selects every row.
INSTANTIATE_TEST_SUITE_P(
    Filters, FilterCasesTest,
    ::testing::Values(
        FilterCase{"ORIGEM = " + ValorParaFiltro("A", TFieldType::ftString), {1, 3}},
        FilterCase{"ORIGEM = " + ValorParaFiltro("O'K", TFieldType::ftString), {4}},
        FilterCase{"origem <> 'A'", {2, 4}},
        FilterCase{"DATAICMSRS <= " + ValorParaFiltro(TVariant::Date(kJan31), TFieldType::ftDate),
                   {1, 2}},
        FilterCase{"DATAICMSRS < " + ValorParaFiltro(TVariant::Date(kJan31), TFieldType::ftDate),
                   {1}},
        FilterCase{"DATAICMSRS >= '2020-02-01'", {3}},
        FilterCase{"DATAICMSRS > '31/12/2019'", {2, 3}}, FilterCase{"DATAICMSRS = null", {4}},
        FilterCase{"DATAICMSRS <> NULL", {1, 2, 3}},
        FilterCase{"CODIGO >= " + ValorParaFiltro(2, TFieldType::ftInteger), {2, 3, 4}},
        FilterCase{"VALOR < " + ValorParaFiltro(0.0, TFieldType::ftFloat), {3}},
        FilterCase{"VALOR = 10.5", {1}}, FilterCase{"VALOR > -2", {1, 2, 3}},
        FilterCase{"ORIGEM = 'A' and CODIGO > 1", {3}},
        FilterCase{"ORIGEM = 'A' AND DATAICMSRS <= '2019-12-31'", {1}},
        FilterCase{"[ORIGEM] = 'B'", {2}}, FilterCase{"  ", {1, 2, 3, 4}}));

// The text and the switch are independent: a filter that is set has no effect until
// SetFiltered(true), and new text takes effect at once while the switch is on.
TEST_F(FilterTest, FilterOnlyAppliesWhileFiltered) {
  ds.SetFilter("ORIGEM = 'A'");
  EXPECT_EQ(Visible(), (std::vector<int>{1, 2, 3, 4}));
  ds.SetFiltered(true);
  EXPECT_EQ(Visible(), (std::vector<int>{1, 3}));
  ds.SetFilter("ORIGEM = 'B'");  // replaces the previous filter
  EXPECT_EQ(Visible(), (std::vector<int>{2}));
  ds.SetFiltered(false);
  EXPECT_EQ(Visible(), (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(FilterTest, EmptyFilteredViewIsAtEof) {
  ds.SetFilter("ORIGEM = 'Z'");
  ds.SetFiltered(true);
  ds.First();
  EXPECT_TRUE(ds.IsEmpty());
  EXPECT_TRUE(ds.Eof());
}

// The list has an unknown field, a missing operator, an open quote, unquoted text, a wrong type, a
// day that does not exist, "or", an ordering against null and a trailing "and".
TEST_F(FilterTest, BadFiltersRaiseWhenApplied) {
  for (const char* bad : {"NADA = 'A'", "ORIGEM 'A'", "ORIGEM = 'A", "ORIGEM = A", "CODIGO = 'x'",
                          "DATAICMSRS = '2020-02-30'", "ORIGEM = 'A' or CODIGO = 1",
                          "CODIGO > null", "ORIGEM = 'A' and"}) {
    TkClientDataSet copy;
    // Filtering has to be off here, or SetFilter itself would apply the text and raise.
    ds.SetFiltered(false);
    ds.SetFilter(bad);  // not applied: accepted
    EXPECT_THROW(ds.SetFiltered(true), Exception) << bad;
    // A filter that cannot be applied leaves the switch off.
    EXPECT_FALSE(ds.Filtered());
    // The bad text is removed so that SetFiltered(true) after the loop does not raise on the last
    // one.
    ds.SetFilter("");
  }
  ds.SetFiltered(true);
  ds.SetFilter("ORIGEM = 'B'");
  // With filtering on, the text is checked at once. The failed call changes nothing: the previous
  // filter and its view stay in force.
  EXPECT_THROW(ds.SetFilter("ORIGEM = "), Exception);
  EXPECT_EQ(ds.Filter(), "ORIGEM = 'B'");
  EXPECT_EQ(Visible(), (std::vector<int>{2}));
}

// Splitting the filter at each "and" without regard to quotes would cut the literal in two and
// raise.
TEST_F(FilterTest, KeywordsInsideTextLiteralsAreText) {
  ds.AppendRecord({"A and B", 5});
  ds.SetFilter("ORIGEM = " + ValorParaFiltro("A and B", TFieldType::ftString));
  ds.SetFiltered(true);
  EXPECT_EQ(Visible(), (std::vector<int>{5}));
}

TEST_F(FilterTest, FloatLiteralsRoundTrip) {
  for (double v : {0.1 + 0.2, 1e20, -3.5e-7, 1234.567, 0.0}) {
    ds.SetFiltered(false);
    ds.AppendRecord({"F", 99, v});
    ds.SetFilter("CODIGO = 99 and VALOR = " + ValorParaFiltro(v, TFieldType::ftFloat));
    ds.SetFiltered(true);
    ASSERT_EQ(ds.RecordCount(), 1) << ds.Filter();
    EXPECT_EQ(ds.FieldByName("VALOR").AsFloat(), v);
    ds.SetFiltered(false);
    // Loading an empty list removes the stored rows; otherwise the rows with code 99 would pile up
    // from one value to the next.
    ds.LoadRows({});
  }
}

// A row that fails the filter is stored but does not show in the view, while one that passes
// becomes current and is seen last.
TEST_F(FilterTest, AppendedRowsOutsideTheFilterStayHidden) {
  ds.SetFilter("ORIGEM = 'A'");
  ds.SetFiltered(true);
  ds.AppendRecord({"B", 9});
  EXPECT_EQ(Visible(), (std::vector<int>{1, 3}));
  ds.AppendRecord({"A", 8});
  EXPECT_EQ(ds.FieldByName("CODIGO").AsInteger(), 8);
  EXPECT_EQ(Visible(), (std::vector<int>{1, 3, 8}));
}

}  // namespace
