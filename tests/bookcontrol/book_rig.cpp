// The scripted period loop of the book-control tests.
#include "book_rig.h"

namespace bookcontrol_test {

namespace {

// Turns a captured trace into page tokens and drives the report through a scripted print run.
// RodarPeriodos runs once per pass and calls the report's own steps in a fixed order, with state
// kept on the report between the passes. Lados reads the resulting trace lines and gives one token
// per page, and Roteiro reduces that list by folding the blank back of a term into the term.
std::string Digits(const std::string& text) {
  const auto colon = text.rfind(": ");
  // "Livro: 0012" leaves "0012" and then "12"; one digit is kept, so "0000" becomes "0".
  std::string n = colon == std::string::npos ? text : text.substr(colon + 2);
  while (n.size() > 1 && n.front() == '0') n.erase(n.begin());
  return n;
}

}  // namespace

std::vector<std::string> Roteiro(const std::vector<livro_test::TraceLine>& lines, int pass) {
  std::vector<std::string> tokens;
  for (const std::string& t : Lados(lines, pass)) {
    // The blank back of a term's sheet is part of that term.
    const bool versoDeTermo =
        t == "BRANCO" && !tokens.empty() &&
        (tokens.back().rfind("ABRE ", 0) == 0 || tokens.back().rfind("FECHA ", 0) == 0);
    // A numbered blank such as BRANCO1.2 does not match the plain word, so it stays even right
    // after a term.
    if (!versoDeTermo) tokens.push_back(t);
  }
  return tokens;
}

std::vector<std::string> Lados(const std::vector<livro_test::TraceLine>& lines, int pass) {
  std::vector<std::string> tokens;
  // No page has this number, so the first line of the pass starts a token.
  int page = -1;
  for (const auto& line : lines) {
    if (line.Pass != pass) continue;
    if (line.Page != page) {
      page = line.Page;
      if (line.Report == "terms") {
        tokens.push_back((line.Param("pTermo") == "1" ? "ABRE " : "FECHA ") +
                         line.Param("pNumeroLivro") + "/" + line.Param("pNumeroFolha"));
      } else if (line.Section == 1 && !line.Param("pNumFolha").empty()) {
        tokens.push_back("P" + Digits(line.Param("pNumLivro")) + "." +
                         Digits(line.Param("pNumFolha")));
      } else {
        tokens.push_back("P-");
      }
    }
    if (line.Report == "main" && line.Section == 12 && line.Param("pTexto") == kLegendaEmBranco) {
      // A numbered blank page keeps its number: "BRANCO1.4".
      const std::string& t = tokens.back();
      // The caption comes after the page header, so the page already has a token, which is
      // rewritten: P1.4 becomes BRANCO1.4 and P- becomes BRANCO.
      tokens.back() = "BRANCO" + (t.rfind("P", 0) == 0 && t != "P-" ? t.substr(1) : std::string());
    }
  }
  return tokens;
}

void BookRig::RodarPeriodos(TLivroTeste& l) {
  TkrwReport& rel = l.Relatorio();
  l.FTipoCabecalho = 1;
  l.FTermo = false;
  rel.OnBeforeSection = [&l](TObject* s, int section) { l.DoBeforeSection(s, section); };
  rel.OnAfterSection = [&l](TObject* s, int section) { l.DoAfterSection(s, section); };
  rel.OnAfterPage = [&l](TObject* s) { l.DoAfterPage(s); };
  l.FDMControleLivro = CriarControleLivro();
  // The book settings created in the first pass are still there in the second, and that is how the
  // second is recognised. Without terms they are not created here.
  l.FSegundaPassagem = l.cdsConfigLivro != nullptr;
  if (!l.FSegundaPassagem && l.FImprimirTermos) {
    l.CriarConfigLivro();
  }
  if (!l.FSegundaPassagem && l.FImprimirTermos && CriarTermos) {
    auto dm = CriarDMNovo(
        l.FModeloImpressao == 1 ? livro_test::kTermsGraphic : livro_test::kTermsText, nullptr);
    // The cast comes before the release: if it throws, dm still owns the module and frees it.
    TkDMReport& sub = CastAs<TkDMReport>(dm.get());
    dm.release();
    l.FDMRepAE.reset(&sub);
  }
  TkClientDataSet& lista = *rel.EstablishmentList();
  l.fldCodigoEmpresa = &lista.FieldByName("CodigoEmpresa");
  l.fldCodigoEstab = &lista.FieldByName("CodigoEstab");
  lista.First();
  for (std::size_t e = 0; !lista.Eof(); ++e, lista.Next()) {
    l.FDMControleLivro->SetCodigoEmpresa(l.fldCodigoEmpresa->AsInteger());
    l.FDMControleLivro->SetCodigoEstab(l.fldCodigoEstab->AsInteger());
    l.FDMControleLivro->SetDataInicial(DataInicial);
    l.FDMControleLivro->SetDataFinal(DataFinal);
    l.FDMControleLivro->SetTipoLivro(6);
    // Throws when the test gave fewer period lists than there are establishments.
    const std::vector<PeriodoTeste>& periodos = Periodos.at(e);
    l.cdsPeriodo = std::make_unique<TkClientDataSet>();
    l.cdsPeriodo->AddField("DATAINICIAL", TFieldType::ftDate);
    l.cdsPeriodo->AddField("DATAFINAL", TFieldType::ftDate);
    l.cdsPeriodo->CreateDataSet();
    for (const auto& p : periodos) {
      l.cdsPeriodo->AppendRecord({TVariant::Date(p.Inicio), TVariant::Date(p.Fim)});
    }
    if (!periodos.empty()) {
      l.FLivAtual = 0;
      l.FTotPagina = 0;
      l.FLadoInicial = rel.PageCount();
      l.cdsPeriodo->First();
      for (std::size_t i = 0; !l.cdsPeriodo->Eof(); ++i) {
        const PeriodoTeste& p = periodos[i];
        l.FPeriodoInicial = p.Inicio;
        l.FPeriodoFinal = p.FimEfetivo != 0 ? p.FimEfetivo : p.Fim;
        // A skipped period still moves the cursor, so that i and the dataset row stay on the same
        // period.
        if (p.Pular) {
          l.cdsPeriodo->Next();
          continue;
        }
        l.IniciarPeriodoLivro();
        l.FTipoCabecalho = 1;
        if (ImprimirPeriodo) {
          ImprimirPeriodo(l, p);
        } else {
          for (int r = 0; r < p.Linhas; ++r) {
            // The text is the period end, a dash and the row number; the sweep tests cut it at the
            // dash to learn which period a row belongs to.
            rel.GetParams().SetValues("pLinha", fmt::format("{}-{}", DateToStr(p.Fim), r + 1));
            rel.RepPrintSection(10);
          }
        }
        // The cursor moves first, so the break test runs with the next period as the current row,
        // or at the end of the data after the last one.
        l.cdsPeriodo->Next();
        l.VerificarQuebraLivro();
        // Ends the page so that the next period starts on a new one, unless the break test has
        // already done so.
        if (!rel.GetCSLIsPageEnd()) rel.SetCSLIsPageEnd(true);
      }
      l.FDMControleLivro->ConferirNumeracaoGravada();
      if (FecharLivroNoFim) l.EncerrarLivroEstab();
    }
    l.AvisarNumeracaoLivro();
  }
  // Stores once for all establishments, and must come before the control module is released below.
  l.GravarNumeracaoLivro();
  l.cdsPeriodo.reset();
  l.FDMControleLivro.reset();
  // The first pass keeps the terms report and settings for the second. Dropping them after the
  // drawing pass lets a later run on the same rig begin as a first pass again.
  if (rel.IsDrawNormal() && l.FSegundaPassagem) {
    l.FDMRepAE.reset();
    l.cdsConfigLivro.reset();
  }
  // The handlers hold a reference to the report object, so they are removed before the run
  // returns.
  rel.OnBeforeSection = nullptr;
  rel.OnAfterSection = nullptr;
  rel.OnAfterPage = nullptr;
}

}  // namespace bookcontrol_test
