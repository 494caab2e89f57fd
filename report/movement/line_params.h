// The line parameters of a row of the entries and exits table, in the order they are cleared.
#pragma once

#include <array>

/// "pContaCtb", "pCodigoCFOP", "pDescrCFOP" and the five amounts of a row of section 10.
inline constexpr std::array<const char*, 8> kParametrosLinha = {
    "pContaCtb",    "pCodigoCFOP",   "pDescrCFOP", "pValorContabil",
    "pBaseCalculo", "pValorImposto", "pIsentas",   "pOutras"};
