// The parameter set and its editors, the report-module base class, the host UI and handles.
#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "host/base/exception.h"
#include "host/engine/base_dll.h"
#include "host/engine/host_ui.h"
#include "support/expect_throw.h"

namespace {

// Tests the parts around the printing itself: the named parameters with their editors, the base
// class of report modules, the user interface the host can install, the message list and the
// report handles. Parameters live in a set that a report owns and a module reads and writes
// through RepParam. The installed interface is shared by the process, so a test that sets it also
// has to take it away.
TEST(ParamSet, NamesIgnoreCaseAndValuesReachTheEditor) {
  TkpqPowerParam params;
  params.Add("pImprimirTermos", "0");
  EXPECT_EQ(&params.Add("PIMPRIMIRTERMOS"), &params.Param("pimprimirtermos"));
  // The second Add found the existing entry and left its value alone.
  EXPECT_EQ(params.GetValues("pImprimirTermos"), "0");
  params.SetValues("pimprimirTERMOS", "1");
  EXPECT_EQ(params.Param("pImprimirTermos").Value(), "1");
  EXPECT_EQ(params.EdFindFieldControl("pImprimirTermos").GetAsString(), "1");
  params.SetValues("pNovo", "x");  // added when absent
  // Names come back in the order they were added and in their first spelling; the other spellings
  // used above made no new entries.
  EXPECT_EQ(params.Names(), (std::vector<std::string>{"pImprimirTermos", "pNovo"}));
  EXPECT_EQ(params.GetValues("pAusente"), "");
  // The lookups differ on a missing name: GetValues and FindParam answer quietly, while Param and
  // EdFindFieldControl throw.
  EXPECT_EQ(params.FindParam("pAusente"), nullptr);
}

// A position must stay valid as names are added, so 300 are put in before the first lookup, enough
// to make the storage grow several times.
TEST(ParamSet, PositionsOfNamesStayWhileTheSetGrows) {
  TkpqPowerParam params;
  constexpr std::size_t kNames = 300;
  for (std::size_t i = 0; i < kNames; ++i) params.Add("pNome" + std::to_string(i));
  for (std::size_t i = 0; i < kNames; ++i) {
    const std::size_t at = params.IndexOf("PNOME" + std::to_string(i));
    // Stops the test at the first wrong position, so At is not called with a bad index.
    ASSERT_EQ(at, i);
    EXPECT_EQ(params.At(at).Name(), "pNome" + std::to_string(i));
  }
  // Every name in the set begins with this text, but none equals it; lookups match whole names.
  EXPECT_EQ(params.IndexOf("pNome"), TkpqPowerParam::npos);
  EXPECT_EQ(params.IndexOf(""), TkpqPowerParam::npos);
  EXPECT_EQ(params.Count(), kNames);
  TkpqPowerParam other;
  EXPECT_NE(params.Serial(), other.Serial());
}

TEST(ParamSet, EditorsEnableAndDisable) {
  TkpqPowerParam params;
  params.Add("pCodigoCont");
  EXPECT_TRUE(params.EdFindFieldControl("pCodigoCont").Enabled());
  params.EdEnabledField("PCODIGOCONT", false);
  EXPECT_FALSE(params.EdFindFieldControl("pCodigoCont").Enabled());
  params.EdEnabledField("pCodigoCont", true);
  EXPECT_TRUE(params.EdFindFieldControl("pCodigoCont").Enabled());
}

TEST(ParamSet, Errors) {
  TkpqPowerParam params;
  EXPECT_THROW_MSG(params.Param("pFalta"), Exception, "Parâmetro \"pFalta\" não encontrado.");
  EXPECT_THROW(params.EdFindFieldControl("pFalta"), Exception);
  EXPECT_THROW(params.EdEnabledField("pFalta", true), Exception);
  EXPECT_THROW(params.Add(""), Exception);
  // The longest name accepted has 128 characters; this one is a single character over.
  EXPECT_THROW(params.Add(std::string(129, 'p')), Exception);
  EXPECT_NO_THROW(params.Add(std::string(128, 'p')));
}

class TestModule : public TkrwBaseDll {
 public:
  using TkrwBaseDll::TkrwBaseDll;
  // Static, because the class object is asked for the version before any module has been created.
  static std::string Versao() { return "[versao: teste]"; }
  // Prints through the report the module was created with, so it has to be called inside that
  // report's Execute, as the test below does.
  void ImprimirInterno() override { Relatorio().RepPrintSection(10); }
};

TEST(BaseDll, ReadsAndSetsTheReportParameters) {
  TkrwReport report(livro::pqLayout::LoadJson(kSmallLayout));
  TkrwBaseDllClassOf<TestModule> cls("TkTestModule");
  EXPECT_EQ(cls.ClassName(), "TkTestModule");
  EXPECT_EQ(cls.Versao(), "[versao: teste]");
  // The caller owns the module, which refers to the report without owning it. The report is
  // declared first and so is destroyed after the module.
  std::unique_ptr<TkrwBaseDll> module = cls.Create(report);
  EXPECT_EQ(&module->Relatorio(), &report);
  // With two arguments RepParam writes the report's parameter; with one it reads it.
  module->RepParam("pNumLivro", "Livro: 0001");
  EXPECT_EQ(report.GetParams().GetValues("pNumLivro"), "Livro: 0001");
  EXPECT_EQ(module->RepParam("PNUMLIVRO"), "Livro: 0001");
  EXPECT_EQ(module->RepParam("pAusente"), "");
  EXPECT_THROW(module->EstablishmentList(), Exception);
  EXPECT_TRUE(module->IsDrawNormal());
  int pages = 0;
  report.OnAfterPage = [&](TObject*) { ++pages; };
  report.Execute([&] {
    module->ImprimirInterno();
    module->RepEndOfPage(true);
    // The page was closed by the call itself, not by the end of Execute.
    EXPECT_EQ(pages, 1);
  });
}

// Records each call as a line of text and answers dialogs with 0, which the two-button question
// below can tell from the silent default's answer of 1.
class ScriptedUI : public livro::HostUserInterface {
 public:
  int MessageDlg(const std::string& text, TMsgDlgType type,
                 const std::vector<std::string>& captions) override {
    Seen.push_back(text + "|" + std::to_string(type) + "|" + std::to_string(captions.size()));
    return 0;
  }
  void ShowMessage(const std::string& text) override { Seen.push_back("msg:" + text); }
  void ShowProgress(int done, int total) override {
    Seen.push_back("progress:" + std::to_string(done) + "/" + std::to_string(total));
  }
  std::vector<std::string> Seen;
};

TEST(HostUI, DefaultIsSilentAndAnswersTheLastButton) {
  // With no interface installed the answer is the index of the last caption: 1 for two buttons, 2
  // for three.
  EXPECT_EQ(kMessageDlg("Atualizar?", mtConfirmation, {"Sim", "Não"}, 0, 1, 1), 1);
  EXPECT_EQ(kMessageDlg("Três", mtWarning, {"a", "b", "c"}, 0, 0, 2), 2);
  EXPECT_NO_THROW(ShowMessage("nada"));
}

TEST(HostUI, CallsGoToTheInstalledUI) {
  ScriptedUI ui;
  SetHostUI(&ui);
  TkrwReport report(livro::pqLayout::LoadJson(kSmallLayout));
  EXPECT_EQ(kMessageDlg("Atualizar?", mtConfirmation, {"Sim", "Não"}, 0, 1, 1), 0);
  ShowMessage("Falhou");
  report.CSLShowProgress(3, 10);
  // The interface is a local object held by pointer, so it is taken out before it goes out of
  // scope.
  SetHostUI(nullptr);
  // The 3 is the numeric value of mtConfirmation and the 2 is the number of captions.
  EXPECT_EQ(ui.Seen, (std::vector<std::string>{"Atualizar?|3|2", "msg:Falhou", "progress:3/10"}));
  EXPECT_EQ(kMessageDlg("x", mtError, {"Ok"}, 0, 0, 0), 0);  // silent again
}

// Messages and column titles stay readable on the report after Execute has returned, in the order
// they were added.
TEST(MessageList, CollectsTheRunsMessages) {
  TkrwReport report(livro::pqLayout::LoadJson(kSmallLayout));
  report.Execute([&] {
    report.MsgConfigurar({"Mensagem"});
    report.MsgMensagem(tmAviso, "Estab 1 : Regime de apuração diferente de SIMPLES.");
    report.MsgMensagem(tmNota, "Cancelado");
  });
  EXPECT_EQ(report.MessageColumns(), (std::vector<std::string>{"Mensagem"}));
  ASSERT_EQ(report.Mensagens().size(), 2u);
  EXPECT_EQ(report.Mensagens()[0].Kind, tmAviso);
  EXPECT_EQ(report.Mensagens()[1].Text, "Cancelado");
}

TEST(ReportHandles, EveryLiveReportHasAUniqueHandle) {
  auto first = std::make_unique<TkrwReport>(livro::pqLayout::LoadJson(kSmallLayout));
  auto second = std::make_unique<TkrwReport>(livro::pqLayout::LoadJson(kSmallLayout));
  EXPECT_NE(first->Handle(), 0);
  EXPECT_NE(first->Handle(), second->Handle());
  EXPECT_EQ(FindReportByHandle(first->Handle()), first.get());
  EXPECT_EQ(FindReportByHandle(second->Handle()), second.get());
  // Copied while the report still exists, since the handle cannot be read from it after the reset.
  const std::int32_t gone = first->Handle();
  first.reset();
  // Destroying a report takes its handle out of the lookup, so an old handle gives null and not a
  // dangling pointer, and the other report is still found.
  EXPECT_EQ(FindReportByHandle(gone), nullptr);
  EXPECT_EQ(FindReportByHandle(second->Handle()), second.get());
  EXPECT_EQ(FindReportByHandle(0), nullptr);
  // Any number may be passed in: a value that belongs to no live report is looked up, not
  // converted to a pointer, and gives null.
  EXPECT_EQ(FindReportByHandle(0x12345678), nullptr);
  EXPECT_EQ(FindReportByHandle(-1), nullptr);
  EXPECT_THROW(TkrwReport(nullptr), Exception);
}

}  // namespace
