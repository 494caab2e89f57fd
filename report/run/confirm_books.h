// Confirming and locking the books of a run whose numbering another part of the program prints:
// the module's question, asked once for the whole run.
#pragma once

#include "host/engine/report.h"

/// Locks the book numbering of every establishment of `report`'s list inside the open write
/// transaction of the default connection, then asks whether the numbering is to be stored. On
/// "Não" the report's message list gets the cancellation note and false is returned.
bool ConfirmarBloquearLivros(TkrwReport& report);
