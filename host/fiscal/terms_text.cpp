// The texts of the opening and closing terms.
#include "host/fiscal/terms_text.h"

#include <array>

#include "host/base/format_float.h"
#include "host/base/strings.h"

namespace {

// Composes the Portuguese wording of a book's opening or closing term: its title, the statement
// with sheets, book and period, and the line with place and date. The functions share no state and
// can be called in any order. The months stay in calendar order because LocalDataTermo picks them
// with month - 1.
constexpr std::array<const char*, 12> kMeses = {"janeiro",  "fevereiro", "março",    "abril",
                                                "maio",     "junho",     "julho",    "agosto",
                                                "setembro", "outubro",   "novembro", "dezembro"};

std::string Sheet(int number) {
  return FormatFloat("0000", number);
}

}  // namespace

std::string TituloTermo(livro::TipoTermo kind) {
  return kind == livro::TipoTermo::ttAbertura ? "TERMO DE ABERTURA" : "TERMO DE ENCERRAMENTO";
}

std::string TextoTermo(livro::TipoTermo kind, const std::string& livro, int folhas,
                       const std::string& dataInicial, const std::string& dataFinal) {
  std::string text = "Este livro";
  if (folhas == 1) {
    text += " contém 1 folha numerada eletronicamente, de número " + Sheet(1) + ",";
  } else if (folhas > 1) {
    text += " contém " + IntToStr(folhas) + " folhas numeradas eletronicamente, da folha " +
            Sheet(1) + " à folha " + Sheet(folhas) + ",";
  }
  // Joins the sheet count to the verb; without a count the sentence runs straight on as "Este
  // livro servirá de ...".
  if (folhas >= 1) text += " e";
  text += kind == livro::TipoTermo::ttAbertura ? " servirá" : " serviu";
  text += " de " + livro + " do estabelecimento abaixo identificado, no período de " + dataInicial +
          " a " + dataFinal + ".";
  return text;
}

std::string LocalDataTermo(const std::string& municipio, const std::string& dateText) {
  std::string date = dateText;
  constexpr TDateTime kNoDate = -1;
  // When the text does not parse, -1 comes back and `dateText` goes out as given.
  const TDateTime day = StrToDateDef(dateText, kNoDate);
  if (day != kNoDate) {
    int year = 0, month = 0, dayOfMonth = 0;
    DecodeDate(day, year, month, dayOfMonth);
    // The first of the month is an ordinal: 1 gives "1º de janeiro", 2 gives "2 de janeiro".
    date = (dayOfMonth == 1 ? std::string("1º") : IntToStr(dayOfMonth)) + " de " +
           kMeses[static_cast<std::size_t>(month - 1)] + " de " + IntToStr(year);
  }
  const std::string place = Trim(municipio);
  return place.empty() ? date : place + ", " + date;
}
