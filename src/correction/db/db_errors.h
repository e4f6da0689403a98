#pragma once
// Error numbers of the database layer. Engine errors carry SQLite's extended result code; the
// layer's own checks use the numbers below.
#include "util/result.h"

struct sqlite3;

namespace db_error {
constexpr int kNoCurrentRecord = 3021;
constexpr int kFileNotFound = 3024;
constexpr int kTableNotFound = 3078;
constexpr int kFieldNotFound = 3265;
constexpr int kDatabaseExists = 3204;
constexpr int kNotACorrection = 3343;
constexpr int kDamaged = 3049;
constexpr int kRowDeleted = 3167;
constexpr int kInvalidNull = 94;
constexpr int kUpdateWithoutEdit = 3020;
constexpr int kDuplicateField = 3191;
constexpr int kTooManyFields = 3190;
constexpr int kForeignObject = 3033;
constexpr int kInvalidArgument = 5; // a value out of its bounds, refused before any write
} // namespace db_error

// The connection's last error, with a French description.
Error sqlite_error(sqlite3* db, int code);
Status sqlite_status(sqlite3* db, int code);
