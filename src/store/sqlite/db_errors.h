#pragma once
// Error numbers of the database layer. Engine errors carry SQLite's extended result code; the
// layer's own checks use the numbers below, from the program's one table.
#include "util/error_numbers.h"

struct sqlite3;

namespace db_error {
using error_number::kDamaged;
using error_number::kDatabaseExists;
using error_number::kDatabaseNotFound;
using error_number::kDuplicateField;
using error_number::kFieldNotFound;
using error_number::kForeignObject;
using error_number::kInvalidNull;
using error_number::kNoCurrentRecord;
using error_number::kRowDeleted;
using error_number::kTableNotFound;
using error_number::kTooManyFields;
using error_number::kUpdateWithoutEdit;
constexpr int kNotACorrection = error_number::kUnrecognizedFormat;
// A value out of its bounds, refused before any write (the number of an invalid argument).
constexpr int kInvalidArgument = error_number::kBadCharacter;
} // namespace db_error

// The connection's last error, with a French description.
Error sqlite_error(sqlite3* db, int code);
Status sqlite_status(sqlite3* db, int code);
