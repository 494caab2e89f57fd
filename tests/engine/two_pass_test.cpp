// "@PageCount": two passes on the same report, the first laid out without drawing.
#include <gtest/gtest.h>

#include "engine_fixture.h"

namespace {

using TwoPasses = EngineTest;

/// Prints a run whose page breaks come from room, the page-end flag and an after-page print.
void PrintMixedRun(TkrwReport& report) {
  for (int i = 0; i < 11; ++i) {
    report.GetParams().SetValues("pTexto", "linha " + std::to_string(i));
    report.RepPrintSection(10);
  }
  report.SetCSLIsPageEnd(true);
  report.RepPrintSection(15);
  report.RepPrintSection(20);
  report.RepPrintSection(10);
}

TEST_F(TwoPasses, PageCountAsksForTwoPassesWithTheSamePages) {
  std::vector<bool> drawNormal;
  std::vector<int> sinkPagesAtPassStart;
  Report->OnBeforeReport = [this](TObject*) {
    Report->LabelByName("etiDuasPassagens").Text = "Total: @PageCount folhas";
  };
  Run([&] {
    drawNormal.push_back(Report->IsDrawNormal());
    sinkPagesAtPassStart.push_back(static_cast<int>(Sink.Pages.size()));
    PrintMixedRun(*Report);
  });
  EXPECT_EQ(drawNormal, (std::vector<bool>{false, true}));
  EXPECT_EQ(sinkPagesAtPassStart, (std::vector<int>{0, 0}));  // the first pass draws nothing
  ASSERT_EQ(Sink.Pages.size(), 5u);
  EXPECT_EQ(Report->TotalPages(), 5);
  EXPECT_EQ(Sink.Pages[0].Texts[1].Text, "Total: 5 folhas");

  // The same sections on the same pages in both passes.
  std::vector<std::pair<int, int>> pass1, pass2;
  for (const auto& line : TraceLines()) {
    auto& into = line["pass"] == 1 ? pass1 : pass2;
    into.emplace_back(line["page"].get<int>(), line["section"].get<int>());
  }
  EXPECT_FALSE(pass1.empty());
  EXPECT_EQ(pass1, pass2);
  EXPECT_EQ(pass2.back(), std::make_pair(5, 10));
  EXPECT_TRUE(Report->IsDrawNormal());
}

TEST_F(TwoPasses, WithoutPageCountOnePassDraws) {
  std::vector<bool> drawNormal;
  Run([&] {
    drawNormal.push_back(Report->IsDrawNormal());
    PrintMixedRun(*Report);
  });
  EXPECT_EQ(drawNormal, (std::vector<bool>{true}));
  EXPECT_EQ(Sink.Pages.size(), 5u);
  for (const auto& line : TraceLines()) EXPECT_EQ(line["pass"], 1);
}

TEST_F(TwoPasses, EachPassStartsWithoutOpenPageAndClosesItsLastPage) {
  Report->LabelByName("etiDuasPassagens").Text = "@PageCount";
  std::vector<int> closedAtPassStart;
  int afterPages = 0;
  Report->OnAfterPage = [&](TObject*) { ++afterPages; };
  Run([&] {
    closedAtPassStart.push_back(Report->PageCount());
    EXPECT_FALSE(Report->GetCSLIsPageEnd());
    Report->RepPrintSection(10);
    Report->SetCSLIsPageEnd(true);  // left set at the end of the pass
  });
  EXPECT_EQ(closedAtPassStart, (std::vector<int>{0, 0}));
  EXPECT_EQ(afterPages, 2);
  EXPECT_EQ(Sink.Pages.size(), 1u);
  EXPECT_EQ(Sink.Pages[0].Number, 1);
}

}  // namespace
