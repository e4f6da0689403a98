#pragma once
#include "bareme/bareme.h"
#include "util/result.h"

// Loads `bareme` from a barême file, emptied first (a correction's barême is read by the
// correction service, see correction/reconcile.h). An empty path: error 32767; a file whose first
// line is not a barême's: file_error::kNotABareme, nothing read. The sections after the last
// question are read too (bareme_sections.h). A read that fails half-way keeps what it read.
Status read_bareme(Bareme& bareme, const QString& path);
