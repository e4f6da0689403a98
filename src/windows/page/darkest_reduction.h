#pragma once
// A page reduced for a zoom below 100 %: each pixel of the result keeps, colour by colour, the
// darkest value of the page pixels it covers, so a one-pixel stroke stays as dark as it was
// drawn (a filtered reduction greys it out, one that skips pixels loses it).
#include <QImage>

// `size` no larger than the page in either direction.
QImage darkest_reduction(const QImage& page, QSize size);
