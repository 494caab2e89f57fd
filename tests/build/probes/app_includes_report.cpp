// Must not build: the application's include root holds app/ only, not the module's report/.
#include "report/book_constants.h"
