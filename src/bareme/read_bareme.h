#pragma once
#include "util/result.h"

// Loads the current barême from a barême file (a correction's barême is read by the correction
// service, see correction/reconcile.h). An empty path, or a correction path: error 32767; a file
// whose first line is not a barême's: file_error::kNotABareme, nothing read.
Status read_bareme(const QString& bareme_path, const QString& correction_path);
