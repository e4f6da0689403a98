#pragma once
#include "util/result.h"

class Database;

// Loads the current barême from a barême file, from a correction, or from a correction
// reconciled with its barême file (the correction is brought up to date when only mark lists,
// comments, images, subtotal ends or rectangles changed). Both paths empty: error 32767.
Status read_bareme(const QString& bareme_path, const QString& correction_path);
// The same from a correction already open (opened and checked once).
Status read_bareme(const QString& bareme_path, Database& correction);
