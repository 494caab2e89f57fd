// The texts of the opening and closing terms.
#include "host/fiscal/terms_text.h"

#include <array>

#include "host/base/format_float.h"
#include "host/base/strings.h"

namespace {

constexpr std::array<const char*, 12> kMeses = {"janeiro",  "fevereiro", "março",    "abril",
                                                "maio",     "junho",     "julho",    "agosto",
                                                "setembro", "outubro",   "novembro", "dezembro"};

std::string Sheet(int number) {
  return FormatFloat("0000", number);
}

/// Byte length of the first `count` code points of `text`.
std::size_t BytesOf(const std::string& text, int count) {
  std::size_t pos = 0;
  for (int n = 0; n < count && pos < text.size(); ++n) {
    ++pos;
    while (pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) ++pos;
  }
  return pos;
}

}  // namespace

std::string TituloTermo(TkTipoTermo kind) {
  return kind == TkTipoTermo::ttAbertura ? "TERMO DE ABERTURA" : "TERMO DE ENCERRAMENTO";
}

std::string TextoTermo(TkTipoTermo kind, const std::string& livro, int folhas,
                       const std::string& dataInicial, const std::string& dataFinal) {
  std::string text = "Este livro";
  if (folhas == 1) {
    text += " contém 1 folha numerada eletronicamente, de número " + Sheet(1) + ",";
  } else if (folhas > 1) {
    text += " contém " + IntToStr(folhas) + " folhas numeradas eletronicamente, da folha " +
            Sheet(1) + " à folha " + Sheet(folhas) + ",";
  }
  if (folhas >= 1) text += " e";
  text += kind == TkTipoTermo::ttAbertura ? " servirá" : " serviu";
  text += " de " + livro + " do estabelecimento abaixo identificado, no período de " + dataInicial +
          " a " + dataFinal + ".";
  return text;
}

std::string LocalDataTermo(const std::string& municipio, const std::string& dateText) {
  std::string date = dateText;
  constexpr TDateTime kNoDate = -1;
  const TDateTime day = StrToDateDef(dateText, kNoDate);
  if (day != kNoDate) {
    int year = 0, month = 0, dayOfMonth = 0;
    DecodeDate(day, year, month, dayOfMonth);
    date = (dayOfMonth == 1 ? std::string("1º") : IntToStr(dayOfMonth)) + " de " +
           kMeses[static_cast<std::size_t>(month - 1)] + " de " + IntToStr(year);
  }
  const std::string place = Trim(municipio);
  return place.empty() ? date : place + ", " + date;
}

std::vector<std::string> QuebrarLinhas(const std::string& text, int width) {
  std::vector<std::string> lines;
  if (width < 1) width = 1;
  std::string line;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find(' ', pos);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(pos, end - pos);
    pos = end + 1;
    if (word.empty()) continue;
    const int needed = Utf8Length(line) + (line.empty() ? 0 : 1) + Utf8Length(word);
    if (!line.empty() && needed > width) {
      lines.push_back(line);
      line.clear();
    }
    while (Utf8Length(word) > width) {
      if (!line.empty()) {
        lines.push_back(line);
        line.clear();
      }
      const std::size_t cut = BytesOf(word, width);
      lines.push_back(word.substr(0, cut));
      word = word.substr(cut);
    }
    if (word.empty()) continue;
    line += (line.empty() ? "" : " ") + word;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}
