#pragma once
// A mark never given, as the analysis tests write it: a number of the marks table (N) or a row
// of a correction (kNone). Defined once: the test files of one program share a unity batch.
#include <limits>
#include <optional>

inline constexpr float N = std::numeric_limits<float>::quiet_NaN();
inline const std::optional<float> kNone;
