// The host libraries' version, from the build.
#include "host/base/version.h"

const char* HostVersion() { return LIVRO_VERSION; }
