// The layout of the 44-digit key: cUF AAMM CNPJ mod serie nNF tpEmis cNF cDV (NF-e, NFC-e,
// CT-e), cUF AAMM CNPJ mod nserieSAT nCFe cNF cDV (CF-e SAT).
#include "host/dfe/access_key.h"

#include <fmt/format.h>

#include <array>

namespace livro::dfe {

namespace {

constexpr std::size_t kKeyLength = 44;

// One field's place in the key. The member pointer lets a single loop read whichever KeyFields
// member the row names, and Name is the wording put in the message.
struct Slice {
  const char* Name;
  std::size_t Start;
  std::size_t Length;
  std::string KeyFields::*Field;
};

// The slices are contiguous and their lengths add up to 44, so changing one length means moving
// the starts after it.
constexpr std::array<Slice, 9> kNfeSlices = {{
    {"o código da UF", 0, 2, &KeyFields::Uf},
    {"o ano e mês da emissão", 2, 4, &KeyFields::AnoMes},
    {"o CNPJ/CPF do emitente", 6, 14, &KeyFields::Emitente},
    {"o modelo", 20, 2, &KeyFields::Modelo},
    {"a série", 22, 3, &KeyFields::Serie},
    {"o número", 25, 9, &KeyFields::Numero},
    {"o tipo de emissão", 34, 1, &KeyFields::TipoEmissao},
    {"o código numérico", 35, 8, &KeyFields::Codigo},
    {"o dígito verificador", 43, 1, &KeyFields::Digito},
}};

constexpr std::array<Slice, 8> kCfeSlices = {{
    {"o código da UF", 0, 2, &KeyFields::Uf},
    {"o ano e mês da emissão", 2, 4, &KeyFields::AnoMes},
    {"o CNPJ do emitente", 6, 14, &KeyFields::Emitente},
    {"o modelo", 20, 2, &KeyFields::Modelo},
    {"o número de série do SAT", 22, 9, &KeyFields::Serie},
    {"o número do cupom", 31, 6, &KeyFields::Numero},
    {"o código numérico", 37, 6, &KeyFields::Codigo},
    {"o dígito verificador", 43, 1, &KeyFields::Digito},
}};

template <std::size_t N>
std::string Compare(const std::string& key, const KeyFields& fields,
                    const std::array<Slice, N>& slices) {
  for (const Slice& s : slices) {
    const std::string& value = fields.*(s.Field);
    // Without this skip a field the document lacks would be compared as empty text and reported as
    // a mismatch.
    if (value.empty()) continue;
    const std::string inKey = key.substr(s.Start, s.Length);
    if (inKey != value)
      return fmt::format("{} na chave é {}, no documento é {}", s.Name, inKey, value);
  }
  return {};
}

}  // namespace

// Walks from the right with weights 2 to 9, the ninth digit starting again at 2. For "12" the sum
// is 2*2 + 1*3 = 7, the remainder 7 and the digit 4. The text must hold digits only, which
// AccessKeyProblem checks before it calls this.
int AccessKeyCheckDigit(std::string_view first43) {
  int sum = 0;
  int weight = 2;
  for (std::size_t i = first43.size(); i-- > 0;) {
    sum += (first43[i] - '0') * weight;
    weight = weight == 9 ? 2 : weight + 1;
  }
  const int rest = sum % 11;
  return rest < 2 ? 0 : 11 - rest;
}

// A longer text is not cut, so in Compare it differs from its slice and is reported.
std::string PadDigits(std::string_view digits, std::size_t width) {
  std::string out;
  if (digits.size() < width) out.assign(width - digits.size(), '0');
  out += digits;
  return out;
}

std::string AccessKeyProblem(const std::string& key, const KeyFields& fields, bool cfe) {
  if (key.size() != kKeyLength) return fmt::format("a chave \"{}\" não tem 44 dígitos", key);
  for (const char c : key)
    if (c < '0' || c > '9') return fmt::format("a chave \"{}\" não é só de dígitos", key);
  // Length and digits are settled by now, so the arithmetic and the slices stay within the key. A
  // wrong check digit is reported ahead of a field mismatch.
  const int digit = AccessKeyCheckDigit(std::string_view(key).substr(0, kKeyLength - 1));
  if (key.back() - '0' != digit)
    return fmt::format("o dígito verificador da chave {} é {}, não {}", key, digit, key.back());
  return cfe ? Compare(key, fields, kCfeSlices) : Compare(key, fields, kNfeSlices);
}

}  // namespace livro::dfe
