#pragma once
// Loading a page image (BMP, GIF or JPEG): its header checked, then decoded from the file.
#include "util/result.h"

#include <QImage>

namespace page_image_error {
constexpr int kOutOfMemory = 7;      // a decoded size above the allocation limit
constexpr int kFileNotFound = 53;
constexpr int kPathAccess = 75;
constexpr int kInvalidPicture = 481; // not a picture of a known format, damaged or cut short
} // namespace page_image_error

// Decoded images larger than this many megabytes are refused before any decoding starts.
constexpr int kPageAllocationLimitMb = 512;

// The page as an RGB32 image, or the reason it cannot be shown. The format is taken from the
// first bytes, whatever the extension says; a JPEG or BMP file cut short is refused rather
// than shown with a grey or black part.
Result<QImage> load_page_image(const QString& path);
