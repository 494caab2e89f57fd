// The lines of the book's summary of values that an assessment writes: their classification,
// code, number in the book (none on a title) and title, shared by every importer.
#pragma once

#include <array>

namespace livro {

struct SummaryLine {
  int Classif;
  int Codigo;
  const char* Seq;  // null: a title
  const char* Descricao;
};

inline constexpr std::array<SummaryLine, 19> kSummaryLines = {{
    {1, 1100, nullptr, "DÉBITO DO IMPOSTO"},
    {1, 1101, "1", "(+) Por saídas com débito do imposto"},
    {1, 1102, "2", "(+) Outros débitos"},
    {1, 1103, "3", "(+) Estornos de créditos"},
    {1, 1104, "4", "(=) Subtotal"},
    {2, 1200, nullptr, "CRÉDITO DO IMPOSTO"},
    {2, 1201, "5", "(+) Por entradas com crédito do imposto"},
    {2, 1202, "6", "(+) Outros créditos"},
    {2, 1203, "7", "(+) Estornos de débitos"},
    {2, 1204, "8", "(=) Subtotal"},
    {2, 1205, "9", "(+) Saldo credor do período anterior"},
    {2, 1206, "10", "(=) Total"},
    {3, 1300, nullptr, "APURAÇÃO DOS SALDOS"},
    {3, 1301, "11", "(=) Saldo devedor (débito menos crédito)"},
    {3, 1302, "12", "(-) Deduções"},
    {3, 1303, "13", "(=) Imposto a recolher"},
    {3, 1304, "14",
     "(=) Saldo credor (crédito menos débito) a transportar para o período "
     "seguinte"},
    {4, 1400, nullptr, "INFORMAÇÕES COMPLEMENTARES"},
    {4, 1401, "15", "Faturamento do período"},
}};

}  // namespace livro
