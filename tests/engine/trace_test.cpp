// The trace: one JSON object per printed section, with the parameters its labels show.
#include <gtest/gtest.h>

#include "engine_fixture.h"

namespace {

using TraceTest = EngineTest;

// RepPrintSection(10) is the first print, so it opens page 1 and section 1 gets its own trace line
// before section 10. The parameters are set beforehand, which is why section 1 already carries
// pNumFolha. pOculto appears in no line because none of these sections has a label for it, and
// section 14 still writes an empty params object.
TEST_F(TraceTest, OneLinePerSectionWithTheShownParameters) {
  Run([&] {
    Report->GetParams().SetValues("pNumFolha", "Folha: 0001");
    Report->GetParams().SetValues("pTexto", "Compra para comercialização \"especial\"");
    Report->GetParams().SetValues("pOculto", "fica fora");
    Report->RepPrintSection(10);
    Report->RepPrintSection(14);
  });
  EXPECT_EQ(TraceOut.str(),
            "{\"pass\":1,\"report\":\"main\",\"page\":1,\"section\":1,"
            "\"params\":{\"pNumFolha\":\"Folha: 0001\"}}\n"
            "{\"pass\":1,\"report\":\"main\",\"page\":1,\"section\":10,"
            "\"params\":{\"pTexto\":\"Compra para comercialização \\\"especial\\\"\"}}\n"
            "{\"pass\":1,\"report\":\"main\",\"page\":1,\"section\":14,\"params\":{}}\n");
}

TEST_F(TraceTest, ParametersAsTheyStandWhenTheSectionPrints) {
  Run([&] {
    for (const char* text : {"a", "b"}) {
      Report->GetParams().SetValues("pTexto", text);
      Report->RepPrintSection(10);
    }
  });
  auto lines = TraceLines();
  // Three lines for two prints: index 0 is section 1, printed when the page opened.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1]["params"]["pTexto"], "a");
  EXPECT_EQ(lines[2]["params"]["pTexto"], "b");
}

TEST_F(TraceTest, NoTraceNoSinkStillPaginates) {
  Report->SetTrace(nullptr);
  Report->SetSink(nullptr);
  Run([&] {
    for (int i = 0; i < 9; ++i) Report->RepPrintSection(10);
  });
  EXPECT_EQ(Report->PageCount(), 2);
  EXPECT_TRUE(TraceOut.str().empty());
}

}  // namespace
