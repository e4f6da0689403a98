#pragma once
// Candidates for tests and benchmarks.
#include "store/sqlite/database.h"

// Appends `count` candidates C0000, C0001 … with no mark, in one transaction.
Status fill_candidates(Database& db, int count);
