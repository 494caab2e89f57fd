// Must not build: a header the signing library keeps to itself.
#include "host/sign/openssl_handles.h"
