// The access key (chave de acesso) of an electronic document: its check digit and the fields it
// repeats from the document.
#pragma once

#include <string>
#include <string_view>

namespace livro::dfe {

/// The check digit of the first 43 digits of a key: modulo 11 with weights 2..9 from the right
/// (a remainder of 0 or 1 gives 0).
int AccessKeyCheckDigit(std::string_view first43);

/// What a key must repeat: each field as the document states it, already padded to its width in
/// the key. An empty field is not compared.
struct KeyFields {
  std::string Uf;           // cUF, 2 digits
  std::string AnoMes;       // AAMM of the issue date
  std::string Emitente;     // CNPJ, or "000" + CPF
  std::string Modelo;       // 2 digits
  std::string Serie;        // NF-e/CT-e: 3 digits; CF-e: the SAT's serial number, 9 digits
  std::string Numero;       // NF-e/CT-e: 9 digits; CF-e: 6 digits
  std::string TipoEmissao;  // 1 digit (not in a CF-e key)
  std::string Codigo;       // cNF/cCT: 8 digits; CF-e: 6 digits
  std::string Digito;       // cDV, 1 digit
};

/// The first disagreement between `key` and the fields, in Portuguese ("o dígito verificador é 3,
/// não 5"); empty when the key is sound and matches them. NF-e/CT-e keys hold the type of
/// emission; a CF-e key (`cfe`) holds a 9-digit serial and 6-digit number and code instead.
std::string AccessKeyProblem(const std::string& key, const KeyFields& fields, bool cfe);

/// `digits` left-padded with zeros to `width` (unchanged when longer).
std::string PadDigits(std::string_view digits, std::size_t width);

}  // namespace livro::dfe
