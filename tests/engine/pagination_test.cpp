// Page breaks, the page-end flag, after-page timing, the header events and the room tests.
#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "host/base/exception.h"

namespace {

using Pagination = EngineTest;

// Drives a report through small print runs and checks on which page each section lands, when a
// page is closed and in which order the events fire. The layout has a 100-point body, a 20-point
// header (section 1) and 10-point rows (section 10), so the expected pages can be worked out by
// hand. Closed pages arrive in Sink, printed sections in the trace, and the bound events in Log as
// B, A or P with a number. A test that needs its own handler sets it after BindEvents, which would
// otherwise replace it.
std::vector<int> PagesOf(const std::vector<nlohmann::json>& trace, int section) {
  std::vector<int> pages;
  for (const auto& line : trace) {
    // One entry for every time the section was printed, in print order, so repeats in the result
    // count the sections on that page.
    if (line["section"] == section) pages.push_back(line["page"].get<int>());
  }
  return pages;
}

TEST_F(Pagination, SectionsThatDoNotFitOpenANewPageUnderTheHeader) {
  BindEvents();
  Run([&] {
    for (int i = 0; i < 20; ++i) Report->RepPrintSection(10);
  });
  // 8 rows fit under a 20-point header on a 100-point body.
  ASSERT_EQ(Sink.Pages.size(), 3u);
  // Twenty rows at eight a page fall as 8 + 8 + 4.
  EXPECT_EQ(PagesOf(TraceLines(), 10),
            (std::vector<int>{1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3}));
  EXPECT_EQ(PagesOf(TraceLines(), 1), (std::vector<int>{1, 2, 3}));
  // Every page opens with before/after of section 1; after-page once per page, in order.
  std::vector<std::string> expectedStart = {"B1", "A1", "B10", "A10"};
  EXPECT_TRUE(std::equal(expectedStart.begin(), expectedStart.end(), Log.begin()));
  EXPECT_EQ(Count("B1"), 3);
  EXPECT_EQ(Count("A1"), 3);
  // The number after P is the page count at the closing, so the three closings are spread over
  // three different names.
  EXPECT_EQ(Count("P1") + Count("P2") + Count("P3"), 3);
  auto page2 = std::find(Log.begin(), Log.end(), "P1");
  ASSERT_NE(page2, Log.end());
  EXPECT_EQ(*(page2 + 1), "B1");  // the new page's header follows the closed page at once
  EXPECT_EQ(Log.back(), "P3");    // the open page is closed when the pass ends
  for (std::size_t i = 0; i < Sink.Pages.size(); ++i) {
    EXPECT_EQ(Sink.Pages[i].Number, static_cast<int>(i) + 1);
  }
}

TEST_F(Pagination, PageEndFlagClosesThePageAtOnceAndOnlyOnce) {
  using Ender = void (*)(TkrwReport&);
  // The lambdas capture nothing and so convert to a plain function pointer, which lets one loop
  // put both ways of ending a page through the same checks.
  const std::vector<std::pair<const char*, Ender>> enders = {
      {"SetCSLIsPageEnd", [](TkrwReport& r) { r.SetCSLIsPageEnd(true); }},
      {"RepEndOfPage", [](TkrwReport& r) { r.RepEndOfPage(true); }},
  };
  for (const auto& [name, end] : enders) {
    SCOPED_TRACE(name);
    // Log and Sink belong to the fixture and outlive one turn of the loop; left as they were, the
    // first ender's events and pages would be counted for the second.
    Log.clear();
    Sink.Pages.clear();
    BindEvents();
    Run([&] {
      Report->RepPrintSection(10);
      end(*Report);
      EXPECT_EQ(Log.back(), "P1");  // after-page fired at the call
      EXPECT_TRUE(Report->GetCSLIsPageEnd());
      end(*Report);  // no open page: only the flag
      end(*Report);
      EXPECT_EQ(Count("P1"), 1);
      Report->RepPrintSection(10);
      EXPECT_FALSE(Report->GetCSLIsPageEnd());  // cleared when the page opened
    });
    // One row on each page. The two extra calls between them must not have produced an empty page.
    EXPECT_EQ(Sink.Pages.size(), 2u);
    EXPECT_EQ(Count("P1"), 1);
    EXPECT_EQ(Count("P2"), 1);
    EXPECT_EQ(Count("B1"), 2);
  }
}

// With no page open there is nothing to close, so the flag causes no event. Opening the first page
// clears it, which is why the second row stays on page 1 instead of breaking again.
TEST_F(Pagination, FlagWithoutOpenPageOnlySetsIt) {
  BindEvents();
  Run([&] {
    Report->SetCSLIsPageEnd(true);
    EXPECT_TRUE(Log.empty());
    Report->RepPrintSection(10);
    Report->RepPrintSection(10);
  });
  EXPECT_EQ(Sink.Pages.size(), 1u);
  EXPECT_EQ(Log, (std::vector<std::string>{"B1", "A1", "B10", "A10", "B10", "A10", "P1"}));
}

// Sets the flag from inside the handler that the closing itself calls. That must not start a
// second closing of the same page, whether the page was ended by the flag or by lack of room.
TEST_F(Pagination, AfterPageHandlerSettingTheFlagAgainDoesNotCloseTwice) {
  BindEvents();
  Report->OnAfterPage = [this](TObject*) {
    Log.push_back("P" + std::to_string(Report->PageCount()));
    if (!Report->GetCSLIsPageEnd()) Report->SetCSLIsPageEnd(true);
    Report->SetCSLIsPageEnd(true);
  };
  Run([&] {
    Report->RepPrintSection(10);
    Report->SetCSLIsPageEnd(true);
    Report->RepPrintSection(10);
    // With the row before the loop this makes ten rows: eight fill page 2 and two go on to page 3,
    // so one closing here comes from lack of room.
    for (int i = 0; i < 9; ++i) Report->RepPrintSection(10);  // one break by room
  });
  EXPECT_EQ(Sink.Pages.size(), 3u);
  EXPECT_EQ(Count("P1"), 1);
  EXPECT_EQ(Count("P2"), 1);
  EXPECT_EQ(Count("P3"), 1);
}

TEST_F(Pagination, SectionPrintedByAfterPageGoesOnANewPage) {
  BindEvents();
  bool printed = false;
  Report->OnAfterPage = [&](TObject*) {
    Log.push_back("P" + std::to_string(Report->PageCount()));
    // The guard limits the handler to its first call. Printing at every closing would open a new
    // page each time, and that page would have to be closed in turn.
    if (!printed) {
      printed = true;
      Report->GetParams().SetValues("pTexto", "from after-page");
      Report->RepPrintSection(10);
    }
  };
  Run([&] {
    Report->GetParams().SetValues("pTexto", "first");
    Report->RepPrintSection(10);
    // The handler runs inside this call: it changes pTexto and prints its row on page 2 before the
    // call returns. "next" is therefore set afterwards, or the handler's text would replace it.
    Report->SetCSLIsPageEnd(true);
    Report->GetParams().SetValues("pTexto", "next");
    Report->RepPrintSection(10);
  });
  auto trace = TraceLines();
  ASSERT_EQ(trace.size(), 5u);  // header, row, header, row, row
  EXPECT_EQ(trace[3]["params"]["pTexto"], "from after-page");
  EXPECT_EQ(trace[3]["page"], 2);
  EXPECT_EQ(trace[2]["section"], 1);
  EXPECT_EQ(trace[2]["page"], 2);
  EXPECT_EQ(trace[4]["page"], 2);  // the run goes on on the page the handler opened
  EXPECT_EQ(Sink.Pages.size(), 2u);
  EXPECT_EQ(Count("P1"), 1);
  EXPECT_EQ(Count("P2"), 1);
}

TEST_F(Pagination, AfterSectionOfTheHeaderPrintsTheBlockHeadingOnEveryPage) {
  Report->OnAfterSection = [this](TObject*, int section) {
    // The heading raises events of its own; without the test for section 1 it would ask for
    // another heading from its own after-section.
    if (section == 1) Report->RepPrintSection(9);
  };
  Run([&] {
    // Fourteen rows fill two pages of seven exactly, so a page opened too early would show up as a
    // third one.
    for (int i = 0; i < 14; ++i) Report->RepPrintSection(10);
  });
  // Header 20 + heading 10 leave room for 7 rows.
  ASSERT_EQ(Sink.Pages.size(), 2u);
  for (const livro::Page& page : Sink.Pages) {
    ASSERT_GE(page.Texts.size(), 3u);
    // The header puts two texts on the page, so index 2 is the heading and index 3 the first row's
    // text.
    EXPECT_EQ(page.Texts[2].Text, "BLOCO");
    EXPECT_DOUBLE_EQ(page.Texts[2].Y, 20);
    EXPECT_DOUBLE_EQ(page.Texts[3].Y, 30);  // first row under the heading
  }
  EXPECT_EQ(PagesOf(TraceLines(), 9), (std::vector<int>{1, 2}));
}

TEST_F(Pagination, RoomTestsAnswerForTheOpenPageOrAFreshOne) {
  Run([&] {
    // No open page: as on a fresh page under the header (80 points of room).
    EXPECT_TRUE(Report->CodeCanPrintSection(18));
    EXPECT_FALSE(Report->CodeCanPrintSection(20));
    // The list holds pairs of section and count: six of section 14 at 10 points and one of section
    // 15 at 15 points.
    EXPECT_TRUE(Report->CodeCanPrintSection({14, 6, 15, 1}));   // 75
    EXPECT_FALSE(Report->CodeCanPrintSection({14, 7, 15, 1}));  // 85
    for (int i = 0; i < 6; ++i) Report->RepPrintSection(10);    // 80 used, 20 left
    EXPECT_TRUE(Report->CodeCanPrintSection(18));
    EXPECT_FALSE(Report->CodeCanPrintSection({14, 2, 15, 1}));  // 35
    // Two rows of 10 points need exactly the 20 that are left; an exact fit counts as room.
    EXPECT_TRUE(Report->CodeCanPrintSection({14, 2}));
    // A count of zero adds no height, so the 15 points of section 15 are left out and 10 are
    // needed.
    EXPECT_TRUE(Report->CodeCanPrintSection({14, 1, 15, 0}));
    Report->RepPrintSection(10);  // 10 left
    EXPECT_TRUE(Report->CodeCanPrintSection(18));
    EXPECT_FALSE(Report->CodeCanPrintSection(15));
    Report->RepPrintSection(10);  // page full
    EXPECT_FALSE(Report->CodeCanPrintSection(18));
    // Nothing to print fits even on a full page. The vector is spelled out because bare braces
    // could also be taken for a single section number.
    EXPECT_TRUE(Report->CodeCanPrintSection(std::vector<int>{}));
    // Closes the full page, so the 35 points asked for next are measured against the 80 of a fresh
    // page.
    Report->SetCSLIsPageEnd(true);  // next page is fresh again
    EXPECT_TRUE(Report->CodeCanPrintSection({14, 2, 15, 1}));
  });
}

TEST_F(Pagination, ListFormAnswersForTwoValueLinesAndAClosing) {
  Run([&] {
    for (int i = 0; i < 4; ++i) Report->RepPrintSection(10);   // 60 used, 40 left
    EXPECT_TRUE(Report->CodeCanPrintSection({14, 2, 15, 1}));  // 35
    Report->RepPrintSection(10);                               // 30 left
    EXPECT_FALSE(Report->CodeCanPrintSection({14, 2, 15, 1}));
    EXPECT_TRUE(Report->CodeCanPrintSection({14, 1, 15, 1}));  // 25
  });
}

TEST_F(Pagination, RoomTestErrors) {
  Run([&] {
    EXPECT_THROW(Report->CodeCanPrintSection(77), Exception);
    // Section 15 has no count here; a list that does not divide into pairs is refused, not cut
    // short.
    EXPECT_THROW(Report->CodeCanPrintSection({14, 2, 15}), Exception);
    EXPECT_THROW(Report->CodeCanPrintSection({14, -1}), Exception);
    EXPECT_THROW(Report->CodeCanPrintSection({77, 1}), Exception);
    EXPECT_THROW(Report->RepPrintSection(77), Exception);
  });
}

// A section that fits no page must not make the engine open pages forever. The first one prints
// under the header of page 1, the second moves to page 2, and as no room is left there the row
// goes to page 3.
TEST_F(Pagination, SectionTallerThanAPageStillPrints) {
  BindEvents();
  Run([&] {
    Report->RepPrintSection(20);
    Report->RepPrintSection(20);
    Report->RepPrintSection(10);
  });
  EXPECT_EQ(Sink.Pages.size(), 3u);
  EXPECT_EQ(PagesOf(TraceLines(), 20), (std::vector<int>{1, 2}));
  EXPECT_EQ(PagesOf(TraceLines(), 10), (std::vector<int>{3}));
}

TEST_F(Pagination, PageEndDuringTheHeaderWaitsForTheHeaderToFinish) {
  BindEvents();
  int headers = 0;
  Report->OnBeforeSection = [&](TObject*, int section) {
    // Counts headers and sets the flag during the first one; setting it in every header would
    // break every page after its first row.
    if (section == 1 && ++headers == 1) Report->SetCSLIsPageEnd(true);
  };
  Run([&] {
    Report->RepPrintSection(10);  // on the first page, under its header
    Report->RepPrintSection(10);  // the flag set during the header breaks the page here
  });
  EXPECT_EQ(Sink.Pages.size(), 2u);
  EXPECT_EQ(PagesOf(TraceLines(), 10), (std::vector<int>{1, 2}));
}

TEST_F(Pagination, LabelsShowParameterTextsAndHonourVisibility) {
  Run([&] {
    Report->GetParams().SetValues("pNumFolha", "Folha: 0007");
    Report->GetParams().SetValues("pTexto", "linha");
    Report->GetParams().SetValues("pOculto", "nao aparece");
    Report->RepPrintSection(10);
    // Visibility is read when a section is printed, so this affects the second row and leaves the
    // first as it was.
    Report->LabelByName("etiTexto").Visible = false;
    Report->ShapeByName("Linha1D11").Visible = false;
    Report->RepPrintSection(10);
  });
  ASSERT_EQ(Sink.Pages.size(), 1u);
  const livro::Page& page = Sink.Pages[0];
  // The hidden label adds no entry at all, not even an empty one: the second row leaves the list
  // as the first row made it.
  EXPECT_EQ(Texts(page), (std::vector<std::string>{"Folha: 0007", "", "linha"}));
  EXPECT_EQ(page.Shapes.size(), 1u);
  // Positions are measured on the page: the row starts right below the 20-point header.
  EXPECT_DOUBLE_EQ(page.Texts[2].Y, 20);
  EXPECT_DOUBLE_EQ(page.Texts[2].Width, 80);
  EXPECT_THROW(Report->LabelByName("etiNaoExiste"), Exception);
  EXPECT_THROW(Report->ShapeByName("Nada"), Exception);
  // Comparing addresses shows that both spellings reach the same label object.
  EXPECT_EQ(&Report->LabelByName("ETITEXTO"), &Report->LabelByName("etiTexto"));
}

// A page still open when the print run throws is discarded: it does not reach the sink and its
// after-page event does not fire. The exception goes on to the caller, and the same report can be
// run again.
TEST_F(Pagination, ExceptionInThePrintRunDropsTheOpenPage) {
  BindEvents();
  EXPECT_THROW(Run([&] {
                 Report->RepPrintSection(10);
                 throw Exception("falhou");
               }),
               Exception);
  EXPECT_TRUE(Sink.Pages.empty());
  EXPECT_EQ(Count("P1"), 0);
  EXPECT_TRUE(Report->IsDrawNormal());
  Run([&] { Report->RepPrintSection(10); });  // the next run starts clean
  EXPECT_EQ(Sink.Pages.size(), 1u);
}

}  // namespace
