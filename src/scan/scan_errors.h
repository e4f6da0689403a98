#pragma once
// The error numbers of the scanned-sheet engine, named from the program's one table.
#include "util/error_numbers.h"

namespace scan_error {
using error_number::kInvalidPicture; // a scan or subject page that is no picture, damaged or cut short
using error_number::kOutOfMemory;    // a page larger than the pixel limit
using error_number::kPathAccess;     // a file that cannot be read or written
using error_number::kFileNotFound;
using error_number::kTypeMismatch;   // a request with a value out of its range
} // namespace scan_error
