// Shared pieces of the engine tests.
#include "engine_fixture.h"

#include <algorithm>

// Gives engine tests a report built on a small JSON layout, with a sink that keeps its pages and a
// stream that takes its trace. A test may call BindEvents, then passes its printing steps to Run,
// and afterwards inspects the pages, the event log and the parsed trace.
const char* const kSmallLayout = R"({
  "mode": "graphic", "page": {"width": 400, "height": 100, "margins": [0, 0, 0, 0]},
  "sections": [
    {"number": 1, "height": 20, "labels": [
      {"name": "etiFolha", "param": "pNumFolha", "width": 100, "height": 10},
      {"name": "etiDuasPassagens", "text": "", "left": 200, "width": 100, "height": 10}]},
    {"number": 9, "height": 10, "labels": [{"name": "etiBloco", "text": "BLOCO", "width": 100}]},
    {"number": 10, "height": 10, "labels": [
      {"name": "etiTexto", "param": "pTexto", "width": 80, "height": 10},
      {"name": "etiOculta", "param": "pOculto", "left": 100, "width": 50, "visible": false}],
     "shapes": [{"name": "Linha1D11", "kind": "vline", "height": 10}]},
    {"number": 14, "height": 10},
    {"number": 15, "height": 15},
    {"number": 18, "height": 10},
    {"number": 20, "height": 150}
  ]})";

const char* const kTextLayout = R"({
  "mode": "text", "pageWidth": 40, "pageHeight": 30,
  "sections": [
    {"number": 1, "height": 3},
    {"number": 10, "height": 1, "labels": [
      {"name": "etiTexto", "param": "pTexto", "width": 12, "height": 1}]}
  ]})";

EngineTest::EngineTest()
    : Report(std::make_unique<TkrwReport>(livro::pqLayout::LoadJson(kSmallLayout))) {
  // The report gets pointers to the fixture's own members. A test that puts another report in
  // place must attach the sink again, and the trace if it wants one.
  Report->SetSink(&Sink);
  Report->SetTrace(&TraceOut);
}

// Must be called before Run, otherwise the log stays empty. It binds to the current Report, so a
// replaced one needs it again.
void EngineTest::BindEvents() {
  Report->OnBeforeSection = [this](TObject*, int section) {
    Log.push_back("B" + std::to_string(section));
  };
  Report->OnAfterSection = [this](TObject*, int section) {
    Log.push_back("A" + std::to_string(section));
  };
  Report->OnAfterPage = [this](TObject*) {
    Log.push_back("P" + std::to_string(Report->PageCount()));
  };
}

void EngineTest::Run(const std::function<void()>& printRun) {
  Report->Execute(printRun);
}

std::vector<nlohmann::json> EngineTest::TraceLines() const {
  std::vector<nlohmann::json> lines;
  std::istringstream in(TraceOut.str());
  // A trace line that is not valid JSON throws and so fails the test.
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  return lines;
}

std::vector<std::string> EngineTest::Texts(const livro::Page& page) {
  std::vector<std::string> texts;
  for (const livro::PageText& text : page.Texts) texts.push_back(text.Text);
  return texts;
}

int EngineTest::Count(const std::string& entry) const {
  // Entries are compared whole: "B1" does not count "B10".
  return static_cast<int>(std::count(Log.begin(), Log.end(), entry));
}
