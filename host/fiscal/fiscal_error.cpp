// The fiscal layer's error type.
#include "host/fiscal/fiscal_error.h"

EFiscalError::~EFiscalError() = default;
