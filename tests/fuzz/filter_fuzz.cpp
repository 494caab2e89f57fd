// Fuzz target: the dataset filter language (compile any text, then run it over a few rows).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/base/exception.h"
#include "host/data/dataset_filter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<livro::DatasetFilter::FieldInfo> kFields = {
      {"CODIGO", TFieldType::ftInteger},
      {"NOME", TFieldType::ftString},
      {"DATA", TFieldType::ftDate},
      {"VALOR", TFieldType::ftFloat},
      {"Campo Livre", TFieldType::ftString}};
  static const std::vector<std::vector<TVariant>> kRows = {
      {TVariant(std::int64_t{1}), TVariant(std::string("Loja")), TVariant::Date(43831.0),
       TVariant(1234.5), TVariant()},
      {TVariant(), TVariant(), TVariant(), TVariant(), TVariant(std::string("'"))},
      {TVariant(std::int64_t{-7}), TVariant(std::string("")), TVariant::Date(0.0),
       TVariant(-0.0), TVariant(std::string("x"))}};
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    const livro::DatasetFilter filter = livro::DatasetFilter::Compile(text, kFields);
    for (const auto& row : kRows) filter.Accepts(row);
  } catch (const Exception&) {
    // A bad filter is refused with a message; anything else escaping is a finding.
  }
  return 0;
}
