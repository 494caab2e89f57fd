// Out-of-line members of the page types.
#include "host/engine/page.h"

livro::PageSink::~PageSink() = default;
