// Out-of-line members of the page types.
#include "host/engine/page.h"

TkPageSink::~TkPageSink() = default;
