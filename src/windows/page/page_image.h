#pragma once
// Loading a page image (BMP, GIF or JPEG): its header checked, then decoded from the file.
#include "util/error_numbers.h"

#include <QImage>

namespace page_image_error {
using error_number::kFileNotFound;
using error_number::kInvalidPicture;
using error_number::kOutOfMemory;
using error_number::kPathAccess;
} // namespace page_image_error

// Decoded images larger than this many megabytes are refused before any decoding starts.
constexpr int kPageAllocationLimitMb = 512;

// The page as an RGB32 image, or the reason it cannot be shown. The format is taken from the
// first bytes, whatever the extension says; a JPEG or BMP file cut short is refused rather
// than shown with a grey or black part.
Result<QImage> load_page_image(const QString& path);
// The same from the image file's bytes (a page the exam keeps).
Result<QImage> decode_page_image(const QByteArray& bytes);
