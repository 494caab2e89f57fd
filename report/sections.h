// The book layouts' section numbers and the report's layout modes and heading kinds, named once
// for every printer of the report.
#pragma once

/// `FModeloImpressao`: the layout the book is printed in.
constexpr int kModeloGrafico = 1;
constexpr int kModeloTexto = 2;

/// `FTipoCabecalho`: the block heading printed after each page header.
constexpr int kSemCabecalho = 0;
constexpr int kCabecalhoMovimento = 1;  // section kSecaoTituloBloco
constexpr int kCabecalhoResumo = 2;     // section kSecaoCabecalhoResumo, graphic layout only

/// Sections of the book layouts, by their role.
constexpr int kSecaoCabecalho = 1;    // page header
constexpr int kSecaoTituloBloco = 9;  // heading of the entries or exits table
constexpr int kSecaoLinha = 10;       // row of the entries or exits table
constexpr int kSecaoFechamentoTabela =
    11;                                 // closing line of a table (graphic); an observation (text)
constexpr int kSecaoTexto = 12;         // text row (with value columns) of a framed block
constexpr int kSecaoTitulo = 13;        // title of a framed block
constexpr int kSecaoValor = 14;         // value line of the summary and state blocks
constexpr int kSecaoSeparador = 15;     // separator; closes the tables of the text layout
constexpr int kSecaoFechamento = 17;    // closing line of a framed block
constexpr int kSecaoEspacoRodape = 18;  // room a block needs above the page foot
constexpr int kSecaoCabecalhoResumo = 19;  // heading of the summary blocks, graphic layout

/// Kinds of the state blocks, as their titles take them.
constexpr int kBlocoSubstituicao = 13;
constexpr int kBlocoDifal = 77;
