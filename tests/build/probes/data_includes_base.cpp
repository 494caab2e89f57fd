// Builds: a data-layer source may include a base header.
#include "host/base/strings.h"
