// RepInterno: a sub-report on pages of its own layout, without the main header, firing after-page.
#include "host/engine/sub_report.h"

#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "host/base/exception.h"

namespace {

const char* const kTermsLayout = R"({
  "mode": "graphic", "pageWidth": 300, "pageHeight": 100,
  "marginLeft": 10, "marginTop": 5, "marginRight": 10, "marginBottom": 5,
  "sections": [
    {"number": 1, "height": 30, "labels": [{"name": "etiTitulo", "param": "pTermo", "width": 200}]},
    {"number": 2, "height": 50, "labels": [{"name": "etiLivro", "param": "pNumeroLivro", "width": 200}]}
  ]})";

/// Prints its title and two statements (they need two pages of 90 points), or a page per part.
class TestTerms : public TkDMReport {
 public:
  TestTerms() : TkDMReport(livro::pqLayout::LoadJson(kTermsLayout)) {
    GetParams().Add("pTermo", "1");
    GetParams().Add("pNumeroLivro", "3");
  }
  void Print(livro::SubReportPrinter& printer) override {
    EXPECT_TRUE(printer.CanPrintSection(2));
    printer.PrintSection(1);
    printer.PrintSection(2);
    EXPECT_FALSE(printer.CanPrintSection(2));
    printer.PrintSection(2);
    if (EndEachPart) printer.EndPage();
  }
  bool EndEachPart = false;
};

/// Fails after its first section.
class FailingTerms : public TkDMReport {
 public:
  FailingTerms() : TkDMReport(livro::pqLayout::LoadJson(kTermsLayout)) {}
  void Print(livro::SubReportPrinter& printer) override {
    printer.PrintSection(1);
    throw Exception("termo falhou");
  }
};

using SubReport = EngineTest;

TEST_F(SubReport, AnExceptionDropsTheSubReportsPage) {
  BindEvents();
  FailingTerms terms;
  Run([&] {
    Report->RepPrintSection(10);
    EXPECT_THROW(Report->RepInterno(terms), Exception);
    Report->RepPrintSection(10);  // the main report goes on on a new page
  });
  EXPECT_EQ(Sink.Pages.size(), 2u);
  EXPECT_EQ(Count("P1"), 1);
  EXPECT_EQ(Count("P2"), 1);
  EXPECT_EQ(Count("B1"), 2);
}

TEST_F(SubReport, PrintsOnItsOwnPagesWithoutTheMainHeader) {
  BindEvents();
  TestTerms terms;
  Run([&] {
    Report->RepPrintSection(10);
    Log.push_back("terms");
    Report->RepInterno(terms);
    Log.push_back("end");
    Report->RepPrintSection(10);
  });
  // Main page, two terms pages, then the main report on a new page.
  ASSERT_EQ(Sink.Pages.size(), 4u);
  EXPECT_EQ(Log, (std::vector<std::string>{"B1", "A1", "B10", "A10", "terms", "P1", "P2", "P3",
                                           "end", "B1", "A1", "B10", "A10", "P4"}));
  EXPECT_EQ(Texts(Sink.Pages[1]), (std::vector<std::string>{"1", "3"}));
  EXPECT_EQ(Texts(Sink.Pages[2]), (std::vector<std::string>{"3"}));
  EXPECT_DOUBLE_EQ(Sink.Pages[1].Width, 300);
  EXPECT_DOUBLE_EQ(Sink.Pages[1].Texts[0].X, 10);  // the sub-report's own margins
  EXPECT_DOUBLE_EQ(Sink.Pages[1].Texts[1].Y, 35);
  EXPECT_EQ(Sink.Pages[3].Number, 4);

  auto trace = TraceLines();
  ASSERT_EQ(trace.size(), 7u);
  EXPECT_EQ(trace[2], nlohmann::json::parse(
                          R"({"pass":1,"report":"terms","page":2,"section":1,
                              "params":{"pTermo":"1","pNumeroLivro":"3"}})"));
  EXPECT_EQ(trace[4]["report"], "terms");
  EXPECT_EQ(trace[4]["page"], 3);
  EXPECT_EQ(trace[5]["report"], "main");
  EXPECT_EQ(trace[5]["page"], 4);
}

TEST_F(SubReport, StartsOnANewPageAndEndPageBreaksIt) {
  BindEvents();
  TestTerms terms;
  terms.EndEachPart = true;
  Run([&] {
    Report->RepPrintSection(10);
    Report->RepInterno(terms);  // no page end asked: the terms still start on a new page
    Report->RepInterno(terms);
  });
  EXPECT_EQ(Sink.Pages.size(), 5u);
  EXPECT_EQ(Count("B1"), 1);
  for (int page = 1; page <= 5; ++page) EXPECT_EQ(Count("P" + std::to_string(page)), 1);
}

TEST_F(SubReport, AfterPageOfATermsPageMayPrintTheNextTerm) {
  // The closing term of a book printed from after-page, followed by the opening of the next one.
  TestTerms closing, opening;
  bool inTerm = false;
  int mainPagesClosed = 0;
  Report->OnAfterPage = [&](TObject*) {
    if (inTerm) return;
    ++mainPagesClosed;
    inTerm = true;
    Report->RepInterno(closing);
    Report->SetCSLIsPageEnd(true);
    Report->RepInterno(opening);
    inTerm = false;
    if (!Report->GetCSLIsPageEnd()) Report->SetCSLIsPageEnd(true);
  };
  Run([&] {
    Report->RepPrintSection(10);
    Report->SetCSLIsPageEnd(true);
    Report->RepPrintSection(10);
  });
  // main, 2 closing, 2 opening, main, then the last main page's terms: 2 + 2.
  EXPECT_EQ(Sink.Pages.size(), 10u);
  EXPECT_EQ(mainPagesClosed, 2);
  std::vector<std::string> reports;
  for (const auto& line : TraceLines()) {
    if (line["section"] != 2) reports.push_back(line["report"]);
  }
  EXPECT_EQ(reports, (std::vector<std::string>{"main", "main", "terms", "terms", "main", "main",
                                               "terms", "terms"}));
}

}  // namespace
