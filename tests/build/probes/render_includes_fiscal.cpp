// Must not build: the renderers do not reach across into the fiscal providers.
#include "host/fiscal/formatting.h"
