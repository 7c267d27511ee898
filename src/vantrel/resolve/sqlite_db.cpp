#include "vantrel/resolve/sqlite_db.h"
