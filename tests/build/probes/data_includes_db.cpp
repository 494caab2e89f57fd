// Must not build: the data layer sits below the database layer.
#include "host/db/database.h"
