// The note a run gives when a book numbers only the fronts of its sheets on one-sided printing.
#pragma once

#include "host/data/client_dataset.h"
#include "host/db/database.h"

/// "só a frente das folhas é numerada: …": said once a run.
extern const char* const kAvisoSoFrentesNumeradas;

/// Some establishment of `establishments` (the run's list) has a book that numbers only the
/// fronts of its sheets while nothing says it is printed on both sides (its CONTROLELIVRO row,
/// or the defaults without one).
bool NumeraSoFrentes(livro::Database& db, TkClientDataSet& establishments);
