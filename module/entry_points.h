// The module's exported functions, as the host resolves them by name.
#pragma once

#include <cstdint>

#include "host/engine/base_dll.h"

extern "C" {
/// Prints the report of the live host report handle `report` (see FindReportByHandle).
void Imprimir(std::int32_t report);
/// The registered report class; null before the load-time code has run.
const TkrwBaseDllClass* ClassDll();
/// For a run whose parts print elsewhere: locks the books of every establishment of the report
/// `report` and asks the numbering's question; 1 answered "Sim", 0 cancelled (the report's
/// messages say so).
int ConfirmarLivros(std::int32_t report);
}
