// Fuzz target: the layout loader (any text as a layout file).
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/base/exception.h"
#include "host/engine/layout.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    const auto layout = livro::pqLayout::LoadJson(text);
    layout->FindLabel("pDescrCFOP");
    layout->FindSection(1);
  } catch (const Exception&) {
    // A bad layout is refused with a message; anything else escaping is a finding.
  }
  return 0;
}
