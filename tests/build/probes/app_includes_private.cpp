// Must not build: a header the fiscal library keeps to itself.
#include "host/fiscal/fiscal_error.h"
