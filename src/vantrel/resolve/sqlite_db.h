// A small read-only handle on an SQLite database.
#pragma once
