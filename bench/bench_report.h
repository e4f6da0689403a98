#pragma once
// Timings as the benchmarks print them: median, 99th percentile and maximum of a set of runs.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using Clock = std::chrono::steady_clock;

inline double ms_since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

inline void report(const char* what, std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    const double p99 = times[std::min(times.size() - 1, size_t(double(times.size()) * 0.99))];
    std::printf("%-44s n=%4zu  median %7.3f ms  p99 %7.3f ms  max %7.3f ms\n", what, times.size(), median, p99,
                times.back());
}
