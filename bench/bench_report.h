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

struct Figures {
    double median, p99, max;
};

// Prints the figures of a set of runs, in milliseconds, and returns them.
inline Figures report(const char* what, std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    const Figures f{times[times.size() / 2], times[std::min(times.size() - 1, size_t(double(times.size()) * 0.99))],
                    times.back()};
    std::printf("%-52s n=%4zu  median %8.3f ms  p99 %8.3f ms  max %8.3f ms\n", what, times.size(), f.median, f.p99, f.max);
    return f;
}
